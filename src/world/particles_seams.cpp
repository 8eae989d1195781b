// What the effects read of the client's own state.
#include "world/particles.h"

namespace zk {

// A dedicated server plays no player of its own: effects never look like
// "mine", and no screen shakes.
const Tpl* particles_local_player() { return nullptr; }

}  // namespace zk
