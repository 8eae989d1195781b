// Buildings, characters and hostages through the real server: scripts act
// from timers and hooks print what they see; a joined client meets a turret
// and a zombie.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "testkit/join_client.h"
#include "testkit/server_process.h"

using zk::testkit::Bytes;
using zk::testkit::JoinClient;
using zk::testkit::JoinFields;
using zk::testkit::ServerProcess;
using zk::testkit::WorkFolder;

namespace {

using Clock = std::chrono::steady_clock;

void start(ServerProcess& p, const WorkFolder& dir, const std::string& map, uint16_t port) {
    p.start(dir.path(), {"-offline", "-map", map, "-port", std::to_string(port)});
    ASSERT_TRUE(p.wait_for("----- Server started -----"));
}

// Collects what the client receives until every message was seen somewhere
// in a body (or the time is up); which of them were seen.
std::vector<bool> receive_all(JoinClient& c, const std::vector<Bytes>& messages, std::chrono::seconds within) {
    std::vector<bool> seen(messages.size(), false);
    const auto deadline = Clock::now() + within;
    while (Clock::now() < deadline && std::find(seen.begin(), seen.end(), false) != seen.end()) {
        auto body = c.next(200);
        if (!body) continue;
        for (size_t i = 0; i < messages.size(); ++i)
            seen[i] = seen[i] || std::search(body->begin(), body->end(), messages[i].begin(), messages[i].end()) != body->end();
    }
    return seen;
}

TEST(ObjectsBehaviour, AnIdleTurretAsksTheScanHookAboutOnceASecond) {
    WorkFolder dir(true);
    dir.copy_fixture_map("fx_scriptcheck");  // open floor, no objects
    dir.write("sys/server.cfg", "mp_timelimit 0\r\n");
    dir.write("sys/lua/autorun/turret.lua",
              "function scan(id, team, x, y) print('TURRETSCAN ' .. id .. ' ' .. team .. ' ' .. x .. ' ' .. y) end\n"
              "addhook('turretscan', 'scan')\n"
              "function go() parse('spawnobject 8 5 6 0 0 1 0') end\n"
              "timer(300, 'go')\n");
    ServerProcess p;
    start(p, dir, "fx_scriptcheck", static_cast<uint16_t>(zk::testkit::free_udp_port()));
    std::vector<Clock::time_point> seen;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(p.wait_for("TURRETSCAN", std::chrono::seconds(5)));
        seen.push_back(Clock::now());
        EXPECT_EQ(p.lines().back(), "TURRETSCAN 1 1 176 208");
    }
    for (size_t i = 1; i < seen.size(); ++i) {
        const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(seen[i] - seen[i - 1]).count();
        // Just over a second apart; a loaded machine may stretch it.
        EXPECT_GT(gap, 600);
        EXPECT_LT(gap, 2500);
    }
}

TEST(ObjectsBehaviour, ExplosionsHurtAndKillAVulnerableHostage) {
    WorkFolder dir(true);
    dir.copy_fixture_map("fx_hostage");  // a hostage with skin 5 on tile (4, 2)
    dir.write("sys/server.cfg", "mp_timelimit 0\r\nsv_maxplayers 8\r\nmp_vulnerablehostages 1\r\n");
    // The round restarts at once; a joining player sets off two blasts.
    dir.write("sys/lua/autorun/hostage.lua",
              "function hd(p, h, d) print('HOSTAGEDAMAGE ' .. p .. ' ' .. h .. ' ' .. d) end\n"
              "function hk(p, h, d) print('HOSTAGEKILL ' .. p .. ' ' .. h .. ' ' .. d) end\n"
              "addhook('hostagedamage', 'hd')\n"
              "addhook('hostagekill', 'hk')\n"
              "function sr() print('ROUND ' .. #hostage(0, 'table')) end\n"
              "addhook('startround', 'sr')\n"
              "function boom() parse('explosion 144 80 50 30 0') parse('explosion 144 80 50 500 0') end\n"
              "function jn() timer(300, 'boom') end\n"
              "addhook('join', 'jn')\n"
              "function go() parse('restart') end\n"
              "timer(300, 'go')\n");
    const auto port = static_cast<uint16_t>(zk::testkit::free_udp_port());
    ServerProcess p;
    start(p, dir, "fx_hostage", port);
    ASSERT_TRUE(p.wait_for("ROUND 1", std::chrono::seconds(8)));
    JoinClient c(port);
    auto joined = c.join(dir.file("maps/fx_hostage.map"), JoinFields{});
    ASSERT_EQ(joined.code, 0);
    ASSERT_EQ(joined.snapshot.records[2].size(), 1u);
    const Bytes& rec = joined.snapshot.records[2][0];
    EXPECT_EQ(Bytes(rec.begin(), rec.begin() + 4), (Bytes{1, 100, 5, 0}));  // id, health, skin, leader
    c.ready();
    ASSERT_TRUE(p.wait_for("HOSTAGEDAMAGE", std::chrono::seconds(8)));
    EXPECT_EQ(p.lines().back(), "HOSTAGEDAMAGE 0 1 30");
    ASSERT_TRUE(p.wait_for("HOSTAGEDAMAGE"));
    EXPECT_EQ(p.lines().back(), "HOSTAGEDAMAGE 0 1 500");
    ASSERT_TRUE(p.wait_for("HOSTAGEKILL"));
    EXPECT_EQ(p.lines().back(), "HOSTAGEKILL 0 1 500");
    // The player is told of the hurt (70 left) and of the death.
    EXPECT_EQ(receive_all(c, {{29, 1, 3, 70, 0, 0, 0}, {29, 1, 4, 0, 0, 0, 0}}, std::chrono::seconds(3)),
              (std::vector<bool>{true, true}));
    EXPECT_TRUE(p.running());
}

TEST(ObjectsBehaviour, AJoinedPlayerMeetsATurretAndAZombie) {
    WorkFolder dir(true);
    dir.copy_fixture_map("fx_bombsite");  // T spawn on tile (3, 2) in a walled corridor, rows 1 to 3
    dir.write("sys/server.cfg", "mp_timelimit 0\r\nsv_maxplayers 8\r\nmp_postspawn 0\r\n");
    // A CT turret and a zombie come whenever the terrorist spawns (a round
    // start removes the objects of the round before).
    dir.write("sys/lua/autorun/meet.lua",
              "function sp(id) parse('spawnobject 8 8 1 0 0 2 0') parse('spawnnpc 1 6 3 270') end\n"
              "addhook('spawn', 'sp')\n");
    const auto port = static_cast<uint16_t>(zk::testkit::free_udp_port());
    ServerProcess p;
    start(p, dir, "fx_bombsite", port);
    JoinClient c(port);
    auto joined = c.join(dir.file("maps/fx_bombsite.map"), JoinFields{});
    ASSERT_EQ(joined.code, 0);
    c.ready();
    c.send({20, 1, 0});
    const auto me = static_cast<uint8_t>(joined.id);
    // The turret is object 1, the zombie object 2.
    const Bytes target{36, 1, 0, 0, me}, hurt{17, me, 0}, goal{36, 2, 0, 7}, strike{36, 2, 0, 9, me, 0};
    EXPECT_EQ(receive_all(c, {target, hurt, goal, strike}, std::chrono::seconds(15)),
              (std::vector<bool>{true, true, true, true}));
    EXPECT_TRUE(p.running());
}

}  // namespace
