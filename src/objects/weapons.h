// The weapon and item table and the building tables.
#pragma once

#include "core/array.h"
#include "core/text.h"

namespace zk {

// Creates the per-type arrays of the weapon and item table (100 entries each).
void weapons_create_arrays();
// Fills the weapon and item table.
void weapons_setup();
// Builds the building tables, then their set-up, and the NPC health table.
void do_setup();
// Applies sys/weapons.cfg and sys/weapons_recoil.cfg to the weapon table.
void weapons_loadValuesFromFile();

}  // namespace zk

namespace zk {

// Columns of the weapon and item table read by the world (100 entries once
// created; an empty name marks an unused type).
inline Array<String> weapon_name;
inline Array<int> weapon_slot;
inline Array<int> weapon_ammo;
inline Array<int> weapon_ammoin;

}  // namespace zk
