// The least the client menus must offer the server build until their own
// code lands.
#include "client/menus/menus.h"

namespace zk {

// The main-menu widget tree is not built in this build; of its construction
// only the map types are read, as the create-server dialog does.
void menu_setup() { menu_loadmaptypes(); }
void menu_net(int) {}

// No key binding table in this build: no control has a key.
int menu_bind_key(const String&) { return 0; }
String menu_keyname(int) { return String(); }
void menu_bind_freecmd(const String&) {}

}  // namespace zk
