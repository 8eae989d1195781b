// The words the interpreter handles itself: messages and sounds, mods,
// aliases and command files, the map words, bots, bans, the script word and
// `quit`, and the client words that the server build keeps.
#include <algorithm>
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
#include "core/media.h"
#include "core/program.h"
#include "core/state.h"
#include "net/udp/udp.h"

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

// The sender of what this process says itself: a client's own player, else
// the server (0).
int own_id() {
    const auto me = local_player();
    return me ? me->id : 0;
}

void sayteam() {
    String text = t_trim();
    if (!in_game()) return;
    int mode = set_sv_gamemode[1];
    int kind = gmode_has_teams(mode) ? 2 : 1;
    // Nothing to say opens the client's chat input instead.
    if (text.empty()) chat_input_open(kind);
    else game_message(own_id(), kind, text, 1, 0);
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
    if (p == 0 || p == own_id()) con(text);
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
        // The refusal alone leaves a remote operator guessing how to allow it.
        con(u"\u00A9255000000Start the server with -rconlua to allow lua by remote control.");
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

// A competitive session may not be left for another server, nor rejoined,
// on the player's own word.
void competitive_refusal() {
    con(String(kRed) + u"ERROR: Can't reconnect. Because Competitive Game Mode In Enabled.");
}

void retry() {
    if (joined_server_ip() == 0) {
        con(String(kRed) + u"ERROR: Can't reconnect. No server joined yet.");
        return;
    }
    if (competitive_forbids_join()) return competitive_refusal();
    if (in_game()) game_leave(own_id(), 0, 1, String());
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
    if (competitive_forbids_join()) return competitive_refusal();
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
        // At start-up the slot holds no operator's choice yet, only the first
        // map of the create-server list: kept, it would host some other map in
        // place of the mistyped one. Left empty, the first map goes to the map
        // cycle, as for any configured map that cannot start.
        set_sv_map[0] = word == u"sv_map" && p_boot == 1 && !in_game() ? String() : old;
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
    // Cut to 25 characters, then trimmed as every trimmed text is (no-break
    // spaces too).
    const String word = t();
    String name = trimstr(StringView(word).substr(0, std::min<size_t>(word.size(), 25)));
    if (name.empty()) name = u"Player";
    bool changed = name != set_playername;
    set_playername = name;
    if (changed && in_game()) game_changename(own_id(), name, 1, 0, 0);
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

// Each of these words computes the lighting's day shadow brightness again.
void cmd_shadows() {
    set_shadows = static_cast<uint8_t>(parse_v_int(w(), 0, 100));
    map_light_updatesettings();
}
void cmd_mapshadows() {
    set_mapshadows = static_cast<uint8_t>(parse_v_int(w(), 0, 4));
    map_light_updatesettings();
}

void cmd_light() {
    int v = parse_v_int(w(), 0, 5);
    if (in_game() && set_sv_forcelight[1] != 0 && v == 0) {
        con(String(kRed) +
            u"light: You are not allowed to disable the light engine on servers with force light enabled");
        v = 1;
    }
    set_light = static_cast<uint8_t>(v);
    map_light_updatesettings();
}

// A client in a game tells its server at once: scripts see the change.
void cmd_screen4by3() {
    set_4by3 = parse_v_bool(w(), set_4by3);
    if (!in_game() || e_server == 1) return;
    auto c = server_connection();
    if (!c) return;
    auto m = c->Createpacket(1, 0);
    m->wbyte(232);
    m->wbyte(2);
    m->wbyte(static_cast<uint8_t>(set_4by3));
}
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
    // The server has to confirm the new password before it counts.
    rcon_login_reset();
    con(u"rcon password set! use 'rcon' to execute commands!");
}

void cmd_deprecated() { con(u"The command " + p_cmd + u" is deprecated"); }
void cmd_nothing() {}

// ---- registration ----

void commands_add_interpreter(CommandAdd add) {
    add(u"say", {u"text", u"Sends a chat text from the server to every player (in game)."}, say);
    add(u"sayteam", {u"text", u"Team chat of the local player; on the server a text to every player (in game)."},
        sayteam);
    add(u"msg", {u"text", u"Sends a server message to every player (hosting, in game)."}, msg);
    add(u"sv_msg", {u"text", u"Same as msg."}, msg);
    add(u"sv_msg2", {u"player text", u"Sends a server message to one player (hosting, in game)."}, msg2);
    add(u"sv_sound", {u"file [volume]", u"Plays a sound file to every player, volume 0-1 (hosting, in game)."}, sound);
    add(u"sv_sound2", {u"player file [volume]", u"Plays a sound file to one player (hosting, in game)."}, sound2);
    add(u"sv_soundpos",
        {u"file x y [player] [volume]",
         u"Plays a sound at a position in pixels, to one player or 0 for all (hosting, in game)."},
        soundpos);
    add(u"sv_stopsound", {u"file [player]", u"Stops a sound for one player or 0 for all (hosting, in game)."},
        stopsound);
    add(u"cmsg", {u"text [player]", u"Shows a centred text to one player or 0 for all (hosting, in game)."}, cmsg);
    add(u"sv_mods", {u"mod,mod,...", u"Enables these mods instead of sys/mods_server.lst from the next server start."},
        sv_mods);
    add(u"sv_clearmods", {u"", u"Drops the list given by sv_mods: sys/mods_server.lst holds again."}, sv_clearmods);
    add(u"sv_modlist", {u"", u"Prints the mods in use."}, sv_modlist);
    add(u"alias", {u"name \"commands\"", u"Makes a new console word that runs the commands."}, alias);
    add(u"exec",
        {u"file", u"Runs a file of console commands (a path below the working folder; a name not found there is "
                  u"looked for in sys/). A missing file prints nothing."},
        exec);
    add(u"include", {u"file", u"Same as exec."}, exec);
    add(u"echo", {u"text", u"Prints the text."}, echo);
    add(u"bot_add", {u"", u"Adds a bot to the team the bot rules choose (hosting, in game)."}, [] { bot_add_team(0); });
    add(u"bot_add_t",
        {u"", u"Adds a bot to the T team (hosting, in game); with mp_autoteambalance 1 not while T is the larger "
              u"team, and not on a full server (no message)."},
        [] { bot_add_team(1); });
    add(u"bot_add_ct",
        {u"", u"Adds a bot to the CT team (hosting, in game); with mp_autoteambalance 1 not while CT is the "
              u"larger team, and not on a full server (no message)."},
        [] { bot_add_team(2); });
    add(u"bot_kill", {u"", u"Kills every bot (hosting, in game)."}, [] {
        if (hosting() && in_game()) bot_killall();
    });
    add(u"bot_remove", {u"", u"Removes a bot (hosting, in game)."}, [] { bot_remove_team(0); });
    add(u"bot_remove_t", {u"", u"Removes a bot of the T team (hosting, in game)."}, [] { bot_remove_team(1); });
    add(u"bot_remove_ct", {u"", u"Removes a bot of the CT team (hosting, in game)."}, [] { bot_remove_team(2); });
    add(u"bot_remove_all", {u"", u"Removes every bot (hosting, in game)."}, [] { bot_remove_team(-1); });
    add(u"bot_freeze",
        {u"[0|1]", u"Freezes or frees the bots (no argument toggles); freeing them runs the bot script again."},
        botfreeze);
    add(u"ban", {u"", u"Prints which ban words to use instead (banip, banname, bankorb, bansteam)."}, ban);
    add(u"unban", {u"entry", u"Removes a ban (the address, name or id it was made with)."}, [] { Tban::unban(t()); });
    add(u"unbanall", {u"", u"Removes every ban and writes the empty ban list."}, [] { Tban::freeall(); });
    add(u"killplayer", {u"player", u"Kills a living player (hosting, in game)."}, killplayer);
    add(u"removeitem", {u"id", u"Removes an item lying on the map (hosting, in game)."}, removeitem);
    add(u"killobject", {u"id", u"Removes a dynamic object (hosting, in game)."}, killobject);
    add(u"lua",
        {u"\"code\"", u"Runs Lua code in the server's script state (hosting; by remote control only with -rconlua)."},
        lua_word);
    add(u"luareset", {u"", u"Makes a new script state, without running the scripts again (hosting)."}, [] {
        if (hosting()) lua_reset();
    });
    add(u"quit", {u"", u"Leaves the game, tells the players and ends the process (exit status 0)."}, quit);
    add(u"exit", {u"", u"Prints that the dedicated server stops with quit."}, exit_word);
    add(u"disconnect", {u"", u"Same as exit."}, exit_word);
    add(u"fps", {u"", u"Prints the frame rate and the unused time per frame."}, [] {
        con(u"Current FPS: " + str(fps) + u", Buffer (unused cpu time per frame): " + str(buffer) + u" ms");
    });
    add(u"server", {u"", u"Prints the server's name, address and port."}, [] { con(server_text()); });
    add(u"address", {u"", u"Same as server."}, [] { con(server_text()); });
    add(u"copyaddress", {u"", u"Client: copies the server address (fails here: there is no clipboard)."}, [] {
        server_text();  // the clipboard is a client media operation without effect here
        con(String(kRed) + u"failed to copy server address!");
    });
    add(u"cpa", {u"", u"Same as copyaddress."}, [] { con(String(kRed) + u"failed to copy server address!"); });

    // Client words. The keys and actions of the local player (cmd_keys.cpp);
    // the rest have no windows or media here and only read their arguments.
    commands_add_client_keys(add);
    for (StringView word : {u"slot0", u"slot1", u"slot2", u"slot3", u"slot4", u"slot5", u"slot6", u"slot7", u"slot8",
                            u"slot9", u"slot10", u"invprev", u"invnext", u"cl_modlist"})
        add(word, {u"", u"Client: nothing."}, nothing);
    add(u"bot", {u"", u"Client: opens the bot menu."}, hud_cmd_bots);
    add(u"specplayer", {u"", u"Client: opens the spectator's player choice."}, hud_cmd_specplayer);
    add(u"serverinfo", {u"", u"Client: shows the server information window."}, hud_cmd_serverinfo);
    add(u"close", {u"", u"Client: closes every window."}, [] { windows_close_all(); });
    // The in-game pages; without a local player most of them change nothing.
    add(u"chooseteam", {u"", u"Client: opens the team menu."}, hud_cmd_chooseteam);
    add(u"team", {u"", u"Same as chooseteam."}, hud_cmd_chooseteam);
    add(u"buy", {u"", u"Client: opens the buy menu."}, [] { hud_cmd_buy(20); });
    add(u"buyequip", {u"", u"Client: opens the equipment buy menu."}, [] { hud_cmd_buy(26); });
    add(u"radio1", {u"", u"Client: opens radio menu 1."}, [] { hud_cmd_radio(40); });
    add(u"radio2", {u"", u"Client: opens radio menu 2."}, [] { hud_cmd_radio(41); });
    add(u"radio3", {u"", u"Client: opens radio menu 3."}, [] { hud_cmd_radio(42); });
    add(u"votemenu", {u"", u"Client: opens the vote menu."}, hud_cmd_votemenu);
    // Nothing is drawn here, so the refusal comes at once: a remote caller
    // gets it in his answer, which a request left to the frame's end missed.
    add(u"snapshot", {u"", u"Client: takes a screenshot (the server answers that it cannot)."},
        [] { screenshot(); });
    add(u"screenshot", {u"", u"Same as snapshot."}, [] { screenshot(); });
    add(u"menuselect", {u"n", u"Client: reads a menu choice; nothing else."}, [] {
        if (in_game()) w();
    });
    add(u"record", {u"name", u"Client: reads a name; nothing else."}, one_word);
    add(u"steamreq", {u"a b c", u"Client: reads three words; nothing else."}, [] {
        w();
        w();
        w();
    });
    add(u"steamisachieved", {u"name", u"Client: answers that the achievement is not achieved."},
        [] { con(u"is '" + w() + u"' achieved? -> 0"); });
    add(u"retry", {u"", u"Client: joins the last server again."}, retry);
    add(u"reconnect", {u"", u"Same as retry."}, retry);
    add(u"connect", {u"address [password]", u"Client: joins a server (leaving the current game first)."}, connect);
    add(u"bind", {u"key \"commands\"", u"Client: binds a key to commands."}, [] {
        const String key = w();
        const String script = w();
        bind_key(key, script);
    });
    add(u"unbindall", {u"", u"Client: removes every key bind."}, [] { unbind_all(); });
    add(u"console", {u"", u"Client: opens or closes the console window."}, console_toggle);
    add(u"clear", {u"", u"Client: empties the console window."}, con_clear);
    add(u"serveraction1", {u"", u"Client: asks the server for its first action (the serveraction hook)."},
        [] { game_message(own_id(), 4, u"1", 1, 0); });
    add(u"serveraction2", {u"", u"Client: asks the server for its second action."},
        [] { game_message(own_id(), 4, u"2", 1, 0); });
    add(u"serveraction3", {u"", u"Client: asks the server for its third action."},
        [] { game_message(own_id(), 4, u"3", 1, 0); });
    add(u"cl_mods", {u"text", u"Client: reads a mod list; nothing else."}, [] { t(); });
    add(u"shadow_angle", {u"", u"Deprecated: prints that it is."}, cmd_deprecated);
    add(u"shadow_frameskipping", {u"", u"Deprecated: prints that it is."}, cmd_deprecated);
}

}  // namespace zk
