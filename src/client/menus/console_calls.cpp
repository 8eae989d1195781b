// What the console's words ask of the client menus (console/above.h).
#include "client/menus/modlist.h"
#include "console/above.h"

namespace zk {

bool modlist_reading() { return men_w_modlist && men_w_modlist->reload_mods != 1; }

}  // namespace zk
