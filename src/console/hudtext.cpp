// Filling and emptying the script HUD text slots, for the console's HUD text
// words and the server's HUD text message alike.
#include "console/hudtext.h"

#include <cstddef>
#include <utility>

#include "console/tween.h"

namespace zk {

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

}  // namespace zk
