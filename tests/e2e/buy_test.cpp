// Buying, dropping, picking up and throwing through the real binary: a
// terrorist in his buy zone on a walled corridor buys a rifle, drops it and
// walks over it again, buys a grenade and throws it from a start point too far
// away and too far, and the counter-terrorist sees each purchase, the drop,
// the pick-up and the corrected throw; a custom buy menu set by remote control
// decides what can be bought.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "testkit/join_client.h"
#include "testkit/server_process.h"

using zk::testkit::JoinClient;
using zk::testkit::ServerProcess;
using zk::testkit::WorkFolder;
using zk::testkit::Writer;

namespace {

class BuyOnTheWire : public ::testing::Test {
protected:
    // T (a) spawns on tile (2, 2) at (80, 80), CT (b) on tile (8, 2).
    void SetUp() override {
        dir.copy_fixture_map("fx_corridor");
        dir.write("sys/server.cfg",
                  "mp_timelimit 0\r\nsv_maxplayers 8\r\nsv_rcon pw\r\nmp_postspawn 0\r\nmp_startmoney 16000\r\nmp_freezetime 0\r\n");
        port = server.host(dir.path(), "fx_corridor");
        ASSERT_NE(port, 0);
        a = std::make_unique<JoinClient>(port);
        b = std::make_unique<JoinClient>(port);
        a_id = static_cast<uint8_t>(enter(*a, "A", 1));
        b_id = static_cast<uint8_t>(enter(*b, "B", 2));
        ASSERT_TRUE(b->await({22, 4, 2}, 8000, true));
        a->drain(100);
        b->drain(100);
    }
    int enter(JoinClient& c, const std::string& name, uint8_t team) {
        auto joined = c.enter(dir.file("maps/fx_corridor.map"), name, team);
        EXPECT_EQ(joined.code, 0);
        return joined.id;
    }
    // The code and money of the buy answer about `buyer` that `to` receives.
    static std::pair<int, int> answer(JoinClient& to, uint8_t buyer) {
        auto r = to.await({23, buyer}, 3000, true);
        if (!r) return {-1, -1};
        const int code = r->u8();
        const int money = r->u16();
        EXPECT_EQ(r->u8(), 0);  // the flag, echoed
        return {code, money};
    }

    WorkFolder dir{true};
    ServerProcess server;
    uint16_t port = 0;
    std::unique_ptr<JoinClient> a, b;
    uint8_t a_id = 0, b_id = 0;
};

TEST_F(BuyOnTheWire, ABuyADropAPickUpAndAThrowReachTheOtherPlayer) {
    a->send({23, 30, 0});
    EXPECT_EQ(answer(*b, a_id), std::make_pair(30, 13500));

    a->send({24, 30, 30, 0, 90, 0, 0});
    auto drop = b->await({24, a_id, 30}, 3000, true);
    ASSERT_TRUE(drop);
    EXPECT_EQ(drop->u16(), 30);  // loaded
    EXPECT_EQ(drop->u16(), 90);  // reserve
    EXPECT_EQ(drop->u8(), 0);    // mode
    const int item = drop->u16();
    EXPECT_GE(item, 1);          // the new ground item
    EXPECT_EQ(drop->u16(), 2);   // his tile
    EXPECT_EQ(drop->u16(), 2);
    EXPECT_EQ(drop->u8(), 2);    // back to his pistol

    // He steps onto the next tile and back, and picks the rifle up again.
    for (uint16_t x : {90, 100, 110, 100, 90, 80}) {
        a->send(Writer().u8(10).u16(x).u16(80), false);
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
    auto taken = b->await({25, a_id}, 3000, true);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->u16(), item);
    EXPECT_EQ(taken->u8(), 30);
    EXPECT_EQ(taken->u16(), 30);
    EXPECT_EQ(taken->u16(), 90);
    EXPECT_EQ(taken->u8(), 0);

    a->send({23, 51, 0});
    EXPECT_EQ(answer(*b, a_id), std::make_pair(51, 13200));
    // From 100 units to his right, 500 units far, a quarter turn.
    a->send({27, 51, 180, 0, 80, 0, 0x00, 0x40, 0xF4, 0x01});
    auto thrown = b->await({27, a_id, 51}, 3000, true);
    ASSERT_TRUE(thrown);
    EXPECT_EQ(thrown->u16(), 80);
    EXPECT_EQ(thrown->u16(), 80);
    EXPECT_EQ(thrown->u16(), 0x4000);
    EXPECT_EQ(thrown->u16(), 385);
    // The grenade is gone: a second throw is not relayed.
    a->send({27, 51, 80, 0, 80, 0, 0x00, 0x40, 0x10, 0x00});
    const zk::testkit::Bytes relay{27, a_id, 51};
    for (const auto& body : b->drain(500))
        EXPECT_EQ(std::search(body.begin(), body.end(), relay.begin(), relay.end()), body.end()) << "a second throw";
    EXPECT_TRUE(server.running());
}

TEST_F(BuyOnTheWire, ACustomMenuSetByRemoteControl) {
    a->rcon("pw", "mp_buymenu 1,2|30,-32");
    server.drain();
    b->send({23, 30, 0});
    EXPECT_EQ(answer(*a, b_id).first, 30);
    b->send({23, 31, 0});
    EXPECT_EQ(answer(*a, b_id).first, 252);
    a->send({23, 32, 0});
    EXPECT_EQ(answer(*b, a_id).first, 32);
}

}  // namespace
