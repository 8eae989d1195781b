#include "net/server_start.h"

#include "console/above.h"
#include "console/con.h"
#include "console/parse.h"
#include "console/settings.h"
#include "core/declared_media.h"
#include "core/digest.h"
#include "core/helpers.h"
#include "core/media.h"
#include "net/above.h"
#include "net/bans.h"
#include "core/files.h"
#include "core/frameclock.h"
#include "core/mods.h"
#include "core/netaddr.h"
#include "core/program.h"
#include "core/random.h"
#include "core/random_table.h"
#include "core/state.h"
#include "core/transfer.h"
#include "game/game.h"
#include "game/player.h"
#include "net/floodguard.h"
#include "net/game_socket.h"
#include "net/join.h"
#include "net/korb.h"
#include "net/net.h"
#include "net/rcon.h"
#include "net/restable.h"
#include "net/transfer.h"
#include "net/udp/udp.h"
#include "objects/weapons.h"
#include "world/mapcycle.h"
#include "world/mapfile.h"
#include "world/mapreset.h"

namespace zk {

String makeJoinNonce(int n) {
    String out;
    for (int i = 0; i < n; ++i) {
        switch (Rand(0, 2)) {
            case 0: out += static_cast<char16_t>(u'0' + Rand(0, 9)); break;
            case 1: out += static_cast<char16_t>(u'A' + Rand(0, 25)); break;
            default: out += static_cast<char16_t>(u'a' + Rand(0, 25)); break;
        }
    }
    return out;
}

int autogamemode_for(const String& map) {
    String prefix = map.substr(0, map.find(u'_'));
    if (prefix == u"as" || prefix == u"cs" || prefix == u"de") return 0;
    for (const char16_t* p : {u"dm", u"ctf", u"dom", u"pl", u"fy", u"he", u"ka", u"awp", u"aim"})
        if (prefix == p) return 2;
    if (prefix == u"con") return 3;
    if (prefix == u"zm") return 4;
    return -1;
}

static void start_debug_line(const String& text) {
    if (set_debug != 0) con(text);
}

// A map that cannot be loaded leaves no game behind: hosting stops, the run
// state goes back to 0 and the operator is told, as at start-up.
static void stop_hosting_after_failed_map(const String& name) {
    clear();
    e_server = 0;
    e_state_set = 0;
    con(u"\u00A9255000000ERROR: map '" + name + u"' could not be started; the server is not hosting a game.");
}

void game_start_server() {
    // 1
    con(u"Starting server...");
    leaderboard_clear();
    physics_start_if_enabled();
    // 2
    modsLoadServerList();
    LoadScreen::PROCESS_MODS = media_count_needed();
    TModLoader::ReloadMods(0);
    // 3
    clear();
    e_server = 1;
    game_serversettings(0, 0, u"0");
    // The map's scripts run before the first frame: they see the world as
    // the settings just brought into force have it.
    physics_enable_from_setting();
    // 4
    game_net_ini(set_sv_port[1]);
    if (game_net_bind_failed && game_net_port_required) {
        // A dedicated server nobody can reach is no server: it ends as a
        // failure rather than report a start.
        con(u"\u00A9255000000ERROR: the server cannot run without UDP port " + str(int32_t(set_sv_port[1])) +
            u"; free the port or choose another one (-port, sv_hostport). Stopping.");
        program_quit(1);
    }
    udp_s_conLimit = set_sv_connectionlimit;
    for (const auto& c : Tudp_con::list)
        if (c->ip != korb_ip) Tudp_con::free(c);
    // 5
    stats_load();
    stats_lastsave.clear();
    gui_close_windows();
    hud_serverinfo_load(set_sysfolder + u"\\serverinfo.txt");
    weapons_loadValuesFromFile();
    // 6
    lua_reset();
    // 7
    const String name = set_sv_map[1];
    if (map_load(name, u"maps/") == 0) {
        // No game runs on a map that did not load: hosting stops. A map
        // change has emptied the world already, so the operator is told.
        if (e_changemap_starting) stop_hosting_after_failed_map(name);
        else e_server = 0;
        return;
    }
    // 8
    map_reset();
    e_state_set = 2;
    // 9
    sec_clientverification_old = sec_clientverification;
    sec_clientverification = makeJoinNonce(10);
    if (sec_clientverification_old.empty()) sec_clientverification_old = sec_clientverification;
    // 10
    map_checksum.clear();
    String map_path = u"maps/" + name + u".map";
    if (file_type(map_path) == FILETYPE_FILE) map_checksum = SHA256String(Checksum(map_path));
    // 11
    e_server_ip = 0;
    e_server_port = udp ? udp->LocalPort() : 0;
    e_server_pw = set_sv_password[1];
    e_server_name = set_sv_name[1];
    // 12
    // The resource list keeps what the map's entities and the server
    // information registered since `clear` emptied it: those are the
    // pictures and sounds joiners are offered and the resource ids name.
    // The offered paths are emptied always: without a list file the files a
    // script offered on the last map would otherwise stay offered (and HTTP
    // lines be added again at every start).
    Tres::loadServerTransfer();
    mods_loadServerTransfer();
    Trestable::createServerTable();
    // 13
    korb_user_update = 0;
    korb_server_update = 1;
    korb_server_mode = 0;
    // 14
    bots_join_at_start();
    // 15
    Tpl::freeall();
    join_reset();
    // The players of the last map join again: their join steps start a new
    // count, and without a map change no place is kept for anyone.
    if (e_changemap_starting)
        for (const auto& e : e_changemap_players) Tfloodguard::forget(e.ip, 252);
    else
        e_changemap_players.clear();
    game_mapstart->reset(0);
    game_roundstart->reset(0);
    Tban::loadall();
    // 16
    if (set_sv_autogamemode == 1) {
        start_debug_line(u"trying to automatically find best gamemode (mp_autogamemode)");
        int mode = autogamemode_for(name);
        set_sv_gamemode[0] = static_cast<uint8_t>(mode < 0 ? 0 : mode);
        set_sv_gamemode[1] = set_sv_gamemode[0];
    }
    // 17
    map_loadcycle();
    String cmds = trimstr(map_getcyclecommands(name));
    if (!cmds.empty()) {
        start_debug_line(u"parsing mapcycle cmds ('" + set_sysfolder + u"/mapcycle.cfg'): " + cmds);
        parse(cmds);
    }
    // 18
    con(u"\u00A9255255255----- Server started -----");
    // The player limit defaults to 0, so a configuration without it refuses
    // every join as a full server; say so once instead of leaving it unseen.
    if (set_sv_maxplayers[1] < 1 && !e_changemap_starting)
        con(u"\u00A9255000000WARNING: sv_maxplayers is 0: every player is refused as \"Server is full!\"; "
            u"set sv_maxplayers 1 to 32 (sys/server.cfg, -maxplayers).");
    if (set_sv_lan[1] == 1)
        con(u"\u00A9255000000Warning: 'Offline / LAN'-mode is ENABLED. Server will NOT be added to serverlist. "
            u"Other players on the internet will NOT see this server on their serverlist. They will still be able "
            u"to connect when they know your IP though. Enter 'sv_lan 0' in your console or disable the "
            u"'Offline / LAN'-checkbox to change this setting.");
    // 19
    if (set_sv_forcelight[1] != 0 && set_light == 0) parse(u"light 1");
    // 20
    Tmap_a::rspawns_create();
    // 21
    mod_script_host = lua_mod_host();
    lua_run_scripts([] { mods_load_lua(); });
    // 22
    set_random = static_cast<int32_t>(Rnd(1.0, 100000.0));
    if (set_random < 1) set_random = 1;
    if (set_random > 99999) set_random = 99999;
    TRandom::GenerateSeed(set_random);
}

void game_start_client() {
    leaderboard_clear();
    e_server = 0;
    e_state_set = 2;
    menu_theme_stop();
    con(u"\u00A9255255255----- Server joined -----");
    if (set_sv_forcelight[1] != 0 && set_light == 0) parse(u"light 1");
    game_voice_client_init();
}

void game_net_serverdata(const String& text) {
    e_server_port = 36963;
    e_server_ip = 0;
    int colon = find(text, u":");
    if (colon < 0) {
        e_server_ip = GetHostIPInt(text);
    } else {
        e_server_ip = GetHostIPInt(text.substr(0, static_cast<size_t>(colon)));
        e_server_port = to_int(StringView(text).substr(static_cast<size_t>(colon) + 1));
    }
}

void game_join(int delay) {
    // The join screen starts over and stays open while the join runs: its
    // time-out, hole punches and retries run once per frame while it is open.
    join_screen_open();
    e_client_game_ended = 0;
    e_competitive = 0;
    game_net_ini(set_localport);
    // Nothing of an earlier join carries over: no remote-control login, no
    // download in progress, no file requested.
    set_rcon_authstate = 0;
    set_rcon_pw.clear();
    Thttp::reset();
    transfer_client_begin();
    if (delay > 0) {
        join_screen_retry(ms + delay * 1000);
        game_join_refresh_korb_login();
        return;
    }
    if (udp) {
        game_join_refresh_korb_login();
        auto c = Tudp_con::get(e_server_ip, static_cast<uint16_t>(e_server_port), 1);
        if (c) {
            int32_t session = MilliSecs() / 100;
            c->reset(session, 1);
            auto p = Tudp_con::get(e_server_ip, static_cast<uint16_t>(e_server_port), 1)->Createpacket(1, 1);
            p->wsys(3, static_cast<uint16_t>(session));
            p->wbyte(252);
            p->wbyte(e_competitive_join == 1 ? 100 : 0);
        }
    }
    String where = ip_to_dotted(e_server_ip) + u":" + str(e_server_port);
    if (korb_uid != 0) con(u"Connecting to " + where + u" (using K.O.R.B. ID #" + str(korb_uid) + u") ...");
    else con(u"Connecting to " + where + u"...");
}

void net_join_showUserInfo(const String& name, int32_t ip, int port, int32_t korbid, int64_t steamid,
                           const String& steamname) {
    // Both names come from the joiner: a control character among them
    // becomes "?", so that it cannot end the line and forge another.
    String line = replace_controls(name, u'?') + u" is using IP " + ip_to_dotted(ip) + u":" + str(port);
    line += korbid != 0 ? u", K.O.R.B. ID #" + str(korbid) : String(u", no K.O.R.B. ID");
    if (steamid > 0) {
        line += u" and Steam ID #" + str(steamid);
        if (!steamname.empty()) line += u" (" + replace_controls(steamname, u'?') + u")";
    } else {
        line += u" and no Steam";
    }
    con(line);
}

}  // namespace zk
