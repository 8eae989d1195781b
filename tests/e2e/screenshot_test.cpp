// The screenshot words of the real binary: one refusal line per request, and
// nothing else from the client code while a game is hosted.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "net/udp/test_peer.h"
#include "testkit/server_process.h"

using zk::testkit::ServerProcess;
using zk::testkit::WorkFolder;

namespace {

const std::string kRefusal = "ERROR: Dedicated server can't take screenshots!";

}  // namespace

TEST(Screenshot, EachWordTypedWhileIdlePrintsOneLine) {
    WorkFolder dir;
    ServerProcess p;
    p.start(dir.path(), {"-prompt", "-offline"});
    ASSERT_TRUE(p.wait_for("Dedicated server is ready. Execute your commands via RCon!"));
    const size_t before = p.lines().size();
    p.send_line("screenshot");
    p.send_line("snapshot");
    p.send_line("echo end");
    ASSERT_TRUE(p.wait_for("end"));
    std::vector<std::string> after(p.lines().begin() + static_cast<long>(before), p.lines().end());
    EXPECT_EQ(after, (std::vector<std::string>{kRefusal, kRefusal, "end"}));
}

TEST(Screenshot, EachRequestWhileHostingPrintsOneLineAndTheFramesNothingElse) {
    WorkFolder dir(true);
    dir.write("bots/Standard AI.lua", "");
    dir.write("sys/lua/autorun/shots.lua",
              // Each timer starts the next, so the requests land in different
              // frames even when the first frames are slow.
              "function a() parse('screenshot') timer(300, 'b') end\n"
              "function b() parse('snapshot') timer(400, 'c') end\n"
              "function c() print('done') end\ntimer(200, 'a')\n");
    ServerProcess p;
    p.start(dir.path(), {"-offline", "-map", "zk_outpost", "-port", std::to_string(zk::testkit::free_udp_port())});
    ASSERT_TRUE(p.wait_for("done"));
    // The timers may fire before the start line is out on a slow machine, so
    // the refusals are counted over everything and the frames after the start
    // must print nothing but them and the script's last line.
    const auto& lines = p.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), kRefusal), 2);
    auto started = std::find(lines.begin(), lines.end(), "----- Server started -----");
    ASSERT_NE(started, lines.end());
    std::vector<std::string> after;
    for (auto it = started + 1; it != lines.end(); ++it)
        if (*it != kRefusal) after.push_back(*it);
    EXPECT_EQ(after, (std::vector<std::string>{"done"}));
    EXPECT_TRUE(p.running());
}

// A remote caller gets the refusal in his answer, as he gets every other
// error line.
TEST(Screenshot, ARemoteRequestIsAnsweredWithTheRefusal) {
    WorkFolder dir(true);
    const int port = zk::testkit::free_udp_port();
    dir.write("sys/server.cfg", "sv_maxplayers 8\r\nsv_rcon s3cret\r\n");
    ServerProcess p;
    p.start(dir.path(), {"-offline", "-map", "zk_outpost", "-port", std::to_string(port)});
    ASSERT_TRUE(p.wait_for("----- Server started -----"));
    zk::testpeer::Peer admin;
    const std::string cmd = "screenshot";
    zk::testpeer::Bytes rcon{242, 6, 's', '3', 'c', 'r', 'e', 't', static_cast<uint8_t>(cmd.size()), 0};
    rcon.insert(rcon.end(), cmd.begin(), cmd.end());
    admin.send(static_cast<uint16_t>(port), 1, {}, rcon);
    // The answer travels as 16-bit characters.
    std::string wide;
    for (char c : std::string("can't take screenshots")) wide += {c, '\0'};
    bool answered = false;
    for (int i = 0; i < 10 && !answered; ++i) {
        auto d = admin.recv(500);
        if (d) answered = std::string(d->body.begin(), d->body.end()).find(wide) != std::string::npos;
    }
    EXPECT_TRUE(answered);
}
