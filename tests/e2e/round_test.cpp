// Rounds through the real binary before anybody joins: round ends and
// restarts issued from a script's timer, as the round hooks see them, and the
// round limit's map change.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "testkit/server_process.h"

using zk::testkit::ServerProcess;
using zk::testkit::WorkFolder;

namespace {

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

void PrintTo(const RoundCase& c, std::ostream* os) { *os << c.name; }

class Rounds : public ::testing::TestWithParam<RoundCase> {};

TEST_P(Rounds, TheHooksSeeTheRoundsGo) {
    const auto& c = GetParam();
    WorkFolder dir(true);
    dir.write("sys/server.cfg", std::string("mp_timelimit 0\r\nmp_freezetime 0\r\n") + c.cfg);
    dir.write("sys/lua/autorun/rounds.lua", std::string(kHooks) + c.timers);
    ServerProcess p;
    p.start(dir.path(), {"-offline", "-map", "zk_outpost", "-port", std::to_string(zk::testkit::free_udp_port())});
    for (const auto& line : c.lines)
        ASSERT_TRUE(p.wait_for(line, std::chrono::seconds(15))) << c.name << ": " << line;
}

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

INSTANTIATE_TEST_SUITE_P(Real, Rounds, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RoundCase>& info) { return std::string(info.param.name); });

}  // namespace
