// Both halves of the join in real processes: a hosting server and a second
// server binary started with -join, which joins it as a headless client and
// reports every step on its console.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <string>

#include "testkit/server_process.h"

using zk::testkit::ServerProcess;
using zk::testkit::WorkFolder;

namespace {

using namespace std::chrono_literals;

class ClientJoin : public ::testing::Test {
protected:
    void host(const std::string& cfg = "") {
        server_dir.write("sys/server.cfg", "sv_maxplayers 12\r\n" + cfg);
        port = zk::testkit::free_udp_port();
        server.start(server_dir.path(), {"-offline", "-map", "zk_outpost", "-port", std::to_string(port)});
        ASSERT_TRUE(server.wait_for("----- Server started -----"));
    }
    // The client: its own folder with the same map, the debug lines on, and
    // no standard input.
    void join(const std::string& extra = "") {
        client_dir.write("sys/autoexec.cfg", "debug 1\r\n" + extra);
        client.start(client_dir.path(), {"-offline", "-join", where()});
        client.close_input();
    }
    // The client's output, for failure messages.
    std::string printed() const {
        std::string all;
        for (const auto& l : client.lines()) all += l + "\n";
        return all;
    }
    std::string where() const { return "127.0.0.1:" + std::to_string(port); }
    bool client_printed(const std::string& text) const {
        const auto& l = client.lines();
        return std::any_of(l.begin(), l.end(), [&](const std::string& s) { return s.find(text) != std::string::npos; });
    }

    WorkFolder server_dir{true}, client_dir{true};
    ServerProcess server, client;
    int port = 0;
};

TEST_F(ClientJoin, AHeadlessClientJoinsAndReportsEveryStepInOrder) {
    host();
    join();
    // wait_for reads on from the line it found last, so the order is checked.
    for (const std::string& line :
         {"Connecting to " + where() + "...", std::string("receiving server data ("),
          std::string("receiving player data ("), std::string("receiving hostage data ("),
          std::string("receiving item data ("), std::string("receiving entity states ("),
          std::string("receiving dynamic object data ("), std::string("receiving projectile data ("),
          std::string("receiving dynamic object image data ("), std::string("receiving tween data ("),
          std::string("receiving custom tile data ("), std::string("receiving map cycle data ("),
          std::string("receiving enabled server mods: <no server mods enabled>"),
          std::string("receiving final ACK ("), std::string("switching to ingame mode..."),
          std::string("----- Server joined -----")})
        ASSERT_TRUE(client.wait_for(line, 20s)) << line << "\n" << printed();
    EXPECT_TRUE(server.wait_for("Player is using IP 127.0.0.1:"));
    // The client's folder holds the map it would host, yet it only joined.
    EXPECT_FALSE(client_printed("----- Server started -----"));
    EXPECT_FALSE(client_printed("joindata"));
    EXPECT_FALSE(client_printed("failed to load server settings"));
}

TEST_F(ClientJoin, AMissingMapIsDownloadedAndLogged) {
    host("sv_maptransfer 1\r\n");
    client_dir.remove("maps/zk_outpost.map");
    join();
    ASSERT_TRUE(client.wait_for("----- Server joined -----", 40s)) << printed();
    EXPECT_EQ(client_dir.read("maps/zk_outpost.map"), server_dir.read("maps/zk_outpost.map"));
    auto log = client_dir.read("sys/core/dls.cache");
    ASSERT_TRUE(log);
    ASSERT_GE(log->size(), 2u);
    ASSERT_EQ(log->substr(log->size() - 2), "\r\n");
    std::string last = log->substr(0, log->size() - 2);
    last = last.substr(last.rfind('\n') == std::string::npos ? 0 : last.rfind('\n') + 1);
    ASSERT_GT(last.size(), 11u) << last;
    const std::string date = last.substr(0, 11);
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(date[0])) && date[2] == ' ' && date[6] == ' ') << date;
    EXPECT_EQ(last.substr(11), "maps/zk_outpost.map");
}

TEST_F(ClientJoin, ARefusedJoinShowsItsPageOnTheConsole) {
    server_dir.write("sys/bans.lst", "banip\t\t127.0.0.*\n");
    host();
    join();
    ASSERT_TRUE(client.wait_for("Failed to join " + where(), 20s));
    EXPECT_TRUE(client.wait_for("You are banned from this server!"));
    EXPECT_FALSE(client_printed("----- Server joined -----"));
}

TEST_F(ClientJoin, APasswordPromptGoesToTheConsoleAndThePasswordNever) {
    host("sv_password hush\r\n");
    join();
    ASSERT_TRUE(client.wait_for("Password required", 20s));
    client.kill();
    client.drain(100ms);
    // Started with the right password, the client joins; its password is
    // printed nowhere.
    ServerProcess second;
    client_dir.write("sys/autoexec.cfg", "debug 1\r\n");
    second.start(client_dir.path(), {"-offline", "-join", where(), "-password", "hush"});
    second.close_input();
    ASSERT_TRUE(second.wait_for("----- Server joined -----", 20s));
    second.drain(300ms);
    for (const auto& l : second.lines()) EXPECT_EQ(l.find("hush"), std::string::npos) << l;
}

}  // namespace
