// Game events: numbered events ("hooks") that the program raises at its
// moments (a player spawns, is hit, says something) and that scripts listen
// to. The folders below the script host raise them through this header; the
// script host (lua/hooks.h) keeps the functions registered on each event and
// defines the raising entry points declared here.
//
// Raising an event, with the arguments each listening function receives:
//
//     hook_run(HOOK_SPAWN, id);                    // no result
//     int r = hook_int(HOOK_HIT, victim, source);  // the combined result
//     if (r == 1) ...
//
// An event that nobody listens to costs one read of `hook_active`. The
// arguments are read afresh for each listening function (one may change what
// the next one sees), and a raise survives functions being added or removed
// (and the events being reset) while it runs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "core/text.h"

namespace zk {

inline constexpr int kHookCount = 130;

// Hook numbers that the program raises.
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

// 1 while hook n has listening functions and is switched on; the script host
// sets it as functions are added and removed and hooks switched.
inline std::array<int, kHookCount> hook_active{};

// One argument of a raised event as a listener receives it: a view of the
// caller's value, read when the listening function starts.
struct EventArg {
    enum Kind : uint8_t { Int, Float, Text, Bool, TextList, ByteList };
    Kind kind = Int;
    int64_t i = 0;  // Int, and Bool as 0 or 1
    double d = 0;
    const void* p = nullptr;  // the text's characters, or the list
    size_t n = 0;             // the text's length
};

// The argument by its type: bool as Bool, integers and enums as Int,
// floating-point values as Float (rounded to float), lists of texts as
// TextList, byte lists as ByteList, anything else as the Text it converts to.
template <class T>
EventArg event_arg(const T& v) {
    EventArg a;
    if constexpr (std::is_same_v<T, bool>) {
        a.kind = EventArg::Bool;
        a.i = v ? 1 : 0;
    } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
        a.i = static_cast<int64_t>(v);
    } else if constexpr (std::is_floating_point_v<T>) {
        a.kind = EventArg::Float;
        a.d = static_cast<float>(v);
    } else if constexpr (std::is_same_v<T, std::vector<String>>) {
        a.kind = EventArg::TextList;
        a.p = &v;
    } else if constexpr (std::is_same_v<T, std::vector<uint8_t>>) {
        a.kind = EventArg::ByteList;
        a.p = &v;
    } else {
        StringView s(v);
        a.kind = EventArg::Text;
        a.p = s.data();
        a.n = s.size();
    }
    return a;
}

// The most arguments one event takes.
inline constexpr int kEventArgMax = 12;

// The caller's arguments of one raise: `read` fills `out` (room for
// `kEventArgMax`) with the `count` arguments as they are now.
struct EventArgs {
    int count = 0;
    const void* const* values = nullptr;
    void (*read)(const void* const* values, EventArg* out) = nullptr;
};

template <class... A>
void event_read([[maybe_unused]] const void* const* values, [[maybe_unused]] EventArg* out) {
    [[maybe_unused]] size_t k = 0;
    ((out[k] = event_arg(*static_cast<const A*>(values[k])), ++k), ...);
}

// Raises hook n for its listening functions, without result (defined by the
// script host).
void hook_raise(int n, const EventArgs& args);
// Raises hook n and gives the integer result of the last function in calling
// order that ran without error (one returning nothing gives 0), `start` when
// none did (defined by the script host).
int hook_raise_int(int start, int n, const EventArgs& args);
// The same with a number result, 0 when no function ran without error
// (defined by the script host).
float hook_raise_float(int n, const EventArgs& args);
// The same with a text result (non-text values give ""), empty when no
// function ran without error (defined by the script host).
String hook_raise_string(int n, const EventArgs& args);
// Runs every function of hook n with no arguments and no result, with the
// traceback lines on error and no "in Lua hook" line (defined by the script
// host).
void lua_hook(int n);
// Raises hook "shutdown" at the end of the program (defined by the script
// host).
void lua_shutdown_hook();

// Raises hook n with the arguments, without result.
template <class... A>
void hook_run(int n, const A&... args) {
    static_assert(sizeof...(A) <= kEventArgMax);
    if (n < 0 || n >= kHookCount || hook_active[n] != 1) return;
    const void* const values[] = {std::addressof(args)..., nullptr};
    hook_raise(n, EventArgs{sizeof...(A), values, &event_read<A...>});
}

// Raises hook n and gives the combined integer result (see `hook_raise_int`).
template <class... A>
int hook_int_from(int start, int n, const A&... args) {
    static_assert(sizeof...(A) <= kEventArgMax);
    if (n < 0 || n >= kHookCount || hook_active[n] != 1) return start;
    const void* const values[] = {std::addressof(args)..., nullptr};
    return hook_raise_int(start, n, EventArgs{sizeof...(A), values, &event_read<A...>});
}

template <class... A>
int hook_int(int n, const A&... args) {
    return hook_int_from(0, n, args...);
}

template <class... A>
float hook_float(int n, const A&... args) {
    static_assert(sizeof...(A) <= kEventArgMax);
    if (n < 0 || n >= kHookCount || hook_active[n] != 1) return 0;
    const void* const values[] = {std::addressof(args)..., nullptr};
    return hook_raise_float(n, EventArgs{sizeof...(A), values, &event_read<A...>});
}

template <class... A>
String hook_string(int n, const A&... args) {
    static_assert(sizeof...(A) <= kEventArgMax);
    if (n < 0 || n >= kHookCount || hook_active[n] != 1) return String();
    const void* const values[] = {std::addressof(args)..., nullptr};
    return hook_raise_string(n, EventArgs{sizeof...(A), values, &event_read<A...>});
}

}  // namespace zk
