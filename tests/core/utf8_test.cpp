/*
 * Checks the conversions between native strings and UTF-8 in their several forms: the "UTF-8:x.."
 * notation, strings holding one byte per character, byte arrays, and length-prefixed strings on a
 * packet. Much of it fixes behaviour that a standard converter would not show, such as dropped
 * four-byte sequences and length limits.
 */
#include "core/utf8.h"

#include <gtest/gtest.h>

#include "core/error.h"

namespace zk {
namespace {

TEST(Utf8, StringToUTF8DecodesTheHexNotation) {
    struct Case { std::u16string in, out; };
    // Each xHH piece is one byte after a prefix matched in any case. For xC3xA9 the payload bits
    // are 3 and 0x29, and 3 * 64 + 0x29 is 0xE9.
    const Case cases[] = {
        {u"UTF-8:x48x69", u"Hi"},
        {u"utf-8:x48x69", u"Hi"},
        {u"Hello", u"Hello"},
        {u"UTF-8:xC3xA9", u"\u00E9"},
        {u"UTF-8:xE2x82xAC", u"\u20AC"},
        {u"UTF-8:xF0x9Fx98x80", u""},          // four-byte sequence dropped
        {u"UTF-8:xc3 xa9", u"\u00E9"},         // pieces trimmed, lower-case digits
        {u"UTF-8:xC3x41", u"A"},               // broken sequence: lead dropped, next byte read afresh
        {u"UTF-8:xC0x80x41", String(u"\0A", 2)},  // overlong form still decodes
        {u"UTF-8:xEDxA0x80", u"\xD800"},       // encoded surrogate unit
        {u"UTF-8:xA9x41", u"A"},               // continuation out of place
    };
    for (const auto& c : cases) EXPECT_EQ(UTF8ToNative::StringToUTF8(c.in), c.out) << to_utf8(c.in);
}

TEST(Utf8, HexAndBinaryDigits) {
    EXPECT_EQ(UTF8ToNative::HexToInt(u" 1f "), 31);
    // Characters that are no hex digits are skipped, which leaves "10", or 16.
    EXPECT_EQ(UTF8ToNative::HexToInt(u"g-1z0"), 16);
    EXPECT_EQ(UTF8ToNative::HexToInt(u""), 0);
    EXPECT_EQ(UTF8ToNative::Bin2Int(u"1011"), 11);
    // Here a foreign character keeps its place as a zero: "1a1" counts as 101, or 5.
    EXPECT_EQ(UTF8ToNative::Bin2Int(u"1a1"), 5);
}

TEST(Utf8, EachUnitEncodesAlone) {
    // Each byte of the encoding becomes a character of its own in the result.
    EXPECT_EQ(UTF8ToNative::UTF8(u"A\u00E9\u20AC"), String(u"A\xC3\xA9\xE2\x82\xAC"));
    // A surrogate pair stays two three-byte forms.
    EXPECT_EQ(UTF8ToNative::UTF8(u"\xD83D\xDE00"), String(u"\xED\xA0\xBD\xED\xB8\x80"));
    EXPECT_EQ(UTF8ToNative::Unicode(UTF8ToNative::UTF8(u"\xD83D\xDE00x")), u"\xD83D\xDE00x");
}

TEST(Utf8, HexNotationOut) {
    EXPECT_EQ(NativeToUTF8::StrToHexUTF8(u"\u00E9"), u"xC3xA9");
    String many;
    // The output is limited to 101 bytes, so 200 letters give 101 pieces; the length of 200 euro
    // signs, 600 bytes in full, is capped alike.
    for (int i = 0; i < 101; ++i) many += u"x61";
    EXPECT_EQ(NativeToUTF8::StrToHexUTF8(String(200, u'a')), many);
    EXPECT_EQ(NativeToUTF8::GetBytesLength(String(200, u'\u20AC')), 101);
    // Conversion to bytes ends at the first zero character.
    EXPECT_EQ(NativeToUTF8::StringToUTF8(String(u"ab\0cd", 5)), (std::vector<uint8_t>{'a', 'b'}));
    EXPECT_EQ(NativeToUTF8::DecToHex(0), u"0");
    EXPECT_EQ(NativeToUTF8::DecToHex(-31), u"x-1F");
    // The magnitude 0x80000000 does not fit a signed 32-bit integer, so this value cannot simply
    // be negated.
    EXPECT_EQ(NativeToUTF8::DecToHex(INT32_MIN), u"x-80000000");
}

TEST(Utf8, NativeStringOnAPacket) {
    MemoryStream p;
    WriteNativeString(p, String(500, u'\u20AC'));
    // A string is cut to 400 units: a two-byte count, then two bytes for each unit.
    EXPECT_EQ(p.size(), 2 + 800);
    WriteNativeString(p, u"");
    p.seek(0);
    EXPECT_EQ(ReadNativeString(p), String(400, u'\u20AC'));
    EXPECT_EQ(ReadNativeString(p), u"");

    MemoryStream cut(std::vector<uint8_t>{5, 0, 'a', 0});  // promises five units, holds one
    EXPECT_THROW(ReadNativeString(cut), StreamError);
}

}  // namespace
}  // namespace zk
