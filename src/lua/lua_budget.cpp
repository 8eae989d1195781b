#include "lua/lua_budget.h"

#include <lua.hpp>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/constants.h"
#include "lua/lua_host.h"
#include "lua/lua_sandbox.h"

namespace zk {

namespace {

int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

constexpr int64_t kCallNs = int64_t{constants::kLuaCallBudgetMs} * 1000000;
constexpr int64_t kMapCallNs = int64_t{constants::kLuaMapCallBudgetMs} * 1000000;

// The running window's start, and what an inner window put aside of the
// windows around it. Windows nested deeper than the table share the window
// that holds them.
int64_t window_start = 0;
struct Outer {
    int64_t start;
    int map_code;
};
constexpr int kMaxNesting = 64;
Outer outer[kMaxNesting];

struct Memory {
    size_t used = 0;
};

// Allocations are held to the limit only while a script runs: the program's
// own pushes outside a protected call must not fail (an error there would
// end the process).
void* budget_alloc(void* ud, void* ptr, size_t osize, size_t nsize) {
    auto* m = static_cast<Memory*>(ud);
    if (nsize == 0) {
        std::free(ptr);
        m->used -= osize;
        return nullptr;
    }
    if (nsize > osize && lua_running > 0 && m->used - osize + nsize > constants::kLuaMemoryLimitBytes) return nullptr;
    void* p = std::realloc(ptr, nsize);
    if (!p) return nullptr;
    m->used = m->used - osize + nsize;
    return p;
}

// The running window's time so far; a window that has not looked at the
// clock yet starts now.
int64_t window_spent() {
    const int64_t t = now_ns();
    if (lua_budget_fresh) {
        lua_budget_fresh = false;
        window_start = t;
    }
    return t - window_start;
}

// True when the function at `index` runs in the map environment.
bool in_map_env(lua_State* L, int index) {
    lua_getfenv(L, index);
    lua_push_map_env(L);
    const bool map = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return map;
}

// True when the function the hook interrupted runs in the map environment.
bool running_map_code(lua_State* L, lua_Debug* ar) {
    if (!lua_getinfo(L, "f", ar)) return false;
    const bool map = in_map_env(L, -1);
    lua_pop(L, 1);
    return map;
}

void budget_hook(lua_State* L, lua_Debug* ar);

// The limit, in ms, that the running window has passed for the function `ar`
// names (any function when null), or 0 while it is within its time.
int passed_limit(lua_State* L, lua_Debug* ar) {
    if (lua_running == 0) return 0;  // not a call of the program's (a test's direct call)
    const int64_t spent = window_spent();
    if (spent < kMapCallNs || (spent < kCallNs && (!ar || !running_map_code(L, ar)))) return 0;
    return spent < kCallNs ? constants::kLuaMapCallBudgetMs : constants::kLuaCallBudgetMs;
}

// Raises the error that stops the call, with the position of the function
// at `level`. The hook then fires at every instruction until the window ends.
int stop(lua_State* L, int level, int limit) {
    lua_sethook(L, budget_hook, LUA_MASKCOUNT, 1);
    luaL_where(L, level);
    lua_pushfstring(L, "script stopped after running longer than %d ms", limit);
    lua_concat(L, 2);
    return lua_error(L);
}

void budget_hook(lua_State* L, lua_Debug* ar) {
    const int limit = passed_limit(L, ar);
    if (limit != 0) {
        stop(L, 0, limit);
        return;
    }
    // After a stopped window the hook fired at every instruction.
    if (lua_gethookcount(L) != constants::kLuaBudgetCheckInstructions)
        lua_sethook(L, budget_hook, LUA_MASKCOUNT, constants::kLuaBudgetCheckInstructions);
}

}  // namespace

lua_State* lua_budget_newstate() {
    auto* m = new Memory;
    lua_State* L = lua_newstate(budget_alloc, m);
    if (!L) {
        delete m;
        return nullptr;
    }
    lua_atpanic(L, [](lua_State* S) -> int {
        std::fprintf(stderr, "PANIC: unprotected error in call to Lua API (%s)\n", lua_tostring(S, -1));
        return 0;
    });
    lua_sethook(L, budget_hook, LUA_MASKCOUNT, constants::kLuaBudgetCheckInstructions);
    return L;
}

void lua_budget_close(lua_State* L) {
    void* ud = nullptr;
    lua_getallocf(L, &ud);
    lua_enter();
    ::lua_close(L);
    lua_leave();
    delete static_cast<Memory*>(ud);
}

void lua_budget_nested_enter(int depth) {
    const int k = depth - 2;
    if (k >= kMaxNesting) return;
    const int64_t t = now_ns();
    // An outer window that has not looked at the clock yet starts here at
    // the latest, so that the inner window's time counts against it.
    if (lua_budget_fresh) window_start = t;
    outer[k] = {window_start, lua_map_code_suspend()};
    window_start = t;
    lua_budget_fresh = false;
}

void lua_budget_nested_leave(int depth) {
    const int k = depth - 2;
    if (k >= kMaxNesting) return;
    window_start = outer[k].start;
    lua_map_code_resume(outer[k].map_code);
    ++lua_budget_windows_closed;
}

void lua_budget_check(lua_State* L) {
    // The nearest Lua function up the stack answers for the call (a library
    // function may sit between, as `pcall` does).
    lua_Debug ar;
    int level = 1;
    bool found = false;
    for (; level <= 8 && lua_getstack(L, level, &ar); ++level) {
        if (lua_getinfo(L, "S", &ar) && std::strcmp(ar.what, "C") != 0) {
            found = true;
            break;
        }
    }
    const int limit = passed_limit(L, found ? &ar : nullptr);
    if (limit != 0) stop(L, found ? level : 1, limit);
}

bool lua_budget_time_up(lua_State* L, int index) {
    if (lua_running == 0) return false;
    const int64_t spent = window_spent();
    return spent >= kCallNs || (spent >= kMapCallNs && in_map_env(L, index));
}

namespace {

// The message handler of `xpcall`: the script's handler, unless the call has
// passed its time. An error the time hook raised reaches the handler with
// hooks off (Lua does not call hooks inside a hook), so a handler that loops
// would never be stopped; the error then reaches the caller as it is.
int xpcall_handler(lua_State* L) {
    if (!lua_iscfunction(L, lua_upvalueindex(1)) && lua_budget_time_up(L, lua_upvalueindex(1))) return 1;
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

int budget_xpcall(lua_State* L) {
    luaL_checkany(L, 2);
    lua_settop(L, 2);
    lua_pushcclosure(L, xpcall_handler, 1);
    lua_insert(L, 1);  // the handler below the function to be called
    const int status = lua_pcall(L, 0, LUA_MULTRET, 1);
    lua_pushboolean(L, status == 0);
    lua_replace(L, 1);
    return lua_gettop(L);  // the status and all results
}

}  // namespace

void lua_budget_register(lua_State* L) { lua_register(L, "xpcall", budget_xpcall); }

void lua_budget_check_soon(lua_State* L) {
    // A server script may have set a hook of its own with the debug library.
    if (lua_gethook(L) == budget_hook) lua_sethook(L, budget_hook, LUA_MASKCOUNT, 1);
}

}  // namespace zk
