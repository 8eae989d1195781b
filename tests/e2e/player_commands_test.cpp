// The operator words for players, HUD texts and the world through the real
// binary: without a game they only consume their arguments; while hosting,
// remote control runs them and two joined test clients see what they send.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "testkit/join_client.h"
#include "testkit/server_process.h"

using zk::testkit::Bytes;
using zk::testkit::JoinClient;
using zk::testkit::holds;
using zk::testkit::ServerProcess;
using zk::testkit::WorkFolder;

namespace {

// A server text as message 240 carries it: 16-bit units, low byte first.
Bytes wide(const std::string& s) {
    // Each character becomes its own code and a zero high byte, so "Hi" gives 48 00 69 00 in hex.
    // No length or terminator is added, which lets holds() find the text inside a longer message.
    Bytes out;
    for (char c : s) out.insert(out.end(), {static_cast<uint8_t>(c), 0});
    return out;
}

TEST(PlayerCommandsIdle, WordsOnlyConsumeTheirArgumentsWithoutAGame) {
    WorkFolder dir;
    ServerProcess p;
    p.start(dir.path(), {"-prompt", "-offline"});
    ASSERT_TRUE(p.wait_for("Dedicated server is ready. Execute your commands via RCon!"));
    // The startup output is read first, so that `before` marks the end of it and the final loop
    // judges only what the words cause.
    p.drain();
    const size_t before = p.lines().size();
    // The echo must stay last: its "done" shows that the words sent before it have been consumed.
    for (const char* line :
         {"setarmor 1 300", "setrank 1 17", "sethealth 1 0", "setname 1 Zed 1", "setpos 1 -32 0", "setweapon 1 0",
          "setammo 1 30 1 1", "equip 1 55", "strip 1 0", "slap nobody", "deathslap nobody",
          "customkill 0 Lightning 1", "maket nobody", "makespec nobody", "spawnplayer 3 0 0", "flashplayer 0 150",
          "shake 1 50", "lastinv", "weapon 30", "hudtxt 200 hello 0 0 0", "hudtxt2 3 1 hi 0 0 0", "hudtxtclear 0",
          "shoot 1 2 3.5", "damagetile 1 1 50", "trigger a,b", "triggerposition 1 1", "bot_freeze 0",
          "bot_add", "bot_add_t", "bot_add_ct", "bot_kill", "bot_remove", "bot_remove_t", "bot_remove_ct",
          "bot_remove_all", "echo done"})
        p.send_line(line);
    ASSERT_TRUE(p.wait_for_match([](const std::string& line) { return line == "done"; }));
    // Any other line, such as an error or a complaint about an unknown word, fails the test.
    for (size_t i = before; i < p.lines().size(); ++i) EXPECT_EQ(p.lines()[i], "done");
}

class HostedCommands : public ::testing::Test {
protected:
    void SetUp() override {
        dir.write("sys/server.cfg", "mp_timelimit 0\r\nsv_maxplayers 8\r\nsv_rcon pw\r\nmp_postspawn 0\r\n");
        // The trigger hook returns 1 for 'stop' so that a test can see a list of triggers cut
        // short. The log hook answers only the line 'report', so `echo report` is how a test asks
        // for health and supply values.
        dir.write("sys/lua/autorun/watch.lua",
                  "function ontrigger(name, cmd) print('TRIGGER ' .. name .. ' ' .. tostring(cmd))\n"
                  "  if name == 'stop' then return 1 end end\n"
                  "addhook('trigger', 'ontrigger')\n"
                  "function onlog(line) if line ~= 'report' then return end\n"
                  "  for _, id in ipairs(player(0, 'table')) do\n"
                  "    print('HEALTH ' .. player(id, 'name') .. ' ' .. player(id, 'health')) end\n"
                  "  print('SUPPLY ' .. game('mp_supply_items')) end\n"
                  "addhook('log', 'onlog')\n");
        // An empty bot script stands here from the start; WorldWords later replaces it with one
        // that raises an error.
        dir.write("bots/Standard AI.lua", "");
        port = server.host(dir.path(), "zk_outpost");
        ASSERT_NE(port, 0);
        a = std::make_unique<JoinClient>(port);
        b = std::make_unique<JoinClient>(port);
        ida = enter(*a, "Anna", 1);
        idb = enter(*b, "Ben", 2);
        ASSERT_TRUE(b->await({22, 4, 2}, 8000, true));
        // Traffic from joining is read away, so that a later check does not meet a message older
        // than its command.
        a->drain(200);
        b->drain(200);
    }
    // This also runs when an assertion in SetUp failed, when the clients may still be null, so it
    // touches only the server.
    void TearDown() override {
        if (HasFailure())
            for (const auto& l : server.lines()) std::printf("| %s\n", l.c_str());
    }
    // The check is an EXPECT because ASSERT cannot be used in a function that returns a value;
    // after a failed join the id is still passed on.
    int enter(JoinClient& c, const std::string& name, uint8_t team) {
        auto joined = c.enter(dir.file("maps/zk_outpost.map"), name, team);
        EXPECT_EQ(joined.code, 0);
        return joined.id;
    }
    // Runs a line by remote control and waits until the server printed `mark`
    // after it.
    void command(const std::string& line) {
        // The counter is static and so shared by the tests of one process: "sync 1", "sync 2" and
        // so on never repeat, and an old echo cannot end a new wait. The ASSERT leaves only this
        // helper, not the test that called it.
        static int n = 0;
        const std::string mark = "sync " + std::to_string(++n);
        a->rcon("pw", line);
        a->rcon("pw", "echo " + mark);
        ASSERT_TRUE(server.wait_for_match([&](const std::string& l) { return l == mark; })) << line;
    }
    // Compares whole lines already collected and does not wait, so call it after command().
    bool printed(const std::string& line) const {
        return std::find(server.lines().begin(), server.lines().end(), line) != server.lines().end();
    }
    // The ids are ints, and a braced Bytes list does not accept a narrowing int; these casts make
    // them usable there.
    uint8_t A() const { return static_cast<uint8_t>(ida); }
    uint8_t B() const { return static_cast<uint8_t>(idb); }

