// Game words and script texts through the real binary: a script's parse of
// bad spawn and damage lines answers with the error lines; server texts from
// scripts reach the console.
#include <gtest/gtest.h>

#include <algorithm>

#include "testkit/server_process.h"

using zk::testkit::ServerProcess;
using zk::testkit::WorkFolder;

// Runs autorun scripts in the real server and compares the console with the exact lines expected,
// in order and with nothing between them. Each test waits for the script's closing print, so that
// the earlier lines are already there, then finds the first expected line and compares the run of
// lines from it.
TEST(Items, ScriptCommandsRefuseUnknownTypesPositionsAndDamages) {
    WorkFolder dir(true);
    dir.write("sys/lua/autorun/items.lua",
              "parse('spawnitem 7 1 1')\n"
              "parse('spawnitem ak47 -1 0')\n"
              "parse('mp_wpndmg deagle -5')\n"
              "parse('mp_wpndmg nosuch 5')\n"
              "print('items done')\n");
    ServerProcess p;
    p.start(dir.path(), {"-offline", "-map", "zk_outpost", "-port", std::to_string(zk::testkit::free_udp_port())});
    ASSERT_TRUE(p.wait_for("items done"));
    const auto& lines = p.lines();
    auto at = std::find(lines.begin(), lines.end(), "ERROR: spawnitem - item with type id 7 does not exist!");
    ASSERT_NE(at, lines.end());
    const std::vector<std::string> expected = {
        "ERROR: spawnitem - item with type id 7 does not exist!",
        "ERROR: spawnitem - position is out of map bounds!",
        "ERROR: wpndmg - negative damage values are not allowed!",
        "ERROR: wpndmg - weapon 'nosuch' does not exist!",
        "items done",
    };
    // Without enough lines after the first match, the range built below would run past the end.
    ASSERT_GE(lines.end() - at, static_cast<std::ptrdiff_t>(expected.size()));
    EXPECT_EQ(std::vector<std::string>(at, at + static_cast<std::ptrdiff_t>(expected.size())), expected);
}

TEST(ScriptTexts, ServerTextsReachTheConsole) {
    WorkFolder dir(true);
    dir.write("sys/lua/autorun/msg.lua",
              "function go() msg('hello') msg('centred@C') msg2(5, 'x') print('msg done') end\n"
              "timer(50, 'go')\n");
    ServerProcess p;
    p.start(dir.path(), {"-offline", "-map", "zk_outpost", "-port", std::to_string(zk::testkit::free_udp_port())});
    ASSERT_TRUE(p.wait_for("msg done"));
    const auto& lines = p.lines();
    auto at = std::find(lines.begin(), lines.end(), "hello");
    ASSERT_NE(at, lines.end());
    // The @C ending is cut from the console line, and msg2 to player 5 leaves no line at all, so
    // msg done follows directly.
    const std::vector<std::string> expected = {"hello", "centred", "msg done"};
    ASSERT_GE(lines.end() - at, 3);
    EXPECT_EQ(std::vector<std::string>(at, at + 3), expected);
}
