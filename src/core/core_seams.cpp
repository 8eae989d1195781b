// Start-up calls into core parts still being built.
#include "core/seams.h"

namespace zk {

}  // namespace zk
