// The key-binding and window words of the real binary: an invalid key name
// gets its one red line, valid binds are silent and never fire.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testkit/server_process.h"

using zk::testkit::ServerProcess;
using zk::testkit::WorkFolder;

TEST(GuiWords, BindAnswersOnlyInvalidKeys) {
    WorkFolder dir;
    ServerProcess p;
    p.start(dir.path(), {"-prompt", "-offline"});
    ASSERT_TRUE(p.wait_for("Dedicated server is ready. Execute your commands via RCon!"));
    const size_t before = p.lines().size();
    for (const char* line : {"bind foo \"say x\"", "bind \"\" x", "bind A x", "bind a x", "bind KP_ENTER x",
                             "bind Shift x", "bind mwheeldown quit", "bind F1 \"\"", "unbindall",
                             "bind mouse1 quit", "console", "console", "clear", "echo end"})
        p.send_line(line);
    ASSERT_TRUE(p.wait_for("end"));
    std::vector<std::string> after(p.lines().begin() + static_cast<long>(before), p.lines().end());
    EXPECT_EQ(after, (std::vector<std::string>{"BIND: Can't bind! Invalid key 'foo'!",
                                               "BIND: Can't bind! Invalid key ''!", "end"}));
    EXPECT_TRUE(p.running());
}
