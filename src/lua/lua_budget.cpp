#include "lua/lua_budget.h"

#include <lua.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/constants.h"
#include "core/program.h"
#include "lua/lua_host.h"
#include "lua/lua_sandbox.h"

namespace zk {

namespace {

int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

constexpr int64_t ms_ns(int ms) { return int64_t{ms} * 1000000; }
constexpr int64_t kCallNs = ms_ns(constants::kLuaCallBudgetMs);
constexpr int64_t kMapCallNs = ms_ns(constants::kLuaMapCallBudgetMs);
// The most map code has at hand (what one map call may run), and the least
// a map call starts with.
constexpr int64_t kShareMaxNs = kMapCallNs;
constexpr int64_t kShareSliceNs = ms_ns(constants::kLuaMapShareSliceMs);

// The running window: its start, its time, whether that time is what was
// left of map code's allowance, and whether the time hook stopped it. What
// an inner window put aside of the windows around it; windows nested deeper
// than the table share the window that holds them.
struct Window {
    int64_t start = 0;
    int64_t limit = kCallNs;
    bool share = false;
    bool stopped = false;
};
Window window;
struct Outer {
    Window window;
    int map_code;
};
constexpr int kMaxNesting = 64;
Outer outer[kMaxNesting];

// Map calls running (nested ones included) and when the outermost began.
int map_depth = 0;
int64_t map_entered = 0;
// Map code's allowance: what it had at `share_at`, counting neither what
// has grown since nor what a running call has taken. Below zero when a call
// that could not be stopped (a compile) took more than there was: later
// calls wait until that is made up.
int64_t share_ns = kShareMaxNs;
int64_t share_at = 0;
// The skip is said once per map, at the next frame start: a console line
// runs the "log" hook, which must not run while a call is being prepared.
bool share_said = false;
bool share_to_say = false;

// Adds what the allowance grew by until `t`.
void grow_share(int64_t t) {
    if (share_at == 0 || t < share_at) {
        share_at = t;
        return;
    }
    share_ns = std::min(kShareMaxNs, share_ns + (t - share_at) * constants::kLuaMapSharePercent / 100);
    share_at = t;
}

// What map code has at hand at `t`, the running call's time taken off.
int64_t share_left_at(int64_t t) {
    grow_share(t);
    return share_ns - (map_depth > 0 ? t - map_entered : 0);
}

void say_skip() {
    if (!share_to_say) return;
    share_to_say = false;
    lua_error_line(u"map scripts used their share of the server's time (" + str(constants::kLuaMapSharePercent) +
                   u" %): their further hooks, timers and conditions wait until it has grown again");
}

struct Memory {
    size_t used = 0;
    size_t limit = constants::kLuaMemoryLimitBytes;
    bool map = false;
};

// What the program keeps on map code's behalf (`LuaMapHold`), counted
// against the map state's limit; holds of an earlier map (a generation ago)
// no longer count.
size_t map_held = 0;
uint64_t map_generation = 1;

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
    if (nsize > osize && lua_running > 0 && m->used - osize + nsize + (m->map ? map_held : 0) > m->limit)
        return nullptr;
    void* p = std::realloc(ptr, nsize);
    if (!p) return nullptr;
    m->used = m->used - osize + nsize;
    return p;
}

// The running window's time so far; a window that has not looked at the
// clock yet (a server call) starts now.
int64_t window_spent() {
    const int64_t t = now_ns();
    if (lua_budget_fresh) {
        lua_budget_fresh = false;
        window = {t, kCallNs, false, false};
    }
    return t - window.start;
}

bool passed_limit() {
    if (lua_running == 0) return false;  // not a call of the program's (a test's direct call)
    return window_spent() >= window.limit;
}

void budget_hook(lua_State* L, lua_Debug* ar);

// The map state's hook also fires at every function call: a loop whose every
// turn is one costly library call runs few instructions.
void set_hook(lua_State* L, int count) {
    const int mask = lua_budget_is_map(L) ? LUA_MASKCOUNT | LUA_MASKCALL : LUA_MASKCOUNT;
    lua_sethook(L, budget_hook, mask, count);
}

// Raises the error that stops the call, with the position of the nearest
// Lua function from `level` up (a library function may sit between, as
// `pcall` does, a tail call that left no line, or the sandbox's wrapper of a
// loader, whose line tells the operator nothing). The hook then fires at
// every instruction until the window ends.
int stop(lua_State* L, int level) {
    lua_Debug ar;
    for (int l = level; l <= level + 8 && lua_getstack(L, l, &ar); ++l) {
        if (lua_getinfo(L, "S", &ar) && std::strcmp(ar.what, "C") != 0 && std::strcmp(ar.what, "tail") != 0 &&
            std::strcmp(ar.source, "=sandbox") != 0) {
            level = l;
            break;
        }
    }
    set_hook(L, 1);
    window.stopped = true;
    luaL_where(L, level);
    if (window.share)
        lua_pushfstring(L, "script stopped: map scripts used their share of the server's time (%d %%)",
                        constants::kLuaMapSharePercent);
    else
        lua_pushfstring(L, "script stopped after running longer than %d ms",
                        static_cast<int>(window.limit / 1000000));
    lua_concat(L, 2);
    return lua_error(L);
}

void budget_hook(lua_State* L, lua_Debug*) {
    if (passed_limit()) {
        stop(L, 0);
        return;
    }
    // After a stopped window the hook fired at every instruction.
    if (lua_gethookcount(L) != constants::kLuaBudgetCheckInstructions) set_hook(L, constants::kLuaBudgetCheckInstructions);
}

}  // namespace

