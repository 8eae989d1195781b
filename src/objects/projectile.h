// Projectiles: everything thrown or fired that lives longer than one frame.
// Flying ones sit in `Tpro::list`; once they come to rest they move to
// `Tpro::glist`, where smoke, gas, fire, flares, markers and charges lie out
// their time. A projectile is named by the pair (id, owner): ids are per
// owner. On the server the operations change the lists and tell every joined
// player; on a client the same operations follow the server's messages.
#pragma once

#include <cstdint>
#include <memory>

#include "core/list.h"

namespace zk {

struct Ttimer;
struct TLightSource;
struct Tpro;
using TproRef = std::shared_ptr<Tpro>;

struct Tpro {
    int id = 0;
    int typ = 0;     // weapon type; selects all behaviour
    int player = 0;  // owner
    float x = 0, y = 0;
    float dir = 0;  // direction of flight in degrees: 0 up, clockwise
    float rot = 0;  // drawing rotation
    float flydist = 0;
    float time = 0;    // remaining life on the ground, in seconds
    int dmgtimer = 0;  // 100 ms ticks since the last damage tick of gas and fire
    std::shared_ptr<Ttimer> detonate;  // fuse of HE grenades and flashbangs
    std::shared_ptr<TLightSource> light;
    float movetox = 0, movetoy = 0;
    int domove = 0;
    int startflydist = 0;
    // False once the projectile has left both lists (killed, exploded,
    // turned into an item): whoever holds it then does nothing more with it.
    bool alive = true;

    static inline TList<Tpro> list;   // flying, in creation order
    static inline TList<Tpro> glist;  // lying, in the order they came to rest

    // Removes every projectile without effect and without messages.
    static void freeall();
    // A new flying projectile; id -1 takes the owner's lowest free id 1..255
    // (-1 again when all are taken). HE grenades and flashbangs get their fuse.
    static TproRef add(int id, int typ, int player);
    // A new lying projectile with a random rotation.
    static TproRef addground(int id, int typ, int player, int x, int y);
    // The first projectile of the pair, flying ones first; null when none.
    static TproRef get(int id, int player);
    // The ground pass (level 0: off the map or not on an obstacle, 1: on an
    // obstacle, anything else: all) and the flight pass, once per frame.
    static void draw_ground(int level);
    // Whether a ground pass of that level steps the projectile: level 0 those
    // off the map or not on an obstacle tile, 1 those on an obstacle tile,
    // any other level all of them.
    static bool in_ground_level(const Tpro& p, int level);
    static void draw_flying();
    static void draw_flying_shadow(float) {}
    // 1 when a smoke grenade lies closer than 64 units to the point.
    static int smokegren_cover(int x, int y);
    // Ends a projectile with its effect: a flying one only ends its flight.
    static void remove(int id, int player);
    // Removes every projectile of the pair without effect.
    static void kill(int id, int player);
    static void killallofplayer(int player);
    // Lying projectiles a joining player is told about (no fused grenades).
    static int countgroundnet();
    // The script hooks "projectile" and "projectile_impact" (server only).
    static void luahook(int player, int typ, int x, int y, int id);
    static void luahookimpact(int player, int typ, int x, int y, int id, int mode);
    // On the server only message 52; a client creates the lying projectile.
    static void spawngroundprojectile(int player, int typ, int id, int x, int y, int time);
    // Launches a projectile (console, scripts, message 58). A weapon type
    // that names no item or an owner outside 0..255 is refused.
    static void spawnprojectile(int player, int typ, int id, int x, int y, int flydist, float dir);
    // Corrects the resting position (message 63 on the server).
    static void move(int id, int player, float x, float y);
    void groundinit() {}
};

// Whether a dynamic object's collision box holds the point and its first
// object there is alive: what a rocket, snowball or gut bomb hits.
int projectile_boxhit(int x, int y);

}  // namespace zk
