// What the join needs of parts not built yet: script file transfers. Whoever
// builds the real one deletes its stub here.
#include "net/join.h"
#include "net/udp/udp.h"

namespace zk {

int lua_filetransfer_CacheCount() { return 0; }
void lua_filetransfer_NotifyHooksPreExisting(int, const String&) {}

}  // namespace zk
