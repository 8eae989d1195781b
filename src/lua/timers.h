// Script timers: a Lua function called later, once, a number of times or
// for ever, at an interval in milliseconds, with one text argument.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/list.h"
#include "core/text.h"
#include "lua/lua_budget.h"
#include "lua/lua_call.h"

namespace zk {

struct Tluatimer {
    int32_t start = 0;   // `ms` when made or last fired
    int32_t time = 0;    // interval in ms
    int32_t c = 0;       // calls still to make; 0 or less: without end
    String func;         // the function's name as the script gave it
    std::vector<String> funct;  // `func` split at "."
    String param;        // the text passed to the function
    LuaMapHold held;     // what a map's timer keeps, against the map's memory

    // Every timer in the order made, and their number.
    static inline TList<Tluatimer> list;
    static inline int count = 0;

    // False (and no timer made) for a map's timer whose name and parameter
    // would pass the map's memory limit.
    static bool addtimer(int32_t time, StringView func, StringView param, int32_t c);
    // An empty `func` removes every timer; otherwise every timer with exactly
    // this function name and parameter.
    static void freetimer(StringView func, StringView param);
    static void freeall();
    // Calls the due timers, once per frame at most each. A timer freed during
    // the walk is not called; a timer made during the walk is appended and
    // first considered in the next frame (so a function that re-arms itself
    // with a time of 0 runs once a frame instead of without end).
    static void update();

private:
    static inline int64_t walks = 0;
    int64_t made_in_walk = 0;
    // The call through which the timer runs its function (resolved by name
    // at each call, errors printed as one "LUA ERROR: " line).
    LuaCall caller{u"", LuaErrorReport::Message};
};

}  // namespace zk
