// The interpreter through the real server binary: configuration scripts,
// command-line values, console lines on standard input and `quit`.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "testkit/server_process.h"

using zk::testkit::ServerProcess;
using zk::testkit::WorkFolder;

namespace {

// Tests started with -prompt wait for this line before they send input. The test that starts a map
// from the command line waits for the "Server started" line instead.
const char* kReady = "Dedicated server is ready. Execute your commands via RCon!";

// Only a complete line counts; a longer line that merely contains the text does not.
bool has_line(const std::vector<std::string>& lines, const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

// Sends a marker and waits for it, so that everything sent before has run.
void sync(ServerProcess& p, const std::string& marker = "sync-marker") {
    // Use a different marker for each call within one test, so that an earlier echo cannot be
    // taken for the later one. A failed ASSERT here leaves only this helper; the calling test is
    // marked as failed but runs on.
    p.send_line("echo " + marker);
    ASSERT_TRUE(p.wait_for(marker));
}

TEST(ConsoleE2E, ScriptsRunServerCfgThenAutoexec) {
    WorkFolder dir;
    // Both scripts define the alias `who`, so its answer tells which definition was made last.
    dir.write("sys/server.cfg", "echo server.cfg ran\r\nalias who \"echo server\"\r\n");
    dir.write("sys/autoexec.cfg", "echo autoexec.cfg ran\r\nalias who \"echo autoexec\"\r\n");
    ServerProcess p;
    p.start(dir.path(), {"-prompt", "-offline"});
    ASSERT_TRUE(p.wait_for(kReady));
    auto lines = p.lines();
    auto first = std::find(lines.begin(), lines.end(), "server.cfg ran");
    auto second = std::find(lines.begin(), lines.end(), "autoexec.cfg ran");
    // These checks must come before the comparison: a missing autoexec line would give end(),
    // which lies after every found position, and the order check would pass.
    ASSERT_NE(first, lines.end());
    ASSERT_NE(second, lines.end());
    EXPECT_LT(first, second);
    p.send_line("who");
    EXPECT_TRUE(p.wait_for("autoexec"));
}

TEST(ConsoleE2E, CommandLineMapWinsOverTheConfiguration) {
    WorkFolder dir(true);
    std::filesystem::copy_file(dir.file("maps/zk_outpost.map"), dir.file("maps/de_cmd.map"));
    // Only de_cmd is a copy of a real map. The maps named by the two scripts are one-byte files.
    dir.write("maps/de_cfg.map", "x");
    dir.write("maps/de_auto.map", "x");
    dir.write("sys/server.cfg", "sv_name Config\r\nsv_map de_cfg\r\n");
    dir.write("sys/autoexec.cfg", "sv_map de_auto\r\n");
    ServerProcess p;
    p.start(dir.path(), {"-offline", "-map", "de_cmd", "-port", std::to_string(zk::testkit::free_udp_port())});
    ASSERT_TRUE(p.wait_for("----- Server started -----"));
    p.drain();
    EXPECT_TRUE(has_line(p.lines(), "load map 'de_cmd'")) << "the command line's map is the one started";
    // The started map is written over the map line of the server configuration.
    EXPECT_EQ(dir.read("sys/server.cfg").value_or(""), "sv_name Config\r\nsv_map de_cmd\r\n");
}

TEST(ConsoleE2E, MapWordsFromTheConsole) {
    WorkFolder dir;
    dir.write("maps/de_a.map", "x");
    dir.write("maps/de_b.map", "x");
    dir.write("sys/server.cfg", "sv_map de_a\r\n");
    ServerProcess p;
    p.start(dir.path(), {"-prompt", "-offline"});
    ASSERT_TRUE(p.wait_for(kReady));
    p.send_line("sv_map de_b");  // only kept for the next start
    p.send_line("map de_missing");
    ASSERT_TRUE(p.wait_for("LOAD MAP: 'maps/de_missing.map' does not exist"));
    // The test reads the file itself, so both commands must have run by then. The unchanged
    // content shows that neither sv_map nor a failed map command writes the configuration.
    sync(p, "first");
    EXPECT_EQ(dir.read("sys/server.cfg").value_or(""), "sv_map de_a\r\n");
    p.send_line("changelevel de_b");  // records the map and starts the server on it
    sync(p, "second");
    EXPECT_EQ(dir.read("sys/server.cfg").value_or(""), "sv_map de_b\r\n");
}

TEST(ConsoleE2E, HostileConsoleLinesLeaveTheServerRunning) {
    WorkFolder dir;
    ServerProcess p;
    p.start(dir.path(), {"-prompt", "-offline"});
    ASSERT_TRUE(p.wait_for(kReady));
    p.send_line("nosuchword 1 2");
    ASSERT_TRUE(p.wait_for("ERROR: Unknown command 'nosuchword'. Maybe missing quotes? Reference at "
                           "the command list in the server documentation"));
    p.send_line(std::string(100 * 1024, 'x'));
    // The quote is never closed, yet it must not swallow the next line, which has to define the
    // alias.
    p.send_line("echo \"unbalanced; \x01\x02\x1b");
    // Each level calls the alias twice. If only the deepest call were refused, the second halves
    // would still run, roughly 2^64 calls, so the whole chain has to stop for the later commands
    // to be answered.
    p.send_line("alias loop \"loop; loop\"");
    p.send_line("loop");
    ASSERT_TRUE(p.wait_for("ERROR: commands nested more than 64 levels deep (an alias, script or command file that "
                           "runs itself?) - stopped"));
    p.send_line("exec ../outside.cfg");
    ASSERT_TRUE(p.wait_for("ERROR: exec - path not allowed: '../outside.cfg'"));
    p.send_line("map ../../de_x");
    ASSERT_TRUE(p.wait_for("ERROR: map - map name not allowed: '../../de_x'"));
    sync(p);
    EXPECT_TRUE(p.running());
}

TEST(ConsoleE2E, QuitEndsAtOnceAndKeepsTheLog) {
    WorkFolder dir;
    ServerProcess p;
    p.start(dir.path(), {"-prompt", "-offline"});
    ASSERT_TRUE(p.wait_for(kReady));
    // There is no sync before quit, so the log check below also shows that a line just printed
    // reaches the file before the process ends.
    p.send_line("echo written before quit");
    p.send_line("quit");
    EXPECT_EQ(p.wait_exit(), 0);
    p.drain();
    EXPECT_FALSE(has_line(p.lines(), "!!! Dedicated Server Shutdown !!!"));
    auto logs = dir.list("sys/logs");
    ASSERT_EQ(logs.size(), 1u);
    std::string log = dir.read("sys/logs/" + logs[0]).value_or("");
    EXPECT_NE(log.find("written before quit"), std::string::npos) << log;
}

}  // namespace
