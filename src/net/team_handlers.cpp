// The team choice (20) and whom a spectator follows (67). The server checks
// the sender and hands the choice to the game rules, which validate it; a
// client applies what its server announced.
#include "core/state.h"
#include "game/game.h"
#include "game/round.h"
#include "net/handler_checks.h"
#include "net/handlers.h"

namespace zk {

int n020_team() {
    if (e_server == 1) {
        int r;
        const int pid = server_sender(2, r);
        if (!pid) return r;
        const int team = udp_p->rbyte();
        const int look = udp_p->rbyte();
        if (!sender_guard(pid, 20, 30)) return kNetOk;
        game_team(pid, team, look, 0, 0, 0);
        return kNetOk;
    }
    if (int r = client_check(3); r != kNetOk) return r;
    const int pid = udp_p->rbyte();
    const int team = udp_p->rbyte();
    const int look = udp_p->rbyte();
    game_team(pid, team, look, 0, 0, 0);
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
