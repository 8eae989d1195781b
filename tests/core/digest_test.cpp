/*
 * Checks the SHA-256, MD5 and CRC-32 helpers against known values. The SHA-256 functions give
 * eight 32-bit words, which SHA256String turns into 64 hex digits, and they answer with eight zero
 * words when there is nothing to hash or the arguments do not fit. Strings, streams, files and
 * banks with the same bytes must lead to the same digest. Streams are hashed over an announced
 * size, which some tests set apart from the real one.
 */
#include "core/digest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/files.h"

namespace zk {
namespace {

// The content follows from the length alone (0, 1, 2 and so on), so each expected digest belongs
// to one size.
MemoryStream counting_stream(int n) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < n; ++i) bytes.push_back(static_cast<uint8_t>(i));
    return MemoryStream(std::move(bytes));
}

TEST(Digest, ChecksumStringGivesPublishedSha256) {
    struct Case { std::u16string text; std::u16string hex; };
    const Case cases[] = {
        {u"abc", u"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {u"", u"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {u"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         u"248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    };
    for (const auto& c : cases) EXPECT_EQ(SHA256String(ChecksumString(c.text)), c.hex) << to_utf8(c.text);
}

TEST(Digest, ChecksumStreamAroundTheBlockBoundary) {
    struct Case { int size; std::u16string hex; };
    // SHA-256 padding adds one marker byte and eight length bytes: 55 + 9 = 64 just fills a block,
    // while 56 + 9 = 65 spills into a second.
    const Case cases[] = {
        {55, u"463eb28e72f82e0a96c0a4cc53690c571281131f672aa229e0d45ae59b598b59"},  // one block
        {56, u"da2ae4d6b36748f2a318f23e7ab1dfdf45acdc9d049bd80e59de82a60895f562"},  // two blocks
    };
    for (const auto& c : cases) {
        auto s = counting_stream(c.size);
        EXPECT_EQ(SHA256String(ChecksumStream(&s, c.size)), c.hex) << c.size;
    }
}

TEST(Digest, ChecksumStreamReadsOnlyTheBytesItSizedFor) {
    // The file grew between sizing and reading: the extra bytes are left alone.
    auto s = counting_stream(10);
    EXPECT_EQ(SHA256String(ChecksumStream(&s, 5)),
              u"08bb5e5d6eaac1049ede0893d30ed022b1a4d9b5b48db414871f51c9cb35283d");
    // The position shows that the other five bytes were not even read, which the digest alone
    // would not prove.
    EXPECT_EQ(s.pos(), 5);
}

TEST(Digest, ChecksumStreamOfAShortStreamKeepsTheWordLayout) {
    // Five bytes delivered of seven or eight announced: the fifth byte sits at
    // the low end of its word, behind zeros.
    auto s7 = counting_stream(0);
    s7.bytes() = {1, 2, 3, 4, 5};
    // The digest covers the announced seven bytes, not the five delivered, so the size passed in
    // decides how many zeros come before the 5.
    EXPECT_EQ(SHA256String(ChecksumStream(&s7, 7)),
              u"1c52689cd77311a9375e8d780ef32f3a5feac717449f9d320d2cdaa11f01a928");  // 01 02 03 04 00 00 05
    auto s8 = counting_stream(0);
    s8.bytes() = {1, 2, 3, 4, 5};
    EXPECT_EQ(SHA256String(ChecksumStream(&s8, 8)),
              u"75590f0550df72888f1fd18397349d9869b99384dd6dda1ad7941ebcac477724");  // 01 02 03 04 00 00 00 05
}

TEST(Digest, MissingStreamOrFileGivesZeroWords) {
    EXPECT_EQ(ChecksumStream(nullptr, 10), DigestWords(8, 0));
    EXPECT_EQ(Checksum(u"no/such/file.bin"), DigestWords(8, 0));
    // A failed read still formats as 64 zeros rather than an empty string, so callers have to
    // compare with zeros to notice it.
    EXPECT_EQ(SHA256String(Checksum(u"no/such/file.bin")), String(64, u'0'));
}

TEST(Digest, ChecksumOfFileAndBankAgreeWithString) {
    auto dir = std::filesystem::temp_directory_path() / "zk_digest_test";
    std::filesystem::create_directories(dir);
    auto file = dir / "abc.bin";
    // The stream is a temporary that closes at the end of this statement, so the bytes are on disk
    // before Checksum opens the file.
    std::ofstream(file, std::ios::binary) << "abc";
    const String want = u"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    EXPECT_EQ(SHA256String(Checksum(from_utf8(file.string()))), want);
    EXPECT_EQ(SHA256String(GetFileChecksum(from_utf8(file.string()))), want);
    EXPECT_EQ(SHA256String(ChecksumBank(Bank(std::vector<uint8_t>{'a', 'b', 'c'}))), want);
    std::filesystem::remove_all(dir);
}

TEST(Digest, Sha256CoreOverPackedWords) {
    // "abc" packed one byte at a time into the low end of word 0.
    std::vector<int32_t> words(16, 0);
    // This gives 0x00616263, whereas the algorithm works on 0x61626380, so the core itself has to
    // move the bytes up and add the 0x80 marker.
    words[0] = ('a' << 16) | ('b' << 8) | 'c';
    EXPECT_EQ(SHA256String(SHA256Core(words, 3, 16)),
              u"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // An array with no room for the padding gives no digest, never a write past it.
    std::vector<int32_t> short_words(16, 0);
    // Sixteen words hold 64 bytes, and 60 bytes of data plus 9 of padding need 69. The next call
    // announces 32 words for an array of 16.
    EXPECT_EQ(SHA256Core(short_words, 60, 16), DigestWords(8, 0));
    EXPECT_EQ(SHA256Core(short_words, 3, 32), DigestWords(8, 0));
}

TEST(Digest, Sha256StringNeedsExactlyEightWords) {
    EXPECT_EQ(SHA256String({1, 2, 3}), u"");
    // Words are printed as unsigned and padded to eight digits: -1 gives ffffffff and 0x12 gives
    // 00000012.
    EXPECT_EQ(SHA256String({-1, 0, 0, 0, 0, 0, 0, 0x12}),
              u"ffffffff00000000000000000000000000000000000000000000000000000012");
}

TEST(Digest, Md5GivesRfc1321Values) {
    struct Case { std::u16string text; std::u16string hex; };
    const Case cases[] = {
        {u"", u"d41d8cd98f00b204e9800998ecf8427e"},
        {u"abc", u"900150983cd24fb0d6963f7d28e17f72"},
        {u"message digest", u"f96b697d7cb7938d525a2f31aaf161d0"},
        {u"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         u"57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) EXPECT_EQ(md5(c.text), c.hex) << to_utf8(c.text);
}

TEST(Digest, WordToHexAndRotations) {
    // The lowest byte comes first, the order MD5 digests are written in, unlike the SHA-256 words
    // above.
    EXPECT_EQ(WordToHex(0x12345678u), u"78563412");
    EXPECT_EQ(Rol(0x80000001u, 1), 0x00000003u);
    // 36 mod 32 is 4, so the top digit 1 moves round to the end.
    EXPECT_EQ(RotateLeft(0x12345678u, 36), 0x23456781u);  // n mod 32
    EXPECT_EQ(Ror(0x00000003u, 1), 0x80000001u);
    // A rotation by 0 needs care because its counterpart shift by 32 is undefined in C++.
    EXPECT_EQ(Ror(0x12345678u, 0), 0x12345678u);
}

TEST(Digest, Crc32IsTheComplementOfTheCheckValue) {
    // The usual CRC-32 of these digits is 0xCBF43926. Without the final inversion it stays
    // 0x340BC6D9, and empty input keeps the start value 0xFFFFFFFF, which is -1.
    EXPECT_EQ(static_cast<uint32_t>(crc32_string(u"123456789")), 0x340BC6D9u);
    EXPECT_EQ(crc32_string(u""), -1);
    EXPECT_EQ(crc32_bank(Bank()), -1);
    Bank bank(std::vector<uint8_t>{'1', '2', '3', '4', '5', '6', '7', '8', '9'});
    EXPECT_EQ(static_cast<uint32_t>(crc32_bank(bank)), 0x340BC6D9u);
    MemoryStream s(bank.bytes());
    EXPECT_EQ(static_cast<uint32_t>(crc32_stream(s, 4)), 0x340BC6D9u);
    crc32_init();
    EXPECT_EQ(static_cast<uint32_t>(crc32_table[1]), 0x77073096u);
}

}  // namespace
}  // namespace zk
