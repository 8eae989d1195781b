// Start-up loads the options: sys/more.cfg runs before the server configuration.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "testkit/server_process.h"

using zk::testkit::ServerProcess;
using zk::testkit::WorkFolder;

namespace {

// Both tests wait for this line before they look at anything; by then the start-up output they
// check is in the server's collected lines.
const char* kOptionsReady = "Dedicated server is ready. Execute your commands via RCon!";

// Joins the lines of every file in sys/logs, in the order the folder lists them; a file that
// cannot be read counts as empty. The carriage return is cut from each line because the callers
// compare whole lines.
std::vector<std::string> log_lines(const WorkFolder& dir) {
    std::vector<std::string> lines;
    for (const auto& name : dir.list("sys/logs")) {
        std::istringstream in(dir.read("sys/logs/" + name).value_or(""));
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
        }
    }
    return lines;
}

}  // namespace

TEST(OptionsStartup, MoreFileValuesTakeEffectBeforeTheServerConfiguration) {
    WorkFolder dir;
    // The more-options file switches the log stamps off: what the server
    // configuration and the console print afterwards is logged unstamped.
    dir.write("sys/more.cfg", "// Zentrik More Options\r\nlogstamp 0\r\n");
    dir.write("sys/server.cfg", "echo server configuration ran\r\n");
    ServerProcess p;
    p.start(dir.path(), {"-prompt", "-offline"});
    ASSERT_TRUE(p.wait_for(kOptionsReady));
    // A successful load is silent, whereas the failure message would name the file.
    for (const auto& line : p.lines()) EXPECT_EQ(line.find("more.cfg"), std::string::npos) << line;
    p.send_line("echo marker after start-up");
    p.send_line("quit");
    EXPECT_EQ(p.wait_exit(), 0);
    // The logs are read only after the process has exited, so nothing is still being written to
    // them.
    auto lines = log_lines(dir);
    ASSERT_FALSE(lines.empty());
    auto banner = std::find_if(lines.begin(), lines.end(),
                               [](const std::string& l) { return l.find("Game Version") != std::string::npos; });
    ASSERT_NE(banner, lines.end());
    // Searching backwards from position 0 can match only at the very start, so 0 means the line
    // opens with a stamp's bracket.
    EXPECT_EQ(banner->rfind("[", 0), 0u) << *banner;  // the banner came before the option
    // These compare whole lines, so a stamp in front of either text would make the search fail.
    // Finding the first one shows that the option was in force before the server configuration
    // ran.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "server configuration ran"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "marker after start-up"), lines.end());
}

TEST(OptionsStartup, MissingMoreFileIsReported) {
    WorkFolder dir;
    dir.remove("sys/more.cfg");
    ServerProcess p;
    p.start(dir.path(), {"-prompt", "-offline"});
    ASSERT_TRUE(p.wait_for(kOptionsReady));
    const auto& lines = p.lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "ERROR: failed to load 'sys/more.cfg'"), lines.end());
    EXPECT_EQ(dir.exists("sys/more.cfg"), false);  // loading never writes the file
}
