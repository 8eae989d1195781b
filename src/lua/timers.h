// Script timers: a Lua function called later, once, a number of times or
// for ever, at an interval in milliseconds, with one text argument.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/list.h"
#include "core/text.h"
#include "lua/lua_call.h"

namespace zk {

struct Tluatimer {
    int32_t start = 0;   // `ms` when made or last fired
    int32_t time = 0;    // interval in ms
    int32_t c = 0;       // calls still to make; 0 or less: without end
    String func;         // the function's name as the script gave it
    std::vector<String> funct;  // `func` split at "."
    String param;        // the text passed to the function

    // Every timer in the order made, and their number.
    static inline TList<Tluatimer> list;
    static inline int count = 0;

    static void addtimer(int32_t time, StringView func, StringView param, int32_t c);
    // An empty `func` removes every timer; otherwise every timer with exactly
    // this function name and parameter.
    static void freetimer(StringView func, StringView param);
    static void freeall();
    // Calls the due timers, once per frame at most each. A timer freed during
    // the walk is not called; timers made during the walk are appended and
    // reached in the same walk.
    static void update();

private:
    // The call through which the timer runs its function (resolved by name
    // at each call, errors printed as one "LUA ERROR: " line).
    LuaCall caller{u"", LuaErrorReport::Message};
};

}  // namespace zk
