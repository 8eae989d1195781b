// Projectiles: flying ones and those lying on the ground.
#pragma once

#include <memory>

#include "core/list.h"

namespace zk {

struct Tpro {
    int id = 0;
    int player = 0;
    int typ = 0;
    float x = 0, y = 0;

    static inline TList<Tpro> list;   // flying
    static inline TList<Tpro> glist;  // lying on the ground

    static void freeall();
    static void draw_ground(int layer);
    static void draw_flying();
};

}  // namespace zk
