// World set-up at start-up.
#pragma once

namespace zk {

// Start-up step 6: the first group of tile tables (per-tile arrays at 0 x 0,
// the background colour).
void map_tables_create();
// Start-up step 16: the tile mode tables, the entity type table and the
// particle layers.
void world_tables_setup();

}  // namespace zk
