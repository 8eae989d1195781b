// Playing through the real binary with test clients: joining a team starts
// the game, rounds end with their notice, idle players are kicked, and shots
// are buffered, relayed and hit on a walled corridor.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testkit/join_client.h"
#include "testkit/server_process.h"

using zk::testkit::Bytes;
using zk::testkit::JoinClient;
using zk::testkit::ServerProcess;
using zk::testkit::WorkFolder;

namespace {

// How often `message` starts at any place of the bodies.
size_t play_count(const std::vector<Bytes>& bodies, const Bytes& message) {
    size_t n = 0;
    for (const auto& b : bodies)
        for (auto at = b.begin(); (at = std::search(at, b.end(), message.begin(), message.end())) != b.end(); ++at)
            ++n;
    return n;
}

// The health values of every damage message (17) to `victim` from `attacker`.
std::vector<int> health_after_hits(const std::vector<Bytes>& bodies, int victim, int attacker) {
    const Bytes head{17, static_cast<uint8_t>(victim), static_cast<uint8_t>(attacker)};
    std::vector<int> health;
    for (const auto& b : bodies)
        for (auto at = b.begin(); (at = std::search(at, b.end(), head.begin(), head.end())) != b.end(); ++at)
            if (b.end() - at >= 5) health.push_back(at[3]);
    return health;
}

class Play : public ::testing::Test {
protected:
    void start(const std::string& cfg, const std::string& map = "zk_outpost") {
        map_ = map;
        if (map != "zk_outpost") dir.copy_fixture_map(map);
        dir.write("sys/server.cfg", "mp_timelimit 0\r\nsv_maxplayers 8\r\nsv_rcon pw\r\n" + cfg);
        port = server.host(dir.path(), map);
        ASSERT_NE(port, 0);
    }
    // A joined client in `team`; its player id.
    int enter(JoinClient& c, const std::string& name, uint8_t team) {
        auto joined = c.enter(dir.file("maps/" + map_ + ".map"), name, team);
        EXPECT_EQ(joined.code, 0);
        return joined.id;
    }

    WorkFolder dir{true};
    ServerProcess server;
    uint16_t port = 0;
    std::string map_;
};

TEST_F(Play, AFirstPlayerStartsTheGameAndARoundEndsWithItsNotice) {
    start("mp_postspawn 0\r\n");
    JoinClient a(port);
    // Later than the spawn time of 0 s: he joins the team dead.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const int id = enter(a, "Tester", 1);
    // Game commencing: the round start lists him alone.
    ASSERT_TRUE(a.await({22, 4, 1, static_cast<uint8_t>(id)}, 6000, true));
    a.rcon("pw", "endround 1");
    auto notice = a.await({226, 1}, 3000, true);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->u8(), 1);  // winner
    EXPECT_EQ(notice->u8(), 0);  // no MVP
    EXPECT_EQ(notice->lstr(), "for most eliminations");
    EXPECT_EQ(notice->u8(), 1);
}

TEST_F(Play, AnIdlePlayerIsKicked) {
    start("mp_idlekick 1\r\nmp_idletime 10\r\nmp_idleaction 0\r\n");
    JoinClient a(port);
    const int id = enter(a, "Tester", 1);
    auto text = a.await({240, 0, 1}, 20000, true);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->wide(), u"Tester has been kicked for being idle");
    // The leave follows, in the same datagram or a later one.
    const Bytes leave{253, static_cast<uint8_t>(id), 18};
    const Bytes rest(text->bytes().begin() + static_cast<std::ptrdiff_t>(text->pos()), text->bytes().end());
    EXPECT_TRUE(play_count({rest}, leave) == 1 || a.await(leave, 3000, true));
}

class Corridor : public Play {
protected:
    // A (T) and B (CT) spawned facing each other, A at (80, 80), B at (272, 80).
    void enter_both(const std::string& cfg) {
        start("mp_postspawn 0\r\nmp_recoil 1\r\nmp_damagefactor 0.25\r\n" + cfg, "fx_corridor");
        a = std::make_unique<JoinClient>(port);
        b = std::make_unique<JoinClient>(port);
        a_id = enter(*a, "A", 1);
        b_id = enter(*b, "B", 2);
        ASSERT_TRUE(b->await({22, 4, 2}, 8000, true));
        a->drain(100);
        b->drain(100);
    }
    // Message 68 at an angle fraction, `times` in one datagram.
    void fire(uint16_t fraction, int times = 1) {
        Bytes body;
        for (int i = 0; i < times; ++i)
            body.insert(body.end(), {68, static_cast<uint8_t>(fraction & 0xFF), static_cast<uint8_t>(fraction >> 8)});
        a->send(body);
    }
    // A's shot at that fraction as the others receive it.
    Bytes relayed(uint16_t fraction) const {
        return {68, static_cast<uint8_t>(a_id), static_cast<uint8_t>(fraction & 0xFF),
                static_cast<uint8_t>(fraction >> 8)};
    }

    std::unique_ptr<JoinClient> a, b;
    int a_id = 0, b_id = 0;
};

TEST_F(Corridor, ShotsAreBufferedRelayedAndHit) {
    enter_both("mp_freezetime 0\r\n");
    const uint16_t east = 16384;
    // Thirty requests at once: one shot, five buffered, the rest dropped.
    fire(east, 30);
    const std::vector<Bytes> seen = b->drain(1500);
    EXPECT_EQ(play_count(seen, relayed(east)), 6u);
    // B was hit by each: his health falls with every damage message.
    const auto health = health_after_hits(seen, b_id, a_id);
    ASSERT_EQ(health.size(), 6u);
    for (size_t i = 1; i < health.size(); ++i) EXPECT_LT(health[i], health[i - 1]);

    // An angle arrives as it was sent.
    fire(49152);
    EXPECT_TRUE(b->await(relayed(49152), 3000, true));

    // A reload is started and finished by the server.
    a->drain(300);
    a->send({16, 1});
    EXPECT_TRUE(a->await({16, static_cast<uint8_t>(a_id), 1}, 3000, true));
    EXPECT_TRUE(a->await({16, static_cast<uint8_t>(a_id), 2}, 5000, true));

    // A switch reaches B, not A.
    a->send({9, 50, 0});
    EXPECT_TRUE(b->await({9, static_cast<uint8_t>(a_id), 50, 0}, 3000, true));
    EXPECT_EQ(play_count(a->drain(500), {9, static_cast<uint8_t>(a_id), 50}), 0u);
}

TEST_F(Corridor, NoShotInFreezeTime) {
    enter_both("mp_freezetime 5\r\n");
    const auto round_start = std::chrono::steady_clock::now();
    std::this_thread::sleep_until(round_start + std::chrono::milliseconds(2500));
    fire(16384);
    EXPECT_EQ(play_count(b->drain(700), relayed(16384)), 0u);
    std::this_thread::sleep_until(round_start + std::chrono::milliseconds(5800));
    fire(16384);
    EXPECT_TRUE(b->await(relayed(16384), 3000, true));
}

}  // namespace
