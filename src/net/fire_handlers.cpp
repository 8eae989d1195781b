// The firing and weapon messages: fire (7), fire mode (8), weapon switch
// (9), reload (16), fire direction (68) and set ammunition (61). On the
// server each checks its sender, length and rate and hands the action to the
// game rules; a client applies what its server announced.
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

int n007_fire() {
    if (e_server == 1) {
        int r;
        const int pid = server_sender(1, r);
        if (!pid) return r;
        const int index = udp_p->rbyte();
        if (!sender_guard(pid, 7, 200)) return kNetOk;
        if (auto p = Tpl::get(pid)) p->random = index == 0 ? 1 : index;
        game_attack(pid, 1);
        return kNetOk;
    }
    if (int r = client_check(2); r != kNetOk) return r;
    const int pid = udp_p->rbyte();
    const int index = udp_p->rbyte();
    if (pid == 0) return kNetOk;
    if (auto p = Tpl::get(pid)) p->random = index == 0 ? 1 : index;
    game_attack(pid, 0);
    return kNetOk;
}

int n068_firedirection() {
    if (e_server == 1) {
        int r;
        const int pid = server_sender(2, r);
        if (!pid) return r;
        const int fraction = udp_p->rshort();
        if (!sender_guard(pid, 68, 180)) return kNetOk;
        game_attack_recoil(pid, 1, RotationFromShortToFloat(static_cast<float>(fraction)));
        return kNetOk;
    }
    if (int r = client_check(3); r != kNetOk) return r;
    const int pid = udp_p->rbyte();
    const int fraction = udp_p->rshort();
    if (pid != 0) game_attack_recoil(pid, 0, RotationFromShortToFloat(static_cast<float>(fraction)));
    return kNetOk;
}

int n008_firemode() {
    if (e_server == 1) {
        int r;
        const int pid = server_sender(1, r);
        if (!pid) return r;
        const int mode = udp_p->rbyte();
        if (!sender_guard(pid, 8, 60)) return kNetOk;
        game_attack2(pid, mode, 0);
        return kNetOk;
    }
    if (int r = client_check(2); r != kNetOk) return r;
    const int pid = udp_p->rbyte();
    const int mode = udp_p->rbyte();
    if (pid != 0) game_attack2(pid, mode, 0);
    return kNetOk;
}

int n009_weapon() {
    if (e_server == 1) {
        int r;
        const int pid = server_sender(2, r);
        if (!pid) return r;
        const int typ = udp_p->rbyte();
        const int mode = udp_p->rbyte();
        if (!sender_guard(pid, 9, 60)) return kNetOk;
        game_selectweapon(pid, typ, mode, 2);
        return kNetOk;
    }
    if (int r = client_check(3); r != kNetOk) return r;
    const int pid = udp_p->rbyte();
    const int typ = udp_p->rbyte();
    const int mode = udp_p->rbyte();
    game_selectweapon(pid, typ, mode, 0);
    return kNetOk;
}

int n016_reload() {
    if (e_server == 1) {
        int r;
        const int pid = server_sender(1, r);
        if (!pid) return r;
        const int step = udp_p->rbyte();
        if (!sender_guard(pid, 16, 30)) return kNetOk;
        game_reload(pid, step, 1);
        return kNetOk;
    }
    if (int r = client_check(2); r != kNetOk) return r;
    const int pid = udp_p->rbyte();
    const int step = udp_p->rbyte();
    game_reload(pid, step, 0);
    return kNetOk;
}

int n061_setammo() {
    if (e_server == 1) return kNetWrongSide;
    if (int r = client_check(6); r != kNetOk) return r;
    const int id = udp_p->rbyte();
    const int typ = udp_p->rbyte();
    const int magazine = udp_p->rshort();
    const int reserve = udp_p->rshort();
    game_setammo(id, typ, magazine, reserve);
    return kNetOk;
}

}  // namespace zk
