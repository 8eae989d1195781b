// The delayed bullets of bursts.
#include "objects/burstfire.h"

#include <cmath>
#include <memory>

#include "core/frameclock.h"
#include "core/random.h"
#include "objects/above.h"
#include "objects/item.h"
#include "objects/step.h"
#include "world/player.h"

namespace zk {

namespace {

// Casting a float outside int range is undefined, so the damage is clamped first; 2147483520 is
// the largest float below 2^31. NaN and infinities become 0.
int damage_of(float d) {
    if (!std::isfinite(d)) return 0;
    return static_cast<int>(std::fmax(-2147483648.0f, std::fmin(d, 2147483520.0f)));
}

}  // namespace

void burstFire::Create(Tpl& shooter, int style, float angle, float damage, float time) {
    auto b = std::make_shared<burstFire>();
    b->p = shooter.id;
    // The weak reference is set only if Tpl::get returns this very record. Otherwise it stays
    // empty and Update drops the bullet on its next pass.
    if (auto listed = Tpl::get(shooter.id); listed.get() == &shooter) b->shooter = listed;
    b->style = style;
    b->angle = angle;
    b->damage = damage;
    b->time = time;
    b->wpn = shooter.weapon ? shooter.weapon->typ : 0;
    b->starttime = MilliSecs();
    list.add(b);
}

void burstFire::Update() {
    const int32_t now = MilliSecs();
    for (auto it = list.begin(); it != list.end(); ++it) {
        auto b = *it;
        auto p = Tpl::get(b->p);
        if (p != b->shooter.lock()) p = nullptr;  // he left; the id may be another's now
        if (!p || !p->weapon || p->weapon->typ != b->wpn) {
            list.remove(it.link());
            continue;
        }
        // The comparison is strict: with a time of 100, the bullet waits until 101 ms have passed.
        if (!(static_cast<float>(ms_difference(now, b->starttime)) > b->time)) continue;
        // Taken out before the shot, so a bullet fires at most once; one that comes due with no
        // ammunition is dropped, not held back.
        list.remove(it.link());
        if (p->getammo() <= 0) continue;
        const int r = Rand(-5, 5);
        p->shoot_recoil(b->style, b->angle - 10 + static_cast<float>(r), damage_of(b->damage), -1, 0);
        // The bullet's hooks may have removed the shooter.
        if (Tpl::get(b->p) != p) continue;
        game_weapon_firearm_sfx(*p);
        p->decammo();
    }
}

void game_step_burstfire() { burstFire::Update(); }

}  // namespace zk
