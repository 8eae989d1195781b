/*
 * Packs banks with zlib, or stores them as they are when that gains nothing, and unpacks both
 * forms. The sign of the header tells the readers which form follows, and they test the claimed
 * size before allocating the output. UncompressBank answers bad input with an empty or partly
 * filled bank, UncompressBankChecked with nullopt. The String functions run the same packing over
 * Latin-1 bytes.
 */
#include "core/bank_compress.h"

#include <zlib.h>

#include <cstring>

namespace zk {

Bank CompressBank(const Bank& plain) {
    const size_t n = plain.size();
    // Five bytes become nine with header -5; an empty bank becomes four zero bytes.
    auto store_plain = [&] {
        Bank out(n + 4);
        out.poke_int(0, -static_cast<int32_t>(n));
        if (n) std::memcpy(out.data() + 4, plain.data(), n);
        return out;
    };
    if (n <= 127) return store_plain();
    // Leaves room for zlib output slightly longer than its input: for n 1000, 1132 bytes, 1128 of
    // them after the header.
    Bank out(n + n / 10 + 32);
    uLongf c = static_cast<uLongf>(out.size() - 4);
    int rc = compress(out.data() + 4, &c, plain.data(), static_cast<uLong>(n));
    if (rc != Z_OK || c >= n) return store_plain();
    out.poke_int(0, static_cast<int32_t>(n));
    // compress has set c to the real stream length, so the unused tail is cut off.
    out.resize(c + 4);
    return out;
}

Bank UncompressBank(const Bank& packed) {
    if (packed.size() < 4) return Bank();
    // Held in 64 bits so that negating the lowest 32-bit value cannot overflow.
    int64_t h = packed.peek_int(0);
    if (h <= 0) {
        int64_t n = -h;
        if (n > static_cast<int64_t>(packed.size()) - 4) return Bank();
        Bank out(static_cast<size_t>(n));
        if (n) std::memcpy(out.data(), packed.data() + 4, static_cast<size_t>(n));
        return out;
    }
    if (h > kMaxUncompressedBank) return Bank();
    // zlib cannot expand beyond about 1032:1; a larger claim is a lie.
    if (static_cast<uint64_t>(h) > (packed.size() - 4) * 1032ull + 64) return Bank();
    // The zero fill matters when the stream breaks off early, because the rest stays zero.
    Bank out(static_cast<size_t>(h));
    uLongf len = static_cast<uLongf>(h);
    int rc = uncompress(out.data(), &len, packed.data() + 4, static_cast<uLong>(packed.size() - 4));
    if (rc != Z_OK && rc != Z_BUF_ERROR && rc != Z_DATA_ERROR) return Bank();
    // Damaged data keeps what zlib produced, zero-filled to the promised size.
    return out;
}

std::optional<Bank> UncompressBankChecked(const Bank& packed, int64_t max) {
    if (packed.size() < 4) return std::nullopt;
    const int64_t h = packed.peek_int(0);
    if (h <= 0) {
        // The length must match exactly: header -3 before ten bytes is refused here, while
        // UncompressBank returns the first three.
        if (-h > max || -h != static_cast<int64_t>(packed.size()) - 4) return std::nullopt;
        return UncompressBank(packed);
    }
    if (h > max || h > kMaxUncompressedBank) return std::nullopt;
    if (static_cast<uint64_t>(h) > (packed.size() - 4) * 1032ull + 64) return std::nullopt;
    Bank out(static_cast<size_t>(h));
    uLongf len = static_cast<uLongf>(h);
    // A stream that ends early still gives Z_OK, so len is compared too: header 500 with 400 bytes
    // produced fails.
    if (uncompress(out.data(), &len, packed.data() + 4, static_cast<uLong>(packed.size() - 4)) != Z_OK ||
        len != static_cast<uLongf>(h))
        return std::nullopt;
    return out;
}

String CompressString(StringView bytes) {
    std::string b = to_latin1(bytes);
    Bank plain(std::vector<uint8_t>(b.begin(), b.end()));
    const Bank packed = CompressBank(plain);
    return latin1(std::string_view(reinterpret_cast<const char*>(packed.data()), packed.size()));
}

// Refused data gives an empty text, the same result as a packed empty text.
String UncompressString(StringView bytes) {
    std::string b = to_latin1(bytes);
    Bank packed(std::vector<uint8_t>(b.begin(), b.end()));
    const Bank plain = UncompressBank(packed);
    return latin1(std::string_view(reinterpret_cast<const char*>(plain.data()), plain.size()));
}

}  // namespace zk
