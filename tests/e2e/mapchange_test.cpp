// A map change in the real binary: the hook, the change lines, the new start,
// the statistics written back in their current version, and the wait for the
// joined clients to answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "testkit/join_client.h"
#include "testkit/server_process.h"

using zk::testkit::ServerProcess;
using zk::testkit::WorkFolder;

namespace {

int index_from(const std::vector<std::string>& lines, const std::string& text, int from = 0) {
    auto it = std::find(lines.begin() + from, lines.end(), text);
    return it == lines.end() ? -1 : static_cast<int>(it - lines.begin());
}

std::string le32(uint32_t v) {
    std::string out;
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return out;
}

}  // namespace

TEST(MapChange, ChangesMapRunsTheHookAndSavesStatisticsAsSteam) {
    WorkFolder dir(true);
    // An account in the oldest file version: id 42, 7 score, 6 kills, 5 deaths, 99 s.
    dir.write("sys/stats/userstats.dat",
              "userstats alpha\r\nOld\r\n" + le32(42) + le32(7) + le32(6) + le32(5) + le32(99));
    // One change only: the script runs again on the new map.
    dir.write("sys/lua/autorun/change.lua",
              "addhook('mapchange', 'onchange')\n"
              "function onchange(m) print('mapchange hook ' .. m) end\n"
              "function go() local f = io.open('changed', 'r') if f then f:close() return end\n"
              "  io.open('changed', 'w'):close() parse('map zk_outpost') end\n"
              "timer(100, 'go')\n");
    ServerProcess p;
    ASSERT_NE(p.host(dir.path(), "zk_outpost"), 0);
    ASSERT_TRUE(p.wait_for("----- Mapchange -----"));
    ASSERT_TRUE(p.wait_for("----- Server started -----"));
    const auto& lines = p.lines();
    const int hook = index_from(lines, "mapchange hook zk_outpost");
    const int change = index_from(lines, "----- Mapchange -----");
    ASSERT_GE(hook, 0);
    EXPECT_GT(change, hook);
    EXPECT_GT(index_from(lines, "----- Server started -----", change), change);
    const std::string steam = std::string("userstats steam\r\nOld\r\n") + '\0' + le32(42) + le32(0) + le32(7) +
                              le32(6) + le32(5) + le32(0) + le32(0) + le32(99);
    EXPECT_EQ(dir.read("sys/stats/userstats.dat").value_or(""), steam);
}

// The files offered to joiners are made afresh at every start, also without
// sys/servertransfer.lst: what a script offered on the last map is not
// offered twice.
TEST(MapChange, EveryStartOffersItsFilesAfresh) {
    WorkFolder dir(true);
    dir.write("sys/server.cfg", "debug 1\r\n");
    dir.write("gfx/offered.png", "picture");
    dir.write("sys/lua/autorun/offer.lua",
              "addfiletransfer('gfx/offered.png')\n"
              "function go() local f = io.open('changed', 'r') if f then f:close() return end\n"
              "  io.open('changed', 'w'):close() parse('map zk_outpost') end\n"
              "timer(100, 'go')\n");
    ASSERT_FALSE(dir.exists("sys/servertransfer.lst"));
    ServerProcess p;
    ASSERT_NE(p.host(dir.path(), "zk_outpost"), 0);
    ASSERT_TRUE(p.wait_for("----- Mapchange -----"));
    ASSERT_TRUE(p.wait_for("----- Server started -----"));
    p.drain();
    const auto& lines = p.lines();
    const auto count = [&](const std::string& text) { return std::count(lines.begin(), lines.end(), text); };
    EXPECT_EQ(count("adding transfer file: gfx/offered.png"), 2);
    EXPECT_EQ(count("ignoring duplicate transfer file: gfx/offered.png"), 0);
}

namespace {

// A joined client sees a map change begin with [239][1]; the server waits for
// its answer. The map names itself in the console at every start.
class JoinedMapChange : public ::testing::Test {
protected:
    void SetUp() override {
        dir.write("sys/server.cfg", "sv_maxplayers 4\r\nsv_rcon secret\r\nmp_luaserver server.lua\r\n");
        dir.write("sys/lua/server.lua",
                  "print('hosting ' .. map('name'))\n"
                  "function l(id, reason) print('leave ' .. id .. ' ' .. reason) end\naddhook('leave', 'l')\n");
        dir.write("maps/zk_copy.map", dir.read("maps/zk_outpost.map").value_or(""));
        dir.write("maps/zk_third.map", dir.read("maps/zk_outpost.map").value_or(""));
        port = static_cast<uint16_t>(zk::testkit::free_udp_port());
        server.start(dir.path(), {"-offline", "-map", "zk_outpost", "-port", std::to_string(port)});
        ASSERT_TRUE(server.wait_for("hosting zk_outpost"));
        client = std::make_unique<zk::testkit::JoinClient>(port);
        ASSERT_EQ(client->join(dir.file("maps/zk_outpost.map")).code, 0);
        client->rcon("secret", "map zk_copy");
        ASSERT_TRUE(client->await({239, 1}));
    }

    int count(const std::string& text) const {
        const auto& lines = server.lines();
        return static_cast<int>(std::count(lines.begin(), lines.end(), text));
    }

    WorkFolder dir{true};
    ServerProcess server;
    uint16_t port = 0;
    std::unique_ptr<zk::testkit::JoinClient> client;
};

// Everybody ready: the players leave with the map-change reason at once.
TEST_F(JoinedMapChange, AReadyClientLetsTheChangeGoAhead) {
    client->send({239, 2});
    ASSERT_TRUE(server.wait_for("leave 1 20"));
    ASSERT_TRUE(server.wait_for("hosting zk_copy"));
    EXPECT_GT(index_from(server.lines(), "hosting zk_copy"), index_from(server.lines(), "----- Mapchange -----"));
}

// A client that never answers holds the change only until the wait runs out;
// a second map command meanwhile is ignored, so the first map is hosted.
TEST_F(JoinedMapChange, ASilentClientIsLeftBehindAndASecondChangeWaits) {
    client->rcon("secret", "map zk_third");
    ASSERT_TRUE(server.wait_for("hosting zk_copy", std::chrono::seconds(15)));
    EXPECT_EQ(count("----- Mapchange -----"), 1);
    EXPECT_EQ(count("hosting zk_third"), 0);
    EXPECT_EQ(count("leave 1 20"), 0);
}

}  // namespace
