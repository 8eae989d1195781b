/*
 * Converts between the system's 16-bit text and bytes, UTF-8 and numbers, and supplies the helpers
 * for case, searching and splitting. One decoder serves both the UTF-8 check and the conversion,
 * so the two agree on what is malformed. Number parsing reports no error: it stops at the first
 * character that does not fit and returns what it has so far. The functions keep no state between
 * calls, and those that return text build a new string rather than a view of their argument.
 */
#include "core/text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zk {

String latin1(std::string_view bytes) {
    String out;
    out.resize(bytes.size());
    // Where char is signed, byte 0xE9 would otherwise widen to 0xFFE9 instead of 0x00E9.
    for (size_t i = 0; i < bytes.size(); ++i) out[i] = static_cast<unsigned char>(bytes[i]);
    return out;
}

std::string to_latin1(StringView text) {
    std::string out;
    out.resize(text.size());
    for (size_t i = 0; i < text.size(); ++i) out[i] = static_cast<char>(text[i] & 0xFF);
    return out;
}

// Expects a code point without surrogates, which to_utf8 has already combined or replaced. U+00E9
// takes the two-byte form and becomes C3 A9.
static void put_utf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string to_utf8(StringView text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // Each half carries 10 bits above 0x10000: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        put_utf8(out, c);
    }
    return out;
}

// Decodes one UTF-8 sequence at s[i]; returns its length, 0 when invalid.
static size_t decode_utf8(std::string_view s, size_t i, uint32_t& cp) {
    auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    size_t n;
    uint32_t min;
    if (c < 0x80) { cp = c; return 1; }
    if ((c & 0xE0) == 0xC0) { n = 2; cp = c & 0x1F; min = 0x80; }
    else if ((c & 0xF0) == 0xE0) { n = 3; cp = c & 0x0F; min = 0x800; }
    else if ((c & 0xF8) == 0xF0) { n = 4; cp = c & 0x07; min = 0x10000; }
    else return 0;
    // Checked before the loop, so a sequence cut off by the end of the bytes is never read past
    // it.
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    // The minimum rejects overlong forms: C0 80 would decode to 0, which is below 0x80.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

bool is_valid_utf8(std::string_view bytes) {
    uint32_t cp;
    for (size_t i = 0; i < bytes.size();) {
        size_t n = decode_utf8(bytes, i, cp);
        if (!n) return false;
        i += n;
    }
    return true;
}

String from_utf8(std::string_view bytes) {
    String out;
    out.reserve(bytes.size());
    uint32_t cp;
    for (size_t i = 0; i < bytes.size();) {
        size_t n = decode_utf8(bytes, i, cp);
        // Only one byte is skipped, so decoding resumes at the very next one; a cut-off E2 82
        // gives two replacement characters.
        if (!n) { cp = 0xFFFD; n = 1; }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += n;
    }
    return out;
}

String from_utf8_or_latin1(std::string_view bytes) {
    return is_valid_utf8(bytes) ? from_utf8(bytes) : latin1(bytes);
}

static bool is_space(char16_t c) { return c == ' ' || (c >= 9 && c <= 13); }

int64_t to_long(StringView t) {
    size_t i = 0;
    while (i < t.size() && is_space(t[i])) ++i;
    bool neg = false;
    // The sign comes before the base prefix, so "-$10" is -16.
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
    // Unsigned, so that too many digits wrap around instead of overflowing a signed value; the
    // negation below relies on the same rule.
    uint64_t v = 0;
    if (i < t.size() && t[i] == '$') {
        for (++i; i < t.size(); ++i) {
            char16_t c = t[i];
            int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (d < 0) break;
            v = v * 16 + d;
        }
    } else if (i < t.size() && t[i] == '%') {
        for (++i; i < t.size() && (t[i] == '0' || t[i] == '1'); ++i) v = v * 2 + (t[i] - '0');
    } else {
        for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) v = v * 10 + (t[i] - '0');
    }
    return static_cast<int64_t>(neg ? 0 - v : v);
}

// Keeps the low 32 bits rather than clamping: "4294967297" gives 1.
int32_t to_int(StringView text) { return static_cast<int32_t>(static_cast<uint32_t>(to_long(text))); }

double to_double(StringView text) {
    // The copy supplies the terminating zero that strtod needs and a view need not have.
    std::string s = to_latin1(text);
    return std::strtod(s.c_str(), nullptr);
}

float to_float(StringView text) { return static_cast<float>(to_double(text)); }

String str(int64_t value) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return latin1(std::string_view(buf, r.ptr - buf));
}

