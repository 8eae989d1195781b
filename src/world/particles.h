// Particles: nine layer lists of short-lived client effects. The server
// builds no effect of its own; what the world needs of them is here.
#pragma once

#include <array>
#include <memory>

#include "core/list.h"

namespace zk {

struct Tp {
    int typ = 0;
    int layer = 0;
    float x = 0, y = 0;
    float sx = 1, sy = 1;
    int frame = 0;
    float r = 255, g = 255, b = 255;
    float rot = 0;
    float alpha = 1;
    float age = 0;
    float fx = 0;

    static inline std::array<TList<Tp>, 9> l;
    // The one particle every creation fills in the server build.
    static inline std::shared_ptr<Tp> dediInstance = std::make_shared<Tp>();

    static std::shared_ptr<Tp> Create(int typ, float x, float y, int layer);
    static void freeall();
    // Removes the decals on the tile (x, y).
    static void freeonwall(int x, int y);
    static void spawnfx(float x, float y, int event, int flag);
    static void killbreakable(int x, int y, int frame, int material);
    static void explosion(float x, float y, int range, int kind);
};

}  // namespace zk
