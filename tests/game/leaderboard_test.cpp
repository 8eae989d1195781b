// The leaderboard messages: a player asks for the top list's time stamp and
// for rows by rank; a client stores the rows it receives.
#include "game/game_fixture.h"
#include "game/stats.h"
#include "net/handlers.h"
#include "net/net.h"
#include "net/udp/udp.h"
#include "testkit/join_client.h"

namespace zk::gametest {
namespace {

// Feeds hand-built bytes of message 230 to its handler and checks the return code, the bytes sent
// back and, on a client, the rows stored. The deliver helper does the dispatcher's part: it puts
// connection and packet into the globals udp_con and udp_p, runs the handler and clears both
// again. The records live in a static list, so it is emptied before and after each test. Ranks
// exist once GenerateTop has run over the records, which is why TearDown runs it again on the
// empty list.
class LeaderboardTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        Tstats_user::list.clear();
    }
    void TearDown() override {
        Tstats_user::list.clear();
        Tstats_user::GenerateTop();
        GameTest::TearDown();
    }
    int deliver(const std::shared_ptr<Tudp_con>& from, Bytes message) {
        udp_con = from;
        udp_p = Tudp_p::Create();
        udp_p->d = std::move(message);
        // Byte 0 is the message number, already consumed by a dispatcher; the handler begins at
        // the sub-type.
        udp_p->readpos = 1;
        const int result = n230_leaderboard();
        udp_con = nullptr;
        udp_p = nullptr;
        return result;
    }
};

TEST_F(LeaderboardTest, RowsOfRanksOneToHundredAreAnswered) {
    for (int i = 0; i < 150; ++i) {
        auto s = Tstats_user::getstats(0, 1000 + i, u"p" + str(i));
        // Scores fall as i rises, so rank r belongs to record r - 1. Rank 100 is therefore p99,
        // with id 1000 + 99 = 1099, score 500 - 99 = 401 and 99 seconds.
        s->score = 500 - i;
        s->secs = i;
    }
    Tstats_user::GenerateTop();
    auto p = player(1, true);
    const Bytes stamp = testkit::Writer().i32(Tstats_user::top_timestamp).bytes();

    EXPECT_EQ(deliver(p->con, {230, 0}), kNetOk);
    Bytes expect{230, 0};
    expect.insert(expect.end(), stamp.begin(), stamp.end());
    EXPECT_EQ(sent(p), expect);

    EXPECT_EQ(deliver(p->con, {230, 1, 100, 0}), kNetOk);
    expect = testkit::Writer().u8(230).u8(1).u16(100).bytes();
    expect.insert(expect.end(), stamp.begin(), stamp.end());
    const Bytes row = testkit::Writer().lstr("p99").u8(0).i64(1099).i32(401).i32(0).i32(0).i32(0).i32(0).i32(99).bytes();
    expect.insert(expect.end(), row.begin(), row.end());
    EXPECT_EQ(sent(p), expect);

    // Ranks 101 and 0 lie just outside 1 to 100, although 150 records exist. They and the sub-type
    // 7 are refused without a reply.
    EXPECT_EQ(deliver(p->con, {230, 1, 101, 0}), kNetBadSender);
    EXPECT_EQ(deliver(p->con, {230, 1, 0, 0}), kNetBadSender);
    EXPECT_EQ(deliver(p->con, {230, 7}), kNetBadSender);
    EXPECT_TRUE(sent(p).empty());
}

TEST_F(LeaderboardTest, NoRecordAtARankNoAnswer) {
    Tstats_user::GenerateTop();
    auto p = player(1, true);
    // The rank is within range, so the request is accepted even though there is no row to send.
    EXPECT_EQ(deliver(p->con, {230, 1, 1, 0}), kNetOk);
    EXPECT_TRUE(sent(p).empty());
}

TEST_F(LeaderboardTest, ClientStoresTheRowsItReceives) {
    Peer server;
    auto con = con_of(server);
    e_server = 0;
    e_server_ip = con->ip;
    e_server_port = con->port;
    LeaderboardPlayer::Clear();
    // The time stamp 77 comes between the rank and the row. Of the six numbers below, 10 is the
    // score, 2 the deaths, 1 the assists and 60 the time played.
    Bytes msg = testkit::Writer().u8(230).u8(1).u16(3).i32(77).lstr("Ann").u8(1).i64(9).bytes();
    const Bytes nums = testkit::Writer().i32(10).i32(4).i32(2).i32(1).i32(3).i32(60).bytes();
    msg.insert(msg.end(), nums.begin(), nums.end());
    EXPECT_EQ(deliver(con, msg), kNetOk);
    auto row = LeaderboardPlayer::GetID(3);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->name, u"Ann");
    EXPECT_EQ(row->score, 10);
    EXPECT_EQ(row->deaths, 2);
    EXPECT_EQ(row->assists, 1);
    EXPECT_EQ(row->timeplayed, 60);
    EXPECT_EQ(row->pl->steamid, 9);
    EXPECT_EQ(LeaderboardPlayer::timestamp, 77);
    e_server_ip = 0;
    e_server_port = 0;
}

}  // namespace
}  // namespace zk::gametest
