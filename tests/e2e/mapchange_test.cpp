// A map change in the real binary: the hook, the change lines, the new start
// and the statistics written back in their current version.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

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
    p.start(dir.path(), {"-offline", "-map", "zk_outpost", "-port", std::to_string(zk::testkit::free_udp_port())});
    ASSERT_TRUE(p.wait_for("----- Server started -----"));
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
