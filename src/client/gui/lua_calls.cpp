// The client's answers to the script host's calls (lua/above.h).
#include "client/gui/console_window.h"
#include "client/gui/hud.h"
#include "client/gui/input.h"
#include "client/gui/keys.h"
#include "client/gui/widgets.h"
#include "lua/above.h"

namespace zk {

// The code must be a valid index into keyname, since it is not checked here. The result refers to
// the table's own entry.
const String& key_name(int code) { return keyname[static_cast<size_t>(code)]; }

int key_state(int key) { return Tbind::CheckInput(key); }

// The console window may not exist yet, so its pointer is tested before its visibility.
bool key_polling_blocked() { return hud_chat != 0 || (con_w && con_w->visible); }

int mouse_wheel() { return in_mscroll; }

void screen_size(int& width, int& height) {
    width = scrw;
    height = scrh;
}

void hud_script_menu_open(int style) {
    if (!hud_w || !hud_w_m) return;
    if (style == 1) {
        hud_w->w = 600;
        hud_w->center(-1000, -1000);
    } else {
        hud_w->w = 272;
        hud_w->center(-1000, -1000);
        // Set after the centring so that the style's own position holds: 20 for style 0, 10000 for
        // the rest.
        hud_w->x = style == 0 ? 20 : 10000;
    }
    hud_w_m->menu = 120;
    hud_w->open(0, 0);
    ++gui_wins;
}

}  // namespace zk
