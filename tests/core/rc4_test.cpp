/*
 * Checks the string cipher against known vectors and runs each result through it again, since the
 * same key turns the output back into the text. Only the low byte of a character takes part.
 */
#include "core/rc4.h"

#include <gtest/gtest.h>

namespace zk {
namespace {

// Two digits per character, from its low byte alone; a high byte would not show up here.
String hex_bytes(StringView text) {
    static constexpr char16_t d[] = u"0123456789ABCDEF";
    String out;
    for (char16_t c : text) {
        out += d[(c >> 4) & 15];
        out += d[c & 15];
    }
    return out;
}

TEST(RC4, PublishedVectors) {
    struct Case { std::u16string key, text, hex; };
    const Case cases[] = {
        {u"Key", u"Plaintext", u"BBF316E8D940AF0AD3"},
        {u"Wiki", u"pedia", u"1021BF0420"},
        {u"Secret", u"Attack at dawn", u"459448701A190F4FA514250A38D4"},
    };
    for (const auto& c : cases) {
        String out = RC4(c.text, c.key);
        EXPECT_EQ(hex_bytes(out), c.hex) << to_utf8(c.key);
        EXPECT_EQ(RC4(out, c.key), c.text);
    }
}

TEST(RC4, HighByteOfACharacterPassesThrough) {
    String out = RC4(u"\u2050laintext", u"Key");  // low byte 0x50 = 'P'
    // The low byte is the 'P' of the first vector above, so it becomes the same 0xBB, while 0x20
    // stays on top.
    EXPECT_EQ(out[0], 0x2000 | 0xBB);
    EXPECT_EQ(RC4(out, u"Key"), u"\u2050laintext");
}

TEST(RC4, EmptyTextOrKey) {
    EXPECT_EQ(RC4(u"", u"Key"), u"");
    EXPECT_EQ(RC4(u"secret", u""), u"secret");
}

}  // namespace
}  // namespace zk
