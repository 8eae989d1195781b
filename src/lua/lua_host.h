// The script host: the server game's one Lua 5.1 state, the script runners,
// the error lines and the traceback handler.
//
// Lua raises errors with longjmp. Code in this folder keeps two rules: no C++
// exception leaves a function that Lua called, and no Lua error is raised
// while a C++ object with a destructor lives between the raising call and the
// protected call that catches it. Everything that can run script code (and
// so raise) runs inside a protected call.
#pragma once

#include <functional>
#include <string>

#include "console/above.h"
#include "core/text.h"
#include "lua/lua_budget.h"
#include "net/above.h"
#include "world/above.h"

struct lua_State;

namespace zk {

using LuaCFunction = int (*)(lua_State*);

// The state of the server's scripts; null while no server game runs.
// Replaced only by `lua_reset`.
inline lua_State* lua = nullptr;
// The state of the code a map brings (its script and its Trigger_If
// conditions), made and replaced with `lua`: its own memory, its own
// libraries, nothing of the server scripts (lua_sandbox.h). The hooks and
// timers of map code call into it (`LuaCall::map_code`).
inline lua_State* lua_map = nullptr;
// Hook numbers switched on by `addhook`; tells clients that the server uses scripts.
inline int lua_activehooks = 0;

// Resetting the state (`lua_reset`) is declared in the console's and the network's contracts.
// Closes the states, if they exist (end of the program).
void lua_close();
// 1 when `lua_activehooks` is above 0: `lua_enabled` (net/above.h).

// The same for a map's script: it runs in the map state's environment (lua_sandbox.h).
bool lua_run_map_file(StringView path);
// The same, only while this process hosts a game.
void lua_pfile(StringView path);
// Loads a file and runs it with `lua_traceback` as message handler; load
// errors print as script errors. Returns 0.
int luaL_dofile2(lua_State* L, StringView path);

// The scripts of a server start, in this order: the server script
// (`<sysfolder>/lua/<mp_luaserver>`), the autorun scripts of
// `<sysfolder>/lua/autorun/` in byte order of their names (extension "lua" in
// any letter case, `AUTORUN` true while each runs), the server mods' scripts
// (`mod_scripts`, called when given), the map script
// (`maps/<map in force>.lua`, when `mp_luamap` is 1, in the map environment)
// and the bot script.
// Reads `set_sysfolder`, `set_sv_luaserver`, `set_sv_luamap`, `set_sv_map`
// (slot 1) and `set_debug`. Declared in net/above.h.

// The same for code a map brings (Trigger_If conditions), in the map
// environment: `lua_pmapcmd` (world/above.h).

// The protected call with traceback for a function and its `nargs` arguments
// on the stack: removes every value below the function, calls with
// `lua_traceback` as handler, removes the handler and, after an error, the
// error value. Returns the Lua status (0 success). Prefer `LuaCall`
// (lua/lua_call.h), which also reads the function's name inside protection.
int lua_pcall2(lua_State* L, int nargs, int nresults);
// The message handler: prints a string or number error value with its
// traceback (`debug.traceback(message, 2)`) and returns the value unchanged.
int lua_traceback(lua_State* L);

// Prints a script error: the first line as "LUA ERROR: " + line, every
// further line (other than "stack traceback:") as " -> " + the trimmed line.
void PRINT_ERROR_TO_Zentrik_CONSOLE(StringView text);
// "LUA ERROR: " + text as one console call.
void lua_error_line(StringView text);

// Stores a program function into the global table `library`.
void lua_addtolib(lua_State* L, const char* library, const char* name, LuaCFunction fn);

// Sets a global of the server's state from the program, protected (a
// script's metatable on the global table may run code). False when there is
// no state or the assignment raised an error (which is printed).
bool lua_set_global_nil(const char* name);
bool lua_set_global_bool(const char* name, bool value);
bool lua_set_global_string(const char* name, StringView value);

// Runs a C function on the server's state in protected mode with `data` as
// its light user data, leaving the stack as it was; false when there is no
// state or the function raised an error (its text in `error` when given).
// The function must hold nothing with a destructor.
bool lua_protected(LuaCFunction fn, void* data, String* error = nullptr);

// Bookkeeping of calls into a state: every protected call made by the
// program is bracketed by these, so that a reset during a call does not free
// the state under it. Inline: every hook call pays them.
// Each bracket is also a window of the time limit (lua_budget.h).
inline int lua_running = 0;  // protected calls into any state still running
inline void lua_enter() {
    if (++lua_running == 1) lua_budget_fresh = true;
    else lua_budget_nested_enter(lua_running);
}
inline void lua_leave() {
    if (lua_running <= 0) return;
    if (lua_running > 1) lua_budget_nested_leave(lua_running);
    --lua_running;
}
// Closes states that a reset replaced while they were running, once nothing
// runs any more (called at frame start, reset and close).
void lua_collect_retired();

// Reads a script file into a loaded chunk on top of the stack (0), or leaves
// the stack as it was and stores the error text (non-zero Lua status).
int lua_load_script(lua_State* L, StringView path, std::string& error);

}  // namespace zk
