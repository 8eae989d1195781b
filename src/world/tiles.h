// The tile grid: per-tile arrays, the tile set's per-tile tables, the fixed
// table of tile modes and the one operation that derives the mode and entity
// state of every tile (`map_update`).
#pragma once

#include <cstdint>
#include <memory>

#include "console/above.h"
#include "core/array.h"
#include "core/text.h"

namespace zk {

struct TImage;  // a client image; never loaded on the server

// Extra data of one tile (frame, colour, overlay).
struct Tmap_d {
    uint8_t frame = 0;
    uint8_t r = 0, g = 0, b = 0;
    uint8_t overlay = 0;
    TImage* img = nullptr;

    void reset();
    static void copy(const Tmap_d* source, Tmap_d* target);
    static int comp(const Tmap_d* a, const Tmap_d* b);
};
using Tmap_dRef = std::shared_ptr<Tmap_d>;

// Last column and row index (a map has map_xsize + 1 columns).
inline int map_xsize = 0;
inline int map_ysize = 0;

// Per-tile arrays, all [map_xsize + 1, map_ysize + 1].
inline Array2D<uint8_t> map;
inline Array2D<uint8_t> map_modifier;
inline Array2D<Tmap_dRef> map_data;
inline Array2D<int32_t> map_mode;
inline Array2D<int32_t> map_entity;
inline Array2D<int32_t> map_shadows;
inline Array2D<int32_t> map_temp;

// Tile-set tables, index 0..map_tls_c.
inline int map_tls_c = 0;
inline String map_tls_name;
inline Array<int32_t> map_tls_mode;
inline Array<int32_t> map_tls_height;
inline Array<uint8_t> map_tls_3dmodifier;
inline Array<TImage*> map_tls_gfxa;

// Tile mode tables (60 entries): walkability and render class.
constexpr int kTileModeCount = 60;
inline Array<int32_t> map_tls_wlkbl;
inline Array<int32_t> map_tls_render;

// Background colour (red, green, blue).
inline Array<uint8_t> map_back_color = Array<uint8_t>(3);

// Start-up: the per-tile arrays at 0 x 0 and the background colour array.
void map_tables_create();
// Start-up: the tile mode tables.
void map_modes_create();

String map_tls_modename(int mode);
int map_tls_defaultHeight(int tile);
int map_tls_area(int x, int y);
void map_setentityarea(int x1, int y1, int x2, int y2);
void map_update(int modes, int reserved, int entities, int x1, int y1, int x2, int y2);
void map_entities();

// Creates every per-tile array with dimensions [w, h], zero-filled.
void map_create_arrays(int w, int h);
// Grows the tile-set tables to at least n entries (never shrinks them).
void map_tls_grow(int n);

// Result of the last TileProp::Get.
struct TileProp {
    static inline int map_id = 0;
    static inline int modifier = 0;
    static inline Tmap_dRef mapData;
    static inline int xo = 0, yo = 0, rot = 0;
    static inline float colorR = 255, colorG = 255, colorB = 255;
    static void Get(int x, int y);
};

}  // namespace zk
