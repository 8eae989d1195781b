// The script HUD texts of a client: 200 numbered slots that the HUD text
// commands and messages fill and the tweens move, fade and recolour. A
// dedicated server has no screen, so its table stays empty.
#pragma once

#include <array>

#include "core/text.h"

namespace zk {

constexpr int kHudTexts = 200;

inline std::array<String, kHudTexts> hud_pxm_txt;  // empty: free slot
inline std::array<int, kHudTexts> hud_pxm_x{}, hud_pxm_y{};
inline std::array<int, kHudTexts> hud_pxm_a{}, hud_pxm_va{};  // alignments
inline std::array<float, kHudTexts> hud_pxm_alpha{};
inline std::array<int, kHudTexts> hud_pxm_advanced{}, hud_pxm_size{};
// Non-empty slots and the highest non-empty slot.
inline int hud_pxm = 0, hud_pxm_peak = 0;

// Recounts the non-empty slots and the highest of them.
inline void hud_recount() {
    hud_pxm = hud_pxm_peak = 0;
    for (int i = 0; i < kHudTexts; ++i)
        if (!hud_pxm_txt[static_cast<size_t>(i)].empty()) {
            ++hud_pxm;
            hud_pxm_peak = i;
        }
}

// Empties every slot and frees its tweens.
void hud_texts_clear();
// Fills slot `id` (when it is a slot) at full alpha, frees its tweens and
// recounts the slots.
void hud_text_set(int id, String text, int x, int y, int align, int valign, int size);

}  // namespace zk
