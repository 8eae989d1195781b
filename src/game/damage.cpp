// Damage and armour: the one way harm reaches a player, and the assist
// bookkeeping of one life.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "console/settings.h"
#include "core/declared_media.h"
#include "core/events.h"
#include "core/media.h"
#include "core/random.h"
#include "core/state.h"
#include "game/game.h"
#include "game/send.h"
#include "objects/item.h"
#include "objects/weapons.h"

namespace zk {

// Called on the victim. The attacker's round statistics get the amount, and the victim remembers
// it under the attacker's id for getAssist. Ids outside 1 to 32, or without a player, count for
// nothing.
void Tpl::takeDamage(int attacker, int amount) {
    if (attacker < 1 || attacker > 32) return;
    auto a = get(attacker);
    if (!a) return;
    a->roundStats->IncValue(u"DamageGiven", amount);
    // The range check at the top keeps this index within the slots getAssist reads.
    DamageFrom[static_cast<size_t>(attacker)] += amount;
}

// Slot 0 is left alone and nothing happens while assists are off, whereas resetDamageFrom clears
// every slot whatever the setting.
void Tpl::resetDamageTaken() {
    if (set_sv_assist != 1) return;
    std::fill(DamageFrom.begin() + 1, DamageFrom.end(), 0);
}

void Tpl::resetDamageFrom() { DamageFrom.fill(0); }

// Finds the id, other than the killer's, that took the most health from this player, or 0 if that
// is under 42. With killer 3, 60 from player 5 and 41 from player 7, the answer is 5; without
// player 5's share it is 0.
int Tpl::getAssist(int killer) const {
    if (set_sv_assist != 1) return 0;
    int best = 0;
    for (int i = 1; i <= 32; ++i) {
        if (i == killer) continue;
        // The first candidate is taken unconditionally; after that only a strictly larger amount
        // wins, so a tie goes to the lower id.
        if (best == 0 || DamageFrom[static_cast<size_t>(i)] > DamageFrom[static_cast<size_t>(best)]) best = i;
    }
    return best != 0 && DamageFrom[static_cast<size_t>(best)] >= 42 ? best : 0;
}

int Tpl::assistsExist() {
    if (set_sv_assist != 1) return 0;
    for (const auto& p : list)
        if (p->assists > 0) return 1;
    return 0;
}

namespace {

// Limits the value before narrowing, so a 64-bit result outside the int range ends at its nearest
// bound.
int32_t clamp32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Health taken by a special armour (201..206) from a damage; a positive
// damage always costs at least 1.
int64_t special_armour(int armour, int64_t d) {
    // Types not listed in the switch, 206 among them, let the whole damage through. Fractions are
    // cut off: 10 damage costs 7 with 201, and with 205 it gives 0, which the minimum raises to 1.
    int64_t taken = d;
    switch (armour) {
        case 201: taken = static_cast<int64_t>(std::trunc(static_cast<double>(d) * 0.75)); break;
        case 202: case 204: taken = d / 2; break;
        case 203: taken = d / 4; break;
        case 205: taken = static_cast<int64_t>(std::trunc(static_cast<double>(d) * 0.05)); break;
        default: break;
    }
    if (d > 0 && taken < 1) taken = 1;
    return taken;
}

}  // namespace

// On the server this works out the new health and armour, counts the loss, asks the hit hook and
// then either kills or announces the new values. On a client, damage and armour are not a loss but
// the new values themselves.
void game_damage(int victim, int attacker, int damage, int armour, int weapon, int ignore_armour, int object) {
    auto p = Tpl::get(victim);
    if (!p) return;
    if (e_server != 1) {
        // A client takes the values the server sent.
        const bool hurt = damage < p->health || armour < p->armor;
        p->health = damage;
        p->armor = armour;
        if (hurt) sfx(sfx_hit[static_cast<size_t>(Rand(0, 2))], 0, p->x, p->y, 1.0f);
        return;
    }
    // The sums run in 64 bits, so extreme damage can't overflow before the result is clamped.
    const int64_t H = p->health, A = p->armor;
    int64_t d = damage;
    if (gmode_current() == kModeZombies && p->team == 1) {
        d = static_cast<int64_t>(std::trunc(static_cast<double>(damage) * set_sv_zombiedmg));
        // Scaling may cut a small positive damage down to 0; it still has to cost 1.
        if (damage > 0 && d <= 0) d = 1;
    }
    int64_t h2 = H, a2 = A;
    // The share of absorbed damage that still reaches health.
    const double keep = 1.0 - static_cast<double>(set_sv_kevlar);
    // Negative damage skips armour too and so raises health, up to the maximum applied below.
    if (A < 1 || d < 0 || ignore_armour == 1) {
        h2 = H - d;
    } else if (A <= 200) {
        if (d <= A) {
            a2 = A - d;
            // With set_sv_kevlar at 0.5, health 100 and armour 50, a damage of 20 leaves armour 30
            // and health 90.
            h2 = static_cast<int64_t>(std::trunc(static_cast<double>(H) - static_cast<double>(d) * keep));
        } else {
            a2 = 0;
            // Damage beyond the armour hits health in full: under the same settings a damage of 80
            // gives 75 for the absorbed 50, less the other 30, so 45.
            h2 = static_cast<int64_t>(std::trunc(static_cast<double>(H) - static_cast<double>(A) * keep)) - (d - A);
        }
    } else {
        // Special armour isn't worn down; a2 keeps its value.
        h2 = H - special_armour(static_cast<int>(A), d);
    }
    // The inner max keeps the upper bound from falling below the lower one, which clamp requires.
    // It also limits the counted loss to real health: 50 damage at health 20 counts as 20.
    h2 = std::clamp<int64_t>(h2, 0, std::max<int64_t>(p->maxhealth, 0));
    const int taken = clamp32(H - h2);
    p->roundStats->IncValue(u"DamageTaken", taken);
    p->takeDamage(attacker, taken);
    // A weapon of -1 stands for whatever the attacker holds now, or 0 if there is no attacker or
    // no held weapon.
    if (weapon == -1) {
        auto a = Tpl::get(attacker);
        weapon = a && a->weapon ? a->weapon->typ : 0;
    }
    if (hook_int(HOOK_HIT, victim, attacker, weapon, taken, clamp32(A - a2), damage, object) == 1) return;
    // The hook may have changed or removed the victim.
    p = Tpl::get(victim);
    // A victim already dead after the hook must not be killed a second time.
    if (!p || p->health <= 0) return;
    if (h2 < 1) {
        // Players of team 0 can't die from damage; their health and armour stay as they were.
        if (p->team == 0) return;
        p->health = static_cast<int>(h2);
        p->armor = static_cast<int>(a2);
        game_kill(victim, attacker, 0, weapon, 0, 0, object);
        return;
    }
    p->health = static_cast<int>(h2);
    p->armor = static_cast<int>(a2);
    // Damage from a slot 4 weapon is announced with source 0 instead of the attacker's id. The
    // range test comes first, so weapon_slotof sees only 1 to 99.
    const int source = weapon >= 1 && weapon <= 99 && weapon_slotof(weapon) == 4 ? 0 : attacker;
    const int health = p->health, armor = p->armor;
    send_joined([&](Tudp_p& m) {
        m.wbyte(17);
        m.wbyte(static_cast<uint8_t>(victim));
        m.wbyte(static_cast<uint8_t>(source));
        m.wbyte(static_cast<uint8_t>(health));
        m.wbyte(static_cast<uint8_t>(armor));
    }, 0, 0);
}

}  // namespace zk
