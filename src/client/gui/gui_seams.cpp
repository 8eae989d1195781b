// The least the client GUI must offer the server build until its own code lands.
#include "client/gui/gui.h"

namespace zk {

void hud_menu_setup() {}
void gamepad_setup() {}
// No in-game window exists yet, so none shows a gamepad page.
bool hud_gamepad_page(const Tgui_win&) { return false; }

}  // namespace zk
