// Script and wire texts beyond Latin-1: the "UTF-8:" hexadecimal notation of
// scripts, UTF-8 byte texts, and the length-prefixed 16-bit native string.
#pragma once

#include <cstdint>
#include <vector>

#include "core/stream.h"
#include "core/text.h"

namespace zk {

struct UTF8ToNative {
    // "UTF-8:" (any case) followed by "x"-separated hexadecimal bytes: the
    // characters those UTF-8 bytes encode. Any other text comes back unchanged.
    static String StringToUTF8(StringView text);
    // Hexadecimal digits of the trimmed, upper-cased text; other characters skipped.
    static int32_t HexToInt(StringView text);
    // Binary value: the k-th character from the end adds 2^k when it is "1".
    static int32_t Bin2Int(StringView text);
    // UTF-8 of each 16-bit unit on its own (no surrogate pairing) as a byte text.
    static String UTF8(StringView text);
    // Decodes a byte text of UTF-8: one-, two- and three-byte sequences;
    // four-byte sequences and broken ones are dropped.
    static String Unicode(StringView bytes);
};

struct NativeToUTF8 {
    static constexpr std::u16string_view hexstr = u"0123456789ABCDEF";
    // The most bytes of UTF-8 these functions produce.
    static constexpr size_t kMaxBytes = 101;

    // UTF-8 bytes of the text up to its first zero character, at most 101.
    static std::vector<uint8_t> StringToUTF8(StringView text);
    static int GetBytesLength(StringView text);
    // "0" for 0, else "x" and upper-case hexadecimal digits ("x-1F" for -31).
    static String DecToHex(int32_t n);
    // The UTF-8 bytes, each written with DecToHex, without separator.
    static String StrToHexUTF8(StringView text);
};

// The most characters a native string carries on the wire.
constexpr size_t kNativeStringMax = 400;

// A 16-bit count n (at most 400), then n 16-bit code units, little-endian.
void WriteNativeString(Stream& packet, StringView text);
// A 16-bit unsigned count, then that many code units; StreamError when the
// packet ends first.
String ReadNativeString(Stream& packet);

}  // namespace zk
