// Rounds through the real binary before anybody joins: round ends and
// restarts issued from a script's timer, as the round hooks see them, and the
// round limit's map change.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "testkit/server_process.h"

using zk::testkit::ServerProcess;
using zk::testkit::WorkFolder;

namespace {

// Each hook prints its arguments on one line for the cases to match: "endround 1 5000" is mode 1
// with a delay of 5000 ms. run() exists because a timer calls a function by name with a string,
// and the timers appended to this script use it to issue commands.
const char* kHooks = R"lua(
function er(mode, delay) print('endround ' .. mode .. ' ' .. delay) end
function sr(mode) print('startround ' .. mode .. ' in round ' .. game('round')) end
function per() print('post_endround') end
addhook('endround', 'er')
addhook('startround', 'sr')
addhook('post_endround', 'per')
function run(command) parse(command) end
)lua";

struct RoundCase {
    const char* name;
    const char* cfg;
    // Lines of the script's timers, each running one command.
    const char* timers;
    // Lines expected in this order.
    std::vector<std::string> lines;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RoundCase; without it a failing parameter is printed as raw bytes.
void PrintTo(const RoundCase& c, std::ostream* os) { *os << c.name; }

class Rounds : public ::testing::TestWithParam<RoundCase> {};

TEST_P(Rounds, TheHooksSeeTheRoundsGo) {
    const auto& c = GetParam();
    WorkFolder dir(true);
    // The settings of the case come after the common ones, and its timers after the hooks, since
    // they call run().
    dir.write("sys/server.cfg", std::string("mp_timelimit 0\r\nmp_freezetime 0\r\n") + c.cfg);
    dir.write("sys/lua/autorun/rounds.lua", std::string(kHooks) + c.timers);
    ServerProcess p;
    // A free port is picked for each run, so that servers running side by side do not collide.
    p.start(dir.path(), {"-offline", "-map", "zk_outpost", "-port", std::to_string(zk::testkit::free_udp_port())});
    // Each line has its own 15 seconds, which must cover the 5 second round end delay.
    for (const auto& line : c.lines)
        ASSERT_TRUE(p.wait_for(line, std::chrono::seconds(15))) << c.name << ": " << line;
}

// In the last case the first endround at 300 ms has a delay of 5000 ms, so the next round starts
// at about 5300. The second endround at 5800 therefore falls into that round and reaches the
// limit; moved before 5300 it would meet a round already ending.
const RoundCase kCases[] = {
    {"EndRoundOne", "", "timer(300, 'run', 'endround 1')\n",
     {"endround 1 5000", "post_endround", "startround 1 in round 1"}},
    {"EndRoundOfNoTeamIsADraw", "", "timer(300, 'run', 'endround 7')\n", {"endround 3 5000"}},
    {"WithoutTheCompetitiveNoticeTheHookHasNoDelay", "cp_roundend 0\r\n", "timer(300, 'run', 'endround 2')\n",
     {"endround 2 0"}},
    {"Restart", "", "timer(300, 'run', 'restart 2')\n", {"Round Restart in 2 sec", "endround 5 2000"}},
    {"TheRoundLimitChangesTheMap", "mp_roundlimit 1\r\n",
     "timer(300, 'run', 'endround 1')\ntimer(5800, 'run', 'endround 1')\n",
     {"startround 1 in round 1", "sv_roundlimit reached - changing map", "----- Mapchange -----"}},
};

// GoogleTest accepts only letters, digits and underscores in these names, and they must be unique,
// so keep the case names in that form.
INSTANTIATE_TEST_SUITE_P(Real, Rounds, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RoundCase>& info) { return std::string(info.param.name); });

