/*
 * Holds the tables of the tile grid and derives how each tile behaves. map_modes_create fills the
 * walk and render tables, the tile set supplies a mode for each tile number, and map_update turns
 * tile numbers into map_mode and map_entity. Later steps of map_update overwrite earlier ones, so
 * their order is the precedence: tile set, dynamic walls, objects, entities of type 25.
 * TileProp::Get separately unpacks one tile's modifier into shared statics for drawing.
 */
#include "world/tiles.h"

#include <algorithm>

#include "console/con.h"
#include "core/state.h"
#include "world/above.h"
#include "world/entity.h"

namespace zk {

namespace {

struct ModeRow {
    int mode;
    const char16_t* name;
    int walk;
    int render;
};

// walk is 1 for floors, 0 for walls, 2 for obstacles and -1 for the deadly modes; render decides
// the drawing layer and the default height. A mode number must stay below kTileModeCount, because
// map_modes_create uses it as an index.
constexpr ModeRow kModes[] = {
    {0, u"Floor - Soundless", 1, 1},   {1, u"Wall", 0, 3},
    {2, u"Obstacle", 2, 2},            {3, u"Wall - w/o Shadow", 0, 3},
    {4, u"Obstacle - w/o Shadow", 2, 2}, {5, u"Floor Wall", 0, 1},
    {6, u"Obstacle Wall", 2, 1},       {10, u"Floor - Dirt", 1, 1},
    {11, u"Floor - Snow", 1, 1},       {12, u"Floor - Step", 1, 1},
    {13, u"Floor - Tile", 1, 1},       {14, u"Floor - Water", 1, 0},
    {15, u"Floor - Metal", 1, 1},      {16, u"Floor - Wood", 1, 1},
    {50, u"Deadly - Normal", -1, 1},   {51, u"Deadly - Explosion", -1, 1},
    {52, u"Deadly - Toxic", -1, 1},    {53, u"Deadly - Abyss", -1, 1},
};

const ModeRow* mode_row(int mode) {
    for (const auto& r : kModes)
        if (r.mode == mode) return &r;
    return nullptr;
}

// Mode a dynamic object of this type forces on its tile, or -1.
int object_tile_mode(int typ) {
    switch (typ) {
        case 1: return 6;
        case 3: case 4: case 5: case 7: case 8: case 9: case 11: case 12: case 15: return 1;
        case 10: return 5;
        default: return -1;
    }
}

// Clips a rectangle from (x, y) of w x h tiles (values below 1 count as 1)
// and marks it as entity zone.
void mark_rect(int x, int y, int w, int h) {
    if (w < 1) w = 1;
    if (h < 1) h = 1;
    map_setentityarea(x, y, x + w - 1, y + h - 1);
}

}  // namespace

void Tmap_d::reset() {
    frame = r = g = b = overlay = 0;
    img = nullptr;
}

// A null source clears the target, in line with comp(), which treats a missing record as zeros.
// img is copied as a bare pointer, so both records then share one image.
void Tmap_d::copy(const Tmap_d* source, Tmap_d* target) {
    if (!target) return;
    if (!source) {
        target->reset();
        return;
    }
    target->frame = source->frame;
    target->r = source->r;
    target->g = source->g;
    target->b = source->b;
    target->overlay = source->overlay;
    target->img = source->img;
}

// img takes no part: records with equal frame, colour and overlay count as equal whatever image
// they point at.
int Tmap_d::comp(const Tmap_d* a, const Tmap_d* b) {
    if (!a && !b) return 1;
    Tmap_d zero;
    if (!a) a = &zero;
    if (!b) b = &zero;
    return (a->frame == b->frame && a->r == b->r && a->g == b->g && a->b == b->b && a->overlay == b->overlay) ? 1 : 0;
}

void map_tables_create() {
    map_create_arrays(0, 0);
    map_back_color = Array<uint8_t>(3);
}

void map_modes_create() {
    map_tls_wlkbl = Array<int32_t>(kTileModeCount);
    map_tls_render = Array<int32_t>(kTileModeCount);
    for (const auto& r : kModes) {
        map_tls_wlkbl[r.mode] = r.walk;
        map_tls_render[r.mode] = r.render;
    }
}

// w and h are counts while map_xsize and map_ysize are last indexes, so a map with map_xsize 49
// needs w = 50. The size variables are not set here.
void map_create_arrays(int w, int h) {
    map.resize(w, h);
    map_modifier.resize(w, h);
    map_data.resize(w, h);
    map_mode.resize(w, h);
    map_entity.resize(w, h);
    map_shadows.resize(w, h);
    map_temp.resize(w, h);
}

// A table that is too short is replaced, which drops its old entries; one that is long enough
// keeps its values, even those of an earlier tile set.
void map_tls_grow(int n) {
    if (map_tls_mode.size() < n) map_tls_mode = Array<int32_t>(n);
    if (map_tls_height.size() < n) map_tls_height = Array<int32_t>(n);
    if (map_tls_3dmodifier.size() < n) map_tls_3dmodifier = Array<uint8_t>(n);
}

// The grid's own size counts too: before a map is loaded (or while one is
// made) the sizes and the tables may disagree.
int map_in_bounds(int x, int y) {
    return (x >= 0 && x <= map_xsize && y >= 0 && y <= map_ysize && map_mode.valid(x, y)) ? 1 : 0;
}

String map_tls_modename(int mode) {
    const ModeRow* r = mode_row(mode);
    return r ? String(r->name) : String(u"Unknown Behavior");
}

// Needs map_tls_mode and the mode tables filled first. Mode 1 has render class 3 and gives 32,
// mode 2 has class 2 and gives 16, and mode 5, though a wall, has class 1 and gives 0.
int map_tls_defaultHeight(int tile) {
    if (tile < 0 || tile >= map_tls_mode.size()) return 0;
    int mode = map_tls_mode[tile];
    int render = map_tls_render.valid(mode) ? map_tls_render[mode] : 0;
    if (render == 3) return 32;
    if (render == 2) return 16;
    return 0;
}

// Splits a tile into nine areas, numbered row by row from 1 at the top left. For x = 40 and y =
// 30, u is 8 and v is 30, so column 1 and row 2 give area 8.
int map_tls_area(int x, int y) {
    int u = x % 32, v = y % 32;
    int col = (u < 5) ? 0 : (u < 28 ? 1 : 2);
    int row = (v <= 4) ? 0 : (v < 28 ? 1 : 2);
    return row * 3 + col + 1;
}

void map_setentityarea(int x1, int y1, int x2, int y2) {
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, map_xsize);
    y2 = std::min(y2, map_ysize);
    for (int x = x1; x <= x2; ++x)
        for (int y = y1; y <= y2; ++y)
            if (map_entity.valid(x, y)) map_entity(x, y) = 1;
}

