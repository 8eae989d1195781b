#include "console/commands.h"

#include <unordered_map>

#include "console/above.h"
#include "console/con.h"
#include "console/parse.h"
#include "console/settings_def.h"

namespace zk {

// The interpreter's own words (cmd_interp.cpp).
void commands_add_interpreter(void (*add)(StringView, void (*)()));

namespace {

using Fn = void (*)();

struct Entry {
    Fn fn = nullptr;
    const SettingDef* setting = nullptr;
};

std::unordered_map<String, Entry>& words() {
    static std::unordered_map<String, Entry> table;
    return table;
}

// The first registration of a word wins, as the first match of the fixed
// comparison order does.
void add(StringView word, Fn fn) { words().emplace(String(word), Entry{fn, nullptr}); }

using cmd_args::w;
using cmd_args::t;

// Words whose handler is a function of its own: each reads its arguments here
// and passes them on as text.
void add_handler_words() {
    add(u"logaddress_add", [] { Tconlog::add(w()); });
    add(u"logaddress_remove", [] { Tconlog::remove(w()); });
    add(u"logaddress_removeall", [] { Tconlog::removeall(); });

    // Player commands.
    add(u"setmoney", [] { auto p = w(); cmd_setmoney(p, w()); });
    add(u"sethealth", [] { auto p = w(); cmd_sethealth(p, w()); });
    add(u"setmaxhealth", [] { auto p = w(); cmd_setmaxhealth(p, w()); });
    add(u"setarmor", [] { auto p = w(); cmd_setarmor(p, w()); });
    add(u"setscore", [] { auto p = w(); cmd_setscore(p, w()); });
    add(u"setdeaths", [] { auto p = w(); cmd_setdeaths(p, w()); });
    add(u"setassists", [] { auto p = w(); cmd_setassists(p, w()); });
    add(u"setmvp", [] { auto p = w(); cmd_setmvp(p, w()); });
    add(u"setrank", [] { auto p = w(); cmd_setrank(p, w()); });
    add(u"speedmod", [] { auto p = w(); cmd_speedmod(p, w()); });
    add(u"setname", [] {
        auto p = w();
        auto name = t();
        cmd_setname(p, name, w());
    });
    add(u"setpos", [] {
        auto p = w();
        auto x = w();
        cmd_setpos(p, x, w());
    });
    add(u"setweapon", [] { auto p = w(); cmd_setweapon(p, w()); });
    add(u"setammo", [] {
        auto p = w();
        auto i = w();
        auto in = w();
        cmd_setammo(p, i, in, w());
    });
    add(u"equip", [] { auto p = w(); cmd_equip(p, w()); });
    add(u"strip", [] { auto p = w(); cmd_strip(p, w()); });
    add(u"slap", [] { cmd_slap(t(), 10); });
    add(u"deathslap", [] { cmd_slap(t(), 1000); });
    add(u"customkill", [] {
        auto killer = w();
        // The victim follows the text; a plain text that runs to the end of
        // the line has taken him along as its last word.
        while (p_p < p_l && p_t[static_cast<size_t>(p_p)] <= 32) ++p_p;
        const bool quoted = p_p < p_l && p_t[static_cast<size_t>(p_p)] == u'"';
        auto text = t();
        auto after = w();
        if (quoted || !after.empty()) return cmd_customkill(killer, text, after);
        while (!text.empty() && text.back() <= 32) text.pop_back();
        size_t cut = text.size();
        while (cut > 0 && text[cut - 1] > 32) --cut;
        String victim = text.substr(cut);
        text.resize(cut);
        while (!text.empty() && text.back() <= 32) text.pop_back();
        cmd_customkill(killer, text, victim);
    });
    add(u"maket", [] { cmd_team(t(), 1); });
    add(u"makect", [] { cmd_team(t(), 2); });
    add(u"makespec", [] { cmd_team(t(), 0); });
    add(u"spawnplayer", [] {
        auto p = w();
        auto x = w();
        cmd_spawnplayer(p, x, w());
    });
    add(u"flashplayer", [] { auto p = w(); cmd_flashplayer(p, w()); });
    add(u"shake", [] { auto p = w(); cmd_shake(p, w()); });
    add(u"lastinv", [] { cmd_lastinv(); });
    add(u"weapon", [] { cmd_weapon(w()); });
    add(u"autobuy", [] { cmd_autobuy(); });

    // World commands.
    add(u"spawnitem", [] {
        auto i = w();
        auto x = w();
        auto y = w();
        auto in = w();
        cmd_spawnitem(i, x, y, in, w());
    });
    add(u"spawnobject", [] {
        String a[7];
        for (auto& s : a) s = w();
        cmd_spawnobject(a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
    });
    add(u"spawnnpc", [] {
        String a[4];
        for (auto& s : a) s = w();
        cmd_spawnnpc(a[0], a[1], a[2], a[3]);
    });
    add(u"damageobject", [] {
        auto id = w();
        auto d = w();
        cmd_damageobject(id, d, w());
    });
    add(u"upgradeobject", [] {
        auto id = w();
        auto pr = w();
        cmd_upgradeobject(id, pr, w());
    });
    add(u"spawnprojectile", [] {
        String a[6];
        for (auto& s : a) s = w();
        cmd_spawnprojectile(a[0], a[1], a[2], a[3], a[4], a[5]);
    });
    add(u"freeprojectile", [] { auto id = w(); cmd_freeprojectile(id, w()); });
    add(u"shoot", [] {
        auto a = w();
        auto b = w();
        cmd_shoot(a, b, w());
    });
    add(u"settile", [] {
        std::vector<String> a(10);
        for (auto& s : a) s = w();
        cmd_settile(a);
    });
    add(u"damagetile", [] {
        auto x = w();
        auto y = w();
        cmd_damagetile(x, y, w());
    });
    add(u"trigger", [] { cmd_trigger(t()); });
    add(u"triggerposition", [] { auto x = w(); cmd_triggerposition(x, w()); });
    add(u"explosion", [] {
        String a[5];
        for (auto& s : a) s = w();
        cmd_explosion(a[0], a[1], a[2], a[3], a[4]);
    });
    add(u"effect", [] {
        std::vector<String> a(8);
        for (auto& s : a) s = w();
        cmd_effect(a);
    });
    add(u"flashposition", [] {
        auto x = w();
        auto y = w();
        cmd_flashposition(x, y, w());
    });
    add(u"setbackground", [] { cmd_setbackground(t()); });
    add(u"setbackgroundscroll", [] { auto x = w(); cmd_setbackgroundscroll(x, w()); });
    add(u"setbackgroundtiles", [] { cmd_setbackgroundtiles(w()); });
    add(u"setteamscores", [] { auto a = w(); cmd_setteamscores(a, w()); });
    add(u"restart", [] { cmd_restart(w()); });
    add(u"restartround", [] { cmd_restart(w()); });
    add(u"sv_restart", [] { cmd_restart(w()); });
    add(u"sv_restartround", [] { cmd_restart(w()); });
    add(u"endround", [] { cmd_endround(w()); });
    add(u"loadweaponcfg", [] { cmd_loadweaponcfg(); });
    add(u"mp_wpndmg", [] { auto a = w(); cmd_wpndmg(0, a, w()); });
    add(u"mp_wpndmg_z1", [] { auto a = w(); cmd_wpndmg(1, a, w()); });
    add(u"mp_wpndmg_z2", [] { auto a = w(); cmd_wpndmg(2, a, w()); });
    add(u"mp_building_price", [] { auto a = w(); cmd_building(0, a, w()); });
    add(u"mp_building_limit", [] { auto a = w(); cmd_building(1, a, w()); });
    add(u"mp_building_health", [] { auto a = w(); cmd_building(2, a, w()); });
    add(u"phys_spawnvehicle", [] {
        String a[4];
        for (auto& s : a) s = w();
        cmd_spawnvehicle(a[0], a[1], a[2], a[3]);
    });

    // HUD texts: the text runs to the next ";" or quote, the rest are words.
    add(u"hudtxt", [] {
        auto id = w();
        auto text = t();
        String a[5];
        for (auto& s : a) s = w();
        cmd_hudtxt(u"0", id, text, a[0], a[1], a[2], a[3], a[4]);
    });
    add(u"hudtxt2", [] {
        auto p = w();
        auto id = w();
        auto text = t();
        String a[5];
        for (auto& s : a) s = w();
        cmd_hudtxt(p, id, text, a[0], a[1], a[2], a[3], a[4]);
    });
    add(u"hudtxtclear", [] { cmd_hudtxtclear(w()); });
    add(u"hudtxtmove", [] {
        String a[5];
        for (auto& s : a) s = w();
        cmd_hudtxtmove(a[0], a[1], a[2], a[3], a[4]);
    });
    add(u"hudtxtalphafade", [] {
        String a[4];
        for (auto& s : a) s = w();
        cmd_hudtxtalphafade(a[0], a[1], a[2], a[3]);
    });
    add(u"hudtxtcolorfade", [] {
        String a[6];
        for (auto& s : a) s = w();
        cmd_hudtxtcolorfade(a[0], a[1], a[2], a[3], a[4], a[5]);
    });

    // Kick, ban and reroute.
    add(u"kick", [] { auto p = t(); cmd_kick(p, t()); });
    add(u"banip", [] { auto v = w(); auto d = w(); cmd_ban(0, v, d, w()); });
    add(u"banname", [] { auto v = w(); auto d = w(); cmd_ban(1, v, d, w()); });
    add(u"bankorb", [] { auto v = w(); auto d = w(); cmd_ban(2, v, d, w()); });
    add(u"bansteam", [] { auto v = w(); auto d = w(); cmd_ban(3, v, d, w()); });
    add(u"reroute", [] { auto p = w(); cmd_reroute(p, t()); });
    add(u"listbans", [] { cmd_listbans(); });
    add(u"banlist", [] { cmd_listbans(); });
    add(u"bans", [] { cmd_listbans(); });

    // Listings and caches.
    add(u"players", [] { cmd_players(); });
    add(u"listplayers", [] { cmd_players(); });
    add(u"playerlist", [] { cmd_players(); });
    add(u"connections", [] { cmd_connections(); });
    add(u"cons", [] { cmd_connections(); });
    add(u"maps", [] { cmd_maps(); });
    add(u"listmaps", [] { cmd_maps(); });
    add(u"mapinfo", [] { cmd_mapinfo(); });
    add(u"resources", [] { cmd_resources(); });
    add(u"entities", [] { cmd_entities(); });
    add(u"items", [] { cmd_items(); });
    add(u"aliases", [] { cmd_aliases(); });
    add(u"debugstats", [] { cmd_debugstats(); });
    add(u"memory", [] { cmd_memory(); });
    add(u"netinfo", [] { cmd_netinfo(); });
    add(u"clearcache", [] { cmd_clearcache(); });

    // Online network.
    add(u"korb_info", [] { cmd_korbinfo(); });
    add(u"korb_ping", [] { cmd_korbping(); });
    add(u"korb_checkip", [] { cmd_korbcheckip(w()); });
    add(u"korb_getname", [] { cmd_korbgetname(w()); });
    add(u"korb_addserver", [] { cmd_korbaddserver(); });

    // Votes.
    add(u"vote", [] { cmd_vote(t()); });
    add(u"votemap", [] { cmd_votemap(t()); });

    // Remote control and display; `res` here comes before the resource
    // listing, which is reached as `resources`.
    add(u"rcon", [] { cmd_rcon(parse_rest()); });
    add(u"res", [] { cmd_res(w()); });
    add(u"win", [] { cmd_win(w()); });
    add(u"graphics", [] { w(); });
}

std::unordered_map<String, Entry>& table() {
    static bool built = false;
    auto& m = words();
    if (!built) {
        built = true;
        commands_add_interpreter(&add);
        add_handler_words();
        for (const auto& d : settings_table())
            if (d.word) m.emplace(String(d.word), Entry{nullptr, &d});
    }
    return m;
}

}  // namespace

bool command_run(StringView word) {
    // A command text from map code stops at the first word it may not run.
    if (lua_map_code_running() && !lua_map_word_allowed(word)) {
        con(u"\u00A9255000000LUA ERROR: '" + String(word) + u"' cannot be run from a map script");
        p_p = p_l;
        return true;
    }
    auto& m = table();
    auto it = m.find(String(word));
    if (it == m.end()) return false;
    if (it->second.setting) settings_assign(*it->second.setting);
    else it->second.fn();
    return true;
}

bool command_exists(StringView word) {
    auto& m = table();
    return m.find(String(word)) != m.end();
}

std::vector<String> command_words() {
    std::vector<String> out;
    for (const auto& [word, entry] : table()) out.push_back(word);
    return out;
}

}  // namespace zk