// A match limit whose next map of the cycle cannot be loaded passes over it;
// with no other map the running game goes on. Neither writes the refused name
// into the map setting or the configuration.
TEST(RoundLimit, AMapThatCannotLoadIsPassedOverAndNeverWritten) {
    // `hosted` is the map expected to be running, and to stand in the configuration, at the end.
    struct Case {
        const char* cycle;
        const char* hosted;
    };
    // The first cycle offers nothing but the broken map, so the game stays on zk_outpost; the
    // second has a loadable map behind it.
    const Case cases[] = {{"broken\r\n", "zk_outpost"}, {"broken\r\nzk_next\r\n", "zk_next"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cycle);
        WorkFolder dir(true);
        // The file exists but has no valid content, so it is the loading that fails, not the
        // search for the file.
        dir.write("maps/broken.map", "not a map\r\n");
        std::filesystem::copy_file(dir.file("maps/zk_outpost.map"), dir.file("maps/zk_next.map"));
        dir.write("sys/server.cfg", "mp_timelimit 0\r\nmp_freezetime 0\r\nmp_roundlimit 1\r\nsv_map zk_outpost\r\n");
        dir.write("sys/mapcycle.cfg", c.cycle);
        // The endround timers are spaced as in the round limit case above. show() repeats every
        // 500 ms, so its lines still come after the refused change and tell which map is running.
        dir.write("sys/lua/autorun/rounds.lua",
                  std::string(kHooks) +
                      "timer(300, 'run', 'endround 1')\ntimer(5800, 'run', 'endround 1')\n"
                      "function show() print('map now ' .. game('sv_map')) end\ntimer(500, 'show', '', 0)\n");
        ServerProcess p;
        p.start(dir.path(), {"-offline", "-map", "zk_outpost", "-port", std::to_string(zk::testkit::free_udp_port())});
        ASSERT_TRUE(p.wait_for("sv_roundlimit reached - changing map", std::chrono::seconds(15)));
        ASSERT_TRUE(p.wait_for("LOAD MAP: 'maps/broken.map' is no valid zentrik map file"));
        if (std::string(c.hosted) == "zk_outpost") {
            // The wait ends at whichever comes first, the next report or a map change, and the
            // last line then tells which it was. Waiting for the report alone would let a wrong
            // map change slip by.
            EXPECT_TRUE(p.wait_for_match([](const std::string& l) {
                return l.rfind("map now ", 0) == 0 || l.find("----- Mapchange -----") != std::string::npos;
            }));
            EXPECT_EQ(p.lines().back(), "map now zk_outpost");
        } else {
            EXPECT_TRUE(p.wait_for("----- Mapchange -----"));
            EXPECT_TRUE(p.wait_for("load map 'zk_next'"));
        }
        p.drain();
        // The whole file is compared, so apart from the map name no setting may be altered, added
        // or lost.
        EXPECT_EQ(dir.read("sys/server.cfg").value_or(""),
                  std::string("mp_timelimit 0\r\nmp_freezetime 0\r\nmp_roundlimit 1\r\nsv_map ") + c.hosted + "\r\n");
    }
}

// Six bots play; each one's spawn hook gives him money by a postponed
// command, and at a round end one of them starts reloading a magazine of 3.
const char* kSpawnMoney = R"lua(
fired = false
function sp(id) parse('setmoney ' .. id .. ' ' .. (1000 + id)) return '' end
function ready() return #player(0, 'team1') + #player(0, 'team2') == 6 end
function sec() if ready() and not fired then parse('endround 2') end end
function er() if ready() then fired = true end end
function per()
  if not fired then return end
  for _, id in ipairs(player(0, 'tableliving')) do
    local t = player(id, 'weapontype')
    local cap = t > 0 and itemtype(t, 'ammoin') or 0
    if not reloader and type(cap) == 'number' and cap > 3 then
      parse('setammo ' .. id .. ' ' .. t .. ' 3 60')
      ai_reload(id)
      if player(id, 'reloading') then
        local m, r = playerammo(id, t)
        reloader = {id = id, t = t, total = m + r, cap = cap}
      end
    end
  end
end
function sr()
  if not fired or done then return end
  done = true
  local n = 0
  for _, id in ipairs(player(0, 'table')) do
    if player(id, 'money') == 1000 + id then n = n + 1 end
  end
  print('SPAWNMONEY ' .. n .. ' of ' .. #player(0, 'table'))
  if not reloader then return print('RELOAD none') end
  local want = math.min(reloader.cap, reloader.total)
  local m, r = playerammo(reloader.id, reloader.t)
  print('RELOAD ' .. m .. '/' .. r .. ' reloading ' .. tostring(player(reloader.id, 'reloading')) ..
        ' want ' .. want .. '/' .. (reloader.total - want))
end
addhook('spawn', 'sp')
addhook('second', 'sec')
addhook('endround', 'er')
addhook('post_endround', 'per')
addhook('startround', 'sr')
)lua";

