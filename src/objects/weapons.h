// The weapon and item table: one row per item type, held in parallel arrays
// indexed by type id 0..99, and the building tables.
#pragma once

#include <memory>

#include "console/above.h"
#include "core/array.h"
#include "core/bank.h"
#include "core/text.h"

namespace zk {

struct TResGfx;
struct TResSfx;

// Creates the per-type arrays of the weapon and item table (100 entries each).
void weapons_create_arrays();
// Fills the weapon and item table from its built-in rows.
void weapons_setup();
// The recoil defaults, written before the rows.
void weapons_setup_recoil_deprecated();
// Finishes one entry: the set-up name, the client resources, the top speed.
void weapon_setupstuff(int index);
// Builds the building tables, then their set-up, and the NPC health table.
void do_setup();
// Client: applies `weaponDataCompressed` to the table.
void weapons_loadValuesFromCompressedBank();
// Writes weapons_exported.cfg: a value file of the current values.
void weapons_exportCfg();
// Writes inc/weapondata.php below `folder`, a data file for a web page.
void weapons_exportForWebsite(StringView folder);
// Client: the weapons' dropped, menu and buy images and reload sounds load
// again when next needed.
void weapons_forceReload();
// Client: fills missing weapon images from the others and reports skins too
// large to be fair.
void weapons_verify();

// The fire delay and recoil values of every primary and secondary type, five
// bytes per type (id, recoil accuracy, recovery, attack, fire delay), and the
// same as a compressed bank, which clients receive.
inline Bank weaponData;
inline std::shared_ptr<Bank> weaponDataCompressed;

// Number of type ids (0..99); 0 stands for no type.
inline int weapon_count = 100;

// The slot of a type, 0 for anything that is not a type.
int weapon_slotof(int typ);
// A name reduced for comparison: blanks, "-" and "." removed, lower case
// ("Mac 10" gives mac10, "Kevlar+Helm" kevlar+helm).
String weapon_basename(StringView name);

// The columns (see the table in weapons.cpp).
inline Array<String> weapon_name, weapon_iname;
inline Array<int> weapon_slot, weapon_subslot, weapon_price, weapon_damage, weapon_damage_z1, weapon_damage_z2,
    weapon_freq, weapon_reload, weapon_byround, weapon_ammoin, weapon_ammo, weapon_range, weapon_disp, weapon_recoil,
    weapon_specialfunction, weapon_offset, weapon_recoil_accuracy, weapon_recoil_recover, weapon_recoil_attack,
    weapon_frame, weapon_frame_dropped;
inline Array<float> weapon_speed;
inline Array<std::shared_ptr<TResSfx>> weapon_sfx, weapon_sfx_clipout, weapon_sfx_clipin, weapon_sfx_roundin;
inline Array<std::shared_ptr<TResGfx>> weapon_img, weapon_img_d, weapon_img_m, weapon_img_k;
// The largest `weapon_speed` of the table (the movement checks read it).
inline float weapon_topspeed = 0;

}  // namespace zk
