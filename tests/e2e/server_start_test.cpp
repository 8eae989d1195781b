// Hosting a game with the real binary: the start sequence, the socket, the
// scripts, a map that cannot be started, and quitting.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "net/udp/test_peer.h"
#include "testkit/server_process.h"

using zk::testkit::ServerProcess;
using zk::testkit::WorkFolder;
using zk::testpeer::Peer;
using zk::testpeer::SysEntry;

namespace {

const char* kServerStarted = "----- Server started -----";

int start_index_of(const std::vector<std::string>& lines, const std::string& text) {
    auto it = std::find(lines.begin(), lines.end(), text);
    return it == lines.end() ? -1 : static_cast<int>(it - lines.begin());
}

}  // namespace

TEST(ServerStart, HostsTheDefaultMapAndAcknowledgesReliableDatagrams) {
    WorkFolder dir(true);
    int port = zk::testkit::free_udp_port();
    ServerProcess p;
    p.start(dir.path(), {"-offline", "-map", "zk_outpost", "-port", std::to_string(port)});
    ASSERT_TRUE(p.wait_for(kServerStarted));
    const auto& lines = p.lines();
    int starting = start_index_of(lines, "Starting server...");
    int socket = start_index_of(lines, "UDP socket initialized using port " + std::to_string(port));
    ASSERT_GE(starting, 0);
    ASSERT_GT(socket, starting);

    Peer peer;
    peer.send(static_cast<uint16_t>(port), 2, {}, {18});
    bool acknowledged = false;
    for (int i = 0; i < 20 && !acknowledged; ++i) {
        auto d = peer.recv(200);
        if (!d) continue;
        for (auto e : d->sys) acknowledged = acknowledged || e == SysEntry{1, 2};
    }
    EXPECT_TRUE(acknowledged);
    EXPECT_TRUE(p.running());
}

// A second dedicated server on a port the first one holds says which port
// and why, starts no game and ends as a failure; the first one goes on.
TEST(ServerStart, ASecondServerOnATakenPortSaysWhyAndFails) {
    WorkFolder first_dir(true), second_dir(true);
    ServerProcess first;
    const uint16_t port = first.host(first_dir.path(), "zk_outpost");
    ASSERT_NE(port, 0);
    ServerProcess second;
    second.start(second_dir.path(), {"-offline", "-map", "zk_outpost", "-port", std::to_string(port)});
    EXPECT_EQ(second.wait_exit(std::chrono::seconds(60)), 1);
    second.drain();
    const auto& lines = second.lines();
    const std::string p = std::to_string(port);
    EXPECT_GE(start_index_of(lines, "ERROR: cannot bind UDP port " + p + ": Address already in use"), 0);
    EXPECT_GE(start_index_of(lines, "ERROR: the server cannot run without UDP port " + p +
                                  "; free the port or choose another one (-port, sv_hostport). Stopping."),
              0);
    EXPECT_EQ(start_index_of(lines, "UDP socket initialized using port 0"), -1);
    EXPECT_EQ(start_index_of(lines, kServerStarted), -1);
    EXPECT_TRUE(first.running());
    // In `-prompt` mode the failure is told and the console goes on.
    WorkFolder prompt_dir;
    prompt_dir.write("sys/server.cfg", "sv_hostport " + p + "\r\n");
    ServerProcess prompt;
    prompt.start(prompt_dir.path(), {"-offline", "-prompt"});
    ASSERT_TRUE(prompt.wait_for("Dedicated server is ready. Execute your commands via RCon!", std::chrono::seconds(60)));
    EXPECT_GE(start_index_of(prompt.lines(), "ERROR: cannot bind UDP port " + p + ": Address already in use"), 0);
    prompt.send_line("echo still here");
    EXPECT_TRUE(prompt.wait_for("still here", std::chrono::seconds(60)));
}

// Whether the server acknowledges a reliable datagram from this peer.
bool acknowledged(Peer& peer, int port) {
    peer.send(static_cast<uint16_t>(port), 2, {}, {18});
    for (int i = 0; i < 20; ++i) {
        auto d = peer.recv(200);
        if (!d) continue;
        for (auto e : d->sys)
            if (e == SysEntry{1, 2}) return true;
    }
    return false;
}

