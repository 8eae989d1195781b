#include "core/utf8.h"

#include <cstdlib>

#include "core/helpers.h"

namespace zk {

namespace {

bool is_surrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Decoder of one UTF-8 byte text as scripts have always been read: overlong
// forms and encoded surrogates pass, four-byte sequences and anything out of
// place are dropped.
String decode_lenient(StringView bytes) {
    String out;
    uint32_t value = 0;
    int r = 0;
    for (char16_t c : bytes) {
        if (r > 0) {
            if ((c & 0xFFC0) == 0x80) {
                value = (value << 6) | (c & 0x3F);
                if (--r == 0) out += static_cast<char16_t>(value);
                continue;
            }
            r = 0;  // a broken sequence ends; this byte is read afresh
        }
        if (c < 0x80) out += c;
        else if ((c & 0xFFE0) == 0xC0) { value = c & 0x1F; r = 1; }
        else if ((c & 0xFFF0) == 0xE0) { value = c & 0x0F; r = 2; }
        // anything else (continuation out of place, four-byte lead, 0xF8 and
        // above, values beyond a byte) is dropped
    }
    return out;
}

}  // namespace

int32_t UTF8ToNative::HexToInt(StringView text) {
    String t = upper(trimstr(text));
    uint32_t v = 0;
    for (char16_t c : t) {
        auto p = NativeToUTF8::hexstr.find(c);
        if (p == std::u16string_view::npos) continue;
        v = v * 16 + static_cast<uint32_t>(p);
    }
    return static_cast<int32_t>(v);
}

int32_t UTF8ToNative::Bin2Int(StringView text) {
    uint32_t v = 0;
    size_t n = text.size();
    for (size_t k = 0; k < n && k < 32; ++k)
        if (text[n - 1 - k] == u'1') v |= 1u << k;
    return static_cast<int32_t>(v);
}

String UTF8ToNative::UTF8(StringView text) {
    // The common converter pairs surrogates; here each unit stands alone, so
    // surrogate units get their own three-byte form and the rest goes through
    // the common converter in runs.
    String out;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !is_surrogate(text[i])) continue;
        if (i > start) out += latin1(to_utf8(text.substr(start, i - start)));
        if (i < text.size()) {
            char16_t c = text[i];
            out += static_cast<char16_t>(0xE0 | (c >> 12));
            out += static_cast<char16_t>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char16_t>(0x80 | (c & 0x3F));
        }
        start = i + 1;
    }
    return out;
}

String UTF8ToNative::Unicode(StringView bytes) {
    // Well-formed text without four-byte sequences decodes the same with the
    // common converter; only the lenient cases need the old reading.
    bool plain = true;
    for (char16_t c : bytes)
        if (c >= 0xF0) { plain = false; break; }
    if (plain) {
        std::string raw = to_latin1(bytes);
        if (is_valid_utf8(raw)) return from_utf8(raw);
    }
    return decode_lenient(bytes);
}

String UTF8ToNative::StringToUTF8(StringView text) {
    if (text.size() < 6 || upper(text.substr(0, 6)) != u"UTF-8:") return String(text);
    String bytes;
    for (const auto& piece : split(mid(text, 7), u"x"))
        bytes += static_cast<char16_t>(HexToInt(piece) & 0xFFFF);
    return Unicode(bytes);
}

std::vector<uint8_t> NativeToUTF8::StringToUTF8(StringView text) {
    auto zero = text.find(u'\0');
    if (zero != StringView::npos) text = text.substr(0, zero);
    // Each unit gives at most three bytes; no need to convert more than fits.
    if (text.size() > kMaxBytes) text = text.substr(0, kMaxBytes);
    String form = UTF8ToNative::UTF8(text);
    std::vector<uint8_t> out;
    for (size_t i = 0; i < form.size() && i < kMaxBytes; ++i) out.push_back(static_cast<uint8_t>(form[i]));
    return out;
}

int NativeToUTF8::GetBytesLength(StringView text) { return static_cast<int>(StringToUTF8(text).size()); }

String NativeToUTF8::DecToHex(int32_t n) {
    if (n == 0) return u"0";
    int64_t v = n;
    String out = u"x";
    if (v < 0) {
        out += u'-';
        v = -v;
    }
    String digits;
    for (; v > 0; v /= 16) digits.insert(digits.begin(), hexstr[static_cast<size_t>(v % 16)]);
    return out + digits;
}

String NativeToUTF8::StrToHexUTF8(StringView text) {
    String out;
    for (uint8_t b : StringToUTF8(text)) out += DecToHex(b);
    return out;
}

void WriteNativeString(Stream& packet, StringView text) {
    size_t n = text.size() < kNativeStringMax ? text.size() : kNativeStringMax;
    packet.write_short(static_cast<uint16_t>(n));
    for (size_t i = 0; i < n; ++i) packet.write_short(static_cast<uint16_t>(text[i]));
}

String ReadNativeString(Stream& packet) {
    uint16_t n = packet.read_short();
    String out;
    out.reserve(n);
    for (uint16_t i = 0; i < n; ++i) out += static_cast<char16_t>(packet.read_short());
    return out;
}

}  // namespace zk
