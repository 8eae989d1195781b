// The client GUI's answers to the network's calls (net/above.h).
#include <cstddef>
#include <memory>
#include <utility>

#include "client/gui/hudtext.h"
#include "client/gui/input.h"
#include "client/gui/text.h"
#include "client/gui/textbox.h"
#include "client/gui/widgets.h"
#include "core/random.h"
#include "net/above.h"
#include "objects/tween.h"

namespace zk {

void gui_close_windows() { Tgui_win::closeall(); }

void hud_serverinfo_load(const String& path) { hud_serverinfo_box().loadfile(path, 1); }

void hud_texts_clear() {
    for (int i = 0; i < kHudTexts; ++i) {
        hud_pxm_txt[static_cast<size_t>(i)].clear();
        Ttween::freehudtext(i);
    }
    hud_pxm = hud_pxm_peak = 0;
}

void hud_text_set(int id, String text, int x, int y, int align, int valign, int size) {
    if (id < kHudTexts) {
        const auto i = static_cast<size_t>(id);
        hud_pxm_txt[i] = std::move(text);
        hud_pxm_x[i] = x;
        hud_pxm_y[i] = y;
        hud_pxm_a[i] = align;
        hud_pxm_va[i] = valign;
        hud_pxm_size[i] = size;
        hud_pxm_alpha[i] = 1.0f;
        hud_pxm_advanced[i] = 0;
    }
    Ttween::freehudtext(id);
    hud_recount();
}

void font_select(int size) { lua_font::SetFont(size); }

void mouse_position(int& x, int& y) {
    x = in_mx;
    y = in_my;
}

void gui_link_letter(const std::shared_ptr<Tgui>& window, const String& text, int x, int y, int width, int height) {
    // The position past the last character gives no letter.
    const auto at = static_cast<size_t>(Rand(0, static_cast<int32_t>(text.size())));
    if (at >= text.size()) return;
    auto fx = Tgui_fx::Create(window, 4, 0, 0);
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
