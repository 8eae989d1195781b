// Start-up calls into core parts still being built.
#include "core/seams.h"

namespace zk {

void mods_reload_at_startup() {}

}  // namespace zk
