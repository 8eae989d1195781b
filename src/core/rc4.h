// RC4 stream cipher over texts of 16-bit characters; its own inverse.
#pragma once

#include "core/text.h"

namespace zk {

// Enciphers (or deciphers) the low byte of each character with the keystream
// of `key` (the low 8 bits of its characters); high bytes pass through. An
// empty key returns the text unchanged.
String RC4(StringView text, StringView key);

}  // namespace zk
