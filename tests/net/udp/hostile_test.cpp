// The transport under hostile traffic: a connection-table flood from many
// source ports or addresses, an ignore list fed by a flood of addresses, a
// forged session reset, packets forged ahead of a player's sequence, and a
// peer that never acknowledges.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/constants.h"
#include "net/udp/transport_fixture.h"

namespace zk::testpeer {
namespace {

using netTransportHostile = TransportFixture;

int32_t host_ip(int host) { return 0x7F000000 | host; }

void receive(int32_t ip, uint16_t port, const Bytes& bytes) {
    Fudp_receive(bytes.data(), static_cast<int>(bytes.size()), ip, port);
}

// Joiners that have answered the server's first reliable packet are in the
// middle of their handshake: a flood of new connections, from one host
// cycling ports or from many hosts, must not push them out of the table.
TEST_F(netTransportHostile, FloodOfNewConnectionsKeepsJoinersMidHandshake) {
    struct Case {
        const char* name;
        int hosts, ports;
    } cases[] = {{"one host, 2000 ports", 1, 2000}, {"1000 hosts, 2 ports each", 1000, 2}};
    for (auto c : cases) {
        reset_transport();
        std::vector<std::shared_ptr<Tudp_con>> joiners;
        for (int j = 0; j < 8; ++j) {
            receive(host_ip(2 + j), 5000, datagram(2, {}, {0x18}));
            auto con = Tudp_con::get(host_ip(2 + j), 5000, 0);
            ASSERT_TRUE(con);
            con->Createpacket(1, 1)->wbyte(7);  // the challenge
            joiners.push_back(con);
        }
        Fudp_send(clock.millisecs());
        for (int j = 0; j < 8; ++j) receive(host_ip(2 + j), 5000, datagram(1, {{1, 2}}, {}));

        for (int h = 0; h < c.hosts; ++h)
            for (int p = 0; p < c.ports; ++p)
                receive(0x0A000000 | h, static_cast<uint16_t>(20000 + p), datagram(2, {}, {0x18}));

        int kept = 0;
        for (int j = 0; j < 8; ++j) kept += Tudp_con::get(host_ip(2 + j), 5000, 0) == joiners[j];
        EXPECT_EQ(kept, 8) << c.name;
        EXPECT_LE(static_cast<int64_t>(Tudp_con::list.size()), udp_s_conLimit) << c.name;
        Fudp_close(1);
    }
}

// One address holds a bounded share of the table: its new ports replace its
// own connections, never another address's.
TEST_F(netTransportHostile, OneAddressOnlyReplacesItsOwnConnections) {
    receive(host_ip(2), 5000, datagram(2, {}, {0x18}));
    for (int p = 0; p < 200; ++p) receive(host_ip(9), static_cast<uint16_t>(20000 + p), datagram(2, {}, {0x18}));
    int from_flooder = 0;
    for (const auto& con : Tudp_con::list) from_flooder += con->ip == host_ip(9);
    EXPECT_EQ(from_flooder, constants::kUdpStrangersPerAddress);
    EXPECT_TRUE(Tudp_con::get(host_ip(2), 5000, 0));
    EXPECT_TRUE(Tudp_con::get(host_ip(9), 20000 + 199, 0));  // the newest are kept
}

TEST(netTransportIgnoreList, StaysBoundedDroppingTheOldestAndRunsOut) {
    Tudp_ignore::list.clear();
    const int total = static_cast<int>(constants::kUdpIgnoreMax) + 100;
    for (int i = 0; i < total; ++i) Tudp_ignore::add(0x0A000000 | i, 0, 600);
    EXPECT_EQ(Tudp_ignore::list.size(), constants::kUdpIgnoreMax);
    EXPECT_EQ(Tudp_ignore::isIgnored(0x0A000000 | 99, 1234), 0);
    EXPECT_EQ(Tudp_ignore::isIgnored(0x0A000000 | 100, 1234), 1);
    EXPECT_EQ(Tudp_ignore::isIgnored(0x0A000000 | (total - 1), 1234), 1);

    Tudp_ignore::add(0x0B000001, 77, 0);  // for ever
    for (int s = 0; s < 599; ++s) Tudp_ignore::update(1);
    EXPECT_EQ(Tudp_ignore::isIgnored(0x0A000000 | (total - 1), 1), 1);
    Tudp_ignore::update(1);
    EXPECT_EQ(Tudp_ignore::isIgnored(0x0A000000 | (total - 1), 1), 0);
    EXPECT_EQ(Tudp_ignore::list.size(), 1u);
    EXPECT_EQ(Tudp_ignore::isIgnored(0x0B000001, 77), 1);
    EXPECT_EQ(Tudp_ignore::isIgnored(0x0B000001, 78), 0);
    Tudp_ignore::list.clear();
}

// A session reset moves both sequences back to 2. A player's connection takes
// it only in the packet that is next in its sequence, so one datagram forged
// with the player's address cannot break the connection; a connection without
// a player (a new exchange) takes it as before.
TEST_F(netTransportHostile, SessionResetOfAPlayerOnlyInSequence) {
    struct Case {
        const char* name;
        bool held;
        uint16_t id;
        bool applied;
    } cases[] = {
        {"player, forged id 2", true, 2, false},
        {"player, forged late id", true, 4, false},
        {"player, next in sequence", true, 6, true},
        {"no player yet", false, 2, true},
    };
    for (auto c : cases) {
        reset_transport();
        if (c.held) udp_con_is_held = [](const Tudp_con&) { return true; };
        auto con = con_of(peer);
        for (uint16_t id : {2, 4}) receive(kLoopback, peer.port(), datagram(id, {}, {7}));
        delivered();
        ASSERT_EQ(con->in_id, 6) << c.name;
        con->Createpacket(1, 1)->wbyte(7);
        Fudp_send(clock.millisecs());

        receive(kLoopback, peer.port(), datagram(c.id, {{3, 777}}, {0x18}));
        EXPECT_EQ(con->sessionid, c.applied ? 777 : 0) << c.name;
        EXPECT_EQ(con->out_id, c.applied ? 2 : 4) << c.name;
        if (!c.applied) {
            receive(kLoopback, peer.port(), datagram(6, {}, {7}));
            EXPECT_EQ(delivered(), (std::vector<int32_t>{6})) << c.name;
        }
    }
}

// Anyone can send datagrams with a player's address and port. Packets forged
// far ahead of the player's sequence must not wait to stand in for the
// player's own packets of those ids; a run behind a lost datagram of the
// player's is still kept and acknowledged, so the player need not send it again.
TEST_F(netTransportHostile, EarlyPacketsOfAPlayerAreKeptOnlyBehindTheOneAwaited) {
    udp_con_is_held = [](const Tudp_con&) { return true; };
    auto con = con_of(peer);
    for (uint16_t id : {10, 30, 31, 100}) receive(kLoopback, peer.port(), datagram(id, {}, {253, 0}));
    EXPECT_TRUE(con->in.empty());
    Fudp_send(clock.millisecs());
    EXPECT_TRUE(peer.drain().empty()) << "a forged early packet was acknowledged";

    std::vector<Bytes> got;
    for (uint16_t id = 2; id <= 100; id += 2) {
        receive(kLoopback, peer.port(), datagram(id, {}, {7, static_cast<uint8_t>(id)}));
        while (auto p = Fudp_process()) {
            got.push_back(p->d);
            std::erase(udp_con->in, p);
        }
    }
    ASSERT_EQ(got.size(), 50u);
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], (Bytes{7, static_cast<uint8_t>(2 + 2 * i)}));
    Fudp_send(clock.millisecs());
    peer.drain();

    // The player's datagrams 102 and 106 are lost: what follows them is kept,
    // but not a packet two lost datagrams further on.
    for (uint16_t id : {104, 105, 108, 114}) receive(kLoopback, peer.port(), datagram(id, {}, {7}));
    std::vector<int32_t> kept;
    for (const auto& p : con->in) kept.push_back(p->id);
    EXPECT_EQ(kept, (std::vector<int32_t>{104, 105, 108}));
    Fudp_send(clock.millisecs());
    std::vector<SysEntry> acks;
    for (const auto& d : peer.drain()) acks.insert(acks.end(), d.sys.begin(), d.sys.end());
    std::sort(acks.begin(), acks.end());
    EXPECT_EQ(acks, (std::vector<SysEntry>{{1, 104}, {1, 108}}));
}

}  // namespace
}  // namespace zk::testpeer
