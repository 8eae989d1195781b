// The client's answers to the physics world's calls (physics/world/above.h).
#include "client/gui/keys.h"
#include "physics/world/above.h"

namespace zk {

int movement_keys() {
    return (in_down_forward ? 1 : 0) | (in_down_back ? 2 : 0) | (in_down_left ? 4 : 0) | (in_down_right ? 8 : 0);
}

}  // namespace zk
