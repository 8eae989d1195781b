// One world tick of the server: the per-frame passes of the entities,
// dynamic objects, projectiles, items, hostages and players in a fixed
// order; the order decides which object sees which already moved.
#include "world/world_tick.h"

#include "core/state.h"
#include "game/player.h"
#include "objects/dynobject.h"
#include "objects/hostage.h"
#include "objects/item.h"
#include "objects/projectile.h"
#include "world/entity.h"
#include "world/particles.h"
#include "world/trigger.h"

namespace zk {

void dedicated_draw() {
    Ted::update();
    if (Te::level0 > 0) Te::draw(640, 480, 0, 0);
    Tdo::hudobjects = 0;
    Tdo::imageCount = 0;
    Tdo::imageCountRendered = 0;
    if (!Tdo::list.empty()) Tdo::draw_ground();
    Tpro::draw_ground(0);
    Tpro::draw_ground(1);
    Tpro::draw_ground(2);
    Tdo::draw_obstacle();
    Titem::draw();
    if (Te::level1 > 0) Te::draw(640, 480, 1, 0);
    Thostage::draw();
    Tpl::drawAll();
    Tpro::draw_flying();
    if (!Tdo::list.empty()) Tdo::draw_wall();
    Te::draw(640, 480, 2, 0);
    if (t100_over == 1) Tp::freeall();
}

}  // namespace zk
