// The network step: message routing, the server's periodic pings, the
// connection time-outs, the game socket and console lines sent to peers.
#include <gtest/gtest.h>

#include <set>

#include "console/con.h"
#include "console/settings.h"
#include "core/state.h"
#include "game/player.h"
#include "net/net.h"
#include "net/udp/transport_fixture.h"

namespace zk::testpeer {
namespace {

// Kept at file scope because the fake routes are called without arguments: whatever they record
// must live where both they and the tests can reach it. SetUp empties it before each test.
std::vector<int> calls;
std::array<int, 256> results{};
std::vector<String> senders;

// The message id is a template argument, so each instance is a separate argument-less function
// that fits a slot of game_net_routes. A test picks what the dispatcher gets back by writing
// results[Id] beforehand.
template <int Id>
int fake() {
    calls.push_back(Id);
    // Read while the handler runs, since the sender is only known during dispatch.
    senders.push_back(conlog_current_sender_ip() + u":" + str(int32_t(udp_con->port)));
    return results[Id];
}

class netDispatch : public TransportFixture {
protected:
    void SetUp() override {
        TransportFixture::SetUp();
        // Tests overwrite entries of the global route table, so the whole table is copied here and
        // TearDown puts it back. Otherwise a fake route would leak into later tests.
        saved = game_net_routes;
        calls.clear();
        senders.clear();
        results.fill(0);
        Tpl::list.clear();
        e_server = 0;
        sec_over = 0;
        korb_ip = 0;
        korb_gotmsg = 0;
        e_pingtimer = e_pinglisttimer = 0;
        set_debuglog = 0;
        set_silent = 1;
    }
    void TearDown() override {
        game_net_routes = saved;
        Tpl::list.clear();
        e_server = 0;
        sec_over = 0;
        korb_ip = 0;
        p_rconmode = 0;
        Tconlog::list.clear();
        TransportFixture::TearDown();
    }

    // Sends a reliable datagram of messages and runs a waiting network step.
    void deliver(const Bytes& body) {
        peer.send(port, next_id, {}, body);
        // Steps of two keep the id even, which marks the datagram as reliable; an odd id is sent
        // as unreliable. Starting from 2, successive calls use 2, 4, 6.
        next_id = static_cast<uint16_t>(next_id + 2);
        readable(udp->fd(), 1000);
        game_net(0);
    }
    // A null con gives a player without address or port, as needed for bots and for entries that
    // have no peer behind them.
    std::shared_ptr<Tpl> add_player(int id, int team, std::shared_ptr<Tudp_con> con) {
        auto pl = std::make_shared<Tpl>();
        pl->id = id;
        pl->team = team;
        pl->con = con;
        if (con) {
            pl->ip = con->ip;
            pl->port = con->port;
        }
        Tpl::list.add(pl);
        return pl;
    }