// One host opening as many connections as the server allows (each kept by a
// reliable packet) does not lock a newcomer out: the newcomer takes the slot
// of the connection without a player that was silent longest.
TEST(ServerStart, AFullConnectionTableOfStrangersStillAdmitsANewcomer) {
    WorkFolder dir(true);
    dir.write("sys/autoexec.cfg", "mp_connectionlimit 32\n");
    int port = zk::testkit::free_udp_port();
    ServerProcess p;
    p.start(dir.path(), {"-offline", "-map", "zk_outpost", "-port", std::to_string(port)});
    ASSERT_TRUE(p.wait_for(kServerStarted));
    std::vector<std::unique_ptr<Peer>> squatters;
    for (int i = 0; i < 32; ++i) {
        squatters.push_back(std::make_unique<Peer>());
        ASSERT_TRUE(acknowledged(*squatters.back(), port)) << i;
    }
    Peer newcomer;
    EXPECT_TRUE(acknowledged(newcomer, port));
    EXPECT_TRUE(p.running());
}

TEST(ServerStart, RunsTheScriptsInTheirOrder) {
    WorkFolder dir(true);
    dir.write("sys/server.cfg", "mp_luaserver server.lua\r\nmp_luamap 1\r\n");
    dir.write("sys/lua/server.lua", "print('server script')\n");
    dir.write("sys/lua/autorun/b.lua", "print('autorun b ' .. tostring(AUTORUN))\n");
    dir.write("sys/lua/autorun/A.LUA", "print('autorun A')\n");
    dir.write("sys/lua/autorun/c.txt", "print('not a script')\n");
    dir.write("maps/zk_outpost.lua", "print('map script ' .. tostring(AUTORUN))\n");
    ServerProcess p;
    p.start(dir.path(), {"-offline", "-map", "zk_outpost", "-port", std::to_string(zk::testkit::free_udp_port())});
    ASSERT_TRUE(p.wait_for("map script"));
    const auto& lines = p.lines();
    int started = start_index_of(lines, kServerStarted);
    int server = start_index_of(lines, "server script");
    int a = start_index_of(lines, "autorun A");
    int b = start_index_of(lines, "autorun b true");
    int map = start_index_of(lines, "map script nil");
    EXPECT_GT(server, started);
    EXPECT_GT(a, server);
    EXPECT_GT(b, a);
    EXPECT_GT(map, b);
    EXPECT_EQ(start_index_of(lines, "not a script"), -1);
}

// A configured map that does not exist goes to the map cycle, whichever maps
// the folder holds (the first one of the folder loadable or not), and the
// cycle's map becomes the configured one.
TEST(ServerStart, FirstMapFallsBackToTheMapCycle) {
    const bool first_map_loads[] = {false, true};
    for (bool loads : first_map_loads) {
        SCOPED_TRACE(loads ? "first map of the folder loads" : "first map of the folder is damaged");
        WorkFolder dir(true);
        if (loads) std::filesystem::copy_file(dir.file("maps/zk_outpost.map"), dir.file("maps/aaa_good.map"));
        else dir.write("maps/aaa_broken.map", "not a map\r\n");
        dir.write("sys/server.cfg", "sv_map zk_outpots\r\n");
        dir.write("sys/mapcycle.cfg", "zk_outpost\r\n");
        ServerProcess p;
        p.start(dir.path(), {"-offline"});
        ASSERT_TRUE(p.wait_for(kServerStarted));
        EXPECT_GE(start_index_of(p.lines(), "LOAD MAP: 'maps/zk_outpots.map' does not exist"), 0);
        EXPECT_GE(start_index_of(p.lines(), "Trying to load map from mapcycle..."), 0);
        EXPECT_GE(start_index_of(p.lines(), "load map 'zk_outpost'"), 0);
        EXPECT_EQ(start_index_of(p.lines(), "No map loaded! Check your configuration!"), -1);
        // The configuration's map line now names the map that runs (written
        // once the map has started).
        p.drain();
        EXPECT_EQ(dir.read("sys/server.cfg").value_or(""), "sv_map zk_outpost\r\n");
    }
}

