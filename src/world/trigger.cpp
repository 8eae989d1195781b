#include "world/trigger.h"

namespace zk {

void Tee::freeall() { list.clear(); }

}  // namespace zk