    std::array<NetHandler, 256> saved{};
    uint16_t next_id = 2;
};

TEST(netDispatchTable, EveryGameMessageIdHasItsRoute) {
    // Together with the four ranges this makes 33 + 123 = 156 ids without a route, which leaves
    // 100 that must have one.
    std::set<int> unrouted{231, 233, 244, 245, 246, 254, 255};
    for (int id = 0; id <= 6; ++id) unrouted.insert(id);
    for (int id = 73; id <= 79; ++id) unrouted.insert(id);
    for (int id = 88; id <= 99; ++id) unrouted.insert(id);
    for (int id = 101; id <= 223; ++id) unrouted.insert(id);
    // Comparing the two conditions for equality catches both a missing route and one added for an
    // id listed as unrouted.
    for (int id = 0; id < 256; ++id)
        EXPECT_EQ(game_net_routes[static_cast<size_t>(id)] == nullptr, unrouted.count(id) == 1) << "id " << id;
    EXPECT_EQ(game_net_routes[18](), kNetOk);  // no body, no effect
}

TEST_F(netDispatch, MessagesRunInOrderUntilAResultAboveZero) {
    game_net_routes[7] = fake<7>;
    game_net_routes[8] = fake<8>;
    struct Case {
        Bytes body;
        int result7;
        std::vector<int> expected;
    } cases[] = {
        {{7, 18, 8}, 0, {7, 8}},       // 18 has no body
        {{7, 18, 8}, 1, {7}},          // a malformed message ends the datagram
        {{5, 7, 8}, 0, {}},            // no route: the whole datagram goes
        {{7, 8, 231, 7}, 0, {7, 8}},   // only the unrouted message and what follows go
        {{7, 8, 7}, 5, {7}},
    };
    for (const auto& c : cases) {
        calls.clear();
        // Only the result of id 7 varies; results[8] stays 0 from SetUp. In the last case 7
        // returns 5, so neither the 8 nor the second 7 behind it runs.
        results[7] = c.result7;
        deliver(c.body);
        EXPECT_EQ(calls, c.expected) << "first id " << int(c.body[0]) << ", result " << c.result7;
    }
    // What was skipped must be dropped, not left queued, or the next case would start with remains
    // of the previous one.
    EXPECT_TRUE(con_of(peer)->in.empty());
    EXPECT_FALSE(udp_p);
}

TEST_F(netDispatch, HandlersSeeThePacketsSender) {
    game_net_routes[7] = fake<7>;
    deliver({7, 7});
    String expected = u"127.0.0.1:" + str(int32_t(peer.port()));
    EXPECT_EQ(senders, (std::vector<String>{expected, expected}));
    // The sender is cleared once the step is over, so console lines printed later are not
    // attributed to this peer.
    EXPECT_EQ(conlog_current_sender_ip(), u"");
}

TEST_F(netDispatch, MasterMessagesTakeTheirOwnBranch) {
    game_net_routes[7] = fake<7>;
    // Giving the master's address and port to the test peer makes its datagram count as the
    // master's. Id 7 has a fake route, so an empty call list shows that the route table was
    // bypassed.
    korb_ip = kLoopback;
    korb_port = peer.port();
    deliver({7});
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(korb_gotmsg, 1);
    // TearDown resets korb_ip but not the port, so the test has to do it.
    korb_port = 36963;
}

TEST_F(netDispatch, ServerPingsEverySecondSecondAndListsEveryThird) {
    for (int anticlock : {0, 1}) {
        set_sv_anticlock = anticlock;
        e_pingtimer = e_pinglisttimer = 0;
        Tpl::list.clear();
        e_server = 1;
        auto pl = add_player(1, 1, con_of(peer));
        pl->net_mode = 1;
        pl->ping = 123;
        add_player(2, 2, nullptr)->bot = 1;
        add_player(3, 0, nullptr);
        const uint8_t ping_id = anticlock > 0 ? 229 : 249;

        std::vector<std::pair<int, int>> seen;  // (second, message id)
        for (int second = 1; second <= 6; ++second) {
            clock.advance(1000);
            sec_over = 1;
            game_net(1);
            sec_over = 0;
            // This step runs without a new second. Its output lands in the same drain, so a ping
            // repeated here would show up as an extra entry in seen.
            game_net(0);
            for (const auto& d : peer.drain()) {
                ASSERT_FALSE(d.body.empty());
                seen.emplace_back(second, d.body[0]);
                if (d.body[0] == ping_id) {
                    ASSERT_EQ(d.body.size(), 5u);
                    // The four bytes after the id are the time since millisecs_start, lowest byte
                    // first.
                    int32_t t = d.body[1] | d.body[2] << 8 | d.body[3] << 16 | d.body[4] << 24;
                    EXPECT_EQ(t, clock.now - millisecs_start);
                }
                if (d.body[0] == 247) {
                    Bytes entries(d.body.begin() + 7, d.body.end());
                    EXPECT_EQ(d.body[1], 2);
                    // Three bytes per entry: the id, then the ping as 16 bits, low byte first.
                    // Player 1 has 123, and the bot gets 0xFFFE, which is -2. Player 3 has neither
                    // a connection nor the bot flag and is left out, hence the count of 2.
                    EXPECT_EQ(entries, (Bytes{1, 123, 0, 2, 0xFE, 0xFF}));
                }
            }
        }
        // Second 6 is due for both messages, and the ping goes out before the list.
        EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{2, ping_id}, {3, 247}, {4, ping_id}, {6, ping_id}, {6, 247}}))
            << "mp_anticlock " << anticlock;
    }
    set_sv_anticlock = 1;
}

