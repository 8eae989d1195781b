// Both halves of the join in real processes: a hosting server and a second
// server binary started with -join, which joins it as a headless client and
// reports every step on its console.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <signal.h>

#include "testkit/http_server.h"
#include "testkit/join_client.h"
#include "testkit/server_process.h"

using zk::testkit::JoinClient;
using zk::testkit::ServerProcess;
using zk::testkit::WorkFolder;

namespace {

using namespace std::chrono_literals;

class ClientJoin : public ::testing::Test {
protected:
    void host(const std::string& cfg = "") {
        server_dir.write("sys/server.cfg", "sv_maxplayers 12\r\n" + cfg);
        port = zk::testkit::free_udp_port();
        server.start(server_dir.path(), {"-offline", "-map", "zk_outpost", "-port", std::to_string(port)});
        ASSERT_TRUE(server.wait_for("----- Server started -----"));
    }
    // The client: its own folder with the same map, the debug lines on, and
    // no standard input (or one that stays open and silent).
    void join(const std::string& extra = "", bool close_input = true) {
        client_dir.write("sys/autoexec.cfg", "debug 1\r\n" + extra);
        client.start(client_dir.path(), {"-offline", "-join", where()});
        if (close_input) client.close_input();
    }
    // The client's output, for failure messages.
    std::string printed() const {
        std::string all;
        for (const auto& l : client.lines()) all += l + "\n";
        return all;
    }
    std::string where() const { return "127.0.0.1:" + std::to_string(port); }
    bool client_printed(const std::string& text) const {
        const auto& l = client.lines();
        return std::any_of(l.begin(), l.end(), [&](const std::string& s) { return s.find(text) != std::string::npos; });
    }

    WorkFolder server_dir{true}, client_dir{true};
    ServerProcess server, client;
    int port = 0;
};

TEST_F(ClientJoin, AHeadlessClientJoinsAndReportsEveryStepInOrder) {
    host();
    join();
    // wait_for reads on from the line it found last, so the order is checked.
    for (const std::string& line :
         {"Connecting to " + where() + "...", std::string("receiving server data ("),
          std::string("receiving player data ("), std::string("receiving hostage data ("),
          std::string("receiving item data ("), std::string("receiving entity states ("),
          std::string("receiving dynamic object data ("), std::string("receiving projectile data ("),
          std::string("receiving dynamic object image data ("), std::string("receiving tween data ("),
          std::string("receiving custom tile data ("), std::string("receiving map cycle data ("),
          std::string("receiving enabled server mods: <no server mods enabled>"),
          std::string("receiving final ACK ("), std::string("switching to ingame mode..."),
          std::string("----- Server joined -----")})
        ASSERT_TRUE(client.wait_for(line, 20s)) << line << "\n" << printed();
    EXPECT_TRUE(server.wait_for("Player is using IP 127.0.0.1:"));
    // The server is noted first in the client's recently-joined list.
    EXPECT_EQ(client_dir.read("sys/recentlyjoined.lst"),
              "// Zentrik 'Recently Joined' List\r\n" + where() + "\r\n");
    // The client's folder holds the map it would host, yet it only joined.
    EXPECT_FALSE(client_printed("----- Server started -----"));
    EXPECT_FALSE(client_printed("joindata"));
    EXPECT_FALSE(client_printed("failed to load server settings"));
    // The joined server heads the client's recently joined list.
    const auto recent = client_dir.read("sys/recentlyjoined.lst");
    ASSERT_TRUE(recent);
    EXPECT_EQ(recent->substr(0, recent->find("\r\n", recent->find('\n') + 1)),
              "// Zentrik 'Recently Joined' List\r\n" + where());
}

TEST_F(ClientJoin, AMissingMapIsDownloadedAndLogged) {
    host("sv_maptransfer 1\r\n");
    client_dir.remove("maps/zk_outpost.map");
    join();
    ASSERT_TRUE(client.wait_for("----- Server joined -----", 40s)) << printed();
    EXPECT_EQ(client_dir.read("maps/zk_outpost.map"), server_dir.read("maps/zk_outpost.map"));
    auto log = client_dir.read("sys/core/dls.cache");
    ASSERT_TRUE(log);
    ASSERT_GE(log->size(), 2u);
    ASSERT_EQ(log->substr(log->size() - 2), "\r\n");
    std::string last = log->substr(0, log->size() - 2);
    last = last.substr(last.rfind('\n') == std::string::npos ? 0 : last.rfind('\n') + 1);
    ASSERT_GT(last.size(), 11u) << last;
    const std::string date = last.substr(0, 11);
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(date[0])) && date[2] == ' ' && date[6] == ' ') << date;
    EXPECT_EQ(last.substr(11), "maps/zk_outpost.map");
}

