// Blasts, effects, tiles, the background, team scores and live settings in
// the real binary: remote commands of a joined player change them and every
// joined player receives the change; a blast by command breaks a breakable
// wall and runs the script's "break" hook.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "testkit/join_client.h"
#include "testkit/server_process.h"

using zk::testkit::Bytes;
using zk::testkit::JoinClient;
using zk::testkit::holds;
using zk::testkit::ServerProcess;
using zk::testkit::WorkFolder;

namespace {

TEST(WorldLook, RemoteCommandsReachEveryJoinedPlayer) {
    WorkFolder dir(true);
    dir.write("sys/server.cfg", "mp_timelimit 0\r\nsv_maxplayers 8\r\nsv_rcon pw\r\n");
    ServerProcess p;
    const auto port = p.host(dir.path(), "zk_outpost");
    ASSERT_NE(port, 0);
    JoinClient admin(port), other(port);
    ASSERT_EQ(admin.join(dir.file("maps/zk_outpost.map")).code, 0);
    zk::testkit::JoinFields f;
    f.name = "Other";
    ASSERT_EQ(other.join(dir.file("maps/zk_outpost.map"), f).code, 0);

    struct Case {
        const char* command;
        Bytes message;
    } cases[] = {
        {"mp_roundtime 3", {237, 4, 3, 0, 0, 0}},
        {"sv_name Foo", {237, 1, 3, 'F', 'o', 'o'}},
        {"sv_friendlyfire 1", {237, 18, 1, 0, 0, 0}},
        {"effect fire 100 100 500 10", {48, 6, 0x64, 0x80, 0x64, 0x80, 100, 0, 10, 0}},
        {"explosion 300 200 50 10 0", {48, 1, 0x2C, 0x81, 0xC8, 0x80, 50, 0, 0, 0}},
        {"settile 5 5 3 0 255 255 255 0 bottom 2", {62, 5, 0, 5, 0, 3, 0, 255, 255, 255, 0, 12}},
        {"setbackground missing.png", {66, 1, 11, 'm', 'i', 's', 's', 'i', 'n', 'g', '.', 'p', 'n', 'g'}},
        {"setteamscores 70000 -1", {64, 0xFF, 0xFF, 0, 0}},
    };
    for (const auto& c : cases) admin.rcon("pw", c.command);
    for (JoinClient* client : {&admin, &other}) {
        std::vector<Bytes> bodies;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        auto all = [&] {
            return std::all_of(std::begin(cases), std::end(cases), [&](const Case& c) { return holds(bodies, c.message); });
        };
        while (!all() && std::chrono::steady_clock::now() < until)
            if (auto b = client->next(50)) bodies.push_back(*b);
        for (const auto& c : cases) EXPECT_TRUE(holds(bodies, c.message)) << c.command;
    }
    EXPECT_TRUE(p.wait_for("friendly fire ENABLED"));
    EXPECT_TRUE(p.running());
}

TEST(WorldLook, ABlastByCommandBreaksAWallAndRunsTheBreakHook) {
    WorkFolder dir;
    dir.copy_fixture_map("fx_round");  // a breakable wall of health 50 on tile (6, 3)
    dir.write("sys/server.cfg", "mp_timelimit 0\r\n");
    dir.write("sys/lua/autorun/blast.lua",
              "addhook('break', 'onbreak')\n"
              "function onbreak(x, y, p) print('BREAK ' .. x .. ' ' .. y .. ' ' .. p) end\n"
              "function boom() parse('explosion 208 112 64 40 0') parse('explosion 208 112 64 40 0') end\n"
              "timer(100, 'boom')\n");
    ServerProcess p;
    p.start(dir.path(), {"-offline", "-map", "fx_round", "-port", std::to_string(zk::testkit::free_udp_port())});
    ASSERT_TRUE(p.wait_for("BREAK 6 3 0"));
    p.drain();
    // The first blast left 10 health, the second broke it once.
    EXPECT_EQ(std::count(p.lines().begin(), p.lines().end(), "BREAK 6 3 0"), 1);
    EXPECT_TRUE(p.running());
}

}  // namespace
