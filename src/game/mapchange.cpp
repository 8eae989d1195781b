// Map change: the server announces the new map, the clients answer when
// ready, and once all have (or 7500 ms passed) the match is torn down and
// hosting starts again on the new map.
#include "console/con.h"
#include "console/settings.h"
#include "core/events.h"
#include "core/frameclock.h"
#include "core/state.h"
#include "game/above.h"
#include "game/game.h"
#include "game/player.h"
#include "game/send.h"
#include "game/session.h"
#include "net/udp/udp.h"
#include "world/mapfile.h"

namespace zk {

// The change's timer; start-up creates it, but a change may begin before.
static void restart_changemap_timer() {
    if (!e_changemaptimer) e_changemaptimer = Ttimer::set(0);
    e_changemaptimer->reset(0);
}

void game_changemap(int player, int mode, const String& name) {
    if (e_server != 1) {
        // A client leaves the map when told, and says so at once.
        if (mode == 1) {
            e_changemap = 1;
            restart_changemap_timer();
            if (auto c = Tudp_con::get(e_server_ip, static_cast<uint16_t>(e_server_port), 1)) {
                auto p = c->Createpacket(1, 0);
                p->wbyte(239);
                p->wbyte(2);
            }
        }
        return;
    }
    if (mode == 1) {
        // The running game is only given up for a map that can be loaded.
        if (!map_check(name, u"maps/")) return;
        hook_run(HOOK_MAPCHANGE, name);
        e_changemap = 1;
        restart_changemap_timer();
        e_changemapnewmap = name;
        send_joined([](Tudp_p& p) {
            p.wbyte(239);
            p.wbyte(1);
        });
    } else if (mode == 2) {
        if (auto p = Tpl::get(player)) p->net_changemap = 1;
    }
}

void game_changemap_check() {
    bool over = !e_changemaptimer || e_changemaptimer->elapsed() > 7500;
    if (e_server != 1) {
        // The server has started the new map and forgotten this client's
        // player and connection: the game here ends as the server's did, and
        // the client joins the same server again. It does so from run state
        // 0, the only state in which the join's answers are read.
        if (over) {
            gui_windows_close_all();
            e_state_set = 0;
            clear();
            gui_flushinput();
            game_join(3);
        }
        return;
    }
    size_t players = Tpl::list.size(), ready = 0;
    for (const auto& p : Tpl::list)
        if (!p->con || p->net_changemap == 1) ++ready;
    if (ready == players) {
        for (const auto& p : Tpl::list) {
            int id = p->id;
            hook_run(HOOK_LEAVE, id, 20);
            hook_run(HOOK_DISCONNECT, id, 20);
        }
    } else if (!over) {
        return;
    }
    // The clients of the last map join again on the new one.
    e_changemap_players.clear();
    for (const auto& p : Tpl::list)
        if (p->con && p->net_mode == 1) e_changemap_players.push_back({p->con->ip, p->con->port});
    gui_windows_close_all();
    e_state_set = 0;
    clear();
    e_changemap = 0;
    gui_flushinput();
    con(u"\u00A9255255255----- Mapchange -----");
    set_sv_map[1] = e_changemapnewmap;
    // The server start hosts the map of slot 0, which the command that began
    // the change has set.
    set_sv_map[0] = e_changemapnewmap;
    if (set_stats == 1) {
        Tstats_user::GenerateTop();
        if (stats_loaded) stats_save();
    }
    e_changemap_starting = 1;
    e_changemap_players_at = ms;
    game_start_server();
    e_changemap_starting = 0;
}

}  // namespace zk
