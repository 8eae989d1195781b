// The idle network step: master replies, join data from strangers, pings and
// the idle time-out of connections. Datagrams are fed to the transport's
// receive path; no socket is opened.
#include <gtest/gtest.h>

#include "client/menus/menus.h"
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

constexpr int32_t kLocal = 0x7F000001;
constexpr uint16_t kMaster = 36000, kPeer = 40001;

class MenuNet : public ::testing::Test {
protected:
    void SetUp() override {
        language_load(u"EN-English");
        Tudp_con::list.clear();
        korb_ip = kLocal;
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
            Fudp_receive(d.data(), static_cast<int>(d.size()), kLocal, port);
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
        {{99}, 0, ""},
        {{99}, 1, "K.O.R.B.: Received unexpected masterserver message (99)\n"},
        {{10, 1, 2}, 1, ""},  // too short: the rest is dropped
    };
    for (const auto& c : cases) {
        set_debug = c.debug;
        EXPECT_EQ(feed(kMaster, c.body), c.printed);
    }
    EXPECT_EQ(korb_user_mode, 2);
    EXPECT_EQ(korb_gotmsg, 1);
}

TEST_F(MenuNet, GameServerBranch) {
    EXPECT_EQ(feed(kPeer, {252, 0}),
              "M-NET: received join data from unexpected source (252, 127.0.0.1:" + std::to_string(kPeer) + ")\n");
    // A ping from anyone but the joined server gets no answer.
    EXPECT_EQ(feed(kPeer, with_int(249, 7)), "");
    auto con = Tudp_con::get(kLocal, kPeer, 0);
    ASSERT_TRUE(con);
    EXPECT_TRUE(con->out.empty());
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

}  // namespace
}  // namespace zk
