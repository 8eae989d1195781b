// The physics world's answers to the network's calls (net/above.h) that are
// not declared beside their definitions.
#include "net/above.h"
#include "physics/world/smartphysics.h"

namespace zk {

void physics_start_if_enabled() {
    if (SmartPhysics::enabled) SmartPhysics::Start();
}

}  // namespace zk
