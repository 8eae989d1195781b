// Strangers talking to the real server binary: list pings, server
// information, remote control and a ban written and read back from the file.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "net/udp/test_peer.h"
#include "testkit/join_client.h"
#include "testkit/server_process.h"

using zk::testkit::ServerProcess;
using zk::testkit::WorkFolder;
using zk::testpeer::Bytes;
using zk::testpeer::Peer;

namespace {

Bytes sstr(const std::string& s) {
    Bytes b{static_cast<uint8_t>(s.size())};
    b.insert(b.end(), s.begin(), s.end());
    return b;
}
Bytes lstr(const std::string& s) {
    Bytes b{static_cast<uint8_t>(s.size() & 0xFF), static_cast<uint8_t>(s.size() >> 8)};
    b.insert(b.end(), s.begin(), s.end());
    return b;
}
Bytes rcon(const std::string& pw, const std::string& cmd) {
    Bytes b{242};
    for (const auto& part : {sstr(pw), lstr(cmd)}) b.insert(b.end(), part.begin(), part.end());
    return b;
}

class NetQueries : public ::testing::Test {
protected:
    void SetUp() override {
        dir.write("sys/server.cfg",
                  "sv_password pw\r\nsv_fow 1\r\nsv_gamemode 2\r\nsv_rcon s3\r\nmp_luaserver server.lua\r\n");
        dir.write("sys/lua/server.lua", "function f() end\naddhook('join', 'f')\n");
        port = server.host(dir.path(), "zk_outpost");
        ASSERT_NE(port, 0);
    }
    WorkFolder dir{true};
    ServerProcess server;
    uint16_t port = 0;
};

TEST_F(NetQueries, ListPingsAndServerInformation) {
    Peer peer;
    peer.send_raw({0x01, 0x00, 0xFA, 0x78, 0x56, 0x34, 0x12}, port);
    auto d = peer.recv(2000);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->id, 1);
    EXPECT_EQ(d->body, (Bytes{0xFA, 0x78, 0x56, 0x34, 0x12}));
    for (int i = 0; i < 30; ++i) peer.send(port, 1, {}, {250, 1, 2, 3, 4});
    size_t answers = 0;
    while (peer.recv(500)) ++answers;
    EXPECT_EQ(answers, 29u);  // 30 in ten seconds, the first included

    Peer browser;
    browser.send(port, 1, {}, {251, 1});
    d = browser.recv(2000);
    ASSERT_TRUE(d);
    ASSERT_GE(d->body.size(), 3u);
    EXPECT_EQ(d->body[0], 251);
    EXPECT_EQ(d->body[1], 1);
    EXPECT_EQ(d->body[2], 101);
    // After the two texts: players, most players, the game mode 2.
    size_t at = 3;
    at += 1 + d->body[at];
    at += 1 + d->body[at];
    ASSERT_GT(d->body.size(), at + 2);
    EXPECT_EQ(d->body[at + 2], 2);
    for (uint8_t mode : {0, 6}) browser.send(port, 1, {}, {251, mode});
    EXPECT_FALSE(browser.recv(500));
}

// A server browser from an address the server has never heard of: the
// game's own information request (a session entry and the LAN marker, 9
// bytes) is answered at once, and so is the detailed player list; asking
// again within a few seconds earns only what the request pays for.
TEST(BrowserQueries, ABrowsersFirstRequestsAreAnswered) {
    WorkFolder dir{true};
    ServerProcess server;
    dir.write("sys/server.cfg", "sv_name " + std::string(30, 'N') + "\r\nsv_maxplayers 16\r\n");
    const uint16_t port = server.host(dir.path(), "zk_outpost");
    ASSERT_NE(port, 0);
    std::vector<std::unique_ptr<zk::testkit::JoinClient>> players;
    for (int i = 0; i < 3; ++i) {
        players.push_back(std::make_unique<zk::testkit::JoinClient>(port, 0x7F000000 | (70 + i)));
        zk::testkit::JoinFields f;
        f.name = std::string(24, 'P') + std::to_string(i);
        ASSERT_EQ(players.back()->join(dir.file("maps/zk_outpost.map"), f).code, 0);
    }
    Peer browser(0x7F000000 | 77);
    browser.send(port, 1, {{3, 1234}}, {251, 1, 0xFA, 0x03});
    auto d = browser.recv(2000);
    ASSERT_TRUE(d);
    ASSERT_GE(d->body.size(), 36u);
    EXPECT_EQ(Bytes(d->body.begin(), d->body.begin() + 2), (Bytes{251, 1}));
    EXPECT_EQ(d->body[3], 30);  // the server's name follows

    Peer lister(0x7F000000 | 78);
    lister.send(port, 1, {}, {251, 5});
    d = lister.recv(2000);
    ASSERT_TRUE(d);
    ASSERT_GE(d->body.size(), 3u);
    EXPECT_EQ(Bytes(d->body.begin(), d->body.begin() + 3), (Bytes{251, 5, 3}));
    std::this_thread::sleep_for(std::chrono::milliseconds(1600));  // past the request guard
    lister.send(port, 1, {}, {251, 5});
    EXPECT_FALSE(lister.recv(1000));
}

