// The three entry points of every attack: the checks every attack passes and
// the dispatch by the held item, and the secondary function with its
// announcement (message 8).
#include <cmath>

#include "console/settings.h"
#include "core/events.h"
#include "core/frameclock.h"
#include "core/media.h"
#include "core/state.h"
#include "game/above.h"
#include "game/attack.h"
#include "game/modes.h"
#include "game/session.h"
#include "game/send.h"
#include "objects/item.h"
#include "objects/shoot.h"
#include "objects/weapons.h"
#include "world/particles.h"

namespace zk {

namespace {

bool is_local(const Tpl& p) { return e_player && e_player.get() == &p; }
bool timer_reached(const std::shared_ptr<Ttimer>& t) { return !t || t->elapsed() >= 0; }

// The player when he may attack now, with a held type of the table.
std::shared_ptr<Tpl> attacker(int id) {
    auto p = Tpl::get(id);
    if (!p) return nullptr;
    if (game_phase < 1 || !p->weapon || p->health < 1 || p->team < 1 || p->team > 3) return nullptr;
    // A held type outside the table does nothing.
    if (!weapon_valid(p->weapon->typ)) return nullptr;
    return p;
}

// Steps shared by both primary entry points, after the checks.
void attack_start(Tpl& p) {
    p.net_idletimer = 0;
    if (p.weapon->typ != 55) game_cancelprocess(p);
}

bool firearm_type(int t) { return (t >= 1 && t <= 40) || (t >= 90 && t <= 100); }
int firearm_mode(int t) { return t == 92 ? SHOT_LIGHTNING : t == 21 ? SHOT_TMP : SHOT_BULLET; }

// Every held item that is not a firearm (melee, mines, laser, flamethrower,
// launchers, the bomb, the portal gun, throwables).
void attack_other(Tpl& p, int direct) {
    const int t = p.weapon->typ;
    const int slot = weapon_slotof(t);
    if (slot == 3) {
        game_weapon_melee(p, direct, 1);
        if (is_local(p) && p.weapon && p.weapon->typ == 74) hud_build_tool(p, 0);
    } else if (t == 77 || t == 87) {
        if (p.reload > 0 || !p.weapon || !timer_reached(p.firetimer)) return;
        game_build(p.id, p.team, t == 77 ? 20 : 21, p.tilex, p.tiley, 0, 0, 0, 0.0f, 1);
        if (p.firetimer) p.firetimer->reset(400);
    } else if (t == 45) {
        game_weapon_firearm(p, direct, SHOT_LASER);
    } else if (t == 46) {
        game_weapon_firearm(p, direct, SHOT_FLAME);
    } else if (t >= 47 && t <= 49) {
        game_weapon_grenade(p, direct);
    } else if (t == 55) {
        game_weapon_bomb(p, 1, direct, 0, 0, 0, 0);
    } else if (t == 88) {
        // Only the local player aims the portal gun here; remote players' portal
        // shots arrive as their own message.
        if (!is_local(p) || !timer_reached(p.firetimer)) return;
        game_weapon_portalgun(p.id, 1, static_cast<int>(in_gmx), static_cast<int>(in_gmy), 1);
        if (p.firetimer) p.firetimer->reset(500);
    } else if (slot == 4 || (slot == 6 && p.weapon->ammoin > 0)) {
        game_weapon_grenade(p, direct);
    }
}

}  // namespace

void game_attack(int id, int direct) {
    auto p = attacker(id);
    if (!p) return;
    attack_start(*p);
    if (!p->weapon) return;
    const int t = p->weapon->typ;
    if (firearm_type(t)) game_weapon_firearm(*p, direct, firearm_mode(t));
    else attack_other(*p, direct);
}

void game_attack_recoil(int id, int direct, float angle) {
    auto p = attacker(id);
    if (!p) return;
    attack_start(*p);
    if (!p->weapon) return;
    const int t = p->weapon->typ;
    if (!firearm_type(t)) {
        attack_other(*p, direct);
        return;
    }
    // A client's own pistol does not fire on its own: only a press of the
    // attack key in this very frame fires it.
    if (t <= 9 && e_server != 1 && is_local(*p) && attack_key_state() != 1) return;
    if (direct == 1) {
        // Bots and local players aim with their rotation; on the server a
        // client's angle is taken as sent, and kept for his buffered shots.
        if (e_server != 1 || is_local(*p) || p->bot != 0) {
            angle = p->rot;
        } else {
            p->fireangle = angle;
            p->fireangle_set = 1;
        }
    }
    game_weapon_firearm_recoil(*p, direct, firearm_mode(t), angle);
}

void game_attack_buffered(int id) {
    auto p = Tpl::get(id);
    if (!p) return;
    if (set_sv_recoil[1] != 0) game_attack_recoil(id, 1, p->fireangle_set ? p->fireangle : p->rot);
    else game_attack(id, 1);
}

void game_attack2(int id, int mode, int direct) {
    auto p = Tpl::get(id);
    if (!p || p->health < 1 || p->team < 1 || p->team > 3 || !p->weapon) return;
    const int t = p->weapon->typ;
    if (!weapon_valid(t)) return;
    auto& item = *p->weapon;
    const int sf = weapon_specialfunction[t];
    if (is_local(*p)) {
        // A held key repeats only the strikes and the portal gun.
        if (in_down_attack2 == 2 && t != 50 && t != 78 && t != 88) return;
        if (direct == 1) {
            if (static_cast<int32_t>(static_cast<uint32_t>(ms) - static_cast<uint32_t>(in_blockmodeswitch)) < 0) return;
            in_blockmodeswitch = ms + 500;
        }
    }

    bool secondary = sf >= 1 || t == 45 || t == 89;
    if (t == 50 || t == 78 || t == 88) secondary = timer_reached(p->firetimer);
    // The wrench's secondary function is the local client's build mode.
    if (t == 74 && is_local(*p)) hud_build_tool(*p, 1);
    if (t == 74 || !secondary) return;
    if (e_server != 1 && is_local(*p) && (p->reload > 0 || p->proc != 0)) return;

    int announce;
    if (direct == 1) {
        if (sf == 1 || sf == 10 || sf == 20) item.mode = item.mode == 0 ? 1 : 0;
        else if (sf == 2) item.mode = item.mode >= 2 ? 0 : item.mode + 1;
        if (t == 45) item.mode = item.mode >= 3 ? 0 : item.mode + 1;
        announce = item.mode;
    } else {
        if (mode != item.mode) item.mode = mode;
        announce = mode;
    }

    if ((t == 50 || t == 78) && (direct == 1 || !is_local(*p))) {
        p->knifeslash = 8.0f;
        p->shoot(SHOT_MELEE, 0, weapon_damage_z1[t], -1, t == 78 ? 2 : 0, 0, 0);
        if (Tpl::get(id) != p) return;  // the strike's hooks removed him
        sfx(weapon_sfx[t], 0, p->x, p->y, 1);
        if (p->firetimer) p->firetimer->reset(1200);
        if (auto fx = Tp::Create(13, p->x, p->y, 5)) fx->rot = p->rot;
        if (is_local(*p)) in_blockmodeswitch = ms + 1200;
    }
    if (is_local(*p) && direct == 1) {
        if (t == 88) {
            if (p->firetimer) p->firetimer->reset(500);
            game_weapon_portalgun(id, 2, static_cast<int>(in_gmx), static_cast<int>(in_gmy), 1);
            return;
        }
        if (t == 89) {
            if (p->firetimer) p->firetimer->reset(200);
            game_weapon_impulse(id, 89, 1);
            return;
        }
    }

    if (e_server != 1) {
        if (direct == 1)
            send_server(
                [&](Tudp_p& k) {
                    k.wbyte(8);
                    k.wbyte(static_cast<uint8_t>(announce));
                },
                1);
        return;
    }
    send_joined([&](Tudp_p& k) {
        k.wbyte(8);
        k.wbyte(static_cast<uint8_t>(id));
        k.wbyte(static_cast<uint8_t>(announce));
    });
    hook_run(HOOK_ATTACK2, id, announce);
}

}  // namespace zk
