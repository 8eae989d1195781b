// The life, team and round messages: damage (17), kill and suicide (19),
// team choice (20), spawn (21), round start (22), respawn request (39), team
// scores (64) and the competitive round end (226), and whom a spectator
// follows (67). The server alone decides what happens to players; a client
// asks for a team, a suicide or a respawn, and applies its server's word.
#include <algorithm>

#include "console/settings.h"
#include "core/frameclock.h"
#include "core/state.h"
#include "game/game.h"
#include "game/maplook.h"
#include "game/player.h"
#include "game/round.h"
#include "net/handler_contract.h"
#include "net/handlers.h"
#include "net/rcon.h"
#include "net/udp/udp.h"

namespace zk {

int n017_damage() {
    static constexpr MsgRule rule{17, MsgDir::FromServer, "", "ppbb"};
    return net_message(rule, nullptr, [](const MsgFields& f) { game_damage(f[0], f[1], f[2], f[3], -1, 0, 0); });
}

int n019_kill() {
    // A suicide request has no body: trailing bytes mark the server's form.
    if (e_server == 1 && udp_p->avail() > 0) return kNetWrongSide;
    // The last byte of the position may be missing (read as 0).
    static constexpr MsgRule rule{19, MsgDir::Both, "", "pppbww", -1, 7};
    return net_message(
        rule,
        [](int pid, const MsgFields&) {
            auto p = Tpl::get(pid);
            if (!p || p->team < 1 || p->health < 1 || game_kill_suicidehook(pid) != 0) return;
            game_kill(pid, 0, 0, 0, 0, 0, 0);
        },
        [](const MsgFields& f) { game_kill(f[0], f[1], f[2], f[3], f[4], f[5], 0); });
}

int n020_team() {
    static constexpr MsgRule rule{20, MsgDir::Both, "bb", "pbb"};
    return net_message(
        rule, [](int pid, const MsgFields& f) { game_team(pid, f[0], f[1], 0, 0, 0); },
        [](const MsgFields& f) { game_team(f[0], f[1], f[2], 0, 0, 0); });
}

int n021_spawn() {
    // The spawn rules read the rest of the message themselves.
    static constexpr MsgRule rule{21, MsgDir::FromServer, "", "p"};
    return net_message(rule, nullptr, [](const MsgFields& f) { game_spawnplayer(f[0], udp_p.get(), 0, -1, -1); });
}

int n022_roundstart() {
    static constexpr MsgRule rule{22, MsgDir::FromServer};
    return net_message(rule, nullptr, [](const MsgFields&) { game_startround(*udp_p); });
}

int n039_dmrsreq() {
    static constexpr MsgRule rule{39, MsgDir::FromClient};
    return net_message(
        rule,
        [](int pid, const MsgFields&) {
            auto p = Tpl::get(pid);
            if (!p || p->team < 1 || p->health > 0) return;
            const int delay = set_sv_respawndelay[1];
            if (delay > 0) {
                const int remaining = delay - p->respawn->elapsed() / 1000;
                if (std::min(delay, remaining) > 0) return;
            }
            game_spawnplayer(pid, nullptr, 1, -1, -1);
        },
        nullptr,
        // Standard rounds have no respawns; such requests cost no rate.
        [](int, const MsgFields&) { return set_sv_gamemode[1] != 0; });
}

int n064_setteamscores() {
    static constexpr MsgRule rule{64, MsgDir::FromServer, "", "ww"};
    return net_message(rule, nullptr, [](const MsgFields& f) { game_setteamscores(f[0], f[1]); });
}

int n226_competitive_msg() {
    if (e_server == 1) return kNetWrongSide;
    // Also accepted from the server the remote-control window talks to.
    if (msg_from_server() != kNetOk && !(udp_con && udp_con->ip == men_w_rc_svip && udp_con->port == men_w_rc_svport))
        return kNetBadSender;
    if (udp_p->rbyte() != 1) return kNetOk;
    udp_p->rbyte();
    Tpl::get(udp_p->rbyte());  // the round's best player, not shown in this build
    udp_p->rstr();
    game_roundend_competitive(udp_p->rbyte());
    return kNetOk;
}

int n115_serverstate() {
    if (e_server == 1) return kNetWrongSide;
    if (int r = msg_from_server(); r != kNetOk) return r;
    if (udp_p->avail() < 1) return kNetMalformed;
    e_competitive_serverstate = udp_p->rbyte();
    return kNetOk;
}

int n067_clientspec() {
    if (e_server != 1) return kNetWrongSide;
    // An empty body, or a sender that is no player, changes nothing.
    if (udp_p->avail() < 1) return kNetOk;
    const int target = udp_p->rbyte();
    const int pid = udp_con ? game_net_pid(udp_con->ip, udp_con->port) : 0;
    game_syncspec(pid, target);
    return kNetOk;
}

}  // namespace zk
