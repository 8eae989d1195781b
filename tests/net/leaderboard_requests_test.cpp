// The paced leaderboard row requests of a client, and a server's own requests.
#include <gtest/gtest.h>

#include <utility>

#include "client/menus/screens.h"
#include "console/settings.h"
#include "core/helpers.h"
#include "core/state.h"
#include "game/player.h"
#include "game/stats.h"
#include "net/floodguard.h"
#include "net/handlers.h"
#include "net/leaderboard.h"
#include "net/net.h"

namespace zk {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr int32_t kStamp = 1700000000;

class netLeaderboard : public ::testing::Test {
protected:
    void SetUp() override {
        Tpl::list.clear();
        Tudp_con::list.clear();
        Tfloodguard::freeall();
        Tfloodvio::freeall();
        set_sv_floodprot = 1;
        ms = 1000;
        leaderboard_clear();
        LeaderboardPlayer::timestamp = 0;
        auto s = std::make_shared<Tstats_user>();
        s->name = u"Ann";
        s->userType = 1;
        s->userID = 0x0102030405060708LL;
        s->score = 5;
        s->frags = 6;
        s->deaths = 7;
        s->assists = 8;
        s->mvps = 9;
        s->secs = 10;
        Tstats_user::top = Array<Tstats_user::Ptr>(101);
        Tstats_user::top[1] = s;
        Tstats_user::top_timestamp = kStamp;
        server = Tudp_con::Create(0x7F000001, 36963);
    }
    void TearDown() override {
        Tpl::list.clear();
        Tudp_con::list.clear();
        Tstats_user::top = Array<Tstats_user::Ptr>();
        Tstats_user::top_timestamp = 0;
        leaderboard_clear();
        e_server = 0;
        e_server_ip = 0;
        e_server_port = 0;
        udp_con.reset();
        udp_p.reset();
    }
    std::shared_ptr<Tpl> host_with_player() {
        e_server = 1;
        auto p = std::make_shared<Tpl>();
        p->id = 1;
        p->ip = 0x7F000001;
        p->port = 40001;
        p->con = Tudp_con::Create(p->ip, 40001);
        Tpl::list.add(p);
        return p;
    }
    void join_server() {
        e_server = 0;
        e_server_ip = server->ip;
        e_server_port = server->port;
    }
    int feed(const std::shared_ptr<Tudp_con>& con, const Bytes& body) {
        udp_con = con;
        udp_p = Tudp_p::Create();
        udp_p->d = body;
        udp_p->readpos = 1;
        return n230_leaderboard();
    }
    // The bytes of every packet of a connection, each with its reliability.
    static std::vector<std::pair<bool, Bytes>> sent(const Tudp_con& con) {
        std::vector<std::pair<bool, Bytes>> out;
        for (const auto& p : con.out) out.emplace_back((p->id & 1) == 0, p->d);
        return out;
    }

    std::shared_ptr<Tudp_con> server;
};

TEST_F(netLeaderboard, AClientSendsOneRequestPerRankEverySeventhUpdate) {
    join_server();
    LeaderboardRequest::add(7);
    LeaderboardRequest::add(7);
    LeaderboardRequest::add(0);
    LeaderboardRequest::add(101);
    LeaderboardRequest::add(9);
    EXPECT_EQ(LeaderboardRequest::list.size(), 2u);
    // Placeholder rows until the answers come.
    auto row = LeaderboardPlayer::GetID(7);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->name, u"");
    EXPECT_EQ(row->score, -1);

    for (int i = 0; i < 6; ++i) LeaderboardRequest::update();
    EXPECT_TRUE(server->out.empty());
    LeaderboardRequest::update();
    EXPECT_EQ(sent(*server), (std::vector<std::pair<bool, Bytes>>{{true, {230, 1, 7, 0}}}));
    EXPECT_EQ(LeaderboardRequest::list.size(), 1u);
    for (int i = 0; i < 7; ++i) LeaderboardRequest::update();
    EXPECT_TRUE(LeaderboardRequest::list.empty());
    ASSERT_EQ(server->out.size(), 1u);
    EXPECT_EQ(server->out[0]->d, (Bytes{230, 1, 7, 0, 230, 1, 9, 0}));

    // A rank once asked for is not asked for again until the table changes.
    LeaderboardRequest::add(7);
    EXPECT_TRUE(LeaderboardRequest::list.empty());
    EXPECT_EQ(feed(server, {230, 0, 9, 9, 9, 9}), 0);
    LeaderboardRequest::add(7);
    EXPECT_EQ(LeaderboardRequest::list.size(), 1u);
}

