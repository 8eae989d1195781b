// Movement through the real binary with two test clients on a walled
// corridor: reported moves reach the other player, a report that went too
// far is cut short and corrected, and a fake speeder is kicked.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "testkit/join_client.h"
#include "testkit/server_process.h"

using zk::testkit::Bytes;
using zk::testkit::JoinClient;
using zk::testkit::ServerProcess;
using zk::testkit::WorkFolder;
using zk::testkit::Writer;

namespace {

class Movement : public ::testing::Test {
protected:
    // A (T) spawned at (80, 80) and B (CT) at (272, 80), the round running.
    void enter_both(const std::string& cfg) {
        dir.copy_fixture_map("fx_corridor");
        dir.write("sys/server.cfg",
                  "mp_timelimit 0\r\nsv_maxplayers 8\r\nmp_postspawn 0\r\nmp_freezetime 0\r\n" + cfg);
        port = server.host(dir.path(), "fx_corridor");
        ASSERT_NE(port, 0);
        a = std::make_unique<JoinClient>(port);
        b = std::make_unique<JoinClient>(port);
        a_id = enter(*a, "A", 1);
        b_id = enter(*b, "B", 2);
        ASSERT_TRUE(b->await({22, 4, 2}, 8000, true));
        a->drain(100);
        b->drain(100);
    }
    int enter(JoinClient& c, const std::string& name, uint8_t team) {
        auto joined = c.enter(dir.file("maps/fx_corridor.map"), name, team);
        EXPECT_EQ(joined.code, 0);
        return joined.id;
    }
    // A's report, unreliable as a client sends it.
    void report(const Bytes& message) { a->send(message, false); }
    Bytes about_a(uint8_t msg) const { return {msg, static_cast<uint8_t>(a_id)}; }

    WorkFolder dir{true};
    ServerProcess server;
    uint16_t port = 0;
    std::unique_ptr<JoinClient> a, b;
    int a_id = 0, b_id = 0;
};

TEST_F(Movement, EachPlayerSeesTheOtherMoveAndTurn) {
    enter_both("");
    struct Case {
        Bytes report;
        Bytes seen;
    } cases[] = {
        {Writer().u8(10).u16(90).u16(80), Writer().u8(10).u8(0).u16(90).u16(80)},
        {Writer().u8(11).u16(100).u16(80), Writer().u8(11).u8(0).u16(100).u16(80)},
        {Writer().u8(12).u16(16384), Writer().u8(12).u8(0).u16(16384)},
        {Writer().u8(13).u16(110).u16(70).u16(49152), Writer().u8(13).u8(0).u16(110).u16(70).u16(49152)},
        {Writer().u8(14).u16(120).u16(70).u16(32768), Writer().u8(14).u8(0).u16(120).u16(70).u16(32768)},
        {Writer().u8(71).u16(130).u16(80).u16(16384).u8(128), Writer().u8(13).u8(0).u16(130).u16(80).u16(16384)},
    };
    for (auto& c : cases) {
        c.seen[1] = static_cast<uint8_t>(a_id);
        SCOPED_TRACE(int(c.report[0]));
        report(c.report);
        EXPECT_TRUE(b->await(c.seen, 3000, true));
    }
    // A report into the corridor's wall moves nobody.
    report(Writer().u8(10).u16(130).u16(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    report(Writer().u8(10).u16(140).u16(80));
    EXPECT_TRUE(b->await(Writer().u8(10).u8(static_cast<uint8_t>(a_id)).u16(140).u16(80), 3000, true));
    for (const auto& body : b->skipped()) {
        const Bytes wall = Writer().u8(10).u8(static_cast<uint8_t>(a_id)).u16(130).u16(10);
        EXPECT_EQ(std::search(body.begin(), body.end(), wall.begin(), wall.end()), body.end());
    }
}

TEST_F(Movement, AReportThatWentTooFarIsCutShortAndCorrected) {
    enter_both("mp_trace 3\r\n");
    // Corrections reach a client at most every two seconds from his join.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    report(Writer().u8(10).u16(84).u16(80));
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    report(Writer().u8(10).u16(184).u16(80));
    auto correction = a->await(about_a(10), 3000, true);
    ASSERT_TRUE(correction);
    const int x = correction->u16();
    EXPECT_GT(x, 84);
    EXPECT_LT(x, 184);
    EXPECT_EQ(correction->u16(), 80);
    // B sees him where the server put him.
    EXPECT_TRUE(b->await(Writer().u8(10).u8(static_cast<uint8_t>(a_id)).u16(static_cast<uint16_t>(x)).u16(80), 3000, true));
}

TEST_F(Movement, AFakeSpeederIsKicked) {
    enter_both("mp_antispeeder 2\r\n");
    const Bytes kicked{253, static_cast<uint8_t>(a_id), 15};
    bool seen = false;
    for (int i = 0; i < 150 && !seen; ++i) {
        // Back and forth between tiles 3 and 7, far more than 40 ms allow.
        report(Writer().u8(10).u16(i % 2 ? 230 : 100).u16(80));
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        if (i % 10 == 9) seen = b->await(kicked, 1, true).has_value();
    }
    EXPECT_TRUE(seen || b->await(kicked, 3000, true));
    EXPECT_TRUE(server.wait_for("Speedhack detected (speed)! A (ID: "));
}

}  // namespace
