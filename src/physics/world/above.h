// What the physics world needs from the folders above it. Physics code calls
// this instead of including the client screens; the client defines it.
#pragma once

namespace zk {

// The movement keys the local player holds this frame, one bit each:
// 1 forward, 2 back, 4 left, 8 right (defined by the client's key bindings).
int movement_keys();

}  // namespace zk
