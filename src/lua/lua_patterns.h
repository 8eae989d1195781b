// The pattern functions of the string library (`find`, `match`, `gmatch`,
// `gsub`) as scripts know them, with one difference: they look at the
// call's time as they work.
//
// The library's own matcher backtracks in C, where the instruction hook of
// the script limits never fires: a short pattern such as ("a*"):rep(26) .. "b"
// against 26 letters, or ".-b" against a long text, would hold the frame for
// minutes or for ever. These functions match exactly as the library's do and
// count their steps; every few thousand steps they ask whether the call has
// run past its time (`lua_budget_check`) and stop it with the same error line
// as the hook.
#pragma once

struct lua_State;

namespace zk {

// Replaces the four functions in the state's `string` table (the one the
// metatable of texts reads too). Called for every new state once the
// standard libraries are open.
void lua_patterns_register(lua_State* L);

}  // namespace zk
