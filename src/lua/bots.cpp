// The bot driver: the join queue, automatic filling of the player slots,
// adding, removing and killing bots, their names, the AI state reset and the
// per-frame calls into the bot script.
#include "lua/bots.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>

#include <lua.hpp>

#include "console/above.h"
#include "console/commands.h"
#include "console/con.h"
#include "console/settings.h"
#include "core/files.h"
#include "core/frameclock.h"
#include "core/language.h"
#include "core/random.h"
#include "core/state.h"
#include "game/above.h"
#include "game/game.h"
#include "game/player.h"
#include "game/round.h"
#include "lua/hooks.h"
#include "lua/lua_call.h"
#include "lua/lua_host.h"
#include "net/server_start.h"

namespace zk {

namespace {

bool in_team(const Tpl& p) { return p.team >= 1; }

// Team sizes as the filling and adding see them: team 1, and 2 with 3.
int size_t1() {
    int n = 0;
    for (const auto& p : Tpl::list)
        if (p->team == 1) ++n;
    return n;
}
int size_t2() {
    int n = 0;
    for (const auto& p : Tpl::list)
        if (p->team >= 2) ++n;
    return n;
}

int max_players() { return set_sv_maxplayers[1]; }

// The console word a client sends to its server for an operation.
void remote(const char16_t* word) { cmd_rcon(String(word)); }

// One call into the bot script with the bot's id: 0 on success. A missing
// function is an error like any other, so a script without the entry points
// freezes the bots once instead of failing every frame.
int script_call(LuaCall& c, int id) {
    c.call();
    c.pushInt(id);
    return c.run();
}

void reset_ai(Tpl& p) {
    p.ai_mgoal = 0;
    p.ai_mgoal_x = p.ai_mgoal_y = -100;
    p.ai_goal = 0;
    p.ai_goal_mode = 0;
    p.ai_goal_timer = Rand(1, 5);
    p.ai_goal_x = p.ai_goal_y = -100;
    p.ai_target = 0;
    p.ai_bought = 0;
    p.ai_item_scan = 0;
    bot_path_clear(p);
    p.ai_flash = 0;
    const int r = Rand(0, 360);
    p.ai_rot = static_cast<float>(r);
    p.rot = static_cast<float>(r);
    const int ax = static_cast<int>(p.x + 250.0 * bot_sin(r));
    const int ay = static_cast<int>(p.y - 250.0 * bot_cos(r));
    p.ai_aim_tx = p.ai_aim_x = ax;
    p.ai_aim_ty = p.ai_aim_y = ay;
}

// Moves `current` one frame towards `wanted`: first within `reach` of it,
// then by `step` pixels.
int turn_axis(int current, int wanted, int reach, int step) {
    const int64_t d = static_cast<int64_t>(wanted) - current;
    if (d > reach) current = wanted - reach;
    else if (d < -reach) current = wanted + reach;
    const int64_t rest = static_cast<int64_t>(wanted) - current;
    if (std::llabs(rest) < step) return wanted;
    return current + (rest > 0 ? step : -step);
}

}  // namespace

namespace {

// Rounding noise of a whole-turn sine is no part of the value.
double snap(double v) { return std::abs(v) < 1e-12 ? 0.0 : v; }

}  // namespace

double bot_sin(double degrees) { return snap(std::sin(degrees * std::numbers::pi / 180.0)); }
double bot_cos(double degrees) { return snap(std::cos(degrees * std::numbers::pi / 180.0)); }

int bot_skill_index() { return std::clamp(set_bot_skill, 0, 4); }

void bot_tables_setup() {
    bot_targetscan = {60, 30, 20, 10, 5};
    bot_targetrescan = {100, 50, 30, 20, 10};
    bot_freelinescan = {50, 20, 5, 2, 1};
    bot_itemscan = {100, 90, 80, 60, 40};
    bot_aimtimer = {20, 15, 10, 5, 2};
    bot_rotation = {5, 7, 9, 15, 25};
    bot_percr_x = {300, 310, 320, 325, 330};
    bot_percr_y = {220, 230, 240, 245, 250};
}

void bot_loadnames() {
    bot_names.clear();
    auto lines = read_lines(u"bots/names.txt");
    if (!lines) {
        con(u"\u00A9255000000ERROR: failed to load 'bot\\names.txt'");
        return;
    }
    for (auto& line : *lines)
        if (!line.empty()) bot_names.push_back(std::move(line));
}

String bot_getname() {
    if (bot_names.empty()) return set_bot_prefix + l[36];
    const int last = static_cast<int>(bot_names.size()) - 1;
    auto draw = [&] { return set_bot_prefix + bot_names[static_cast<size_t>(Rand(0, last))]; };
    for (int i = 0; i < 320; ++i) {
        String name = draw();
        bool taken = false;
        for (const auto& p : Tpl::list) taken = taken || p->name == name;
        if (!taken) return name;
    }
    return draw();
}

int bot_add(int team, const String& name) {
    if (e_server != 1) {
        remote(team == 1 ? u"bot_add_t" : team == 2 ? u"bot_add_ct" : u"bot_add");
        return 0;
    }
    if (static_cast<int>(Tpl::list.size()) >= max_players()) return 0;
    if (set_sv_autoteambalance[1] == 1) {
        const int t = size_t1(), ct = size_t2();
        if (team == 1 && t > ct) return 0;
        if (team == 2 && ct > t) return 0;
    }
    const String wanted = name.empty() ? bot_getname() : name;
    auto p = Tpl::add(1, -1);
    if (!p) return 0;
    const int id = p->id;
    p->name = player_getName(wanted);
    p->bot = 1;
    p->ai_path_cdx = p->ai_path_cdy = -1;
    bot_path_clear(*p);
    game_playerjoins(id, p->name, String(), 0, String(), 0, String(), 0);
    hook_run(HOOK_CONNECT, id);
    hook_run(HOOK_JOIN, id);
    // A script may have sent the new bot away again.
    if (Tpl::get(id) != p) return 1;
    int side = team;
    if (side != 1 && side != 2) {
        const int t = size_t1(), ct = size_t2();
        side = t < ct ? 1 : ct < t ? 2 : Rand(1, 2);
    }
    game_team(id, side, 4, 1, 0, 0);
    return 1;
}

void bot_remove(int kind) {
    if (e_server != 1) {
        remote(kind == 1   ? u"bot_remove_t"
               : kind == 2 ? u"bot_remove_ct"
               : kind < 0  ? u"bot_remove_all"
                           : u"bot_remove");
        return;
    }
    for (const auto& p : Tpl::list) {
        if (p->bot != 1) continue;
        if (kind == 1 && p->team != 1) continue;
        if (kind == 2 && p->team < 2) continue;
        game_leave(p->id, 2, 0, String());
        if (kind >= 0) return;
    }
}

void bot_killall() {
    if (e_server != 1) {
        remote(u"bot_kill");
        return;
    }
    for (const auto& p : Tpl::list)
        if (p->bot == 1 && in_team(*p) && p->health > 0) game_kill(p->id, 0, 0, 0, 0, 0, 0);
}

int bot_count(int kind, int living) {
    int n = 0;
    for (const auto& p : Tpl::list) {
        const bool bot = e_server == 1 ? p->bot == 1 : p->ping == 65534;
        if (!bot) continue;
        if (kind == 1 && p->team != 1) continue;
        if (kind == 2 && p->team < 2) continue;
        if (living != 0 && (p->health <= 0 || !in_team(*p))) continue;
        ++n;
    }
    return n;
}

void bot_path_clear(Tpl& bot) {
    bot.ai_path.clear();
    bot.ai_path_first = 0;
    bot.ai_path_nx = bot.ai_path_ny = -100;
}

void bot_spawn(Tpl& bot) { reset_ai(bot); }

void bot_startround() {
    for (const auto& p : Tpl::list) {
        if (p->bot != 1 || !in_team(*p) || p->health <= 0) continue;
        reset_ai(*p);
        p->ai_path_free = 0;
    }
}

void bot_update_rotate(Tpl& bot) {
    const int step = bot_rotation[static_cast<size_t>(bot_skill_index())];
    bot.ai_aim_x = turn_axis(bot.ai_aim_x, bot.ai_aim_tx, 425, step);
    bot.ai_aim_y = turn_axis(bot.ai_aim_y, bot.ai_aim_ty, 240, step);
    bot.rot = static_cast<float>(std::atan2(static_cast<double>(bot.ai_aim_x) - bot.x,
                                            static_cast<double>(bot.y) - bot.ai_aim_y) *
                                 180.0 / std::numbers::pi);
    bot.net_rotated = 1;
}

namespace {

// The team with more players (1 or 2), 0 when they are equal.
int larger_team() {
    const int t = size_t1(), ct = size_t2();
    return t > ct ? 1 : ct > t ? 2 : 0;
}

}  // namespace

void bot_update_autofill() {
    const int f = max_players() - static_cast<int>(Tpl::list.size());
    const bool keep = set_bot_keepfreeslots != 0;
    if (f == 1 && keep) {
        // A person who joined a team took one of the two kept slots: a bot
        // of the larger team makes room. With even teams (a spectator took
        // it) the slot stays taken, or the refill of the smaller team below
        // would bring the bot straight back.
        bot_join = 0;
        if (const int side = larger_team(); side != 0) bot_remove(side);
    } else if (f > 0 && !keep) {
        if (bot_join <= 0) bot_join = 1;
    } else if (f > 2 && keep) {
        bot_join = f - 2;
    } else if (f == 2 && keep) {
        bot_join = 0;
        const int t = size_t1(), ct = size_t2();
        const int smaller = t < ct ? 1 : 2;
        if (t != ct && (bot_join_team == 0 || bot_join_team == smaller)) bot_join = 1;
    } else if (f <= 0) {
        bot_join = 0;
        if (set_bot_keepfreeslots != 1) return;
        bot_remove(larger_team());
        if (static_cast<int>(Tpl::list.size()) < max_players()) bot_remove(0);
        if (const int side = larger_team(); side != 0) bot_remove(side);
    }
}

namespace {

// Whether a global of that name is a function (a raw look-up: no script
// code runs).
bool script_has_function(const char* name) {
    if (!lua) return false;
    struct Probe {
        const char* name;
        bool found;
    } probe{name, false};
    auto fn = [](lua_State* L) -> int {
        auto* pr = static_cast<Probe*>(lua_touserdata(L, 1));
        lua_pushstring(L, pr->name);
        lua_rawget(L, LUA_GLOBALSINDEX);
        pr->found = lua_isfunction(L, -1);
        return 0;
    };
    return lua_protected(fn, &probe) && probe.found;
}

// Calls a bot-script function, protected, unless the bots are frozen or the
// state has no such function (no bot script runs). An error prints its
// traceback and "LUA ERROR (<function>)" and freezes the bots until
// `bot_freeze 0`, so one broken script cannot flood the console.
template <class... A>
void bot_script_call(const char* function, const A&... args) {
    if (bot_freeze == 1 || !script_has_function(function)) return;
    LuaCall c(latin1(function));
    c.call();
    lua_push_args(c, args...);
    if (c.run() != 0) {
        con(u"\u00A9255000000LUA ERROR (" + latin1(function) + u")");
        con(u"\u00A9255000000Freezing bots to stop Lua error msg flood! Use 'bot_freeze 0' to unfreeze bots!");
        bot_freeze = 1;
    }
}

}  // namespace

bool bot_call_onspawn(int id) {
    const bool was_frozen = bot_freeze == 1;
    bot_script_call("ai_onspawn", id);
    return was_frozen || bot_freeze != 1;
}

void bot_call_hear_radio(int id, int radio) { bot_script_call("ai_hear_radio", id, radio); }

void bot_call_hear_chat(int id, const String& text, int team) { bot_script_call("ai_hear_chat", id, text, team); }

void bot_update() {
    if (bot_pfcd > 0) --bot_pfcd;
    if (sec_over != 0 && set_bot_autofill == 1) bot_update_autofill();
    if (bot_join > 0) {
        const int before = bot_join_timer;
        --bot_join_timer;
        if (before <= 1) {
            bot_join_timer = Rand(10, 20);
            --bot_join;
            if (bot_add(bot_join_team, String()) == 0) bot_join = 0;
        }
    }
    if (bot_freeze > 0) return;
    static LuaCall living(u"ai_update_living");
    static LuaCall dead(u"ai_update_dead");
    for (const auto& p : Tpl::list) {
        if (p->bot != 1 || !in_team(*p)) continue;
        int failed = 0;
        if (p->health < 1) {
            if (sec_over == 0) continue;
            failed = script_call(dead, p->id);
        } else {
            p->net_idletimer = 0;
            if (p->ai_aim_x != p->ai_aim_tx || p->ai_aim_y != p->ai_aim_ty) bot_update_rotate(*p);
            failed = script_call(living, p->id);
        }
        if (failed != 0) {
            con(u"\u00A9255000000Freezing bots to stop Lua error msg flood! Use 'bot_freeze 0' to unfreeze bots!");
            bot_freeze = 1;
            return;
        }
    }
}

void bots_set_join_team(int team) { bot_join_team = team; }
int bots_freeze() { return bot_freeze; }
void bots_set_freeze(int value) { bot_freeze = value; }

}  // namespace zk
