#include "world/world.h"

#include "world/customtile.h"
#include "world/entity.h"
#include "world/mapfile.h"
#include "world/particles.h"
#include "world/tiles.h"
#include "world/tilefx.h"
#include "world/trigger.h"

namespace zk {

void world_tables_setup() {
    map_modes_create();
    entity_types_setup();
    particles_create();
}

void world_clear() {
    Te::freeall();
    Tcustomtile::list.clear();
    Tcustomtile::batch.clear();
    Tee::freeall();
    Ted::freeall();
    Tp::freeall();
    Ttilefx::freeall();
    map_buffer_map = map_buffer_tileset = map_buffer_bg = map_buffer_briefing = map_buffer_lua = nullptr;
}

}  // namespace zk
