// The attacks that are neither firearms nor throws: the melee strike (one
// short hit-scan line in the facing direction), the portal gun (an orange or
// a blue portal on a free floor tile the shooter sees) and the detonation of
// a player's satchel charges.
#include <cmath>
#include <numbers>
#include <vector>

#include "core/events.h"
#include "core/frameclock.h"
#include "core/media.h"
#include "core/random.h"
#include "core/state.h"
#include "game/attack.h"
#include "game/game.h"
#include "game/send.h"
#include "objects/dynobject.h"
#include "objects/item.h"
#include "objects/projectile.h"
#include "objects/weapons.h"
#include "world/particles.h"
#include "world/tiles.h"

namespace zk {

namespace {

constexpr int kChainsaw = 85;
constexpr int kPortalGun = 88;
constexpr int kSatchel = 89;
constexpr int kOrangePortal = 22, kBluePortal = 23;
// How far from the shooter a portal may be placed, per axis (inclusive).
constexpr double kPortalReachX = 457, kPortalReachY = 272;

bool melee_is_local(const Tpl& p) { return e_player && e_player.get() == &p; }
double rad(float degrees) { return static_cast<double>(degrees) * std::numbers::pi / 180.0; }

// The tile of a portal shot, or false when no portal may stand there. The
// distance box comes before any tile or line work: the point is a peer's.
bool portal_tile(const Tpl& p, int x, int y, int& tx, int& ty) {
    if (std::fabs(static_cast<double>(p.x) - x) > kPortalReachX) return false;
    if (std::fabs(static_cast<double>(p.y) - y) > kPortalReachY) return false;
    if (x <= -32 || y <= -32) return false;
    if (game_freeline(0, p.x, p.y, static_cast<float>(x), static_cast<float>(y), 2.0f) != 1) return false;
    tx = x / 32;  // toward zero: -31..31 is column 0
    ty = y / 32;
    if (!map_in_bounds(tx, ty)) return false;
    const int m = map_mode(tx, ty);
    if (!map_tls_wlkbl.valid(m) || map_tls_wlkbl[m] != 1 || m == 15) return false;
    if (Tdo::getatpos(tx, ty, -1)) return false;
    return Tdo::checkentity(tx, ty) == 1 && Tdo::checkareaentity(tx, ty, 1) == 1;
}

// The shot's recoil, muzzle flash and sound, on both sides.
void portal_effects(Tpl& p, int action) {
    if (weapon_recoil[kPortalGun] > 0)
        p.recoil = static_cast<float>(weapon_recoil[kPortalGun]) + static_cast<float>(Rnd(0.0, 1.0));
    const double a = rad(p.rot);
    if (auto fx = Tp::Create(29, p.x + static_cast<float>(std::sin(a) * 24), p.y - static_cast<float>(std::cos(a) * 24), 5)) {
        if (action == 1) fx->set_col(200, 100, 0);
        else fx->set_col(50, 100, 255);
    }
    sfx(weapon_sfx[kPortalGun], 0, p.x, p.y, 1);
}

}  // namespace

void game_weapon_melee(Tpl& p, int direct, int mode) {
    p.reload = 0;
    if (!p.weapon || !weapon_valid(p.weapon->typ)) return;
    // A strike announced by the server is replayed whatever our timer says.
    if ((e_server == 1 || melee_is_local(p)) && p.firetimer && p.firetimer->elapsed() < 0) return;
    const int t = p.weapon->typ;
    const int id = p.id;
    if (p.firetimer) p.firetimer->reset(weapon_freq[t] * 39);
    if (t == kChainsaw) {
        sfx(weapon_sfx[t], 0, p.x, p.y, 1);
        p.shoot(mode, 0, -1, t, 0, 0, 0);
        const double a = rad(p.rot);
        Tp::Create(3, p.x + static_cast<float>(std::sin(a) * 10 + Rand(-2, 2)),
                   p.y - static_cast<float>(std::cos(a) * 10 + Rand(-2, 2)), 5);
    } else {
        p.knifeslash = 8.0f;
        sfx(weapon_sfx[t], 0, p.x, p.y, 1);
        p.shoot(mode, 0, -1, t, 0, 0, 0);
        if (auto fx = Tp::Create(13, p.x, p.y, 5)) fx->rot = p.rot;
    }
    // The strike's hooks may have removed him.
    if (Tpl::get(id).get() != &p) return;
    if (e_server == 1) {
        // Melee strikes have no spread: the index sent is the one of his last
        // firearm shot.
        send_joined(
            [&](Tudp_p& k) {
                k.wbyte(7);
                k.wbyte(static_cast<uint8_t>(id));
                k.wbyte(static_cast<uint8_t>(p.net_random));
            },
            0, 0, id);
        hook_run(HOOK_ATTACK, id);
    } else if (direct == 1) {
        send_server(
            [&](Tudp_p& k) {
                k.wbyte(7);
                k.wbyte(static_cast<uint8_t>(p.net_random));
            },
            0);
    }
}

void game_weapon_portalgun(int id, int action, int x, int y, int direct) {
    auto p = Tpl::get(id);
    if (!p || p->health <= 0 || p->team <= 0 || !p->getweapon(kPortalGun)) return;
    if (e_server != 1) {
        if (direct == 1) {
            send_server(
                [&](Tudp_p& k) {
                    k.wbyte(50);
                    k.wbyte(static_cast<uint8_t>(action));
                    k.wint(x);
                    k.wint(y);
                },
                1);
            return;
        }
        portal_effects(*p, action);
        return;
    }
    const int typ = action == 1 ? kOrangePortal : action == 2 ? kBluePortal : 0;
    if (typ != 0) {
        std::vector<int> old;
        for (const auto& o : Tdo::list)
            if (o->player == id && o->typ == typ) old.push_back(o->id);
        for (const int o : old) Tdo::kill(o, 0);
        // The kills' hooks may have removed him.
        if (!(p = Tpl::get(id))) return;
        int tx = 0, ty = 0;
        if (portal_tile(*p, x, y, tx, ty)) Tdo::spawn(-1, typ, tx * 32, ty * 32, static_cast<float>(Rand(1, 360)), 0, p->team, id, 1);
    }
    send_joined([&](Tudp_p& k) {
        k.wbyte(50);
        k.wbyte(static_cast<uint8_t>(id));
        k.wbyte(static_cast<uint8_t>(action));
        k.wint(x);
        k.wint(y);
    });
    if (action == 1) hook_run(HOOK_ATTACK, id);
    else hook_run(HOOK_ATTACK2, id, 0);
    if ((p = Tpl::get(id))) portal_effects(*p, action);
}

void game_weapon_impulse(int id, int typ, int direct) {
    if (e_server != 1) {
        if (direct == 1)
            send_server(
                [&](Tudp_p& k) {
                    k.wbyte(56);
                    k.wbyte(static_cast<uint8_t>(typ));
                },
                1);
        return;
    }
    if (typ == kSatchel) {
        // Each explosion may end other projectiles: the lists are walked for
        // ids first.
        for (auto* list : {&Tpro::list, &Tpro::glist}) {
            std::vector<int> mine;
            for (const auto& pro : *list)
                if (pro->typ == kSatchel && pro->player == id) mine.push_back(pro->id);
            for (const int pro : mine) Tpro::remove(pro, id);
        }
    }
    send_joined([&](Tudp_p& k) {
        k.wbyte(56);
        k.wbyte(static_cast<uint8_t>(id));
        k.wbyte(static_cast<uint8_t>(typ));
    });
}

}  // namespace zk
