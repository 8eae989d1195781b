// Throwing and launching: how far a held grenade or launcher throws, the
// checks every reported throw passes, the projectile it starts, what the
// throw costs the thrower, and message 27 between client and server.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "console/settings.h"
#include "core/declared_media.h"
#include "core/events.h"
#include "core/frameclock.h"
#include "core/helpers.h"
#include "core/media.h"
#include "core/random.h"
#include "core/state.h"
#include "game/attack.h"
#include "game/game.h"
#include "game/player.h"
#include "game/send.h"
#include "objects/item.h"
#include "objects/projectile.h"
#include "objects/weapons.h"
#include "objects/wire.h"
#include "world/particles.h"

namespace zk {

namespace {

constexpr int kMaxThrow = 385;

bool grenade_is_local(const Tpl& p) { return e_player && e_player.get() == &p; }

// Thrown by hand and counted against the carried stack (the snowball is
// thrown by hand but checked like a launcher).
bool counted_throw(int t) {
    switch (t) {
        case 51: case 52: case 53: case 54: case 72: case 73: case 76: case 86: case 89: return true;
        default: return false;
    }
}
// What may be thrown or launched at all: only these have a flight.
bool throwable(int t) { return counted_throw(t) || t == 75 || (t >= 47 && t <= 49); }

void reset_timer(const std::shared_ptr<Ttimer>& t, int32_t delay) {
    if (t) t->reset(delay);
}

// The distance the thrower aims at: a bot at its target, a client with the
// fixed-throw option 225, else by the mouse's offset from the view's centre.
int aimed_distance(const Tpl& p) {
    if (p.bot == 1) {
        auto target = Tpl::get(p.ai_target);
        if (!target) return 225;
        const double dx = static_cast<double>(target->x) - p.x, dy = static_cast<double>(target->y) - p.y;
        return static_cast<int>(std::min(std::trunc(std::sqrt(dx * dx + dy * dy)), double(kMaxThrow)));
    }
    if (set_grenademode != 0) return 225;
    const double dx = std::trunc(425.0 - in_gmx), dy = std::trunc(240.0 - in_gmy);
    const double dx2 = std::abs(dx) >= 425 ? 180625.0 : dx * dx;
    const double dy2 = std::abs(dy) >= 240 ? 57600.0 : dy * dy;
    return static_cast<int>(std::min(std::trunc(std::sqrt(dx2 + dy2)) - 12.0, double(kMaxThrow)));
}

// A start point further than 32 units from the thrower becomes his position.
void near_thrower(const Tpl& p, int& x, int& y) {
    if (std::abs(static_cast<double>(x) - p.x) > 32 || std::abs(static_cast<double>(y) - p.y) > 32) {
        x = static_cast<int>(p.x);
        y = static_cast<int>(p.y);
    }
}

// Whether the throw may happen, with the server's corrections of the start
// point and the distance.
bool throw_allowed(Tpl& p, int t, int& x, int& y, int& d) {
    const bool server = e_server == 1;
    if (counted_throw(t)) {
        if (!server) return true;
        // He need not hold it, but must carry one.
        if (Titem::counttypeatplayer(p.id, t) < 1 || Titem::counttypeammoinatplayer(p.id, t) < 1) return false;
        d = std::min(d, weapon_range[t]);
        near_thrower(p, x, y);
        return true;
    }
    if (grenade_is_local(p) || p.bot == 1) {
        if (!p.weapon) return false;
        if (p.weapon->ammoin < 1) {
            if (p.reload <= 0) {
                sfx(sfx_w_empty, 0, p.x, p.y, 1.0f);
                reset_timer(p.firetimer, 1000);
            }
            return false;
        }
        return true;
    }
    if (!server) return true;
    // A shot a little early is the client's clock, not a faster weapon.
    if (!p.weapon || p.weapon->ammoin < 1 || !p.getweapon(t)) return false;
    if (p.firetimer && p.firetimer->elapsed() < -100) return false;
    near_thrower(p, x, y);
    d = std::min(d, weapon_range[t]);
    return true;
}

// What the throw costs: a round and the fire delay of a launcher, or one
// unit of the carried stack.
void pay_throw(Tpl& p, int t, Tpro& pro) {
    if (!counted_throw(t) && t != 75) {
        if (!p.weapon) return;
        // The rocket's launch lights up the air behind the launcher.
        if (t == 47) {
            const double back = static_cast<double>(pro.dir) * std::numbers::pi / 180.0;
            Tp::CreateLight(static_cast<int>(p.x - std::sin(back) * 10), static_cast<int>(p.y + std::cos(back) * 10),
                            255, 200, 0, 120, 10);
        }
        if (t == 47 && weapon_recoil[47] > 0)
            p.recoil = static_cast<float>(weapon_recoil[47]) + static_cast<float>(Rnd(0.0, 1.0));
        pro.rot = pro.dir;
        sfx(weapon_sfx[t], 0, p.x, p.y, 1.0f);
        reset_timer(p.firetimer, weapon_freq[t] * 39);
        if (p.getammo() > 0) p.decammo();
        if (e_server != 1 && grenade_is_local(p) && p.weapon && p.weapon->ammoin < 1 && p.weapon->ammo > 0)
            game_reload(p.id, 1, 1);
        return;
    }
    p.knifeslash = 8.0f;
    sfx(sfx_w_knife_slash, 0, p.x, p.y, 1.0f);
    reset_timer(p.firetimer, 1000);
    Titem::removeone(p.id, t);
    // A thrown grenade calls out "fire in the hole" on the thrower's own screen.
    if (t != 75 && t != 86 && t != 89 && e_player &&
        (p.id == 0 || game_message_submit(p.id, e_player->id, 3, u"12") == 1))
        game_message(p.id, 3, u"12", 0, 0);
}

}  // namespace

void game_weapon_grenade(Tpl& p, int direct) {
    if (!p.weapon) return;
    if ((e_server == 1 || grenade_is_local(p)) && p.reload > 0) return;
    if (p.firetimer && p.firetimer->elapsed() < 0) return;
    const int t = p.weapon->typ;
    if (!weapon_valid(t)) return;
    const int d = counted_throw(t) || t == 49 ? aimed_distance(p) : std::min(weapon_range[t], kMaxThrow);
    const double r = static_cast<double>(p.rot) * std::numbers::pi / 180.0;
    const int x = static_cast<int>(std::trunc(p.x + std::sin(r) * 10.0));
    const int y = static_cast<int>(std::trunc(p.y - std::cos(r) * 10.0));
    game_weapon_grenade_net(p, t, x, y, d, direct, p.rot);
}

void game_weapon_grenade_net(Tpl& p, int t, int x, int y, int d, int direct, float a) {
    if (p.team < 1 || p.health < 1) return;
    // A peer may name any type; only those with a flight become projectiles.
    if (!weapon_valid(t) || (e_server == 1 && !throwable(t))) return;
    d = std::max(d, 0);
    if (!throw_allowed(p, t, x, y, d)) return;

    auto pro = Tpro::add(-1, t, p.id);
    if (pro->id < 1) {
        // All of the thrower's projectile ids are taken.
        Tpro::list.remove(pro);
        return;
    }
    pro->x = static_cast<float>(x);
    pro->y = static_cast<float>(y);
    pro->dir = a;
    pro->flydist = static_cast<float>(std::min(d, kMaxThrow));
    pay_throw(p, t, *pro);
    if (direct != 1) return;

    const uint16_t angle = static_cast<uint16_t>(RotationFromFloatToShort(pro->dir) & 0xFFFF);
    const uint16_t px = wire_raw(pro->x), py = wire_raw(pro->y);
    const uint16_t dist = static_cast<uint16_t>(pro->flydist);
    const int id = p.id;
    if (e_server != 1) {
        send_server(
            [&](Tudp_p& k) {
                k.wbyte(27);
                k.wbyte(static_cast<uint8_t>(t));
                k.wshort(px);
                k.wshort(py);
                k.wshort(angle);
                k.wshort(dist);
            },
            1);
        return;
    }
    send_joined(
        [&](Tudp_p& k) {
            k.wbyte(27);
            k.wbyte(static_cast<uint8_t>(id));
            k.wbyte(static_cast<uint8_t>(t));
            k.wshort(px);
            k.wshort(py);
            k.wshort(angle);
            k.wshort(dist);
        },
        1, 0, id);
    hook_run(HOOK_ATTACK, id);
}

}  // namespace zk
