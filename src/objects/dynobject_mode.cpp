// Mode changes of objects (message 36): the server applies a change and
// tells the clients, a client reads the change the server sent.
#include <cmath>

#include "console/settings.h"
#include "core/declared_media.h"
#include "core/frameclock.h"
#include "core/media.h"
#include "core/state.h"
#include "net/udp/udp.h"
#include "objects/dynobject.h"
#include "objects/npc.h"
#include "world/tiles.h"

namespace zk {

namespace {

// A sound at the centre of the object's tile (a server has none loaded).
void mode_sound(const Tdo& o, const TResSfxRef& sound) { sfx(sound, 0, o.x + 16, o.y + 16, 1); }

// Reuses the timer the object already has and creates one on first use, so callers need not check
// whether t1 or t2 was ever set.
void reset_timer(std::shared_ptr<Ttimer>& t, int delay) {
    if (t) t->reset(delay);
    else t = Ttimer::set(delay);
}

}  // namespace

// Serves both directions: a client passes the packet it received, the server passes none to apply
// a change itself. Subtypes 0, 2, 3, 4, 7 and 9 need a body and return unchanged without one; 1,
// 5, 6 and 8 also work with a null packet.
void Tdo::getdata(int id, int subtype, Tudp_p* packet, int reliable) {
    auto o = get(id);
    if (!o) return;
    // A body shorter than its subtype needs changes nothing.
    auto has = [&](int n) { return packet && packet->avail() >= n; };
    // True only for a change that starts on the server; a change read from a packet is not sent
    // on.
    const bool tell = e_server && !packet;
    switch (subtype) {
        case 0:
            if (!has(1)) return;
            o->target = packet->rbyte();
            o->countdown = 15;
            reset_timer(o->t2, 0);
            break;
        case 1: {
            // The finished building takes the site's place under the same id.
            const int team = o->team;
            const float rot = o->rot;
            // The arguments carry neither team nor rotation, so both are read from the site
            // beforehand and put back on the new building.
            auto b = inibuilding(o->id, o->player, o->mode, 0, o->tilex(), o->tiley());
            if (b) {
                b->team = team;
                b->rot = rot;
                mode_sound(*b, sfx_build);
            }
            break;
        }
        case 2: {
            if (!has(4)) return;
            const float nx = packet->rshort(), ny = packet->rshort();
            // The goal moves along with the position; left alone, it would still point to where
            // the object was headed before.
            o->x = o->m_x = nx;
            o->y = o->m_y = ny;
            o->retype(o->typ);  // keeps the tile index right
            break;
        }
        case 3: {
            if (!has(4)) return;
            const float r = packet->rfloat();
            // NaN or infinity in the packet becomes 0, so it cannot spread through later angle
            // arithmetic.
            o->rot = std::isfinite(r) ? r : 0.0f;
            break;
        }
        case 4: {
            if (!has(1)) return;
            const int t = packet->rbyte();
            if (!do_known(t)) return;
            o->retype(t);
            o->health = 100;
            mode_sound(*o, sfx_build);
            map_update(1, 1, 1, o->tilex() - 1, o->tiley() - 1, o->tilex() + 1, o->tiley() + 1);
            break;
        }
        case 5:
            if (o->typ == 2) {
                o->mode = 60;
                mode_sound(*o, sfx_w_barbedwire);
            } else if (o->typ == 21) {
                o->mode = 1;
                mode_sound(*o, sfx_w_mineactivate);
            } else if (o->typ == 13) {
                o->mode = 1;
            }
            // Stands outside the type tests, so the server sends the message even for a type whose
            // mode did not change.
            if (tell) do_send_mode(id, 5, reliable);
            break;
        case 6:
            if (o->typ == 13) {
                o->mode = 0;
                reset_timer(o->t1, set_sv_teleportreload * 1000);
            }
            if (tell) do_send_mode(id, 6, reliable);
            break;
        case 7:
            if (!has(6)) return;
            o->m_x = packet->rshort();
            o->m_y = packet->rshort();
            o->m_rot = packet->rshort();
            break;
        case 8:
            if (packet) {
                if (!has(1)) return;
                o->team = packet->rbyte();
            } else if (tell) {
                do_send_mode_byte(id, 8, o->team);
            }
            // Runs on both sides: a team of 0 clears the owner too, so the message needs no owner
            // byte.
            if (o->team == 0) o->player = 0;
            break;
        case 9: {
            if (!has(2)) return;
            const int target = packet->rbyte();
            const int kind = packet->rbyte();
            npc_attack(*o, target, kind);
            break;
        }
        default: break;
    }
}

}  // namespace zk
