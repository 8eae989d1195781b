// Limits of the server's Lua states: the memory each state may hold and the
// time one call into Lua may run.
//
// The server's scripts and the code a map brings live in two states (the
// script host's `lua` and `lua_map`), each with its own allocator and memory
// limit: what a map holds never takes memory from the operator's scripts.
//
// Every protected call the program makes is bracketed by `lua_enter` and
// `lua_leave` (lua_host.h), or by `lua_budget_map_enter` and
// `lua_budget_map_leave` for a call into the map state; each such call is a
// window with its own time. A count hook looks at the clock every few
// thousand instructions and, once the window has run past its time, raises an
// ordinary Lua error at the instruction that runs: the call unwinds through
// Lua's own error handling (only Lua frames and C functions that hold nothing
// with a destructor lie between the hook and the program's protected call),
// the error line is printed and the game goes on. From then on the hook fires
// at every instruction until the window ends, so a script that catches the
// error with `pcall` meets it again at its next instruction. A window opened
// inside another (a script runs a command that calls hooks) has a time of its
// own, and that time counts against the outer one too: a loop whose every
// turn calls a hook would otherwise run for ever with each call within its
// limit.
//
// Map code is held tighter: its window starts at the call, its hook also
// looks at the clock at every function call (a loop of costly library calls
// runs few instructions), the map state's `table.sort` and `string.rep` look
// at it while they run, and all map calls draw on one allowance that grows
// with the clock at a share of the server's time (`kLuaMapSharePercent`) and
// holds at most one call's time: a map call is skipped while the allowance
// is spent, one that runs when it runs out is stopped, and the time of a
// call that could not be stopped is owed. So a map that loops for ever
// takes its share of the server and no more, spread over the frames.
#pragma once

#include <cstddef>

#include "core/constants.h"

struct lua_State;

namespace zk {

// A new state whose allocations are held to its memory limit (the map
// state's when `map`) while a script runs, with the time hook set. Null when
// no state can be made.
lua_State* lua_budget_newstate(bool map);
// Closes a state made by `lua_budget_newstate` (its finalizers run under the
// time limit too) and frees what its allocator kept.
void lua_budget_close(lua_State* L);
// Whether the state (or a thread of it) is the map state.
bool lua_budget_is_map(lua_State* L);

// The window bookkeeping of `lua_enter` and `lua_leave`.
inline bool lua_budget_fresh = false;  // the outermost window has not looked at the clock yet
void lua_budget_nested_enter(int depth);
void lua_budget_nested_leave(int depth);

// Calls into the map state. `lua_budget_map_share_left` says whether map
// code's allowance has time left (the first time it has not, a console line
// at the next frame start says that map calls wait); the enter and leave
// pair brackets the call like `lua_enter` and `lua_leave`, with a window that
// starts now and ends at the map call limit or with the allowance. Leave
// answers whether the time hook stopped the call.
bool lua_budget_map_share_left();
void lua_budget_map_enter();
bool lua_budget_map_leave();
// A new frame (the frame clock, before the time hooks): says a skip.
// `lua_budget_map_reset` gives map code its whole allowance and forgets that
// the skip was said (a new map).
void lua_budget_frame_start();
void lua_budget_map_reset();

// Memory the program keeps for map code (the names of its hooks and timers,
// a timer's parameter), counted against the map state's limit while held:
// a map cannot grow the server past its allowance through the host.
// What the program keeps for a map's hook function or timer: its name four
// times (as given, split, and twice in its call), the split parts once more
// as bytes, its parameter, and the entry itself.
inline size_t lua_map_hold_bytes(size_t name, size_t param) {
    return name * 7 + param * 2 + constants::kLuaMapHoldOverheadBytes;
}

// Whether the script function running now was called by map code: what it
// makes the program keep is charged to the map (`script_keeps`).
inline bool lua_map_body_running = false;

class LuaMapHold {
public:
    LuaMapHold() = default;
    ~LuaMapHold() { let_go(); }
    LuaMapHold(const LuaMapHold&) = delete;
    LuaMapHold& operator=(const LuaMapHold&) = delete;
    // Holds `bytes` more against the map's limit in place of what was held;
    // false (and nothing held) when the map's memory and what the program
    // holds for it would pass the limit.
    bool take(size_t bytes);
    void let_go();
    // Leaves what is held held until the map ends.
    void release() { bytes_ = 0; }

private:
    size_t bytes_ = 0;
    unsigned long long generation_ = 0;
};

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
// Whether the running window has passed its time. A handler run for an error
// the time hook raised runs without hooks: it must not start once the time
// is up.
bool lua_budget_time_up();
// Replaces the base library's `xpcall` by one whose message handler does not
// run once the call has passed its time. Called for every new state once the
// standard libraries are open.
void lua_budget_register(lua_State* L);
// Replaces `table.sort` and `string.rep` of the map state by ones that look
// at the clock while they run. Called before the map environment copies the
// libraries.
void lua_budget_register_map(lua_State* L);

}  // namespace zk
