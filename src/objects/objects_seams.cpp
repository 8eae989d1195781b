// The least the game objects must offer the rest of the program until their
// own code lands. Whoever builds a real function deletes its stub here.
#include "objects/weapons.h"

namespace zk {

void weapons_create_arrays() {}
void weapons_setup() {}
void do_setup() {}

}  // namespace zk
