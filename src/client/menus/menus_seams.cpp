// The least the client menus must offer the server build until their own
// code lands.
#include "client/menus/menus.h"

namespace zk {

void menu_setup() {}
void menu_loadoptions() {}
void menu_setfilterbutton() {}
void menu_net(int) {}

}  // namespace zk
