/*
 * Changes map tiles during play and remembers what each one was, so that the map can be put back.
 * Changes come in through addcheck, which wraps and checks the values, then passes a tile's first
 * change to add or rewrites a tile that already has a record. A record is dropped once its tile
 * matches the original again. Both paths also enter the record in the batch, so startbatch belongs
 * before a group of changes and endbatch after it, where the tile modes are recomputed.
 */
#include "world/customtile.h"

#include <algorithm>

#include "world/above.h"
#include "world/mapfile.h"

namespace zk {

namespace {

// Removing the record first keeps a tile that changes twice in one batch from being listed twice.
void put_front_of_batch(const std::shared_ptr<Tcustomtile>& r) {
    Tcustomtile::batch.remove(r);
    Tcustomtile::batch.add_first(r);
}

}  // namespace

// The low two bits hold the rotation (0 to 3, anything else becomes 0), 64 marks a frame other
// than 0 and 128 a colour other than white. The AND of three bytes is 255 only when all are 255.
// Rotation 2, frame 1 and red 200 give 2 + 64 + 128 = 194.
int Tcustomtile::modifier_for(int rotation, int red, int green, int blue, int frame) {
    int rot = (rotation >= 0 && rotation <= 3) ? rotation : 0;
    int m = rot;
    if (frame != 0) m += 64;
    if ((red & green & blue) != 255) m += 128;
    return m;
}

// Expects a position already checked by addcheck and without a record, because the tile's present
// values are saved as its originals.
void Tcustomtile::add(int x, int y, int tile, int rotation, int red, int green, int blue, int overlay, int frame) {
    auto r = std::make_shared<Tcustomtile>();
    r->x = static_cast<uint16_t>(x);
    r->y = static_cast<uint16_t>(y);
    r->oldvalue = map(x, y);
    r->oldmodifier = map_modifier(x, y);
    r->olddata = map_data(x, y);
    list.add_first(r);
    batch.add_first(r);
    TileProp::Get(x, y);
    map(x, y) = static_cast<uint8_t>(tile);
    map_modifier(x, y) = static_cast<uint8_t>(modifier_for(rotation, red, green, blue, frame));
    // A new data object is needed: olddata still points to the previous one, and writing into that
    // would alter the saved original.
    auto d = std::make_shared<Tmap_d>();
    d->frame = static_cast<uint8_t>(frame);
    d->r = static_cast<uint8_t>(red);
    d->g = static_cast<uint8_t>(green);
    d->b = static_cast<uint8_t>(blue);
    d->overlay = static_cast<uint8_t>(overlay);
    map_data(x, y) = d;
    tileblend_update(x, y);
}

void Tcustomtile::addcheck(int x, int y, int tile, int rotation, int red, int green, int blue, int overlay,
                           int frame) {
    // Values wrap to the width of the fields that store them: tile 256 becomes 0, and x -1 becomes
    // 65535, which the range check below then tests.
    x &= 0xFFFF;
    y &= 0xFFFF;
    tile &= 0xFF;
    red &= 0xFF;
    green &= 0xFF;
    blue &= 0xFF;
    overlay &= 0xFF;
    frame &= 0xFF;
    if (tile > map_tls_c || x > map_xsize || y > map_ysize || !map.valid(x, y)) return;
    int m = modifier_for(rotation & 0xFF, red, green, blue, frame);
    auto r = get(x, y);
    if (!r) {
        const Tmap_dRef& d = map_data(x, y);
        if (map(x, y) == tile && map_modifier(x, y) == m && d && d->frame == frame && d->r == red &&
            d->g == green && d->b == blue && d->overlay == overlay)
            return;
        add(x, y, tile, rotation & 0xFF, red, green, blue, overlay, frame);
        return;
    }
    map(x, y) = static_cast<uint8_t>(tile);
    map_modifier(x, y) = static_cast<uint8_t>(m);
    Tmap_dRef& d = map_data(x, y);
    if (!d) d = std::make_shared<Tmap_d>();
    d->frame = static_cast<uint8_t>(frame);
    d->r = static_cast<uint8_t>(red);
    d->g = static_cast<uint8_t>(green);
    d->b = static_cast<uint8_t>(blue);
    d->overlay = static_cast<uint8_t>(overlay);
    tileblend_update(x, y);
    // The tile counts as restored when its data equals the saved data, or when there was none and
    // the new values are the defaults. Putting olddata back also brings back a null.
    if (tile == r->oldvalue && m == r->oldmodifier) {
        bool plain = (red & green & blue) == 255 && frame == 0 && overlay == 0 && !r->olddata;
        bool same = r->olddata && Tmap_d::comp(r->olddata.get(), d.get()) == 1;
        if (plain || same) {
            map_data(x, y) = r->olddata;
            list.remove(r);
        }
    }
    // A record just dropped from the list still joins the batch, so endbatch covers its tile too.
    put_front_of_batch(r);
}

std::shared_ptr<Tcustomtile> Tcustomtile::get(int x, int y) {
    for (const auto& r : list)
        if (r->x == x && r->y == y) return r;
    return nullptr;
}

// Puts back values only; modes and blends are not recomputed here. Records outside the present map
// are skipped but still discarded.
void Tcustomtile::clear() {
    for (const auto& r : list) {
        if (!map_in_bounds(r->x, r->y)) continue;
        map(r->x, r->y) = r->oldvalue;
        map_modifier(r->x, r->y) = static_cast<uint8_t>(r->oldmodifier);
        map_data(r->x, r->y) = r->olddata;
    }
    list.clear();
}

void Tcustomtile::startbatch() { batch.clear(); }

void Tcustomtile::endbatch() {
    if (batch.empty()) return;
    int x1 = 0xFFFF, y1 = 0xFFFF, x2 = 0, y2 = 0;
    for (const auto& r : batch) {
        x1 = std::min<int>(x1, r->x);
        y1 = std::min<int>(y1, r->y);
        x2 = std::max<int>(x2, r->x);
        y2 = std::max<int>(y2, r->y);
    }
    // The rectangle is widened by one tile on each side: a single change at (5, 7) updates (4, 6)
    // to (6, 8).
    map_update(1, 1, 1, x1 - 1, y1 - 1, x2 + 1, y2 + 1);
    batch.clear();
}

void map_setBackground(StringView name) {
    map_back = String(name);
    // The server loads no images.
    map_back_gfx = nullptr;
    map_back_tile = nullptr;
}

}  // namespace zk
