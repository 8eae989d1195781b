/*
 * Turns text, numbers, angles, bits and dates into other forms, mostly in small functions that
 * keep no state between calls and return a new value. Clock-based functions take their time from
 * wall_clock_seconds, while the date functions work on the value or text handed in. Text from
 * streams passes through latin1, so one byte becomes one character. TConfigHacker at the end reads
 * a settings file into lines, swaps the values of known keys and hands the whole text to
 * write_file_atomic.
 */
#include "core/helpers.h"

#include <cmath>
#include <ctime>

#include "core/clock.h"
#include "core/files.h"

namespace zk {

// 0xA0 is the no-break space; trimstrlen does not strip it, so the two trims differ on such text.
static bool trim_char(char16_t c) { return c == u'\t' || c == u' ' || c == 0xA0; }

String trimstr(StringView t) {
    size_t a = 0, b = t.size();
    while (a < b && trim_char(t[a])) ++a;
    while (b > a && trim_char(t[b - 1])) --b;
    return String(t.substr(a, b - a));
}

// Cuts to n characters before trimming, so the result can be shorter than n: two blanks and
// "abcdef" with n = 4 become two blanks and "ab", then "ab". A negative n counts as 0.
String trimstrlen(StringView t, int n) {
    if (n < 0) n = 0;
    if (t.size() > static_cast<size_t>(n)) t = t.substr(0, static_cast<size_t>(n));
    size_t a = 0, b = t.size();
    while (a < b && (t[a] == u'\t' || t[a] == u' ')) ++a;
    while (b > a && (t[b - 1] == u'\t' || t[b - 1] == u' ')) --b;
    return String(t.substr(a, b - a));
}

// Keeps what stands before the first `stop` character. The text comes back whole when `stop` is
// not exactly one character or does not occur.
String stringcrop(StringView text, StringView stop) {
    if (stop.size() != 1) return String(text);
    size_t p = text.find(stop[0]);
    return String(p == StringView::npos ? text : text.substr(0, p));
}

// Strict order without regard to letter case: equal texts give 0 in both directions.
int stringbefore(StringView a, StringView b) {
    String la = lower(a), lb = lower(b);
    return la < lb ? 1 : 0;
}

// Pads on the left, so "7" with n = 3 gives "007"; a text already n long or longer is left as it
// is.
String zerofill(StringView text, int n) {
    String out(text);
    while (static_cast<int>(out.size()) < n) out.insert(out.begin(), u'0');
    return out;
}

String digit2(int n) { return n > 9 ? str(n) : u"0" + str(n); }

// Character codes joined by commas: "AB" gives "65,66", and an empty text gives an empty one.
String stringvalueconcat(StringView text) {
    String out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (i) out += u',';
        out += str(static_cast<int64_t>(text[i]));
    }
    return out;
}

// Summed unsigned, since a signed sum running over would be undefined; a large sum wraps at 32
// bits instead.
int32_t string_bytesum(StringView text) {
    uint32_t sum = 0;
    for (char16_t c : text) sum += c;
    return static_cast<int32_t>(sum);
}

// The unsigned cast keeps the remainder in 0..255 for negative numbers too: -1 gives 255.
String vhash(int n) { return String(1, static_cast<char16_t>(static_cast<unsigned>(n) % 256)); }

// Fills eight digits from the right, four bits at a time: 255 gives "000000FF" and -1 gives
// "FFFFFFFF". The unsigned copy makes the shift bring in zeros instead of the sign.
String Hex(int32_t n) {
    static const char digits[] = "0123456789ABCDEF";
    uint32_t u = static_cast<uint32_t>(n);
    String out(8, u'0');
    for (int i = 7; i >= 0; --i, u >>= 4) out[static_cast<size_t>(i)] = static_cast<char16_t>(digits[u & 15]);
    return out;
}

// Skips characters that are no hex digit instead of stopping at them, so "0x1F" gives 31 just as
// "1F" does. Past sixteen significant digits the upper ones fall out of the 64 bits, and sixteen F
// give -1.
int64_t HexToDec(StringView text) {
    uint64_t v = 0;
    bool leading = true;
    for (char16_t c : text) {
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0) continue;
        if (leading && d == 0) continue;
        leading = false;
        v = v * 16 + static_cast<uint64_t>(d);
    }
    return static_cast<int64_t>(v);
}

std::vector<String> get_color_segments(StringView text) {
    if (text.find(u'\u00A9') == StringView::npos) return {u"150150150" + String(text)};
    std::vector<String> out;
    for (auto& piece : split(u"150150150" + String(text), u"\u00A9"))
        if (piece.size() > 9) out.push_back(piece);
    return out;
}

String replace_controls(StringView text, char16_t with) {
    String out(text);
    for (char16_t& c : out)
        if (c < 32 || c == 127) c = with;
    return out;
}

String trim_controls(StringView t) {
    size_t a = 0, b = t.size();
    while (a < b && t[a] <= 32) ++a;
    while (b > a && t[b - 1] <= 32) --b;
    return String(t.substr(a, b - a));
}

