// The least the option registry must offer the start-up sequence until its
// own code lands.
#include "core/seams.h"

namespace zk {

void options_setup() {}
void commandline() {}
void commandline_postload() {}
void commandline_postload_action() {}
void language_load(const String&) {}

}  // namespace zk