// The rectangle limits the mode reset and the first object pass, while entities are handled for
// the whole map. A negative x2 or y2 means the last column or row, so 0, 0, -1, -1 covers
// everything.
void map_update(int modes, int /*reserved*/, int entities, int x1, int y1, int x2, int y2) {
    if (x1 < 0) x1 = 0;
    if (y1 < 0) y1 = 0;
    if (x2 < 0 || x2 > map_xsize) x2 = map_xsize;
    if (y2 < 0 || y2 > map_ysize) y2 = map_ysize;

    if (modes == 1) {
        for (int x = x1; x <= x2; ++x)
            for (int y = y1; y <= y2; ++y) {
                if (!map.valid(x, y)) continue;
                int tile = map(x, y);
                map_mode(x, y) = map_tls_mode.valid(tile) ? map_tls_mode[tile] : 0;
            }
    }

    if (entities != 1) return;

    // Zones can overlap, so one entity's marks cannot be taken away alone; the whole grid is
    // cleared and marked again.
    map_entity.fill(0);
    int teleporters = 0;
    for (const auto& e : Te::list) {
        if (!e_area.valid(e->typ)) {
            con(u"\u00A9255000000UPDATE MAP: Found unknown entity type: " + str(e->typ) + u" @ " + str(e->x) +
                u", " + str(e->y));
            continue;
        }
        int r = e_area[e->typ];
        if (r > 0) map_setentityarea(e->x - r, e->y - r, e->x + r, e->y + r);
        else if (e->typ == 20) mark_rect(e->x, e->y, e->ints[0], e->ints[1]);
        else if (e->typ == 27) mark_rect(e->x, e->y, e->ints[2], e->ints[3]);
        else if (map_in_bounds(e->x, e->y)) map_entity(e->x, e->y) = 1;

        if (e->typ == 70) ++teleporters;
        // State 0 is the closed wall. An open one writes nothing, so its tile regains the floor
        // mode through the reset above, which needs modes 1 and a rectangle covering the tile.
        if (e->typ == 71 && e->state == 0 && map_in_bounds(e->x, e->y)) {
            int& m = map_mode(e->x, e->y);
            switch (e->ints[1]) {
                case 0: m = 1; break;
                case 1: m = 2; break;
                case 2: m = 3; break;
                case 3: m = 4; break;
                case 4:
                    if (e->ints[0] >= 0 && e->ints[0] <= map_tls_c && map_tls_mode.valid(e->ints[0]))
                        m = map_tls_mode[e->ints[0]];
                    break;
                default: m = 1;
            }
        }
    }
    // A second walk, so that the -1 of a destination is not overwritten by the 1 of an entity
    // later in the list.
    if (teleporters > 0)
        for (const auto& e : Te::list)
            if (e->typ == 70 && map_in_bounds(e->ints[0], e->ints[1])) map_entity(e->ints[0], e->ints[1]) = -1;

    // Objects give their tile its mode. Tiles outside the rectangle kept the
    // modes their objects gave them, except where a dynamic wall just set one.
    auto object_mode = [](int typ, int tx, int ty) {
        int m = object_tile_mode(typ);
        if (m < 0) return;
        if (map_in_bounds(tx, ty)) map_mode(tx, ty) = m;
    };
    objects_each_on_tiles(x1, y1, x2, y2, object_mode);
    for (const auto& e : Te::list)
        if (e->typ == 71 && e->state == 0 && (e->x < x1 || e->x > x2 || e->y < y1 || e->y > y2))
            objects_each_on_tiles(e->x, e->y, e->x, e->y, object_mode);
    // Comes last, so this tile is a wall whatever an object gave it. After such an entity is
    // removed, map_update must run again around its tile.
    for (const auto& e : Te::list)
        if (e->typ == 25 && map_in_bounds(e->x, e->y)) map_mode(e->x, e->y) = 1;
}