// Sixty information requests a second from 120 addresses that asked before,
// each second's sixty at once, and after each burst a browser at an address
// of its own: every browser is answered.
TEST_F(NetQueries, BrowsersAtNewAddressesAreAnsweredUnderAnInformationFlood) {
    using namespace std::chrono_literals;
    auto host = [](int c, int d) { return 0x7F000000 | (10 << 16) | (c << 8) | d; };
    std::vector<std::unique_ptr<Peer>> flood;
    for (int i = 0; i < 120; ++i) {
        flood.push_back(std::make_unique<Peer>(host(0, 1 + i)));
        flood.back()->send(port, 1, {}, {251, 1});
        std::this_thread::sleep_for(15ms);
    }
    std::this_thread::sleep_for(1500ms);  // their own second's answers are spent
    int answered = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (int round = 0; round < 10; ++round) {
        std::this_thread::sleep_until(t0 + round * 1000ms);
        for (int k = 0; k < 60; ++k) flood[static_cast<size_t>((round % 2) * 60 + k)]->send(port, 1, {}, {251, 1});
        Peer browser(host(1, 1 + round));
        browser.send(port, 1, {}, {251, 1});
        auto d = browser.recv(900);
        answered += d && d->body.size() >= 2 && d->body[0] == 251 && d->body[1] == 1 ? 1 : 0;
    }
    EXPECT_EQ(answered, 10);
}

TEST_F(NetQueries, RemoteControlRunsCommandsAndBansReachTheFile) {
    Peer admin;
    admin.send(port, 1, {}, rcon(" s3 ", "banip 1.2.3.4 0 \"cheater\""));
    ASSERT_TRUE(server.wait_for("Parse RCon ext. (127.0.0.1:" + std::to_string(admin.port()) +
                                "): banip 1.2.3.4 0 \"cheater\""));
    server.drain();
    auto file = dir.read("sys/bans.lst");
    ASSERT_TRUE(file);
    EXPECT_NE(file->find("// IP Bans\nbanip\t\t1.2.3.4 0 \"cheater\"\n"), std::string::npos);

    // The ban before was written through to the disk; a busy disk may hold
    // the server for a moment.
    admin.send(port, 1, {}, rcon("s3", "banip 192.168.*"));
    auto d = admin.recv(8000);
    ASSERT_TRUE(d);
    ASSERT_GE(d->body.size(), 5u);
    EXPECT_EQ(Bytes(d->body.begin(), d->body.begin() + 3), (Bytes{240, 0, 3}));

    // A line added by hand is read within five seconds.
    {
        std::ofstream(dir.file("sys/bans.lst"), std::ios::app) << "banip\t\t9.9.9.9\n";
    }
    auto later = std::filesystem::last_write_time(dir.file("sys/bans.lst")) + std::chrono::seconds(2);
    std::filesystem::last_write_time(dir.file("sys/bans.lst"), later);
    EXPECT_TRUE(server.wait_for("'sys\\bans.lst' has been modified outside Zentrik. Reloading bans...",
                                std::chrono::seconds(8)));

    // Without the password: refused, counted, answered.
    Peer stranger;
    stranger.send(port, 1, {}, rcon("no", "quit"));
    d = stranger.recv(2000);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->body, (Bytes{242, 1, '4', 0, 0}));
    EXPECT_TRUE(server.running());
}

// Log forwarding sends every console line to the address the operator
// added, however many lines come at once, though that address sends nothing.
TEST(LogForwarding, EveryLineReachesTheLogAddress) {
    WorkFolder dir(true);
    Peer log;
    dir.write("sys/server.cfg", "logaddress_add 127.0.0.1:" + std::to_string(log.port()) + "\r\n");
    dir.write("sys/lua/autorun/lines.lua",
              "function many() for i = 1, 40 do print('forwarded line ' .. i .. ' ' .. string.rep('x', 60)) end end\n"
              "timer(500, 'many')\n");
    ServerProcess server;
    ASSERT_NE(server.host(dir.path(), "zk_outpost"), 0);
    const std::string text = "forwarded line ";
    int lines = 0;
    while (auto d = log.recv(1500)) {
        const std::string body(d->body.begin(), d->body.end());
        for (size_t at = body.find(text); at != std::string::npos; at = body.find(text, at + 1)) ++lines;
    }
    EXPECT_EQ(lines, 40);
}

}  // namespace
