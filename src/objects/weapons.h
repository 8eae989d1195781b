// The weapon and item table and the building tables.
#pragma once

namespace zk {

// Creates the per-type arrays of the weapon and item table (100 entries each).
void weapons_create_arrays();
// Fills the weapon and item table.
void weapons_setup();
// Builds the building tables, then their set-up, and the NPC health table.
void do_setup();

}  // namespace zk
