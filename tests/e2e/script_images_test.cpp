// Script images and tweens through the real binary: a joined player is told
// as a script makes them, and a later joiner finds the image and the running
// tween, with the time it has left, in the snapshot.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "testkit/join_client.h"
#include "testkit/server_process.h"

using zk::testkit::Bytes;
using zk::testkit::JoinClient;
using zk::testkit::Reader;
using zk::testkit::ServerProcess;
using zk::testkit::WorkFolder;

namespace {

TEST(ScriptImages, PlayersAndLateJoinersSeeImagesAndTweens) {
    WorkFolder dir(true);
    dir.write("sys/server.cfg", "sv_maxplayers 8\r\nsv_rcon pw\r\ndebuglog 1\r\n");
    // A remote line naming "makeimage" makes the image, once.
    dir.write("sys/lua/autorun/image.lua",
              "function onlog(line)\n"
              "  if not made and string.find(line, 'makeimage', 1, true) then\n"
              "    made = true\n"
              "    local id = image('gfx/x.png', 100, 200, 1)\n"
              "    tween_move(id, 60000, 300, 400)\n"
              "  end\n"
              "end\n"
              "addhook('log', 'onlog')\n");
    ServerProcess p;
    const auto port = p.host(dir.path(), "zk_outpost");
    ASSERT_NE(port, 0);
    JoinClient a(port);
    ASSERT_EQ(a.join(dir.file("maps/zk_outpost.map")).code, 0);

    a.rcon("pw", "makeimage");
    const Bytes created = {51, 0, 9, 'g', 'f', 'x', '/', 'x', '.', 'p', 'n', 'g', 1, 0, 0x64, 0x80, 0xC8, 0x80, 1, 0};
    auto made = a.await(created, 3000, true);
    ASSERT_TRUE(made);
    // The tween follows in the same packet.
    const Bytes after(made->bytes().begin() + static_cast<std::ptrdiff_t>(made->pos()), made->bytes().end());
    const Bytes moved = {0x36, 0, 201, 0, 0x60, 0xEA, 0, 0, 0x2C, 0x81, 0x90, 0x81};
    EXPECT_NE(std::search(after.begin(), after.end(), moved.begin(), moved.end()), after.end());

    JoinClient late(port);
    zk::testkit::JoinFields f;
    f.name = "Late";
    auto joined = late.join(dir.file("maps/zk_outpost.map"), f);
    ASSERT_EQ(joined.code, 0);
    const auto& s = joined.snapshot;
    EXPECT_EQ(s.chunks.at(7), (std::vector<int>{1, 0}));
    ASSERT_EQ(s.chunks.at(8), (std::vector<int>{1, 0}));
    Reader image(s.raw.at(7));
    EXPECT_EQ(image.u16(), 1);
    EXPECT_EQ(image.sstr(), "gfx/x.png");
    Reader running(s.raw.at(8));
    EXPECT_EQ(running.u8(), 0);
    EXPECT_EQ(running.u16(), 201);
    const int left = running.i32();
    EXPECT_GT(left, 50000);
    EXPECT_LE(left, 60000);
    EXPECT_EQ(running.u16(), 300 + 32768);
}

// A hundred images made in one script call are more than one datagram holds:
// every one of them still reaches the joined player.
TEST(ScriptImages, ImagesBeyondOneDatagramAllArrive) {
    WorkFolder dir(true);
    dir.write("sys/server.cfg", "sv_maxplayers 8\r\nsv_rcon pw\r\ndebuglog 1\r\n");
    dir.write("sys/lua/autorun/image.lua",
              "function onlog(line)\n"
              "  if not made and string.find(line, 'makeimages', 1, true) then\n"
              "    made = true\n"
              "    for i = 1, 100 do image('gfx/hud_x.png', i, 200, 1) end\n"
              "  end\n"
              "end\n"
              "addhook('log', 'onlog')\n");
    ServerProcess p;
    const auto port = p.host(dir.path(), "zk_outpost");
    ASSERT_NE(port, 0);
    JoinClient a(port);
    ASSERT_EQ(a.join(dir.file("maps/zk_outpost.map")).code, 0);

    a.rcon("pw", "makeimages");
    const Bytes path = {13, 'g', 'f', 'x', '/', 'h', 'u', 'd', '_', 'x', '.', 'p', 'n', 'g'};
    int seen = 0;
    for (const Bytes& body : a.drain(1500))
        for (auto at = body.begin(); (at = std::search(at, body.end(), path.begin(), path.end())) != body.end(); ++at)
            ++seen;
    EXPECT_EQ(seen, 100);
    p.drain();
    for (const auto& line : p.lines()) EXPECT_EQ(line.find("refused (at most"), std::string::npos) << line;
}

}  // namespace
