// What the world asks of the objects (world/above.h): the map entities'
// objects, the look-ups of the triggers and the world tick's object passes.
#include <vector>

#include "core/random.h"
#include "objects/dynobject.h"
#include "objects/hostage.h"
#include "objects/item.h"
#include "objects/projectile.h"
#include "objects/weapons.h"
#include "world/above.h"
#include "world/entity.h"
#include "world/tiles.h"

namespace zk {

namespace {

// Puts a map entity's item on its tile; ints[0] is the item type, and a 3 in ints[1] suppresses
// it. The range test has to come before weapon_name is indexed.
void place_item(const Te& e) {
    const int typ = e.ints[0];
    if (e.ints[1] == 3 || typ < 0 || typ >= weapon_name.size() || weapon_name[typ].empty()) return;
    auto item = Titem::add(-1, typ, e.x, e.y);
    const int slot = weapon_slot.valid(typ) ? weapon_slot[typ] : 0;
    // Slots 4, 5 and 6 get a fixed 1 and 0 instead of the table values, except type 55. A type
    // without a weapon_slot entry counts as slot 0 and so takes the table branch.
    if ((slot == 4 || slot == 5 || slot == 6) && typ != 55) {
        item->ammoin = 1;
        item->ammo = 0;
    } else {
        item->ammoin = weapon_ammoin.valid(typ) ? weapon_ammoin[typ] : 0;
        item->ammo = weapon_ammo.valid(typ) ? weapon_ammo[typ] : 0;
    }
    item->rot = static_cast<float>(Rand(1, 360));
}

void place_building(const Te& e) {
    const int typ = e.ints[0];
    // do_iname is checked separately from do_name, so an index valid in one table is not assumed
    // valid in the other.
    if (!map_in_bounds(e.x, e.y) || typ < 0 || typ >= do_name.size() || !do_iname.valid(typ) || do_iname[typ].empty())
        return;
    // Entity coordinates are tiles and spawn takes world units: tile 3 becomes 96. A null result
    // simply leaves nothing to link.
    auto o = Tdo::spawn(-1, typ, e.x * 32, e.y * 32, static_cast<float>(e.ints[2]), 0, e.ints[1], 0, 0);
    if (o) o->entity = {1, e.x, e.y};
}

void place_npc(const Te& e) {
    if (e.ints[3] != 0 || !map_in_bounds(e.x, e.y)) return;
    // Half a tile is added to reach the tile's centre: tile 3 gives 3 * 32 + 16 = 112.
    auto o = Tdo::add(-1, 30, e.x * 32 + 16, e.y * 32 + 16);
    if (!o) return;
    o->rot = o->m_rot = static_cast<float>(e.ints[0]);
    o->player = e.ints[1];
    // The order matters: the per-kind default from npc_hp is set first, then a positive ints[2]
    // overrides it. With neither, the health from Tdo::add stays.
    if (npc_hp.valid(e.ints[1])) o->health = npc_hp[e.ints[1]];
    if (e.ints[2] > 0) o->health = e.ints[2];
    o->entity = {1, e.x, e.y};
}

// Dynamic objects of building class 1 or 2 standing exactly on tile (x, y).
std::vector<TdoRef> buildings_on(int x, int y) {
    std::vector<TdoRef> out;
    for (const auto& o : Tdo::list) {
        // Positions are cut down to tiles: x = 95.9 is still tile 2, x = 96 is tile 3.
        if (static_cast<int>(o->x / 32) != x || static_cast<int>(o->y / 32) != y) continue;
        if (do_type.valid(o->typ) && (do_type[o->typ] == 1 || do_type[o->typ] == 2)) out.push_back(o);
    }
    return out;
}

bool usable_object_type(int typ) {
    return typ >= 0 && typ < do_name.size() && do_iname.valid(typ) && !do_iname[typ].empty();
}
}  // namespace

// Dispatches on the entity type; types other than these three place nothing.
void entity_objects_place(const Te& e) {
    switch (e.typ) {
        case 21: place_item(e); break;
        case 30: place_building(e); break;
        case 31: place_npc(e); break;
        default: break;
    }
}

void objects_round_reset() {
    Titem::freedropped(-1);
    Tpro::freeall();
}

int item_at_tile(int x, int y, int typ) { return Titem::getattile(x, y, typ); }

int items_count_at_tile(int x, int y, int typ) { return Titem::countAtTile(x, y, typ); }

void items_fadeout_ground(int typ) {
    // Ids are gathered first, so fading an item out cannot disturb the walk over Titem::list.
    std::vector<int> ids;
    for (const auto& i : Titem::list)
        if (i->player == 0 && i->typ == typ) ids.push_back(i->id);
    for (int id : ids) Titem::fadeout(id);
}

void ground_projectiles_each(const std::function<void(int typ, float x, float y)>& visit) {
    for (const auto& p : Tpro::glist) visit(p->typ, p->x, p->y);
}

bool ground_projectile_exists(int id, int player) {
    for (const auto& g : Tpro::glist)
        if (g->id == id && g->player == player) return true;
    return false;
}

void objects_each_on_tiles(int x1, int y1, int x2, int y2, const std::function<void(int typ, int tx, int ty)>& visit) {
    Tdo::each_on_tiles(x1, y1, x2, y2, [&](Tdo& o) { visit(o.typ, o.tilex(), o.tiley()); });
}

bool object_at_tile(int x, int y, int cls) { return Tdo::getatpos(x, y, cls) != nullptr; }

// Removes the class 1 or 2 buildings on the tile if there are some, otherwise spawns one. The
// incoming value of state is ignored; it reports what stood there before the call, so it is 0 even
// when the spawn is skipped.
void buildings_toggle(int x, int y, int typ, float rot, int team, int& state) {
    auto standing = buildings_on(x, y);
    state = standing.empty() ? 0 : 1;
    if (state == 1) {
        // The loop runs over a separate vector, so it does not depend on what kill does to
        // Tdo::list.
        for (const auto& o : standing) Tdo::kill(o->id, 0);
    } else if (map_in_bounds(x, y) && usable_object_type(typ)) {
        Tdo::spawn(-1, typ, x * 32, y * 32, rot, 0, team, 0, 1);
    }
}

void npc_trigger_spawn(int x, int y, float cx, float cy, float rot, int kind, int health) {
    // The character just spawned takes the health and the entity link, not
    // whichever object happens to be newest: a refused spawn leaves another
    // character of that kind as it was.
    auto o = Tdo::spawn(-1, 30, static_cast<int>(cx), static_cast<int>(cy), rot, 0, 0, kind, 1);
    if (!o) return;
    // Zero or a negative health keeps the value the spawn gave. The link stores tile x, y, while
    // cx, cy only set the position.
    if (health > 0) o->health = health;
    o->entity = {1, x, y};
}

// Works in two phases: living hostages on the tile are collected, and damage is dealt only after
// the whole scan. With blocks nonzero the first one found returns false, so nobody is hurt by a
// refused close; with 0 each takes 1000 damage.
bool hostages_let_wall_close(int x, int y, int blocks) {
    std::vector<ThostageRef> hurt;
    for (const auto& h : Thostage::list) {
        if (h->health <= 0 || h->tilex != x || h->tiley != y) continue;
        if (blocks != 0) return false;
        hurt.push_back(h);
    }
    for (const auto& h : hurt) h->damage(0, 1000);
    return true;
}

bool hostage_exists(int id) { return Thostage::get(id) != nullptr; }

void objects_draw_ground() {
    // Zeroed even when there are no objects, so counts from an earlier pass do not linger.
    Tdo::hudobjects = 0;
    Tdo::imageCount = 0;
    Tdo::imageCountRendered = 0;
    if (!Tdo::list.empty()) Tdo::draw_ground();
    Tpro::draw_ground(0);
    Tpro::draw_ground(1);
    Tpro::draw_ground(2);
    Tdo::draw_obstacle();
    Titem::draw();
}

void hostages_draw() { Thostage::draw(); }

void objects_draw_flying() {
    Tpro::draw_flying();
    if (!Tdo::list.empty()) Tdo::draw_wall();
}

}  // namespace zk
