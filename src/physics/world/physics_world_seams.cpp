// The least the physics world must offer until its own code lands.
#include "physics/world/smartphysics.h"

namespace zk {

void SmartPhysics::Initialize() {}
void SmartPhysics::Update() {}

}  // namespace zk
