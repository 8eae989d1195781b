// Hooks: the script side of the game events (core/events.h). Each event
// number has a fixed name and a list of Lua functions that scripts register
// on it (`addhook`); raising the event calls them in priority order.
//
// Calling a hook by hand, the general pattern:
//
//     if (hook_active[50] == 1) {
//         int result = 0;
//         for (const auto& h : hook_list[50]) {
//             h->call();
//             h->pushInt(victim);
//             h->pushInt(source);
//             h->runIntResult(result);
//         }
//         if (result == 1) ...  // the last function that ran without error decides
//     }
//
// or with the raising calls of core/events.h: `int r = hook_int(50, victim,
// source);`. The walks survive functions being added or removed (and the
// hooks being reset) while they run.
#pragma once

#include <array>
#include <memory>
#include <string_view>
#include <vector>

#include "core/events.h"
#include "core/list.h"
#include "core/text.h"
#include "lua/lua_budget.h"
#include "lua/lua_call.h"

namespace zk {

// The fixed name of each hook number; empty for numbers without a hook.
std::array<String, kHookCount> hook_names_table();

// One Lua function registered on one hook.
struct Thook : LuaCall {
    int hookID = 0;
    String name;
    int priority = 0;
    int intable = 0;             // 1 when the name contains "."
    std::vector<String> tables;  // the name split at "." (when intable is 1)
    LuaMapHold held;             // what a map's entry keeps, against the map's memory

    Thook(int hook, StringView function, int prio);
    // "©255000000 -> in Lua hook '<name>'" with ", params: " and the argument
    // text when there is any.
    void errorMessage() override;
    // A map's function stopped for its time again and again leaves its hook.
    void stoppedTooOften() override;
};

// The hook table, indexed by hook number (`hook_active` is in core/events.h).
inline std::array<String, kHookCount> hook_name = hook_names_table();
inline std::array<TList<Thook>, kHookCount> hook_list;

// Fills the names and empties flags and lists (start-up).
void hooks_setup();
// Every flag off, every list empty (each new script state); also connects
// the command interpreter to the "parse" hook.
void hooks_clear();
// The first number with that exact name, or -1. Empty names and number 0
// ("- no hook -") are only found when `any` is true.
int hook_find(StringView name, bool any = false);

// Adds, removes and switches, as the script functions `addhook`,
// `freehook` and `sethookstate` do. Adding a map's function is refused
// (false) when what the entry keeps would pass the map's memory limit.
bool addhook(StringView hook, StringView function, int priority);
void freehook(StringView hook, StringView function);
void sethookstate(StringView hook, int state);

// The time hooks of a frame ("ms100", "second", "minute", "always" when
// their flag is set, "frame" with the frame's length in seconds), then the
// script timers. Called by the frame clock while a server game runs.
void lua_time_hooks(int t100, int sec, int minute, int always, float frame_seconds);

}  // namespace zk
