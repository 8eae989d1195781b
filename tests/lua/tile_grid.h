// A small tile grid drawn from text rows, for the path finder and the
// scripts' map functions: '.' floor, '#' wall, 'o' obstacle, '~' deadly.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "world/entity.h"
#include "world/tiles.h"

namespace zk::test {

inline void draw_grid(const std::vector<std::string>& rows) {
    map_modes_create();
    const int h = static_cast<int>(rows.size());
    const int w = h ? static_cast<int>(rows[0].size()) : 0;
    map_create_arrays(w, h);
    map_xsize = w - 1;
    map_ysize = h - 1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const char c = rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
            map_mode(x, y) = c == '#' ? 1 : c == 'o' ? 2 : c == '~' ? 50 : 0;
        }
}

// An entity of that type standing on tile (x, y), marking its tile.
inline TeRef place_entity(int typ, int x, int y) {
    TeRef e = Te::add();
    e->typ = typ;
    e->x = x;
    e->y = y;
    if (map_entity.valid(x, y)) map_entity(x, y) = 1;
    return e;
}

inline void clear_grid() {
    Te::freeall();
    map_create_arrays(0, 0);
    map_xsize = map_ysize = 0;
}

}  // namespace zk::test
