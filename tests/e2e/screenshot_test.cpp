// The screenshot words of the real binary: one refusal line per request, and
// nothing else from the client code while a game is hosted.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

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
