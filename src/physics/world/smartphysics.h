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
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/text.h"
#include "game/above.h"
#include "game/session.h"
#include "net/above.h"
#include "physics/engine/body.h"
#include "physics/engine/geom.h"
#include "physics/engine/math.h"
#include "physics/engine/simulator.h"
#include "world/mapfile.h"

namespace zk {

struct Titem;
struct Tpro;
struct Tpl;
struct PhysicsPlatform;
class PhysicsUniqueID;

// The collision listener of a handle. Only platforms attach theirs: a
// platform that touches something records a hit for the hit pass and calls
// the "oncollision" hook with the two things' physics ids at once, while the
// simulator step is still finding contacts. Scripts may change the world from
// the hook: the simulator queues the bodies and geometries added or removed
// meanwhile, and the contacts already found stay as they are.
class CollisionEvent : public TCollisionEventListener {
public:
    PhysicsUniqueID* physId = nullptr;  // handles are never freed

    bool SendMessage(TGeom& sender, const TCollisionEventArgs& message) override;
};

// One recorded collision: the velocity the receiving body had when it began.
struct CollisionHit {
    Vector2 velocity;
    std::shared_ptr<TGeom> geom;   // the geometry that received the event
    std::shared_ptr<TGeom> geom2;  // the other one

    static std::vector<CollisionHit> list;
    static void Create(const std::shared_ptr<TGeom>& geom, const std::shared_ptr<TGeom>& geom2);
    // The hit pass: "oncollisionhit" for each hit whose speed changed by more
    // than 100 since, then the list is empty. Last step of every frame.
    static void UpdateAll();
};
// Defined once the type is complete: a vector of an incomplete type cannot be.
inline std::vector<CollisionHit> CollisionHit::list;

// Collision category bits of the world's geometries.
namespace physcat {
constexpr int wall = 1;
constexpr int obstacle = 2;
constexpr int player = 4;
constexpr int thing = 8;  // items and projectiles
constexpr int platform = 16;
constexpr int object = 64;
}  // namespace physcat

// The render class of a map tile's mode (3 a wall, 2 an obstacle), 0 for a
// tile or mode outside the tables.
int physics_render_class(int tx, int ty);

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
    std::shared_ptr<CollisionEvent> collision;

    static inline int count = 0;
    static inline std::vector<std::shared_ptr<PhysicsUniqueID>> list;
    static inline std::array<PhysicsUniqueID*, cacheCount + 1> map{};

    // A path shorter than 2 characters changes nothing.
    void SetTexture(const String& path);
    static PhysicsUniqueID* GetByID(int id);
    // The same handle as a shared reference, for the fields that keep it.
    static std::shared_ptr<PhysicsUniqueID> GetShared(int id);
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
    // 1 while the world runs; follows slot 1 of the physics setting. The
    // switch itself is match state (`physics_enabled`), read by the rules and the objects.
    static inline int& enabled = physics_enabled;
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
    // Stops every body whose state is no longer a finite number, with one
    // error line each: the body keeps its last place and loses its motion.
    static void StopRunawayBodies();
    static void SetCamera(float x, float y);
    // Whether the world may be touched: enabled and built.
    static bool running() { return enabled == 1 && physics != nullptr; }
};

// `enabled` from slot 1 of the physics setting: `physics_enable_from_setting`
// (net/above.h).
// The frame loop's and the game step's physics frame (`physics_update`) is
// declared in game/above.h.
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
    // The platform the player stands on; while set the body lives in that
    // platform's local space.
    PhysicsPlatform* parentPlatform = nullptr;
    int controllerId = 0;  // the controller the player drives, 0 none
    Vector2 oldPosition;
    int moved = 0;  // frames left before the input velocity is cleared
    // The frame (its `ms`) whose driving keys were applied: one set a frame.
    std::optional<int32_t> keysAt;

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

// The explosion push (`CreatePhysicsExplosion`) is declared in game/above.h.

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

// The shape of a script thing: a rectangle (also tiles and tires), a circle
// of so many edges or a polygon. Sizes are whole pixels.
struct PhysicsShape {
    enum Kind { rectangle, circle, polygon };
    Kind kind = rectangle;
    int width = 0, height = 0;
    int radius = 0, edges = 0;
    TVertices vertices;  // polygon corners as given

