// The least the client menus must offer the server build until their own
// code lands.
#include "client/menus/menus.h"

namespace zk {

// The main-menu widget tree is not built in this build; of its construction
// only the map types are read, as the create-server dialog does.
void menu_setup() { menu_loadmaptypes(); }
void menu_net(int) {}

}  // namespace zk
