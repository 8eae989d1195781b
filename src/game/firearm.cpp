// Firearms: the fire timer, the buffer of early requests, the magazine, the
// spread every client recomputes from the shared table, and the relay of
// shots as messages 7 (spread index) and 68 (angle).
#include <algorithm>
#include <cmath>

#include "console/settings.h"
#include "core/declared_media.h"
#include "core/events.h"
#include "core/frameclock.h"
#include "core/helpers.h"
#include "core/media.h"
#include "core/random.h"
#include "core/random_table.h"
#include "core/state.h"
#include "game/above.h"
#include "game/attack.h"
#include "game/send.h"
#include "objects/burstfire.h"
#include "objects/item.h"
#include "objects/shoot.h"
#include "objects/weapons.h"

namespace zk {

namespace {

bool firearm_is_local(const Tpl& p) { return e_player && e_player.get() == &p; }
// Still in the game: hooks run by a bullet may have removed him.
bool present(const Tpl& p) { return Tpl::get(p.id).get() == &p; }
bool timer_running(const std::shared_ptr<Ttimer>& t) { return t && t->elapsed() < 0; }
void timer_reset(const std::shared_ptr<Ttimer>& t, int32_t delay) {
    if (t) t->reset(delay);
}

// The held type when it names a row of the table, else 0.
int firearm_held_type(const Tpl& p) { return p.weapon && weapon_valid(p.weapon->typ) ? p.weapon->typ : 0; }

// The fire timer and the magazine: false when no shot is made. An early
// request is buffered when `buffer` is set; an empty weapon clicks once a
// second unless it is being reloaded.
bool shot_allowed(Tpl& p, bool buffer) {
    if (timer_running(p.firetimer)) {
        if (buffer) p.firebuffer = std::min(p.firebuffer + 1, 5);
        return false;
    }
    if (p.getammo() < 1) {
        if (p.reload > 0) return false;
        sfx(sfx_w_empty, 0, p.x, p.y, 1);
        timer_reset(p.firetimer, 1000);
        return false;
    }
    return true;
}

// A shot interrupts a reload; the attack sound and the recoil.
void shot_start(Tpl& p, int t) {
    p.reload = 0;
    game_weapon_firearm_sfx(p);
    if (weapon_recoil[t] > 0) p.recoil = static_cast<float>(weapon_recoil[t]) + static_cast<float>(Rnd(0.0, 1.0));
}

// The burst's damage: the first zoom column when set, else 65 % of the damage.
int burst_damage(int t) {
    return weapon_damage_z1[t] > 0 ? weapon_damage_z1[t]
                                   : static_cast<int>(std::trunc(static_cast<double>(weapon_damage[t]) * 0.65));
}

// The own player's empty magazine reloads at once. A round-by-round weapon
// whose trigger is still held is held back as well (`reloadblock`), so that
// a held trigger does not fire each shell as it is loaded.
void automatic_reload(Tpl& p, int delay) {
    if (!firearm_is_local(p) || p.getammo() > 0 || !p.weapon) return;
    if (p.weapon->ammo <= 0 && set_sv_infammo[1] != 1) return;
    if (weapon_byround[firearm_held_type(p)] != 0 && gui_mouse_primary_down() != 0) {
        timer_reset(p.firetimer, delay);
        p.reloadblock = ms;
    }
    game_reload(p.id, 1, 1);
}

// Letting go of the trigger frees a round-by-round weapon that the automatic
// reload held back, once a fire delay has passed since, and only within the
// 2000 ms the hold lasts.
void release_reload_block(Tpl& p) {
    const int t = firearm_held_type(p);
    if (p.reloadblock == 0 || t == 0 || weapon_byround[t] == 0 || !p.firetimer) return;
    if (gui_mouse_primary_clicks() != 0) return;
    const int32_t since = ms_difference(ms, p.reloadblock);
    if (ms_difference(ms, p.firetimer->time) + 2000 < weapon_freq[t] * 39 || since >= 1881) return;
    p.firetimer->reset(0);
    p.reloadblock = 0;
}

}  // namespace

int Tpl::getammo() const {
    if (!weapon) return 0;
    if (weapon_valid(weapon->typ) && weapon_ammo[weapon->typ] == -1) return 1;
    return weapon->ammoin;
}

void Tpl::decammo() {
    if (weapon && weapon->ammoin > 0) --weapon->ammoin;
}

int shot_spread(int index, int disp, int left, int right) {
    const int u = 2 * disp > 0 ? 2 * disp : 1;
    const int f = left > 0 ? left : 1, g = right > 0 ? right : 1;
    return TRandom::GetNumber(index, u) - disp - TRandom::GetNumber(index, f) + TRandom::GetNumber(index, g);
}

void Tpl::shoot(int mode, int offset, int damage, int typ, int reach, int left, int right) {
    Tshoot::c_usecustom = 0;
    const int d = weapon && weapon_valid(weapon->typ) ? weapon_disp[weapon->typ] : 0;
    if (random < 1) random = 1;
    const float angle = rot + static_cast<float>(offset) + static_cast<float>(shot_spread(random, d, left, right));
    Tshoot::Shoot(this, nullptr, x, y, angle, mode, damage, typ, reach, offset);
    if (e_server == 1) roundStats->IncValue(u"Shoots", 1);
    random = (random + 1) % 200;
}

void Tpl::shoot_recoil(int mode, float angle, int damage, int typ, int reach) {
    Tshoot::c_usecustom = 0;
    Tshoot::Shoot(this, nullptr, x, y, angle, mode, damage, typ, reach, 0);
    if (e_server == 1) roundStats->IncValue(u"Shoots", 1);
}

void game_weapon_firearm_sfx(Tpl& p) {
    const int t = firearm_held_type(p);
    if (t == 0) return;
    if (weapon_specialfunction[t] == 20 && p.weapon->mode != 0) {
        if (t == 1) sfx(sfx_w_usp_silenced, 100, p.x, p.y, 1);
        else if (t == 32) sfx(sfx_w_m4a1_silenced, 100, p.x, p.y, 1);
        return;
    }
    sfx(weapon_sfx[t], 0, p.x, p.y, 1);
}

void game_weapon_firearm(Tpl& p, int direct, int s) {
    p.net_random = p.random;
    const int t = firearm_held_type(p);
    if (t == 0) return;
    const bool local = firearm_is_local(p);
    if (local && e_server != 1) release_reload_block(p);
    // A hosting process's own player is not buffered: his early shot is lost.
    // A client replays another player's shot whatever its copies say.
    if ((e_server == 1 || local) && !shot_allowed(p, e_server == 1 && !local)) return;
    shot_start(p, t);

    const int sf = weapon_specialfunction[t];
    const int mode = p.weapon->mode;
    auto bullet = [&](int m, int o, int dmg, int left, int right) {
        p.shoot(m, o, dmg, -1, 0, left, right);
        return present(p);
    };
    if (sf == 10 && mode != 0) {
        const int d = burst_damage(t);
        if (bullet(s, 0, d, 5, 5)) {
            p.decammo();
            if (p.getammo() > 0 && bullet(s, 0, d, 15, 0)) {
                p.decammo();
                if (p.getammo() > 0 && bullet(s, 0, d, 0, 15)) p.decammo();
            }
        }
    } else if (sf == 20) {
        if (s == SHOT_BULLET && mode == 1) s = SHOT_TMP;
        bullet(s, 0, mode == 1 && weapon_damage_z1[t] > 0 ? weapon_damage_z1[t] : -1, 0, 0);
        p.decammo();
    } else if (sf == 1 && mode == 1) {
        bullet(s, 0, weapon_damage_z1[t], 0, 0);
        p.decammo();
    } else if (sf == 2 && (mode == 1 || mode == 2)) {
        bullet(s, 0, mode == 1 ? weapon_damage_z1[t] : weapon_damage_z2[t], 0, 0);
        p.decammo();
    } else if (t == 10 || t == 11) {
        for (int o : {0, -5, 5, -9, 9})
            if (!bullet(s, o, -1, 0, 0)) break;
        p.decammo();
    } else {
        bullet(s, 0, -1, 0, 0);
        p.decammo();
    }
    if (!present(p) && (e_server == 1 || local)) return;

    if (p.weapon && weapon_valid(p.weapon->typ)) timer_reset(p.firetimer, weapon_freq[p.weapon->typ] * 39);
    if (e_server == 1) {
        const int id = p.id, index = p.net_random;
        send_joined(
            [&](Tudp_p& k) {
                k.wbyte(7);
                k.wbyte(static_cast<uint8_t>(id));
                k.wbyte(static_cast<uint8_t>(index));
            },
            0, 0, id);
        hook_run(HOOK_ATTACK, id);
        if (local) automatic_reload(p, weapon_freq[t] * 39);
    } else if (direct == 1) {
        const int index = p.net_random;
        send_server(
            [&](Tudp_p& k) {
                k.wbyte(7);
                k.wbyte(static_cast<uint8_t>(index));
            },
            0);
        automatic_reload(p, 2000);
    }
}

void game_weapon_firearm_recoil(Tpl& p, int direct, int s, float a) {
    const int t = firearm_held_type(p);
    if (t == 0) return;
    const bool local = firearm_is_local(p);
    if (local && e_server != 1) release_reload_block(p);
    if ((e_server == 1 || local) && !shot_allowed(p, e_server == 1)) return;
    shot_start(p, t);

    const int sf = weapon_specialfunction[t];
    const int mode = p.weapon->mode;
    const bool burst = sf == 10 && mode != 0;
    auto bullet = [&](int m, float angle, int dmg) {
        p.shoot_recoil(m, angle, dmg, -1, 0);
        return present(p);
    };
    if (burst) {
        const int d = burst_damage(t);
        if (bullet(s, a, d)) {
            p.decammo();
            const int r1 = Rand(-5, 5), r2 = Rand(-5, 5);
            const bool glock = t <= 9;
            burstFire::Create(p, s, a + 10 + static_cast<float>(r1), static_cast<float>(d), glock ? 100.0f : 75.0f);
            burstFire::Create(p, s, a + 10 - static_cast<float>(r2), static_cast<float>(d), glock ? 200.0f : 150.0f);
        }
    } else if (sf == 20) {
        if (s == SHOT_BULLET && mode == 1) s = SHOT_TMP;
        bullet(s, a, mode == 1 && weapon_damage_z1[t] > 0 ? weapon_damage_z1[t] : -1);
        p.decammo();
    } else if (sf == 1 && mode == 1) {
        bullet(s, a, weapon_damage_z1[t]);
        p.decammo();
    } else if (sf == 2 && (mode == 1 || mode == 2)) {
        bullet(s, a, mode == 1 ? weapon_damage_z1[t] : weapon_damage_z2[t]);
        p.decammo();
    } else if (t == 10 || t == 11) {
        for (int i = 0; i < 5; ++i)
            if (!bullet(s, a + static_cast<float>(Rnd(-15.0, 15.0)), -1)) break;
        p.decammo();
    } else {
        bullet(s, a, -1);
        p.decammo();
    }
    if (!present(p) && (e_server == 1 || local)) return;

    if (p.weapon && weapon_valid(p.weapon->typ)) {
        const double delay = static_cast<double>(weapon_freq[p.weapon->typ]) * 39.0 * (burst ? 3.3 : 1.0);
        timer_reset(p.firetimer, static_cast<int32_t>(std::trunc(delay)));
    }
    const uint16_t fraction = static_cast<uint16_t>(RotationFromFloatToShort(a) & 0xFFFF);
    if (e_server == 1) {
        const int id = p.id;
        send_joined(
            [&](Tudp_p& k) {
                k.wbyte(68);
                k.wbyte(static_cast<uint8_t>(id));
                k.wshort(fraction);
            },
            0, 0, id);
        hook_run(HOOK_ATTACK, id);
    } else if (direct == 1) {
        send_server(
            [&](Tudp_p& k) {
                k.wbyte(68);
                k.wshort(fraction);
            },
            0);
    }
    if (local) automatic_reload(p, 2000);
}

}  // namespace zk