    static PhysicsShape Rectangle(int width, int height);
    static PhysicsShape Circle(int radius, int edges);
    static PhysicsShape Polygon(const TVertices& vertices);
    // The corners of the geometry, around the body's origin.
    TVertices outline() const;
    // The moment of inertia of a body of mass 1 of this shape.
    float moment() const;
    // A new body of mass 1 (with its moment) for the handle, in the simulator.
    std::shared_ptr<TBody> make_body(const std::shared_ptr<PhysicsUniqueID>& handle) const;
    // A new geometry of this shape on the body, in the simulator.
    std::shared_ptr<TGeom> make_geom(const std::shared_ptr<TBody>& body) const;
    // Gives an existing geometry this shape in place: a reused thing keeps one
    // geometry in the simulator and the broad phase instead of leaving its old
    // one behind. Its listeners are dropped.
    void reshape(TGeom& geom, const std::shared_ptr<TBody>& body) const;
    // Whether the engine takes the shape (its distance grid can be built).
    bool buildable() const;
    // Whether corners from a script or a peer make a polygon: 3 up to the
    // corner cap, finite and within the world's extent, none repeated, and
    // enclosing an area the engine can build a shape of.
    static bool polygon_ok(const TVertices& vertices);
};

// The frame of a platform: its local space lies around the offset
// (-1000 id, -1000 id), where the platform stands unrotated.
struct PlatformFrame {
    Vector2 offset;
    Vector2 position;  // of the body
    float rotation = 0;  // of the body, radians

    // Angles are combined in degrees; `extra` pushes a point outwards (to
    // world) or inwards (to local) along the line through the centre.
    Vector2 point_to_world(const Vector2& p, float extra) const;
    Vector2 point_to_local(const Vector2& p, float extra) const;
    Vector2 vector_to_world(const Vector2& v) const;
    Vector2 vector_to_local(const Vector2& v) const;
};

// The static walls a platform carries in its local space: copies of the map's
// wall and obstacle tiles around its corners, turned by its rotation.
struct PhysicsPlatformWall {
    std::shared_ptr<TBody> body;
    std::shared_ptr<TGeom> geom;
    int destroyed = 0;
    int id = 0;

    static inline int count = 0;
    void Disable();
    void Enable();
    static std::unique_ptr<PhysicsPlatformWall> Create();
};

struct PhysicsPlatformWallManager {
    static constexpr int typ_wall = 1, typ_obstacle = 2;

    PhysicsPlatform* platform = nullptr;
    std::vector<std::unique_ptr<PhysicsPlatformWall>> mapList;

    PhysicsPlatformWall* GetFree();
    PhysicsPlatformWall* Set(int tx, int ty, int typ);
    // Parks every wall, then places one for each wall or obstacle tile in
    // the 3 x 3 tiles around each corner of the platform.
    void Update();
    static std::unique_ptr<PhysicsPlatformWallManager> Create(PhysicsPlatform* platform);
};

// A movable body made by a script that carries the players standing on it.
struct PhysicsPlatform {
    static constexpr int cacheCount = 100;

    int id = 0;
    std::shared_ptr<PhysicsUniqueID> physId;
    std::shared_ptr<TBody> body;
    std::shared_ptr<TGeom> geom;
    std::unique_ptr<PhysicsPlatformWallManager> wallManager;
    int send_net_posblock = 0, send_net_pospixel = 0, send_net_rot = 0;
    float net_posx = 0, net_posy = 0, net_posblockx = 0, net_posblocky = 0, net_rot = 0;

    static inline std::vector<std::unique_ptr<PhysicsPlatform>> list;
    static inline std::array<PhysicsPlatform*, cacheCount + 1> map{};
    static inline int count = 0;

