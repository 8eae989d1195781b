// The least the client menus must offer the server build until their own
// code lands.
#include "client/menus/menus.h"

namespace zk {

// The client's join is not built: join data from the joined server is
// taken as read.
int menu_net_join() { return 0; }

}  // namespace zk
