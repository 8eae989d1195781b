// Script platforms, objects and controllers through the real binary: a
// joined player is told of each with message 85, a platform driven into a
// wall calls the collision hooks, the operator's car is built, and a round
// restart switches everything off.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "testkit/join_client.h"
#include "testkit/server_process.h"

using zk::testkit::Bytes;
using zk::testkit::JoinClient;
using zk::testkit::Reader;
using zk::testkit::ServerProcess;
using zk::testkit::WorkFolder;

namespace {

bool has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(PhysicsPlatforms, JoinedPlayersAreToldAndCollisionsReachScripts) {
    WorkFolder dir(true);
    dir.write("sys/server.cfg", "sv_physics 1\r\nmp_timelimit 0\r\nsv_maxplayers 8\r\nsv_rcon pw\r\ndebuglog 1\r\n");
    // At load: two platforms, refusals, then both destroyed again. Remote
    // lines naming a word make things for the joined player to see.
    dir.write("sys/lua/autorun/platforms.lua",
              "local a = physics_platform_rectangle(320, 320, 0, 64, 32)\n"
              "local b = physics_platform_rectangle(420, 320, 0, 64, 32)\n"
              "print('IDS ' .. a .. ' ' .. b .. ' ' .. table.concat(physics(0, 'platforms'), ','))\n"
              "print('MASS0 ' .. tostring(physics_setmass(a, 0)))\n"
              "print('TRIANGLE ' .. physics_platform_polygon(0, 0, 0, '0,0,30,0,0,30'))\n"
              "physics_destroy(physics(0, 'platforms')[3])\n"
              "physics_destroy(a) physics_destroy(b)\n"
              "function oncol(x, y) if not col then col = true print('COLLISION ' .. x .. ' ' .. y) end end\n"
              "function onhit(x, y, d) if not hit then hit = true print('HIT ' .. x .. ' ' .. y .. ' ' .. tostring(d > 100)) end end\n"
              "addhook('oncollision', 'oncol') addhook('oncollisionhit', 'onhit')\n"
              "function onlog(line)\n"
              "  if string.find(line, 'makeplatform', 1, true) and not p then\n"
              "    p = physics_platform_rectangle(100.7, 50.2, 0.5, 64.9, 32.1)\n"
              "    print('MADE ' .. p)\n"
              "    physics_setforce(p, -900, 0)\n"
              "  elseif string.find(line, 'makeobject', 1, true) and not o then\n"
              "    o = physics_object_rectangle(0, 0, 45.9, 10, 10)\n"
              "    physics_setattribute(o, 'property', 300)\n"
              "  elseif string.find(line, 'checkrestart', 1, true) then\n"
              "    print('AFTER ' .. tostring(physics_setforce(p, 1, 0)))\n"
              "  end\n"
              "end\n"
              "addhook('log', 'onlog')\n");
    const auto port = static_cast<uint16_t>(zk::testkit::free_udp_port());
    ServerProcess s;
    s.start(dir.path(), {"-offline", "-map", "zk_outpost", "-port", std::to_string(port)});
    ASSERT_TRUE(s.wait_for("TRIANGLE"));
    EXPECT_TRUE(has(s.lines(), "IDS 33 34 33,34"));
    EXPECT_TRUE(has(s.lines(), "MASS0 false"));
    EXPECT_TRUE(has(s.lines(), "TRIANGLE 35"));

    JoinClient c(port);
    ASSERT_EQ(c.join(dir.file("maps/zk_outpost.map")).code, 0);

    c.rcon("pw", "makeplatform");
    // Its moment, then the 16 corners of the 64 x 32 outline (four on each
    // side) around the centre, as offset coordinates.
    auto platform = c.await({85, 0, 1, 0x0A, 0x80, 0xD8, 0x7F, 0x5B, 0x00, 0x55, 0x55, 0xD5, 0x43, 16, 0}, 3000, true);
    ASSERT_TRUE(platform);
    int wide = 0, high = 0;
    for (int k = 0; k < 16; ++k) {
        wide = std::max(wide, std::abs(platform->u16() - 32678));
        high = std::max(high, std::abs(platform->u16() - 32678));
    }
    EXPECT_EQ(wide, 32);
    EXPECT_EQ(high, 16);
    ASSERT_TRUE(s.wait_for("MADE 33"));
    ASSERT_TRUE(s.wait_for("COLLISION 33 0"));
    ASSERT_TRUE(s.wait_for("HIT 33 0 true"));

    c.rcon("pw", "makeobject");
    auto object = c.await({85, 2, 1, 0xA6, 0x7F, 0xA6, 0x7F, 0xA3, 0x20, 0, 0}, 3000, true);
    ASSERT_TRUE(object);
    // Its property follows, 300 cut to its low byte, in the same packet.
    const Bytes property = {85, 20, 6, 1, 0, 44};
    const Bytes after(object->bytes().begin() + static_cast<std::ptrdiff_t>(object->pos()), object->bytes().end());
    EXPECT_NE(std::search(after.begin(), after.end(), property.begin(), property.end()), after.end());

    c.rcon("pw", "phys_spawnvehicle 1 600 600 0");
    EXPECT_TRUE(c.await({85, 1, 1}, 3000, true));

    c.rcon("pw", "restart");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    c.rcon("pw", "checkrestart");
    ASSERT_TRUE(s.wait_for("AFTER false"));
    for (const auto& line : s.lines()) EXPECT_EQ(line.find("FATAL ERROR"), std::string::npos) << line;
}

TEST(PhysicsPlatforms, WithPhysicsOffTheCarIsRefusedWithALine) {
    WorkFolder dir(true);
    dir.write("sys/server.cfg", "mp_timelimit 0\r\nsv_rcon pw\r\n");
    ServerProcess s;
    const auto port = s.host(dir.path(), "zk_outpost");
    ASSERT_NE(port, 0);
    JoinClient c(port);
    c.rcon("pw", "phys_spawnvehicle 1 100 100 0");
    EXPECT_TRUE(s.wait_for("Physics Error: API call without initialization (phys_spawnvehicle)"));
}

}  // namespace