// Drops trailing zeros but keeps one digit after the point: "1.500" gives "1.5" and "2.000" gives
// "2.0". The search starts at index 1, so a point in first place is handled apart.
String trimfloat(StringView text) {
    size_t p = text.find(u'.', 1);
    if (text.find(u'.') == StringView::npos) return trim_controls(text);
    if (p == StringView::npos) return trim_controls(text.substr(0, 2));  // only a leading point
    // c is the last index kept. It starts at the first decimal and moves on to later digits other
    // than zero, so in "1.2050" it ends on the 5.
    size_t c = p + 1;
    for (size_t i = p + 2; i < text.size(); ++i)
        if (text[i] != u'0') c = i;
    if (c >= text.size()) c = text.size() - 1;
    return trim_controls(text.substr(0, c + 1));
}

// Cuts without rounding: "1.999" with n = 1 gives "1.9". With n of 0 or less the point itself
// stays, as in "3.".
String trimfloatpr(StringView text, int n) {
    size_t p = text.find(u'.');
    if (p == StringView::npos) return trim_controls(text);
    size_t end = p + 1 + static_cast<size_t>(n < 0 ? 0 : n);
    return trim_controls(text.substr(0, std::min(end, text.size())));
}

// Splits at 1024 bytes: 1536 gives "1kb 512b".
String SizeToText(int32_t bytes) {
    if (bytes >= 1024) return str(bytes >> 10) + u"kb " + str(bytes % 1024) + u"b";
    return str(bytes) + u"b";
}

// Shows at most two units and drops the rest: 90 gives "1 m 30 s", 3700 gives "1 h 1 m" and 90000
// gives "1 d 1 h".
String formatsec(int32_t s) {
    if (s < 60) return str(s) + u" s";
    if (s < 3600) return str(s / 60) + u" m " + str(s % 60) + u" s";
    if (s >= 86400) {
        int32_t d = s / 86400;
        return str(d) + u" d " + str(s / 3600 - d * 24) + u" h";
    }
    int32_t h = s / 3600;
    return str(h) + u" h " + str(s / 60 - h * 60) + u" m";
}

float dist(float x1, float y1, float x2, float y2) { return std::sqrt(sqrdist(x1, y1, x2, y2)); }
float sqrdist(float x1, float y1, float x2, float y2) { return (x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2); }
float lerp(float a, float b, float t) { return a + (b - a) * t; }

// The remainder takes the sign of the angle, so -90 needs the added turn to become 270. Unlike
// wrap_turn, 360 gives 0 here.
int clamp360(int angle) {
    int a = angle % 360;
    return a < 0 ? a + 360 : a;
}

// The remainder is taken in double precision, where it is exact for every
// float: no loop, so a value like 1e30 costs nothing and lands inside the
// turn like any other.
float wrap_turn(float deg) {
    // Infinity and NaN would make fmod return NaN, which the rotation functions below would then
    // cast to int, an undefined conversion.
    if (!std::isfinite(deg)) return 0.0f;
    if (deg < 0) {
        const double r = std::fmod(static_cast<double>(deg), 360.0);  // (-360, 0]
        return static_cast<float>(r < 0 ? r + 360.0 : 0.0);
    }
    if (deg > 360) {
        const double r = std::fmod(static_cast<double>(deg), 360.0);  // [0, 360)
        return r == 0 ? 360.0f : static_cast<float>(r);
    }
    return deg;
}

// 90 degrees gives 64. As wrap_turn leaves 360 standing, the result runs from 0 to 256 inclusive,
// and that of the short form from 0 to 65536.
int RotationFromFloatToByte(float d) { return static_cast<int>(wrap_turn(d) / 360.0f * 256.0f); }
// The factor is 360 / 256, so 64 gives 90; the short form below uses 360 / 65536.
float RotationFromByteToFloat(float v) { return v * 1.40625f; }
int RotationFromFloatToShort(float d) { return static_cast<int>(wrap_turn(d) / 360.0f * 65536.0f); }
float RotationFromShortToFloat(float v) { return v * 0.0054931640625f; }

// The double remainder brings the bit number into 0..31, because a shift outside that range is
// undefined: 33 means bit 1 and -1 means bit 31.
int ReadBit(int32_t value, int bit) { return (static_cast<uint32_t>(value) >> ((bit % 32 + 32) % 32)) & 1; }
void ClearBit(int32_t& value, int bit) {
    value = static_cast<int32_t>(static_cast<uint32_t>(value) & ~(1u << ((bit % 32 + 32) % 32)));
}
// The mask is built in 32 bits and then sign-extended: bit numbers wrap at 32 here too, and bit 31
// gives a mask that covers bits 31 to 63.
static int64_t long_mask(int bit) {
    int32_t m = static_cast<int32_t>(1u << ((bit % 32 + 32) % 32));
    return static_cast<int64_t>(m);
}
int ReadBitLong(int64_t value, int bit) { return (value & long_mask(bit)) != 0 ? 1 : 0; }
void ClearBitLong(int64_t& value, int bit) { value &= ~long_mask(bit); }