// The script ends rounds every second until all six bots are in teams, which sets `fired`. After
// that round end it gives one living bot 3 rounds and 60 in reserve and starts a reload; the next
// round start prints the results. With a magazine of 30 the total is 63, so a finished reload
// leaves 30/33.
TEST(RoundStart, EveryBotsSpawnHookCommandsRunAndAReloadUnderWayEnds) {
    WorkFolder dir(true);
    dir.write("sys/server.cfg", "mp_timelimit 0\r\nbot_count 6\r\nsv_maxplayers 8\r\n");
    dir.write("sys/lua/autorun/spawnmoney.lua", kSpawnMoney);
    ServerProcess p;
    ASSERT_NE(p.host(dir.path(), "zk_outpost"), 0);
    ASSERT_TRUE(p.wait_for("SPAWNMONEY ", std::chrono::seconds(60)));
    // The amount depends on the id, 1003 for bot 3, so a command lost or applied to another bot
    // lowers the count.
    EXPECT_EQ(p.lines().back(), "SPAWNMONEY 6 of 6");
    ASSERT_TRUE(p.wait_for("RELOAD "));
    const std::string line = p.lines().back();
    // "RELOAD none" means that no bot could be made to reload, and the checks below would have
    // nothing to judge.
    ASSERT_NE(line, "RELOAD none");
    // "RELOAD m/r reloading false want m/r": what the magazine holds is what
    // a finished reload leaves.
    const size_t want = line.find(" want ");
    ASSERT_NE(want, std::string::npos) << line;
    // "RELOAD " has 7 characters and " want " has 6, so "RELOAD 30/33 reloading false want 30/33"
    // compares 30/33 with 30/33.
    EXPECT_EQ(line.substr(7, line.find(' ', 7) - 7), line.substr(want + 6)) << line;
    EXPECT_NE(line.find("reloading false"), std::string::npos) << line;
}

// A joined client takes the server's round start: the new round, the team
// scores and its own money as the server has them.
const char* kClientRounds = R"lua(
function onjoin(id)
  if player(id, 'bot') then return end
  parse('maket ' .. id)
  parse('bot_add_ct')
end
function sr(mode)
  for _, id in ipairs(player(0, 'table')) do
    if not player(id, 'bot') then
      print('SR round ' .. game('round') .. ': T ' .. game('score_t') .. ' | CT ' .. game('score_ct') ..
            ', money ' .. player(id, 'money'))
    end
  end
  if mode == 4 then timer(500, 'run', 'endround 1') end
end
function run(command) parse(command) end
addhook('join', 'onjoin')
addhook('startround', 'sr')
)lua";

TEST(RoundStart, AJoinedClientShowsTheNewRoundsScoresAndMoney) {
    // Separate folders keep the settings and scripts of the two processes apart.
    WorkFolder server_dir(true), client_dir(true);
    server_dir.write("sys/server.cfg", "mp_timelimit 0\r\nmp_freezetime 5\r\nsv_maxplayers 8\r\n");
    // The script puts the joining player on one team and a bot on the other. When a round starts
    // with mode 4 it ends that round after 500 ms, which leads to the round 2 awaited below.
    server_dir.write("sys/lua/autorun/rounds.lua", kClientRounds);
    ServerProcess server, client;
    const uint16_t port = server.host(server_dir.path(), "zk_outpost");
    ASSERT_NE(port, 0);
    client_dir.write("sys/autoexec.cfg", "debug 1\r\n");
    client.start(client_dir.path(), {"-offline", "-join", "127.0.0.1:" + std::to_string(port)});
    client.close_input();
    ASSERT_TRUE(server.wait_for("SR round 2: ", std::chrono::seconds(60)));
    const std::string told = server.lines().back();
    // The part after the first ": " is carried over unchanged: "SR round 2: T 1 | CT 0, money 800"
    // would become "round 2 started: T 1 | CT 0, money 800". The wording of the script and of the
    // client's line must therefore stay alike.
    const std::string shown = "round 2 started: " + told.substr(told.find(": ") + 2);
    EXPECT_TRUE(client.wait_for(shown, std::chrono::seconds(10))) << shown;
    // Agreement alone is not enough, since both sides could show 0 to 0; the round won must have
    // been counted.
    EXPECT_NE(shown.find("T 1 | CT 0"), std::string::npos) << shown;
}

}  // namespace
