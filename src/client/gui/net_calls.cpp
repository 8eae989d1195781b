// The client GUI's answers to the network's calls (net/above.h).
#include <cstddef>
#include <memory>

#include "client/gui/input.h"
#include "client/gui/text.h"
#include "client/gui/textbox.h"
#include "client/gui/widgets.h"
#include "core/random.h"
#include "net/above.h"

namespace zk {

// Passes calls on to the GUI's own objects and globals and keeps no state here: server info goes
// to the box from hud_serverinfo_box(), and the mouse position is read from the input globals.
// gui_link_letter does more, building a drifting letter effect out of random draws.
void gui_close_windows() { Tgui_win::closeall(); }

void hud_serverinfo_load(const String& path) { hud_serverinfo_box().loadfile(path, 1); }

void hud_serverinfo_clear() { hud_serverinfo_box().clear(); }

void hud_serverinfo_addline(const String& line) { hud_serverinfo_box().addline(line); }

void font_select(int size) { lua_font::SetFont(size); }

void mouse_position(int& x, int& y) {
    x = in_mx;
    y = in_my;
}

void gui_link_letter(const std::shared_ptr<Tgui>& window, const String& text, int x, int y, int width, int height) {
    // The position past the last character gives no letter.
    const auto at = static_cast<size_t>(Rand(0, static_cast<int32_t>(text.size())));
    // Empty text also ends here: the draw gives 0, which is not below a size of 0.
    if (at >= text.size()) return;
    auto fx = Tgui_fx::Create(window, 4, 0, 0);
    // For this effect w carries the character's code, not a width.
    fx->w = static_cast<float>(text[at]);
    fx->x = static_cast<float>(Rnd(x, x + width));
    fx->y = static_cast<float>(Rnd(y, y + height));
    fx->r = 255;
    fx->g = 255;
    fx->b = 0;
    fx->alpha = 0.3f;
    fx->xs = static_cast<float>(Rnd(-1, 1));
    fx->ys = static_cast<float>(Rnd(-1, 1));
    fx->rots = static_cast<float>(Rnd(-1, 1));
}

}  // namespace zk
