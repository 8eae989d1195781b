// The game's physics world: a rigid-body world kept beside the tile movement.
// Players, dropped items and resting projectiles get bodies, the map's wall
// and obstacle tiles get bodies only around things that move, and the world
// steps only while the physics setting in force is on.
//
// Nothing here is ever freed while the program runs: a thing no longer needed
// is switched off (its handle marked destroyed, its geometry not colliding,
// its body parked outside the map) and reused by the next thing of its kind.
// Records are owned by their kind's list, in creation order, which is also the
// order of reuse.
#pragma once

#include <array>
#include <cmath>
#include <deque>
#include <memory>
#include <vector>

#include "core/text.h"
#include "physics/engine/body.h"
#include "physics/engine/geom.h"
#include "physics/engine/math.h"
#include "physics/engine/simulator.h"
#include "world/mapfile.h"

namespace zk {

struct Titem;
struct Tpro;

// Collision category bits of the world's geometries.
namespace physcat {
constexpr int wall = 1;
constexpr int obstacle = 2;
constexpr int player = 4;
constexpr int thing = 8;  // items and projectiles
constexpr int platform = 16;
constexpr int object = 64;
}  // namespace physcat

// The lookup shared by every kind: an id of 0 or below finds nothing, an id up
// to the kind's cache bound reads its cache, a larger one searches the kind's
// list from the front for the first match.
template <class List, class Cached, class Match>
auto physics_lookup(int id, int bound, const List& list, Cached cached, Match match) -> decltype(cached()) {
    if (id <= 0) return nullptr;
    if (id <= bound) return cached();
    for (const auto& r : list)
        if (match(*r)) return &*r;
    return nullptr;
}

// Whether a body position may be turned into tile or pixel integers: finite
// and well inside the range of an int, so that a body that blew up never
// reaches a float-to-int conversion.
inline bool physics_usable(const Vector2& v) {
    constexpr float kFar = 1.0e7f;
    return std::isfinite(v.X) && std::isfinite(v.Y) && std::fabs(v.X) < kFar && std::fabs(v.Y) < kFar;
}

// The handle of every physics thing. Unique ids count 1, 2, 3, ... over the
// whole run and are never reused.
class PhysicsUniqueID {
public:
    static constexpr int player = 1, item = 2, projectile = 3, platform = 4, controller = 5, physObject = 6;
    static constexpr int cacheCount = 250;

    int id = 0;
    int typ = 0;
    int typId = 0;
    String textureString;
    int destroyed = 0;

    static inline int count = 0;
    static inline std::vector<std::shared_ptr<PhysicsUniqueID>> list;
    static inline std::array<PhysicsUniqueID*, cacheCount + 1> map{};

    // A path shorter than 2 characters changes nothing.
    void SetTexture(const String& path);
    static PhysicsUniqueID* GetByID(int id);
    // The live platform (4) or object (6) of that per-kind id; null otherwise.
    static PhysicsUniqueID* GetByType(int typ, int typId);
    static String GetNameByID(int typ);
    String GetTypeName() const { return GetNameByID(typ); }
    static std::shared_ptr<PhysicsUniqueID> GetNew(int typ, int typId);
    // The body or geometry of the thing behind the handle; null for kinds
    // without one (projectiles, controllers).
    TBody* GetBody() const;
    TGeom* GetGeom() const;
};

// The holder of the one simulator and of the physics frame.
struct SmartPhysics {
    static inline std::unique_ptr<TPhysicsSimulator> physics;
    // 1 while the world runs; follows slot 1 of the physics setting.
    static inline int enabled = 1;
    static inline float cameraX = 0, cameraY = 0;
    // Per item type: 1 pins a dropped item of that type to its tile centre.
    static inline std::array<int, 256> unMovableItems{};
    // Per weapon type: 1 pins a lying projectile of that type where it is.
    static inline std::array<int, 256> unMovableProjectiles{};

    static void Enable() { enabled = 1; }
    static void Disable() { enabled = 0; }
    // Once at start-up: the simulator and the 32 player bodies.
    static void Initialize();
    // The round reset: items, controllers, players, platforms and objects
    // switched off (projectiles and walls stay). Nothing while disabled.
    static void Start();
    static void StartRound();
    // One physics frame when enabled.
    static void Update();
    static void SetCamera(float x, float y);
    // Whether the world may be touched: enabled and built.
    static bool running() { return enabled == 1 && physics != nullptr; }
};

// `enabled` from slot 1 of the physics setting.
void physics_enable_from_setting();
// The enable rule, then one physics frame when enabled: once in the frame
// loop and once in the game step.
void physics_update();
// The simulated lengths of the sub-steps of one frame at that frame factor:
// 0.025 s each, the rest last.
std::vector<float> physics_substeps(float frameFactor);

// The body of player slot 1..32.
struct PhysicsPlayer {
    static constexpr int cacheCount = 32;

    int id = 0;
    std::shared_ptr<PhysicsUniqueID> physId;
    std::shared_ptr<TBody> body;
    std::shared_ptr<TGeom> geom;
    int controllerId = 0;  // the controller the player drives, 0 none
    Vector2 oldPosition;
    int moved = 0;  // frames left before the input velocity is cleared

    static inline std::vector<std::unique_ptr<PhysicsPlayer>> list;
    static inline std::array<PhysicsPlayer*, cacheCount + 1> map{};

