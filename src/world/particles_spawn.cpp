// The composite effects of game events, built from particles. They run on
// the server exactly as on a client: the particles are the scratch particle,
// but the sounds are handed to the media layer, the random numbers are drawn
// in the same order and the counters change.
#include <algorithm>
#include <cmath>

#include "console/settings.h"
#include "core/declared_media.h"
#include "core/random.h"
#include "world/match.h"
#include "world/particles.h"
#include "world/player.h"
#include "world/tiles.h"

namespace zk {

// The pointer is borrowed: `e_player` keeps the ownership. Null means there is no local player, so
// `explosion` and `spawnfx` test it before they read a field.
const Tpl* particles_local_player() { return e_player.get(); }

namespace {

float spawn_rnd(double a, double b) { return static_cast<float>(Rnd(a, b)); }
float spawn_rnd_int(int a, int b) { return static_cast<float>(Rand(a, b)); }
// Angles are in degrees. Most effects here fly along (sin, -cos), so 0 gives (0, -1) and 90 gives
// (1, 0).
double sin_deg(double a) { return std::sin(a * M_PI / 180.0); }
double cos_deg(double a) { return std::cos(a * M_PI / 180.0); }

// The client option "particles" (0..4), as an index into the burst tables.
size_t amount() { return std::min<size_t>(set_particles, 4); }

// Sound sets of the materials 0 wood, 1 stone, 2 metal, 3 flesh, 4 glass.
const std::array<TResSfxRef, 3>* material_sounds(int material) {
    switch (material) {
        case 0: return &sfx_mat_wood;
        case 1: return &sfx_mat_stone;
        case 2: return &sfx_mat_metal;
        case 3: return &sfx_mat_flesh;
        case 4: return &sfx_mat_glass;
        default: return nullptr;
    }
}

// The blood colour rule: r -1 picks a random red, negative g or b count as 0.
void blood_colour(Tp& p, int r, int g, int b) {
    // The red is drawn only for -1, so a caller with a fixed colour uses one random number less.
    const float red = r == -1 ? spawn_rnd_int(80, 180) : static_cast<float>(r);
    p.set_col(red, static_cast<float>(std::max(g, 0)), static_cast<float>(std::max(b, 0)));
}

}  // namespace

void Tp::explosion(float x, float y, int size, float scorch) {
    // The counter throttles the costly parts below. Counting up from 0, the first five explosions
    // (5 to 25) still get debris and the first two (5 and 10) may get a light.
    explosion_count += 5;
    sfx(sfx_w_explode[static_cast<size_t>(Rand(0, 5))], 0, x, y, 1);

    TpRef p = Create(9, x, y, 5);
    // Sizes below 32 count as 32. Size 64 gives a base of 2, scaled by the random factor to about
    // 2.4 to 3.4.
    p->sx = static_cast<float>(std::max(size, 32)) / 32.0f * spawn_rnd(1.2, 1.7);
    p->a = 1;

    // Only blasts larger than 32 leave a scorch mark, and only on or right next to the map.
    if (size > 32 && x > -32 && y > -32 && static_cast<int>(x / 32.0f) <= map_xsize &&
        static_cast<int>(y / 32.0f) <= map_ysize) {
        p = getOrCreate(10, x, y, 2);
        p->set_grey(spawn_rnd_int(25, 75));
        p->a = scorch;
        p->rot = spawn_rnd(360, 0);
        p->sx = p->sy = 1.3f;
    }

    if (explosion_count <= 25) {
        static constexpr int kDebris[] = {3, 5, 15, 25, 35};
        for (int i = 0; i < kDebris[amount()]; ++i) {
            // These locals are positions, while `p->fx` and `p->fy` are velocities. The two draws
            // stand in a declaration of their own because C++ leaves the evaluation order of call
            // arguments open; inside the call the random sequence could change.
            const float fx = x + spawn_rnd(-5, 5), fy = y + spawn_rnd(-5, 5);
            p = Create(14, fx, fy, 5);
            p->sx = spawn_rnd(0.1, 0.5);
            p->fx = spawn_rnd(-2.5, 2.5);
            p->fy = spawn_rnd(-2.5, 2.5);
            p->a = spawn_rnd(0.3, 0.9);
            const int d = Rand(0, 360);
            const double v = Rnd(0.6, 1.4);
            // The particle starts three times its velocity away from the centre and flies on
            // outwards. With d = 90 and v = 1 it starts at x + 3 and gets the velocity (1, 0).
            p = Create(3, static_cast<float>(x + sin_deg(d) * v * 3), static_cast<float>(y - cos_deg(d) * v * 3), 5);
            p->sx = spawn_rnd(0.4, 0.9);
            p->a = spawn_rnd(0.2, 0.4);
            p->fx = static_cast<float>(sin_deg(d) * v);
            p->fy = static_cast<float>(-cos_deg(d) * v);
        }
    }

    if (set_particles != 0) {
        p = Create(29, x, y, 5);
        p->sx = static_cast<float>(size) / 30.0f;
        p->a = spawn_rnd(0.9, 1.2);
        p->set_col(255, spawn_rnd_int(100, 255), 0);
        p->rot = spawn_rnd(360, 0);
        p->rots = spawn_rnd(-2, 2);
        if (set_particles > 3) {
            // The `Rand` argument is drawn even when `CreateLight` refuses the spot and returns
            // null; the result is not needed here.
            if (set_light != 0 && explosion_count < 11)
                CreateLight(static_cast<int>(x), static_cast<int>(y), 255, Rand(150, 255), 0, 180, 5);
            if (explosion_count <= 25) {
                const float cx = x + spawn_rnd(-5, 5), cy = y + spawn_rnd(-5, 5);
                p = Create(21, cx, cy, -1);
                p->set_grey(spawn_rnd(30, 100));
                p->a = spawn_rnd(-0.3, 0);
                p->sx *= 0.7f;
            }
        }
    }

    // Screen shake of the local player close by.
    if (const Tpl* me = particles_local_player(); me && me->health > 0) {
        const double d = std::hypot(me->x - x, me->y - y);
        // The shake falls off linearly: 30 at the centre, 15 at 75 pixels, 0 at 150. Taking the
        // maximum keeps a stronger shake that is already running.
        if (d <= 150) e_quake = std::max(e_quake, static_cast<float>((1 - d / 150) * 30));
    }
}

void Tp::breakable(float x, float y, int material, float dir) {
    const auto* sounds = material_sounds(material);
    if (!sounds) return;
    sfx((*sounds)[static_cast<size_t>(Rand(0, 2))], 0, x, y, 1);
    static constexpr int kPieces[] = {0, 2, 4, 6, 8};
    for (int i = 0; i < kPieces[amount()]; ++i) {
        const float px = x + spawn_rnd(-5, 5), py = y + spawn_rnd(-5, 5);
        matp(material, px, py, dir, 3);
    }
}

// Takes tile coordinates. X and Y are the tile's top left corner in pixels, so adding 16 gives its
// centre for the pieces and the sound.
void Tp::killbreakable(int tx, int ty, int tile, int material) {
    const float X = static_cast<float>(tx * 32), Y = static_cast<float>(ty * 32);
    if (set_particles > 3) {
        // The tile falls apart in four quarters (offset inside the tile image,
        // direction of flight).
        static constexpr float kQuarter[4][4] = {{0, 0, -2, -2}, {16, 0, 2, -2}, {0, 16, -2, 2}, {16, 16, 2, 2}};
        for (const auto& q : kQuarter) {
            TpRef p = Create(25, X, Y, -1);
            p->frame = static_cast<float>(tile);
            // For this particle type `sx` and `sy` carry the offset inside the tile image, not a
            // scale.
            p->sx = q[0];
            p->sy = q[1];
            p->fx = q[2];
            p->fy = q[3];
        }
    }
    static constexpr int kPieces[] = {0, 5, 10, 15, 30};
    for (int i = 0; i < kPieces[amount()]; ++i) {
        const float px = X + 16 + spawn_rnd(-8, 8), py = Y + 16 + spawn_rnd(-8, 8);
        const float dir = spawn_rnd_int(360, 1);
        matp(material, px, py, dir, 3);
    }
    if (material == 0) sfx(sfx_mat_burstwood, 0, X + 16, Y + 16, 1);
    else if (material == 4) sfx(sfx_mat_bustglass, 0, X + 16, Y + 16, 1);
}

// Wood appears exactly at the given point; the other materials draw two extra random numbers for a
// shift of up to 5 pixels.
void Tp::matp(int material, float x, float y, float dir, float speed) {
    if (material < 0 || material > 4) return;
    TpRef p;
    if (material == 0) {
        p = Create(12, x, y, 5);
    } else {
        const float px = x + spawn_rnd(-5, 5), py = y + spawn_rnd(-5, 5);
        p = Create(12, px, py, 5);
    }
    switch (material) {
        case 0: {
            p->frame = spawn_rnd_int(0, 3);
            const float red = spawn_rnd_int(60, 200);
            p->set_col(red, red / 2, 0);
            break;
        }
        case 1:
        case 2:
            p->frame = spawn_rnd_int(4, 7);
            p->set_grey(spawn_rnd_int(50, 150));
            break;
        case 3:
            p->frame = spawn_rnd_int(8, 15);
            p->set_col(spawn_rnd_int(50, 180), 0, 0);
            break;
        default: {
            p->frame = spawn_rnd_int(4, 7);
            const float red = spawn_rnd_int(200, 255);
            // Green stays above red until the cap: red 210 with 40 added gives 250, while 230 with
            // 40 added is held at 255.
            p->set_col(red, std::min(255.0f, red + spawn_rnd_int(30, 55)), 255);
            p->a = spawn_rnd(0.4, 1);
            break;
        }
    }
    // A direction of exactly -1 means no direction: each axis gets its own speed between -speed
    // and speed. Otherwise `speed` is the upper bound along the given angle.
    if (dir == -1) {
        p->fx = spawn_rnd(-speed, speed);
        p->fy = spawn_rnd(-speed, speed);
    } else {
        const double v = Rnd(0.2, speed);
        p->fx = static_cast<float>(sin_deg(dir) * v);
        p->fy = static_cast<float>(-cos_deg(dir) * v);
    }
}

TpRef Tp::sprayblood(float x, float y, float dir, int r, int g, int b) {
    TpRef p = Create(12, x, y, -1);
    blood_colour(*p, r, g, b);
    p->frame = spawn_rnd_int(8, 15);
    if (Rand(3, 1) == 1) {
        // A lasting stain moves from the droplets' layer to the stains' layer.
        p->a = spawn_rnd(3, 15);
        // `p` still refers to the particle while it is in neither list.
        l[4].remove(p);
        l[3].add(p);
    }
    const double v = Rnd(0.3, 6);
    p->fx = static_cast<float>(sin_deg(dir) * v);
    p->fy = static_cast<float>(-cos_deg(dir) * v);
    p->rots = spawn_rnd(0.02, 0.04);
    ++sprayblood_count;
    // The higher limit is tested first, since a count above 1000 also passes the test for 500.
    if (sprayblood_count > 1000) p->rots *= 5;
    else if (sprayblood_count > 500) p->rots *= 2;
    return p;
}

void blood_by_gore(float x, float y, float dir, int r, int g, int b) {
    static constexpr int kGoreLow[] = {0, 2, 5, 10, 20}, kGoreHigh[] = {0, 3, 10, 20, 35};
    const size_t gore = std::min<size_t>(set_gore, 4);
    if (gore == 0) return;
    // The setting picks the range for the number of droplets, for example 5 to 10 at gore 2.
    blood_sprays(x, y, dir, Rand(kGoreLow[gore], kGoreHigh[gore]), r, g, b);
}

void blood_sprays(float x, float y, float dir, int n, int r, int g, int b) {
    // Half as many droplets again are added at half speed. With n = 5 there are 7, the last two
    // slow; with n = 1 the integer division adds none.
    for (int i = 0; i < n + n / 2; ++i) {
        const float px = x + spawn_rnd(-5, 5), py = y + spawn_rnd(-5, 5);
        TpRef p = Tp::sprayblood(px, py, dir + spawn_rnd(-15, 15), r, g, b);
        if (i >= n) {
            p->fx *= 0.5f;
            p->fy *= 0.5f;
        }
    }
}

void Tp::groundblood(float x, float y, int r, int g, int b) {
    TpRef p = Create(10, x, y, -1);
    blood_colour(*p, r, g, b);
    p->frame = spawn_rnd_int(1, 5);
    p->a = spawn_rnd(0.5, 1.5);
    p->rot = spawn_rnd(0, 360);
}

// Picks the tile edge that the point lies within 5 pixels of, and puts one stain on that tile.
// Points in a corner or further inside leave nothing.
void Tp::wallblood(float x, float y) {
    const int ix = static_cast<int>(x), iy = static_cast<int>(y);
    const int mx = ix % 32, my = iy % 32;
    const bool middle = mx >= 5 && mx <= 27;
    float rot = 0;
    if (my < 5) {
        if (!middle) return;
        rot = 180;
    } else if (my > 27) {
        if (!middle) return;
        rot = 0;
    } else if (mx < 5) {
        // No corner test is needed here, because `my` is already known to be 5 to 27.
        rot = 90;
    } else if (mx > 27) {
        rot = -90;
    } else {
        return;  // inside the tile
    }
    // Snaps to the tile's centre, so only the rotation tells the edge. The point (70, 98) has mx 6
    // and my 2: the stain goes to (80, 112) with rotation 180.
    TpRef p = Create(10, static_cast<float>(ix / 32 * 32 + 16), static_cast<float>(iy / 32 * 32 + 16), 5);
    p->set_col(spawn_rnd_int(80, 180), 0, 0);
    p->frame = spawn_rnd_int(8, 11);
    p->rot = rot;
}

void Tp::spawnfx(float x, float y, int team, int player) {
    const int mode = set_sv_gamemode[1];
    std::array<float, 3> colour;
    if (gmode_teams.valid(mode) && gmode_teams[mode] == 1) {
        // Every team other than 1 gets blue, which includes the VIP's team 3.
        colour = team == 1 ? std::array<float, 3>{255, 0, 0} : std::array<float, 3>{0, 0, 255};
    } else {
        const Tpl* me = particles_local_player();
        // Player 0 means nobody and is never "mine", so such an effect stays green.
        const bool mine = player != 0 && me && me->id == player;
        colour = mine ? std::array<float, 3>{255, 255, 0} : std::array<float, 3>{0, 255, 0};
    }
    TpRef p = Create(29, x, y, -1);
    p->col = colour;
    p->sx = 0.5f;
    p->sy = 0.05f;
    static constexpr int kSparks[] = {0, 5, 10, 15, 20};
    for (int i = 0; i < kSparks[amount()]; ++i) {
        const float px = x + spawn_rnd_int(-5, 5), py = y + spawn_rnd_int(-5, 5);
        p = Create(29, px, py, -1);
        p->col = colour;
        p->a = spawn_rnd(0.5, 0.7);
        p->sx = spawn_rnd(0.1, 0.2);
        p->rot = spawn_rnd(360, 0);
        const double v = Rnd(0.5, 2);
        // `rot` first serves as the direction of flight and is then drawn anew for the sprite's
        // own angle, so the velocity must be computed before that.
        p->fx = static_cast<float>(v * sin_deg(p->rot));
        p->fy = static_cast<float>(v * cos_deg(p->rot));
        p->rot = spawn_rnd(360, 0);
    }
}

// Returns null outside the map and on tiles whose mode has a 0 in `map_tls_wlkbl`, so a caller
// that uses the result must test it.
TpRef Tp::CreateLight(int x, int y, int r, int g, int b, int radius, int shrink) {
    if (x < 1 || y < 1 || x > map_xsize * 32 || y > map_ysize * 32) return nullptr;
    const int tx = x / 32, ty = y / 32;
    // When the tile or its mode lies outside the tables, the test is skipped and the light is
    // still made.
    if (map_mode.valid(tx, ty)) {
        const int mode = map_mode(tx, ty);
        if (map_tls_wlkbl.valid(mode) && map_tls_wlkbl[mode] == 0) return nullptr;
    }
    // Built without `Create`, so the fields must be set and the particle added to its list here.
    auto p = std::make_shared<Tp>();
    p->typ = 31;
    p->level = 0;
    p->x = static_cast<float>(x);
    p->y = static_cast<float>(y);
    p->sx = p->sy = p->a = 1;
    p->rot = 0;
    // No channel goes below 35: the explosion's light passes blue 0 and gets 35.
    p->set_col(static_cast<float>(std::max(r, 35)), static_cast<float>(std::max(g, 35)),
               static_cast<float>(std::max(b, 35)));
    // A light does not use these two as a velocity: `fx` holds the radius and `fy` the shrink
    // value.
    p->fx = static_cast<float>(radius);
    p->fy = static_cast<float>(shrink);
    l[0].add(p);
    return p;
}

}  // namespace zk
