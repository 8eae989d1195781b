/*
 * Applies the effect an entity has on the world when it is set up, chosen by its type number. Some
 * types set map-wide values, some store a resource in `res`, and others adjust their own settings;
 * types without a case are left as they are. A decal is turned into a particle built from its tile
 * and settings.
 */
#include <algorithm>
#include <cmath>

#include "core/state.h"
#include "core/transfer.h"
#include "world/entity.h"
#include "world/particles.h"
#include "world/tiles.h"

namespace zk {

namespace {

// A decal becomes a permanent floor or wall mark and leaves the entity list.
void setup_decal(Te& e) {
    int layer = 2;
    float fx = 0;
    // A decal outside the map has no tile to ask, so it keeps layer 2 and an `fx` of 0.
    if (map_in_bounds(e.x, e.y)) {
        int mode = map_mode(e.x, e.y);
        int render = map_tls_render.valid(mode) ? map_tls_render[mode] : 0;
        if (render == 2) layer = 4;
        else if (render == 3) layer = 5;
        int tile = map(e.x, e.y);
        fx = static_cast<float>((map_tls_height.valid(tile) ? map_tls_height[tile] : 0) + 1);
    }
    // Tile coordinates become the pixel centre of the tile: tile 3 gives 3 * 32 + 16 = 112.
    auto p = Tp::Create(10, static_cast<float>(e.x * 32 + 16), static_cast<float>(e.y * 32 + 16), layer);
    p->sx = p->sy = 1;
    p->frame = std::max(e.ints[0], 0);
    p->r = static_cast<float>(e.ints[1]);
    p->g = static_cast<float>(e.ints[2]);
    p->b = static_cast<float>(e.ints[3]);
    p->rot = static_cast<float>(e.ints[4]);
    p->alpha = to_float(e.strs[0]);
    p->age = 1;
    p->fx = fx;
    // State 4 keeps the entity in `Te::list`.
    if (e_state_set == 4) return;
    Te::list.remove(&e);
    Tp::l[static_cast<size_t>(layer)].add(p);
}

}  // namespace

void Te::setup(int load) {
    switch (typ) {
        case 9: {
            // Angle 0 points up and 90 right: an angle of 90 with strength 50 gives x = 5 and y
            // about 0.
            const double a = ints[0] * M_PI / 180.0, s = ints[1];
            map_storm_x = static_cast<float>(s * std::sin(a) / 10.0);
            map_storm_y = static_cast<float>(-(std::cos(a) * s) / 10.0);
            break;
        }
        case 11: map_nobuying = 1; break;
        case 12: map_noweapons = ints[0] == 0 ? 2 : 1; break;
        case 16: map_render = 1; break;
        case 22: {
            int mode = ints[9] == 6 ? 3 : (to_int(strs[2]) == 4 ? 1 : 0);
            res = Tres::add(strs[0], 1, mode, load);
            if (strs[4].empty()) strs[6] = str(std::max(33, to_int(strs[6])));
            break;
        }
        case 23: res = Tres::add(strs[0], 2, 0, load); break;
        case 24: setup_decal(*this); break;
        case 28:
            res = Tres::add(strs[0], 1, 2, load);
            if (ints[2] != 0) ints[3] = std::max(ints[3], 33);
            break;
        case 33: break;  // no light exists on the server
        case 50: {
            // One number packs three bytes: 1056816 splits into 16, 32 and 48.
            const int32_t v = to_int(strs[0]);
            ints[6] = (v >> 16) & 255;
            ints[7] = (v >> 8) & 255;
            ints[8] = v & 255;
            break;
        }
        case 52:
            if (ints[0] == 5) res = Tres::add(u"sfx/env/thunder.wav", 2, 0, load);
            break;
        case 53:
            ints[5] = std::max(ints[5], 25);
            ints[9] = 0;
            break;
        case 70: map_teleporters = 1; break;
        default: break;
    }
}

}  // namespace zk