// A refused join is the end of a headless client: it says why and ends
// with a status that tells a script so.
TEST_F(ClientJoin, ARefusedJoinShowsItsPageOnTheConsoleAndEndsTheClient) {
    struct Case {
        const char* name;
        const char* maxplayers;
        bool ban;
        const char* why;
    } cases[] = {
        {"banned", "12", true, "You are banned from this server!"},
        {"full", "1", false, "Server is full!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WorkFolder sdir{true}, cdir{true};
        ServerProcess srv, cli;
        sdir.write("sys/server.cfg", std::string("sv_maxplayers ") + c.maxplayers + "\r\n");
        if (c.ban) sdir.write("sys/bans.lst", "banip\t\t127.0.0.*\n");
        const uint16_t at = srv.host(sdir.path(), "zk_outpost");
        ASSERT_NE(at, 0);
        // The one place of the full server is taken.
        JoinClient first(at);
        if (!c.ban) {
            ASSERT_EQ(first.join(sdir.file("maps/zk_outpost.map")).code, 0);
        }
        const std::string there = "127.0.0.1:" + std::to_string(at);
        cli.start(cdir.path(), {"-offline", "-join", there});
        cli.close_input();
        ASSERT_TRUE(cli.wait_for("Failed to join " + there, 20s));
        EXPECT_TRUE(cli.wait_for(c.why));
        EXPECT_EQ(cli.wait_exit(5s), 1);
        for (const auto& l : cli.lines()) EXPECT_EQ(l.find("----- Server joined -----"), std::string::npos);
    }
}

TEST_F(ClientJoin, APasswordPromptGoesToTheConsoleAndThePasswordNever) {
    host("sv_password hush\r\n");
    join();
    ASSERT_TRUE(client.wait_for("Password required", 20s));
    // Nobody can answer the prompt of a headless client: it ends.
    EXPECT_EQ(client.wait_exit(5s), 1);
    // Started with the right password, the client joins; its password is
    // printed nowhere.
    ServerProcess second;
    client_dir.write("sys/autoexec.cfg", "debug 1\r\n");
    second.start(client_dir.path(), {"-offline", "-join", where(), "-password", "hush"});
    second.close_input();
    ASSERT_TRUE(second.wait_for("----- Server joined -----", 20s));
    second.drain(300ms);
    for (const auto& l : second.lines()) EXPECT_EQ(l.find("hush"), std::string::npos) << l;
}

TEST_F(ClientJoin, AnInputThatStaysOpenHoldsNothingUp) {
    host();
    join("", false);
    // A line that comes while it waits to join is run, and the join goes on.
    client.send_line("echo typed-while-joining");
    EXPECT_TRUE(client.wait_for("typed-while-joining", 5s)) << printed();
    EXPECT_TRUE(client.wait_for("----- Server joined -----", 20s)) << printed();
}

TEST_F(ClientJoin, TheClientsOwnKickOrBanTearsItsGameDown) {
    struct Case {
        const char* command;
        const char* reason;
    } cases[] = {
        {"kick 1 \"bye\"", "Disconnect Reason: Kicked - 'bye' (Code 16)"},
        {"banip 127.0.0.1", "(Code 6)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        WorkFolder sdir{true}, cdir{true};
        ServerProcess srv, cli;
        sdir.write("sys/server.cfg", "sv_maxplayers 12\r\nsv_rcon pw\r\n");
        const uint16_t at = srv.host(sdir.path(), "zk_outpost");
        ASSERT_NE(at, 0);
        cdir.write("sys/autoexec.cfg", "debug 1\r\n");
        cli.start(cdir.path(), {"-offline", "-join", "127.0.0.1:" + std::to_string(at)});
        cli.close_input();
        ASSERT_TRUE(cli.wait_for("----- Server joined -----", 20s));
        JoinClient operator_(at);
        operator_.rcon("pw", c.command);
        ASSERT_TRUE(cli.wait_for("Disconnect Reason: ", 5s));
        EXPECT_NE(cli.lines().back().find(c.reason), std::string::npos) << cli.lines().back();
        EXPECT_TRUE(cli.wait_for("----- Disconnected -----", 5s));
        // Its game is over for good, and so is the process.
        EXPECT_EQ(cli.wait_exit(5s), 1);
    }
}

// What the server tells a joined client by its own messages: the
// information page (cached by the client), a console line, and forced
// lighting, which this client's graphics cannot show.
TEST_F(ClientJoin, TheClientCachesThePageHearsTheServerAndLeavesForForcedLight) {
    server_dir.write("sys/serverinfo.txt",
                     "<?xml version=\"1.0\"?>\r\n<serverinfo>\r\n<text>Welcome</text>\r\n</serverinfo>\r\n");
    host("sv_rcon pw\r\n");
    join();
    ASSERT_TRUE(client.wait_for("----- Server joined -----", 20s)) << printed();
    // The page follows the join's last step closely: it may be shown before
    // the join's line is printed.
    const std::string parsed = "Server Info: Parsing XML Data";
    ASSERT_TRUE(client_printed(parsed) || client.wait_for(parsed, 10s)) << printed();
    EXPECT_EQ(client_dir.read("sys/cache/serverinfo/serverinfo.txt"),
              "<?xml version=\"1.0\"?>\r\n<serverinfo>\r\n<text>Welcome</text>\r\n</serverinfo>\r\n");
    JoinClient operator_(static_cast<uint16_t>(port));
    operator_.rcon("pw", "cmsg \"a line for the client\"");
    EXPECT_TRUE(client.wait_for("a line for the client", 10s)) << printed();
    operator_.rcon("pw", "sv_forcelight 1");
    EXPECT_TRUE(server.wait_for("Sorry, I have to leave. My PC does not support the light engine :(", 10s));
    EXPECT_TRUE(client.wait_for("Disconnect Reason: ", 10s)) << printed();
}

TEST_F(ClientJoin, AServerThatStopsTellsItsClient) {
    host();
    join();
    ASSERT_TRUE(client.wait_for("----- Server joined -----", 20s)) << printed();
    ::kill(server.pid(), SIGTERM);
    EXPECT_EQ(server.wait_exit(5s), 0);
    // The client confirms and waits its five seconds for the server to go,
    // then says why its game ended, and ends.
    EXPECT_TRUE(client.wait_for("Disconnect Reason: Server Shutdown (Code 4)", 10s)) << printed();
    EXPECT_TRUE(client.wait_for("----- Disconnected -----", 1s)) << printed();
    EXPECT_EQ(client.wait_exit(5s), 1);
}

// A map change frees every player of the server, which then hosts the next
// map: a joined client joins it again and plays on, whatever changed the map.
TEST_F(ClientJoin, AJoinedClientFollowsTheServerToTheNextMap) {
    struct Case {
        const char* name;
        const char* cfg;
        // Sent by remote control in turn, each after the server printed the
        // line before it ("" for none).
        std::vector<std::pair<std::string, std::string>> steps;
        const char* said;
    } cases[] = {
        {"map", "", {{"", "map zk_copy"}}, "----- Mapchange -----"},
        {"round limit",
         "mp_roundlimit 1\r\nmp_freezetime 0\r\n",
         {{"", "endround 1"}, {"in round 1", "endround 1"}},
         "sv_roundlimit reached - changing map"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WorkFolder sdir{true}, cdir{true};
        ServerProcess srv, cli;
        sdir.write("sys/server.cfg", std::string("sv_maxplayers 4\r\nmp_timelimit 0\r\nsv_rcon pw\r\n") + c.cfg);
        sdir.write("sys/lua/autorun/rounds.lua",
                   "function sr() print('in round ' .. game('round')) end\naddhook('startround', 'sr')\n");
        const auto map = sdir.read("maps/zk_outpost.map").value_or("");
        for (const auto* dir : {&sdir, &cdir}) dir->write("maps/zk_copy.map", map);
        const uint16_t at = srv.host(sdir.path(), "zk_outpost");
        ASSERT_NE(at, 0);
        cdir.write("sys/autoexec.cfg", "debug 1\r\n");
        cli.start(cdir.path(), {"-offline", "-join", "127.0.0.1:" + std::to_string(at)});
        cli.close_input();
        ASSERT_TRUE(cli.wait_for("----- Server joined -----", 20s));
        ASSERT_TRUE(srv.wait_for("Player is using IP 127.0.0.1:"));
        JoinClient operator_(at);
        for (const auto& [after, command] : c.steps) {
            if (!after.empty()) {
                ASSERT_TRUE(srv.wait_for(after, 15s)) << after;
            }
            operator_.rcon("pw", command);
        }
        ASSERT_TRUE(srv.wait_for(c.said, 15s));
        ASSERT_TRUE(srv.wait_for("----- Server started -----"));
        // The client waits its time for the change, joins again and is the
        // server's player once more.
        ASSERT_TRUE(cli.wait_for("Connecting to 127.0.0.1:" + std::to_string(at), 20s));
        EXPECT_TRUE(cli.wait_for("----- Server joined -----", 20s));
        EXPECT_TRUE(srv.wait_for("Player is using IP 127.0.0.1:", 5s));
        // The server forgot the operator's connection with the old map too.
        JoinClient asker(at);
        asker.rcon("pw", "players");
        EXPECT_TRUE(srv.wait_for("# 1, Player, IP 127.0.0.1:", 5s));
        EXPECT_TRUE(cli.running());
    }
}

// At a map change the player of the last map keeps his place while his
// client joins again: a newcomer who comes meanwhile is refused as full.
TEST_F(ClientJoin, APlayerKeepsHisPlaceWhileHeRejoinsAfterAMapChange) {
    host("sv_maxplayers 1\r\nsv_rcon pw\r\nmp_timelimit 0\r\n");
    join();
    ASSERT_TRUE(client.wait_for("----- Server joined -----", 20s)) << printed();
    JoinClient operator_(port, 0x7F000002);
    operator_.rcon("pw", "map zk_outpost");
    ASSERT_TRUE(server.wait_for("----- Mapchange -----", 15s));
    ASSERT_TRUE(server.wait_for("----- Server started -----"));
    JoinClient newcomer(port);
    EXPECT_EQ(newcomer.join(server_dir.file("maps/zk_outpost.map")).code, 3);
    EXPECT_TRUE(client.wait_for("----- Server joined -----", 20s)) << printed();
    EXPECT_TRUE(client.running());
}

// A headless client stopped after its join request, before the answer came
// (its server held up by a slow script hook), still tells the server that it
// leaves: the player goes as soon as the server gets to it.
TEST_F(ClientJoin, AClientStoppedBeforeItsJoinAnswerStillLeaves) {
    server_dir.write("sys/lua/autorun/slow.lua",
                     "function ca() print('asked') local t = os.clock() while os.clock() - t < 0.15 do end "
                     "return '' end\naddhook('connect_attempt', 'ca')\n"
                     "function dc(id, reason) print('gone ' .. reason) end\naddhook('disconnect', 'dc')\n");
    host();
    join();
    ASSERT_TRUE(server.wait_for("asked", 20s));
    ::kill(server.pid(), SIGSTOP);
    ::kill(client.pid(), SIGTERM);
    const int status = client.wait_exit(10s);
    ::kill(server.pid(), SIGCONT);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(server.wait_for("gone 9", 10s));
}

// A headless client stopped by a signal leaves the game before it ends: the
// one place of its server is free at once for the next joiner.
TEST_F(ClientJoin, AClientStoppedByASignalLeavesTheGame) {
    // SIGHUP: its terminal was closed.
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        WorkFolder sdir{true}, cdir{true};
        ServerProcess srv, cli;
        sdir.write("sys/server.cfg", "sv_maxplayers 1\r\n");
        const uint16_t at = srv.host(sdir.path(), "zk_outpost");
        ASSERT_NE(at, 0);
        cli.start(cdir.path(), {"-offline", "-join", "127.0.0.1:" + std::to_string(at)});
        cli.close_input();
        ASSERT_TRUE(cli.wait_for("----- Server joined -----", 20s));
        ::kill(cli.pid(), sig);
        EXPECT_EQ(cli.wait_exit(10s), 0);
        JoinClient next(at);
        EXPECT_EQ(next.join(sdir.file("maps/zk_outpost.map")).code, 0);
    }
}

TEST_F(ClientJoin, EveryWayOfStoppingSendsTheShutdownNotice) {
    for (const std::string how : {"SIGINT", "SIGTERM", "SIGHUP", "quit"}) {
        SCOPED_TRACE(how);
        WorkFolder sdir{true};
        ServerProcess srv;
        sdir.write("sys/server.cfg", "sv_maxplayers 12\r\nsv_rcon pw\r\n");
        const uint16_t at = srv.host(sdir.path(), "zk_outpost");
        ASSERT_NE(at, 0);
        JoinClient player(at);
        ASSERT_EQ(player.join(sdir.file("maps/zk_outpost.map")).code, 0);
        player.drain(300);
        if (how == "quit") player.rcon("pw", "quit");
        else ::kill(srv.pid(), how == "SIGINT" ? SIGINT : how == "SIGHUP" ? SIGHUP : SIGTERM);
        EXPECT_TRUE(player.await({253, 0, 4}, 3000, true));
        EXPECT_EQ(srv.wait_exit(5s), 0);
    }
}

// The client of these tests is the server's test build, whose web
// downloads reach the loopback web server's port instead of the web port.
TEST_F(ClientJoin, AServerOfferingAWebFileIsJoined) {
    zk::testkit::HttpServer web;
    web.body("/files/a.png", "picture");
    server_dir.write("sys/servertransfer.lst", "127.0.0.1/files/a.png>gfx/web/a.png\r\n");
    host("sv_maptransfer 1\r\n");
    client.use_web_test_build(web.port());
    join();
    ASSERT_TRUE(client.wait_for("File loaded (7 b)", 20s)) << printed();
    ASSERT_TRUE(client.wait_for("----- Server joined -----", 20s)) << printed();
    EXPECT_EQ(client_dir.read("gfx/web/a.png"), "picture");
    const auto requests = web.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].rfind("GET /files/a.png HTTP/1.1\r\n", 0), 0u) << requests[0];
}

TEST_F(ClientJoin, AWebHostThatDripsItsReplyIsLeftAtTheDeadlineWhileTheClientGoesOn) {
    zk::testkit::HttpServer web;
    web.drip("/d.png", 200);
    server_dir.write("sys/servertransfer.lst", "127.0.0.1/d.png>gfx/web/d.png\r\n");
    host("sv_maptransfer 1\r\n");
    client.use_web_test_build(web.port(), 4000);
    join("", false);
    ASSERT_TRUE(client.wait_for("HTTP download '127.0.0.1/d.png'", 20s)) << printed();
    // Its frames go on while the web host drips: a typed line is run.
    client.send_line("echo typed-while-downloading");
    EXPECT_TRUE(client.wait_for("typed-while-downloading", 3s)) << printed();
    EXPECT_FALSE(client_printed("HTTP Timeout"));
    ASSERT_TRUE(client.wait_for("HTTP Timeout", 10s)) << printed();
    // The job ended, the server is told and the join completes.
    EXPECT_TRUE(client.wait_for("----- Server joined -----", 20s)) << printed();
    EXPECT_FALSE(client_dir.exists("gfx/web/d.png"));
}

}  // namespace
