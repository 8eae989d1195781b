// The client-only menu words in the real binary: on a hosting server the
// buy, team, radio, controller and menu-music words print nothing and send
// nothing to the joined players.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testkit/join_client.h"
#include "testkit/server_process.h"

using zk::testkit::Bytes;
using zk::testkit::JoinClient;
using zk::testkit::JoinFields;
using zk::testkit::ServerProcess;
using zk::testkit::WorkFolder;

namespace {

size_t count(const std::vector<Bytes>& bodies, const Bytes& part) {
    size_t n = 0;
    for (const auto& b : bodies)
        for (auto it = b.begin(); (it = std::search(it, b.end(), part.begin(), part.end())) != b.end(); ++it) ++n;
    return n;
}

int join(JoinClient& c, WorkFolder& dir, const std::string& name) {
    JoinFields f;
    f.name = name;
    auto j = c.join(dir.file("maps/zk_outpost.map"), f);
    c.ready();
    return j.code == 0 ? j.id : 0;
}

TEST(ClientMenus, MenuWordsAreSilentWhileHosting) {
    WorkFolder dir{true};
    dir.write("sys/server.cfg", "sv_rcon pw\r\nsv_maxplayers 8\r\n");
    dir.write("bots/Standard AI.lua", "");
    ServerProcess server;
    const auto port = server.host(dir.path(), "zk_outpost");
    ASSERT_NE(port, 0);
    JoinClient admin(port), watcher(port);
    ASSERT_GT(join(admin, dir, "Admin"), 0);
    ASSERT_GT(join(watcher, dir, "Watcher"), 0);
    ASSERT_TRUE(server.wait_for("Watcher is using IP"));
    admin.drain(300);
    watcher.drain(300);
    server.drain();
    const size_t before = server.lines().size();
    for (const char* word : {"buy", "buyequip", "chooseteam", "radio1", "controller 0", "controller 1",
                             "menumusic 0", "menumusic 1", "echo end"})
        admin.rcon("pw", word);
    ASSERT_TRUE(server.wait_for_match([](const std::string& line) { return line == "end"; }));
    for (size_t i = before; i < server.lines().size(); ++i) {
        const std::string& line = server.lines()[i];
        EXPECT_TRUE(line.rfind("Parse RCon", 0) == 0 || line == "end") << line;
    }
    // The only console line the admin hears back is the echo.
    const auto answers = admin.drain(500);
    EXPECT_EQ(count(answers, Bytes{240, 0, 3}), 1u);
    EXPECT_EQ(count(answers, Bytes{240, 0, 3, 3, 0, 'e', 0, 'n', 0, 'd', 0}), 1u);
    // Nobody else hears a text, a radio message or a team change.
    const auto heard = watcher.drain(500);
    EXPECT_EQ(count(heard, Bytes{240, 0}), 0u);
    EXPECT_TRUE(server.running());
}

}  // namespace
