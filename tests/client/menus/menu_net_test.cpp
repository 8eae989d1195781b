// The idle network step: master replies, join data from strangers, pings and
// the idle time-out of connections. Datagrams are fed to the transport's
// receive path; no socket is opened.
#include <gtest/gtest.h>

#include "client/menus/menus.h"
#include "client/menus/windows.h"
#include "console/con.h"
#include "console/settings.h"
#include "core/language.h"
#include "core/state.h"
#include "net/korb.h"
#include "net/net.h"
#include "net/server_start.h"
#include "net/udp/udp.h"
#include "testkit/scratch.h"

namespace zk {
namespace {

constexpr int32_t kLocalHost = 0x7F000001;
constexpr uint16_t kMaster = 36000, kPeer = 40001;

class MenuNet : public ::testing::Test {
protected:
    void SetUp() override {
        language_load(u"EN-English");
        Tudp_con::list.clear();
        korb_ip = kLocalHost;
        korb_port = kMaster;
        korb_user_mode = 0;
        set_korbu = u"neo";
        set_debug = 0;
        e_server_ip = 0;
        e_server_port = 0;
        ms = 1000;
    }
    void TearDown() override {
        Tudp_con::list.clear();
        korb_ip = 0;
        set_debug = 0;
        korb_user_mode = 0;
        korb_uid = 0;
    }
    // Feeds one unreliable datagram and runs the dispatch; what it printed.
    static std::string feed(uint16_t port, std::vector<uint8_t> body) {
        std::vector<uint8_t> d(body.size() + 2, 0);
        d[0] = 1;  // an unreliable datagram
        std::copy(body.begin(), body.end(), d.begin() + 2);
        return testkit::capture_stdout([&] {
            Fudp_receive(d.data(), static_cast<int>(d.size()), kLocalHost, port);
            menu_net_process();
        });
    }
    static std::vector<uint8_t> with_int(uint8_t id, int32_t v) {
        auto u = static_cast<uint32_t>(v);
        return {id, static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
                static_cast<uint8_t>(u >> 24)};
    }
};

TEST_F(MenuNet, MasterReplies) {
    struct Case {
        std::vector<uint8_t> body;
        int debug;
        std::string printed;
    } cases[] = {
        {with_int(11, 5), 0, "K.O.R.B.: Logged in as 'neo' (ID 5)\n"},
        {with_int(11, 6), 0, ""},  // already logged in
        {with_int(12, 1), 0, ""},  // logged out
        {with_int(11, 0), 0, "K.O.R.B.: Failed to login as 'neo' (please check username and password!)\n"},
        {with_int(11, -1), 0, ""},  // refused already
        {with_int(12, 1), 0, ""},
        {with_int(11, -1), 0, "K.O.R.B.: Failed to login as 'neo' (account is banned or inactive)\n"},
        {with_int(10, 400), 0, "K.O.R.B.: Ping/State 'idle' (600 ms)\n"},
        {with_int(10, 2000), 0, ""},
        {{16, 0}, 0, "K.O.R.B.: Ping/State 'idle'\n"},
        {{16, 1, 1, 0, 0, 0, 2, 0}, 0, "K.O.R.B.: Ping/State 'playing'\n"},  // its address is dropped
        {{29, 1}, 0, "K.O.R.B.: Server removed from serverlist\n"},
        {{29, 1}, 0, ""},  // listed no longer
        {{99}, 0, ""},
        {{99}, 1, "K.O.R.B.: Received unexpected masterserver message (99)\n"},
        {{10, 1, 2}, 1, ""},  // too short: the rest is dropped
    };
    korb_server_mode = 1;
    for (const auto& c : cases) {
        set_debug = c.debug;
        EXPECT_EQ(feed(kMaster, c.body), c.printed);
    }
    EXPECT_EQ(korb_server_mode, 0);
    EXPECT_EQ(korb_server_update, 30);
    EXPECT_EQ(korb_user_mode, 2);
    EXPECT_EQ(korb_gotmsg, 1);
}

TEST_F(MenuNet, GameServerBranch) {
    EXPECT_EQ(feed(kPeer, {252, 0}),
              "M-NET: received join data from unexpected source (252, 127.0.0.1:" + std::to_string(kPeer) + ")\n");
    // A ping from anyone but the joined server gets no answer.
    EXPECT_EQ(feed(kPeer, with_int(249, 7)), "");
    auto con = Tudp_con::get(kLocalHost, kPeer, 0);
    ASSERT_TRUE(con);
    EXPECT_TRUE(con->out.empty());
    // The joined server's ping is echoed at once: [249][t] in a datagram of
    // its own.
    e_server_ip = kLocalHost;
    e_server_port = kPeer;
    const int64_t before = con->up;
    EXPECT_EQ(feed(kPeer, with_int(249, 7)), "");
    EXPECT_EQ(con->up - before, 2 + 5);
    EXPECT_TRUE(con->out.empty());
    e_server_ip = 0;
    e_server_port = 0;
    // An unknown id drops the rest of the datagram.
    EXPECT_EQ(feed(kPeer, {1, 252, 0}), "");
}

TEST_F(MenuNet, SilentConnectionsAreFreedAfterElevenSeconds) {
    set_debug = 1;
    feed(kPeer, {7, 0});
    ASSERT_EQ(Tudp_con::list.size(), 1u);
    std::string printed;
    for (int second = 1; second <= 11; ++second) {
        printed += testkit::capture_stdout([] { menu_net_timeouts(); });
        EXPECT_EQ(Tudp_con::list.size(), second < 11 ? 1u : 0u);
    }
    EXPECT_EQ(printed, "Connection with 127.0.0.1:" + std::to_string(kPeer) + " deleted (timeout)\n");
}

class BrowserAnswers : public MenuNet {
protected:
    void SetUp() override {
        MenuNet::SetUp();
        Tgui_win::wins.clear();
        for (auto& l : Tgui_sl::lists) l.clear();
        men_w_n_list = Tgui_sl::Create(nullptr, 16, 50, 608, 379);
        men_lansearch = 0;
    }
    void TearDown() override {
        for (auto& l : Tgui_sl::lists) l.clear();
        men_w_n_list.reset();
        men_w_sd_plist.reset();
        men_lansearch = 0;
        MenuNet::TearDown();
    }
    // An information answer of kind 1 or 2: flags, name, map, players, slots,
    // game mode (when flagged), bots and the second flags.
    static std::vector<uint8_t> info(uint8_t kind, uint8_t flags, uint8_t pl, uint8_t plmax, uint8_t bots) {
        std::vector<uint8_t> b{251, kind, flags, 2, 's', 'v', 5, 'd', 'e', '_', 'a', 'b', pl, plmax};
        if (flags & 0x20) b.push_back(3);
        b.push_back(bots);
        b.push_back(5);
        return b;
    }
};

TEST_F(BrowserAnswers, PingReachesEveryCopyOfTheServer) {
    auto internet = Tsv::addNoCheck(kLocalHost, kPeer, Tgui_sl::lists[0], 1);
    auto favourite = Tsv::addNoCheck(kLocalHost, kPeer, Tgui_sl::lists[2], 1);
    ms = 5000;
    feed(kPeer, with_int(250, 4900));
    EXPECT_EQ(internet->ping, 100);
    EXPECT_EQ(internet->gotping, 1);
    EXPECT_EQ(favourite->ping, 100);
    EXPECT_EQ(favourite->pingc, 100);
    feed(kPeer, with_int(250, 4700));
    EXPECT_EQ(internet->ping, 200);  // the mean of the last two
    feed(kPeer, with_int(250, 9000));  // an echo from the future
    EXPECT_EQ(internet->ping, 0);
    feed(kPeer + 1, with_int(250, 4900));  // nobody lists this sender
    EXPECT_EQ(Tgui_sl::lists[0].size(), 1u);
}

TEST_F(BrowserAnswers, InformationOfListedServers) {
    auto sv = Tsv::addNoCheck(kLocalHost, kPeer, Tgui_sl::lists[0], 1);
    feed(kPeer, info(1, 0x31, 45, 40, 50));
    EXPECT_EQ(sv->name, u"sv");
    EXPECT_EQ(sv->map, u"de_ab");
    EXPECT_EQ(sv->plmax, 32);
    EXPECT_EQ(sv->pl, 32);
    EXPECT_EQ(sv->bots, 40);  // cut to the slots reported
    EXPECT_EQ(sv->gmode, 3);
    EXPECT_EQ(sv->pw, 1);
    EXPECT_EQ(sv->version, 1);
    EXPECT_EQ(sv->active, 0);  // more than 32 slots
    EXPECT_EQ(sv->dynrecoil, 1);
    EXPECT_EQ(sv->hasTransfers, 1);
    EXPECT_EQ(sv->inforeqstate, 1);
    feed(kPeer, info(1, 0x10, 12, 10, 0));
    EXPECT_EQ(sv->pl, 10);  // more players than slots: full
    EXPECT_EQ(sv->active, 1);
    ASSERT_EQ(men_w_n_list->list.size(), 1u);
}

TEST_F(BrowserAnswers, LanAnswersOnlyWhileALanSearchRuns) {
    feed(kPeer, info(2, 0x10, 1, 10, 0));
    EXPECT_TRUE(Tgui_sl::lists[1].empty());
    men_lansearch = 1;
    feed(kPeer, info(2, 0x10, 1, 10, 0));
    ASSERT_EQ(Tgui_sl::lists[1].size(), 1u);
    EXPECT_EQ(Tgui_sl::lists[1].first()->lan, 1);
    for (int32_t i = 1; Tgui_sl::lists[1].size() < static_cast<size_t>(Tgui_sl::kListMax); ++i)
        Tsv::addNoCheck(kLocalHost + i, kPeer, Tgui_sl::lists[1], 1);
    feed(kPeer + 1, info(2, 0x10, 1, 10, 0));
    EXPECT_EQ(static_cast<int64_t>(Tgui_sl::lists[1].size()), Tgui_sl::kListMax);
}

TEST_F(BrowserAnswers, PlayerListOfTheDetailsWindow) {
    men_w_sd_plist = Tgui_tb::Create(nullptr, 16, 130, 348, 205);
    men_w_sd_ip = kLocalHost;
    men_w_sd_port = kPeer;
    feed(kPeer, {251, 4, 2, 3, 'A', 'n', 'n', 3, 'B', 'o', 'b'});
    EXPECT_EQ(men_w_sd_plist->lines, (std::vector<String>{u"Ann", u"Bob"}));
    feed(kPeer, {251, 4, 0});
    EXPECT_EQ(men_w_sd_plist->lines, (std::vector<String>{u"Server is empty!"}));
    std::vector<uint8_t> scores{251, 5, 1, 7, 3, 'A', 'n', 'n', 1, 10, 0, 0, 0, 2, 0, 0, 0};
    feed(kPeer, scores);
    EXPECT_EQ(men_w_sd_plist->lines, (std::vector<String>{u"\u00A9255025000#7 Ann (S: 10 | D: 2)"}));
    feed(kPeer + 1, {251, 4, 1, 3, 'E', 'v', 'e'});  // another server's list
    EXPECT_EQ(men_w_sd_plist->lines.size(), 1u);
}

}  // namespace
}  // namespace zk
