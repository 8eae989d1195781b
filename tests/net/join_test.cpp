// The snapshot's conversions and its chunk writer.
#include <gtest/gtest.h>

#include "net/join.h"
#include "net/udp/udp.h"

namespace zk {
namespace {

TEST(JoinSnapshot, Conversions) {
    EXPECT_EQ(join_daylight(-1), 0);
    EXPECT_EQ(join_daylight(360), 361);
    EXPECT_EQ(join_bomb_clock(100000, 100000 - 12900), 12);
    EXPECT_EQ(join_bomb_clock(100000, 0), 0);
    EXPECT_EQ(join_score(-5), 995);
    EXPECT_EQ(join_angle(-90.0f), 49152);
    EXPECT_EQ(join_angle(720.0f), 0);
    EXPECT_EQ(join_angle(360.0f), 0);
    EXPECT_EQ(join_offset_pos(-10.0f), 32758);
}

// The chunks written: each packet's section and count, and the records it holds.
struct Chunk {
    int section, count;
    size_t bytes;
};
std::vector<Chunk> chunks_of(Tudp_con& con) {
    std::vector<Chunk> out;
    for (const auto& p : con.out) {
        EXPECT_LE(p->size(), kUdpMaxPayload);
        EXPECT_EQ(p->id & 1, 0);  // reliable
        out.push_back({p->d[2], p->d[3], p->d.size()});
    }
    return out;
}

TEST(JoinSnapshot, ChunksFollowTheChunkSize) {
    auto con = Tudp_con::Create(0x7F000001, 5000);
    join_chunks(*con, 12, 23, 10, [](int i, Tudp_p& p) {
        p.wshort(static_cast<uint16_t>(i));
        p.wsstr(u"map");
    });
    auto c = chunks_of(*con);
    ASSERT_EQ(c.size(), 4u);
    EXPECT_EQ(c[0].count, 10);
    EXPECT_EQ(c[1].count, 10);
    EXPECT_EQ(c[2].count, 3);
    EXPECT_EQ(c[3].count, 0);
    EXPECT_EQ(c[2].bytes, 4u + 3u * 6u);
    Tudp_con::free(con);
}

TEST(JoinSnapshot, LongRecordsStartAChunkEarlierWithConsistentCounts) {
    // Eight players whose two long names are 255 characters each do not fit
    // one datagram: the chunk ends early and the counts still add up.
    auto con = Tudp_con::Create(0x7F000001, 5001);
    const String name(255, u'a');
    const int record = 2 * (2 + 255) + 40;
    join_chunks(*con, 1, 8, 8, [&](int, Tudp_p& p) {
        p.wstr(name);
        p.wstr(name);
        for (int i = 0; i < 40; ++i) p.wbyte(0);
    });
    auto c = chunks_of(*con);
    int total = 0;
    for (size_t i = 0; i + 1 < c.size(); ++i) {
        EXPECT_GT(c[i].count, 0);
        EXPECT_EQ(c[i].bytes, 4u + static_cast<size_t>(c[i].count * record));
        total += c[i].count;
    }
    EXPECT_GT(c.size(), 2u);
    EXPECT_EQ(total, 8);
    EXPECT_EQ(c.back().count, 0);
    Tudp_con::free(con);
}

}  // namespace
}  // namespace zk
