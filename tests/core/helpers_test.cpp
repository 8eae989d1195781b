/*
 * Checks the small helpers for text, numbers, angles, bits, dates and config files with fixed
 * pairs of input and result. Many pairs sit on a limit, such as a full turn, the last second of a
 * day or a missing separator, and so record what callers can rely on there. The tests are
 * independent of each other, and only the last one touches the disk.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/helpers.h"
#include "core/files.h"

#include <unistd.h>

#include <cstdlib>

using namespace zk;  // NOLINT: test brevity

TEST(Helpers, TextHelpers) {
    // The no-break space U+00A0 is trimmed like a space or tab, so a text made only of these
    // becomes empty.
    EXPECT_EQ(trimstr(u"\t \u00A0 \t"), u"");
    EXPECT_EQ(trimstr(u" \u00A0a b\t"), u"a b");
    EXPECT_EQ(trimstrlen(u"\u00A0abc  ", 4), u"\u00A0abc");
    EXPECT_EQ(stringcrop(u"abc:def", u":"), u"abc");
    // Without the separator the whole text comes back. A separator of two characters, as in the
    // "::" case, is not found either.
    EXPECT_EQ(stringcrop(u"abc", u":"), u"abc");
    EXPECT_EQ(stringcrop(u":x", u":"), u"");
    EXPECT_EQ(stringcrop(u"a::b", u"::"), u"a::b");
    // The order ignores case: equal texts give 0, and a text that is the start of a longer one
    // comes before it.
    EXPECT_EQ(stringbefore(u"Apple", u"banana"), 1);
    EXPECT_EQ(stringbefore(u"ab", u"AB"), 0);
    EXPECT_EQ(stringbefore(u"ab", u"abc"), 1);
    EXPECT_EQ(digit2(5), u"05");
    EXPECT_EQ(digit2(12), u"12");
    EXPECT_EQ(stringvalueconcat(u"AB"), u"65,66");
    EXPECT_EQ(stringvalueconcat(u""), u"");
    EXPECT_EQ(Hex(26), u"0000001A");
    EXPECT_EQ(Hex(-1), u"FFFFFFFF");
    EXPECT_EQ(HexToDec(u"FF"), 255);
    EXPECT_EQ(HexToDec(u"0A"), 10);
    EXPECT_EQ(HexToDec(u"00"), 0);
    EXPECT_EQ(zerofill(u"7", 3), u"007");
}

TEST(Helpers, ColourSegments) {
    // A segment starts with nine digits, three for each colour channel. Text without a colour mark
    // gets 150150150, and a mark at the very start leaves no empty segment before it.
    EXPECT_EQ(get_color_segments(u"plain"), (std::vector<String>{u"150150150plain"}));
    EXPECT_EQ(get_color_segments(u"\u00A9255000000red\u00A9000255000green"),
              (std::vector<String>{u"255000000red", u"000255000green"}));
}

TEST(Helpers, NumberTexts) {
    struct F {
        const char16_t* in;
        const char16_t* out;
    };
    // Trailing zeros go but one digit stays after the point, so 2.000 becomes 2.0, while "12." and
    // "7" pass unchanged.
    const F floats[] = {{u"1.500000", u"1.5"}, {u"2.000", u"2.0"}, {u"3.0", u"3.0"}, {u"-0.250", u"-0.25"},
                        {u"12.", u"12."},      {u"7", u"7"},       {u"0.0", u"0.0"}, {u"10.010", u"10.01"},
                        {u".500", u".5"},      {u".05", u".0"}};
    for (const auto& f : floats) EXPECT_EQ(trimfloat(f.in), f.out) << to_utf8(f.in);
    EXPECT_EQ(trimfloatpr(u"3.14159", 2), u"3.14");
    EXPECT_EQ(trimfloatpr(u"3.1", 4), u"3.1");
    EXPECT_EQ(SizeToText(1023), u"1023b");
    EXPECT_EQ(SizeToText(1024), u"1kb 0b");
    EXPECT_EQ(SizeToText(1536), u"1kb 512b");
    EXPECT_EQ(formatsec(59), u"59 s");
    EXPECT_EQ(formatsec(3599), u"59 m 59 s");
    // Only the two largest units are shown: 86399 seconds are 23 h 59 m 59 s and the seconds are
    // dropped.
    EXPECT_EQ(formatsec(86399), u"23 h 59 m");
    EXPECT_EQ(formatsec(90000), u"1 d 1 h");
}

TEST(Helpers, AnglesAndBits) {
    // -90 wraps to 270, and 270 / 360 * 256 = 192. A full turn is not wrapped to 0 but gives 256,
    // one more than a byte can hold.
    EXPECT_EQ(RotationFromFloatToByte(-90), 192);
    EXPECT_EQ(RotationFromFloatToByte(359.9f), 255);
    EXPECT_EQ(RotationFromFloatToByte(360), 256);
    EXPECT_EQ(RotationFromFloatToByte(720), 256);
    EXPECT_EQ(RotationFromFloatToShort(180), 32768);
    EXPECT_EQ(RotationFromFloatToByte(1e30f), RotationFromFloatToByte(1e30f));  // terminates
    // Positive multiples of a turn stay 360 while -360 becomes 0, and minus infinity and NaN also
    // give 0. clamp360 below differs, as it turns 720 into 0.
    struct Turn {
        float in, out;
    } turns[] = {{-90, 270}, {725, 5}, {360, 360}, {720, 360}, {-360, 0}, {0, 0}, {360.5f, 0.5f},
                 {1e30f, static_cast<float>(std::fmod(static_cast<double>(1e30f), 360.0))}, {-INFINITY, 0}, {NAN, 0}};
    for (const auto& t : turns) EXPECT_FLOAT_EQ(wrap_turn(t.in), t.out) << t.in;
    EXPECT_GE(RotationFromFloatToShort(-1e30f), 0);
    EXPECT_LE(RotationFromFloatToShort(1e30f), 65536);
    EXPECT_EQ(clamp360(-1), 359);
    EXPECT_EQ(clamp360(720), 0);
    // The bit number wraps at 32, so 34 tests bit 2, the one set in 4.
    EXPECT_EQ(ReadBit(4, 34), 1);
    EXPECT_EQ(ReadBitLong(int64_t(1) << 40, 31), 1);  // bit 31 tests bits 31..63
    int64_t v = -1;
    // Bit 31 stands for bits 31 to 63 here as well, so clearing it in -1 leaves the low 31 bits.
    ClearBitLong(v, 31);
    EXPECT_EQ(v, 0x7FFFFFFF);
}

TEST(Helpers, Dates) {
    EXPECT_EQ(GetTimeStampDate(0), u"1970/01/01 00:00");
    EXPECT_EQ(GetTimeStampDate(951782400), u"2000/02/29 00:00");
    EXPECT_EQ(GetTimeStampDate(1700000000), u"2023/11/14 22:13");
    EXPECT_EQ(yesterday(u"01 Mar 2024"), u"29 Feb 2024");
    EXPECT_EQ(yesterday(u"01 Mar 2100"), u"29 Feb 2100");
    EXPECT_EQ(yesterday(u"01 Jan 2024"), u"31 Dec 2023");
    EXPECT_EQ(yesterday(u"10 Jan 2024"), u"09 Jan 2024");
    EXPECT_EQ(yesterday(u"01 May 2024"), u"30 Apr 2024");
    EXPECT_EQ(intmonth(u"DEC"), 12);
    EXPECT_EQ(intmonth(u"xyz"), 0);
}

TEST(Helpers, StreamBytesAndConfigPatcher) {
    MemoryStream s(std::vector<uint8_t>{'a', 'b', 'c'});
    // A size of 0 still reads one byte, and readbytes then takes the rest of the stream.
    EXPECT_EQ(readbytes_size(s, 0), u"a");
    EXPECT_EQ(readbytes(s), u"bc");

    char tmpl[] = "/tmp/zk-cfg-XXXXXX";
    int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    // mkstemp has already created the file, and the helpers open it by path, so the descriptor is
    // not needed.
    close(fd);
    String path = latin1(tmpl);
    write_file_atomic(path, "name old\r\n// name x\r\nother 1\r\n");
    TConfigHacker::changeValues(path, {u"name"}, {u"new"});
    // Only the line that starts with the key changes. The commented-out line and the CRLF line
    // ends stay as they were.
    EXPECT_EQ(*load_bytes(path), "name new\r\n// name x\r\nother 1\r\n");
    delete_file(path);
    TConfigHacker::changeValues(path, {u"name"}, {u"new"});
    EXPECT_EQ(file_type(path), FILETYPE_NONE);  // a missing file stays missing
}
