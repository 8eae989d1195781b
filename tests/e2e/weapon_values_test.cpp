// Weapon value files and HUD text tweens through the real binary: the file's
// errors at start, reloading it from a script and from the console, the bank
// a joiner receives in the snapshot and again with message 69, and a HUD text
// move on the wire.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/bank_compress.h"
#include "testkit/join_client.h"
#include "testkit/server_process.h"

using zk::testkit::Bytes;
using zk::testkit::JoinClient;
using zk::testkit::ServerProcess;
using zk::testkit::WorkFolder;

namespace {

// Kept in the order sys/weapons.cfg triggers them: weapon=50, then weapon=100, then colour=red.
// The test compares whole sequences, so reordering either list alone breaks it.
const std::vector<std::string> kFileErrors = {
    "ERROR: weapons.cfg - can only define values for primary/secondary weapons (ID 50)",
    "ERROR: weapons.cfg - invalid weapon ID (ID 100)",
    "ERROR: weapons.cfg - unknown key: colour",
};

// Sizes are checked after unpacking, so the expected count does not depend on how well the values
// compress.
size_t plain_size(const Bytes& packed) { return zk::UncompressBank(zk::Bank(packed)).size(); }

TEST(WeaponValues, TheFileIsReadAtStartAndOnCommand) {
    WorkFolder dir(true);
    dir.write("sys/weapons.cfg", "weapon=30\r\nfiredelay=5\r\nweapon=50\r\nweapon=100\r\ncolour=red\r\n");
    // Text id 200 is one past the last valid id, 199, so the move must fail. The closing print
    // tells the test that both commands have run.
    dir.write("sys/lua/autorun/cfg.lua",
              "parse('loadweaponcfg')\nparse('hudtxtmove 0 200 1000 1 1')\nprint('cfg done')\n");
    ServerProcess p;
    p.start(dir.path(), {"-offline", "-map", "zk_outpost", "-port", std::to_string(zk::testkit::free_udp_port())});
    ASSERT_TRUE(p.wait_for("cfg done"));
    const auto& lines = p.lines();
    auto at = std::find(lines.begin(), lines.end(), kFileErrors[0]);
    ASSERT_NE(at, lines.end());
    // The three errors are expected twice, once from the read at start and once from the script's
    // reload, which still ends with its loaded message.
    std::vector<std::string> want = kFileErrors;
    want.insert(want.end(), kFileErrors.begin(), kFileErrors.end());
    want.push_back("weapon config loaded");
    want.push_back("ERROR: hudtxtmove - text id out of bounds (0-199 expected)!");
    want.push_back("cfg done");
    std::vector<std::string> got;
    // Keeps only lines that exactly match an expected one, so unrelated server output between them
    // is ignored while a missing, repeated or misplaced message still fails the comparison.
    for (; at != lines.end(); ++at)
        if (std::find(want.begin(), want.end(), *at) != want.end()) got.push_back(*at);
    EXPECT_EQ(got, want);
}

TEST(WeaponValues, TheConsoleRefusesWithoutAGame) {
    WorkFolder dir(true);
    ServerProcess p;
    // No -map is given, so the prompt accepts the command while no game is running.
    p.start(dir.path(), {"-prompt", "-offline"});
    ASSERT_TRUE(p.wait_for("Dedicated server is ready"));
    p.send_line("loadweaponcfg");
    EXPECT_TRUE(p.wait_for("ERROR: can only load weapon config in-game as server"));
    p.send_line("quit");
    p.wait_exit();
}

TEST(WeaponValues, AJoinerReceivesTheBankAndHudTextMoves) {
    WorkFolder dir(true);
    dir.write("sys/server.cfg", "sv_maxplayers 8\r\nsv_rcon pw\r\n");
    ServerProcess p;
    const auto port = p.host(dir.path(), "zk_outpost");
    ASSERT_NE(port, 0);
    JoinClient c(port);
    auto joined = c.join(dir.file("maps/zk_outpost.map"));
    ASSERT_EQ(joined.code, 0);
    EXPECT_EQ(plain_size(joined.snapshot.weapon_data), 170u);

    c.rcon("pw", "loadweaponcfg");
    auto bank = c.await({69});  // at the start of a packet of its own
    ASSERT_TRUE(bank);
    const Bytes packed = bank->bank();
    // Nothing edits the weapon values between joining and reloading, so the packed bytes must
    // match the snapshot's exactly.
    EXPECT_EQ(packed, joined.snapshot.weapon_data);
    EXPECT_EQ(plain_size(packed), 170u);

    c.rcon("pw", "hudtxtmove 0 5 1000 100 200");
    // The duration 1000 travels as E8 03 00 00, low byte first; 100 and 200 become 64 80 and C8
    // 80, each with 0x8000 added.
    EXPECT_TRUE(c.await({0x36, 0x00, 0xC3, 0x00, 0xE8, 0x03, 0x00, 0x00, 0x64, 0x80, 0xC8, 0x80}, 3000, true));
}

}  // namespace
