// Text measuring and the script fonts of the client GUI. The server build
// loads no font: every text measures 0 by 0 (the media layer's TextWidth,
// TextHeight and DrawText).
#pragma once

#include "client/gui/media.h"
#include "core/text.h"

namespace zk {

// The script fonts by size, loaded on first use.
struct lua_font {
    // Selects the font of that size (clamped to 10..100).
    static void SetFont(int size);
};

}  // namespace zk
