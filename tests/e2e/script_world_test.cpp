// The scripts' map, tile, entity, game and world functions on a map written
// by our own map maker, checked by an autorun script in the real server.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testkit/server_process.h"

using zk::testkit::ServerProcess;
using zk::testkit::WorkFolder;

namespace {

// Each check prints "CHECK <name> ok" or "CHECK <name> FAIL <value>".
const char* kWorldChecks = R"lua(
local function check(name, ok, got)
  print('CHECK ' .. name .. (ok and ' ok' or (' FAIL ' .. tostring(got))))
end
local function path_text(p)
  local t = {}
  for i, n in ipairs(p) do t[i] = n.x .. ',' .. n.y .. ',' .. n.cost end
  return table.concat(t, ' ')
end

check('xsize', map('xsize') == 99, map('xsize'))
check('ysize', map('ysize') == 49, map('ysize'))
check('tile left of the map', tile(-1, 0, 'frame') == false)
check('tile right of the map', tile(100, 0, 'frame') == false)
check('modifier 3 rot', tile(6, 5, 'rot') == 270, tile(6, 5, 'rot'))
check('modifier 3 brightness', tile(6, 5, 'brightness') == false)
check('modifier 4 rot', tile(7, 5, 'rot') == 0, tile(7, 5, 'rot'))
check('modifier 4 brightness', tile(7, 5, 'brightness') == 10, tile(7, 5, 'brightness'))
for _, v in ipairs({'rot', 'blend', 'color', 'brightness'}) do
  check('modifier 0 ' .. v, tile(8, 5, v) == 0, tile(8, 5, v))
end
check('obstacle not walkable', tile(5, 5, 'walkable') == false)
check('obstacle', tile(5, 5, 'obstacle') == true)
check('zone only', tile(21, 21, 'entity') == 0, tile(21, 21, 'entity'))
check('entity on its tile', tile(20, 20, 'entity') == 20, tile(20, 20, 'entity'))
check('tileproperty(-1)', tileproperty(-1) == 0)

local l = entitylist()
check('entitylist 3|7', l['3|7'] and l['3|7'].x == 3 and l['3|7'].y == 7)
check('entitylist 10|2', l['10|2'] and l['10|2'].x == 10 and l['10|2'].y == 2)
local rx, ry = randomentity(42)
check('randomentity missing', rx == -100 and ry == -100, tostring(rx) .. ',' .. tostring(ry))
setentityaistate(50, 40, 3)
check('setentityaistate on empty tile', entity(50, 40, 'aistate') == false)

check('version', game('version') == '1.0.1.8', game('version'))
check('port is text', type(game('port')) == 'string', type(game('port')))
check('maptimeleft', game('maptimeleft') == -1000, game('maptimeleft'))
parse('mp_roundtime 3')
check('mp_roundtime', game('mp_roundtime') == '3', game('mp_roundtime'))
check('fow_in 33', fow_in(33, 0, 0) == 0)

check('freeline 8 units in a wall', freeline(1290, 330, 1298, 330) == true)
check('freeline across obstacle mode 0', freeline(144, 176, 208, 176) == false)
check('freeline across obstacle mode 1', freeline(144, 176, 208, 176, 1) == true)
check('freerect column 0', freerect(0, 960, 32, 32) == true)
check('freerect columns 0 and 1', freerect(0, 960, 33, 32) == false)
check('inentityzone -1', inentityzone(-1, 0, 20) == false)
check('inentityzone zone', inentityzone(22, 22, 20) == true)

check('findpath open', path_text(findpath(0, 0, 2, 2)):gsub('%d+,%d+,', '') == '5 4 3 2 1',
      path_text(findpath(0, 0, 2, 2)))
check('findpath corner', path_text(findpath(0, 0, 1, 1)) == '0,0,3 1,0,2 1,1,1', path_text(findpath(0, 0, 1, 1)))
check('findpath same tile', path_text(findpath(12, 12, 12, 12)) == '12,12,1')
check('findpath same wall', #findpath(40, 10, 40, 10) == 0)
check('findpath walled in', #findpath(0, 0, 61, 11) == 0)
local tele = findpath(30, 12, 42, 12)
local jump = false
for i = 2, #tele do
  if math.abs(tele[i].x - tele[i - 1].x) + math.abs(tele[i].y - tele[i - 1].y) > 1 then jump = true end
end
check('findpath teleporter', jump and tele[#tele].x == 42, path_text(tele))
print('CHECKS DONE')
)lua";

// No client is needed here: the script runs from top to bottom while the server starts, and the
// test only reads its verdicts.
TEST(ScriptWorld, AutorunChecksOnAMapOfOurOwn) {
    WorkFolder dir;
    // The tile and entity positions in the script belong to this map, so a change to the map means
    // going through the checks again.
    dir.copy_fixture_map("fx_scriptcheck");
    // The 'maptimeleft' check expects -1000 under this setting.
    dir.write("sys/server.cfg", "mp_timelimit 0\r\n");
    // Positions in the line checks are in units of 32 per tile: the line from (144, 176) to (208,
    // 176) runs from the middle of tile 4|5 to that of 6|5 and so crosses the obstacle on 5|5.
    // Path costs count down to 1 at the goal: 0|0 to 1|1 gives 3, 2, 1, as a path takes no
    // diagonal step. For 0|0 to 2|2 several shortest ways exist, so that check strips the
    // coordinates and compares only 5 4 3 2 1.
    dir.write("sys/lua/autorun/check.lua", kWorldChecks);

    ServerProcess p;
    p.start(dir.path(), {"-offline", "-map", "fx_scriptcheck", "-port", std::to_string(zk::testkit::free_udp_port())});
    // The line is the last statement of the script, so a Lua error on the way makes the wait fail
    // instead of leaving a shorter list that looks complete.
    ASSERT_TRUE(p.wait_for("CHECKS DONE"));
    int checks = 0;
    for (const auto& line : p.lines()) {
        if (line.rfind("CHECK ", 0) != 0) continue;
        ++checks;
        EXPECT_EQ(line.substr(line.size() - 3), " ok") << line;
    }
    // The loop over 'rot', 'blend', 'color' and 'brightness' counts as four checks, the other 35
    // calls as one each. Adding or removing a check changes this number.
    EXPECT_EQ(checks, 39);
}

}  // namespace
