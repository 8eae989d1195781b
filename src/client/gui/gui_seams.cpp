// The least the client GUI must offer the server build until its own code lands.
#include "client/gui/gui.h"
#include "client/gui/hud.h"

namespace zk {

void gamepad_setup() {}
// No gamepad exists in this build, so no window shows a gamepad page.
bool hud_gamepad_page(const Tgui_win&) { return false; }

}  // namespace zk