    static PhysicsPlayer* GetByID(int id);
    // Movement input: the body's velocity becomes (fx, fy) x 125.
    static void SetForce(int id, float fx, float fy);
    static void SetPosition(int id, int x, int y);
    // After the sub-steps: positions read back, the dead parked, the crushed
    // killed (on the server).
    static void UpdateAll();
    void Disable();
    void Enable();
    void Init(const Vector2& position);
    static PhysicsPlayer* Create(int id, int x, int y);
};

// A dropped item's body.
struct PhysicsItem {
    static constexpr int cacheCount = 100;

    int id = 0;
    std::shared_ptr<PhysicsUniqueID> physId;
    std::shared_ptr<Titem> item;  // null while switched off
    std::shared_ptr<TBody> body;
    std::shared_ptr<TGeom> geom;

    static inline std::vector<std::unique_ptr<PhysicsItem>> List;
    static inline std::array<PhysicsItem*, cacheCount + 1> map{};

    static PhysicsItem* GetByID(int id);
    void Disable();
    void Enable();
    // Finds the item's body (by item id) or makes one, and places it at the
    // pixel position. Nothing while the world is off.
    static void Set(const std::shared_ptr<Titem>& item, float x, float y);
    static void UpdateAll();
    void Init(const Vector2& position);
    static PhysicsItem* Create(const std::shared_ptr<Titem>& item, float x, float y);
};

// A lying projectile's body.
struct PhysicsProjectile {
    static constexpr int cacheCount = 100;
    static constexpr int cacheOwners = 32;

    int id = 0;
    std::shared_ptr<PhysicsUniqueID> physId;
    std::shared_ptr<Tpro> projectile;  // null while switched off
    int player = 0;                    // owner
    std::shared_ptr<TBody> body;
    std::shared_ptr<TGeom> geom;

    static inline std::vector<std::unique_ptr<PhysicsProjectile>> List;
    // [owner][id] for owners 0..32 and ids 1..100.
    static inline std::array<std::array<PhysicsProjectile*, cacheCount + 1>, cacheOwners + 1> map{};

    static PhysicsProjectile* GetByID(int id, int owner);
    void Disable();
    void Enable();
    // Finds the projectile's body (by id and owner) or makes one at (x, y).
    static void Set(const std::shared_ptr<Tpro>& projectile, int x, int y);
    static void UpdateAll();
    void Init(const Vector2& position);
    static PhysicsProjectile* Create(const std::shared_ptr<Tpro>& projectile, int x, int y);
};

// Pushes and spins the item and projectile bodies within the radius (on the
// server, while the world runs).
void CreatePhysicsExplosion(float x, float y, float power, float radius);

// A static box standing for one wall or obstacle tile near something that
// moves.
struct PhysicsWall {
    static constexpr int typ_wall = 1, typ_obstacle = 2;

    std::shared_ptr<TBody> body;
    std::shared_ptr<TGeom> geom;
    int tileX = -2, tileY = -2;

    // Every wall ever made (the owner), the walls in use and the pool of
    // switched-off walls, each in its order.
    static inline std::vector<std::unique_ptr<PhysicsWall>> all;
    static inline std::vector<PhysicsWall*> List;
    static inline std::deque<PhysicsWall*> PoolList;

    // Marks and makes the walls of the 3 x 3 tiles around (tx, ty); the map
    // is closed by a ring of wall tiles.
    static void CheckTile(int tx, int ty);
    // The wall pass, first step of every frame.
    static void UpdateAll();
    // Marking around the player bodies, between sub-steps.
    static void UpdatePlayers();
    void Disable();
    void Enable();
    // Makes or revives the wall of a tile; null when it has one already or
    // while the world is off.
    static PhysicsWall* Set(int tx, int ty, int typ);
    static PhysicsWall* Get(int tx, int ty);
    static PhysicsWall* Create(int tx, int ty, int typ);
};

// Which tile holds which wall, and the marks of the current wall pass. The
// arrays cover the largest loadable map and its closing ring: tiles -1 to
// the largest last index + 2 in each direction.
struct PhysicsWallArray {
    static constexpr int side = kMaxMapIndex + 4;

    static bool covers(int tx, int ty) { return tx >= -1 && ty >= -1 && tx + 1 < side && ty + 1 < side; }
    static size_t index(int tx, int ty) {
        return static_cast<size_t>(tx + 1) * side + static_cast<size_t>(ty + 1);
    }
    static PhysicsWall*& wall(int tx, int ty);
    static bool marked(int tx, int ty);
    static void mark(int tx, int ty);
    // Forgets every mark.
    static void clear_marks();
};

struct PhysicsBullet {
    // 1 when the segment from the projectile to 5 steps (dx, dy) ahead
    // crosses a physics body; the projectile's direction is then reflected
    // off the crossed edge. 0 while physics is off.
    static int CheckProjectile(Tpro& projectile, float dx, float dy);
    // 1 when the segment crosses a physics body; 0 while physics is off.
    static int LineCollidesObjects(float x1, float y1, float x2, float y2);
};

struct PhysicsObject {
    // 1 when a physics object that projectiles meet (property not above 0,
    // handle not destroyed) holds the point.
    static int ContainsPoint(float x, float y);
};

}  // namespace zk
