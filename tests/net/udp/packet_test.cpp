// Datagram fields: exact wire bytes of the writers, and readers that never
// fail past the end of a payload.
#include <gtest/gtest.h>

#include "net/udp/udp.h"

namespace zk {
namespace {

using Bytes = std::vector<uint8_t>;

// Sets only the bytes, so readpos keeps its starting value of 0 and the first read takes the first
// byte given.
Tudp_p packet(Bytes bytes) {
    Tudp_p p;
    p.d = std::move(bytes);
    return p;
}

TEST(netPacket, WritersProduceLittleEndianFields) {
    Tudp_p p;
    p.wbyte(0xAB);
    p.wshort(0x1234);
    p.wint(-2);
    p.wlong(0x0102030405060708LL);
    p.wfloat(1.0f);
    p.wdouble(-2.0);
    // After the integers, 1.0f has the bits 0x3F800000 and -2.0 has 0xC000000000000000, which is
    // why only the last of its eight bytes is not zero.
    EXPECT_EQ(p.d, (Bytes{0xAB, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 0x80, 0x3F,
                          0, 0, 0, 0, 0, 0, 0, 0xC0}));
    EXPECT_EQ(p.rbyte(), 0xAB);
    EXPECT_EQ(p.rshort(), 0x1234);
    EXPECT_EQ(p.rint(), -2);
    EXPECT_EQ(p.rlong(), 0x0102030405060708LL);
    EXPECT_EQ(p.rfloat(), 1.0f);
    EXPECT_EQ(p.rdouble(), -2.0);
    EXPECT_EQ(p.avail(), 0);
}

TEST(netPacket, TextsKeepTheLowByteAndCutAtTheirCount) {
    Tudp_p p;
    p.wsstr(u"A\u0141");
    // 0x0141 loses its high byte and becomes 0x41, so the second letter comes back as a plain A.
    EXPECT_EQ(p.d, (Bytes{2, 0x41, 0x41}));
    EXPECT_EQ(p.rsstr(), u"AA");

    Tudp_p longer;
    longer.wsstr(String(300, u'x'));
    // The count is a single byte: of 300 characters 255 are kept, and with the count itself that
    // makes 256.
    EXPECT_EQ(longer.size(), 256);
    EXPECT_EQ(longer.d[0], 255);

    Tudp_p t;
    t.wstr(u"hi");
    t.wtstr(StringView(u"a\0b", 3), 0);
    // wstr puts a two-byte count in front. wtstr writes the zero inside the text as it is and adds
    // its terminator behind, so a reader looking for 0 would stop after the a.
    EXPECT_EQ(t.d, (Bytes{2, 0, 'h', 'i', 'a', 0, 'b', 0}));
}

TEST(netPacket, SystemEntriesGoInFrontOrBehindTheLeadingOnes) {
    Tudp_p p = packet({7, 9});
    p.wsys(1, 0x1234);
    EXPECT_EQ(p.d, (Bytes{1, 0x34, 0x12, 7, 9}));

    Tudp_p q = packet({1, 2, 0, 1, 4, 0, 252, 0});
    q.wlastsys(3, 5);
    // The two leading entries take three bytes each, so the new one goes in at offset 6, before
    // the message that begins with 252.
    EXPECT_EQ(q.d, (Bytes{1, 2, 0, 1, 4, 0, 3, 5, 0, 252, 0}));

    Tudp_p r = packet({252, 0});
    r.wlastsys(3, 5);
    EXPECT_EQ(r.d, (Bytes{3, 5, 0, 252, 0}));
}

TEST(netPacket, FixedReadersPastTheEndGiveZero) {
    Tudp_p p;
    EXPECT_EQ(p.rbyte(), 0);
    // The position moves on even when nothing is left, so avail() goes negative: 0 - 1, then two
    // more for the short.
    EXPECT_EQ(p.avail(), -1);
    EXPECT_EQ(p.rshort(), 0);
    EXPECT_EQ(p.avail(), -3);
    EXPECT_EQ(p.rdouble(), 0.0);

    Tudp_p half = packet({1, 2, 3});
    EXPECT_EQ(half.rint(), 0);
    // Three bytes are not enough for an int: the result is 0 and not a partial value, yet the
    // position moves by the full four.
    EXPECT_EQ(half.readpos, 4);
}

TEST(netPacket, CountedTextWithMissingBytesReadsEmptyAndKeepsTheRest) {
    Tudp_p p = packet({5, 0x41, 0x42});
    EXPECT_EQ(p.rsstr(), u"");
    // Only the count is consumed when the text is cut short, so the next read gets the first byte
    // behind it.
    EXPECT_EQ(p.readpos, 1);
    EXPECT_EQ(p.rbyte(), 0x41);

    Tudp_p l = packet({9, 0, 0x41});
    EXPECT_EQ(l.rstr(), u"");
    EXPECT_EQ(l.readpos, 2);

    Tudp_p empty;
    EXPECT_EQ(empty.rstr(), u"");
    EXPECT_EQ(empty.rsstr(), u"");
}

TEST(netPacket, TerminatedTextStopsAtTerminatorOrEnd) {
    Tudp_p p = packet({0x41, 0x42, 0, 0x43});
    EXPECT_EQ(p.rtstr(0), u"AB");
    EXPECT_EQ(p.readpos, 3);

    Tudp_p q = packet({0x41, 0x42});
    EXPECT_EQ(q.rtstr(0), u"AB");
    EXPECT_EQ(q.readpos, 2);
    EXPECT_EQ(q.rtstr(0), u"");
}

TEST(netPacket, ByteBlocks) {
    Tudp_p none;
    none.wbank(nullptr);
    // A null bank is written as count 0 and reads back as present but empty, which callers can
    // tell from the missing value of a cut block.
    EXPECT_EQ(none.d, (Bytes{0, 0}));
    auto empty = none.rbank();
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(empty->size(), 0u);

    Tudp_p cut = packet({3, 0, 1});
    EXPECT_FALSE(cut.rbank().has_value());
    // Unlike the counted texts, a cut block moves the position by its full count: 2 + 3 = 5, past
    // the three bytes there are.
    EXPECT_EQ(cut.readpos, 5);

    Tudp_p whole;
    whole.wbank(Bank(Bytes{9, 8, 7}));
    auto b = whole.rbank();
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(b->bytes(), (Bytes{9, 8, 7}));
}

TEST(netPacket, SkippingStaysInsideThePayload) {
    Tudp_p p = packet({1, 2, 3});
    p.rbytes(2);
    EXPECT_EQ(p.readpos, 2);
    p.rbytes(100);
    EXPECT_EQ(p.readpos, 3);
    p.rbytes(-50);
    EXPECT_EQ(p.readpos, 3);
    EXPECT_EQ(p.rbyte(), 0);
    // After a read past the end, a skip cuts the position back to the end.
    EXPECT_EQ(p.readpos, 4);
    p.rbytes(1);
    EXPECT_EQ(p.readpos, 3);
    EXPECT_EQ(p.avail(), 0);
}

TEST(netPacket, DroppedPacketHasNoPayload) {
    Tudp_p p = packet({1, 2, 3});
    p.drop();
    EXPECT_EQ(p.size(), 0);
    p.wbyte(1);
    // Dropping also turns off later writes, so a dropped packet cannot fill up again.
    EXPECT_EQ(p.size(), 0);
    EXPECT_EQ(p.rbyte(), 0);
}

}  // namespace
}  // namespace zk
