// Particles: the short-lived visual effects of the game. Every piece of game
// code makes its effects through these operations, on the server as on a
// client. A client keeps particles in nine layer lists; the server fills one
// scratch particle instead, so creation still draws its random numbers from
// the shared generator in the same order and still updates the counters, but
// nothing it creates survives the call. Only lights and one blood spray in
// three enter the layers on the server, and the world tick empties the layers
// every 100 ms.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "core/list.h"
#include "core/media.h"

namespace zk {

struct TLightSource;
using TLightSourceRef = std::shared_ptr<TLightSource>;

struct Tpl;
struct Tp;
using TpRef = std::shared_ptr<Tp>;

constexpr int kParticleLayers = 9;

struct Tp {
    int typ = 0;
    // Layer list 0..8; -1 as some creators pass it. (`layer` is an older
    // name of the same field.)
    union {
        int level = 0;
        int layer;
    };
    float x = 0, y = 0;
    // Velocity per 20 ms frame; some types use them otherwise.
    float fx = 0, fy = 0;
    // Scale; many types use one of them as a fade or growth rate.
    float sx = 0, sy = 0;
    // Opacity (`alpha` is an older name of the same field).
    union {
        float a = 0;
        float alpha;
    };
    float age = 0;
    float rot = 0;
    float rots = 0;
    float frame = 0;
    // Red, green, blue 0..255 (also reachable as `r`, `g`, `b`).
    union {
        std::array<float, 3> col{};
        struct {
            float r, g, b;
        };
    };
    TImageRef img;
    TLightSourceRef light;

    // The nine layers: 0 lights; 2 scorch marks and settled debris; 3 and 4
    // blood; 5 explosions, debris and wall decals; 6 wall decals.
    static inline std::array<TList<Tp>, kParticleLayers> l;
    static inline int explosion_count = 0;
    static inline int sprayblood_count = 0;
    static inline int gsnow_count = 0;
    // The one particle every creation fills in the server build.
    static inline TpRef dediInstance = std::make_shared<Tp>();

    void set_grey(float v) { col = {v, v, v}; }
    void set_col(float red, float green, float blue) { col = {red, green, blue}; }

    // The particle with its type's initial values: on the server always the
    // scratch particle, filled anew. Callers may overwrite any field.
    static TpRef Create(int typ, float x, float y, int level);
    // The first particle of that type lying exactly at (x, y) in the layer
    // (a negative level counts as 0), else a new one.
    static TpRef getOrCreate(int typ, float x, float y, int level);
    static void freeall();
    static void freetype(int typ);
    // Removes the decals (types 5 and 10) on tile (tx, ty) from layers 5 and 6.
    static void freeonwall(int tx, int ty);
    static void resetCounter();
    // The per-frame update and drawing of one layer (client only); typ 0
    // handles every particle of the layer.
    static void draw(int level, int typ);
    static void CreateLine() {}

    // Composite effects.
    static void explosion(float x, float y, int size, float scorch);
    static void breakable(float x, float y, int material, float dir);
    static void killbreakable(int tx, int ty, int tile, int material);
    static void matp(int material, float x, float y, float dir, float speed);
    static TpRef sprayblood(float x, float y, float dir, int r, int g, int b);
    static void groundblood(float x, float y, int r, int g, int b);
    static void wallblood(float x, float y);
    static void spawnfx(float x, float y, int team, int player);
    // A light particle in layer 0 (never the scratch particle), or null off
    // the map or inside a wall.
    static TpRef CreateLight(int x, int y, int r, int g, int b, int radius, int shrink);
};

// Blood where a hit strikes flesh, by the client's gore option: none at 0;
// at 1..4, 2..3, 5..10, 10..20 or 20..35 droplets within 5 units of (x, y),
// each flying in `dir` give or take 15 degrees, then half as many slower
// ones. Runs on the server too (gore 0 there unless the operator sets it), so
// its draws from the shared generator follow the same options as a client's.
void blood_by_gore(float x, float y, float dir, int r, int g, int b);
// `count` such droplets and then half as many slower ones.
void blood_sprays(float x, float y, float dir, int count, int r, int g, int b);

// Strength of the client's screen shake; an explosion near the local player
// raises it.
inline float e_quake = 0;
// Blindness of the local player, 0..1 (client): flash-bangs and lightning
// raise it.
inline float e_flash = 0;

// Start-up: the nine empty layers, the counters at 0 and the scratch particle.
void particles_create();

// The client's own player (`e_player`), whose effects look different and
// whose explosions shake the view; none on a server.
const Tpl* particles_local_player();

}  // namespace zk
