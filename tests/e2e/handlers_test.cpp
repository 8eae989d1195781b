// A joined player's own actions through the real binary, seen by another
// test client: team choice and spawn, fire, suicide and the respawn request
// with its delay; refused forms change nothing.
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
using zk::testkit::holds;
using zk::testkit::JoinFields;
using zk::testkit::ServerProcess;
using zk::testkit::WorkFolder;

namespace {

class Handlers : public ::testing::Test {
protected:
    void SetUp() override {
        dir.write("sys/server.cfg",
                  "sv_gamemode 1\r\nmp_respawndelay 5\r\nmp_timelimit 0\r\nsv_maxplayers 8\r\n"
                  "mp_luaserver server.lua\r\n");
        dir.write("sys/lua/server.lua",
                  "function at(id) print('attack '..id) end\naddhook('attack', 'at')\n"
                  "function di(v, k) print('die '..v..' '..k) end\naddhook('die', 'di')\n");
        port = server.host(dir.path(), "zk_outpost");
        ASSERT_NE(port, 0);
    }
    int enter(JoinClient& c, const std::string& name) {
        JoinFields f;
        f.name = name;
        auto joined = c.join(dir.file("maps/zk_outpost.map"), f);
        EXPECT_EQ(joined.code, 0);
        c.ready();
        return joined.id;
    }
    // A player in a team of a respawning mode asks to be spawned until his
    // respawn delay has passed and `watcher` sees the spawn.
    static bool spawn(JoinClient& c, int id, JoinClient& watcher) {
        for (int i = 0; i < 16; ++i) {
            c.send({39});
            if (watcher.await(id_msg(21, id), 500, true)) return true;
        }
        return false;
    }
    static Bytes id_msg(uint8_t msg, int id) { return {msg, static_cast<uint8_t>(id)}; }

    WorkFolder dir{true};
    ServerProcess server;
    uint16_t port = 0;
};

TEST_F(Handlers, APlayersActionsReachTheOther) {
    JoinClient a(port), b(port), spectator(port);
    const int a_id = enter(a, "A");
    const int b_id = enter(b, "B");
    const int s_id = enter(spectator, "S");
    b.send({20, 2, 0});
    ASSERT_TRUE(spawn(b, b_id, b));
    a.send({20, 1, 0});
    ASSERT_TRUE(b.await({20, static_cast<uint8_t>(a_id), 1}, 3000, true));
    ASSERT_TRUE(spawn(a, a_id, b));

    // Fire with spread index 0 reaches B as index 1, and the attack hook runs.
    a.send({7, 0});
    ASSERT_TRUE(b.await({7, static_cast<uint8_t>(a_id), 1}, 3000, true));
    EXPECT_TRUE(server.wait_for("attack " + std::to_string(a_id)));
    // A reload of the fired pistol and a switch to the knife reach B as they were asked.
    a.send({16, 1});
    EXPECT_TRUE(b.await({16, static_cast<uint8_t>(a_id), 1}, 3000, true));
    a.send({9, 50, 255});
    EXPECT_TRUE(b.await({9, static_cast<uint8_t>(a_id), 50, 0}, 3000, true));

    // A suicide with a body is the server's form: it and what follows are dropped.
    a.send({19, 1, 19});
    // A spectator's suicide kills nobody.
    spectator.send({19});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(holds(b.drain(300), id_msg(19, a_id)));

    a.send({19});
    ASSERT_TRUE(b.await(id_msg(19, a_id), 3000, true));
    const auto died = std::chrono::steady_clock::now();
    EXPECT_TRUE(server.wait_for("die " + std::to_string(a_id) + " 0"));

    // Two seconds after the death the request is early; after five it spawns A.
    std::this_thread::sleep_until(died + std::chrono::seconds(2));
    a.send({39});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(holds(b.drain(200), id_msg(21, a_id)));
    std::this_thread::sleep_until(died + std::chrono::milliseconds(5300));
    a.send({39});
    ASSERT_TRUE(b.await(id_msg(21, a_id), 3000, true));
    for (const auto& line : server.lines()) EXPECT_EQ(line.rfind("die " + std::to_string(s_id), 0), std::string::npos);
}

TEST_F(Handlers, ShortBodiesAndStrangersAreRefused) {
    JoinClient a(port), b(port), stranger(port);
    const int a_id = enter(a, "A");
    enter(b, "B");
    a.send({20, 1, 0});
    ASSERT_TRUE(spawn(a, a_id, b));
    b.drain(300);
    // A weapon switch one byte short; a suicide with a body, which drops the
    // fire behind it.
    a.send({9, 50});
    a.send({19, 1, 7, 0});
    // Fire from an address that is no player.
    stranger.send({7, 0});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto seen = b.drain(300);
    EXPECT_FALSE(holds(seen, {7, static_cast<uint8_t>(a_id)}));
    EXPECT_FALSE(holds(seen, {9, static_cast<uint8_t>(a_id)}));
    EXPECT_FALSE(holds(seen, {19, static_cast<uint8_t>(a_id)}));
}

}  // namespace