int arraycontains(const std::vector<int32_t>& a, int32_t v) {
    for (auto x : a)
        if (x == v) return 1;
    return 0;
}
int arraycount(const std::vector<int32_t>& a, int32_t v) {
    int n = 0;
    for (auto x : a) n += x == v;
    return n;
}

int32_t GetTimeStamp() { return static_cast<int32_t>(wall_clock_seconds()); }

// Uses the local time zone. strftime returns 0 when the text does not fit the buffer, which gives
// an empty text.
static String format_local(const char* fmt) {
    std::time_t t = static_cast<std::time_t>(wall_clock_seconds());
    std::tm tmv{};
    localtime_r(&t, &tmv);
    char buf[256];
    size_t n = std::strftime(buf, sizeof buf, fmt, &tmv);
    return latin1(std::string_view(buf, n));
}

String CurrentDate() { return format_local("%d %b %Y"); }
String CurrentTime() { return format_local("%H:%M:%S"); }

// Counts in UTC, unlike CurrentDate and CurrentTime, and expects zero or more seconds, as the
// loops only walk forward. 5097600 seconds are 59 days: January takes 31 and February 28, which
// leaves 0 and gives "1970/03/01 00:00".
String GetTimeStampDate(int64_t t) {
    int64_t days = t / 86400, secs = t % 86400;
    // Civil date from days since 1970-01-01 (leap year every fourth year).
    int year = 1970;
    for (;;) {
        int len = (year % 4 == 0) ? 366 : 365;
        if (days < len) break;
        days -= len;
        ++year;
    }
    static const int mdays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int month = 0;
    for (; month < 12; ++month) {
        int len = mdays[month] + (month == 1 && year % 4 == 0 ? 1 : 0);
        if (days < len) break;
        days -= len;
    }
    return str(year) + u"/" + digit2(month + 1) + u"/" + digit2(static_cast<int>(days) + 1) + u" " +
           digit2(static_cast<int>(secs / 3600)) + u":" + digit2(static_cast<int>(secs / 60 % 60));
}

static const char16_t* const kMonths[] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                          u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};

// Month number from 1 to 12, or 0 for an unknown name; yesterday depends on that 0.
int intmonth(StringView month) {
    for (int i = 0; i < 12; ++i)
        if (equals_nocase(month, kMonths[i])) return i + 1;
    return 0;
}

// Reads fixed positions, as in the "dd Mon yyyy" that CurrentDate writes. "01 Mar 2024" gives "29
// Feb 2024" and "01 Jan 2024" gives "31 Dec 2023". From day 2 on, an unknown month leaves the name
// blank.
String yesterday(StringView date) {
    int day = to_int(mid(date, 0, 2));
    int month = intmonth(mid(date, 3, 3));
    int year = to_int(mid(date, 7, 4));
    if (day >= 2) {
        --day;
    } else if (month <= 1) {
        day = 31;
        month = 12;
        --year;
    } else {
        --month;
        static const int len[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        day = len[month - 1];
        if (month == 2 && year % 4 == 0) day = 29;
    }
    String name = month >= 1 && month <= 12 ? String(kMonths[month - 1]) : String();
    return zerofill(str(day), 2) + u" " + name + u" " + zerofill(str(year), 4);
}

String readbytes(Stream& s) {
    std::string bytes;
    char buf[4096];
    size_t n;
    while ((n = s.read(buf, sizeof buf)) > 0) bytes.append(buf, n);
    return latin1(bytes);
}

// Makes a single read, so fewer than n bytes can come back and the buffer is shrunk to what
// arrived. An n below 1 is raised to 1.
String readbytes_size(Stream& s, int n) {
    if (n < 1) n = 1;
    std::string bytes(static_cast<size_t>(n), '\0');
    size_t got = s.read(bytes.data(), bytes.size());
    bytes.resize(got);
    return latin1(bytes);
}

void writebytes(Stream& s, StringView text) { s.write_string(text); }

// On failure `lines` keeps its former content.
bool TConfigHacker::readConfig(StringView path, std::vector<String>& lines) {
    auto read = read_lines(path);
    if (!read) return false;
    lines = std::move(*read);
    return true;
}

// Replaces the whole line after a matching key, so "port 1" with key "port" and value "5" becomes
// "port 5". Keys missing from the file are not added, and an unreadable file is not created.
void TConfigHacker::changeValues(StringView path, const std::vector<String>& keys, const std::vector<String>& values) {
    std::vector<String> lines;
    if (!readConfig(path, lines)) return;
    MemoryStream out;
    for (const auto& line : lines) {
        bool replaced = false;
        // Blank lines and "//" lines are copied through, so a key inside a comment stays
        // untouched.
        if (!line.empty() && !starts_with(line, u"//")) {
            // The first word must equal the key exactly, letter case included. When a key is
            // listed twice, its first value wins.
            String first = split(line, u" ")[0];
            for (size_t k = 0; k < keys.size() && k < values.size(); ++k)
                if (first == keys[k]) {
                    out.write_line(keys[k] + u" " + values[k]);
                    replaced = true;
                    break;
                }
        }
        if (!replaced) out.write_line(line);
    }
    write_file_atomic(path, out.bytes());
}

}  // namespace zk