// A change to a map that cannot be loaded is refused before the running game
// is given up: the load error is printed, the game goes on and the server
// configuration keeps its map.
TEST(ServerStart, AMapChangeToADamagedMapKeepsTheRunningGame) {
    WorkFolder dir(true);
    dir.write("maps/broken.map", "this is not a map");
    dir.write("sys/lua/autorun/change.lua",
              "function go() parse('map broken') end\ntimer(100, 'go')\n"
              "function after() print('still hosting ' .. game('sv_map')) end\ntimer(400, 'after')\n");
    const auto config = dir.read("sys/server.cfg");
    ServerProcess p;
    p.start(dir.path(), {"-offline", "-map", "zk_outpost", "-port", std::to_string(zk::testkit::free_udp_port())});
    ASSERT_TRUE(p.wait_for(kServerStarted));
    ASSERT_TRUE(p.wait_for("LOAD MAP: 'maps/broken.map' is no valid zentrik map file"));
    EXPECT_TRUE(p.wait_for("still hosting zk_outpost"));
    EXPECT_EQ(start_index_of(p.lines(), "----- Mapchange -----"), -1);
    EXPECT_EQ(dir.read("sys/server.cfg"), config);
}

TEST(ServerStart, QuitFromAScriptLeavesTheGameAndEndsTheProcess) {
    WorkFolder dir(true);
    dir.write("sys/lua/autorun/quit.lua",
              "addhook('shutdown', 'bye')\nfunction bye() print('shutdown hook') end\n"
              "function go() parse('quit') end\ntimer(100, 'go')\n");
    ServerProcess p;
    p.start(dir.path(), {"-offline", "-map", "zk_outpost", "-port", std::to_string(zk::testkit::free_udp_port())});
    ASSERT_TRUE(p.wait_for(kServerStarted));
    EXPECT_EQ(p.wait_exit(), 0);
    p.drain();
    EXPECT_GE(start_index_of(p.lines(), "shutdown hook"), 0);
}

// A precompiled autorun chunk is refused with one error line; a map's script
// (maps come from third parties) runs without shell commands or the server's
// passwords, while the server's own scripts keep both.
TEST(ServerStart, PrecompiledChunksAreRefusedAndMapScriptsRunFenced) {
    WorkFolder dir(true);
    dir.write("sys/lua/autorun/a_precompiled.lua",
              std::string("\x1bLua\x51\x00\x01\x04\x08\x04\x08\x00", 12) + std::string(200, '\xb1'));
    dir.write("sys/lua/autorun/b_server.lua", "print('server: ' .. type(os.execute) .. ' [' .. game('sv_rcon') .. ']')\n");
    dir.write("maps/zk_outpost.lua",
              "print('map: ' .. type(os.execute) .. ' ' .. type(io.popen) .. ' [' .. game('sv_rcon') .. ']')\n"
              "pcall(function() getfenv(0).os.execute('touch escaped') end)\n");
    dir.write("sys/server.cfg", "mp_luamap 1\r\nsv_rcon secret-rcon\r\n");
    ServerProcess p;
    p.start(dir.path(), {"-offline", "-map", "zk_outpost", "-port", std::to_string(zk::testkit::free_udp_port())});
    ASSERT_TRUE(p.wait_for(kServerStarted));
    EXPECT_TRUE(p.wait_for("LUA ERROR: sys/lua/autorun/a_precompiled.lua: precompiled chunks are not loaded"));
    EXPECT_TRUE(p.wait_for("server: function [secret-rcon]"));
    EXPECT_TRUE(p.wait_for("map: nil nil []"));
    EXPECT_FALSE(dir.exists("escaped"));
}

TEST(ServerStart, AnEnabledModsStartScriptRunsWithItsFolderAndInfo) {
    WorkFolder dir(true);
    dir.write("sys/mods_server.lst", "demo,1\r\n");
    dir.write("mods/demo/mod.txt", "name=Demo Mod\r\n");
    dir.write("mods/demo/lua/main.lua", "print('mod ' .. MOD_DIR .. ' ' .. tostring(MOD_INFO.name))\n");
    ServerProcess p;
    p.start(dir.path(), {"-offline", "-map", "zk_outpost", "-port", std::to_string(zk::testkit::free_udp_port())});
    ASSERT_TRUE(p.wait_for(kServerStarted));
    EXPECT_TRUE(p.wait_for("mod mods/demo/ Demo Mod"));
}