void map_entities() {}

// x and y must lie in the grid. mapData holds a reference to the tile's record until the next
// call.
void TileProp::Get(int x, int y) {
    map_id = map(x, y);
    mapData = map_data(x, y);
    modifier = map_modifier(x, y);
    if (modifier == 0) {
        xo = yo = rot = 0;
        colorR = colorG = colorB = 255;
        return;
    }
    switch (modifier & 3) {
        case 0: rot = 0; xo = 0; yo = 0; break;
        case 1: rot = 90; xo = 32; yo = 0; break;
        case 2: rot = 180; xo = 32; yo = 32; break;
        default: rot = 270; xo = 0; yo = 32; break;
    }
    if (((modifier >> 6) & 3) == 2 && mapData) {
        colorR = mapData->r;
        colorG = mapData->g;
        colorB = mapData->b;
    } else {
        colorR = colorG = colorB = 255;
    }
    // Bits 2 to 5 scale the colour in tenths, with 0 meaning unchanged. Modifier 22 has 2 in its
    // low bits and 5 here, so the tile is turned by 180 degrees and its white of 255 becomes
    // 127.5.
    int b = (modifier >> 2) & 15;
    if (modifier > 3 && b > 0) {
        float f = static_cast<float>(b) / 10.0f;
        colorR *= f;
        colorG *= f;
        colorB *= f;
    }
}

}  // namespace zk
