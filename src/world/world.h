// World set-up at start-up and the world's part of clearing a match.
#pragma once

namespace zk {

// Start-up step 6: the first group of tile tables (per-tile arrays at 0 x 0,
// the background colour).
void map_tables_create();
// Start-up step 16: the tile mode tables, the entity type table and the
// particle layers.
void world_tables_setup();
// Frees the world of a match before a new map: the entity list, the tile
// change records (without restoring tiles), the entity events, the particles
// and the transfer copies. The game's `clear` calls it.
void world_clear();

}  // namespace zk
