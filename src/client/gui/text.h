// Text measuring and the script fonts of the client GUI. The server build
// loads no font: every text measures 0 by 0.
#pragma once

#include "core/text.h"

namespace zk {

// Width and height in pixels of a text in the selected font.
int TextWidth(StringView text);
int TextHeight(StringView text);
void DrawText(StringView text, float x, float y);

// The script fonts by size, loaded on first use.
struct lua_font {
    // Selects the font of that size (clamped to 10..100).
    static void SetFont(int size);
};

}  // namespace zk
