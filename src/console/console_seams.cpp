// The least the option registry must offer the start-up sequence until its
// own code lands.
#include "core/seams.h"

namespace zk {

void options_setup() {}

}  // namespace zk
