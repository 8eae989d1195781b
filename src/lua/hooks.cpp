/*
 * Keeps, for each hook number, a list of Lua functions sorted by priority, and calls them when the
 * game raises that event. Scripts change the lists through addhook and freehook, while
 * sethookstate only flips the flag in hook_active. Events with arguments go through raise_each,
 * which hands one result from function to function, so a later one can overrule an earlier one;
 * lua_hook serves events without arguments. Once per frame lua_time_hooks runs the time hooks and
 * then the script timers. Names must be filled in before a hook can be found by name.
 */
#include "lua/hooks.h"

#include <utility>

#include "console/con.h"
#include "console/parse.h"
#include "console/settings.h"
#include "core/constants.h"
#include "core/state.h"
#include "lua/lua_host.h"
#include "lua/lua_sandbox.h"
#include "lua/timers.h"

namespace zk {

namespace {

const String kDebugPrefix = u"\u00A9115110255Lua: ";

// The "parse" hook, as the command interpreter runs it for every text.
int run_parse_hook(const String& text) { return hook_int(HOOK_PARSE, text); }

// Room for the arguments of one raise, left unset: each listener's read
// writes the ones it passes.
union ArgRoom {
    EventArg list[kEventArgMax];
    ArgRoom() {}
};

// Set while the "log" hook runs: a log function that prints would otherwise
// ask itself about its own lines without end.
bool log_hook_running = false;

}  // namespace

// The numbers have gaps, such as 29, whose names stay empty. The index is not checked, so each
// number listed must be below kHookCount.
std::array<String, kHookCount> hook_names_table() {
    static constexpr std::pair<int, std::u16string_view> names[] = {
        {0, u"- no hook -"}, {1, u"connect"}, {2, u"leave"}, {3, u"team"}, {4, u"spawn"}, {5, u"startround"},
        {6, u"endround"}, {7, u"second"}, {8, u"minute"}, {9, u"always"}, {10, u"name"}, {11, u"mapchange"},
        {12, u"parse"}, {13, u"serveraction"}, {14, u"trigger"}, {15, u"triggerentity"}, {16, u"ms100"},
        {17, u"rcon"}, {18, u"startround_prespawn"}, {19, u"join"}, {20, u"clientsetting"}, {21, u"oncollision"},
        {22, u"oncollisionhit"}, {23, u"onhit"}, {24, u"disconnect"}, {25, u"connect_attempt"},
        {26, u"connect_initplayer"}, {27, u"frame"}, {28, u"post_endround"}, {30, u"buy"}, {31, u"collect"},
        {32, u"drop"}, {33, u"select"}, {34, u"reload"}, {35, u"attack"}, {36, u"attack2"}, {37, u"walkover"},
        {38, u"projectile"}, {39, u"move"}, {40, u"movetile"}, {41, u"itemfadeout"}, {42, u"projectile_impact"},
        {50, u"hit"}, {51, u"kill"}, {52, u"die"}, {53, u"break"}, {54, u"usebutton"}, {55, u"suicide"},
        {56, u"shieldhit"}, {57, u"assist"}, {60, u"use"}, {61, u"say"}, {62, u"sayteam"}, {63, u"radio"},
        {64, u"spray"}, {65, u"vote"}, {66, u"build"}, {67, u"menu"}, {68, u"log"}, {69, u"buildattempt"},
        {70, u"flashlight"}, {71, u"httpdata"}, {72, u"key"}, {73, u"voice"}, {74, u"sayutf8"},
        {75, u"sayteamutf8"}, {80, u"flagtake"}, {81, u"flagcapture"}, {82, u"dominate"}, {83, u"bombplant"},
        {84, u"bombdefuse"}, {85, u"bombexplode"}, {86, u"vipescape"}, {87, u"hostagerescue"},
        {88, u"objectdamage"}, {89, u"objectkill"}, {90, u"objectupgrade"}, {95, u"clientdata"}, {96, u"hitzone"},
        {97, u"specswitch"}, {98, u"shutdown"}, {99, u"turretscan"}, {100, u"hostageuse"},
        {101, u"hostagedamage"}, {102, u"hostagekill"}, {103, u"filetransfer"},
    };
    std::array<String, kHookCount> table;
    for (const auto& [n, name] : names) table[static_cast<size_t>(n)] = String(name);
    return table;
}

// A name like "a.b" is also stored split, as "a" and "b", for functions that live inside tables.
Thook::Thook(int hook, StringView function, int prio)
    : LuaCall(function), hookID(hook), name(function), priority(prio) {
    if (function.find(u'.') != StringView::npos) {
        intable = 1;
        tables = split(function, u".");
    }
}

void Thook::errorMessage() {
    String line = hookID >= 0 && hookID < kHookCount
                      ? u"\u00A9255000000 -> in Lua hook '" + hook_name[static_cast<size_t>(hookID)] + u"'"
                      : u"\u00A9255000000 -> in Lua hook N/A (" + str(hookID) + u")";
    const String& params = paramsDebug();
    // Cuts the last two characters, the separator after the final argument: "5, 7, " is shown as
    // "5, 7". Texts shorter than two characters become empty instead of wrapping the length
    // around.
    if (!params.empty()) line += u", params: " + params.substr(0, params.size() >= 2 ? params.size() - 2 : 0);
    con(line);
}

void Thook::stoppedTooOften() {
    if (hookID < 1 || hookID >= kHookCount) return;
    auto& list = hook_list[static_cast<size_t>(hookID)];
    for (auto it = list.begin(); it != list.end(); ++it) {
        // Compares the object, not the name, so only this very entry is taken off.
        if (it->get() != this) continue;
        // Said before the removal: the console line may run hooks.
        con(u"\u00A9255000000LUA ERROR: map function '" + lua_map_own_name(name) + u"' on hook '" +
            hook_name[static_cast<size_t>(hookID)] + u"' was stopped " + str(constants::kLuaMapStopsInARow) +
            u" times in a row for its time: it is taken off the hook");
        list.remove(it.link());
        // The count drops only if the flag was still on; a hook already switched off is not
        // counted down here.
        if (list.empty() && hook_active[static_cast<size_t>(hookID)] == 1) {
            hook_active[static_cast<size_t>(hookID)] = 0;
            --lua_activehooks;
        }
        return;
    }
}

void hooks_setup() {
    hook_name = hook_names_table();
    hooks_clear();
}

void hooks_clear() {
    // Set again on each reset, so that console texts reach the "parse" hook.
    parse_hook_fn = run_parse_hook;
    for (int n = 0; n < kHookCount; ++n) {
        hook_active[static_cast<size_t>(n)] = 0;
        hook_list[static_cast<size_t>(n)].clear();
    }
}

// With `any` set, an empty name finds the first gap in the table, number 29, rather than nothing.
int hook_find(StringView name, bool any) {
    if (name.empty() && !any) return -1;
    for (int n = 0; n < kHookCount; ++n) {
        if (hook_name[static_cast<size_t>(n)] != name) continue;
        if (n == 0 && !any) return -1;
        return n;
    }
    return -1;
}

// Returns false only when the map's memory limit refuses the entry; an unknown hook prints an
// error and still returns true. Callers must not read true as "added".
bool addhook(StringView hook, StringView function, int priority) {
    // Number 0 has no function list: it is refused like an unknown hook.
    int n = hook_find(hook);
    if (n < 0) {
        con(u"\u00A9255000000LUA ERROR: Cannot add '" + String(function) + u"' to hook '" + String(hook) +
            u"' (hook does not exist)!");
        return true;
    }
    // The entry is built and charged before the list is touched, so a refusal leaves the hook as
    // it was, including an older entry of the same name.
    auto entry = std::make_shared<Thook>(n, function, priority);
    if (entry->map_code() && !entry->held.take(lua_map_hold_bytes(function.size(), 0)))
        return false;
    if (set_debuglua == 1)
        con(kDebugPrefix + u"Adding function '" + String(function) + u"' to hook '" + String(hook) + u"'");
    auto& list = hook_list[static_cast<size_t>(n)];
    // Adding also switches a hook back on that sethookstate had switched off.
    if (hook_active[static_cast<size_t>(n)] == 0) {
        hook_active[static_cast<size_t>(n)] = 1;
        ++lua_activehooks;
    }
    // A function stands on a hook once: adding it again moves it to the place its new priority
    // gives.
    for (auto it = list.begin(); it != list.end(); ++it)
        if ((*it)->name == function) list.remove(it.link());
    // Lower priorities run first, and a new entry goes before those of equal priority. With
    // priorities 0 and 10 listed, a new 0 comes first and a new 5 lands between them.
    for (auto it = list.begin(); it != list.end(); ++it) {
        if ((*it)->priority >= priority) {
            list.insert_before(it.link(), entry);
            return true;
        }
    }
    // Reached when the list is empty or every entry has a lower priority.
    list.add(entry);
    return true;
}

void freehook(StringView hook, StringView function) {
    int n = hook_find(hook);
    // Unlike addhook, an unknown name is ignored without a message.
    if (n < 0) return;
    auto& list = hook_list[static_cast<size_t>(n)];
    for (auto it = list.begin(); it != list.end(); ++it) {
        if ((*it)->name != function) continue;
        list.remove(it.link());
        if (set_debuglua == 1)
            con(kDebugPrefix + u"Removing function '" + String(function) + u"' from hook '" + String(hook) + u"'");
    }
    // An empty hook is switched off, so lua_hook returns at once for it.
    if (list.empty() && hook_active[static_cast<size_t>(n)] == 1) {
        hook_active[static_cast<size_t>(n)] = 0;
        --lua_activehooks;
    }
}

void sethookstate(StringView hook, int state) {
    // Accepts the name with or without the prefix: "hook_say" and "say" mean the same hook.
    String name = replace_all(hook, u"hook_", u"");
    int n = hook_find(name, true);
    if (n < 0) return;
    // Every state other than 1 switches off. The function list is kept, so switching on again
    // brings the same functions back.
    hook_active[static_cast<size_t>(n)] = state == 1 ? 1 : 0;
    if (set_debuglua == 1) con(kDebugPrefix + (state == 1 ? u"Enabling" : u"Disabling") + u" hook '" + name + u"'");
}

// The range is tested before the flag, because n is used as an index.
void lua_hook(int n) {
    if (n < 0 || n >= kHookCount || hook_active[static_cast<size_t>(n)] != 1) return;
    for (const auto& h : hook_list[static_cast<size_t>(n)]) {
        h->call();
        h->runQuiet();
    }
}

namespace {

// Calls every function of hook n with the raise's arguments, read afresh for
// each (one may change what the next one sees); `run` calls one function and
// keeps its result in `result`.
template <typename Result, typename Run>
Result raise_each(int n, const EventArgs& args, Result result, Run run) {
    ArgRoom room;
    EventArg* list = room.list;
    for (const auto& h : hook_list[static_cast<size_t>(n)]) {
        // Fills the shared room again before each call; moved out of the loop, a function would
        // see values from before the previous one ran.
        args.read(args.values, list);
        // The result is passed by reference, so it keeps its value if a function leaves it
        // untouched.
        run(*h, result, list, args.count);
    }
    return result;
}

}  // namespace

// Unlike lua_hook, the raising calls test neither the range of n nor hook_active, so both must be
// settled before they are reached.
void hook_raise(int n, const EventArgs& args) {
    raise_each(n, args, 0, [](Thook& h, int&, const EventArg* list, int count) { h.runPacked(list, count); });
}

// `start` comes back unchanged when the hook has no functions.
int hook_raise_int(int start, int n, const EventArgs& args) {
    return raise_each(n, args, start, [](Thook& h, int& result, const EventArg* list, int count) {
        h.runIntPacked(result, list, count);
    });
}

float hook_raise_float(int n, const EventArgs& args) {
    return raise_each(n, args, 0.0f, [](Thook& h, float& result, const EventArg* list, int count) {
        h.runFloatPacked(result, list, count);
    });
}

String hook_raise_string(int n, const EventArgs& args) {
    return raise_each(n, args, String(), [](Thook& h, String& result, const EventArg* list, int count) {
        h.runStringPacked(result, list, count);
    });
}

void lua_time_hooks(int t100, int sec, int minute, int always, float frame_seconds) {
    lua_collect_retired();
    // Comes before the hooks: it may print the notice about map scripts' share of time, and that
    // console line can itself run the "log" hook.
    lua_budget_frame_start();
    if (t100) lua_hook(HOOK_MS100);
    if (sec) lua_hook(HOOK_SECOND);
    if (minute) lua_hook(HOOK_MINUTE);
    if (always) lua_hook(HOOK_ALWAYS);
    // Has no flag of its own among the arguments: it is raised on each call, after the slower time
    // hooks.
    hook_run(HOOK_FRAME, frame_seconds);
    if (Tluatimer::count > 0) Tluatimer::update();
}

void lua_shutdown_hook() { lua_hook(HOOK_SHUTDOWN); }

// Returns 0 only if the hook's result is 1; with the hook off, away from a server, or for a line
// printed by the hook itself, the answer is 1.
int con_runLogHook(const String& line) {
    if (e_server != 1 || hook_active[HOOK_LOG] != 1 || log_hook_running) return 1;
    log_hook_running = true;
    int result = 0;
    // An exception that left the flag set would keep the "log" hook silent from then on, so it is
    // cleared before the exception goes on.
    try {
        result = hook_int(HOOK_LOG, line);
    } catch (...) {
        log_hook_running = false;
        throw;
    }
    log_hook_running = false;
    return result == 1 ? 0 : 1;
}


}  // namespace zk
