// Physics replication through the real binary with the physics world on:
// two test clients see each other's reported positions and turns (also on a
// platform), a stranger's report drops its datagram, the dead, spectators
// and long jumps move nobody; items, platforms and glued objects are sent
// while they move; controllers are entered and left; and a late joiner finds
// the live platforms in the join reply.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "testkit/join_client.h"
#include "testkit/server_process.h"

using zk::testkit::Bytes;
using zk::testkit::JoinClient;
using zk::testkit::holds;
using zk::testkit::JoinFields;
using zk::testkit::ServerProcess;
using zk::testkit::WorkFolder;
using zk::testkit::Writer;

namespace {

class PhysicsReplication : public ::testing::Test {
protected:
    void start() {
        dir.copy_fixture_map("fx_yard");
        dir.write("sys/server.cfg",
                  "sv_physics 1\r\nmp_timelimit 0\r\nsv_maxplayers 8\r\nmp_postspawn 0\r\nmp_freezetime 0\r\n"
                  "sv_rcon pw\r\n");
        port = server.host(dir.path(), "fx_yard", {"-rconlua"});
        ASSERT_NE(port, 0);
    }
    // A (T, id 1) at (112, 112) and B (CT) at (400, 112), the round running.
    void enter_both() {
        start();
        a = std::make_unique<JoinClient>(port);
        b = std::make_unique<JoinClient>(port);
        ASSERT_EQ(enter(*a, "A", 1), 1);
        enter(*b, "B", 2);
        ASSERT_TRUE(b->await({22, 4, 2}, 8000, true));
        a->drain(300);
        b->drain(300);
    }
    int enter(JoinClient& c, const std::string& name, uint8_t team) {
        auto joined = c.enter(dir.file("maps/fx_yard.map"), name, team);
        EXPECT_EQ(joined.code, 0);
        return joined.id;
    }
    void lua(const std::string& code) { a->rcon("pw", "lua \"" + code + "\""); }
    // A's report, unreliable as a client sends it.
    void report(const Bytes& body) { a->send(Writer().u8(80).raw(body), false); }

