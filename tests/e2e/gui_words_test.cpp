// The key-binding and window words of the real binary: an invalid key name
// gets its one red line, valid binds are silent and never fire.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testkit/join_client.h"
#include "testkit/server_process.h"

using zk::testkit::ServerProcess;
using zk::testkit::WorkFolder;

TEST(GuiWords, BindAnswersOnlyInvalidKeys) {
    WorkFolder dir;
    ServerProcess p;
    p.start(dir.path(), {"-prompt", "-offline"});
    ASSERT_TRUE(p.wait_for("Dedicated server is ready. Execute your commands via RCon!"));
    // Taken after the ready line, so the startup output stays out of the comparison below.
    const size_t before = p.lines().size();
    for (const char* line : {"bind foo \"say x\"", "bind \"\" x", "bind A x", "bind a x", "bind KP_ENTER x",
                             "bind Shift x", "bind mwheeldown quit", "bind F1 \"\"", "unbindall",
                             "bind mouse1 quit", "console", "console", "clear", "echo end"})
        p.send_line(line);
    // The echo is sent last, so its line marks that the words before it have been handled.
    ASSERT_TRUE(p.wait_for("end"));
    std::vector<std::string> after(p.lines().begin() + static_cast<long>(before), p.lines().end());
    // The whole list is compared, so a line from any valid bind, unbindall, console or clear would
    // fail the test, as would a changed order.
    EXPECT_EQ(after, (std::vector<std::string>{"BIND: Can't bind! Invalid key 'foo'!",
                                               "BIND: Can't bind! Invalid key ''!", "end"}));
    // Two of the binds carry quit; a process still alive shows that binding did not run it.
    EXPECT_TRUE(p.running());
}

namespace {

using zk::testkit::Bytes;
using zk::testkit::JoinClient;

// Count first, then the code units, each low byte first: u"1" becomes 1, 0, 49, 0.
Bytes wide(const std::u16string& text) {
    Bytes b{static_cast<uint8_t>(text.size()), static_cast<uint8_t>(text.size() >> 8)};
    for (char16_t c : text) {
        b.push_back(static_cast<uint8_t>(c));
        b.push_back(static_cast<uint8_t>(c >> 8));
    }
    return b;
}

Bytes info_message(uint8_t kind, const std::u16string& text) {
    Bytes b{240, 0, kind};
    const Bytes t = wide(text);
    b.insert(b.end(), t.begin(), t.end());
    return b;
}

class HostedGui : public ::testing::Test {
protected:
    // Files the server should find at startup must be written before this call. It returns void
    // because ASSERT_NE needs that.
    void start() {
        dir.write("bots/Standard AI.lua", "");
        port = server.host(dir.path(), "zk_outpost");
        ASSERT_NE(port, 0);
    }
    // Everything a fresh joiner receives after its snapshot, in one run.
    Bytes after_join() {
        // The bodies are joined end to end so that a sequence spread over several of them can
        // still be found. EXPECT_EQ is used since ASSERT_EQ cannot stand in a function that
        // returns a value.
        JoinClient c(port);
        auto joined = c.join(dir.file("maps/zk_outpost.map"));
        EXPECT_EQ(joined.code, 0);
        Bytes all;
        for (const auto& b : c.skipped()) all.insert(all.end(), b.begin(), b.end());
        for (const auto& b : c.drain(500)) all.insert(all.end(), b.begin(), b.end());
        return all;
    }
    static bool holds(const Bytes& all, const Bytes& part) {
        return std::search(all.begin(), all.end(), part.begin(), part.end()) != all.end();
    }

    // Declared before the server: members are destroyed in reverse order, so the folder outlives
    // the process object using it.
    WorkFolder dir{true};
    ServerProcess server;
    uint16_t port = 0;
};

TEST_F(HostedGui, JoinersReceiveTheServerInformationLines) {
    // The literal is split after \xA9 because a hex escape would otherwise swallow the digits that
    // follow.
    dir.write("sys/serverinfo.txt", "Welcome\n\xA9" "255000000Rules\n\nBye\n");
    start();
    // One unbroken run is expected: kind 50 with "1", four lines of kind 51, kind 50 with "2". The
    // blank line travels as an empty text, 240, 0, 51, 0, 0, and the final newline adds no fifth
    // line.
    Bytes want = info_message(50, u"1");
    for (const std::u16string& line : {std::u16string(u"Welcome"), std::u16string(u"\u00A9255000000Rules"),
                                       std::u16string(), std::u16string(u"Bye")}) {
        const Bytes m = info_message(51, line);
        want.insert(want.end(), m.begin(), m.end());
    }
    const Bytes end = info_message(50, u"2");
    want.insert(want.end(), end.begin(), end.end());
    EXPECT_TRUE(holds(after_join(), want));
}

TEST_F(HostedGui, NoServerInformationWithoutTheFile) {
    start();
    // Without a text the prefix matches both the opening and the closing message.
    EXPECT_FALSE(holds(after_join(), Bytes{240, 0, 50}));
}

TEST_F(HostedGui, LanguageChangesRebuildTheWindowsWhileHosting) {
    dir.write("sys/language/AA-One.txt", "0001=Konsole\r\n");
    dir.write("sys/language/BB-Two.txt", "0001=Console two\r\n");
    // Odd calls pick AA-One and even ones BB-Two, so each call switches language and the 20th ends
    // on BB-Two before printing.
    dir.write("sys/lua/autorun/swap.lua",
              "n = 0\nfunction swap()\n n = n + 1\n if n % 2 == 1 then parse('language AA-One') "
              "else parse('language BB-Two') end\n if n == 20 then print('swapped '..n) end\nend\n"
              "timer(20, 'swap', '', 20)\n");
    start();
    ASSERT_TRUE(server.wait_for("swapped 20", std::chrono::seconds(20)));
    EXPECT_FALSE(holds(after_join(), Bytes{240, 0, 50}));  // still answering joins
    for (const auto& line : server.lines()) {
        EXPECT_EQ(line.find("FATAL ERROR:"), std::string::npos) << line;
        EXPECT_EQ(line.find("does not exist"), std::string::npos) << line;
    }
}

}  // namespace
