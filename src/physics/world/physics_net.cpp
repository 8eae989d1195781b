// The driving messages: a player's use request for a controller (84) and the
// movement keys of the player who drives (86).
#include <cmath>

#include "core/state.h"
#include "game/player.h"
#include "net/handler_checks.h"
#include "net/handlers.h"
#include "physics/world/smartphysics.h"

namespace zk {

int n084_phys_controller() {
    if (e_server == 1) {
        int r;
        const int pid = server_sender(2, r);
        if (!pid) return r;
        const int subtype = udp_p->rbyte();
        const int id = udp_p->rbyte();
        if (subtype != 1) return kNetOk;
        auto pl = Tpl::get(pid);
        PhysicsPlayer* pp = PhysicsPlayer::GetByID(pid);
        PhysicsController* c = PhysicsController::GetByID(id);
        if (!pl || !pp || !c || !controller_in_reach(pl->x - c->GetX(), pl->y - c->GetY(), c->radius)) return kNetOk;
        if (c->playerId < 1) {
            tell_driver(pid, 1, c->id);
            c->playerId = pid;
            pp->controllerId = c->id;
        } else if (c->playerId == pid) {
            tell_driver(pid, 2, c->id);
            c->playerId = 0;
            pp->controllerId = 0;
        }
        return kNetOk;
    }
    if (int r = client_check(1); r != kNetOk) return r;
    const int subtype = udp_p->rbyte();
    if (subtype != 1 && subtype != 2) return kNetOk;
    if (udp_p->avail() < 1) return kNetMalformed;
    const int id = udp_p->rbyte();
    PhysicsPlayer* pp = PhysicsPlayer::GetByID(player_self());
    PhysicsController* c = PhysicsController::GetByID(id);
    if (!pp || !c) return kNetOk;
    pp->controllerId = subtype == 1 ? id : 0;
    c->playerId = subtype == 1 ? player_self() : 0;
    return kNetOk;
}

int n086_phys_controller_move() {
    if (e_server != 1) return kNetBadSender;
    int r;
    const int pid = server_sender(1, r);
    if (!pid) return r;
    const int keys = udp_p->rbyte();
    PhysicsPlayer* pp = PhysicsPlayer::GetByID(pid);
    if (!pp || pp->controllerId <= 0) return kNetOk;
    // The keys push with full force: a client sending them more often than
    // once a frame would drive faster than one that does not.
    if (pp->keysAt == ms) return kNetOk;
    if (PhysicsController* c = PhysicsController::GetByID(pp->controllerId)) {
        pp->keysAt = ms;
        c->ApplyForce(keys & 1, (keys >> 1) & 1, (keys >> 3) & 1, (keys >> 2) & 1);
    }
    return kNetOk;
}

}  // namespace zk