// Shortest round-trip digits and decimal exponent of a finite, non-zero value.
template <class F>
static String float_text(F value) {
    // These values have no digits and exponent to arrange, so they leave before the parsing below.
    if (std::isnan(value)) return u"NaN";
    if (std::isinf(value)) return value < 0 ? u"-Infinity" : u"Infinity";
    if (value == 0) return std::signbit(value) ? u"-0.0" : u"0.0";
    char buf[64];
    // Without a precision, to_chars writes the fewest digits that read back as the same F.
    // Widening a float to double first would turn 0.1 into 0.10000000149011612.
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string sci(buf, r.ptr - buf);  // like -1.2345e+07
    bool neg = sci[0] == '-';
    if (neg) sci.erase(0, 1);
    size_t e = sci.find('e');
    int exp = std::atoi(sci.c_str() + e + 1);
    std::string digits;
    for (size_t i = 0; i < e; ++i)
        if (sci[i] != '.') digits += sci[i];
    std::string out;
    // The exponent places the point among the digits: "5" with -2 gives "0.05", "12" with 3 gives
    // "1200.0" and "12345" with 3 gives "1234.5".
    if (exp >= -3 && exp <= 7) {
        if (exp < 0) {
            out = "0." + std::string(static_cast<size_t>(-exp - 1), '0') + digits;
        } else if (static_cast<int>(digits.size()) <= exp + 1) {
            out = digits + std::string(static_cast<size_t>(exp + 1 - static_cast<int>(digits.size())), '0') + ".0";
        } else {
            out = digits.substr(0, exp + 1) + "." + digits.substr(exp + 1);
        }
    } else {
        out = digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        out += "E" + std::to_string(exp);
    }
    return latin1((neg ? "-" : "") + out);
}

String str(float value) { return float_text(value); }
String str(double value) { return float_text(value); }

static char16_t lower_c(char16_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    // Latin-1 capitals lie 32 below their small letters; 0xD7 is the multiplication sign, not a
    // letter.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    return c;
}
static char16_t upper_c(char16_t c) {
    if (c >= 'a' && c <= 'z') return c - 32;
    // 0xF7 is the division sign. 0xDF and 0xFF have no capital within Latin-1 and stay as they
    // are.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
    return c;
}

String lower(StringView text) {
    String out(text);
    for (auto& c : out) c = lower_c(c);
    return out;
}

String upper(StringView text) {
    String out(text);
    for (auto& c : out) c = upper_c(c);
    return out;
}

bool equals_nocase(StringView a, StringView b) {
    // Case mapping is one unit to one unit, so texts of different length cannot match.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower_c(a[i]) != lower_c(b[i])) return false;
    return true;
}

bool starts_with(StringView text, StringView prefix) { return text.substr(0, prefix.size()) == prefix; }
bool ends_with(StringView text, StringView suffix) {
    // The size test must come first, since the unsigned subtraction would wrap for a suffix longer
    // than the text.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}
bool contains(StringView text, StringView part) { return text.find(part) != StringView::npos; }

int find(StringView text, StringView part, int from) {
    if (from < 0) from = 0;
    // A start equal to the length is still valid, and an empty part is found there.
    if (static_cast<size_t>(from) > text.size()) return -1;
    size_t p = text.find(part, static_cast<size_t>(from));
    return p == StringView::npos ? -1 : static_cast<int>(p);
}

String replace_all(StringView text, StringView from, StringView to) {
    // An empty pattern matches everywhere without advancing, so the loop would never end.
    if (from.empty()) return String(text);
    String out;
    size_t i = 0;
    for (;;) {
        size_t p = text.find(from, i);
        if (p == StringView::npos) break;
        out.append(text.substr(i, p - i));
        out.append(to);
        // The search goes on behind the match in the source, so inserted text is not replaced
        // again: "aa" to "b" turns "aaa" into "ba".
        i = p + from.size();
    }
    out.append(text.substr(i));
    return out;
}

std::vector<String> split(StringView text, StringView sep) {
    std::vector<String> parts;
    if (sep.empty()) { parts.emplace_back(text); return parts; }
    size_t i = 0;
    for (;;) {
        size_t p = text.find(sep, i);
        if (p == StringView::npos) break;
        parts.emplace_back(text.substr(i, p - i));
        i = p + sep.size();
    }
    // The rest is added even when empty: "a,,b," split at "," gives "a", "", "b" and "".
    parts.emplace_back(text.substr(i));
    return parts;
}

String join(const std::vector<String>& parts, StringView sep) {
    String out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out.append(sep);
        out.append(parts[i]);
    }
    return out;
}

String mid(StringView text, int start, int count) {
    if (start < 0) { if (count >= 0) count += start; start = 0; }
    // Leaves before substr, which throws for a start beyond the end.
    if (static_cast<size_t>(start) >= text.size() || count == 0) return String();
    size_t n = count < 0 ? StringView::npos : static_cast<size_t>(count);
    return String(text.substr(static_cast<size_t>(start), n));
}

void stdout_line(StringView text) {
    std::string out = to_utf8(text);
    out += '\n';
    std::fwrite(out.data(), 1, out.size(), stdout);
    // Flushed at once, so the line appears even when standard output is a buffered pipe or file.
    std::fflush(stdout);
}

}  // namespace zk
