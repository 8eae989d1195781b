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

}  // namespace zk
