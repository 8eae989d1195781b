// The least the world must offer the start-up sequence until its own code
// lands. Whoever builds a real function deletes its stub here (and its
// declaration in core/seams.h, including the real header there).
#include "core/seams.h"

namespace zk {

String map_getfromcycle() { return String(); }
// Second group of tile tables, the entity type table and the particle layers.
void world_tables_setup() {}

}  // namespace zk
