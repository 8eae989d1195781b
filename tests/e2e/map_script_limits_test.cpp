// What a map's script may do on a server that runs map scripts, and the
// limits every script call runs under, as the operator sees them.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "testkit/http_server.h"
#include "testkit/server_process.h"

using zk::testkit::HttpServer;
using zk::testkit::ServerProcess;
using zk::testkit::WorkFolder;

namespace {

const char* kLimitsStarted = "----- Server started -----";

void start_limited(ServerProcess& p, const WorkFolder& dir) {
    p.start(dir.path(), {"-offline", "-map", "zk_outpost", "-port", std::to_string(zk::testkit::free_udp_port())});
    ASSERT_TRUE(p.wait_for(kLimitsStarted));
}

// Whether a console line says the map script was stopped for its time.
bool map_call_stopped(const std::string& line) {
    return line.rfind("LUA ERROR: maps/zk_outpost.lua:", 0) == 0 &&
           line.find(": script stopped after running longer than 200 ms") != std::string::npos;
}

std::string be32(unsigned v) {
    return {char(v >> 24 & 0xFF), char(v >> 16 & 0xFF), char(v >> 8 & 0xFF), char(v & 0xFF)};
}

}  // namespace

TEST(MapScriptLimits, AMapScriptReadsOnlyItsMapsAndRunsOnlyGameWords) {
    WorkFolder dir(true);
    dir.write("sys/server.cfg", "mp_luamap 1\r\nsv_rcon OperatorSecret\r\n");
    dir.write("sys/lua/autorun/watch.lua",
              "function watch() print('server sees ' .. game('sv_rcon') .. ' ' .. game('mp_startmoney')) end\n"
              "timer(300, 'watch')\n");
    dir.write("maps/zk_outpost.lua",
              "print('open server.cfg ' .. tostring((pcall(io.open, 'sys/server.cfg'))))\n"
              "print('write a file ' .. tostring((pcall(io.open, 'maps/escaped.txt', 'w'))))\n"
              "print('read own map ' .. io.open('maps/zk_outpost.lua'):read(5))\n"
              "print('os ' .. type(os.execute) .. ' ' .. type(os.exit) .. ' ' .. type(os.getenv))\n"
              "parse('sv_rcon ChosenByMap')\n"
              "parse('exec sys/server.cfg')\n"
              "parse('quit')\n"
              "parse('mp_startmoney 12345')\n");
    ServerProcess p;
    start_limited(p, dir);
    EXPECT_TRUE(p.wait_for("open server.cfg false"));
    EXPECT_TRUE(p.wait_for("write a file false"));
    EXPECT_TRUE(p.wait_for("read own map print"));
    EXPECT_TRUE(p.wait_for("os nil nil nil"));
    for (const char* word : {"sv_rcon", "exec", "quit"})
        EXPECT_TRUE(p.wait_for(std::string("LUA ERROR: '") + word + "' cannot be run from a map script")) << word;
    EXPECT_TRUE(p.wait_for("server sees OperatorSecret 12345"));
    EXPECT_TRUE(p.running());
    EXPECT_FALSE(dir.exists("maps/escaped.txt"));
}

TEST(MapScriptLimits, EndlessAndGreedyScriptCallsAreStoppedAndTheGameGoesOn) {
    WorkFolder dir(true);
    dir.write("sys/server.cfg", "mp_luamap 1\r\n");
    dir.write("sys/lua/autorun/spin.lua", "function spin() while true do end end\ntimer(100, 'spin')\n");
    dir.write("maps/zk_outpost.lua",
              "n = 0\n"
              "function second()\n"
              "  n = n + 1\n"
              "  if n == 1 then while true do end end\n"
              "  if n == 2 then while true do pcall(function() while true do end end) end end\n"
              "  if n == 3 then local s = 'x' while true do s = s .. s end end\n"
              "  print('map second ' .. n)\n"
              "end\n"
              "addhook('second', 'second')\n");
    ServerProcess p;
    start_limited(p, dir);
    ASSERT_TRUE(p.wait_for("map second 4", std::chrono::seconds(30)));
    EXPECT_TRUE(p.running());
    int server_stopped = 0, map_stopped = 0, memory = 0;
    for (const auto& line : p.lines()) {
        server_stopped += line == "LUA ERROR: sys/lua/autorun/spin.lua:1: script stopped after running longer than 1000 ms";
        map_stopped += map_call_stopped(line);
        memory += line == "LUA ERROR: not enough memory";
    }
    EXPECT_EQ(server_stopped, 1);
    EXPECT_EQ(map_stopped, 2);
    EXPECT_EQ(memory, 1);
}

// A loop whose every turn runs a command that calls one of the map's hooks
// (each hook call within its own limit: their time counts against the loop),
// and a pattern that backtracks for ever inside the string library: each is
// stopped as one long call, and the game goes on.
TEST(MapScriptLimits, HookCallsInALoopAndBacktrackingPatternsAreStoppedLikeAnyLongCall) {
    WorkFolder dir(true);
    dir.write("sys/server.cfg", "mp_luamap 1\r\n");
    dir.write("maps/zk_outpost.lua",
              "function t() local s = os.clock() while os.clock() - s < 0.05 do end end\n"
              "addhook('trigger', 't')\n"
              "n = 0\n"
              "function second()\n"
              "  n = n + 1\n"
              "  if n == 1 then while true do parse('trigger x') end end\n"
              "  if n == 2 then string.rep('a', 26):find(string.rep('a*', 26) .. 'b') end\n"
              "  print('map second ' .. n)\n"
              "end\n"
              "addhook('second', 'second')\n");
    ServerProcess p;
    start_limited(p, dir);
    ASSERT_TRUE(p.wait_for("map second 4", std::chrono::seconds(30)));
    int stopped = 0;
    for (const auto& line : p.lines()) stopped += map_call_stopped(line);
    EXPECT_EQ(stopped, 2);
}

TEST(MapScriptLimits, ImageparamOfAWebPictureAnswersAtOnce) {
    HttpServer web;
    web.hang("/slow.png");
    web.body("/p.png", std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + "IHDR" + be32(40) + be32(30) +
                           std::string("\x08\x06\x00\x00\x00", 5) + be32(0));
    WorkFolder dir(true);
    dir.write("sys/lua/autorun/pictures.lua",
              "slow = image('" + web.url() + "/slow.png', 0, 0, 1)\n"
              "pic = image('" + web.url() + "/p.png', 0, 0, 1)\n"
              "local t = os.millisecs()\n"
              "for i = 1, 3 do imageparam(slow, 'width') end\n"
              "print('slow answered ' .. tostring(imageparam(slow, 'height')) .. ' in ' .. (os.millisecs() - t) .. ' ms')\n"
              "print('picture at first ' .. tostring(imageparam(pic, 'width')))\n"
              "function poll() print('picture now ' .. tostring(imageparam(pic, 'width'))) end\n"
              "addhook('second', 'poll')\n");
    ServerProcess p;
    start_limited(p, dir);
    ASSERT_TRUE(p.wait_for("slow answered false in "));
    const std::string& line = p.lines().back();
    const auto at = line.find(" in ");
    EXPECT_LT(std::stoi(line.substr(at + 4)), 1000) << line;
    EXPECT_TRUE(p.wait_for("picture at first false"));
    EXPECT_TRUE(p.wait_for("picture now 40"));
}
