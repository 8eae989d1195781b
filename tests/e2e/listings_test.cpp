// The operator's listings, cache, online-network and client words in the real
// binary: at the prompt, and while hosting with a joined test client and a
// fake master.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testkit/fake_master.h"
#include "testkit/join_client.h"
#include "testkit/server_process.h"

using zk::testkit::FakeMaster;
using zk::testkit::JoinClient;
using zk::testkit::ServerProcess;
using zk::testkit::WorkFolder;
using Bytes = zk::testpeer::Bytes;

namespace {

// Two kinds of run are checked here: a server left at its prompt with no game, and one that hosts
// a map with a test client joined to it. Both bracket the commands with echoed marker lines, wait
// for the closing marker and compare the console lines between the two. At the prompt the commands
// go in through the process's input; while hosting, the joined client sends them by remote
// control. The master test also looks at the datagrams that the fake master received.
const char* kListingsReady = "Dedicated server is ready. Execute your commands via RCon!";

// The lines printed after the last line `from` up to the line `marker`.
std::vector<std::string> between(const std::vector<std::string>& lines, const std::string& from,
                                 const std::string& marker) {
    // The reverse search finds the last `from`, and base() of that reverse iterator points one
    // element past it. With {"start", "m1", "end"} the result is {"m1"}. A missing `from` gives an
    // empty list, a missing `marker` everything up to the end.
    auto a = std::find(lines.rbegin(), lines.rend(), from);
    if (a == lines.rend()) return {};
    auto b = std::find(a.base(), lines.end(), marker);
    return {a.base(), b};
}

TEST(Listings, AtThePromptWithoutAGame) {
    WorkFolder dir;
    dir.write("maps/m1.MAP", "x");
    dir.write("maps/m1.txt", "x");
    dir.write("sys/cache/some/file.bin", "x");
    ServerProcess p;
    p.start(dir.path(), {"-prompt", "-offline"});
    ASSERT_TRUE(p.wait_for(kListingsReady));
    // The second clearcache meets the folder already deleted by the first, and rcon is tried both
    // before and after rcon_password, so the order decides which messages come out.
    for (const char* line : {"echo start", "entities", "items", "maps", "mapinfo", "clearcache", "clearcache",
                             "korb_addserver", "rcon x", "rcon_password abc", "rcon x;y", "res 800", "res 800x600x2",
                             "res 800x600", "vote x", "votemap x", "echo end"})
        p.send_line(line);
    ASSERT_TRUE(p.wait_for("end"));
    // The whole list is compared, so words that should stay silent here, such as entities, items,
    // a well-formed res and vote, are checked too: a stray line from them would fail the test.
    EXPECT_EQ(between(p.lines(), "start", "end"),
              (std::vector<std::string>{
                  "----- Maps -----",
                  "m1",
                  "MAPINFO: no map loaded!",
                  "Deleted cache folder 'sys/cache' and its contents.",
                  "Cache folder 'sys/cache' does not exist.",
                  "ERROR: Can't add server. Start your server first!",
                  "ERROR: No rcon password set! Use 'rcon_password' to set it before you use 'rcon'!",
                  "rcon password set! use 'rcon' to execute commands!",
                  "ERROR: You are not connected to a server. Can't use rcon.",
                  "ERROR: failed to recognize resolution argument! (800)",
                  "ERROR: failed to recognize resolution argument! (800x600x2)",
              }));
    EXPECT_FALSE(dir.exists("sys/cache"));
}

class Hosting : public ::testing::Test {
protected:
    // `cfg` is appended to the settings file as it stands, so each line in it must bring its own
    // line ending. Tests call this before run(), which needs the client created here.
    void start(const std::string& cfg, bool offline) {
        dir.write("sys/server.cfg", "sv_maxplayers 8\r\nsv_rcon secret\r\n" + cfg);
        std::vector<std::string> args{"-map", "zk_outpost", "-port", std::to_string(port)};
        if (offline) args.insert(args.begin(), "-offline");
        server.start(dir.path(), args);
        ASSERT_TRUE(server.wait_for("----- Server started -----"));
        client = std::make_unique<JoinClient>(port);
        ASSERT_EQ(client->join(dir.file("maps/zk_outpost.map")).code, 0);
    }
    // Runs commands by remote control and returns what they printed.
    std::vector<std::string> run(const std::string& commands) {
        client->rcon("secret", "echo list-start;" + commands + ";echo list-end");
        // The match is on the whole line, so a line that merely contains the marker, such as one
        // quoting the command, does not end the wait.
        EXPECT_TRUE(server.wait_for_match([](const std::string& l) { return l == "list-end"; }));
        return between(server.lines(), "list-start", "list-end");
    }

