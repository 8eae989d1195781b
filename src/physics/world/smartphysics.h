// The game's physics world, stepped only while the physics setting is on.
#pragma once

namespace zk {

struct SmartPhysics {
    // 1 when slot 1 of the physics setting is on; written by the frame loop.
    static inline int enabled = 0;
    static void Initialize();
    static void Update();
    // The start of a round of the physics world (a server start).
    static void RoundStart();
};

struct Titem;

// The physics body of an item.
struct PhysicsItem {
    float rotation = 0;  // radians
    // Finds the item's body (by item id) or makes one, and places it at the
    // pixel position.
    static void Set(Titem& item, float px, float py);
    // The body of an item id, or null.
    static PhysicsItem* GetByID(int id);
};

struct Tpro;

// The physics body of a lying projectile.
struct PhysicsProjectile {
    // Finds the projectile's body (by id and owner) or makes one at (x, y).
    static void Set(Tpro& projectile, int x, int y);
};

struct PhysicsBullet {
    // 1 when the segment from the projectile to 5 steps (dx, dy) ahead
    // crosses a physics body; the projectile's direction is then reflected
    // off the crossed edge. 0 while physics is off.
    static int CheckProjectile(Tpro& projectile, float dx, float dy);
};

struct PhysicsObject {
    // 1 when a physics object that projectiles meet (property not above 0,
    // handle not destroyed) holds the point.
    static int ContainsPoint(float x, float y);
};

}  // namespace zk
