// Hooks: numbered slots with fixed names on which scripts register Lua
// functions (`addhook`) and which game code calls at its events.
//
// Calling a hook from game code, the general pattern:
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
// or with the helpers below: `int r = hook_int(50, victim, source);`. The
// walks survive functions being added or removed (and the hooks being reset)
// while they run.
#pragma once

#include <array>
#include <memory>
#include <string_view>
#include <vector>

#include "core/list.h"
#include "core/text.h"
#include "lua/lua_call.h"

namespace zk {

inline constexpr int kHookCount = 130;

// Hook numbers that the program calls.
enum HookNumber : int {
    HOOK_CONNECT = 1, HOOK_LEAVE = 2, HOOK_TEAM = 3, HOOK_SPAWN = 4, HOOK_STARTROUND = 5, HOOK_ENDROUND = 6,
    HOOK_SECOND = 7, HOOK_MINUTE = 8, HOOK_ALWAYS = 9, HOOK_NAME = 10, HOOK_MAPCHANGE = 11, HOOK_PARSE = 12,
    HOOK_SERVERACTION = 13, HOOK_TRIGGER = 14, HOOK_TRIGGERENTITY = 15, HOOK_MS100 = 16, HOOK_RCON = 17,
    HOOK_STARTROUND_PRESPAWN = 18, HOOK_JOIN = 19, HOOK_CLIENTSETTING = 20, HOOK_ONCOLLISION = 21,
    HOOK_ONCOLLISIONHIT = 22, HOOK_ONHIT = 23, HOOK_DISCONNECT = 24, HOOK_CONNECT_ATTEMPT = 25,
    HOOK_CONNECT_INITPLAYER = 26, HOOK_FRAME = 27, HOOK_POST_ENDROUND = 28, HOOK_BUY = 30, HOOK_COLLECT = 31,
    HOOK_DROP = 32, HOOK_SELECT = 33, HOOK_RELOAD = 34, HOOK_ATTACK = 35, HOOK_ATTACK2 = 36, HOOK_WALKOVER = 37,
    HOOK_PROJECTILE = 38, HOOK_MOVE = 39, HOOK_MOVETILE = 40, HOOK_ITEMFADEOUT = 41, HOOK_PROJECTILE_IMPACT = 42,
    HOOK_HIT = 50, HOOK_KILL = 51, HOOK_DIE = 52, HOOK_BREAK = 53, HOOK_USEBUTTON = 54, HOOK_SUICIDE = 55,
    HOOK_SHIELDHIT = 56, HOOK_ASSIST = 57, HOOK_USE = 60, HOOK_SAY = 61, HOOK_SAYTEAM = 62, HOOK_RADIO = 63,
    HOOK_SPRAY = 64, HOOK_VOTE = 65, HOOK_BUILD = 66, HOOK_MENU = 67, HOOK_LOG = 68, HOOK_BUILDATTEMPT = 69,
    HOOK_FLASHLIGHT = 70, HOOK_HTTPDATA = 71, HOOK_KEY = 72, HOOK_VOICE = 73, HOOK_SAYUTF8 = 74,
    HOOK_SAYTEAMUTF8 = 75, HOOK_FLAGTAKE = 80, HOOK_FLAGCAPTURE = 81, HOOK_DOMINATE = 82, HOOK_BOMBPLANT = 83,
    HOOK_BOMBDEFUSE = 84, HOOK_BOMBEXPLODE = 85, HOOK_VIPESCAPE = 86, HOOK_HOSTAGERESCUE = 87,
    HOOK_OBJECTDAMAGE = 88, HOOK_OBJECTKILL = 89, HOOK_OBJECTUPGRADE = 90, HOOK_CLIENTDATA = 95,
    HOOK_HITZONE = 96, HOOK_SPECSWITCH = 97, HOOK_SHUTDOWN = 98, HOOK_TURRETSCAN = 99, HOOK_HOSTAGEUSE = 100,
    HOOK_HOSTAGEDAMAGE = 101, HOOK_HOSTAGEKILL = 102, HOOK_FILETRANSFER = 103,
};

// The fixed name of each hook number; empty for numbers without a hook.
std::array<String, kHookCount> hook_names_table();

// One Lua function registered on one hook.
struct Thook : LuaCall {
    int hookID = 0;
    String name;
    int priority = 0;
    int intable = 0;             // 1 when the name contains "."
    std::vector<String> tables;  // the name split at "." (when intable is 1)

    Thook(int hook, StringView function, int prio);
    // "©255000000 -> in Lua hook '<name>'" with ", params: " and the argument
    // text when there is any.
    void errorMessage() override;
};

// The hook table, indexed by hook number.
inline std::array<String, kHookCount> hook_name = hook_names_table();
inline std::array<int, kHookCount> hook_active{};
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
// `freehook` and `sethookstate` do.
void addhook(StringView hook, StringView function, int priority);
void freehook(StringView hook, StringView function);
void sethookstate(StringView hook, int state);

// Runs every function of hook n with no arguments and no result, with the
// traceback lines on error and no "in Lua hook" line.
void lua_hook(int n);
// The time hooks of a frame ("ms100", "second", "minute", "always" when
// their flag is set, "frame" with the frame's length in seconds), then the
// script timers. Called by the frame clock while a server game runs.
void lua_time_hooks(int t100, int sec, int minute, int always, float frame_seconds);
// Runs hook "shutdown" (end of the program).
void lua_shutdown_hook();

// Calls every function of hook n with the arguments, without result.
template <class... A>
void hook_run(int n, const A&... args) {
    if (n < 0 || n >= kHookCount || hook_active[n] != 1) return;
    for (const auto& h : hook_list[n]) {
        h->runArgs(args...);
    }
}

// Calls every function of hook n and gives the combined integer result: that
// of the last function in calling order that ran without error (a function
// returning nothing gives 0); `start` when none did.
template <class... A>
int hook_int_from(int start, int n, const A&... args) {
    int result = start;
    if (n < 0 || n >= kHookCount || hook_active[n] != 1) return result;
    for (const auto& h : hook_list[n]) {
        h->runIntArgs(result, args...);
    }
    return result;
}

template <class... A>
int hook_int(int n, const A&... args) {
    return hook_int_from(0, n, args...);
}

template <class... A>
float hook_float(int n, const A&... args) {
    float result = 0;
    if (n < 0 || n >= kHookCount || hook_active[n] != 1) return result;
    for (const auto& h : hook_list[n]) {
        h->runFloatArgs(result, args...);
    }
    return result;
}

template <class... A>
String hook_string(int n, const A&... args) {
    String result;
    if (n < 0 || n >= kHookCount || hook_active[n] != 1) return result;
    for (const auto& h : hook_list[n]) {
        h->runStringArgs(result, args...);
    }
    return result;
}

}  // namespace zk
