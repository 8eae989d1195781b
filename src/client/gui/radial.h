// The radial menu: while a gamepad is connected, several in-game menu pages
// are a ring of up to 16 sectors around the screen centre, chosen with the
// right stick. The ring is rebuilt from the page every frame; only the
// selection carries from frame to frame, which makes releasing the stick a
// choice.
#pragma once

#include <array>
#include <vector>

#include "core/text.h"

namespace zk {

// The drawing scale of the HUD; the ring is drawn unscaled.
inline float CONST_SMART_SCALE = 1;

struct TRadialMenu {
    static constexpr int kSectors = 16;
    static inline std::array<String, kSectors> item_names;
    static inline std::array<int, kSectors> item_action_type{}, item_action_val{}, item_price{};
    static inline int current_item_count = 0;
    static constexpr int cancel_key = 27, close_key = 31, back_key = 32;

    static int IsRadial(int page);
    static int IsOpen();
    // Ignored once 16 sectors are in use.
    static void AddItem(StringView text, int type, int value, int price);
    // A sector that buys the item; ignored for item 0 or less.
    static void AddWeapon(int item);
    static void Setup(int page);
    // 0 when the page has no sectors (the ordinary page is drawn instead).
    static int draw(int page);
    static void DrawFadedSliceStrip(float cx, float cy, float inner, float outer, float from, float to,
                                    float opacity);
    static void DrawSectorText(StringView text, float x, float y, int split, float alpha);

    // The sector the right stick points at, -1 while it rests (a deflection
    // of 0.3 or less); sector 0 is at the top, the rest follow clockwise.
    static int SelectedSector(float x, float y, int count);
    // A sector text as drawn: two trimmed lines, broken at the blank nearest
    // the middle, when split is asked for and the text is longer than 12
    // characters and holds a blank; else the text as one line.
    static std::vector<String> SectorLines(StringView text, int split);
    // Carries out sector i; 1 when that closes the menu.
    static int Act(int i, int page, int released);
};

}  // namespace zk
