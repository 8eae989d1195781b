// The ground pass: fused grenades go off, gas and fire hurt whoever stands in
// them, smoke, flares and markers last their time, satchel charges wait for
// their owner and anything else thrown becomes an item. Every lying
// projectile counts its life down once a second on the server.
#include <algorithm>
#include <cmath>

#include "console/settings.h"
#include "core/frameclock.h"
#include "core/helpers.h"
#include "core/random.h"
#include "core/state.h"
#include "objects/above.h"
#include "objects/hostage.h"
#include "objects/projectile.h"
#include "objects/projectile_impl.h"
#include "objects/weapons.h"
#include "world/particles.h"
#include "world/player.h"

namespace zk {

namespace {

bool fuse_burnt(const Tpro& p) { return p.detonate && p.detonate->elapsed() > 1799; }

// Gas (armour ignored, gas masks protect) and fire, every third 100 ms tick.
void burn(const TproRef& p) {
    if (t100_over != 1) return;
    if (++p->dmgtimer <= 2) return;
    p->dmgtimer = 0;
    if (e_server != 1) return;
    const bool gas = p->typ == 72;
    const float radius = gas ? 90.0f : 40.0f;
    const int damage = weapon_damage.valid(p->typ) ? weapon_damage[p->typ] : 0;
    for (const auto& pl : Tpl::list) {
        if (pl->team <= 0 || pl->health <= 0 || (gas && pl->gasmask != 0)) continue;
        if (dist(p->x, p->y, pl->x, pl->y) >= radius) continue;
        game_damage(pl->id, p->player, damage, 0, p->typ, gas ? 1 : 0, 0);
        if (!p->alive) return;
    }
    for (const auto& h : Thostage::list) {
        if (h->health <= 0 || dist(p->x, p->y, h->x, h->y) >= 90.0f) continue;
        h->damage(p->player, damage);
        if (!p->alive) return;
    }
}

// A client's own player who sees the flash is blinded, fully when close,
// and tells his server how strongly.
void flash_local(const Tpro& p) {
    auto me = e_player;
    if (e_server == 1 || !me || me->health <= 0 || me->team <= 0) return;
    const float dx = std::fabs(me->x - p.x), dy = std::fabs(me->y - p.y);
    if (dx >= 850 || dy >= 480 || game_freeline(0, me->x, me->y, p.x, p.y, 2) != 1) return;
    const bool close = dx < 430 && dy < 245;
    e_flash = std::min(e_flash + (close ? 1.0f : 0.3f), 1.0f);
    game_setflash(me->id, close ? 200 : 60, 1);
}

// Bots that see the flash are blinded for a few seconds.
void flash_bots(const Tpro& p) {
    for (const auto& pl : Tpl::list) {
        if (pl->bot != 1 || pl->health <= 0 || pl->team <= 0) continue;
        if (std::fabs(pl->x - p.x) >= 640 || std::fabs(pl->y - p.y) >= 480) continue;
        if (game_freeline(0, pl->x, pl->y, p.x, p.y, 2) == 1) pl->ai_flash = Rand(4, 6);
    }
}

// The type's behaviour; false when the projectile is gone afterwards.
bool behave(const TproRef& p) {
    switch (p->typ) {
        case 51:
            if (!fuse_burnt(*p)) return true;
            game_explosion(pro::whole(p->x), pro::whole(p->y), p->player, 51, 0, 0, 180, pro::damage_of(51));
            if (!p->alive) return false;
            Tpro::luahook(p->player, 51, pro::whole(p->x), pro::whole(p->y), p->id);
            if (!p->alive) return false;
            pro::take_out(p);  // every client explodes its own copy by the same fuse
            return false;
        case 52:
            if (!fuse_burnt(*p)) return true;
            Tpro::luahook(p->player, 52, pro::whole(p->x), pro::whole(p->y), p->id);
            if (!p->alive) return false;
            flash_local(*p);
            flash_bots(*p);
            Tp::CreateLight(pro::whole(p->x), pro::whole(p->y), 255, 255, 255, 100, 15);
            pro::take_out(p);
            return false;
        case 72:
        case 73:
            burn(p);
            return p->alive;
        case 53:
        case 54:
        case 76: return true;
        case 89:
            p->time = 100;  // lies until its owner sets it off
            return true;
        default:
            if (e_server == 1) game_spawnitem(p->typ, pro::tile(p->x), pro::tile(p->y), -1, 0, -1, -1);
            pro::take_out(p);  // the item's own message tells the clients
            return false;
    }
}

void step(const TproRef& p) {
    physics_projectile_set(p, pro::whole(p->x), pro::whole(p->y));
    if (!p->alive || !behave(p)) return;
    if (p->domove > 0) {
        p->x = p->movetox;
        p->y = p->movetoy;
        p->domove = 0;
    }
    if (e_server == 1 && sec_over == 1) {
        p->time -= fpsfac;
        if (p->time <= 0) pro::remove_ground(p);
    }
}

}  // namespace

bool Tpro::in_ground_level(const Tpro& p, int level) {
    if (level != 0 && level != 1) return true;
    const int tx = pro::tile(p.x), ty = pro::tile(p.y);
    const bool obstacle = tx >= 0 && ty >= 0 && tx <= map_xsize && ty <= map_ysize && map_mode.valid(tx, ty) &&
                          map_tls_wlkbl.valid(map_mode(tx, ty)) && map_tls_wlkbl[map_mode(tx, ty)] == 2;
    return level == 1 ? obstacle : !obstacle;
}

// The server steps each lying projectile once per frame, in the pass that
// covers them all; the passes 0 and 1 around the obstacle layer are a
// client's drawing passes.
void Tpro::draw_ground(int level) {
    if (e_server == 1 && (level == 0 || level == 1)) return;
    for (auto it = glist.begin(); it != glist.end(); ++it) {
        const TproRef p = *it;
        if (in_ground_level(*p, level)) step(p);
    }
}

int Tpro::smokegren_cover(int x, int y) {
    for (const auto& p : glist)
        if (p->typ == 53 && dist(p->x, p->y, static_cast<float>(x), static_cast<float>(y)) < 64) return 1;
    return 0;
}

}  // namespace zk
