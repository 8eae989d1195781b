// Run-time tile changes: one undo record per changed position, grouped in
// batches whose covering rectangle gets its tile modes recomputed once.
#pragma once

#include <cstdint>
#include <memory>

#include "core/list.h"
#include "core/text.h"
#include "world/tiles.h"

namespace zk {

struct Tcustomtile {
    uint16_t x = 0, y = 0;
    uint8_t oldvalue = 0;
    int32_t oldmodifier = 0;
    Tmap_dRef olddata;

    // Every changed position, newest first.
    static inline TList<Tcustomtile> list;
    // The records touched since the batch began, newest first.
    static inline TList<Tcustomtile> batch;

    static void add(int x, int y, int tile, int rotation, int red, int green, int blue, int overlay, int frame);
    static void addcheck(int x, int y, int tile, int rotation, int red, int green, int blue, int overlay, int frame);
    static std::shared_ptr<Tcustomtile> get(int x, int y);
    static void clear();
    static void startbatch();
    static void endbatch();
    // The modifier byte of a changed tile.
    static int modifier_for(int rotation, int red, int green, int blue, int frame);
};

void map_setBackground(StringView name);

}  // namespace zk