    // Members are destroyed in reverse order, so the client goes first, then the server, and the
    // folder the server runs in last.
    WorkFolder dir{true};
    ServerProcess server;
    uint16_t port = static_cast<uint16_t>(zk::testkit::free_udp_port());
    std::unique_ptr<JoinClient> client;
};

TEST_F(Hosting, ListingsOfTheRunningGame) {
    start("", true);
    auto lines = run("players;connections;mapinfo;resources;entities;items");
    const std::string address = "IP 127.0.0.1:" + std::to_string(client->port());
    // rfind with position 0 can only match at the start of the line, which makes this a
    // starts-with test.
    auto has = [&](const std::string& prefix) {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    };
    EXPECT_TRUE(has("# 1, Tester, " + address + ", Spec"));
    EXPECT_TRUE(has("127.0.0.1:" + std::to_string(client->port()) + " - in #"));
    EXPECT_TRUE(has("map-dimensions: "));
    for (const char* head : {"----- Map Info -----", "name: zk_outpost", "----- Resources -----", "ext. res. total: ",
                             "----- Entities -----", "entities total: ", "----- Items -----"})
        EXPECT_TRUE(has(head)) << head;
    // The colon matters: "entities total: " from the entities listing does not start with
    // "entities: ".
    auto last_info = std::find_if(lines.begin(), lines.end(),
                                  [](const std::string& l) { return l.rfind("entities: ", 0) == 0; });
    ASSERT_NE(last_info, lines.end());
    // Guards the dereference below in case the line found is the last one.
    ASSERT_NE(last_info + 1, lines.end());
    EXPECT_EQ((last_info + 1)->rfind("total transmission size (compressed): ", 0), 0u);
}

TEST_F(Hosting, OnlineNetworkRequestsReachTheMaster) {
    FakeMaster master;
    // The address file and the canned reply are in place before the server starts, so its first
    // request can already be answered.
    dir.write("sys/korb.dat", master.korb_dat("s1"));
    Bytes version{100};
    FakeMaster::text(version, "1.0.1.8");
    FakeMaster::text(version, "s1");
    master.reply_to(100, version);
    // LAN mode without -offline: requests still go out to the master, while korb_addserver is
    // refused.
    start("sv_lan 1\r\n", false);
    auto lines = run("korb_info;korb_ping;korb_checkip nosuch.invalid;korb_getname abc;korb_getname 7;"
                     "korb_addserver");
    // The highest index read below is 10, so eleven lines are needed.
    ASSERT_GE(lines.size(), 11u);
    EXPECT_EQ(lines[0], "----- K.O.R.B. Info -----");
    EXPECT_EQ(lines[2], "Masterserver Address: 127.0.0.1:" + std::to_string(master.port()));
    EXPECT_EQ(lines[3], "News Timestamp: s1");
    EXPECT_EQ(lines[4], "Need Update: No, version is up to date!");
    EXPECT_EQ(lines[7].rfind("User Data: ", 0), 0u);
    EXPECT_EQ(lines[8], "K.O.R.B.: Sending ping-message...");
    EXPECT_EQ(lines[9], "forced korb_addserver...");
    EXPECT_EQ(lines[10], "ERROR: Can't add server. LAN mode is activated!");

    ASSERT_TRUE(master.wait_for(10));
    EXPECT_EQ(master.received(10)[0].body.size(), 5u);
    ASSERT_TRUE(master.wait_for(14));
    EXPECT_EQ(master.received(14)[0].body, (Bytes{14, 0, 0, 0, 0}));
    // Requests of one frame leave in datagrams of their own.
    ASSERT_TRUE(master.wait_for(15, 2));
    // The argument follows the type byte as four bytes, lowest first: "abc" is no number and gives
    // 0, while 7 gives 7, 0, 0, 0.
    EXPECT_EQ(master.received(15)[0].body, (Bytes{15, 0, 0, 0, 0}));
    EXPECT_EQ(master.received(15)[1].body, (Bytes{15, 7, 0, 0, 0}));
}

}  // namespace
