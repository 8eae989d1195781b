// The client's GUI, HUD and media operations. In the server build they build
// their tables but draw, play and read nothing.
#pragma once

namespace zk {

void LoadInternalMenuResources();
void console_setup();
void hud_menu_setup();
void gamepad_setup();
void gui_input();
// Rebuilds the widgets after a language change.
void gui_reinit();

}  // namespace zk
