/*
 * Pins down the text helpers: conversion between encodings, lenient number parsing, float
 * formatting, case mapping and splitting. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "core/text.h"

using namespace zk;  // NOLINT: test brevity; std stays qualified

TEST(Text, ConvertsBetweenLatin1Utf8AndCodeUnits) {
    String t = u"a\u00A9\u20AC";
    // Latin-1 keeps just the low byte of a unit, so U+20AC ends up as 0xAC.
    EXPECT_EQ(to_latin1(t), std::string("a\xA9\xAC"));
    EXPECT_EQ(to_utf8(t), "a\xC2\xA9\xE2\x82\xAC");
    EXPECT_EQ(from_utf8("a\xC2\xA9\xE2\x82\xAC"), t);
    EXPECT_EQ(from_utf8_or_latin1("caf\xE9"), u"caf\u00E9");  // not UTF-8: Latin-1
    EXPECT_EQ(from_utf8("\xF0\x9F\x98\x80").size(), 2u);       // surrogate pair
    EXPECT_EQ(to_utf8(from_utf8("\xF0\x9F\x98\x80")), "\xF0\x9F\x98\x80");
    EXPECT_FALSE(is_valid_utf8("\xC0\x80"));                     // overlong
}

TEST(Text, TextToIntegerFollowsTheConvention) {
    struct Case {
        const char16_t* text;
        int32_t value;
    };
    // Parsing stops at the first character that does not fit, and a sign may stand before the $ or
    // % prefix. Values wrap at 32 bits: 4294967297 is 2^32 + 1 and gives 1.
    const Case cases[] = {
        {u"42", 42},       {u"  -17xyz", -17}, {u"+5", 5},         {u"$ff", 255},  {u"$FFFFFFFF", -1},
        {u"%101", 5},      {u"abc", 0},        {u"", 0},           {u"4294967297", 1}, {u"\t 9", 9},
        {u"-$10", -16},    {u"3.9", 3},
    };
    for (const auto& c : cases) EXPECT_EQ(to_int(c.text), c.value) << to_utf8(c.text);
}

TEST(Text, FloatToTextIsShortestWithPlainOrExponentForm) {
    struct Case {
        float value;
        const char16_t* text;
    };
    // The plain form holds from 0.001 to 10000000.0 in these cases and keeps a decimal place;
    // 0.0001 and 100000000 switch to an exponent.
    const Case cases[] = {
        {1.0f, u"1.0"},      {35.0f, u"35.0"},      {0.001f, u"0.001"},   {0.0f, u"0.0"},
        {0.0001f, u"1E-4"},  {100000000.0f, u"1E8"}, {10000000.0f, u"10000000.0"}, {0.1f, u"0.1"},
        {-2.5f, u"-2.5"},    {1.5e-7f, u"1.5E-7"},  {123.456f, u"123.456"},
    };
    for (const auto& c : cases) EXPECT_EQ(str(c.value), c.text) << c.value;
    EXPECT_EQ(to_float(u"0.1"), 0.1f);
}

TEST(Text, CaseMappingAndSplitting) {
    EXPECT_EQ(lower(u"AbC\u00C9"), u"abc\u00E9");
    // U+00F7 is the division sign: it sits among the lower-case letters but has no upper case.
    EXPECT_EQ(upper(u"x\u00F7"), u"X\u00F7");
    EXPECT_TRUE(equals_nocase(u"MAPS", u"maps"));
    EXPECT_EQ(split(u"a,,b", u","), (std::vector<String>{u"a", u"", u"b"}));
    EXPECT_EQ(replace_all(u"a\\b\\c", u"\\", u"/"), u"a/b/c");
    EXPECT_EQ(mid(u"hello", 1, 3), u"ell");
    EXPECT_EQ(mid(u"hello", 9), u"");
}