    // Members are destroyed in reverse order: the clients go first, then the server, and the
    // folder it works in last.
    WorkFolder dir{true};
    ServerProcess server;
    uint16_t port = 0;
    std::unique_ptr<JoinClient> a, b;
    int ida = 0, idb = 0;
};

TEST_F(HostedCommands, PlayersSeeTheirValuesChange) {
    // 300 arrives as 255 and -5 as 0, so the value is held to 0..255 at both ends.
    a->rcon("pw", "setarmor " + std::to_string(idb) + " 300");
    EXPECT_TRUE(a->await({42, B(), 3, 255, 0}, 3000, true));
    a->rcon("pw", "setarmor " + std::to_string(idb) + " -5");
    EXPECT_TRUE(b->await({42, B(), 3, 0, 0}, 3000, true));
    a->rcon("pw", "setrank " + std::to_string(ida) + " 18");
    // Waiting for the valid 17 gives a point by which an accepted 18 would have arrived, so
    // looking through the skipped messages afterwards is conclusive.
    a->rcon("pw", "setrank " + std::to_string(ida) + " 17");
    EXPECT_TRUE(a->await({42, A(), 11, 17, 0}, 3000, true));
    EXPECT_FALSE(holds(a->skipped(), {42, A(), 11, 18}));
    a->rcon("pw", "setmoney " + std::to_string(ida) + " 1234");
    // 1234 is 0x04D2, sent low byte first.
    EXPECT_TRUE(a->await({42, A(), 2, 0xD2, 0x04}, 3000, true));

    a->rcon("pw", "flashplayer 0 150");
    // The 150 asked for arrives as 100, and player 0 addresses both clients.
    const Bytes flash{48, 5, 0x00, 0x80, 0x00, 0x80, 100, 0, 0, 0};
    EXPECT_TRUE(a->await(flash, 3000, true));
    EXPECT_TRUE(b->await(flash, 3000, true));
    command("shake " + std::to_string(ida) + " 50");
    EXPECT_TRUE(a->await({48, 2, 0x00, 0x80, 0x00, 0x80, A(), 0, 50, 0}, 3000, true));
    // The shake names one player, so the other must receive none.
    EXPECT_FALSE(holds(b->drain(300), {48, 2}));

    command("setpos " + std::to_string(ida) + " -32 0");
    EXPECT_TRUE(printed("ERROR: setpos - position is out of map bounds!"));
    command("setweapon " + std::to_string(ida) + " 0");
    EXPECT_TRUE(printed("ERROR: setweapon - item with type id 0 does not exist!"));
    command("equip " + std::to_string(ida) + " 55");
    EXPECT_TRUE(printed("ERROR: equip - cannot equip 55 - Bomb (this would lead to problems)!"));
}

TEST_F(HostedCommands, SlapsAndCustomKills) {
    command("slap nobody");
    EXPECT_TRUE(printed("Player 'nobody' not found."));
    command("slap Ben");
    EXPECT_TRUE(a->await(wide("Ben has been slapped"), 3000, true));
    // The log hook prints the health that one slap leaves.
    command("echo report");
    EXPECT_TRUE(printed("HEALTH Ben 90"));

    // The kill text starts with two-digit ids, so victim 2 with killer 0 gives "0002Lightning".
    const std::string victim = (idb < 10 ? "0" : "") + std::to_string(idb);
    command("customkill 0 \"Lightning\" " + std::to_string(idb));
    const auto seen = a->drain(300);
    EXPECT_TRUE(holds(seen, wide("00" + victim + "Lightning")));
    EXPECT_TRUE(holds(seen, {19, B(), 0, 0, 250}));
    // Unquoted, the text ends before the victim, the last word.
    const std::string anna = (ida < 10 ? "0" : "") + std::to_string(ida);
    command("customkill 0 Lightning " + std::to_string(ida));
    const auto told = b->drain(300);
    EXPECT_TRUE(holds(told, wide("00" + anna + "Lightning")));
    EXPECT_TRUE(holds(told, {19, static_cast<uint8_t>(ida), 0, 0, 250}));
    // This relies on the customkill above: Ben is dead by now, so the slap that worked earlier is
    // refused.
    command("slap Ben");
    EXPECT_TRUE(printed("You can't slap dead players or spectators"));
    command("spawnplayer 9 0 0");
    EXPECT_TRUE(printed("ERROR: spawnplayer - player #9 does not exist!"));
}

TEST_F(HostedCommands, HudTexts) {
    a->rcon("pw", "hudtxt 199 \"hello\" 0 0 0");
    // After the text id comes the length in characters, not bytes: 5 for "hello", followed by ten
    // bytes of text.
    const Bytes hello{234, 199, 5, 0, 'h', 0, 'e', 0, 'l', 0, 'l', 0, 'o', 0, 0x00, 0x40, 0x00, 0x40, 0, 0, 13};
    EXPECT_TRUE(a->await(hello, 3000, true));
    EXPECT_TRUE(b->await(hello, 3000, true));
    // hudtxt2 takes a player id before the text id, and only that player may receive the text.
    command("hudtxt2 " + std::to_string(idb) + " 3 \"hi\" 0 0 0");
    EXPECT_TRUE(b->await({234, 3, 2, 0, 'h', 0, 'i', 0}, 3000, true));
    EXPECT_FALSE(holds(a->drain(300), {234, 3}));
    a->rcon("pw", "hudtxtclear 0");
    // Id 0 clears for both clients and travels as 255, which is outside the 0-199 range of text
    // ids.
    EXPECT_TRUE(a->await({234, 255}, 3000, true));
    EXPECT_TRUE(b->await({234, 255}, 3000, true));
    command("hudtxt 200 hello 0 0 0");
    command("hudtxt -1 hello 0 0 0");
    // Both neighbours of the valid range must be refused; printed() would be content with one
    // error, hence the count.
    EXPECT_EQ(std::count(server.lines().begin(), server.lines().end(),
                         "ERROR: hudtxt(2) - text id out of bounds (0-199 expected)!"),
              2);
}

TEST_F(HostedCommands, WorldWords) {
    // Names run from left to right, and the hook's 1 at 'stop' keeps b from running.
    command("trigger \"a,stop,b\"");
    EXPECT_TRUE(printed("TRIGGER a true"));
    EXPECT_TRUE(printed("TRIGGER stop true"));
    EXPECT_FALSE(printed("TRIGGER b true"));

    command("mp_supply_items \"kevlar,1,2,3,4,5,6,10,11,20,21,22\"");
    command("echo report");
    // The name kevlar turns into its number 57, and of the twelve entries given the first nine
    // remain.
    EXPECT_TRUE(printed("SUPPLY 57,1,2,3,4,5,6,10,11"));

    // The file changes while the server runs; the error must have appeared by the time bot_freeze
    // 0 is done.
    dir.write("bots/Standard AI.lua", "error('broken bot')");
    command("bot_freeze 0");
    EXPECT_TRUE(std::any_of(server.lines().begin(), server.lines().end(), [](const std::string& l) {
        return l.rfind("LUA ERROR: ", 0) == 0 && l.find("broken bot") != std::string::npos;
    }));
    command("shoot 1 2 3.5");
    // Neither the broken bot script nor the shot may end the process.
    EXPECT_TRUE(server.running());
}

}  // namespace
