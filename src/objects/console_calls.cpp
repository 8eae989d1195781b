// What the console reads and changes of the items, the item types and the
// objects (console/above.h).
#include "console/above.h"
#include "objects/dynobject.h"
#include "objects/item.h"
#include "objects/projectile.h"
#include "objects/weapons.h"

namespace zk {

// Builds a separate vector, so the caller can add or remove items while going through the result.
std::vector<ItemFacts> items_facts() {
    std::vector<ItemFacts> out;
    for (const auto& i : Titem::list) out.push_back(ItemFacts{i->id, i->typ, i->player, i->ammoin, i->ammo, i->mode});
    return out;
}

int item_type_id(StringView text) { return Titem::GetTypeID(text); }
int weapon_types() { return weapon_name.size(); }
String weapon_name_of(int typ) { return weapon_name[typ]; }
int weapon_slot_of(int typ) { return weapon_slot[typ]; }

// Tables 1 and 2 pick the z1 and z2 columns; any other number writes the base column.
void weapon_set_damage(int table, int typ, int value) {
    auto& column = table == 1 ? weapon_damage_z1 : (table == 2 ? weapon_damage_z2 : weapon_damage);
    column[typ] = value;
}

std::shared_ptr<Bank> weapon_data_compressed() { return weaponDataCompressed; }

bool object_type_exists(int typ) { return do_iname.valid(typ) && !do_iname[typ].empty(); }

// Accepts the same two classes as DoIndex::tile_indexed; ids outside the table give false.
bool object_type_on_tile(int typ) {
    return do_type.valid(typ) && (do_type[typ] == DO_BUILDING || do_type[typ] == DO_MINE);
}

void object_kill(int id) { Tdo::kill(id, 0); }

void item_fadeout(int id) { Titem::fadeout(id); }

bool object_at(int tx, int ty) { return Tdo::getatpos(tx, ty, -1) != nullptr; }

// Id -1 asks for the lowest free id, and the final 1 makes a server tell the joined players. The
// returned object is ignored, so an unknown type simply spawns nothing.
void object_spawn(int typ, int x, int y, float rot, int mode, int team, int player) {
    Tdo::spawn(-1, typ, x, y, rot, mode, team, player, 1);
}

void object_damage(int id, int damage, int player) {
    if (auto o = Tdo::get(id)) o->damage(damage, player, 1);
}

void object_upgrade(int id, int player, int progress) {
    if (auto o = Tdo::get(id)) o->doupgrade(player, progress);
}

// Finds its target by tile instead of id and damages it as player 0 with force 0, where
// object_damage passes force 1.
void building_damage(int tx, int ty, int damage) {
    if (auto o = Tdo::getatpos(tx, ty, -1); o && (o->cls() == DO_BUILDING || o->cls() == DO_MINE))
        o->damage(damage, 0, 0);
}

void building_value_set(int table, int typ, int value) {
    auto& column = table == 0 ? do_price : (table == 1 ? do_limit : do_health);
    if (!column.valid(typ)) return;
    column[typ] = value;
    if (table == 2) {
        // Lowering the full health also cuts living objects down to it: with a new value of 400,
        // an object at 700 drops to 400, while one at 300 keeps its 300.
        for (const auto& o : Tdo::list)
            if (o->typ == typ && o->health > value) o->health = value;
    }
}

void projectile_spawn(int player, int typ, int x, int y, int flydist, float dir) {
    Tpro::spawnprojectile(player, typ, -1, x, y, flydist, dir);
}

void projectile_free(int id, int player) { Tpro::kill(id, player); }

}  // namespace zk
