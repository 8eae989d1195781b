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

}  // namespace zk
