// One world tick of the server: the per-frame passes of the entities,
// dynamic objects, projectiles, items, hostages and players in a fixed
// order; the order decides which object sees which already moved.
#include "world/world_tick.h"

#include "core/state.h"
#include "world/above.h"
#include "world/entity.h"
#include "world/fow.h"
#include "world/particles.h"
#include "world/player.h"
#include "world/trigger.h"

namespace zk {

void dedicated_draw() {
    // A client sees the world through its own fog, computed before the
    // entities reveal their tiles in it.
    fow_update();
    // Entities whose objects were destroyed since the last tick fire now.
    Ted::update();
    if (Te::level0 > 0) Te::draw(640, 480, 0, 0);
    objects_draw_ground();
    if (Te::level1 > 0) Te::draw(640, 480, 1, 0);
    hostages_draw();
    Tpl::drawAll();
    objects_draw_flying();
    Te::draw(640, 480, 2, 0);
    if (t100_over == 1) Tp::freeall();
}

}  // namespace zk
