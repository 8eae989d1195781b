// The weapon and item table. Its rows are written here once; `weapons_setup`
// copies them into the per-column arrays at start-up, and only the weapon
// value files and the damage commands change the arrays afterwards.
#include "objects/weapons.h"

#include <cmath>

#include "core/declared_media.h"
#include "core/helpers.h"

namespace zk {

namespace {

// Spreads a constant list of item values over global columns that share the type id as their
// index. Set-up keeps a fixed order: the columns are created if too short, the recoil columns are
// written, the rows are copied, and then each id is finished, which needs its name, slot and speed
// in place. Finishing derives file names from the item name, creates image and sound handles and
// raises the top speed. The remaining functions reduce names, search the name column, or tell
// whether an id is a real type and which slot it has.
struct WeaponRow {
    // Used directly as the index into the columns, so it must stay below 100 and be unique: a
    // second row with the same id would overwrite the first. Gaps such as 7 to 9 are allowed and
    // leave a nameless entry.
    int id;
    const char16_t* name;
    // The rows fill these by position, and neighbours share one type, so two swapped numbers still
    // compile.
    int slot, subslot, price, damage, damage_z1, damage_z2, freq, reload, ammoin, ammo, range, disp;
    float speed;
    // `accuracy` and `attack` are copied by `weapons_setup_recoil_deprecated`, not by the main
    // loop of `weapons_setup`. Recoil recovery has no field, as it is computed there.
    int recoil, specialfunction, byround, offset, accuracy, attack, frame, frame_dropped;
    // The attack sound, a start-up declaration; none for silent types.
    TResSfxRef* sound;
};

// id, name, slot, subslot, price, damage, zoom 1, zoom 2, freq, reload, magazine, reserve, range, spread, speed,
// recoil, special function, round by round, muzzle offset, recoil accuracy, recoil attack, frame, dropped frame,
// attack sound.
const WeaponRow kRows[] = {
    {1, u"USP", 2, 0, 500, 24, 0, 0, 9, 220, 12, 100, 300, 0, 0.5f, 2, 20, 0, 19, 1, 3, 1, 0, &sfx_w_usp},
    {2, u"Glock", 2, 0, 400, 21, 0, 0, 9, 220, 20, 120, 250, 0, 0.5f, 2, 10, 0, 19, 1, 3, 1, 1, &sfx_w_glock18},
    {3, u"Deagle", 2, 0, 650, 34, 0, 0, 13, 210, 7, 35, 300, 0, 0.5f, 4, 0, 0, 19, 1, 6, 2, 2, &sfx_w_deagle},
    {4, u"P228", 2, 0, 600, 22, 0, 0, 9, 270, 13, 53, 300, 0, 0.5f, 2, 0, 0, 19, 1, 4, 1, 3, &sfx_w_p228},
    {5, u"Elite", 2, 0, 1000, 22, 0, 0, 8, 250, 15, 120, 300, 0, 0.5f, 2, 0, 0, 19, 1, 4, 1, 4, &sfx_w_elite},
    {6, u"Five-Seven", 2, 0, 750, 18, 0, 0, 5, 480, 20, 100, 300, 0, 0.5f, 2, 0, 0, 19, 1, 4, 1, 5, &sfx_w_fiveseven},
    {10, u"M3", 1, 0, 1700, 26, 0, 0, 25, 90, 8, 32, 50, 10, 0.0f, 5, 0, 1, 28, 4, 15, 6, 6, &sfx_w_m3},
    {11, u"XM1014", 1, 0, 3000, 14, 0, 0, 7, 70, 7, 32, 30, 13, 0.0f, 5, 0, 1, 28, 4, 10, 6, 7, &sfx_w_xm1014},
    {20, u"MP5", 1, 0, 1500, 13, 0, 0, 3, 230, 30, 120, 300, 2, 0.0f, 1, 0, 0, 22, 1, 0, 4, 8, &sfx_w_mp5},
    {21, u"TMP", 1, 0, 1250, 9, 0, 0, 2, 200, 30, 120, 100, 4, 0.35f, 1, 0, 0, 20, 2, 0, 3, 12, &sfx_w_tmp},
    {22, u"P90", 1, 0, 2350, 11, 0, 0, 2, 350, 50, 100, 300, 3, 0.0f, 1, 0, 0, 22, 0, 0, 5, 10, &sfx_w_p90},
    {23, u"Mac 10", 1, 0, 1400, 9, 0, 0, 2, 340, 30, 90, 100, 4, 0.35f, 1, 0, 0, 20, 1, 0, 3, 11, &sfx_w_mac10},
    {24, u"UMP45", 1, 0, 1700, 15, 0, 0, 4, 350, 25, 90, 300, 3, 0.0f, 1, 0, 0, 22, 0, 0, 4, 9, &sfx_w_ump45},
    {30, u"AK-47", 1, 0, 2500, 22, 0, 0, 3, 275, 30, 90, 300, 3, 0.0f, 2, 0, 0, 26, 0, 1, 8, 13, &sfx_w_ak47},
    {31, u"SG552", 1, 0, 3500, 24, 35, 0, 4, 250, 30, 90, 325, 0, 0.0f, 1, 1, 0, 30, 0, 1, 9, 16, &sfx_w_sg552},
    {32, u"M4A1", 1, 0, 3100, 22, 0, 0, 3, 220, 30, 90, 300, 2, 0.0f, 1, 20, 0, 26, 0, 1, 7, 14, &sfx_w_m4a1},
    {33, u"Aug", 1, 0, 3500, 24, 35, 0, 4, 420, 30, 90, 325, 0, 0.0f, 1, 1, 0, 30, 0, 1, 10, 15, &sfx_w_aug},
    {34, u"Scout", 1, 0, 2750, 45, 50, 100, 20, 180, 10, 60, 350, 0, 0.1f, 2, 2, 0, 30, 0, 1, 10, 19, &sfx_w_scout},
    {35, u"AWP", 1, 0, 4750, 50, 65, 150, 65, 400, 10, 30, 400, 0, -0.5f, 6, 2, 0, 33, 0, 1, 12, 18, &sfx_w_awp},
    {36, u"G3SG1", 1, 0, 5000, 32, 37, 45, 6, 460, 20, 60, 350, 1, -0.3f, 4, 2, 0, 30, 0, 1, 11, 17, &sfx_w_g3sg1},
    {37, u"SG550", 1, 0, 4200, 30, 35, 40, 6, 450, 30, 90, 350, 1, -0.3f, 4, 2, 0, 30, 0, 1, 11, 17, &sfx_w_sg550},
    {38, u"Galil", 1, 0, 2000, 13, 0, 0, 3, 250, 35, 90, 300, 1, 0.0f, 2, 0, 0, 24, 0, 1, 8, 13, &sfx_w_galil},
    {39, u"Famas", 1, 0, 2250, 14, 0, 0, 3, 250, 25, 90, 300, 1, 0.0f, 2, 10, 0, 24, 0, 1, 21, 15, &sfx_w_famas},
    {40, u"M249", 1, 0, 5750, 15, 0, 0, 2, 460, 100, 200, 300, 8, -0.5f, 2, 0, 0, 28, 3, 1, 13, 20, &sfx_w_m249},
    {41, u"Tactical Shield", 1, 0, 1000, 0, 0, 0, 0, 0, 0, 0, 0, 0, -0.2f, 0, 0, 0, 0, 0, 0, 20, 22, nullptr},
    {45, u"Laser", 1, 0, 6500, 1000, 0, 0, 30, 200, 15, 45, 1000, 0, -0.3f, 6, 0, 0, 30, 0, 1, 19, 21, &sfx_w_laser},
    {46, u"Flamethrower", 1, 0, 3200, 30, 0, 0, 3, 200, 100, 200, 55, 0, -0.1f, 0, 0, 0, 25, 0, 1, 19, 21, &sfx_w_flamethrower},
    {47, u"RPG Launcher", 1, 0, 4000, 325, 0, 0, 50, 500, 1, 2, 700, 0, -0.1f, 2, 0, 0, 30, 0, 1, 19, 21, &sfx_w_rocket},
    {48, u"Rocket Launcher", 1, 0, 5500, 70, 0, 0, 20, 300, 20, 60, 700, 0, -0.1f, 2, 0, 0, 30, 0, 1, 19, 21, &sfx_w_rocket},
    {49, u"Grenade Launcher", 1, 0, 5500, 75, 0, 0, 20, 300, 20, 60, 425, 0, -0.1f, 2, 0, 0, 30, 0, 1, 19, 21, &sfx_w_glaunch},
    {50, u"Knife", 3, 0, 0, 45, 90, 0, 8, 0, 0, 0, 7, 0, 0.75f, 0, 0, 0, 25, 5, 0, 0, 0, &sfx_w_knife_slash},
    {51, u"HE", 4, 0, 300, 105, 0, 0, 10, 0, 1, 0, 425, 0, 0.5f, 0, 0, 0, 0, 0, 0, 14, 0, nullptr},
    {52, u"Flashbang", 4, 1, 200, 0, 0, 0, 10, 0, 2, 0, 425, 0, 0.5f, 0, 0, 0, 0, 0, 0, 15, 0, nullptr},
    {53, u"Smoke Grenade", 4, 2, 300, 0, 0, 0, 10, 0, 1, 0, 425, 0, 0.5f, 0, 0, 0, 0, 0, 0, 16, 0, nullptr},
    {54, u"Flare", 4, 3, 150, 0, 0, 0, 10, 0, 1, 0, 425, 0, 0.5f, 0, 0, 0, 0, 0, 0, 17, 0, nullptr},
    {55, u"Bomb", 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.3f, 0, 0, 0, 0, 0, 0, 18, 1, nullptr},
    {56, u"Defuse Kit", 0, 0, 200, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.0f, 0, 0, 0, 0, 0, 0, 0, 2, nullptr},
    {57, u"Kevlar", 0, 0, 650, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.0f, 0, 0, 0, 0, 0, 0, 0, 3, nullptr},
    {58, u"Kevlar+Helm", 0, 0, 1000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.0f, 0, 0, 0, 0, 0, 0, 0, 3, nullptr},
    {59, u"Night Vision", 0, 0, 1250, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.0f, 0, 0, 0, 0, 0, 0, 0, 0, nullptr},
    {60, u"Gas Mask", 0, 0, 250, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.0f, 0, 0, 0, 0, 0, 0, 0, 0, nullptr},
    {61, u"Primary Ammo", 0, 0, 50, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.0f, 0, 0, 0, 0, 0, 0, 0, 0, nullptr},
    {62, u"Secondary Ammo", 0, 0, 50, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.0f, 0, 0, 0, 0, 0, 0, 0, 0, nullptr},
    {63, u"Planted Bomb", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.0f, 0, 0, 0, 0, 0, 0, 0, 0, nullptr},
    {64, u"Medikit", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.0f, 0, 0, 0, 0, 0, 0, 0, 0, nullptr},
    {65, u"Bandage", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.0f, 0, 0, 0, 0, 0, 0, 0, 0, nullptr},
    {66, u"Coins", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.0f, 0, 0, 0, 0, 0, 0, 0, 0, nullptr},
    {67, u"Money", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.0f, 0, 0, 0, 0, 0, 0, 0, 0, nullptr},
    {68, u"Gold", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.0f, 0, 0, 0, 0, 0, 0, 0, 0, nullptr},
    {69, u"Machete", 3, 0, 0, 175, 0, 0, 14, 0, 0, 0, 12, 0, 0.5f, 0, 0, 0, 25, 0, 0, 0, 0, &sfx_w_machete_slash},
    {70, u"Red Flag", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.0f, 0, 0, 0, 0, 0, 0, 0, 0, nullptr},
    {71, u"Blue Flag", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.0f, 0, 0, 0, 0, 0, 0, 0, 0, nullptr},
    {72, u"Gas Grenade", 4, 4, 300, 9, 0, 0, 10, 0, 1, 0, 425, 0, 0.5f, 0, 0, 0, 0, 0, 0, 16, 0, nullptr},
    {73, u"Molotov Cocktail", 4, 5, 300, 4, 0, 0, 10, 0, 1, 0, 425, 0, 0.5f, 0, 0, 0, 0, 0, 0, 16, 0, nullptr},
    {74, u"Wrench", 3, 0, 0, 30, 0, 0, 10, 0, 0, 0, 7, 0, 0.75f, 0, 0, 0, 25, 0, 0, 0, 0, &sfx_w_knife_slash},
    {75, u"Snowball", 4, 6, 50, 35, 0, 0, 10, 0, 10, 0, 425, 0, 0.5f, 0, 0, 0, 0, 0, 0, 16, 0, nullptr},
    {76, u"Air Strike", 4, 7, 500, 1500, 0, 0, 10, 0, 1, 0, 425, 0, 0.5f, 0, 0, 0, 0, 0, 0, 16, 0, nullptr},
    {77, u"Mine", 5, 8, 400, 150, 0, 0, 10, 0, 3, 0, 120, 0, 0.5f, 0, 0, 0, 0, 0, 0, 16, 0, nullptr},
    {78, u"Claw", 3, 0, 0, 50, 90, 0, 12, 0, 0, 0, 9, 0, 0.55f, 0, 0, 0, 25, 0, 0, 0, 0, &sfx_w_knife_slash},
    {79, u"Light Armor", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.0f, 0, 0, 0, 0, 0, 0, 0, 0, nullptr},
    {80, u"Armor", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.0f, 0, 0, 0, 0, 0, 0, 0, 0, nullptr},
    {81, u"Heavy Armor", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.0f, 0, 0, 0, 0, 0, 0, 0, 0, nullptr},
    {82, u"Medic Armor", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.0f, 0, 0, 0, 0, 0, 0, 0, 0, nullptr},
    {83, u"Super Armor", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.0f, 0, 0, 0, 0, 0, 0, 0, 0, nullptr},
    {84, u"Stealth Suit", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.0f, 0, 0, 0, 0, 0, 0, 0, 0, nullptr},
    {85, u"Chainsaw", 3, 0, 0, 60, 0, 0, 3, 0, 0, 0, 12, 0, -0.2f, 0, 0, 0, 30, 0, 0, 0, 0, &sfx_w_chainsaw},
    {86, u"Gut Bomb", 4, 0, 150, 50, 0, 0, 10, 0, 1, 0, 425, 0, 0.5f, 0, 0, 0, 0, 0, 0, 14, 0, nullptr},
    {87, u"Laser Mine", 5, 9, 400, 150, 0, 0, 10, 0, 3, 0, 200, 0, 0.5f, 0, 0, 0, 0, 0, 0, 16, 0, nullptr},
    {88, u"Portal Gun", 1, 0, 10000, 0, 0, 0, 5, 0, 0, -1, 300, 0, 0.0f, 5, 0, 0, 30, 0, 0, 19, 21, &sfx_w_portalgun},
    {89, u"Satchel Charge", 6, 0, 300, 100, 0, 0, 10, 0, 5, 0, 425, 0, 0.5f, 0, 0, 0, 0, 0, 0, 0, 0, nullptr},
    {90, u"M134", 1, 0, 8100, 13, 0, 0, 2, 600, 400, 800, 300, 5, -1.0f, 1, 0, 0, 32, 4, 1, 13, 20, &sfx_w_m134},
    {91, u"FN F2000", 1, 0, 3500, 26, 0, 0, 3, 220, 30, 90, 300, 2, 0.0f, 1, 0, 0, 23, 4, 1, 7, 14, &sfx_w_fnf2000},
    {92, u"Tesla Coil", 1, 0, 3500, 9, 0, 0, 2, 220, 90, 270, 100, 2, 0.0f, 0, 0, 0, 27, 0, 0, 1, 14, &sfx_w_teslacoil},
};

// Module counter: the id being filled while the rows are written.
int i = 0;

}  // namespace

void weapons_create_arrays() {
    weapon_name.resize(100);
    weapon_iname.resize(100);
    for (auto* a : {&weapon_slot, &weapon_subslot, &weapon_price, &weapon_damage, &weapon_damage_z1,
                    &weapon_damage_z2, &weapon_freq, &weapon_reload, &weapon_byround, &weapon_ammoin, &weapon_ammo,
                    &weapon_range, &weapon_disp, &weapon_recoil, &weapon_specialfunction, &weapon_offset,
                    &weapon_recoil_accuracy, &weapon_recoil_recover, &weapon_recoil_attack, &weapon_frame,
                    &weapon_frame_dropped})
        a->resize(100);
    weapon_speed.resize(100);
    // The media columns take their length from `weapon_count`, the others from a literal 100. Both
    // are 100 as declared, and one id indexes them all, so a change to one needs the other as
    // well.
    for (auto* a : {&weapon_sfx, &weapon_sfx_clipout, &weapon_sfx_clipin, &weapon_sfx_roundin})
        a->resize(weapon_count);
    for (auto* a : {&weapon_img, &weapon_img_d, &weapon_img_m, &weapon_img_k}) a->resize(weapon_count);
    weapon_topspeed = 0;
}

void weapons_setup_recoil_deprecated() {
    for (const auto& r : kRows) {
        weapon_recoil_accuracy[r.id] = r.accuracy;
        weapon_recoil_attack[r.id] = r.attack;
        // Clearing first matters when set-up is repeated: the loop below reads this column and
        // writes its result back, so a leftover -900 would be scaled again to about -900900.
        weapon_recoil_recover[r.id] = 0;
    }
    // The old recovery scale: a factor around 0.9 turned into thousandths.
    // Single precision on purpose: (0 - 0.9f) * 1000 is exactly -900 there.
    for (int id = 0; id <= 91; ++id) {
        float v = static_cast<float>(weapon_recoil_recover[id]);
        float scaled = (v - 0.9f) * 1000.0f;
        // Truncation makes the float rounding count: 0.9f is slightly below 0.9, so a product kept
        // in double precision would be about -899.99998 and end as -899. Rounded to a float it is
        // -900, and the cast keeps that.
        weapon_recoil_recover[id] = static_cast<int>(std::trunc(scaled));
    }
}

void weapons_setup() {
    // Skipped when set-up is repeated, so existing image handles and the top speed reached so far
    // are kept while the rows overwrite the values.
    if (weapon_name.size() < 100) weapons_create_arrays();
    weapons_setup_recoil_deprecated();
    for (const auto& r : kRows) {
        // The file-level counter, not a local, carries the id here and in the loop below, so
        // nothing called from the loops may change it.
        i = r.id;
        weapon_name[i] = r.name;
        weapon_slot[i] = r.slot;
        weapon_subslot[i] = r.subslot;
        weapon_price[i] = r.price;
        weapon_damage[i] = r.damage;
        weapon_damage_z1[i] = r.damage_z1;
        weapon_damage_z2[i] = r.damage_z2;
        weapon_freq[i] = r.freq;
        weapon_reload[i] = r.reload;
        weapon_byround[i] = r.byround;
        weapon_ammoin[i] = r.ammoin;
        weapon_ammo[i] = r.ammo;
        weapon_range[i] = r.range;
        weapon_disp[i] = r.disp;
        weapon_speed[i] = r.speed;
        weapon_recoil[i] = r.recoil;
        weapon_specialfunction[i] = r.specialfunction;
        weapon_offset[i] = r.offset;
        weapon_frame[i] = r.frame;
        weapon_frame_dropped[i] = r.frame_dropped;
        // The row stores the address of a sound handle, so the handle is read now and not when the
        // table is built; its declaration has to have run by then. A silent type such as the HE
        // gets null.
        weapon_sfx[i] = r.sound ? *r.sound : nullptr;
    }
    // A separate pass after the copy, since finishing an entry reads values written above. It
    // covers ids without a row too; for those only the speed comparison is done.
    for (i = 0; i < weapon_name.size(); ++i) weapon_setupstuff(i);
}

// The result also names files on disk, so a changed rule changes the paths looked for:
// "Five-Seven" gives fiveseven and "FN F2000" gives fnf2000.
String weapon_basename(StringView name) {
    String out;
    for (char16_t c : name)
        if (c != u' ' && c != u'-' && c != u'.') out += c;
    return lower(out);
}

// Prepares typed text for `weapon_find_typedname`. Unlike `weapon_basename` it drops underscores
// and keeps "-" and ".", so "Mac_10" becomes mac10 but "AK-47" becomes ak-47, and the two
// reductions cannot be exchanged.
String weapon_typedname(StringView text) {
    String out;
    for (char16_t c : lower(text))
        if (c != u' ' && c != u'_') out += c;
    return trimstr(out);
}

// Expects text already passed through `weapon_typedname`; a capital letter or a blank left in it
// would never match. Returns the lowest matching id, or -1 when there is none.
int weapon_find_typedname(StringView reduced) {
    // From type 0 on, unused types too: an empty text names type 0, whose
    // name is empty, and is no error.
    for (int typ = 0; typ < weapon_name.size(); ++typ) {
        String name;
        for (char16_t c : lower(weapon_name[typ]))
            if (c != u' ') name += c;
        // Whole names only: laser finds type 45 and not "Laser Mine", which needs lasermine and
        // gives 87.
        if (name == reduced) return typ;
    }
    return -1;
}

void weapon_setupstuff(int index) {
    if (!weapon_name.valid(index)) return;
    if (!weapon_name[index].empty()) {
        // The file names are derived from this copy, and the website export uses it again, so both
        // agree even if `weapon_name` is changed afterwards.
        weapon_iname[index] = weapon_name[index];
        const String base = weapon_basename(weapon_iname[index]);
        // The in-hand image stands for the whole set: once its handle exists, neither the other
        // three images nor the reload sounds are created again.
        if (!weapon_img[index]) {
            const String gfx = u"gfx/weapons/" + base;
            weapon_img[index] = TResGfx::Init(gfx + u".bmp", 0, TResGfx::MASKMAGENTA, TResGfx::MIDHANDLE);
            weapon_img_d[index] = TResGfx::Init(gfx + u"_d.bmp", 0, TResGfx::MASKMAGENTA, TResGfx::MIDHANDLE);
            weapon_img_m[index] = TResGfx::Init(gfx + u"_m.bmp", 0, TResGfx::MASKMAGENTA, TResGfx::MIDHANDLEINT);
            weapon_img_k[index] = TResGfx::Init(gfx + u"_k.bmp", 0, TResGfx::MASKMAGENTA, TResGfx::TOPLEFT);
            if (weapon_slot[index] == 1 || weapon_slot[index] == 2) {
                const String sfx = u"sfx/weapons/" + base;
                // The M3 and the XM1014, the two rows marked round by round, have one sound for a
                // loaded round instead of the clip pair. The test goes by id, so another such
                // weapon must be added here too.
                if (index == 10 || index == 11) {
                    weapon_sfx_roundin[index] = TResSfx::Init(sfx + u"_roundin.wav", 0);
                } else {
                    weapon_sfx_clipout[index] = TResSfx::Init(sfx + u"_clipout.wav", 0);
                    weapon_sfx_clipin[index] = TResSfx::Init(sfx + u"_clipin.wav", 0);
                }
            }
        }
    }
    // Outside the name test, so nameless entries take part as well. With the built-in rows the
    // value rises to 0.5 at the USP and to 0.75 at the knife. It never falls here: lowering a
    // speed later leaves the old maximum.
    if (weapon_speed[index] > weapon_topspeed) weapon_topspeed = weapon_speed[index];
}

// The order of the tests matters, as `valid` guards the indexing after it. An id in range can
// still fail: 7 has no row and so no name.
bool weapon_valid(int typ) { return typ >= 1 && typ <= 99 && weapon_name.valid(typ) && !weapon_name[typ].empty(); }

// A result of 0 does not prove the id invalid, since gear such as Kevlar (57) has slot 0 in its
// row.
int weapon_slotof(int typ) { return weapon_valid(typ) ? weapon_slot[typ] : 0; }

}  // namespace zk
