// Text measuring and the script fonts of the client GUI. The server build
// loads no font: every text measures 0 by 0 (the media layer's TextWidth,
// TextHeight and DrawText).
#pragma once

#include <array>

#include "core/media.h"
#include "core/text.h"

namespace zk {

// The script fonts by size, loaded on first use.
struct lua_font {
    // Slot per size 10..100; a slot stays empty while its font does not load.
    static inline std::array<TImageFontRef, 101> list{};
    // The size selected last.
    static inline int current = 0;
    // Selects the font of that size (clamped to 10..100), loading it on
    // first use.
    static void SetFont(int size);
};

}  // namespace zk
