/*
 * Checks the packed form of a bank: a little-endian 32-bit header and then the data. A positive
 * header is the unpacked size of compressed data, a negative one the negated length of data stored
 * plain. The tests pack and unpack real banks, give hand-made ones straight to the unpacker, and
 * send strings through the same round trip.
 */
#include <gtest/gtest.h>

#include <random>

#include "core/bank_compress.h"

using zk::Bank;

namespace {
Bank filled(size_t n, uint8_t v) { return Bank(std::vector<uint8_t>(n, v)); }
}  // namespace

TEST(CompressedBank, StoresShortOrIncompressibleDataPlain) {
    struct Case {
        Bank plain;
        int32_t header;
        size_t size;
    };
    // The fixed seed makes the noise the same on each run. Its 128 bytes do not shrink, so they
    // are stored plain with the header: 4 + 128 = 132.
    std::mt19937 rng(7);
    std::vector<uint8_t> noise(128);
    for (auto& b : noise) b = static_cast<uint8_t>(rng());
    Case cases[] = {
        {Bank(), 0, 4},
        {filled(127, 0), -127, 131},
        {Bank(noise), -128, 132},
    };
    for (auto& c : cases) {
        Bank packed = zk::CompressBank(c.plain);
        EXPECT_EQ(packed.peek_int(0), c.header);
        EXPECT_EQ(packed.size(), c.size);
        EXPECT_EQ(zk::UncompressBank(packed).bytes(), c.plain.bytes());
    }
    Bank zeros = zk::CompressBank(filled(128, 0));
    EXPECT_EQ(zeros.peek_int(0), 128);
    EXPECT_LT(zeros.size(), 132u);
    EXPECT_EQ(zk::UncompressBank(zeros).bytes(), filled(128, 0).bytes());
}

TEST(CompressedBank, NeverTrustsTheHeader) {
    Bank plain_short(std::vector<uint8_t>{0xFB, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4, 5});  // H = -5
    EXPECT_EQ(zk::UncompressBank(plain_short).bytes(), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    Bank claims_more(std::vector<uint8_t>{0xF0, 0xFF, 0xFF, 0xFF, 1, 2});  // H = -16 with 2 bytes
    EXPECT_EQ(zk::UncompressBank(claims_more).size(), 0u);
    Bank huge(std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0x7F, 0x78, 0x9C});  // 2 GiB from 2 bytes
    EXPECT_EQ(zk::UncompressBank(huge).size(), 0u);
    EXPECT_EQ(zk::UncompressBank(Bank(std::vector<uint8_t>{1, 2})).size(), 0u);  // no header
    Bank damaged(std::vector<uint8_t>{16, 0, 0, 0, 1, 2, 3, 4});
    EXPECT_EQ(zk::UncompressBank(damaged).size(), 16u);  // what zlib gave, at the promised size
}

TEST(CompressedBank, StringsRoundTrip) {
    zk::String text;
    // As 7 and 256 share no factor, the 600 characters run through all codes from 0 to 255, so a
    // zero inside the text must survive too.
    for (int i = 0; i < 600; ++i) text += static_cast<char16_t>((i * 7) % 256);
    EXPECT_EQ(zk::UncompressString(zk::CompressString(text)), text);
    EXPECT_EQ(zk::UncompressString(zk::CompressString(u"")), u"");
}
