// The bomb through the real binary: a terrorist who spawned inside a bomb
// spot with the bomb plants it by firing; every joined player sees the plant
// start, the planted bomb three seconds later and its explosion.
#include <gtest/gtest.h>

#include <string>

#include "testkit/join_client.h"
#include "testkit/server_process.h"

using zk::testkit::JoinClient;
using zk::testkit::ServerProcess;
using zk::testkit::WorkFolder;

namespace {

// A joined client in `team`; its player id.
int enter(JoinClient& c, const WorkFolder& dir, const std::string& name, uint8_t team) {
    auto joined = c.enter(dir.file("maps/fx_bombsite.map"), name, team);
    EXPECT_EQ(joined.code, 0);
    return joined.id;
}

TEST(BombOnTheWire, APlantedBombExplodesAndEveryoneIsTold) {
    WorkFolder dir(true);
    dir.copy_fixture_map("fx_bombsite");
    dir.write("sys/server.cfg", "mp_timelimit 0\r\nsv_maxplayers 8\r\nmp_postspawn 0\r\nmp_c4timer 5\r\n");
    ServerProcess p;
    const auto port = p.host(dir.path(), "fx_bombsite");
    ASSERT_NE(port, 0);
    JoinClient t(port), ct(port);
    const int tid = enter(t, dir, "T", 1);
    enter(ct, dir, "CT", 2);
    // The round that both start in: the terrorist carries the bomb.
    ASSERT_TRUE(ct.await({22, 4, 2}, 8000, true));
    t.drain(100);
    const auto id = static_cast<uint8_t>(tid);
    t.send({9, 55, 0});
    t.send({7, 1});
    ASSERT_TRUE(ct.await({30, id, 1}, 3000, true));
    auto planted = ct.await({30, id, 3}, 6000, true);
    ASSERT_TRUE(planted);
    EXPECT_EQ(planted->u16(), 3);  // the terrorist's tile
    EXPECT_EQ(planted->u16(), 2);
    planted->u16();                // the bomb's item id
    EXPECT_EQ(planted->u8(), 5);   // the countdown in force
    ASSERT_TRUE(ct.await({30, 0, 6}, 10000, true));
    EXPECT_TRUE(t.await({30, 0, 6}, 3000, true));
    EXPECT_TRUE(p.running());
}

}  // namespace