    // Null for a destroyed platform.
    static PhysicsPlatform* GetByID(int id);
    // Live or destroyed: the record a client revives.
    static PhysicsPlatform* GetByIDClient(int id);
    int GetOffsetX() const { return -1000 * id; }
    int GetOffsetY() const { return -1000 * id; }
    Vector2 GetOffsetVector2() const {
        return Vector2(static_cast<float>(GetOffsetX()), static_cast<float>(GetOffsetY()));
    }
    PlatformFrame frame() const;
    void TransformPointToWorldSpace(Vector2& p, float extra) const { p = frame().point_to_world(p, extra); }
    void TransformPointToLocalSpace(Vector2& p, float extra) const { p = frame().point_to_local(p, extra); }
    void TransformVectorToWorldSpace(Vector2& v) const { v = frame().vector_to_world(v); }
    void TransformVectorToLocalSpace(Vector2& v) const { v = frame().vector_to_local(v); }
    // Players standing on it are put back into the world where they are.
    void Disable();
    void Enable();
    // Before the sub-steps: turning damped, walls placed, players stepping on
    // and off (at most one steps off per frame).
    static void UpdateAll();
    static PhysicsPlatform* GetDestroyed();
    void Init(const Vector2& position, float rotation);
    // Reuses the first destroyed platform (also while the world is off), else
    // makes one; null when a new one is needed while the world is off or its
    // id would not fit the wire.
    static PhysicsPlatform* SetServer(int x, int y, float rotation, const PhysicsShape& shape);
    static PhysicsPlatform* Create(int x, int y, float rotation, const PhysicsShape& shape);
    // A client's copy under the server's id: the platform of that id updated
    // (revived when destroyed) or made while the world runs; null for an id
    // below 1 or a new one while the world is off. A moment that is not a
    // positive finite number leaves the body's own.
    static PhysicsPlatform* SetClient(int id, float x, float y, float rotation, const PhysicsShape& shape,
                                      float moment);
    static PhysicsPlatform* CreateClient(int id, float x, float y, float rotation, const PhysicsShape& shape);

private:
    static PhysicsPlatform* Make(int id, const Vector2& position, float rotation, const PhysicsShape& shape);
};

// A static collider made by a script: it blocks players, stops shots and
// sight, crushes a player caught inside, and may be glued to a platform.
struct PhysicsObject {
    static constexpr int cacheCount = 100;

    int id = 0;
    std::shared_ptr<PhysicsUniqueID> physId;
    int tile_id = 0;
    int tire = 0;
    float tire_animation = 0, tire_oldx = 0, tire_oldy = 0;
    float tire_rotation_offset = 0;  // steering angle in degrees
    std::shared_ptr<TBody> body;
    std::shared_ptr<TGeom> geom;
    std::shared_ptr<PhysicsUniqueID> parent;
    // Free: the world position. Glued: the offset from the parent, negated.
    Vector2 position;
    float rotation = 0;  // radians; relative to the parent when glued
    int property = 0;    // above 0: neither crushes nor stops shots
    // The copy in the parent platform's local space.
    std::shared_ptr<TBody> parent_body;
    std::shared_ptr<TGeom> parent_geom;
    float net_posx = 0, net_posy = 0, net_rot = 0, net_offsetrot = 0;
    int send_net_pos = 0, send_net_rot = 0, send_net_offsetrot = 0;

    static inline std::vector<std::unique_ptr<PhysicsObject>> List;
    static inline std::array<PhysicsObject*, cacheCount + 1> map{};
    static inline int count = 0;

    // Null for a destroyed object.
    static PhysicsObject* GetByID(int id);
    static PhysicsObject* GetByIDClient(int id);
    // Drops a destroyed parent first.
    PhysicsUniqueID* GetParent();
    void SetParent(const std::shared_ptr<PhysicsUniqueID>& handle) { parent = handle; }
    float GetX();
    float GetY();
    float GetRot();
    void Disable();
    void Enable();
    static PhysicsObject* GetDestroyed();
    void Init(const Vector2& position, float rotation);
    // Reuses the first destroyed object, else makes one; null when a new id
    // would not fit the wire.
    static PhysicsObject* SetServer(int x, int y, float rotation, const PhysicsShape& shape, int tile, int tire);
    static PhysicsObject* Create(int x, int y, float rotation, const PhysicsShape& shape, int tile, int tire);
    // A client's copy, as for platforms; its copy for riders sits on a round
    // body of radius 32 and keeps its first shape.
    static PhysicsObject* SetClient(int id, float x, float y, float rotation, const PhysicsShape& shape, float moment);
    static PhysicsObject* CreateClient(int id, float x, float y, float rotation, const PhysicsShape& shape);
    // Last in every frame: glued objects follow their platforms, tires roll.
    static void UpdateParenting();

    // Whether it stops shots, sight and players: live and property not above 0.
    bool solid() const;
    // 1 when a solid object holds the point.
    static int ContainsPoint(float x, float y);
};

