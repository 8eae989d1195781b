// The item messages: buying (23), dropping (24) and collecting (25, from
// the server only). On the server each checks its sender, length and rate
// and hands the request to the game rules, which check the rest; a client
// applies what its server announced.
#include "core/helpers.h"
#include "core/state.h"
#include "game/attack.h"
#include "game/game.h"
#include "game/player.h"
#include "net/handler_checks.h"
#include "net/handlers.h"
#include "net/net.h"
#include "net/udp/udp.h"

namespace zk {

int n023_buy() {
    if (e_server == 1) {
        int r;
        const int pid = server_sender(2, r);
        if (!pid) return r;
        const int typ = udp_p->rbyte();
        const int flag = udp_p->rbyte();
        if (!sender_guard(pid, 23, 60)) return kNetOk;
        game_buy(pid, typ, 0, 1, flag);
        return kNetOk;
    }
    if (int r = client_check(5); r != kNetOk) return r;
    const int pid = udp_p->rbyte();
    const int result = udp_p->rbyte();
    const int money = udp_p->rshort();
    const int flag = udp_p->rbyte();
    game_buy(pid, result, money, 0, flag);
    return kNetOk;
}

int n024_drop() {
    if (e_server == 1) {
        int r;
        const int pid = server_sender(6, r);
        if (!pid) return r;
        const int typ = udp_p->rbyte();
        const int ammoin = udp_p->rshort();
        const int ammo = udp_p->rshort();
        const int mode = udp_p->rbyte();
        // The dead drop nothing on request, and their requests cost no rate.
        auto p = Tpl::get(pid);
        if (!p || p->health < 1) return kNetOk;
        if (!sender_guard(pid, 24, 60)) return kNetOk;
        game_drop(pid, typ, ammoin, ammo, mode, 0, 0, 0, 0, 0);
        return kNetOk;
    }
    if (int r = client_check(14); r != kNetOk) return r;
    const int pid = udp_p->rbyte();
    const int typ = udp_p->rbyte();
    const int ammoin = udp_p->rshort();
    const int ammo = udp_p->rshort();
    const int mode = udp_p->rbyte();
    const int id = udp_p->rshort();
    const int x = udp_p->rshort();
    const int y = udp_p->rshort();
    const int held = udp_p->rbyte();
    game_drop(pid, typ, ammoin, ammo, mode, id, x, y, held, 0);
    return kNetOk;
}

int n025_collect() {
    if (e_server == 1) return kNetWrongSide;
    if (int r = client_check(9); r != kNetOk) return r;
    const int pid = udp_p->rbyte();
    const int id = udp_p->rshort();
    const int typ = udp_p->rbyte();
    const int ammoin = udp_p->rshort();
    const int ammo = udp_p->rshort();
    const int mode = udp_p->rbyte();
    game_collect(pid, id, typ, ammoin, ammo, mode);
    return kNetOk;
}

}  // namespace zk
