// The in-game windows and the flash relay in the real binary: page words
// while hosting, the server information across a language change, and
// flash-bang reports between joined test clients.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testkit/join_client.h"
#include "testkit/server_process.h"

using zk::testkit::Bytes;
using zk::testkit::JoinClient;
using zk::testkit::holds;
using zk::testkit::JoinFields;
using zk::testkit::ServerProcess;
using zk::testkit::WorkFolder;

namespace {

// Hosts a real server and looks at what it prints and what it sends to joined test clients. Each
// test calls start() itself, so that it can first write files the server reads as it comes up; no
// client can be made before start() has set the port. join() gives 0 for a refused join, which is
// why the tests ask for an id above 0. The rcon commands rely on the password that start() writes.
class HostedHud : public ::testing::Test {
protected:
    void start() {
        dir.write("sys/server.cfg", "sv_rcon pw\r\nsv_maxplayers 8\r\n");
        dir.write("bots/Standard AI.lua", "");
        port = server.host(dir.path(), "zk_outpost");
        ASSERT_NE(port, 0);
    }
    int join(JoinClient& c, const std::string& name) {
        JoinFields f;
        f.name = name;
        auto j = c.join(dir.file("maps/zk_outpost.map"), f);
        c.ready();
        return j.code == 0 ? j.id : 0;
    }
    // Everything a joiner receives up to the quiet after its snapshot.
    std::vector<Bytes> joiner_sees(const std::string& name) {
        JoinClient c(port);
        EXPECT_GT(join(c, name), 0);
        // The text looked for may come during the join or after it, so both parts are kept.
        std::vector<Bytes> all = c.skipped();
        for (auto& b : c.drain(500)) all.push_back(std::move(b));
        return all;
    }

    // Declared before the server and so destroyed after it: the process object goes before the
    // folder it runs in.
    WorkFolder dir{true};
    ServerProcess server;
    uint16_t port = 0;
};

TEST_F(HostedHud, PageWordsPrintNothingWhileHosting) {
    start();
    JoinClient admin(port);
    ASSERT_GT(join(admin, "Admin"), 0);
    admin.drain(300);
    ASSERT_TRUE(server.wait_for("Admin is using IP"));
    server.drain();
    // Counted after the join's own lines have been read, so that only what the words below print
    // is judged.
    const size_t before = server.lines().size();
    for (const char* word : {"votemenu", "chooseteam", "buy", "radio1", "echo end"}) admin.rcon("pw", word);
    ASSERT_TRUE(server.wait_for_match([](const std::string& line) { return line == "end"; }));
    for (size_t i = before; i < server.lines().size(); ++i) {
        const std::string& line = server.lines()[i];
        EXPECT_TRUE(line.rfind("Parse RCon", 0) == 0 || line == "end") << line;
    }
    EXPECT_TRUE(server.running());
}

TEST_F(HostedHud, TheServerInformationSurvivesALanguageChange) {
    dir.write("sys/serverinfo.txt", "Welcome\nRules\n");
    start();
    // The text travels as 16-bit characters, low byte first, after its length: 7, 0 for the seven
    // letters of Welcome.
    const Bytes first_line{240, 0, 51, 7, 0, 'W', 0, 'e', 0, 'l', 0, 'c', 0, 'o', 0, 'm', 0, 'e', 0};
    EXPECT_TRUE(holds(joiner_sees("First"), first_line));
    JoinClient admin(port);
    ASSERT_GT(join(admin, "Admin"), 0);
    admin.rcon("pw", "language EN-English");
    admin.rcon("pw", "echo switched");
    ASSERT_TRUE(server.wait_for_match([](const std::string& line) { return line == "switched"; }));
    EXPECT_TRUE(holds(joiner_sees("Second"), first_line));
}

TEST_F(HostedHud, FlashReportsReachWatchingPlayersOnly) {
    start();
    JoinClient a(port), s(port), stranger(port);
    const int ida = join(a, "Anna");
    ASSERT_GT(ida, 0);
    ASSERT_GT(join(s, "Sam"), 0);
    a.drain(300);
    s.drain(300);

    // Both are spectators, who watch: each receives the report.
    a.send({60, 200});
    const Bytes relay{60, static_cast<uint8_t>(ida), 200};
    EXPECT_TRUE(holds(s.drain(500), relay));
    EXPECT_TRUE(holds(a.drain(100), relay));

    // From an address that is no player, nothing is passed on.
    stranger.send({60, 100});
    // The value 100 differs from the 200 sent before, so a late copy of the first report can't be
    // taken for this one.
    const auto later = s.drain(500);
    for (uint8_t id : {0, 1, 2, 3}) EXPECT_FALSE(holds(later, Bytes{60, id, 100}));
}

}  // namespace
