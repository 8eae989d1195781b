// The physics world through the real binary: scripts read it from timers
// with the setting on, and are refused with it off.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "testkit/join_client.h"
#include "testkit/server_process.h"

using zk::testkit::JoinClient;
using zk::testkit::ServerProcess;
using zk::testkit::WorkFolder;

namespace {

// Matches a whole line, so "ITEMS 1" is not satisfied by "ITEMS 10" or "ITEMS AFTER 0". The waits
// below are looser: they accept a line that merely contains their text.
bool physics_has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace

TEST(Physics, ScriptsSeeADroppedItemUntilItLeavesTheGround) {
    WorkFolder dir(true);
    dir.write("sys/server.cfg", "sv_physics 1\r\nmp_timelimit 0\r\n");
    // The three functions run as a chain: the item is spawned at about 100 ms, read and removed at
    // about 400 ms, and counted again 300 ms later. The pauses let the server act on each command
    // before the next look. The results that may be booleans go through tostring, since joining a
    // boolean to a string is an error in Lua. Lua tables count from 1, so items[1] is the first
    // body; removeitem takes the item's own number instead.
    dir.write("sys/lua/autorun/physics.lua",
              "function first()\n"
              "  print('PLAYERS ' .. #physics(0, 'players'))\n"
              "  print('TYPE ' .. tostring(physics(0, 'type')))\n"
              "  parse('spawnitem 1 5 5')\n"
              "end\n"
              "function second()\n"
              "  local items = physics(0, 'items')\n"
              "  print('ITEMS ' .. #items)\n"
              "  print('NAME ' .. physics(items[1], 'typename'))\n"
              "  print('POS ' .. type(physics(items[1], 'posx')))\n"
              "  parse('removeitem 1')\n"
              "  timer(300, 'third')\n"
              "end\n"
              "function third() print('ITEMS AFTER ' .. #physics(0, 'items')) end\n"
              "timer(100, 'first') timer(400, 'second')\n");
    ServerProcess p;
    p.start(dir.path(), {"-offline", "-map", "zk_outpost", "-port", std::to_string(zk::testkit::free_udp_port())});
    // This is the last thing the script prints, so once it is seen the earlier lines can be
    // checked without further waiting.
    ASSERT_TRUE(p.wait_for("ITEMS AFTER", std::chrono::seconds(20)));
    const auto& lines = p.lines();
    EXPECT_TRUE(physics_has(lines, "PLAYERS 0"));
    EXPECT_TRUE(physics_has(lines, "TYPE false"));
    EXPECT_TRUE(physics_has(lines, "ITEMS 1"));
    EXPECT_TRUE(physics_has(lines, "NAME item"));
    EXPECT_TRUE(physics_has(lines, "POS number"));
    EXPECT_TRUE(physics_has(lines, "ITEMS AFTER 0"));
    for (const auto& line : lines) EXPECT_EQ(line.find("FATAL ERROR"), std::string::npos) << line;
}

TEST(Physics, ANewMapsScriptsSeeTheWorldTheSettingJustSwitchedOn) {
    WorkFolder dir(true);
    dir.write("sys/server.cfg", "mp_timelimit 0\r\n");
    // At load: the item made then gets its body only when the world is on.
    // The first map turns the setting on and changes the map once.
    dir.write("sys/lua/autorun/physics.lua",
              "parse('spawnitem 1 5 5')\n"
              "local items = physics(0, 'items')\n"
              "print('AT LOAD ' .. (items and #items or 'off'))\n"
              "function go() parse('sv_physics 1') parse('map zk_outpost') end\n"
              "if not items then timer(100, 'go') end\n");
    ServerProcess p;
    p.start(dir.path(), {"-offline", "-map", "zk_outpost", "-port", std::to_string(zk::testkit::free_udp_port())});
    ASSERT_TRUE(p.wait_for("AT LOAD off"));
    // No wait is needed here: the refused call comes before the print that was just awaited.
    EXPECT_TRUE(physics_has(p.lines(), "Lua Physics Error: API call without initialization"));
    // Only the run on the second map can print this, after the setting was switched on in the same
    // process.
    ASSERT_TRUE(p.wait_for("AT LOAD 1", std::chrono::seconds(20)));
}

TEST(Physics, AJoinedPlayerWhoSpawnsHasABodyScriptsCanRead) {
    WorkFolder dir(true);
    dir.write("sys/server.cfg", "sv_physics 1\r\nsv_maxplayers 8\r\nsv_gamemode 0\r\nmp_timelimit 0\r\n");
    // The timer hands its argument over as a string, hence tostring when it is set and tonumber
    // when it fires. The body has an id of its own, so the script first asks the player for it and
    // then reads the physics world with that.
    dir.write("sys/lua/autorun/physics.lua",
              "function body(p)\n"
              "  local id = tonumber(p)\n"
              "  local b = player(id, 'physicsid')\n"
              "  print('BODY ' .. id .. ' ' .. tostring(physics(b, 'typename')) .. ' ' .. type(physics(b, 'posx')))\n"
              "end\n"
              "function onspawn(id) timer(50, 'body', tostring(id)) end\n"
              "addhook('spawn', 'onspawn')\n");
    ServerProcess p;
    const auto port = p.host(dir.path(), "zk_outpost");
    ASSERT_NE(port, 0);
    JoinClient c(port);
    const auto joined = c.join(dir.file("maps/zk_outpost.map"));
    ASSERT_EQ(joined.code, 0);
    c.ready();
    // Joining a team is what makes the player spawn, and so what sets off the hook and its 50 ms
    // timer.
    c.send({20, 1, 0});
    // The server picks the player id, so the line is built from the join reply: id 1 gives "BODY 1
    // player number", the body's type name followed by the Lua type of its x position.
    const std::string line = "BODY " + std::to_string(joined.id) + " player number";
    ASSERT_TRUE(p.wait_for(line, std::chrono::seconds(20)));
}

TEST(Physics, ASpinBeyondWhatTheStepCanTakeIsStoppedOnceAndTheGameGoesOn) {
    WorkFolder dir(true);
    dir.write("sys/server.cfg", "sv_physics 1\r\nmp_timelimit 0\r\nmp_roundtime 5\r\n");
    // A small platform is light: a spin of 2000 makes its drag overshoot
    // further every step.
    dir.write("sys/lua/autorun/spin.lua",
              "P = physics_platform_rectangle(300, 200, 0, 4, 4)\n"
              // The game goes on when frames keep coming after the spin: the
              // round clock's whole seconds are too coarse on a loaded machine.
              "frames = 0 function tick() frames = frames + 1 end addhook('always', 'tick')\n"
              "function spin() print('SPIN ' .. tostring(physics_settorque(P, 2000))) seen = frames timer(2500, 'look') end\n"
              "function look()\n"
              "  local w = physics(P, 'angularvel')\n"
              "  print('STEADY ' .. tostring(w == w and math.abs(w) < math.huge))\n"
              "  print('CLOCK ' .. tostring(frames > seen))\n"
              "end\n"
              "timer(300, 'spin')\n");
    ServerProcess p;
    p.start(dir.path(), {"-offline", "-map", "zk_outpost", "-port", std::to_string(zk::testkit::free_udp_port())});
    // CLOCK is printed after STEADY, so both results are in by now.
    ASSERT_TRUE(p.wait_for("CLOCK", std::chrono::seconds(20)));
    const auto& lines = p.lines();
    EXPECT_TRUE(physics_has(lines, "SPIN true"));
    EXPECT_TRUE(physics_has(lines, "STEADY true"));
    EXPECT_TRUE(physics_has(lines, "CLOCK true"));
    const auto errors = std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("Physics Error") != std::string::npos || l.find("FATAL ERROR") != std::string::npos;
    });
    // One report is allowed for stopping the body; an error repeated on every step would exceed
    // this limit.
    EXPECT_LE(errors, 1);
}