TEST_F(netDispatch, SilentConnectionsTimeOut) {
    struct Case {
        const char* name;
        int server;
        bool player;
        bool joined_server;
        int last_second_alive;  // 0: never times out within 40 seconds
    } cases[] = {
        {"player's connection", 1, true, false, 30},
        {"connection without a player", 1, false, false, 10},
        {"client's joined server", 0, false, true, 0},
        {"client's other peer", 0, false, false, 10},
    };
    for (const auto& c : cases) {
        Tudp_con::list.clear();
        Tpl::list.clear();
        e_server = c.server;
        auto con = con_of(peer);
        con->isReliable = 1;
        if (c.player) add_player(5, 1, con);
        e_server_ip = c.joined_server ? kLoopback : 0;
        e_server_port = c.joined_server ? peer.port() : 0;
        int gone_at = 0;
        for (int second = 1; second <= 40 && !gone_at; ++second) {
            // No clock is moved here: each call with sec_over set stands for one elapsed second.
            sec_over = 1;
            game_net_connection_timeouts();
            if (Tudp_con::list.empty()) gone_at = second;
        }
        // A connection last alive at second 30 is found gone at 31, one last alive at 10 at 11.
        // For the joined server gone_at stays 0 through all 40 rounds.
        EXPECT_EQ(gone_at, c.last_second_alive ? c.last_second_alive + 1 : 0) << c.name;
        if (c.player) {
            EXPECT_TRUE(Tpl::list.empty()) << c.name;
        }
    }
    e_server_ip = 0;
    e_server_port = 0;
}

TEST_F(netDispatch, DatagramResetsTheIdleCount) {
    auto con = con_of(peer);
    con->timeout = 20;
    deliver({18});
    EXPECT_EQ(con->timeout, 0);
}

TEST_F(netDispatch, UnreliableOnlyPeerLastsUntilTheFrameEndStep) {
    // The odd id makes this datagram unreliable, so the peer never becomes a reliable one.
    peer.send(port, 1, {}, {18});
    readable(udp->fd(), 1000);
    game_net(0);
    EXPECT_EQ(Tudp_con::list.size(), 1u);
    // With sec_over at 0 the removal can't be put down to a new second; the argument 1 is what
    // differs from the step before.
    sec_over = 0;
    game_net(1);
    EXPECT_TRUE(Tudp_con::list.empty());
}

TEST_F(netDispatch, PlayerBehindAnAddressOnlyOnAServer) {
    auto con = con_of(peer);
    add_player(7, 1, con);
    EXPECT_EQ(game_net_pid(kLoopback, peer.port()), 0);
    e_server = 1;
    EXPECT_EQ(game_net_pid(kLoopback, peer.port()), 7);
    // The port has to match as well as the address, since several players may share one address.
    EXPECT_EQ(game_net_pid(kLoopback, peer.port() + 1), 0);
}

TEST_F(netDispatch, SocketOpensOnceAndAnswersWithAcknowledgements) {
    // The fixture has already opened a socket, which must go before the first opening can be
    // observed.
    Fudp_close(0);
    game_net_ini(0);
    ASSERT_TRUE(udp);
    int bound = udp->LocalPort();
    EXPECT_NE(bound, 0);
    EXPECT_EQ(con_lasttext, u"UDP socket initialized using port " + str(int32_t(bound)));

    TUDPStream* same = udp.get();
    con_lasttext.clear();
    game_net_ini(0);
    EXPECT_EQ(udp.get(), same);
    EXPECT_EQ(udp->LocalPort(), bound);
    EXPECT_TRUE(con_lasttext.empty());

    int other = 0;
    {
        // Binding to port 0 lets the system choose a free port. The probe's scope ends before
        // game_net_ini is called, so that the port is free to be bound again.
        auto probe = TUDPStream::Create();
        probe->Bind(0);
        other = probe->LocalPort();
    }
    game_net_ini(other);
    ASSERT_TRUE(udp);
    EXPECT_EQ(udp->LocalPort(), other);
    EXPECT_EQ(con_lasttext, u"UDP socket initialized using port " + str(int32_t(other)));

    peer.send(static_cast<uint16_t>(other), 2, {}, {18});
    readable(udp->fd(), 1000);
    game_net(1);
    auto ack = peer.recv();
    ASSERT_TRUE(ack);
    // The entry's second number is the id of the datagram just sent, 2, which is even and
    // therefore asks for an acknowledgement.
    EXPECT_EQ(ack->sys, (std::vector<SysEntry>{{1, 2}}));
}

