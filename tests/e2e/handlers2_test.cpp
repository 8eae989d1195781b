// Chat, buying, the bomb message, building, map changes, kick votes, sprays
// and client screen settings through the real binary, between joined test
// clients: what one player sends reaches the other, refused forms end their
// datagram, and the flood guards and script hooks act.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "testkit/join_client.h"
#include "testkit/server_process.h"

using zk::testkit::Bytes;
using zk::testkit::JoinClient;
using zk::testkit::ServerProcess;
using zk::testkit::WorkFolder;
using zk::testkit::Writer;

namespace {

Bytes join_bytes(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A wide text as it travels: u16 count, then the code units.
Bytes wide16(const std::u16string& text) {
    Writer w;
    w.u16(static_cast<uint16_t>(text.size()));
    for (char16_t c : text) w.u16(static_cast<uint16_t>(c));
    return w;
}

// A chat message of `kind` as a client sends it.
Bytes chat(uint8_t kind, const std::u16string& text) { return join_bytes({240, kind}, wide16(text)); }

// The same line as the server relays it from player `from`.
Bytes relayed(uint8_t from, uint8_t kind, const std::u16string& text) {
    return join_bytes({240, from, kind}, wide16(text));
}

Bytes repeated(const Bytes& message, int n) {
    Bytes all;
    for (int i = 0; i < n; ++i) all.insert(all.end(), message.begin(), message.end());
    return all;
}

int occurrences(const std::vector<Bytes>& bodies, const Bytes& message) {
    int n = 0;
    for (const auto& b : bodies)
        for (auto it = b.begin(); (it = std::search(it, b.end(), message.begin(), message.end())) != b.end(); ++it) ++n;
    return n;
}

class Handlers2 : public ::testing::Test {
protected:
    // Two players on a walled corridor: T (a) spawns on tile (2, 2), CT (b)
    // on tile (8, 2); both are in their teams once the round started.
    void start(const std::string& extra = "", bool rounds = true) {
        dir.copy_fixture_map("fx_corridor");
        dir.write("sys/server.cfg", "mp_timelimit 0\r\nsv_maxplayers 8\r\nsv_rcon pw\r\nmp_postspawn 0\r\n"
                                    "mp_startmoney 16000\r\nmp_luaserver server.lua\r\n" + extra);
        dir.write("sys/lua/server.lua",
                  "function b(id, t) print('BUY '..id..' '..t) end\naddhook('buy', 'b')\n"
                  "function cs(id, s, x, y) print('SETTING '..id..' '..s..' '..tostring(x)..' '..tostring(y)) end\n"
                  "addhook('clientsetting', 'cs')\n");
        port = server.host(dir.path(), "fx_corridor");
        ASSERT_NE(port, 0);
        a = std::make_unique<JoinClient>(port);
        b = std::make_unique<JoinClient>(port);
        a_id = static_cast<uint8_t>(enter(*a, "A", 1));
        b_id = static_cast<uint8_t>(enter(*b, "B", 2));
        if (rounds) ASSERT_TRUE(b->await({22, 4, 2}, 8000, true));
        else ASSERT_TRUE(respawn());
        a->drain(100);
        b->drain(100);
    }
    int enter(JoinClient& c, const std::string& name, uint8_t team) {
        auto joined = c.enter(dir.file("maps/fx_corridor.map"), name, team);
        EXPECT_EQ(joined.code, 0);
        return joined.id;
    }
    // In a respawning mode A asks to be spawned until B sees it.
    bool respawn() {
        for (int i = 0; i < 16; ++i) {
            a->send({39});
            if (b->await({21, a_id}, 500, true)) return true;
        }
        return false;
    }
    // Whether B sees A's line `text` within a short while.
    bool b_hears(const std::u16string& text, int ms = 1500) {
        return b->await(relayed(a_id, 1, text), ms, true).has_value();
    }

    WorkFolder dir{true};
    ServerProcess server;
    uint16_t port = 0;
    std::unique_ptr<JoinClient> a, b;
    uint8_t a_id = 0, b_id = 0;
};

TEST_F(Handlers2, ChatReachesTheOtherPlayerWithinItsFloodLimit) {
    start();
    // 101 radio calls in one datagram: with the flood guard the 101st is
    // dropped, without it all reach B.
    const Bytes radio = chat(3, u"27");
    a->send(repeated(radio, 101));
    EXPECT_EQ(occurrences(b->drain(1000), relayed(a_id, 3, u"27")), 100);
    a->rcon("pw", "mp_floodprot 0");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    b->drain(300);
    a->send(repeated(radio, 101));
    EXPECT_EQ(occurrences(b->drain(1000), relayed(a_id, 3, u"27")), 101);

    a->send(chat(1, u"hi"));
    EXPECT_TRUE(b_hears(u"hi"));
    // A line from an address without a player has no effect.
    JoinClient stranger(port);
    stranger.send(chat(1, u"ghost"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(occurrences(b->drain(300), wide16(u"ghost")), 0);
}

TEST_F(Handlers2, FlashlightSwitchesAreHeldToTheirFloodLimit) {
    start();
    // 100 switches in one datagram: 60 in three seconds run the hook and
    // reach B, the rest nothing; the line packed after them still comes.
    Bytes switches;
    for (int i = 0; i < 100; ++i) switches.insert(switches.end(), {57, static_cast<uint8_t>(i & 1)});
    a->send(join_bytes(switches, chat(1, u"after57")));
    const auto bodies = b->drain(1000);
    EXPECT_EQ(occurrences(bodies, {57, a_id, 0}) + occurrences(bodies, {57, a_id, 1}), 60);
    EXPECT_EQ(occurrences(bodies, relayed(a_id, 1, u"after57")), 1);
}

TEST_F(Handlers2, ABuyAndTheBombMessage) {
    start();
    a->send({23, 30, 0});
    EXPECT_TRUE(b->await({23, a_id, 30}, 3000, true));
    EXPECT_TRUE(server.wait_for("BUY " + std::to_string(a_id) + " 30"));

    // The planted-bomb form is the server's: it ends the datagram.
    a->send(join_bytes({30, 3}, chat(1, u"after3")));
    EXPECT_FALSE(b_hears(u"after3"));
    // An unknown process is passed over.
    a->send(join_bytes({30, 9}, chat(1, u"after9")));
    EXPECT_TRUE(b_hears(u"after9"));
}

TEST_F(Handlers2, ABuildingKeepsItsRotation) {
    start("sv_gamemode 3\r\n", false);
    // A barricade next to A, turned 90 degrees: its building site is set.
    a->send(Writer().u8(34).u8(1).u16(3).u16(2).u8(0).u16(1090));
    auto built = b->await({34, a_id, 1}, 3000, true);
    ASSERT_TRUE(built);
    built->u8();  // the site
    EXPECT_EQ(built->u16(), 3);
    EXPECT_EQ(built->u16(), 2);
    built->u8();  // mode
    EXPECT_EQ(built->u16(), 1090);
}

TEST_F(Handlers2, RefusedSubTypesEndTheirDatagram) {
    start();
    // Only the server orders a map change; an unknown spray sub-type.
    a->send(join_bytes({239, 1}, chat(1, u"after239")));
    a->send(join_bytes({28, 5}, chat(1, u"after28")));
    EXPECT_FALSE(b_hears(u"after239"));
    EXPECT_FALSE(b_hears(u"after28", 300));

    // Screen settings reach the script; the 61st in 3 s ends its datagram.
    a->send({232, 1, 0, 4, 0, 3});
    EXPECT_TRUE(server.wait_for("SETTING " + std::to_string(a_id) + " 1 1024 768"));
    a->send(join_bytes(repeated({232, 2, 0}, 60), chat(1, u"after232")));
    EXPECT_FALSE(b_hears(u"after232"));
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    a->send(chat(1, u"still"));
    EXPECT_TRUE(b_hears(u"still"));
}

TEST_F(Handlers2, AMapChangeIsAnsweredByBothClients) {
    start();
    a->rcon("pw", "map fx_corridor");
    ASSERT_TRUE(a->await({239, 1}, 3000, true));
    ASSERT_TRUE(b->await({239, 1}, 3000, true));
    const auto asked = std::chrono::steady_clock::now();
    a->send({239, 2});
    b->send({239, 2});
    ASSERT_TRUE(server.wait_for("----- Mapchange -----"));
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(7500));
}

TEST_F(Handlers2, EnoughVotesKickAPlayer) {
    start();
    JoinClient c(port);
    const auto c_id = static_cast<uint8_t>(enter(c, "C", 1));
    ASSERT_TRUE(b->await({20, c_id, 1}, 3000, true));
    a->send({43, 1, c_id, 0});
    b->send({43, 1, c_id, 0});
    EXPECT_TRUE(a->await({253, c_id, 13}, 3000, true));
}

}  // namespace
