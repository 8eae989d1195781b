// The flight pass: once per frame every flying projectile moves, bounces,
// hits and detonates, or comes to rest in the ground list with the life of
// its type. Server and clients run the same steps; only the server runs the
// hooks and sends messages. A hook may remove the projectile it reports (a
// script's `freeprojectile`): the step then ends at once.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "console/settings.h"
#include "core/frameclock.h"
#include "core/state.h"
#include "objects/above.h"
#include "objects/dynobject.h"
#include "objects/hostage.h"
#include "objects/projectile.h"
#include "objects/projectile_impl.h"
#include "world/particles.h"
#include "world/player.h"

namespace zk {

namespace {

constexpr double kFlightDeg = 180.0 / std::numbers::pi;

enum class Flight { Thrown, Straight, Generic };

Flight flight_of(int typ) {
    switch (typ) {
        case 49: case 51: case 52: case 53: case 54: case 72: case 73: case 76: case 89: return Flight::Thrown;
        case 47: case 48: case 75: case 86: return Flight::Straight;
        default: return Flight::Generic;
    }
}

// Raises "projectile_impact" at the projectile's point; false when the hook
// removed the projectile.
bool impact(const TproRef& p, int mode) {
    Tpro::luahookimpact(p->player, p->typ, pro::whole(p->x), pro::whole(p->y), p->id, mode);
    return p->alive;
}

bool hook(const TproRef& p) {
    Tpro::luahook(p->player, p->typ, pro::whole(p->x), pro::whole(p->y), p->id);
    return p->alive;
}

bool explode(const TproRef& p, int fixed, float radius, float damage) {
    game_explosion(pro::whole(p->x), pro::whole(p->y), p->player, p->typ, fixed, 0, radius, damage);
    return p->alive;
}

// One move of (dx, dy) with the wall bounce: a blocked axis is reversed, a
// free one keeps its move. Returns whether it bounced.
bool bounce_step(Tpro& p, float& dx, float& dy) {
    p.x += dx;
    p.y += dy;
    if (!pro::in_wall(p.x, p.y)) return false;
    p.x -= dx;
    p.y -= dy;
    p.x += dx;
    if (pro::in_wall(p.x, p.y)) {
        p.x -= dx;
        dx = -dx;
        p.dir = static_cast<float>(std::atan2(dx, -dy) * kFlightDeg);
    }
    p.y += dy;
    if (pro::in_wall(p.x, p.y)) {
        p.y -= dy;
        dy = -dy;
        p.dir = static_cast<float>(std::atan2(dx, -dy) * kFlightDeg);
    }
    return true;
}

// Rests with its life; false when a hook took it.
void rest_with(const TproRef& p, float time) {
    p->time = time;
    pro::rest(p);
}

// Where a thrown projectile's flight ends (one frame after its distance ran out).
void land(const TproRef& p) {
    const bool server = e_server == 1;
    switch (p->typ) {
        case 51:
        case 52:
            rest_with(p, 10);
            impact(p, 100);
            return;
        case 53:
        case 72:
            rest_with(p, 30);
            if (!hook(p) || !impact(p, 100)) return;
            Tpro::move(p->id, p->player, p->x, p->y);
            return;
        case 54:
            // A client waits for the server's message 52 to lay its flare.
            if (!server) {
                pro::take_out(p);
                return;
            }
            rest_with(p, 60);
            p->groundinit();
            if (!hook(p) || !impact(p, 100)) return;
            Tpro::spawngroundprojectile(p->player, 54, p->id, pro::whole(p->x), pro::whole(p->y), 60);
            return;
        case 73:
            rest_with(p, 20);
            p->groundinit();
            if (!explode(p, 0, 120, 151.5f * set_sv_damagefactor) || !hook(p) || !impact(p, 100)) return;
            Tpro::move(p->id, p->player, p->x, p->y);
            return;
        case 49:
            // Every client lands its own copy the same way: no message.
            if (!explode(p, 0, 100, pro::damage_of(49)) || !hook(p) || !impact(p, 100)) return;
            pro::take_out(p);
            return;
        case 76:
            rest_with(p, 7);
            if (!impact(p, 100)) return;
            Tpro::move(p->id, p->player, p->x, p->y);
            return;
        case 89:
            rest_with(p, 100);
            impact(p, 100);
            return;
        default: return;
    }
}

void step_thrown(const TproRef& p, float dx, float dy) {
    if (p->flydist <= 0) {
        land(p);
        return;
    }
    if (physics_bullet_check(*p, dx, dy) == 1) {
        if (p->typ == 73) {
            p->flydist = 0;
        } else {
            if (!impact(p, 0)) return;
            p->flydist -= 5 * fpsfac;
            if (p->flydist <= 0) p->flydist = 0;
        }
    } else {
        for (int i = 0; i < 5; ++i) {
            if (bounce_step(*p, dx, dy)) {
                if (!impact(p, 0)) return;
                // A bottle breaks at the first wall.
                if (p->typ == 73) {
                    p->flydist = 0;
                    break;
                }
            }
            p->flydist -= fpsfac;
            if (p->flydist <= 0) break;
        }
    }
    p->rot += 15 * fpsfac;
    // A fused grenade drops where it is when its time in the air is up.
    if ((p->typ == 51 || p->typ == 52) && p->detonate && p->detonate->elapsed() >= 1500) rest_with(p, 10);
}

// The first thing a rocket's point meets: 0 a wall or physics body, 1 a
// player, 2 a hostage, -1 nothing.
int straight_hit(const Tpro& p) {
    if (pro::in_wall(p.x, p.y) || physics_object_contains(p.x, p.y) == 1) return 0;
    for (const auto& pl : Tpl::list)
        if (pl->health > 0 && pl->team > 0 && pl->id != p.player && std::fabs(pl->x - p.x) < 20 &&
            std::fabs(pl->y - p.y) < 20)
            return 1;
    for (const auto& h : Thostage::list)
        if (h->health > 0 && std::fabs(h->x - p.x) < 20 && std::fabs(h->y - p.y) < 20) return 2;
    return -1;
}

void detonate_straight(const TproRef& p) {
    const float damage = static_cast<float>(pro::whole(pro::damage_of(p->typ)));
    const int fixed = p->typ == 75 ? 1 : 0;
    const float radius = p->typ == 75 ? 30.0f : (p->typ == 86 ? 70.0f : 120.0f);
    if (!explode(p, fixed, radius, damage)) return;
    // A gut bomb bursts into blood where it strikes.
    if (p->typ == 86) blood_by_gore(p->x, p->y, p->dir, -1, 0, 0);
    if (!hook(p)) return;
    if (e_server == 1) pro::send_ended(p->id, p->player, 41);
    pro::take_out(p);
}

void step_straight(const TproRef& p, float dx, float dy) {
    const int steps = p->typ == 86 ? 4 : 10;
    for (int i = 0; i < steps; ++i) {
        p->x += dx;
        p->y += dy;
        const int mode = straight_hit(*p);
        bool hit = mode >= 0;
        if (hit && !impact(p, mode)) return;
        if (projectile_boxhit(pro::whole(p->x), pro::whole(p->y)) == 1) {
            hit = true;
            if (!impact(p, 3)) return;
        }
        p->flydist -= fpsfac;
        if (p->flydist <= 0) {
            if (!hit && !impact(p, 100)) return;
            detonate_straight(p);
            return;
        }
        if (hit) {
            detonate_straight(p);
            return;
        }
    }
}

void step_generic(const TproRef& p, float dx, float dy) {
    if (p->flydist > 0) {
        for (int i = 0; i < 5; ++i) {
            if (bounce_step(*p, dx, dy)) {
                if (!impact(p, 0)) return;
                p->flydist /= 2;
            }
            p->flydist -= fpsfac;
            if (p->flydist <= 0) break;
        }
        p->rot += 15 * fpsfac;
    }
    // The ground pass turns it into an item; a client keeps its copy until
    // the item's own message arrives.
    if (p->flydist <= 0 && e_server == 1) {
        pro::rest(p);
        impact(p, 100);
    }
}

}  // namespace

void Tpro::draw_flying() {
    for (auto it = list.begin(); it != list.end(); ++it) {
        const TproRef p = *it;
        p->startflydist = pro::whole(std::max(static_cast<float>(p->startflydist), p->flydist));
        const double rad = static_cast<double>(p->dir) / kFlightDeg;
        const float dx = static_cast<float>(std::sin(rad)) * fpsfac;
        const float dy = static_cast<float>(-std::cos(rad)) * fpsfac;
        switch (flight_of(p->typ)) {
            case Flight::Thrown: step_thrown(p, dx, dy); break;
            case Flight::Straight: step_straight(p, dx, dy); break;
            case Flight::Generic: step_generic(p, dx, dy); break;
        }
    }
}

int projectile_boxhit(int x, int y) {
    if (Tdoc::list.empty() || Tdoc::checkpointcollision(x, y) != 1) return 0;
    for (const auto& o : Tdoc::clist)
        if (o->health > 0) return 1;
    return 0;
}

}  // namespace zk
