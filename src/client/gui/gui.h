// The client's GUI, HUD and media operations. In the server build they build
// their tables but draw, play and read nothing.
#pragma once

#include "core/text.h"

namespace zk {

void console_setup();
void hud_menu_setup();
void gamepad_setup();
void gui_input();
// Loads the server-information text shown to joining players' windows.
void serverinfo_load(const String& path);
// Rebuilds the widgets after a language change.
void gui_reinit();

}  // namespace zk
