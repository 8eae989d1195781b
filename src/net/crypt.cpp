/*
 * Adds or subtracts a repeating key character by character, and compares two secrets by gathering
 * their differences over the full length.
 */
#include "net/crypt.h"

#include <algorithm>
#include <cstdint>

namespace zk {

String korb_crypt(StringView text, StringView key, int mode) {
    if (mode != 0 && mode != 1) return String();
    if (key.empty()) return String(text);
    String out;
    out.reserve(text.size());
    size_t i = 0;
    // With the key "abc" this is 2, so a and b alternate; with a single character it is 0 and i
    // stays 0.
    const size_t wrap = key.size() - 1;
    for (char16_t c : text) {
        if (i >= wrap) i = 0;
        int32_t k = key[i];
        int32_t v = c;
        if (mode == 0) {
            v += k;
            // 200 with key character 97 gives 297 and wraps to 42; on the way back 42 - 97 is -55
            // and becomes 200 again.
            if (v > 255) v -= 255;
        } else {
            v -= k;
            if (v < 0) v += 255;
        }
        out.push_back(static_cast<char16_t>(static_cast<uint16_t>(v)));
        ++i;
    }
    return out;
}

bool secret_equal(StringView a, StringView b) {
    // Every position of the longer text is visited and the differences are
    // gathered without an early exit.
    uint32_t diff = static_cast<uint32_t>(a.size() ^ b.size());
    const size_t n = std::max(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        uint32_t x = i < a.size() ? a[i] : 0u;
        uint32_t y = i < b.size() ? b[i] : 0u;
        diff |= x ^ y;
    }
    return diff == 0;
}

}  // namespace zk
