/*
 * Gives new effect particles their starting values and clears the layer lists that hold live ones.
 * Creation refills one shared scratch object with the defaults, then the caller's position, then
 * the values of the type, which may replace both. The next creation overwrites the object handed
 * back, and nothing here adds it to a layer. Many fields set here act as fade rates, timers or
 * radii in the per-frame update, so the two must be changed together.
 */
#include "world/particles.h"

#include <cmath>

#include "core/random.h"
#include "world/above.h"

namespace zk {

namespace {

float rnd(double a, double b) { return static_cast<float>(Rnd(a, b)); }
float rnd_int(int a, int b) { return static_cast<float>(Rand(a, b)); }

// Type 19 and 20: a point around the view centre, away from its middle.
void around_view(Tp& p) {
    // These offsets replace the position given to Create. A coin flip picks the side, then the
    // distance is drawn, so x lands 30 to 425 units left or right and y 20 to 240 up or down.
    p.x = Rand(0, 1) == 1 ? rnd_int(-425, -30) : rnd_int(30, 425);
    p.y = Rand(0, 1) == 1 ? rnd_int(-240, -20) : rnd_int(20, 240);
    p.sx = rnd(0.5, 2.5);
    // The per-frame update shrinks sy, and its value against fixed thresholds starts the fade of
    // both types.
    p.sy = rnd(100, 150);
    p.fx = rnd(0, 360);
    p.fy = rnd(-2, 2);
}

// Fire (types 14 and 22).
void fire(Tp& p) {
    p.sx = 1;
    const float red = rnd_int(200, 255);
    // Red caps green, so with red at 200 green lies in 0..200 and the colour stays between red and
    // yellow.
    const float green = rnd_int(0, static_cast<int>(red));
    p.set_col(red, green, 0);
    p.a = 0.6f;
    p.fy = rnd(-0.4, 0.4);
    p.fx = rnd(-0.4, 0.4);
    p.rot = rnd_int(360, 1);
}

// The type's initial values, in the order its random numbers are drawn.
void initial_values(Tp& p) {
    switch (p.typ) {
        case 2:
        case 4: {
            // Separate initialisers fix the draw order as red, green, blue. As arguments of
            // set_col the three calls could run in another order and give other colours from the
            // same random sequence.
            const float red = rnd_int(230, 255), green = rnd_int(150, 230), blue = rnd_int(0, 20);
            p.set_col(red, green, blue);
            if (p.typ == 2) {
                // Type 2 uses fx as its fade per frame: from opacity 1 it falls below 0 on the
                // fourth update at frame factor 1.
                p.fx = 0.3f;
            } else {
                p.a = rnd(0.1, 0.3);
                p.rots = 0.3f;
                p.rot = 1;
            }
            break;
        }
        case 3:
        case 32:
            p.set_grey(rnd_int(0, 100));
            p.fx = rnd(-0.3, 0.3);
            p.fy = rnd(-0.3, 0.3);
            p.frame = rnd_int(0, 3);
            p.rot = rnd_int(360, 1);
            p.rots = rnd(-2, 2);
            // Fade per frame: an opacity of 1 lasts about 200 frames at factor 1.
            p.sy = 0.005f;
            break;
        case 5:
            p.a = rnd(0.2, 1.2);
            p.frame = rnd_int(0, 8);
            p.rot = rnd_int(360, 1);
            break;
        case 6:
            p.set_grey(rnd_int(150, 255));
            p.a = rnd(0.5, 1);
            p.sx = rnd(0.5, 2.5);
            break;
        case 7:
            p.set_col(255, 255, 0);
            p.sx = rnd(0.05, 0.3);
            p.fx = rnd(-1, 1);
            p.fy = rnd(-1, 1);
            break;
        case 8: {
            p.rot = rnd_int(360, 1);
            // Flight time in frames. While it runs down, sx is the spin in degrees per frame.
            p.age = rnd_int(3, 18);
            p.sx = rnd(-15, 15);
            const float red = rnd_int(200, 255), green = rnd_int(200, 230), blue = rnd_int(0, 20);
            p.set_col(red, green, blue);
            break;
        }
        case 9:
            p.a = rnd(0.7, 1);
            p.sx = rnd(0.5, 3);
            p.rot = rnd(360, 0);
            p.rots = rnd(-1, 1);
            p.frame = 0;
            break;
        case 11:
            p.rot = rnd_int(360, 1);
            p.a = rnd(0.4, 0.9);
            p.sx = rnd(0.2, 0.6);
            p.sy = 0.008f;
            p.fy = rnd(-2, 2);
            p.fx = rnd(-2, 2);
            p.frame = rnd_int(7, 15);
            p.set_grey(rnd_int(220, 255));
            // Many puffs fade faster so heavy scenes stay cheap.
            ++Tp::gsnow_count;
            // The higher limit is tested first, since a count over 1000 is also over 500. The
            // 501st puff fades at 0.016 per frame, the 1001st at 0.04.
            if (Tp::gsnow_count > 1000) p.sy *= 5;
            else if (Tp::gsnow_count > 500) p.sy *= 2;
            break;
        case 12:
            p.rot = rnd_int(360, 1);
            p.a = rnd(0.7, 1.2);
            p.sx = rnd(0.4, 0.7);
            p.fy = rnd(-2, 2);
            p.fx = rnd(-2, 2);
            p.rots = 0.01f;
            break;
        case 13:
            p.a = 1;
            p.sx = 1;
            p.rots = 0.07f;
            p.set_grey(255);
            break;
        case 14:
        case 22:
            fire(p);
            break;
        case 19:
            around_view(p);
            break;
        case 20:
            around_view(p);
            p.a = 0.9f;
            // Bearing of the offset from the view centre, clockwise from straight up with y
            // pointing down: (100, -100) gives 45 and (100, 100) gives 135.
            p.rot = static_cast<float>(std::atan2(-p.x, p.y) * 180.0 / M_PI + 180.0);
            break;
        case 21: {
            const float red = rnd_int(170, 200);
            p.set_col(red, red + 15, red + 25);
            p.fx = rnd(-0.2, 0.2);
            p.fy = rnd(-0.2, 0.2);
            p.frame = rnd_int(0, 3);
            p.rot = rnd_int(360, 1);
            p.rots = rnd(-0.2, 0.2);
            // Starts almost invisible because the update first fades this type in, then out.
            p.a = rnd(0, 0.1);
            p.sx = rnd(2, 5);
            break;
        }
        case 23:
            p.sx = rnd(0.2, 0.5);
            p.set_grey(0);
            p.a = rnd(0.5, 1);
            p.rot = rnd_int(360, 1);
            p.rots = rnd(-3, 3);
            break;
        case 24:
            p.rot = rnd_int(360, 1);
            p.a = rnd(0.6, 0.8);
            p.sx = rnd(0.15, 0.2);
            p.sy = 0.0002f;
            p.set_col(rnd_int(100, 160), 0, 0);
            break;
        case 25:
            p.a = 1.3f;
            break;
        case 26:
            p.rot = rnd_int(360, 1);
            // Opacity above 1 works as a delay: at 0.01 per frame, 5 needs about 400 frames to
            // come down to 1.
            p.a = rnd(5, 6);
            break;
        case 27:
            p.rot = rnd(360, 0);
            p.set_grey(rnd_int(50, 70));
            break;
        case 28:
            p.age = 0;
            break;
        case 29:
            p.rots = rnd(-5, 5);
            p.sy = rnd(0.02, 0.04);
            break;
        case 30:
            p.rots = rnd(0.05, 0.3);
            p.set_col(255, 255, 0);
            break;
        case 31:
            p.set_col(255, 255, 0);
            // For type 31 fx is the light's radius and fy its loss per frame.
            p.fx = 100;
            p.fy = 25;
            break;
        case 100:
            p.a = 1;
            // Overwrites the position passed to Create, so a caller that wants another one must
            // set it afterwards.
            p.x = -16;
            p.y = -16;
            break;
        case 101:
            p.set_col(255, 128, 0);
            p.a = 1;
            p.sx = 12;
            p.sy = 0.013f;
            p.rots = 1;
            p.fx = 0;
            p.fy = 0;
            break;
        default:
            break;  // 1, 10, 15 to 18 and unknown types keep the defaults
    }
}

}  // namespace

// Installs a new scratch particle, so a reference kept from an earlier creation no longer points
// at the one in use.
void particles_create() {
    for (auto& layer : Tp::l) layer.clear();
    Tp::explosion_count = 0;
    Tp::sprayblood_count = 0;
    Tp::gsnow_count = 0;
    Tp::dediInstance = std::make_shared<Tp>();
}

// Callers must finish with the returned particle before they create another. The level is stored
// as given, -1 included.
TpRef Tp::Create(int typ, float x, float y, int level) {
    // The server build: every creation refills the one scratch particle.
    Tp& p = *dediInstance;
    p = Tp();
    p.typ = typ;
    p.level = level;
    p.x = x;
    p.y = y;
    p.sx = 1;
    p.sy = 1;
    p.rot = 0;
    p.a = 1;
    p.set_grey(255);
    initial_values(p);
    return dediInstance;
}

// Coordinates are compared exactly, without tolerance. A level past the last layer skips the
// search and goes straight to Create.
TpRef Tp::getOrCreate(int typ, float x, float y, int level) {
    const int i = level < 0 ? 0 : level;
    if (i < kParticleLayers)
        for (const auto& p : l[static_cast<size_t>(i)])
            if (p->typ == typ && p->x == x && p->y == y) return p;
    return Create(typ, x, y, level);
}

// Lights are handed back before the lists drop their particles. The blood and snow counters keep
// their values; resetCounter clears those.
void Tp::freeall() {
    for (auto& layer : l) {
        for (const auto& p : layer)
            if (p->light) {
                light_remove(p->light);
                p->light = nullptr;
            }
        layer.clear();
    }
    explosion_count = 0;
}

void Tp::freetype(int typ) {
    for (auto& layer : l)
        for (auto it = layer.begin(); it != layer.end(); ++it)
            if ((*it)->typ == typ) layer.remove(it.link());
}

// Division by 32 and truncation turn a position into a tile: x = 70 belongs to column 2.
void Tp::freeonwall(int tx, int ty) {
    for (int i : {5, 6}) {
        auto& layer = l[static_cast<size_t>(i)];
        for (auto it = layer.begin(); it != layer.end(); ++it) {
            const Tp& p = **it;
            if ((p.typ == 5 || p.typ == 10) && static_cast<int>(p.x / 32.0f) == tx && static_cast<int>(p.y / 32.0f) == ty)
                layer.remove(it.link());
        }
    }
}

// Leaves explosion_count alone, which Tp::draw counts down.
void Tp::resetCounter() {
    sprayblood_count = 0;
    gsnow_count = 0;
}

}  // namespace zk