// A map given on the command line replaces the configured one only when it
// started: a mistyped name falls back to the cycle (or to no game) and the
// configuration keeps its map.
TEST(ServerStart, ACommandLineMapIsWrittenToTheConfigurationOnlyWhenItStarts) {
    struct Case {
        const char* map;
        const char* cycle;
        const char* wait;
        const char* kept;
    };
    const Case cases[] = {
        {"nosuchmap", "zk_outpost\r\n", kServerStarted, "sv_map my_map"},
        {"nosuchmap", "", "No map loaded! Check your configuration!", "sv_map my_map"},
        {"zk_outpost", "", kServerStarted, "sv_map zk_outpost"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.map) + " / cycle '" + c.cycle + "'");
        WorkFolder dir(true);
        std::filesystem::copy_file(dir.file("maps/zk_outpost.map"), dir.file("maps/my_map.map"));
        dir.write("sys/server.cfg", "sv_maxplayers 8\r\nsv_map my_map\r\n");
        dir.write("sys/mapcycle.cfg", c.cycle);
        ServerProcess p;
        p.start(dir.path(),
                {"-offline", "-map", c.map, "-port", std::to_string(zk::testkit::free_udp_port())});
        ASSERT_TRUE(p.wait_for(c.wait));
        p.drain();
        EXPECT_NE(dir.read("sys/server.cfg").value_or("").find(c.kept), std::string::npos)
            << dir.read("sys/server.cfg").value_or("");
    }
}

TEST(ServerStart, AConfigurationThatCannotBeRewrittenSaysSo) {
    WorkFolder dir(true);
    // A folder where the temporary file must go stands in for a read-only one.
    std::filesystem::create_directory(dir.file("sys/server.cfg.tmp"));
    ServerProcess p;
    p.start(dir.path(), {"-offline", "-map", "zk_outpost", "-port", std::to_string(zk::testkit::free_udp_port())});
    ASSERT_TRUE(p.wait_for(kServerStarted));
    p.drain();
    EXPECT_GE(start_index_of(p.lines(), "ERROR: Failed to save the map in 'sys/server.cfg'"), 0);
}

// The player limit defaults to 0: a configuration without it is warned about
// once, since every join would be refused as a full server.
TEST(ServerStart, APlayerLimitOfNoneIsWarnedAboutAtStart) {
    const char* kWarning = "WARNING: sv_maxplayers is 0";
    for (const char* cfg : {"", "sv_maxplayers 8\r\n"}) {
        SCOPED_TRACE(cfg);
        WorkFolder dir(true);
        dir.write("sys/server.cfg", cfg);
        ServerProcess p;
        p.start(dir.path(), {"-offline", "-map", "zk_outpost", "-port", std::to_string(zk::testkit::free_udp_port())});
        ASSERT_TRUE(p.wait_for(kServerStarted));
        p.drain();
        bool warned = std::any_of(p.lines().begin(), p.lines().end(),
                                  [&](const std::string& l) { return l.find(kWarning) != std::string::npos; });
        EXPECT_EQ(warned, *cfg == 0);
    }
}

// The start runs the map cycle's commands for its map and tells, in debug
// mode, what it does; a server kept off the public list says so after the
// start line.
TEST(ServerStart, TheCycleCommandsOfTheMapRunAndLanModeIsWarnedAbout) {
    WorkFolder dir(true);
    dir.write("sys/server.cfg", "debug 1\r\nsv_lan 1\r\nmp_autogamemode 1\r\n");
    dir.write("sys/mapcycle.cfg", "zk_outpost { echo cycle ran }\r\n");
    ServerProcess p;
    p.start(dir.path(), {"-offline", "-map", "zk_outpost", "-port", std::to_string(zk::testkit::free_udp_port())});
    ASSERT_TRUE(p.wait_for(kServerStarted));
    p.drain();
    const auto& lines = p.lines();
    const int starting = start_index_of(lines, "Starting server...");
    const int mode = start_index_of(lines, "trying to automatically find best gamemode (mp_autogamemode)");
    const int parsing = start_index_of(lines, "parsing mapcycle cmds ('sys/mapcycle.cfg'): echo cycle ran");
    const int ran = start_index_of(lines, "cycle ran");
    const int started = start_index_of(lines, kServerStarted);
    const int lan = start_index_of(
        lines,
        "Warning: 'Offline / LAN'-mode is ENABLED. Server will NOT be added to serverlist. Other players on the "
        "internet will NOT see this server on their serverlist. They will still be able to connect when they know "
        "your IP though. Enter 'sv_lan 0' in your console or disable the 'Offline / LAN'-checkbox to change this "
        "setting.");
    EXPECT_GT(mode, starting);
    EXPECT_GT(parsing, mode);
    EXPECT_EQ(ran, parsing + 1);
    EXPECT_GT(started, ran);
    EXPECT_GT(lan, started);
}
