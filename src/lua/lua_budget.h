// Limits of the server's Lua state: the memory all scripts hold together and
// the time one call into Lua may run.
//
// Every protected call the program makes is bracketed by `lua_enter` and
// `lua_leave` (lua_host.h); each such call is a window with its own time. A
// count hook looks at the clock every few thousand instructions and, once the
// window has run past its time, raises an ordinary Lua error at the
// instruction that runs: the call unwinds through Lua's own error handling
// (only Lua frames and C functions that hold nothing with a destructor lie
// between the hook and the program's protected call), the error line is
// printed and the game goes on. From then on the hook fires at every
// instruction until the window ends, so a script that catches the error with
// `pcall` meets it again at its next instruction. A window opened inside
// another (a script runs a command that calls hooks) has a time of its own,
// and that time counts against the outer one too: a loop whose every turn
// calls a hook would otherwise run for ever with each call within its limit.
#pragma once

struct lua_State;

namespace zk {

// A new state whose allocations are held to the memory limit while a script
// runs, with the time hook set. Null when no state can be made.
lua_State* lua_budget_newstate();
// Closes a state made by `lua_budget_newstate` (its finalizers run under the
// time limit too) and frees what its allocator kept.
void lua_budget_close(lua_State* L);

// The window bookkeeping of `lua_enter` and `lua_leave`.
inline bool lua_budget_fresh = false;  // the outermost window has not looked at the clock yet
void lua_budget_nested_enter(int depth);
void lua_budget_nested_leave(int depth);

// Inner windows closed so far. A script function whose body opened some
// (it ran commands or game code that called hooks) makes the hook look at
// the clock at the caller's next instruction: a caller that spends its few
// instructions between such calls would otherwise rarely be the one the hook
// interrupts.
inline unsigned lua_budget_windows_closed = 0;
// Makes the time hook look at the clock at the next instruction.
void lua_budget_check_soon(lua_State* L);

// For library functions that run long without Lua instructions (the pattern
// matcher): raises the same error as the hook when the running window has
// passed its time, at the position of the Lua function that called.
void lua_budget_check(lua_State* L);
// Whether the running window has passed the time of the function at `index`
// (map code has the shorter one). A handler run for an error the time hook
// raised runs without hooks: it must not start once the time is up.
bool lua_budget_time_up(lua_State* L, int index);
// Replaces the base library's `xpcall` by one whose message handler does not
// run once the call has passed its time. Called for every new state once the
// standard libraries are open.
void lua_budget_register(lua_State* L);

}  // namespace zk
