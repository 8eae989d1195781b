// The portal shot (50), weapon impulse (56) and flashlight (57) messages. On
// the server each checks its sender, length and rate and hands the request to
// the game rules; a client applies what its server announced.
#include "core/state.h"
#include "game/attack.h"
#include "game/game.h"
#include "net/handler_checks.h"
#include "net/handler_contract.h"
#include "net/handlers.h"
#include "net/net.h"
#include "net/udp/udp.h"

namespace zk {

int n050_portalfire() {
    if (e_server == 1) {
        // The body is read before the sender is known, so a short one
        // counts as short whoever sent it.
        if (udp_p->avail() < 9) return kNetMalformed;
        const int action = udp_p->rbyte();
        const int x = udp_p->rint();
        const int y = udp_p->rint();
        const int pid = udp_con ? game_net_pid(udp_con->ip, udp_con->port) : 0;
        if (pid < 1) return kNetBadSender;
        if (!sender_guard(pid, 50, 60)) return kNetOk;
        game_weapon_portalgun(pid, action, x, y, 0);
        return kNetOk;
    }
    if (int r = client_check(10); r != kNetOk) return r;
    const int pid = udp_p->rbyte();
    const int action = udp_p->rbyte();
    const int x = udp_p->rint();
    const int y = udp_p->rint();
    game_weapon_portalgun(pid, action, x, y, 0);
    return kNetOk;
}

// Detonations have no flood guard: each only reaches the sender's satchels.
int n056_weaponimpulse() {
    if (e_server == 1) {
        int r;
        const int pid = server_sender(1, r);
        if (!pid) return r;
        game_weapon_impulse(pid, udp_p->rbyte(), 1);
        return kNetOk;
    }
    if (int r = client_check(2); r != kNetOk) return r;
    const int pid = udp_p->rbyte();
    game_weapon_impulse(pid, udp_p->rbyte(), 0);
    return kNetOk;
}

int n057_flashlight() {
    if (e_server == 1) {
        int r;
        const int pid = server_sender(1, r);
        if (!pid) return r;
        // The state is read before the guard: a refused switch still leaves
        // the next message of the datagram where it belongs. Each change fans
        // out to every joined player and runs the hook.
        const int state = udp_p->rbyte();
        if (!flood_pass(pid, 57, -1, r)) return r;
        game_flashlight(pid, state, 0);
        return kNetOk;
    }
    if (int r = client_check(2); r != kNetOk) return r;
    const int pid = udp_p->rbyte();
    game_flashlight(pid, udp_p->rbyte(), 0);
    return kNetOk;
}

}  // namespace zk
