// The shot's physics stage until the physics world offers its bullet test.
#include "objects/shoot.h"

namespace zk {

bool shot_physics_hit(float, float, float, float, float, float, float&, float&) { return false; }

}  // namespace zk

// The physics parent of a script image until the physics world offers its
// handle table: no physics thing exists.
#include "objects/image.h"

namespace zk {

std::shared_ptr<PhysicsUniqueID> image_physics_handle(int, int) { return nullptr; }
bool physics_handle_of(int, int&, int&) { return false; }

}  // namespace zk