lua_State* lua_budget_newstate(bool map) {
    auto* m = new Memory;
    if (map) {
        m->limit = constants::kLuaMapMemoryLimitBytes;
        m->map = true;
    }
    lua_State* L = lua_newstate(budget_alloc, m);
    if (!L) {
        delete m;
        return nullptr;
    }
    lua_atpanic(L, [](lua_State* S) -> int {
        std::fprintf(stderr, "PANIC: unprotected error in call to Lua API (%s)\n", lua_tostring(S, -1));
        return 0;
    });
    set_hook(L, constants::kLuaBudgetCheckInstructions);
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

bool lua_budget_is_map(lua_State* L) {
    void* ud = nullptr;
    return lua_getallocf(L, &ud) == budget_alloc && static_cast<Memory*>(ud)->map;
}

void lua_budget_nested_enter(int depth) {
    const int k = depth - 2;
    if (k >= kMaxNesting) return;
    const int64_t t = now_ns();
    // An outer window that has not looked at the clock yet starts here at
    // the latest, so that the inner window's time counts against it.
    if (lua_budget_fresh) window = {t, kCallNs, false, false};
    outer[k] = {window, lua_map_code_suspend()};
    window = {t, kCallNs, false, false};
    lua_budget_fresh = false;
}

void lua_budget_nested_leave(int depth) {
    const int k = depth - 2;
    if (k >= kMaxNesting) return;
    window = outer[k].window;
    lua_map_code_resume(outer[k].map_code);
    ++lua_budget_windows_closed;
}

bool lua_budget_map_share_left() {
    // A call inside a running map call (a hook its command sets off) runs
    // on what is left.
    if (share_left_at(now_ns()) >= (map_depth > 0 ? 1 : kShareSliceNs)) return true;
    if (!share_said) share_said = share_to_say = true;
    return false;
}

void lua_budget_map_enter() {
    lua_enter();
    const int64_t t = now_ns();
    const int64_t left = share_left_at(t);
    if (map_depth++ == 0) map_entered = t;
    if (lua_running - 2 >= kMaxNesting) return;  // shares the window that holds it
    lua_budget_fresh = false;
    window = {t, std::min(kMapCallNs, left), left < kMapCallNs, false};
}

bool lua_budget_map_leave() {
    const bool stopped = window.stopped;
    if (map_depth > 0 && --map_depth == 0) {
        const int64_t t = now_ns();
        grow_share(t);
        share_ns -= t - map_entered;
    }
    lua_leave();
    return stopped;
}

void lua_budget_frame_start() { say_skip(); }

void lua_budget_map_reset() {
    say_skip();
    ++map_generation;
    map_held = 0;
    share_said = false;
    share_ns = kShareMaxNs;
    share_at = now_ns();
}

bool LuaMapHold::take(size_t bytes) {
    let_go();
    const size_t used = lua_map ? [] {
        void* ud = nullptr;
        lua_getallocf(lua_map, &ud);
        return static_cast<Memory*>(ud)->used;
    }() : 0;
    if (used + map_held + bytes > constants::kLuaMapMemoryLimitBytes) return false;
    map_held += bytes;
    bytes_ = bytes;
    generation_ = map_generation;
    return true;
}

// Entries map code makes the program keep live until the map ends, as the
// rest of what is held for it.
bool script_keeps(size_t bytes) {
    if (!lua_map_body_running) return true;
    LuaMapHold kept;
    if (!kept.take(bytes)) return false;
    kept.release();
    return true;
}

void LuaMapHold::let_go() {
    if (bytes_ > 0 && generation_ == map_generation) map_held -= std::min(bytes_, map_held);
    bytes_ = 0;
}

void lua_budget_check(lua_State* L) {
    if (passed_limit()) stop(L, 1);
}

bool lua_budget_time_up() { return passed_limit(); }

namespace {

// The message handler of `xpcall`: the script's handler, unless the call has
// passed its time. An error the time hook raised reaches the handler with
// hooks off (Lua does not call hooks inside a hook), so a handler that loops
// would never be stopped; the error then reaches the caller as it is.
int xpcall_handler(lua_State* L) {
    if (!lua_iscfunction(L, lua_upvalueindex(1)) && lua_budget_time_up()) return 1;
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

// Lua 5.1's table.sort (a quicksort over the array part, the same order of
// comparisons), which looks at the clock every few thousand comparisons: a
// sort of a few million entries runs for seconds in one call. Plain C: the
// error of a stopped call may jump out of it.
struct Sort {
    lua_State* L;
    int steps = 0;
};

int sort_comp(Sort& s, int a, int b) {
    lua_State* L = s.L;
    if (++s.steps == constants::kLuaCostlyCallCheckSteps) {
        s.steps = 0;
        lua_budget_check(L);
    }
    if (!lua_isnil(L, 2)) {
        lua_pushvalue(L, 2);
        lua_pushvalue(L, a - 1);  // -1 for the function
        lua_pushvalue(L, b - 2);  // -2 for the function and a
        lua_call(L, 2, 1);
        const int res = lua_toboolean(L, -1);
        lua_pop(L, 1);
        return res;
    }
    return lua_lessthan(L, a, b);
}

void set2(lua_State* L, int i, int j) {
    lua_rawseti(L, 1, i);
    lua_rawseti(L, 1, j);
}

void auxsort(Sort& s, int l, int u) {
    lua_State* L = s.L;
    while (l < u) {  // the larger part loops, the smaller one recurses
        lua_rawgeti(L, 1, l);
        lua_rawgeti(L, 1, u);
        if (sort_comp(s, -1, -2)) set2(L, l, u);  // a[u] < a[l]
        else lua_pop(L, 2);
        if (u - l == 1) break;
        int i = (l + u) / 2;
        lua_rawgeti(L, 1, i);
        lua_rawgeti(L, 1, l);
        if (sort_comp(s, -2, -1)) {  // a[i] < a[l]
            set2(L, i, l);
        } else {
            lua_pop(L, 1);
            lua_rawgeti(L, 1, u);
            if (sort_comp(s, -1, -2)) set2(L, i, u);  // a[u] < a[i]
            else lua_pop(L, 2);
        }
        if (u - l == 2) break;
        lua_rawgeti(L, 1, i);  // the pivot
        lua_pushvalue(L, -1);
        lua_rawgeti(L, 1, u - 1);
        set2(L, i, u - 1);
        // a[l] <= P == a[u-1] <= a[u]: only l+1 to u-2 are left
        i = l;
        int j = u - 1;
        for (;;) {
            while (lua_rawgeti(L, 1, ++i), sort_comp(s, -1, -2)) {
                if (i > u) luaL_error(L, "invalid order function for sorting");
                lua_pop(L, 1);
            }
            while (lua_rawgeti(L, 1, --j), sort_comp(s, -3, -1)) {
                if (j < l) luaL_error(L, "invalid order function for sorting");
                lua_pop(L, 1);
            }
            if (j < i) {
                lua_pop(L, 3);
                break;
            }
            set2(L, i, j);
        }
        lua_rawgeti(L, 1, u - 1);
        lua_rawgeti(L, 1, i);
        set2(L, u - 1, i);
        if (i - l < u - i) {
            j = l;
            i = i - 1;
            l = i + 2;
        } else {
            j = i + 1;
            i = u;
            u = j - 2;
        }
        auxsort(s, j, i);
    }
}

int checked_sort(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    const int n = static_cast<int>(lua_objlen(L, 1));
    luaL_checkstack(L, 40, "");  // the array is smaller than 2^40
    if (!lua_isnoneornil(L, 2)) luaL_checktype(L, 2, LUA_TFUNCTION);
    lua_settop(L, 2);
    Sort s{L};
    auxsort(s, 1, n);
    return 0;
}

// string.rep, looking at the clock every few thousand pieces: a short text
// repeated runs long before the memory limit stops it (and the empty text
// repeated, which the stock function copies piece by piece, holds none).
int checked_rep(lua_State* L) {
    size_t len = 0;
    const char* piece = luaL_checklstring(L, 1, &len);
    const lua_Integer n = luaL_checkinteger(L, 2);
    if (len == 0 || n <= 0) {
        lua_pushliteral(L, "");
        return 1;
    }
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    for (lua_Integer k = 1; k <= n; ++k) {
        if (k % constants::kLuaCostlyCallCheckSteps == 0) lua_budget_check(L);
        luaL_addlstring(&b, piece, len);
    }
    luaL_pushresult(&b);
    return 1;
}

}  // namespace

void lua_budget_register(lua_State* L) { lua_register(L, "xpcall", budget_xpcall); }

void lua_budget_register_map(lua_State* L) {
    lua_addtolib(L, "table", "sort", checked_sort);
    lua_addtolib(L, "string", "rep", checked_rep);
}

void lua_budget_check_soon(lua_State* L) {
    // A server script may have set a hook of its own with the debug library.
    if (lua_gethook(L) == budget_hook) set_hook(L, 1);
}

}  // namespace zk
