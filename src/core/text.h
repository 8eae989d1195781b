// The system's text type and its converters. All system text is a string of
// 16-bit code units; files, packets and scripts carry one byte per character
// (the low 8 bits) unless a format says otherwise.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zk {

using String = std::u16string;
using StringView = std::u16string_view;

// Bytes to text, one character per byte (Latin-1).
String latin1(std::string_view bytes);
// Text to bytes: the low 8 bits of each code unit.
std::string to_latin1(StringView text);
// Text to UTF-8 (surrogate pairs combined; a lone surrogate becomes U+FFFD).
std::string to_utf8(StringView text);
// Writes a line to standard output directly (start-up notices that bypass
// the console): characters above 127 as UTF-8, then a line break, flushed.
void stdout_line(StringView text);
bool is_valid_utf8(std::string_view bytes);
// UTF-8 to text; invalid sequences become U+FFFD. Characters above U+FFFF
// become surrogate pairs.
String from_utf8(std::string_view bytes);
// UTF-8 when the bytes are valid UTF-8, else Latin-1 (console input).
String from_utf8_or_latin1(std::string_view bytes);

// Text to a 32-bit integer: leading white space skipped, an optional sign,
// then decimal digits, "$" and hexadecimal digits or "%" and binary digits,
// up to the first character that does not fit; no digits gives 0.
int32_t to_int(StringView text);
int64_t to_long(StringView text);
// Text to decimal: strtod on the text, rounded to single precision.
float to_float(StringView text);
double to_double(StringView text);

// Decimal text of an integer.
String str(int64_t value);
inline String str(int32_t value) { return str(static_cast<int64_t>(value)); }
inline String str(uint32_t value) { return str(static_cast<int64_t>(value)); }
// The shortest decimal digits that read back as the same single-precision
// value: plain notation ("1.0", "0.001") for decimal exponents -3..7, else
// digits with "E" and the exponent ("1E-4", "1E8").
String str(float value);
String str(double value);

// Case mapping of ASCII and Latin-1 letters.
String lower(StringView text);
String upper(StringView text);
bool equals_nocase(StringView a, StringView b);

// Small conveniences used everywhere.
bool starts_with(StringView text, StringView prefix);
bool ends_with(StringView text, StringView suffix);
bool contains(StringView text, StringView part);
// Position of `part` at or after `from`, or -1.
int find(StringView text, StringView part, int from = 0);
String replace_all(StringView text, StringView from, StringView to);
// Split at every occurrence of sep (sep must not be empty); always at least one piece.
std::vector<String> split(StringView text, StringView sep);
String join(const std::vector<String>& parts, StringView sep);
// Characters [start, start+count) clamped to the text (count < 0: to the end).
String mid(StringView text, int start, int count = -1);

}  // namespace zk
