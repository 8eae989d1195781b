/*
 * Answers script queries about the loaded map, its tiles and its entities, and lets a script set
 * an entity's AI state. The map, tile and entity queries look a value name up in a static table of
 * small functions and call the one found; an unknown name answers false. Tile queries first check
 * the position against the grids and gather the shared facts in a TileInfo, so the table functions
 * rely on those checks having been made. The remaining functions work on the entity list or the
 * tile set directly.
 */
#include "lua/script_map.h"

#include "lua/script_values.h"
#include "world/customtile.h"
#include "world/entity.h"
#include "world/mapfile.h"
#include "world/tiles.h"

namespace zk {

namespace {

// Both upper bounds are inclusive: with map_xsize 50, column 50 can pass and 51 cannot. The
// array's own check comes on top, so the index is also one that map holds.
bool tile_in_map(int x, int y) { return x >= 0 && y >= 0 && x <= map_xsize && y <= map_ysize && map.valid(x, y); }

// A tile-set tile index of the loaded tile set.
bool tileset_index(int i) { return i >= 0 && i <= map_tls_c && map_tls_mode.valid(i); }

// ---- map ----

using MapValue = void (*)(ScriptResults&);

// Built on the first call and kept. The entries are functions that read the globals when called,
// so the table stays right after another map is loaded.
const ValueTable<MapValue>& map_values() {
    static const ValueTable<MapValue> table = {
        {"name", [](ScriptResults& o) { o.text(map_name); }},
        {"xsize", [](ScriptResults& o) { o.integer(map_xsize); }},
        {"ysize", [](ScriptResults& o) { o.integer(map_ysize); }},
        {"tileset", [](ScriptResults& o) { o.text(map_tls_name); }},
        {"tilesize", [](ScriptResults& o) { o.integer(map_back_scr_tilesize); }},
        {"tilecount", [](ScriptResults& o) { o.integer(map_tls_c); }},
        {"back_img", [](ScriptResults& o) { o.text(map_back); }},
        {"back_scrollx", [](ScriptResults& o) { o.number(map_back_scr_x); }},
        {"back_scrolly", [](ScriptResults& o) { o.number(map_back_scr_y); }},
        {"back_scrolltile", [](ScriptResults& o) { o.integer(map_back_scr_tile); }},
        {"back_img_orig", [](ScriptResults& o) { o.text(map_back_old); }},
        {"back_scrollx_orig", [](ScriptResults& o) { o.number(map_back_scr_x_old); }},
        {"back_scrolly_orig", [](ScriptResults& o) { o.number(map_back_scr_y_old); }},
        {"back_scrolltile_orig", [](ScriptResults& o) { o.integer(map_back_scr_tile_old); }},
        {"back_r", [](ScriptResults& o) { o.integer(map_back_color.valid(0) ? map_back_color[0] : 0); }},
        {"back_g", [](ScriptResults& o) { o.integer(map_back_color.valid(1) ? map_back_color[1] : 0); }},
        {"back_b", [](ScriptResults& o) { o.integer(map_back_color.valid(2) ? map_back_color[2] : 0); }},
        {"storm_x", [](ScriptResults& o) { o.number(map_storm_x); }},
        {"storm_y", [](ScriptResults& o) { o.number(map_storm_y); }},
        {"mission_vips", [](ScriptResults& o) { o.integer(map_mission_vips); }},
        {"mission_hostages", [](ScriptResults& o) { o.integer(map_mission_hostages); }},
        {"mission_bombspots", [](ScriptResults& o) { o.integer(map_mission_bombspots); }},
        {"mission_ctfflags", [](ScriptResults& o) { o.integer(map_mission_ctfflags); }},
        {"mission_dompoints", [](ScriptResults& o) { o.integer(map_mission_dompoints); }},
        {"nobuying", [](ScriptResults& o) { o.integer(map_nobuying); }},
        {"noweapons", [](ScriptResults& o) { o.integer(map_noweapons); }},
        {"teleporters", [](ScriptResults& o) { o.integer(map_teleporters); }},
        {"botnodes", [](ScriptResults& o) { o.integer(map_botnodes); }},
    };
    return table;
}

// ---- tile ----

struct TileInfo {
    int x, y;
    // Also the index into the tile-set tables, but it may lie outside them, so readers check it
    // with tileset_index first.
    int frame;
    int mod;       // the modifier byte
    bool has_walk;  // false for a mode outside the mode table
    // Means something only while has_walk is true.
    int walk;
};

using TileValue = void (*)(const TileInfo&, ScriptResults&);

// Without the has_walk test, the placeholder 0 of a tile with an unlisted mode would be reported
// as a wall.
void walk_is(const TileInfo& t, int value, ScriptResults& o) { o.boolean(t.has_walk && t.walk == value); }

const ValueTable<TileValue>& tile_values() {
    static const ValueTable<TileValue> table = {
        {"frame", [](const TileInfo& t, ScriptResults& o) { o.integer(t.frame); }},
        {"property",
         [](const TileInfo& t, ScriptResults& o) {
             if (tileset_index(t.frame)) o.integer(map_tls_mode[t.frame]);
             else o.boolean(false);
         }},
        {"walkable", [](const TileInfo& t, ScriptResults& o) { walk_is(t, 1, o); }},
        {"deadly", [](const TileInfo& t, ScriptResults& o) { walk_is(t, -1, o); }},
        {"wall", [](const TileInfo& t, ScriptResults& o) { walk_is(t, 0, o); }},
        {"obstacle", [](const TileInfo& t, ScriptResults& o) { walk_is(t, 2, o); }},
        {"entity",
         [](const TileInfo& t, ScriptResults& o) {
             // An empty grid cell answers 0 without an entity lookup.
             if (!map_entity.valid(t.x, t.y) || map_entity(t.x, t.y) == 0) return o.integer(0);
             // A tile covered only by a zone has no entity of its own.
             TeRef e = Te::get(t.x, t.y);
             o.integer(e ? e->typ : 0);
         }},
        {"hascustomframe", [](const TileInfo& t, ScriptResults& o) { o.boolean(Tcustomtile::get(t.x, t.y) != nullptr); }},
        {"originalframe",
         [](const TileInfo& t, ScriptResults& o) {
             // A record exists only for a changed tile; without one the current frame is the
             // original.
             auto record = Tcustomtile::get(t.x, t.y);
             o.integer(record ? record->oldvalue : t.frame);
         }},
        {"rot", [](const TileInfo& t, ScriptResults& o) { o.integer((t.mod & 3) * 90); }},
        {"blend",
         [](const TileInfo& t, ScriptResults& o) {
             // An unmodified tile answers 0, while one whose modifier is of another kind answers
             // false. In the range 64 to 127 the low three bits of the extra data's frame are the
             // answer: 13 gives 5.
             if (t.mod == 0) return o.integer(0);
             const Tmap_dRef& d = map_data(t.x, t.y);
             if (t.mod >= 64 && t.mod <= 127 && d) return o.integer(d->frame & 7);
             o.boolean(false);
         }},
        {"color",
         [](const TileInfo& t, ScriptResults& o) {
             if (t.mod == 0) return o.integer(0);
             const Tmap_dRef& d = map_data(t.x, t.y);
             // Colour is given only for modifiers 128 to 191, those whose top two bits are 10, and
             // only when the tile has its extra data.
             if (!(t.mod >= 128 && t.mod <= 191 && d)) return o.boolean(false);
             o.table(0, 3);
             o.integer(d->r);
             o.set_field("r");
             o.integer(d->g);
             o.set_field("g");
             o.integer(d->b);
             o.set_field("b");
         }},
        {"brightness",
         [](const TileInfo& t, ScriptResults& o) {
             // The modifier's two lowest bits hold the rotation and the next four the brightness
             // in steps of 10. Modifier 22 is 010110 in binary: rotation 2 gives 180 and
             // brightness 5 gives 50. Values 1 to 3 carry rotation alone and answer false.
             if (t.mod == 0) return o.integer(0);
             if (t.mod <= 3) return o.boolean(false);
             o.integer(((t.mod >> 2) & 15) * 10);
         }},
        {"height",
         [](const TileInfo& t, ScriptResults& o) {
             // The height table is checked separately from the mode table, since tileset_index
             // vouches only for the latter.
             if (tileset_index(t.frame) && map_tls_height.valid(t.frame)) o.integer(map_tls_height[t.frame]);
             else o.boolean(false);
         }},
    };
    return table;
}

// ---- entity ----

struct EntityValue {
    // The int is the entry's own index, handed back on each call; a plain function pointer cannot
    // capture it. Entries without a slot ignore it.
    void (*fn)(const Te&, int, ScriptResults&);
    int index;  // of "int<k>" and "str<k>"
};

constexpr const char* kIntNames[10] = {"int0", "int1", "int2", "int3", "int4",
                                      "int5", "int6", "int7", "int8", "int9"};
constexpr const char* kStrNames[10] = {"str0", "str1", "str2", "str3", "str4",
                                      "str5", "str6", "str7", "str8", "str9"};

const ValueTable<EntityValue>& entity_values() {
    // Filled inside a lambda that runs once, so the loop can add the numbered names before the
    // table becomes const.
    static const ValueTable<EntityValue> table = [] {
        ValueTable<EntityValue> t = {
            {"exists", {[](const Te&, int, ScriptResults& o) { o.boolean(true); }, 0}},
            {"typename",
             {[](const Te& e, int, ScriptResults& o) {
                  if (e_name.valid(e.typ)) o.text(e_name[e.typ]);
                  else o.boolean(false);
              },
              0}},
            {"type", {[](const Te& e, int, ScriptResults& o) { o.integer(e.typ); }, 0}},
            {"name", {[](const Te& e, int, ScriptResults& o) { o.text(e.name); }, 0}},
            {"trigger", {[](const Te& e, int, ScriptResults& o) { o.text(e.trigger); }, 0}},
            {"state", {[](const Te& e, int, ScriptResults& o) { o.boolean(e.state != 0); }, 0}},
            {"aistate", {[](const Te& e, int, ScriptResults& o) { o.integer(e.ai); }, 0}},
        };
        // Ties each name to its slot: for k = 3, "int3" reads ints[3] and "str3" reads strs[3].
        for (int k = 0; k < 10; ++k) {
            t[kIntNames[k]] = {[](const Te& e, int i, ScriptResults& o) { o.integer(e.ints[i]); }, k};
            t[kStrNames[k]] = {[](const Te& e, int i, ScriptResults& o) { o.text(e.strs[i]); }, k};
        }
        return t;
    }();
    return table;
}

}  // namespace

void script_map(const ScriptArgs& a, ScriptResults& out) {
    const MapValue* v = find_value(map_values(), a.bytes(1));
    if (!v) return out.boolean(false);
    (*v)(out);
}

void script_tile(const ScriptArgs& a, ScriptResults& out) {
    const int x = a.integer(1), y = a.integer(2);
    const TileValue* v = find_value(tile_values(), a.bytes(3));
    // All four grids must hold the position, because the reads below and the "blend" and "color"
    // entries index them without a further check.
    if (!v || !tile_in_map(x, y) || !map_mode.valid(x, y) || !map_modifier.valid(x, y) || !map_data.valid(x, y))
        return out.boolean(false);
    TileInfo t{x, y, map(x, y), map_modifier(x, y), false, 0};
    const int mode = map_mode(x, y);
    // A mode outside the walk table leaves has_walk false, so all four walk queries answer false
    // for that tile.
    if (map_tls_wlkbl.valid(mode)) {
        t.has_walk = true;
        t.walk = map_tls_wlkbl[mode];
    }
    (*v)(t, out);
}

// An index outside the tile set answers 0 here, whereas the "property" value of a tile answers
// false.
void script_tileproperty(const ScriptArgs& a, ScriptResults& out) {
    const int i = a.integer(1);
    out.integer(tileset_index(i) ? map_tls_mode[i] : 0);
}

void script_entity(const ScriptArgs& a, ScriptResults& out) {
    const EntityValue* v = find_value(entity_values(), a.bytes(3));
    // The entity is looked up only for a known value name. No entity on the tile answers false for
    // every name, which is how "exists" comes to be false.
    TeRef e = v ? Te::get(a.integer(1), a.integer(2)) : nullptr;
    if (!e) return out.boolean(false);
    v->fn(*e, v->index, out);
}

void script_entitylist(const ScriptArgs& a, ScriptResults& out) {
    const int typ = a.integer(1);
    // The outer table stays open under each entry. An entity at 12, 7 becomes a table with x = 12
    // and y = 7, stored under the key "12|7".
    out.table();
    for (const auto& e : Te::list) {
        // Type -1 lists entities of every type.
        if (typ != -1 && e->typ != typ) continue;
        out.table(0, 2);
        out.integer(e->x);
        out.set_field("x");
        out.integer(e->y);
        out.set_field("y");
        // Two entities on one tile share a key: the later one stays.
        out.set_field(std::to_string(e->x) + "|" + std::to_string(e->y));
    }
}

// Answers two values, x and then y. When no entity is found, script_missing supplies the answer
// instead.
void script_randomentity(const ScriptArgs& a, ScriptResults& out) {
    TeRef e = Te::getrandom(a.integer(1), a.integer(2), a.integer(3));
    if (!e) return script_missing(out, ScriptMissing::NoPosition);
    out.integer(e->x);
    out.integer(e->y);
}

void script_setentityaistate(const ScriptArgs& a, ScriptResults&) {
    // Does nothing when the tile has no entity.
    if (TeRef e = Te::get(a.integer(1), a.integer(2))) e->ai = a.integer(3);
}

}  // namespace zk
