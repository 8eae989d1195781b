// The tile-edge blends between neighbouring tiles of different kinds, and the
// client's frame drawing around them. The blend bookkeeping runs on the server
// too: the map loader and the run-time tile changes refresh it, and a tile
// whose neighbour has become the same tile loses its blend mark for good.
#pragma once

#include <cstdint>

#include "core/list.h"
#include "core/media.h"
#include "world/entity.h"

namespace zk {

// One generated blend image, cached per (gradient, tile, neighbour).
struct Ttileblend {
    uint8_t gradient = 0;
    uint8_t tile1 = 0, tile2 = 0;
    uint8_t modifier1 = 0, modifier2 = 0;
    TImageRef img;  // never made in this build

    static inline TList<Ttileblend> list;

    // Refreshes the blend of tile (x, y): a blend tile (modifier 64..127 with a
    // data record) blends against its neighbour in direction `frame & 7`
    // (0 up, then clockwise; outside the map the neighbour is tile 0).
    static void updatetile(int x, int y);
    // Every tile of the map, after dropping the cache when `clear` is 1; only
    // while tile effects are on.
    static void ini(int clear);
    static void freeall();
    // The cached image of a combination (null while tile effects are off).
    static TImageRef addblend(int gradient, int tile1, int tile2);
};

// Applies the frame's screen shake to the view origin: while `e_quake` is
// above 0 both axes move by a random amount in -q..q, q = min(30,
// trunc(e_quake)), and `e_quake` falls by the frame factor. The caller puts
// the origin back at the end of the frame.
void game_draw_shake();
// One client frame of the world, in its fixed layer order (client only):
// flat, with pseudo-3D walls, or the old order while `map_render` is set.
void game_draw();
void game_draw3D();
void game_draw_old();
void game_draw_nightvision();
void game_draw_light();
void DrawFPSDebug();

// Night vision of the local player (client).
inline int e_nv = 0;

}  // namespace zk
