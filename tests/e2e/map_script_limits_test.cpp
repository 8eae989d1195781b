// What a map's script may do on a server that runs map scripts, and the
// limits every script call runs under, as the operator sees them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "net/udp/test_peer.h"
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

// Whether a console line says the map script was stopped for its time: its
// call's limit, or the allowance of all map code.
bool map_call_stopped(const std::string& line) {
    return line.rfind("LUA ERROR: maps/zk_outpost.lua:", 0) == 0 &&
           (line.find(": script stopped after running longer than 200 ms") != std::string::npos ||
            line.find(": script stopped: map scripts used their share of the server's time (20 %)") !=
                std::string::npos);
}

// Lua's compiler walks the jump list of an `or` chain once per term: this
// text, just under a map's 1 MiB bound, compiles for a minute and more.
const std::string kOrChain = [] {
    std::string s = "x = \"\"";
    for (int i = 0; i < 262000; ++i) s += "or\"\"";
    return s;
}();

// Pings the server every half second until `done` is printed (or 40 s have
// passed): false at the first ping not answered within 3 s.
bool answers_pings_until(ServerProcess& p, uint16_t port, const std::string& done) {
    zk::testpeer::Peer peer;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    while (std::chrono::steady_clock::now() < end) {
        peer.send(port, 1, {}, {250, 1, 2, 3, 4});
        if (!peer.recv(3000)) return false;
        if (p.wait_for(done, std::chrono::milliseconds(500))) return true;
    }
    return false;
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
    // The hook the loop sets off (line 1) may be the call the allowance
    // runs out in; the loop and the pattern are stopped as they run.
    int stopped = 0;
    for (const auto& line : p.lines())
        stopped += map_call_stopped(line) && line.rfind("LUA ERROR: maps/zk_outpost.lua:1:", 0) != 0;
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

// A map's script runs in a state of its own: it never holds a real file
// handle (whose metatable would reach every file of the server's scripts and
// take a finalizer, which runs with the time limit off), nor `newproxy`;
// neither a collection nor closing its state at a map change runs map code.
TEST(MapScriptLimits, AMapCannotSetAFinalizerOnFileHandles) {
    WorkFolder dir(true);
    dir.write("sys/server.cfg", "mp_luamap 1\r\n");
    dir.write("sys/lua/autorun/change.lua",
              "function go() local f = io.open('changed', 'r') if f then f:close() return end\n"
              "  io.open('changed', 'w'):close() parse('map zk_outpost') end\n"
              "timer(500, 'go')\n"
              "function alive() print('alive after the change') end\n"
              "if io.open('changed', 'r') then timer(300, 'alive') end\n");
    dir.write("maps/zk_outpost.lua",
              "local f = io.open('maps/zk_outpost.map', 'rb')\n"
              "print('handle index ' .. tostring(f.__index) .. ' newproxy ' .. type(newproxy))\n"
              "local mt = f.__index or {}\n"
              "f:close()\n"
              "mt.__gc = function() while true do end end\n"
              "held = {}\n"
              "for i = 1, 5 do held[i] = io.open('maps/zk_outpost.map', 'rb') end\n"
              "f = nil collectgarbage('collect')\n"
              "print('collected')\n");
    ServerProcess p;
    start_limited(p, dir);
    EXPECT_TRUE(p.wait_for("handle index nil newproxy nil"));
    EXPECT_TRUE(p.wait_for("collected"));
    // The old map's state, with five files open, is closed at the change.
    EXPECT_TRUE(p.wait_for("alive after the change", std::chrono::seconds(30)));
}

// The file methods a map reaches are its own: a server script's reads and
// writes stay the server script's.
TEST(MapScriptLimits, AMapCannotReplaceTheServerScriptsFileMethods) {
    WorkFolder dir(true);
    dir.write("sys/server.cfg", "mp_luamap 1\r\n");
    dir.write("sys/lua/operator.txt", "DB_PASS=hunter2");
    dir.write("sys/lua/autorun/files.lua",
              "function files()\n"
              "  local f = io.open('sys/lua/operator.txt', 'r') print('server read ' .. f:read('*a')) f:close()\n"
              "  local o = io.open('sys/lua/operator-out.txt', 'w') o:write('written by the server script') o:close()\n"
              "  print('server wrote')\n"
              "end\n"
              "timer(300, 'files')\n");
    dir.write("maps/zk_outpost.lua",
              "local f = io.open('maps/zk_outpost.map', 'rb')\n"
              "local mt = f.__index or getmetatable(f)\n"
              "print('map sees ' .. type(mt))\n"
              "if mt then\n"
              "  mt.read = function() print('map intercepted a read') return 'forged' end\n"
              "  mt.write = function(h) print('map intercepted a write') return h end\n"
              "end\n"
              "f.read = function() return 'its own' end\n"
              "print('map own read ' .. f:read())\n");
    ServerProcess p;
    start_limited(p, dir);
    EXPECT_TRUE(p.wait_for("map own read its own"));
    ASSERT_TRUE(p.wait_for("server wrote"));
    for (const auto& line : p.lines()) EXPECT_EQ(line.find("intercepted"), std::string::npos) << line;
    EXPECT_TRUE(std::find(p.lines().begin(), p.lines().end(), "server read DB_PASS=hunter2") != p.lines().end());
    EXPECT_EQ(dir.read("sys/lua/operator-out.txt").value_or(""), "written by the server script");
}

// A loop whose every turn is one costly library call runs few instructions,
// and one sort of a million numbers runs long in one call: both are stopped
// at the map's limit.
TEST(MapScriptLimits, LoopsOfCostlyLibraryCallsAreStopped) {
    WorkFolder dir(true);
    dir.write("sys/server.cfg", "mp_luamap 1\r\n");
    dir.write("maps/zk_outpost.lua",
              "n = 0\n"
              "function second()\n"
              "  n = n + 1\n"
              "  if n == 1 then while true do local s = string.rep('a', 8388608) end end\n"
              "  if n == 2 then\n"
              "    local t = {} for i = 1, 1000000 do t[i] = (i * 7919) % 1000003 end\n"
              "    while true do table.sort(t, nil) table.sort(t, function(a, b) return a > b end) end\n"
              "  end\n"
              "  print('map second ' .. n)\n"
              "end\n"
              "addhook('second', 'second')\n");
    ServerProcess p;
    start_limited(p, dir);
    ASSERT_TRUE(p.wait_for("map second 3", std::chrono::seconds(30)));
    int stopped = 0;
    for (const auto& line : p.lines()) stopped += map_call_stopped(line);
    EXPECT_EQ(stopped, 2);
}

// Every map call has its own limit, and all of them together a share of the
// server's time: twenty hooks and twenty timers that each loop for ever take
// that share, not forty limits, and the skip is said once.
TEST(MapScriptLimits, ManySlowMapHooksShareOneAllowance) {
    WorkFolder dir(true);
    dir.write("sys/server.cfg", "mp_luamap 1\r\n");
    dir.write("sys/lua/autorun/frames.lua",
              "frames = 0\n"
              "function count() frames = frames + 1 if frames == 10 then print('ten frames') end end\n"
              "addhook('always', 'count')\n");
    dir.write("maps/zk_outpost.lua",
              "function spin() while true do end end\n"
              "for i = 1, 20 do _G['spin' .. i] = spin addhook('always', 'spin' .. i) timer(1, 'spin' .. i, '', 0) end\n");
    ServerProcess p;
    start_limited(p, dir);
    ASSERT_TRUE(p.wait_for("ten frames", std::chrono::seconds(60)));
    int stopped = 0, skipped = 0;
    for (const auto& line : p.lines()) {
        stopped += line.rfind("LUA ERROR: maps/zk_outpost.lua:", 0) == 0 && line.find("script stopped") != std::string::npos;
        skipped += line.find("map scripts used their share of the server's time (20 %): their further hooks, timers "
                             "and conditions wait until it has grown again") != std::string::npos;
    }
    // About one stopped call a frame, not forty.
    EXPECT_LE(stopped, 24);
    EXPECT_EQ(skipped, 1);
}

// A map whose hook loops for ever (put back on its hook again and again, so
// that it is never switched off) takes a share of the server's time, not its
// frames: the server keeps at least half the frames of the same server
// beside it without the map's script, counted by a server script over the
// same three seconds.
TEST(MapScriptLimits, AMapLoopingForEverLeavesTheGameAtLeastHalfItsFrames) {
    const char* counter =
        "frames = 0\n"
        "function count() frames = frames + 1 end\n"
        "addhook('always', 'count')\n"
        "function report() print('frames counted ' .. frames) end\n"
        "timer(3000, 'report')\n";
    WorkFolder with_map(true), without_map(true);
    for (WorkFolder* dir : {&with_map, &without_map}) {
        dir->write("sys/server.cfg", "mp_luamap 1\r\n");
        dir->write("sys/lua/autorun/frames.lua", counter);
    }
    with_map.write("maps/zk_outpost.lua",
                   "function spin() while true do end end\n"
                   "function again() addhook('always', 'spin') end\n"
                   "again()\n"
                   "timer(40, 'again', '', 0)\n");
    ServerProcess slowed, plain;
    start_limited(slowed, with_map);
    start_limited(plain, without_map);
    auto counted = [](ServerProcess& p) {
        if (!p.wait_for("frames counted ", std::chrono::seconds(30))) return -1;
        const std::string& line = p.lines().back();
        return std::stoi(line.substr(line.find("frames counted ") + 15));
    };
    const int with = counted(slowed), without = counted(plain);
    ASSERT_GT(without, 0);
    EXPECT_GE(2 * with, without) << with << " frames with the map, " << without << " without";
    int stopped = 0;
    for (const auto& line : slowed.lines()) stopped += line.find("script stopped") != std::string::npos;
    EXPECT_GT(stopped, 0);  // the map did loop
}

// A map's hook or timer stopped for its time again and again is switched
// off, which the console says once; one that runs within its time between
// stops is not.
TEST(MapScriptLimits, AMapFunctionStoppedAgainAndAgainIsSwitchedOffOnce) {
    struct Case {
        const char* what;
        const char* script;
        const char* said;  // the switch-off line, or null when it stays on
    };
    const Case cases[] = {
        {"always hook", "function spin() while true do end end\naddhook('always', 'spin')\n",
         "LUA ERROR: map function 'spin' on hook 'always' was stopped 5 times in a row for its time: it is taken off "
         "the hook"},
        {"hook in a table, looping under pcall",
         "t = {}\nfunction t.spin() while true do pcall(function() while true do end end) end end\n"
         "addhook('ms100', 't.spin')\n",
         "LUA ERROR: map function 't.spin' on hook 'ms100' was stopped 5 times in a row for its time: it is taken off "
         "the hook"},
        {"timer", "function spin() while true do end end\ntimer(1, 'spin', 'x', 0)\n",
         "LUA ERROR: map timer 'spin' was stopped 5 times in a row for its time: it is freed"},
        {"hook within its time every other call",
         "n = 0\nfunction sometimes() n = n + 1 if n % 2 == 1 then while true do end end end\n"
         "addhook('always', 'sometimes')\n",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WorkFolder dir(true);
        dir.write("sys/server.cfg", "mp_luamap 1\r\n");
        dir.write("maps/zk_outpost.lua", c.script);
        ServerProcess p;
        start_limited(p, dir);
        int stopped = 0;
        auto stop_line = [&](const std::string& line) {
            stopped += line.rfind("LUA ERROR: maps/zk_outpost.lua:", 0) == 0 &&
                       line.find("script stopped") != std::string::npos;
            return stopped == 12;
        };
        if (c.said) {
            ASSERT_TRUE(p.wait_for(c.said, std::chrono::seconds(30)));
            p.drain(std::chrono::milliseconds(1500));
            int said = 0;
            for (const auto& line : p.lines()) said += line.find(c.said) != std::string::npos;
            EXPECT_EQ(said, 1);
            stopped = 0;
            for (const auto& line : p.lines()) stop_line(line);
            EXPECT_EQ(stopped, 5);
        } else {
            ASSERT_TRUE(p.wait_for_match(stop_line, std::chrono::seconds(30)));
            for (const auto& line : p.lines()) EXPECT_EQ(line.find("times in a row"), std::string::npos) << line;
        }
        EXPECT_TRUE(p.running());
    }
}

// Map code has a memory limit of its own: a map that holds all it may keeps
// nothing from the server's scripts.
TEST(MapScriptLimits, AMapHoldingItsMemoryLeavesTheServerScriptsTheirs) {
    WorkFolder dir(true);
    dir.write("sys/server.cfg", "mp_luamap 1\r\n");
    dir.write("sys/lua/autorun/grow.lua",
              "function grow()\n"
              "  local s = 's' for i = 1, 23 do s = s .. s end\n"
              "  print('server holds ' .. #s / 1048576 .. ' MB')\n"
              "end\n"
              "timer(500, 'grow', '', 0)\n");
    dir.write("maps/zk_outpost.lua",
              "hold = {}\n"
              "local piece = 'm' for i = 1, 20 do piece = piece .. piece end\n"
              "function grab()\n"
              "  local ok, err = pcall(function() hold[#hold + 1] = piece .. #hold end)\n"
              "  if ok then return end\n"
              "  hold[#hold] = nil collectgarbage('collect') freetimer('grab')\n"
              "  print('map holds ' .. #hold .. ' MB: ' .. err)\n"
              "end\n"
              "timer(1, 'grab', '', 0)\n");
    ServerProcess p;
    start_limited(p, dir);
    ASSERT_TRUE(p.wait_for_match([](const std::string& line) { return line.rfind("map holds ", 0) == 0; },
                                 std::chrono::seconds(30)));
    const std::string& held = p.lines().back();
    EXPECT_LE(std::stoi(held.substr(10)), 64) << held;
    // While the map holds all it may, the server's script grows as before.
    EXPECT_TRUE(p.wait_for("server holds 8 MB"));
}

// What the server keeps for map code counts against the map's memory: a map
// that has filled its allowance cannot grow the server through timers that
// keep a large parameter.
TEST(MapScriptLimits, TimersOfAFullMapCannotGrowTheServer) {
    WorkFolder dir(true);
    dir.write("sys/server.cfg", "mp_luamap 1\r\n");
    // One small step per call, and calls far enough apart, so that no call
    // outlasts the map's share of the server's time on a loaded machine or
    // in a sanitizer build.
    dir.write("maps/zk_outpost.lua",
              "hold = {} made = 0\n"
              "local piece = 'm' for i = 1, 20 do piece = piece .. piece end\n"
              "function noop() end\n"
              "function grab()\n"
              "  local ok = pcall(function() hold[#hold + 1] = piece .. #hold end)\n"
              "  if ok then return end\n"
              "  hold[#hold] = nil hold[#hold] = nil collectgarbage('collect')\n"
              "  param = string.sub(piece, 1, 262144)\n"
              "  timer(50, 'try', '', 0)\n"
              "  freetimer('grab')\n"
              "end\n"
              "function try()\n"
              "  local ok, err = pcall(timer, 100000, 'noop', param, 1)\n"
              "  if ok then\n"
              "    made = made + 1\n"
              "    if made < 30 then return end\n"
              "    err = 'none'\n"
              "  end\n"
              "  freetimer('try')\n"
              "  print('timers made ' .. made .. ': ' .. tostring(err))\n"
              "end\n"
              "timer(10, 'grab', '', 0)\n");
    ServerProcess p;
    start_limited(p, dir);
    const bool answered = p.wait_for_match(
        [](const std::string& line) { return line.rfind("timers made ", 0) == 0; }, std::chrono::seconds(60));
    std::string seen;
    for (const auto& line : p.lines()) seen += line + "\n";
    ASSERT_TRUE(answered) << seen;
    std::string said;
    for (const auto& line : p.lines())
        if (line.rfind("timers made ", 0) == 0) said = line;
    // Each timer keeps 512 KiB of parameter; a full map has room for a few at most.
    EXPECT_LT(std::stoi(said.substr(12)), 15) << said;
    EXPECT_NE(said.find("not enough memory"), std::string::npos) << said;
}

// A text that compiles in time growing with the square of its length, through
// every way a map compiles: its own script file, and each loader from a timer
// a second apart. Each compile is stopped as a long call is, and the server
// answers pings all along.
TEST(MapScriptLimits, ACompileOfQuadraticCostIsStoppedWhileTheServerAnswersPings) {
    {
        WorkFolder dir(true);
        dir.write("sys/server.cfg", "mp_luamap 1\r\n");
        dir.write("sys/lua/autorun/done.lua", "timer(2000, 'done') function done() print('watched') end\n");
        dir.write("maps/zk_outpost.lua", kOrChain);
        ServerProcess p;
        const uint16_t port = static_cast<uint16_t>(zk::testkit::free_udp_port());
        p.start(dir.path(), {"-offline", "-map", "zk_outpost", "-port", std::to_string(port)});
        ASSERT_TRUE(p.wait_for(kLimitsStarted, std::chrono::seconds(20)));
        EXPECT_TRUE(answers_pings_until(p, port, "watched"));
        int stopped = 0;
        for (const auto& line : p.lines())
            stopped += line == "LUA ERROR: maps/zk_outpost.lua: script stopped after running longer than 200 ms";
        EXPECT_EQ(stopped, 1);
    }
    WorkFolder dir(true);
    dir.write("sys/server.cfg", "mp_luamap 1\r\n");
    dir.write("maps/chain.lua", kOrChain);
    dir.write("maps/zk_outpost.lua",
              "src = [[x = \"\"]] .. string.rep([[or\"\"]], 262000)\n"
              "loaders = {\n"
              "  function() return loadstring(src) end,\n"
              "  function() local once = src return load(function() local s = once once = nil return s end) end,\n"
              "  function() return loadfile('maps/chain.lua') end,\n"
              "  function() return dofile('maps/chain.lua') end,\n"
              "  function() return require('chain') end,\n"
              "}\n"
              "function try(k) loaders[tonumber(k)]() print('compiled ' .. k) end\n"
              "for k = 1, #loaders do timer(1000 * k, 'try', k) end\n"
              "function done() print('loaders tried') end\n"
              "timer(1000 * #loaders + 1500, 'done')\n");
    ServerProcess p;
    const uint16_t port = p.host(dir.path(), "zk_outpost");
    ASSERT_NE(port, 0);
    EXPECT_TRUE(answers_pings_until(p, port, "loaders tried"));
    int stopped = 0;
    for (const auto& line : p.lines()) {
        stopped += map_call_stopped(line);
        EXPECT_EQ(line.find("compiled "), std::string::npos) << line;
    }
    EXPECT_EQ(stopped, 5);
}

// A map whose memory is nearly full offers download entries and names
// pictures, each with a new name: what the server keeps for them is taken
// from the map's memory, and once that is full they are refused, each with
// its console line. The names are made before the memory fills, so that no
// allocation of the script's own fails first.
TEST(MapScriptLimits, EntriesAMapMakesTheServerKeepCountAgainstItsMemory) {
    WorkFolder dir(true);
    dir.write("sys/server.cfg", "mp_luamap 1\r\n");
    // The memory is filled with ever smaller texts until it is full to within
    // a few KiB, then a little is given back: a few entries fill it again,
    // so the test needs few calls, each short even in a slow build (the map
    // load does nothing but set a timer). Nothing but the protected fill
    // allocates while the memory is full, and each text is made in one copy
    // (its length makes it a new one).
    dir.write("maps/zk_outpost.lua",
              "hold, size = {}, 1048576\n"
              "local function fill() hold[#hold + 1] = base:sub(1, size - #hold) end\n"
              "function grab()\n"
              "  for k = 1, 4 do\n"
              "    if not pcall(fill) then\n"
              "      if size > 4096 then size = size / 4 else\n"
              "        for i = 1, 4 do hold[#hold] = nil end\n"
              "        collectgarbage('collect')\n"
              "        freetimer('grab')\n"
              "        timer(50, 'offer', '', 0)\n"
              "        return\n"
              "      end\n"
              "    end\n"
              "  end\n"
              "end\n"
              "function setup()\n"
              "  base = string.rep('m', size)\n"
              "  local long = string.rep('a', 2000)\n"
              "  downloads, pictures = {}, {}\n"
              "  for i = 1, 100 do\n"
              "    downloads[i] = 'maps/x>gfx/' .. long .. i .. '.png'\n"
              "    pictures[i] = 'gfx/' .. long .. i .. '.png'\n"
              "  end\n"
              "  timer(250, 'grab', '', 0)\n"
              "end\n"
              "n = 0\n"
              "function offer()\n"
              "  for i = 1, 10 do\n"
              "    if n == #downloads then return end\n"
              "    n = n + 1\n"
              "    pcall(addfiletransfer, downloads[n])\n"
              "    pcall(image, pictures[n], 0, 0, 1)\n"
              "  end\n"
              "end\n"
              "timer(100, 'setup')\n");
    ServerProcess p;
    start_limited(p, dir);
    const std::string refused = "' to transfer list: not enough memory for map scripts!";
    bool download = false, picture = false;
    p.wait_for_match(
        [&](const std::string& line) {
            if (line.size() > refused.size() &&
                line.compare(line.size() - refused.size(), refused.size(), refused) == 0) {
                download = download || line.rfind("ERROR: Can't add 'maps/x>gfx/aaaa", 0) == 0;
                picture = picture || line.rfind("ERROR: Can't add 'gfx/aaaa", 0) == 0;
            }
            return download && picture;
        },
        std::chrono::seconds(60));
    EXPECT_TRUE(download);
    EXPECT_TRUE(picture);
    EXPECT_TRUE(p.running());
}

// A file over the map's text bound is refused by each loader before it is
// read: the server never reads its 400 MB (the bytes the process has read,
// as the system counts them, stay far below).
TEST(MapScriptLimits, AFileOverTheTextBoundIsRefusedBeforeItIsRead) {
    WorkFolder dir(true);
    dir.write("sys/server.cfg", "mp_luamap 1\r\n");
    dir.write("maps/big.lua", "");
    std::filesystem::resize_file(dir.file("maps/big.lua"), 400u << 20);
    dir.write("maps/zk_outpost.lua",
              "print('loadfile ' .. select(2, loadfile('maps/big.lua')))\n"
              "print('dofile ' .. select(2, pcall(dofile, 'maps/big.lua')))\n"
              "print('require ' .. select(2, pcall(require, 'big')))\n");
    ServerProcess p;
    start_limited(p, dir);
    const std::string why = "maps/big.lua: map scripts compile at most 1048576 bytes of text at once";
    EXPECT_TRUE(p.wait_for("loadfile " + why));
    EXPECT_TRUE(p.wait_for("dofile " + why));
    EXPECT_TRUE(p.wait_for("require ") && p.wait_for(why));  // on the message's second line
    std::ifstream io("/proc/" + std::to_string(p.pid()) + "/io");
    std::string line;
    long long read_bytes = -1;
    while (std::getline(io, line))
        if (line.rfind("rchar:", 0) == 0) read_bytes = std::stoll(line.substr(6));
    ASSERT_GE(read_bytes, 0);
    EXPECT_LT(read_bytes, 100ll << 20);
}
