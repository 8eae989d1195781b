// The messages of the player actions besides firing: use (26), spray (28),
// build (34), portal shot (50), weapon impulse (56) and flashlight (57). On
// the server each checks its sender, length and rate and hands the request to
// the game rules; a client applies what its server announced.
#include "core/state.h"
#include "game/attack.h"
#include "game/game.h"
#include "game/player.h"
#include "net/floodguard.h"
#include "net/handler_checks.h"
#include "net/handlers.h"
#include "net/net.h"
#include "net/transfer.h"
#include "net/udp/udp.h"

namespace zk {

int n026_use() {
    int pid = 0;
    if (e_server == 1) {
        int r;
        if (!(pid = server_sender(9, r))) return r;
    } else {
        if (int r = client_check(10); r != kNetOk) return r;
        pid = udp_p->rbyte();
    }
    const int kind = udp_p->rbyte();
    const int value = udp_p->rint();
    const int x = udp_p->rshort();
    const int y = udp_p->rshort();
    game_use(pid, kind, value, x, y, 0);
    return kNetOk;
}

int n028_spray() {
    int pid = 0;
    const bool server = e_server == 1;
    if (server) {
        int r;
        if (!(pid = server_sender(1, r))) return r;
    } else {
        if (int r = client_check(2); r != kNetOk) return r;
        pid = udp_p->rbyte();
    }
    const int kind = udp_p->rbyte();
    // The logo itself: the server asks for it (1), both sides receive it (2).
    if (kind == 1 && !server) {
        if (e_player) Ttrans_spray::clientsend();
        return kNetOk;
    }
    if (kind == 2) {
        if (server && Tfloodguard::iguard(static_cast<uint8_t>(pid), udp_con->ip, 28, 2, 5000) == 0) return kNetOk;
        Ttrans_spray::receive(pid);
        return kNetOk;
    }
    if (kind != 0) return kNetBadSubtype;
    if (udp_p->avail() < 5) return kNetOk;
    const int x = udp_p->rshort();
    const int y = udp_p->rshort();
    const int colour = udp_p->rbyte();
    game_spray(pid, x, y, colour, 0);
    return kNetOk;
}

int n034_build() {
    if (e_server == 1) {
        int r;
        const int pid = server_sender(8, r);
        if (!pid) return r;
        const int typ = udp_p->rbyte();
        const int tx = udp_p->rshort();
        const int ty = udp_p->rshort();
        const int mode = udp_p->rbyte();
        const int rot = udp_p->rshort();
        if (!sender_guard(pid, 34, 20)) return kNetOk;
        game_build(pid, 0, typ, tx, ty, mode, 0, 0, static_cast<float>(rot - 1000), 1);
        return kNetOk;
    }
    if (int r = client_check(14); r != kNetOk) return r;
    const int pid = udp_p->rbyte();
    const int side = udp_p->rbyte();
    const int code = udp_p->rbyte();
    const int tx = udp_p->rshort();
    const int ty = udp_p->rshort();
    const int mode = udp_p->rbyte();
    const int rot = udp_p->rshort();
    const int money = udp_p->rshort();
    const int object = udp_p->rshort();
    game_build(pid, side, code, tx, ty, mode, money, object, static_cast<float>(rot - 1000), 0);
    return kNetOk;
}

int n050_portalfire() {
    if (e_server == 1) {
        int r;
        const int pid = server_sender(9, r);
        if (!pid) return r;
        const int action = udp_p->rbyte();
        const int x = udp_p->rint();
        const int y = udp_p->rint();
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
    int pid = 0;
    if (e_server == 1) {
        int r;
        if (!(pid = server_sender(1, r))) return r;
    } else {
        if (int r = client_check(2); r != kNetOk) return r;
        pid = udp_p->rbyte();
    }
    game_flashlight(pid, udp_p->rbyte(), 0);
    return kNetOk;
}

}  // namespace zk
