/*
 * Runs the three table builders of one start-up step, in order.
 */
#include "world/world.h"

#include "world/entity.h"
#include "world/particles.h"
#include "world/tiles.h"

namespace zk {

void world_tables_setup() {
    map_modes_create();
    entity_types_setup();
    particles_create();
}

}  // namespace zk