// The result of a shot test: where it met an object and the direction
// (degrees) of the reflected shot.
struct PhysicsBulletCollision {
    Vector2 pos;
    float rot = 0;
};

struct PhysicsBullet {
    // The meeting point of the shot with the nearest object edge.
    static std::optional<PhysicsBulletCollision> Create(float x1, float y1, float x2, float y2, float dx, float dy);
    // 1 when the segment from the projectile to 5 steps (dx, dy) ahead
    // crosses an object edge; the projectile's direction is then reflected
    // off the last edge crossed. 0 while physics is off.
    static int CheckProjectile(Tpro& projectile, float dx, float dy);
    // 1 when the segment crosses an object edge; 0 while physics is off.
    static int LineCollidesObjects(float x1, float y1, float x2, float y2);
};

// Lets a player drive a physics thing with the movement keys from a seat.
struct PhysicsController {
    static constexpr int cacheCount = 100;
    static constexpr int move_absolute = 0, move_relative = 1, move_vehicle = 2;

    int id = 0;
    std::shared_ptr<PhysicsUniqueID> physId;
    int moveTyp = move_absolute;
    Vector2 position;  // the seat, or its negated offset from the parent
    float radius = 0;
    std::shared_ptr<PhysicsUniqueID> physObject;  // what the keys push
    int playerId = 0;                              // the driver, 0 none
    std::shared_ptr<PhysicsUniqueID> parent;
    float force_up = 400, force_down = 400, force_left = 400, force_right = 400;
    float force_front_up = 400, force_front_down = 400;
    int force_rear_up = 400, force_rear_down = 400;
    float steeringAngle = 25;
    float steeringSensitivity = 2;
    std::vector<std::shared_ptr<PhysicsUniqueID>> vehicle_wheels_front, vehicle_wheels_rear;

    static inline std::vector<std::unique_ptr<PhysicsController>> List;
    static inline std::array<PhysicsController*, cacheCount + 1> map{};
    static inline int count = 0;

    // Null for a destroyed controller.
    static PhysicsController* GetByID(int id);
    static PhysicsController* GetByIDClient(int id);
    PhysicsUniqueID* GetParent();
    void SetParent(const std::shared_ptr<PhysicsUniqueID>& handle) { parent = handle; }
    float GetX();
    float GetY();
    // Pushes the driven body by the held keys (each 0 or 1).
    void ApplyForce(int up, int down, int right, int left);
    // The use key of a player on the server: enter the controller in reach,
    // or leave the one driven.
    static void UseUpdate(int playerId);
    // The local player's movement keys while he drives: pushed here on a
    // hosting client, sent to the server (message 86) on a joined one.
    static void UpdateInput();
    // Server pass before the sub-steps: vehicles follow their wheels, drivers
    // too far from the seat leave.
    static void UpdateAll();
    // Also ends the driving of its driver, who is told.
    void Disable();
    void Enable();
    static PhysicsController* GetDestroyed();
    void Init(const Vector2& position, float radius, const std::shared_ptr<PhysicsUniqueID>& physObject, int moveTyp);
    static PhysicsController* SetServer(int x, int y, int radius, const std::shared_ptr<PhysicsUniqueID>& physObject,
                                        int moveTyp);
    static PhysicsController* Create(int id, int x, int y, int radius,
                                     const std::shared_ptr<PhysicsUniqueID>& physObject, int moveTyp);
    // A client's plain copy (seat and radius) under the server's id, only
    // while the world runs.
    static PhysicsController* SetClient(int id, int x, int y, int radius);
};

// The corners of the objects that block this player's sight, for the fog of
// war (installed by the world's start-up).
void physics_fow_blockers(const Tpl& player, const std::function<void(float, float)>& corner);

// Where a seat or object with that stored position stands: free, the
// position itself; glued to a parent with a body, the parent's position plus
// the negated position turned by the parent's rotation.
Vector2 physics_glued_position(PhysicsUniqueID* parent, const Vector2& position);

// Whether a player is within reach of a seat: less than radius + 16.
bool controller_in_reach(float dx, float dy, float radius);
// Tells a player with a connection that he now drives a controller (1) or no
// longer does (2): message 84.
void tell_driver(int playerId, int subtype, int controllerId);

}  // namespace zk
