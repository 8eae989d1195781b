/*
 * Answers script queries about items, dynamic objects, projectiles and hostages. A query for one
 * record finds it by id, finds the asked name in a static table, and lets the function stored
 * there push the result; a missing record or an unknown name gives false. For items, objects and
 * hostages, id 0 with the name "table" gives a list of ids instead. Queries by place walk the
 * shared record lists and answer in list order, except the close items, which are sorted into
 * buckets by distance. Type queries need no live record: they index the type arrays, with a bounds
 * check before each read.
 */
#include "lua/script_objects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

#include "game/player.h"
#include "lua/above.h"
#include "lua/script_values.h"
#include "objects/dynobject.h"
#include "objects/hostage.h"
#include "objects/item.h"
#include "objects/projectile.h"
#include "objects/weapons.h"

namespace zk {

namespace {

// A tile index of a world coordinate, cut toward zero; values no tile can
// have give an index no tile has either.
int64_t script_tile_of(double world) { return script_integer_of(world / 32); }

// The value of a table entry, false for an index outside the table.
template <class T>
void table_value(const Array<T>& table, int i, ScriptResults& o) {
    // The index is often a record's type number or a script argument, so it is checked before the
    // read. A script gets false, not an error, for a type the array does not hold.
    if (!table.valid(i)) return o.boolean(false);
    // Chosen at compile time, so the text call is never compiled for a number array, nor the
    // integer call for a text array.
    if constexpr (std::is_same_v<T, String>) o.text(table[i]);
    else o.integer(table[i]);
}

// Pushes two separate results, x first, so a script receives them as two return values and not as
// a table.
void position(int x, int y, ScriptResults& out) {
    out.integer(x);
    out.integer(y);
}

// ---- items ----

using ItemValue = void (*)(const Titem&, ScriptResults&);

// Built once, on the first call, and shared after that. The lambdas capture nothing, which is what
// lets them be stored as plain function pointers; everything they need must come from the record.
// The x and y of an item are tiles, not world units: script_closeitems compares them directly with
// a player's tilex and tiley.
const ValueTable<ItemValue>& item_values() {
    static const ValueTable<ItemValue> table = {
        {"exists", [](const Titem&, ScriptResults& o) { o.boolean(true); }},
        {"name", [](const Titem& i, ScriptResults& o) { table_value(weapon_name, i.typ, o); }},
        {"type", [](const Titem& i, ScriptResults& o) { o.integer(i.typ); }},
        {"player", [](const Titem& i, ScriptResults& o) { o.integer(i.player); }},
        {"ammo", [](const Titem& i, ScriptResults& o) { o.integer(i.ammo); }},
        {"ammoin", [](const Titem& i, ScriptResults& o) { o.integer(i.ammoin); }},
        {"mode", [](const Titem& i, ScriptResults& o) { o.integer(i.mode); }},
        {"x", [](const Titem& i, ScriptResults& o) { o.integer(i.x); }},
        {"y", [](const Titem& i, ScriptResults& o) { o.integer(i.y); }},
        {"dropped", [](const Titem& i, ScriptResults& o) { o.boolean(i.dropped != 0); }},
        {"droptimer", [](const Titem& i, ScriptResults& o) { o.integer(i.droptimer); }},
        {"physicsid",
         [](const Titem& i, ScriptResults& o) {
             o.integer(physics_id_of_item(i));
         }},
    };
    return table;
}

using ItemTypeValue = const Array<int>*;

// Holds the addresses of the arrays, not copies, so a value changed in an array later is what the
// next query reads. Only int arrays fit this type, which is why script_itemtype answers "name" by
// itself before it looks here.
const ValueTable<ItemTypeValue>& itemtype_values() {
    static const ValueTable<ItemTypeValue> table = {
        {"dmg", &weapon_damage},     {"dmg_z1", &weapon_damage_z1}, {"dmg_z2", &weapon_damage_z2},
        {"rate", &weapon_freq},      {"reload", &weapon_reload},    {"ammo", &weapon_ammo},
        {"ammoin", &weapon_ammoin},  {"price", &weapon_price},      {"range", &weapon_range},
        {"dispersion", &weapon_disp}, {"slot", &weapon_slot},       {"recoil", &weapon_recoil},
    };
    return table;
}

// ---- objects ----

using ObjectValue = void (*)(const Tdo&, ScriptResults&);

// Positions are world units here, and the tile values are derived from them. The added unit
// matters just before a border: x = 31.5 gives 32.5 / 32, so tilex 1, while script_objectat cuts
// 31.5 / 32 to tile 0. In the entity array, slot 0 is read as a flag and slots 1 and 2 as the
// coordinates.
const ValueTable<ObjectValue>& object_values() {
    static const ValueTable<ObjectValue> table = {
        {"exists", [](const Tdo&, ScriptResults& o) { o.boolean(true); }},
        {"typename", [](const Tdo& d, ScriptResults& o) { table_value(do_iname, d.typ, o); }},
        {"type", [](const Tdo& d, ScriptResults& o) { o.integer(d.typ); }},
        {"health", [](const Tdo& d, ScriptResults& o) { o.integer(d.health); }},
        {"mode", [](const Tdo& d, ScriptResults& o) { o.integer(d.mode); }},
        {"team", [](const Tdo& d, ScriptResults& o) { o.integer(d.team); }},
        {"player", [](const Tdo& d, ScriptResults& o) { o.integer(d.player); }},
        {"x", [](const Tdo& d, ScriptResults& o) { o.number(d.x); }},
        {"y", [](const Tdo& d, ScriptResults& o) { o.number(d.y); }},
        {"rot", [](const Tdo& d, ScriptResults& o) { o.number(d.rot); }},
        // One unit further than `objectat` looks: a building centred on a
        // tile border reads as the tile to its right and below.
        {"tilex", [](const Tdo& d, ScriptResults& o) { o.integer(script_tile_of(static_cast<double>(d.x) + 1)); }},
        {"tiley", [](const Tdo& d, ScriptResults& o) { o.integer(script_tile_of(static_cast<double>(d.y) + 1)); }},
        {"countdown", [](const Tdo& d, ScriptResults& o) { o.integer(d.countdown); }},
        {"rootrot", [](const Tdo& d, ScriptResults& o) { o.number(d.rrot); }},
        {"idle", [](const Tdo& d, ScriptResults& o) { o.integer(d.idle); }},
        {"rotvar", [](const Tdo& d, ScriptResults& o) { o.number(d.rotvar); }},
        {"target", [](const Tdo& d, ScriptResults& o) { o.integer(d.target); }},
        {"upgrade", [](const Tdo& d, ScriptResults& o) { o.integer(d.upgrade); }},
        {"entity", [](const Tdo& d, ScriptResults& o) { o.boolean(d.entity[0] != 0); }},
        {"entityx", [](const Tdo& d, ScriptResults& o) { o.integer(d.entity[1]); }},
        {"entityy", [](const Tdo& d, ScriptResults& o) { o.integer(d.entity[2]); }},
        {"alpha", [](const Tdo& d, ScriptResults& o) { o.number(d.alpha); }},
    };
    return table;
}

using ObjectTypeValue = void (*)(int, ScriptResults&);

// These functions take a type number, not a record. Each one checks the number against the array
// it reads, so an array shorter than do_name still gives false and no read past its end.
const ValueTable<ObjectTypeValue>& objecttype_values() {
    static const ValueTable<ObjectTypeValue> table = {
        {"name", [](int t, ScriptResults& o) { table_value(do_name, t, o); }},
        {"internalname", [](int t, ScriptResults& o) { table_value(do_iname, t, o); }},
        {"type", [](int t, ScriptResults& o) { table_value(do_type, t, o); }},
        {"price", [](int t, ScriptResults& o) { table_value(do_price, t, o); }},
        {"health", [](int t, ScriptResults& o) { table_value(do_health, t, o); }},
        {"killmoney", [](int t, ScriptResults& o) { table_value(do_killmoney, t, o); }},
        {"limit", [](int t, ScriptResults& o) { table_value(do_limit, t, o); }},
        {"upgradepoints", [](int t, ScriptResults& o) { table_value(do_upgrade, t, o); }},
        {"upgradeprice",
         [](int t, ScriptResults& o) {
             // The price is worked out, not stored: the upgrade points times 50, so 4 points cost
             // 200. The points are widened to 64 bits first, so the product cannot overflow an
             // int. The bounds check is repeated here because this entry does not go through
             // table_value.
             if (!do_upgrade.valid(t)) return o.boolean(false);
             o.integer(static_cast<int64_t>(do_upgrade[t]) * 50);
         }},
        {"upgradeto", [](int t, ScriptResults& o) { table_value(do_upgrade2, t, o); }},
    };
    return table;
}

// ---- projectiles ----

using ProjectileValue = void (*)(const Tpro&, ScriptResults&);

// The owner and the id are not offered as values here, since a script has to know both to ask;
// script_projectilelist is where it learns them.
const ValueTable<ProjectileValue>& projectile_values() {
    static const ValueTable<ProjectileValue> table = {
        {"exists", [](const Tpro&, ScriptResults& o) { o.boolean(true); }},
        {"type", [](const Tpro& p, ScriptResults& o) { o.integer(p.typ); }},
        {"x", [](const Tpro& p, ScriptResults& o) { o.number(p.x); }},
        {"y", [](const Tpro& p, ScriptResults& o) { o.number(p.y); }},
        {"dir", [](const Tpro& p, ScriptResults& o) { o.number(p.dir); }},
        {"rot", [](const Tpro& p, ScriptResults& o) { o.number(p.rot); }},
        {"flydist", [](const Tpro& p, ScriptResults& o) { o.number(p.flydist); }},
        {"time", [](const Tpro& p, ScriptResults& o) { o.number(p.time); }},
        {"physicsid",
         [](const Tpro& p, ScriptResults& o) {
             o.integer(physics_id_of_projectile(p));
         }},
    };
    return table;
}

// ---- hostages ----

using HostageValue = void (*)(const Thostage&, ScriptResults&);

// Unlike dynamic objects, hostages keep their tile in the record, so tilex and tiley are passed on
// without any rounding from x and y.
const ValueTable<HostageValue>& hostage_values() {
    static const ValueTable<HostageValue> table = {
        {"exists", [](const Thostage&, ScriptResults& o) { o.boolean(true); }},
        {"health", [](const Thostage& h, ScriptResults& o) { o.integer(h.health); }},
        {"follow", [](const Thostage& h, ScriptResults& o) { o.integer(h.follow); }},
        {"used", [](const Thostage& h, ScriptResults& o) { o.boolean(h.used != 0); }},
        {"look", [](const Thostage& h, ScriptResults& o) { o.integer(h.look); }},
        {"x", [](const Thostage& h, ScriptResults& o) { o.number(h.x); }},
        {"y", [](const Thostage& h, ScriptResults& o) { o.number(h.y); }},
        {"rot", [](const Thostage& h, ScriptResults& o) { o.number(h.rot); }},
        {"tilex", [](const Thostage& h, ScriptResults& o) { o.integer(h.tilex); }},
        {"tiley", [](const Thostage& h, ScriptResults& o) { o.integer(h.tiley); }},
    };
    return table;
}

// The ids of a list's records, in list order.
template <class T, class Keep>
std::vector<int32_t> ids_of(const TList<T>& list, Keep keep) {
    // Collects the ids of the records that keep accepts. No match gives an empty vector, which
    // callers hand to out.list, so a script sees an empty list and not false.
    std::vector<int32_t> ids;
    for (const auto& r : list)
        if (keep(*r)) ids.push_back(r->id);
    return ids;
}

// One record's value: false for a missing record or an unknown name.
template <class Record, class Value>
void answer(const Record* r, const ValueTable<Value>& table, std::string_view name, ScriptResults& out) {
    // Both the record and the name must be found before the call below, which goes through both
    // pointers. The record is only borrowed for this call: callers take it from what get()
    // returns, so nothing may store it.
    const Value* v = find_value(table, name);
    if (!r || !v) return out.boolean(false);
    (*v)(*r, out);
}

}  // namespace

// ---- items ----

void script_item(const ScriptArgs& a, ScriptResults& out) {
    // The list holds only items whose player is 0, which leaves out the carried ones. Id 0 with
    // any other name is not a list request and goes on to the normal lookup.
    if (a.integer(1) == 0 && a.bytes(2) == "table")
        return out.list(ids_of(Titem::list, [](const Titem& i) { return i.player == 0; }));
    // Carried items have id 0: item 0 answers for the first of them.
    answer(Titem::get(a.integer(1)).get(), item_values(), a.bytes(2), out);
}

// Lists items not carried by a player within a square of r tiles around the given player, nearer
// ones first. An unknown player gives an empty table, the same shape as a search without a match.
void script_closeitems(const ScriptArgs& a, ScriptResults& out) {
    auto p = Tpl::get(a.integer(1));
    if (!p) return out.empty_table();
    // A negative radius becomes 0, which still finds items on the player's own tile. It also keeps
    // the bucket index below from going negative.
    const int r = std::max(a.integer(2), 0);
    const int last = std::min(r, 5);
    // Nearer items first, by tiles in the larger direction; from 5 tiles on
    // they share the last bucket.
    std::array<std::vector<int32_t>, 6> buckets;
    // Bucket n collects the items n tiles away, so no sort is needed. With radius 8, an item 3
    // tiles across and 7 down has distance 7 and goes into bucket min(7, 5) = 5; one at 2 and 1
    // goes into bucket 2.
    for (const auto& i : Titem::list) {
        if (i->player != 0) continue;
        // Widened to 64 bits before the subtraction, so coordinates far apart cannot overflow it.
        const int64_t dx = std::llabs(static_cast<int64_t>(i->x) - p->tilex);
        const int64_t dy = std::llabs(static_cast<int64_t>(i->y) - p->tiley);
        if (dx > r || dy > r) continue;
        buckets[static_cast<size_t>(std::min<int64_t>(std::max(dx, dy), last))].push_back(i->id);
    }
    std::vector<int32_t> ids;
    // Joining the buckets in order gives the sorting by distance. Items in the same bucket stay in
    // list order, so beyond 5 tiles a farther item may come before a nearer one.
    for (const auto& b : buckets) ids.insert(ids.end(), b.begin(), b.end());
    out.list(ids);
}

void script_itemtype(const ScriptArgs& a, ScriptResults& out) {
    const int t = a.integer(1);
    const std::string_view what = a.bytes(2);
    // The name array decides which item types exist. It is checked even when another value is
    // asked for, and table_value then checks the array that is really read.
    if (!weapon_name.valid(t)) return out.boolean(false);
    if (what == "name") return out.text(weapon_name[t]);
    const ItemTypeValue* v = find_value(itemtype_values(), what);
    if (!v) return out.boolean(false);
    // The table entry is itself a pointer to an array, hence the two dereferences.
    table_value(**v, t, out);
}

// Takes tile coordinates and an optional type, where 0 stands for any type. Carried items are
// skipped even if their stored x and y match the tile.
void script_itemsat(const ScriptArgs& a, ScriptResults& out) {
    const int x = a.integer(1), y = a.integer(2), typ = a.integer(3);
    out.list(ids_of(Titem::list, [&](const Titem& i) {
        return i.player == 0 && i.x == x && i.y == y && (typ == 0 || i.typ == typ);
    }));
}

// ---- objects ----

void script_object(const ScriptArgs& a, ScriptResults& out) {
    // Id 0 lists every object, with no filter like the one for items. With any other name, id 0 is
    // looked up like a normal id.
    if (a.integer(1) == 0 && a.bytes(2) == "table") return out.list(ids_of(Tdo::list, [](const Tdo&) { return true; }));
    answer(Tdo::get(a.integer(1)).get(), object_values(), a.bytes(2), out);
}

// Finds the first object in list order on a tile; others on the same tile are not reported. The
// script gives tiles while objects hold world units, so an object at 70, 40 is matched by tile 2,
// 1. A type of 0 accepts all types.
void script_objectat(const ScriptArgs& a, ScriptResults& out) {
    const int x = a.integer(1), y = a.integer(2), typ = a.integer(3);
    for (const auto& o : Tdo::list)
        if (script_tile_of(o->x) == x && script_tile_of(o->y) == y && (typ == 0 || o->typ == typ)) return out.integer(o->id);
    // No match is answered with 0, not false. Lua treats 0 as true, so a script has to compare the
    // result with 0.
    out.integer(0);
}

// The point and the radius are in world units, not tiles as in script_objectat. The area is a
// circle with its edge included: an object 30 across and 40 down is exactly 50 away and is found
// with radius 50. A negative radius finds nothing.
void script_closeobjects(const ScriptArgs& a, ScriptResults& out) {
    const double x = a.integer(1), y = a.integer(2), radius = a.number(3);
    const int typ = a.integer(4);
    out.list(ids_of(Tdo::list, [&](const Tdo& o) {
        if (typ != 0 && o.typ != typ) return false;
        const double dx = o.x - x, dy = o.y - y;
        return std::sqrt(dx * dx + dy * dy) <= radius;
    }));
}

void script_objecttype(const ScriptArgs& a, ScriptResults& out) {
    const int t = a.integer(1);
    const ObjectTypeValue* v = find_value(objecttype_values(), a.bytes(2));
    // An unknown type and an unknown name give the same false. The type must be valid in do_name
    // even when the value comes from another array.
    if (!do_name.valid(t) || !v) return out.boolean(false);
    (*v)(t, out);
}

// ---- projectiles ----

void script_projectile(const ScriptArgs& a, ScriptResults& out) {
    // The lookup takes two arguments, so the value name is the third one here and not the second
    // as in the other record queries.
    answer(Tpro::get(a.integer(1), a.integer(2)).get(), projectile_values(), a.bytes(3), out);
}

// Only 1 selects glist; any other first argument reads the normal list. An owner of 0 takes the
// projectiles of all players.
void script_projectilelist(const ScriptArgs& a, ScriptResults& out) {
    const TList<Tpro>& list = a.integer(1) == 1 ? Tpro::glist : Tpro::list;
    const int owner = a.integer(2);
    // The outer table is opened first and stays below each inner one. A value is pushed before
    // set_field names it, so the order of these calls decides which table a field lands in.
    out.table();
    for (const auto& p : list) {
        if (owner != 0 && p->player != owner) continue;
        out.table(0, 2);
        out.integer(p->id);
        out.set_field("id");
        out.integer(p->player);
        out.set_field("player");
        // Stores the finished inner table in the outer one. Projectile 7 of player 3 gets the key
        // "7|3"; with the id alone, equal ids of two players would overwrite each other.
        out.set_field(std::to_string(p->id) + "|" + std::to_string(p->player));
    }
}

// ---- hostages ----

void script_hostage(const ScriptArgs& a, ScriptResults& out) {
    if (a.integer(1) == 0 && a.bytes(2) == "table")
        return out.list(ids_of(Thostage::list, [](const Thostage&) { return true; }));
    answer(Thostage::get(a.integer(1)).get(), hostage_values(), a.bytes(2), out);
}

// Answers the tile of the hostage as two results, not its id. If none is found, script_missing
// gives the answer, with the same NoPosition case as script_closehostage.
void script_randomhostage(const ScriptArgs& a, ScriptResults& out) {
    auto h = Thostage::getrandom(a.integer(1));
    if (!h) return script_missing(out, ScriptMissing::NoPosition);
    position(h->tilex, h->tiley, out);
}

void script_closehostage(const ScriptArgs& a, ScriptResults& out) {
    auto p = Tpl::get(a.integer(1));
    // An unknown player leaves the hostage null as well, so both failures end in the same answer
    // below.
    auto h = p ? Thostage::getclose(*p) : nullptr;
    if (!h) return script_missing(out, ScriptMissing::NoPosition);
    position(h->tilex, h->tiley, out);
}

}  // namespace zk
