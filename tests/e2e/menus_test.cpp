// The client menus as the server process runs them: a headless join driven
// by its join screen's timers, a spray logo of the wrong size, and browser
// answers reaching an idle server.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "net/udp/test_peer.h"
#include "testkit/server_process.h"

using zk::testkit::ServerProcess;
using zk::testkit::WorkFolder;
using zk::testpeer::Bytes;
using zk::testpeer::Peer;

namespace {

using Clock = std::chrono::steady_clock;

const char* kMenusReady = "Dedicated server is ready. Execute your commands via RCon!";

bool is_join_request(const zk::testpeer::Datagram& d) {
    return d.body.size() >= 2 && d.body[0] == 252 && d.body[1] == 0;
}

// A BMP header of a w x h picture (enough for a picture decoder to size it).
std::string bmp(int w, int h) {
    std::string b = "BM";
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 255));
    };
    u32(54 + static_cast<uint32_t>(w * h * 3));
    u32(0);
    u32(54);
    u32(40);
    u32(static_cast<uint32_t>(w));
    u32(static_cast<uint32_t>(h));
    b += std::string("\x01\x00\x18\x00", 4);
    for (int i = 0; i < 6; ++i) u32(0);
    b += std::string(static_cast<size_t>(w * h * 3), '\x40');
    return b;
}

}  // namespace

// The start-up join waits five seconds on its join screen, then asks the
// server; with nobody answering, the screen's hole punches follow. Frames run
// as console lines arrive, and nothing is drawn.
TEST(Menus, HeadlessJoinRunsItsJoinScreenTimers) {
    WorkFolder dir;
    dir.write("sys/autoexec.cfg", "debug 1\r\n");
    Peer server;
    ServerProcess p;
    const auto start = Clock::now();
    p.start(dir.path(), {"-offline", "-join", "127.0.0.1:" + std::to_string(server.port())});
    std::optional<Clock::time_point> asked;
    while (!asked && Clock::now() - start < std::chrono::seconds(12)) {
        p.send_line("");
        if (auto d = server.recv(50); d && is_join_request(*d)) asked = Clock::now();
    }
    ASSERT_TRUE(asked);
    EXPECT_GE(*asked - start, std::chrono::milliseconds(4900));
    bool punched = false;
    while (!punched && Clock::now() - *asked < std::chrono::seconds(5)) {
        p.send_line("");
        punched = p.wait_for("sending NAT hole punch (1) ...", std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(punched);
    EXPECT_GE(Clock::now() - *asked, std::chrono::milliseconds(1400));
    for (const auto& line : p.lines()) EXPECT_EQ(line.find("FATAL ERROR:"), std::string::npos) << line;
}

TEST(Menus, SprayLogoOfAnotherSizeDoesNotEndTheServer) {
    WorkFolder dir;
    dir.write("logos/big.bmp", bmp(64, 64));
    dir.write("logos/small.bmp", bmp(32, 32));
    ServerProcess p;
    p.start(dir.path(), {"-offline", "-prompt"});
    ASSERT_TRUE(p.wait_for(kMenusReady));
    p.send_line("echo still here");
    ASSERT_TRUE(p.wait_for("still here"));
    for (const auto& line : p.lines()) EXPECT_EQ(line.find("INVALID SPRAYLOGO SIZE!"), std::string::npos) << line;
}

// LAN and internet answers of servers nobody listed: the idle server takes
// none of them and goes on serving its socket.
TEST(Menus, BrowserAnswersFromStrangersAreDropped) {
    WorkFolder dir;
    const int port = zk::testkit::free_udp_port();
    dir.write("sys/server.cfg", "sv_rcon s3cret\r\nsv_hostport " + std::to_string(port) + "\r\n");
    ServerProcess p;
    p.start(dir.path(), {"-offline", "-prompt"});
    ASSERT_TRUE(p.wait_for(kMenusReady));
    const auto to = static_cast<uint16_t>(port);
    Peer stranger;
    const Bytes lan{251, 2, 0x10, 4, 'n', 'a', 'm', 'e', 3, 'm', 'a', 'p', 40, 40, 1, 0};
    // Few enough that the flood guard of the address leaves the admin (on the
    // same address) alone.
    for (int i = 0; i < 20; ++i) {
        stranger.send(to, 1, {}, lan);
        stranger.send(to, 1, {}, {250, 1, 2, 3, 4});
        stranger.send(to, 1, {}, {251, 5, 200, 1, 1, 'x'});
    }
    p.send_line("echo frame");
    ASSERT_TRUE(p.wait_for("frame"));
    Peer admin;
    Bytes rcon{242, 6, 's', '3', 'c', 'r', 'e', 't', 10, 0, 'e', 'c', 'h', 'o', ' ', 'h', 'e', 'l', 'l', 'o'};
    bool answered = false;
    for (int i = 0; i < 10 && !answered; ++i) {
        admin.send(to, static_cast<uint16_t>(1 + 2 * i), {}, rcon);
        p.send_line("echo frame");
        auto d = admin.recv(500);
        if (!d) continue;
        std::string body(d->body.begin(), d->body.end());
        answered = body.find(std::string("h\0e\0l\0l\0o\0", 10)) != std::string::npos;
    }
    EXPECT_TRUE(answered);
    for (const auto& line : p.lines()) EXPECT_EQ(line.find("FATAL ERROR:"), std::string::npos) << line;
}