    WorkFolder dir{true};
    ServerProcess server;
    uint16_t port = 0;
    std::unique_ptr<JoinClient> a, b;
};

TEST_F(PhysicsReplication, ReportedPositionsAndTurnsReachTheOtherPlayer) {
    enter_both();
    report({0x41, 0x64, 0x00, 0xC8, 0x00});
    ASSERT_TRUE(b->await({80, 1, 0x41, 0x64, 0x00, 0xC8, 0x00}, 3000, true));
    // Nothing more while A stands still.
    EXPECT_FALSE(holds(b->drain(500), {80, 1}));

    report({0x81, 0x00, 0xC0});
    EXPECT_TRUE(b->await({80, 1, 0x81, 0x00, 0xC0}, 3000, true));

    // Platform 3 lies 12 px right of A; he reports standing on it 12 px
    // right of its origin.
    lua("physics_platform_rectangle(1000,1000,0,40,40) physics_platform_rectangle(1100,1000,0,40,40) "
        "physics_platform_rectangle(132,200,0,40,40)");
    report({0x41, 0xDF, 0xBF, 0xD3, 0x3F, 0x03});
    EXPECT_TRUE(b->await({80, 1, 0x41, 0xDF, 0xBF, 0xD3, 0x3F, 0x03}, 3000, true));

    // A stranger's report drops the rest of its datagram: the remote
    // command behind it never runs.
    JoinClient stranger(port);
    stranger.send(Writer().u8(80).u8(0x41).u16(100).u16(100).u8(242).sstr("pw").lstr("say DROPPED"));
    stranger.rcon("pw", "say KEPT");
    ASSERT_TRUE(server.wait_for("KEPT"));
    for (const auto& line : server.lines()) EXPECT_EQ(line.find("DROPPED"), std::string::npos) << line;
}

TEST_F(PhysicsReplication, TheDeadSpectatorsAndLongJumpsMoveNobody) {
    enter_both();
    report({0x41, 0x96, 0x00, 0xB4, 0x00});  // (150, 180): a step
    ASSERT_TRUE(b->await({80, 1, 0x41, 0x96, 0x00, 0xB4, 0x00}, 3000, true));

    report({0x41, 0x30, 0x02, 0x40, 0x01});  // (560, 320): across the map
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    a->rcon("pw", "killplayer 1");
    ASSERT_TRUE(b->await({19}, 3000, true));
    report({0x41, 0x8C, 0x00, 0xB4, 0x00});  // (140, 180) while dead
    a->send({20, 0, 0});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    report({0x41, 0x82, 0x00, 0xB4, 0x00});  // (130, 180) as a spectator
    const auto seen = b->drain(700);
    for (const Bytes& at : {Bytes{0x30, 0x02, 0x40, 0x01}, Bytes{0x8C, 0x00, 0xB4, 0x00}, Bytes{0x82, 0x00, 0xB4, 0x00}})
        EXPECT_FALSE(holds(seen, at));
}

TEST_F(PhysicsReplication, MovingItemsPlatformsAndGluedObjectsAreSent) {
    enter_both();
    a->rcon("pw", "spawnitem 30 8 8");
    EXPECT_FALSE(holds(b->drain(600), {81}));
    a->rcon("pw", "explosion 250 250 100 10 0");
    auto items = b->await({81}, 3000, true);
    ASSERT_TRUE(items);
    ASSERT_GE(items->u16(), 1);
    items->u16();  // the item's id
    const int x = items->u16() - 32678, y = items->u16() - 32678;
    EXPECT_NEAR(x, 272, 60);
    EXPECT_NEAR(y, 272, 60);

    lua("K = physics_platform_rectangle(300,300,0,40,40) O = physics_object_rectangle(0,0,0,8,8) "
        "physics_setparent(O, K) physics_setforce(K, 200, 200)");
    auto objects = b->await({87, 1, 1}, 3000, true);
    ASSERT_TRUE(objects);
    std::vector<Bytes> bodies = b->skipped();
    bodies.push_back(objects->bytes());
    EXPECT_TRUE(holds(bodies, {83, 1, 1}));
    // Drag stops the platform: then nothing more is sent.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    b->drain(300);
    const auto later = b->drain(600);
    EXPECT_FALSE(holds(later, {83, 1, 1}));
    EXPECT_FALSE(holds(later, {87, 1, 1}));
}

TEST_F(PhysicsReplication, APlayerEntersAndLeavesAController) {
    enter_both();
    lua("K = physics_platform_rectangle(500,300,0,40,40) C = physics_controller(142,112,20,K,0) "
        "F = physics_controller(112,152,20,K,0)");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    a->drain(100);
    a->send({84, 1, 1});
    EXPECT_TRUE(a->await({84, 1, 1}, 3000, true));
    a->send({84, 1, 1});
    EXPECT_TRUE(a->await({84, 2, 1}, 3000, true));
    // 40 px from the second seat: out of reach.
    a->send({84, 1, 2});
    EXPECT_FALSE(holds(a->drain(500), {84}));

    // Walking 100 px away leaves it.
    a->send({84, 1, 1});
    ASSERT_TRUE(a->await({84, 1, 1}, 3000, true));
    report({0x41, 0xD4, 0x00, 0x70, 0x00});  // (212, 112)
    EXPECT_TRUE(a->await({84, 2, 1}, 3000, true));

    // So does the controller's destruction.
    report({0x41, 0x70, 0x00, 0x70, 0x00});  // back to (112, 112)
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    a->send({84, 1, 1});
    ASSERT_TRUE(a->await({84, 1, 1}, 3000, true));
    lua("physics_destroy(C)");
    EXPECT_TRUE(a->await({84, 2, 1}, 3000, true));
}

TEST_F(PhysicsReplication, ALateJoinerFindsTheLivePlatforms) {
    start();
    const auto block_of = [&](const std::string& name) {
        JoinClient c(port);
        JoinFields f;
        f.name = name;
        auto joined = c.join(dir.file("maps/fx_yard.map"), f);
        EXPECT_EQ(joined.code, 0);
        return joined.snapshot.physics_block;
    };
    EXPECT_EQ(block_of("C"), (Bytes{0, 0, 0}));

    JoinClient admin(port);
    admin.rcon("pw", "lua \"P = physics_platform_rectangle(320,320,0,64,32)\"");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const Bytes block = block_of("D");
    const Bytes head = {1, 1, 0xE6, 0x80, 0xE6, 0x80, 0, 0, 0, 0, 0x55, 0x55, 0xD5, 0x43, 16, 0};
    ASSERT_EQ(block.size(), head.size() + 16 * 4 + 2);
    EXPECT_TRUE(std::equal(head.begin(), head.end(), block.begin()));
    EXPECT_EQ(block[block.size() - 2], 0);
    EXPECT_EQ(block[block.size() - 1], 0);

    admin.rcon("pw", "lua \"physics_destroy(P)\"");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(block_of("E"), (Bytes{0, 0, 0}));
}

// The ids a join block carries: platforms and objects, each entry skipped
// by its own layout.
std::pair<std::vector<int>, std::vector<int>> block_ids(const Bytes& block) {
    zk::testkit::Reader r(block);
    std::vector<int> platforms, objects;
    for (int n = r.u8(); n > 0; --n) {
        platforms.push_back(r.u8());
        for (int k = 0; k < 3; ++k) r.u16();
        r.lstr();
        r.f32();
        for (int v = r.u16(); v > 0; --v) r.i32();
    }
    for (int n = r.u8(); n > 0; --n) {
        objects.push_back(r.u8());
        for (int k = 0; k < 3; ++k) r.u16();
        r.lstr();
        r.u8(), r.u8(), r.u8();
        r.f32();
        for (int v = r.u16(); v > 0; --v) r.i32();
        r.u8(), r.u16();
    }
    return {platforms, objects};
}

TEST_F(PhysicsReplication, ALateJoinerGetsWhatTheJoinBlockHadNoRoomFor) {
    start();
    JoinClient admin(port);
    admin.rcon("pw",
               "lua \"for i=1,40 do physics_platform_rectangle(100+i*40,320,0,20,20) end "
               "for i=1,20 do physics_object_rectangle(100+i*40,600,0,20,20) end\"");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    JoinClient late(port);
    auto joined = late.join(dir.file("maps/fx_yard.map"));
    ASSERT_EQ(joined.code, 0);
    auto [platforms, objects] = block_ids(joined.snapshot.physics_block);
    EXPECT_LT(platforms.size() + objects.size(), 60u);
    // The rest follows as the ordinary creating messages.
    std::vector<Bytes> bodies = late.skipped();
    for (auto& b : late.drain(500)) bodies.push_back(b);
    for (const auto& body : bodies) {
        zk::testkit::Reader r(body);
        while (r.left() > 0 && r.u8() == 85) {
            const int sub = r.u8();
            if (sub != 0 && sub != 2) break;
            (sub == 0 ? platforms : objects).push_back(r.u8());
            for (int k = 0; k < 3; ++k) r.u16();
            if (sub == 2) r.u8(), r.u8();
            r.f32();
            for (int v = r.u16(); v > 0; --v) r.i32();
        }
    }
    std::sort(platforms.begin(), platforms.end());
    std::sort(objects.begin(), objects.end());
    std::vector<int> one_to(41);
    for (int i = 0; i < 41; ++i) one_to[static_cast<size_t>(i)] = i + 1;
    EXPECT_EQ(platforms, std::vector<int>(one_to.begin(), one_to.begin() + 40));
    EXPECT_EQ(objects, std::vector<int>(one_to.begin(), one_to.begin() + 20));
}

}  // namespace
