// The words the interpreter handles itself: messages and sounds, mods,
// aliases and command files, the map words, bots, bans, the script word and
// `quit`, and the client words that the server build keeps.
#include <cstdio>
#include <cstdlib>

#include "console/above.h"
#include "console/ban.h"
#include "console/cmd_rules.h"
#include "console/commands.h"
#include "console/con.h"
#include "console/parse.h"
#include "console/settings.h"
#include "core/commandline.h"
#include "core/files.h"
#include "core/netaddr.h"
#include "core/frameclock.h"
#include "core/helpers.h"
#include "core/language.h"
#include "core/program.h"
#include "core/state.h"

namespace zk {

namespace {

using cmd_args::w;
using cmd_args::t;
String t_trim() { return trimstr(parse_ps()); }

int clamp_int(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// A sound volume: 0, below 0, above 1 and anything unreadable become 1.
String volume_text(const String& word) {
    float v = to_float(word);
    if (!(v > 0 && v <= 1)) v = 1;
    return str(v);
}


void say() {
    String text = t_trim();
    if (in_game() && !text.empty()) game_message(0, 1, text, 1, 0);
}

void sayteam() {
    String text = t_trim();
    // An empty text would open the client's chat input.
    if (!in_game() || text.empty()) return;
    int mode = set_sv_gamemode[1];
    int kind = gmode_has_teams(mode) ? 2 : 1;
    game_message(0, kind, text, 1, 0);
}

void msg() {
    String text = t_trim();
    if (in_game() && hosting() && !text.empty()) game_message(0, 1, text, 1, 0);
}

void msg2() {
    int p = clamp_int(to_int(w()), 1, 32);
    String text = t_trim();
    if (in_game() && hosting() && !text.empty()) game_message(0, 1, text, 1, p);
}

void sound() {
    String file = t_trim();
    String volume = volume_text(w());
    if (in_game() && hosting() && !file.empty()) game_message(0, 10, file + u";" + volume, 1, 0);
}

void sound2() {
    int p = clamp_int(to_int(w()), 1, 32);
    String file = t_trim();
    String volume = volume_text(w());
    if (in_game() && hosting() && !file.empty()) game_message(0, 10, file + u";" + volume, 1, p);
}

void soundpos() {
    String file = t_trim();
    int x = to_int(w());
    int y = to_int(w());
    int p = clamp_int(to_int(w()), 0, 32);
    String volume = volume_text(w());
    if (in_game() && hosting() && !file.empty()) game_soundpos(x, y, file + u";" + volume, p);
}

void stopsound() {
    String file = t_trim();
    int p = clamp_int(to_int(w()), 0, 32);
    if (in_game() && hosting() && !file.empty()) game_message(0, 11, file, 1, p);
}

void cmsg() {
    String text = t_trim();
    int p = to_int(w());
    if (!hosting() || !in_game()) return;
    if (p == 0) con(text);
    game_message(0, 31, text, 1, p);
}

void sv_mods() {
    String list = t();
    set_cmdMods = 1;
    // While the menus read option files the list stays as it is.
    if (modlist_reading()) return;
    set_cmdModList.clear();
    for (const auto& item : split(list, u","))
        if (!item.empty()) set_cmdModList.push_back(item);
    String mods = GetCmdModString();
    if (!mods.empty()) {
        con(u"Enabling mods for server: " + mods);
        con(u"Changes will be applied on server restart.");
    }
}

void sv_clearmods() {
    set_cmdMods = 0;
    set_cmdModList.clear();
}

void sv_modlist() { con(u"Loaded mods: " + (set_cmdMods == 1 ? GetCmdModString() : GetServerModString())); }

void alias() {
    String name = w();
    String script = w();
    Talias::Create(name, script);
}

// Command files named by a console word stay inside the game folder: no
// absolute paths and no "..", so remote control cannot run (and echo back)
// files from elsewhere.
void exec() {
    String path = t();
    if (path.empty()) return;
    if (!path_is_safe(path)) {
        con(String(kRed) + u"ERROR: " + p_cmd + u" - path not allowed: '" + path + u"'");
        return;
    }
    parse_file(path);
}

void echo() { con(t()); }

// Bots are a hosting server's: elsewhere the words do nothing (a client asks
// its server from the bot page instead).
void bot_add_team(int team) {
    if (hosting() && in_game()) bot_add(team, String());
}

void bot_remove_team(int team) {
    if (hosting() && in_game()) bot_remove(team);
}

void ban() {
    con(String(kRed) +
        u"ERROR: 'ban' does not exist. Please use 'banip', 'banname', 'bankorb' or 'bansteam' instead. Use "
        u"'unbanall' to remove all bans.");
}

void killplayer() {
    int id = to_int(w());
    if (!hosting() || !in_game()) return;
    auto p = player_facts(id);
    if (p && p->health > 0) game_kill(id, 0, 0, 0, 0, 0, 0);
}

// These two read their argument only while hosting a game.
void removeitem() {
    if (hosting() && in_game()) item_fadeout(to_int(w()));
}

void killobject() {
    if (hosting() && in_game()) object_kill(to_int(w()));
}

void lua_word() {
    String code = w();
    if (!hosting()) {
        con(u"\u00A9255000000LUA ERROR: cannot run Lua script as client");
    } else if (p_rconmode != 0 && cmdl_rconlua != 1) {
        con(u"\u00A9255000000LUA ERROR: cannot run Lua script via rcon");
    } else if (lua_map_code_running()) {
        con(u"\u00A9255000000LUA ERROR: cannot run Lua script from a map script");
    } else {
        lua_pcmd(code, 0, -1);
    }
}

void quit() { program_quit(); }

void exit_word() {
    if (in_game())
        con(u"exit/disconnect is not available for dedicated servers. Use quit instead if you want to stop the server "
            u"completely.");
}

String server_text() {
    return u"Server: " + set_sv_name[1] + u" " + ip_to_dotted(joined_server_ip()) + u":" + str(joined_server_port());
}

void retry() {
    if (joined_server_ip() == 0) {
        con(String(kRed) + u"ERROR: Can't reconnect. No server joined yet.");
        return;
    }
    if (in_game()) game_leave(0, 0, 1, String());
    game_join(0);
}

void connect() {
    String address = w();
    String pw = w();
    if (in_game()) {
        server_connect_later(address, pw);
        parse(u"disconnect");
        return;
    }
    con(u"Connecting via 'connect' command. Address: '" + address + u"'");
    game_net_serverdata(address);
    server_password_set(pw);
    game_join(0);
}

void botfreeze() {
    bots_set_freeze(parse_v_bool(w(), bots_freeze()));
    cmd_botfreeze();
}

void nothing() {}
void one_word() { w(); }

}  // namespace

// ---- setting words with further effects ----

void cmd_map() { cmd_map_to(p_cmd, t()); }

void cmd_map_to(String word, String name) {
    // A map name reaches file paths and the server configuration, which runs
    // as commands later.
    if (!map_name_is_safe(name)) {
        con(String(kRed) + u"ERROR: " + word + u" - map name not allowed: '" + name + u"'");
        return;
    }
    String old = set_sv_map[0];
    set_sv_map[0] = name;
    if (file_type(u"maps/" + name + u".map") != FILETYPE_FILE) {
        con(String(kRed) + u"LOAD MAP: 'maps/" + name + u".map' does not exist");
        set_sv_map[0] = old;
        return;
    }
    if (in_game()) {
        if (!hosting()) return;
        if (word == u"sv_map" && name == old) return;
        if (map_change_pending()) return;
        // A map that cannot be loaded is found out before anything changes:
        // the running game goes on and the server configuration keeps its map.
        if (!map_check(name, u"maps/")) {
            set_sv_map[0] = old;
            return;
        }
        menu_changeserveroptionsmap();
        game_changemap(0, 1, name);
        set_sv_map[1] = set_sv_map[0];
        return;
    }
    if (word == u"sv_map") return;
    menu_changeserveroptionsmap();
    game_start_server();
}

void cmd_name() {
    String name = trimstrlen(t(), 25);
    if (name.empty()) name = u"Player";
    bool changed = name != set_playername;
    set_playername = name;
    if (changed && in_game()) game_changename(0, name, 1, 0, 0);
}

void cmd_language() {
    String name = language_fixOldSettingValue(t());
    if (name == set_language) return;
    String path = set_sysfolder + u"\\language\\" + name + u".txt";
    // The name comes from configuration and remote control: it must stay
    // inside the game folder like any outside path. A file that is not there
    // is reported without loading, so the texts in use stay those of
    // `set_language`.
    if (path_is_safe(name + u".txt") && file_type(path) == FILETYPE_FILE && language_load(name) == 1) {
        set_language = name;
        gui_reinit();
    } else {
        con(String(kRed) + u"ERROR: language file '" + path + u"' does not exist!");
    }
}

// The day shadow brightness these words recompute belongs to the client's
// lighting; the server only keeps the values.
void cmd_shadows() { set_shadows = static_cast<uint8_t>(parse_v_int(w(), 0, 100)); }
void cmd_mapshadows() { set_mapshadows = static_cast<uint8_t>(parse_v_int(w(), 0, 4)); }

void cmd_light() {
    int v = parse_v_int(w(), 0, 5);
    if (in_game() && set_sv_forcelight[1] != 0 && v == 0) {
        con(String(kRed) +
            u"light: You are not allowed to disable the light engine on servers with force light enabled");
        v = 1;
    }
    set_light = static_cast<uint8_t>(v);
}

void cmd_screen4by3() { set_4by3 = parse_v_bool(w(), set_4by3); }
void cmd_controller() {
    set_controller = static_cast<uint8_t>(parse_v_bool(w(), set_controller));
    gamepad_reset();
}
void cmd_menumusic() {
    set_menumusic = parse_v_bool(w(), -1);
    if (set_menumusic == 0) menu_theme_stop();
}

void cmd_sounddriver() {
    String v = t();
    if (v == l[183]) set_sounddriver = v;
}

static void korb_login_word(String& stored) {
    String v = t();
    if (in_game()) return;
    bool changed = v != stored;
    stored = v;
    if (changed) korb_login_reset();
}

void cmd_korb_user() { korb_login_word(set_korbu); }
void cmd_korb_pw() { korb_login_word(set_korbp); }

void cmd_rcon_password() {
    set_rcon_pw = parse_v_string(t(), 30);
    con(u"rcon password set! use 'rcon' to execute commands!");
}

void cmd_deprecated() { con(u"The command " + p_cmd + u" is deprecated"); }
void cmd_nothing() {}

// ---- registration ----

void commands_add_interpreter(void (*add)(StringView, void (*)())) {
    add(u"say", say);
    add(u"sayteam", sayteam);
    add(u"msg", msg);
    add(u"sv_msg", msg);
    add(u"sv_msg2", msg2);
    add(u"sv_sound", sound);
    add(u"sv_sound2", sound2);
    add(u"sv_soundpos", soundpos);
    add(u"sv_stopsound", stopsound);
    add(u"cmsg", cmsg);
    add(u"sv_mods", sv_mods);
    add(u"sv_clearmods", sv_clearmods);
    add(u"sv_modlist", sv_modlist);
    add(u"alias", alias);
    add(u"exec", exec);
    add(u"include", exec);
    add(u"echo", echo);
    add(u"bot_add", [] { bot_add_team(0); });
    add(u"bot_add_t", [] { bot_add_team(1); });
    add(u"bot_add_ct", [] { bot_add_team(2); });
    add(u"bot_kill", [] {
        if (hosting() && in_game()) bot_killall();
    });
    add(u"bot_remove", [] { bot_remove_team(0); });
    add(u"bot_remove_t", [] { bot_remove_team(1); });
    add(u"bot_remove_ct", [] { bot_remove_team(2); });
    add(u"bot_remove_all", [] { bot_remove_team(-1); });
    add(u"bot_freeze", botfreeze);
    add(u"ban", ban);
    add(u"unban", [] { Tban::unban(t()); });
    add(u"unbanall", [] { Tban::freeall(); });
    add(u"killplayer", killplayer);
    add(u"removeitem", removeitem);
    add(u"killobject", killobject);
    add(u"lua", lua_word);
    add(u"luareset", [] {
        if (hosting()) lua_reset();
    });
    add(u"quit", quit);
    add(u"exit", exit_word);
    add(u"disconnect", exit_word);
    add(u"fps", [] {
        con(u"Current FPS: " + str(fps) + u", Buffer (unused cpu time per frame): " + str(buffer) + u" ms");
    });
    add(u"server", [] { con(server_text()); });
    add(u"address", [] { con(server_text()); });
    add(u"copyaddress", [] {
        server_text();  // the clipboard is a client media operation without effect here
        con(String(kRed) + u"failed to copy server address!");
    });
    add(u"cpa", [] { con(String(kRed) + u"failed to copy server address!"); });

    // Client words. The keys and actions of the local player (cmd_keys.cpp);
    // the rest have no windows or media here and only read their arguments.
    commands_add_client_keys(add);
    for (StringView word : {u"slot0", u"slot1", u"slot2", u"slot3", u"slot4", u"slot5", u"slot6", u"slot7", u"slot8",
                            u"slot9", u"slot10", u"invprev", u"invnext", u"cl_modlist"})
        add(word, nothing);
    add(u"bot", hud_cmd_bots);
    add(u"specplayer", hud_cmd_specplayer);
    add(u"serverinfo", hud_cmd_serverinfo);
    add(u"close", [] { windows_close_all(); });
    // The in-game pages; without a local player most of them change nothing.
    add(u"chooseteam", hud_cmd_chooseteam);
    add(u"team", hud_cmd_chooseteam);
    add(u"buy", [] { hud_cmd_buy(20); });
    add(u"buyequip", [] { hud_cmd_buy(26); });
    add(u"radio1", [] { hud_cmd_radio(40); });
    add(u"radio2", [] { hud_cmd_radio(41); });
    add(u"radio3", [] { hud_cmd_radio(42); });
    add(u"votemenu", hud_cmd_votemenu);
    // The end of the frame answers the request.
    add(u"snapshot", [] { in_makeshot = 1; });
    add(u"screenshot", [] { in_makeshot = 1; });
    add(u"menuselect", [] {
        if (in_game()) w();
    });
    add(u"record", one_word);
    add(u"steamreq", [] {
        w();
        w();
        w();
    });
    add(u"steamisachieved", [] { con(u"is '" + w() + u"' achieved? -> 0"); });
    add(u"retry", retry);
    add(u"reconnect", retry);
    add(u"connect", connect);
    add(u"bind", [] {
        const String key = w();
        const String script = w();
        bind_key(key, script);
    });
    add(u"unbindall", [] { unbind_all(); });
    add(u"console", console_toggle);
    add(u"clear", con_clear);
    add(u"serveraction1", [] { game_message(0, 4, u"1", 1, 0); });
    add(u"serveraction2", [] { game_message(0, 4, u"2", 1, 0); });
    add(u"serveraction3", [] { game_message(0, 4, u"3", 1, 0); });
    add(u"cl_mods", [] { t(); });
    add(u"shadow_angle", cmd_deprecated);
    add(u"shadow_frameskipping", cmd_deprecated);
}

}  // namespace zk
