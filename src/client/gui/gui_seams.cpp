// The least the client GUI must offer the server build until its own code lands.
#include "client/gui/gui.h"

namespace zk {

void console_setup() {}
void hud_menu_setup() {}
void gamepad_setup() {}
void gui_input() {}
void serverinfo_load(const String&) {}
void gui_reinit() {}

}  // namespace zk
