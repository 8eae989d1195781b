#include "core/rc4.h"

#include <utility>

namespace zk {

String RC4(StringView text, StringView key) {
    // No key, no keystream: the key schedule would divide by its length.
    if (key.empty()) return String(text);
    uint8_t S[256];
    for (int i = 0; i < 256; ++i) S[i] = static_cast<uint8_t>(i);
    uint8_t j = 0;
    for (int i = 0; i < 256; ++i) {
        j = static_cast<uint8_t>(j + S[i] + (key[i % key.size()] & 0xFF));
        std::swap(S[i], S[j]);
    }
    String out(text);
    uint8_t i = 0;
    j = 0;
    for (auto& c : out) {
        i = static_cast<uint8_t>(i + 1);
        j = static_cast<uint8_t>(j + S[i]);
        std::swap(S[i], S[j]);
        c = static_cast<char16_t>(c ^ S[static_cast<uint8_t>(S[i] + S[j])]);
    }
    return out;
}

}  // namespace zk