TEST_F(netDispatch, RemoteControlRepliesTravelAsMessage240) {
    p_rconmode = 1;
    p_rconip = kLoopback;
    p_rconport = peer.port();
    con(u"\u00A9255000000hi");
    // The mode only matters while con runs: the reply is already queued and goes out with the
    // update that follows.
    p_rconmode = 0;
    Fudp_update();
    auto d = peer.recv();
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->reliable());
    // The length 12 counts characters, not bytes: the sign, nine digits and "hi". Each character
    // then takes two bytes, low byte first, so the colour prefix travels with the text.
    Bytes expected{240, 0, 3, 12, 0};
    for (char16_t c : String(u"\u00A9255000000hi")) {
        expected.push_back(static_cast<uint8_t>(c));
        expected.push_back(static_cast<uint8_t>(c >> 8));
    }
    EXPECT_EQ(d->body, expected);

    // Long output is cut to 400 characters a line and spread over datagrams.
    p_rconmode = 2;
    for (int i = 0; i < 9; ++i) con(String(500, u'x'));
    p_rconmode = 0;
    Fudp_update();
    int lines = 0;
    for (const auto& g : peer.drain()) {
        EXPECT_LE(g.size, static_cast<size_t>(kUdpDatagramSize));
        // A cut line takes 5 bytes of header plus 400 characters of two bytes, 805 in all.
        // Starting at 0 in every datagram also checks that no line is split between two.
        for (size_t at = 0; at < g.body.size(); at += 805) {
            EXPECT_EQ(g.body[at], 240);
            EXPECT_EQ(g.body[at + 3] | g.body[at + 4] << 8, 400);
            ++lines;
        }
    }
    EXPECT_EQ(lines, 9);
}

TEST_F(netDispatch, LogAddressesGetEachLineAsMessage243) {
    auto e = std::make_shared<Tconlog>();
    e->ip = kLoopback;
    e->port = peer.port();
    Tconlog::list.add(e);
    con(u"\u00A9255000000red");
    Fudp_update();
    auto d = peer.recv();
    ASSERT_TRUE(d);
    // Unlike message 240, this form drops the colour prefix and sends one byte per character, so
    // the length is 3.
    EXPECT_EQ(d->body, (Bytes{243, 3, 0, 'r', 'e', 'd'}));
}

// A remote command run without local output still answers its sender, while
// the log addresses hear nothing of it.
TEST_F(netDispatch, ASilentRemoteCommandAnswersOnlyItsSender) {
    auto e = std::make_shared<Tconlog>();
    // The log address is the same peer that sent the command, so a stray message 243 would arrive
    // in the same drain and break the comparison below.
    e->ip = kLoopback;
    e->port = peer.port();
    Tconlog::list.add(e);
    p_rconmode = 2;
    p_rconip = kLoopback;
    p_rconport = peer.port();
    con_silent = 1;
    con(u"ok");
    con_silent = 0;
    p_rconmode = 0;
    Tconlog::list.clear();
    Fudp_update();
    std::vector<Bytes> bodies;
    for (const auto& g : peer.drain()) bodies.push_back(g.body);
    EXPECT_EQ(bodies, (std::vector<Bytes>{{240, 0, 3, 2, 0, 'o', 0, 'k', 0}}));
}

}  // namespace
}  // namespace zk::testpeer