// A row answer of the server: [230][1], the rank, the table's stamp, then the
// row's fields.
Bytes row_answer(int rank, int32_t stamp, const std::string& name, int score) {
    Bytes b{230, 1};
    auto put = [&](int64_t v, int n) {
        for (int k = 0; k < n; ++k) b.push_back(static_cast<uint8_t>(v >> (8 * k)));
    };
    put(rank, 2);
    put(stamp, 4);
    put(static_cast<int64_t>(name.size()), 2);
    b.insert(b.end(), name.begin(), name.end());
    put(1, 1);
    put(77, 8);
    for (int v : {score, 6, 7, 8, 9, 10}) put(v, 4);
    return b;
}

TEST_F(netLeaderboard, AClientStoresItsServersRowsAndANewTableDropsTheOldOnes) {
    join_server();
    EXPECT_EQ(feed(server, row_answer(3, kStamp, "Ann", 5)), kNetOk);
    auto row = LeaderboardPlayer::GetID(3);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->name, u"Ann");
    EXPECT_EQ(row->score, 5);
    EXPECT_EQ(row->timeplayed, 10);
    // The account rides on the row's player record for the avatar and flag;
    // the row's own account fields are left as they were.
    ASSERT_TRUE(row->pl);
    EXPECT_EQ(std::make_pair(row->pl->steamid, row->pl->korbid), std::make_pair(int64_t{77}, int64_t{0}));
    EXPECT_EQ(std::make_pair(row->userType, row->userID), std::make_pair(0, int64_t{0}));
    // A row of a newer table: the older rows go before it is stored.
    EXPECT_EQ(feed(server, row_answer(4, kStamp + 1, "Bob", 2)), kNetOk);
    EXPECT_FALSE(LeaderboardPlayer::GetID(3));
    ASSERT_TRUE(LeaderboardPlayer::GetID(4));
    EXPECT_EQ(LeaderboardPlayer::GetID(4)->name, u"Bob");
    // Ranks beyond the table, unknown sub-types and strangers end the datagram.
    EXPECT_EQ(feed(server, row_answer(101, kStamp + 1, "Eve", 1)), kNetBadSender);
    EXPECT_EQ(feed(server, {230, 2}), kNetBadSender);
    EXPECT_EQ(feed(Tudp_con::Create(0x7F000001, 40009), row_answer(5, kStamp + 1, "Eve", 1)), kNetBadSender);
    EXPECT_FALSE(LeaderboardPlayer::GetID(5));
    // The table's time stamp is reported with its date.
    const int saved_log = set_debuglog, saved_silent = set_silent;
    set_debuglog = 0;
    set_silent = 0;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(feed(server, {230, 0, 1, 0, 0, 0}), kNetOk);
    const std::string out = ::testing::internal::GetCapturedStdout();
    set_debuglog = saved_log;
    set_silent = saved_silent;
    EXPECT_EQ(out, "Leaderboard Answer - Timestamp :" + to_utf8(GetTimeStampDate(1)) + "\n");
    EXPECT_FALSE(LeaderboardPlayer::GetID(4));
}

TEST_F(netLeaderboard, TheLeaderboardViewAsksForTheRanksItShows) {
    join_server();
    // A head of 20 pixels and rows of 20, the last starting above 19 pixels
    // from the bottom: a view 100 high shows ranks 1 to 4.
    auto view = Tgui_leadlist::Create(nullptr, 0, 0, 200, 100);
    for (int frame = 0; frame < 7; ++frame) view->draw();
    EXPECT_EQ(LeaderboardRequest::list.size(), 3u);
    EXPECT_EQ(sent(*server), (std::vector<std::pair<bool, Bytes>>{{true, {230, 1, 1, 0}}}));
    EXPECT_TRUE(LeaderboardPlayer::GetID(4));
    EXPECT_FALSE(LeaderboardPlayer::GetID(5));
}

TEST_F(netLeaderboard, OnTheServerARequestStoresTheRealRowAtOnce) {
    e_server = 1;
    LeaderboardRequest::add(1);
    LeaderboardRequest::add(2);
    EXPECT_TRUE(LeaderboardRequest::list.empty());
    EXPECT_EQ(LeaderboardPlayer::timestamp, kStamp);
    ASSERT_TRUE(LeaderboardPlayer::GetID(1));
    EXPECT_EQ(LeaderboardPlayer::GetID(1)->name, u"Ann");
    ASSERT_TRUE(LeaderboardPlayer::GetID(2));
    EXPECT_EQ(LeaderboardPlayer::GetID(2)->score, -1);
}

}  // namespace
}  // namespace zk
