// The online-network client of the real binary against a fake master on
// 127.0.0.1 named in sys/korb.dat: the start-up check, the listing of a hosted
// game, the account checks of joiners, offline mode and the own account login
// of a joining client.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "testkit/fake_master.h"
#include "testkit/join_client.h"
#include "testkit/server_process.h"

using zk::testkit::FakeMaster;
using zk::testkit::JoinClient;
using zk::testkit::JoinFields;
using zk::testkit::ServerProcess;
using zk::testkit::WorkFolder;
using Bytes = zk::testpeer::Bytes;

namespace {

const char* kKorbReady = "Dedicated server is ready. Execute your commands via RCon!";

Bytes version_reply(const std::string& version, const std::string& stamp) {
    Bytes b{100};
    FakeMaster::text(b, version);
    FakeMaster::text(b, stamp);
    return b;
}

}  // namespace

TEST(Korb, StartUpCheckWithTheStoredStampAsksNoNews) {
    WorkFolder dir;
    FakeMaster master;
    dir.write("sys/korb.dat", master.korb_dat("s1"));
    master.reply_to(100, version_reply("1.0.1.8", "s1"));
    ServerProcess p;
    p.start(dir.path(), {"-prompt"});
    ASSERT_TRUE(p.wait_for("K.O.R.B.: Your game version is up to date!"));
    ASSERT_TRUE(p.wait_for(kKorbReady));
    ASSERT_FALSE(master.received().empty());
    EXPECT_EQ(master.received()[0].body, (Bytes{100, 1}));
    EXPECT_TRUE(master.received(101).empty());
}

TEST(Korb, OutdatedServerHostsUnlistedAndListedServerLeavesTheList) {
    WorkFolder dir(true);
    FakeMaster master;
    dir.write("sys/korb.dat", master.korb_dat("s1"));
    master.reply_to(100, version_reply("1.0.1.9", "s1"));
    int port = zk::testkit::free_udp_port();
    dir.write("sys/server.cfg", "debug 1\r\n");
    ServerProcess p;
    p.start(dir.path(), {"-map", "zk_outpost", "-port", std::to_string(port)});
    ASSERT_TRUE(p.wait_for("K.O.R.B.: Your game version seems to be out of date!"));
    ASSERT_TRUE(p.wait_for("K.O.R.B.: ERROR! Can't add server! Your version is not up to date! PLEASE UPDATE!"));
    EXPECT_TRUE(master.received(33).empty());
    EXPECT_TRUE(master.received(34).empty());

    // A current one is listed at once and sends its removal when it quits.
    WorkFolder dir2(true);
    FakeMaster master2;
    dir2.write("sys/korb.dat", master2.korb_dat("s1"));
    dir2.write("sys/server.cfg", "sv_name \"Box\"\r\n");
    dir2.write("sys/lua/autorun/quit.lua", "function go() parse('quit') end\ntimer(3000, 'go')\n");
    master2.reply_to(100, version_reply("1.0.1.8", "s1"));
    master2.reply_to(34, {34, 1});
    int port2 = zk::testkit::free_udp_port();
    ServerProcess q;
    q.start(dir2.path(), {"-map", "zk_outpost", "-port", std::to_string(port2)});
    ASSERT_TRUE(q.wait_for("K.O.R.B.: Server added to serverlist"));
    Bytes add{34, 1};
    FakeMaster::u16(add, static_cast<uint16_t>(port2));
    FakeMaster::text(add, "Box");
    EXPECT_EQ(master2.received(34)[0].body, add);
    EXPECT_EQ(q.wait_exit(), 0);
    ASSERT_TRUE(master2.wait_for(32));
    Bytes removal{32, 1};
    FakeMaster::u16(removal, static_cast<uint16_t>(port2));
    EXPECT_EQ(master2.received(32)[0].body, removal);
}

// Joiners who claim an account wait until the master confirms it; a
// confirmation that finds the server full refuses.
TEST(Korb, HeldJoinersAreAdmittedOnlyWhenTheMasterConfirms) {
    WorkFolder dir(true);
    FakeMaster master;
    dir.write("sys/korb.dat", master.korb_dat("s1"));
    dir.write("sys/server.cfg", "sv_maxplayers 1\r\n");
    master.reply_to(100, version_reply("1.0.1.8", "s1"));
    const auto port = static_cast<uint16_t>(zk::testkit::free_udp_port());
    ServerProcess server;
    server.start(dir.path(), {"-map", "zk_outpost", "-port", std::to_string(port)});
    ASSERT_TRUE(server.wait_for("----- Server started -----"));

    JoinClient a(port), b(port);
    std::string b_nonce;
    auto hold = [&](JoinClient& c, const std::string& name, int32_t account) {
        const std::string nonce = c.challenge();
        ASSERT_FALSE(nonce.empty());
        if (&c == &b) b_nonce = nonce;
        JoinFields f;
        f.name = name;
        f.korbid = account;
        auto answer = c.request(f);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->u8(), 6);
        EXPECT_TRUE(server.wait_for("K.O.R.B.: " + name + " (127.0.0.1) joining with K.O.R.B. ID #" +
                                    std::to_string(account) + " - verifying..."));
    };
    hold(a, "Neo", 77);
    hold(b, "Trin", 78);
    // Each check asks once a second.
    ASSERT_TRUE(master.wait_for(13, 4));
    std::vector<Bytes> asked;
    for (const auto& m : master.received(13)) asked.push_back(m.body);
    EXPECT_NE(std::find(asked.begin(), asked.end(), Bytes{13, 0x7F, 0, 0, 1, 0x4D, 0, 0, 0}), asked.end());

    // The master answers per address: the newest check of it is Trin's.
    master.send(port, {13, 0x7F, 0, 0, 1, 78, 0, 0, 0});
    auto admitted = b.await({252, 2});
    ASSERT_TRUE(admitted);
    EXPECT_EQ(admitted->u8(), 0);
    EXPECT_EQ(admitted->u8(), 1);
    EXPECT_TRUE(server.wait_for("Trin is using IP 127.0.0.1:" + std::to_string(b.port()) +
                                ", K.O.R.B. ID #78 and no Steam"));
    // Past her map check she holds the one slot.
    auto checked = b.mapcheck(zk::testkit::map_checksum(dir.file("maps/zk_outpost.map")),
                              zk::testkit::nonce_answer(b_nonce));
    ASSERT_TRUE(checked);
    EXPECT_EQ(checked->u8(), 0);

    master.send(port, {13, 0x7F, 0, 0, 1, 77, 0, 0, 0});
    auto refused = a.await({252, 2});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->u8(), 3);
    EXPECT_TRUE(server.wait_for("JOIN FAILURE: Neo (127.0.0.1:" + std::to_string(a.port()) +
                                ") can't join (server is full)"));
}

TEST(Korb, OfflineTalksToNoMaster) {
    WorkFolder dir;
    FakeMaster master;
    dir.write("sys/korb.dat", master.korb_dat());
    ServerProcess p;
    p.start(dir.path(), {"-prompt", "-offline"});
    ASSERT_TRUE(p.wait_for(kKorbReady));
    const auto& lines = p.lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "WARNING: running in offline mode (commandline -offline or -off)!"),
              lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "WARNING: K.O.R.B. (latest serverlist, news, login, friends) is not available in offline mode!"),
              lines.end());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(master.received().empty());
}

TEST(Korb, MissingDataFileNamesTheDefaultHost) {
    WorkFolder dir;
    ServerProcess p;
    p.start(dir.path(), {"-prompt", "-offline"});
    ASSERT_TRUE(p.wait_for("ERROR: failed to load 'sys\\korb.dat' - trying master.zentrik.invalid as host address..."));
}

TEST(Korb, JoiningClientLogsItsAccountInTwiceAtOnce) {
    WorkFolder dir;
    FakeMaster master;
    dir.write("sys/korb.dat", master.korb_dat("s1"));
    dir.write("sys/autoexec.cfg", "korb_user neo\r\nkorb_pw secret\r\n");
    master.reply_to(100, version_reply("1.0.1.8", "s1"));
    zk::testpeer::Peer server;
    ServerProcess p;
    p.start(dir.path(), {"-join", "127.0.0.1:" + std::to_string(server.port())});
    ASSERT_TRUE(p.wait_for("K.O.R.B.: Your game version is up to date!"));
    p.send_line("echo next frame");  // the frame's network step sends
    ASSERT_TRUE(master.wait_for(11, 2));
    auto logins = master.received(11);
    EXPECT_EQ(logins[0].body, logins[1].body);
    // The name travels add-ciphered: not as the plain "neo".
    ASSERT_GE(logins[0].body.size(), 5u);
    EXPECT_EQ(logins[0].body[1], 3);
    EXPECT_NE(Bytes(logins[0].body.begin() + 2, logins[0].body.begin() + 5), (Bytes{'n', 'e', 'o'}));
}

// The account step runs once a second on its own: a client in a game logs its
// account in every 3 seconds until the master answers, then stops asking.
TEST(Korb, AJoinedClientRepeatsItsLoginEveryThreeSecondsUntilAnswered) {
    WorkFolder server_dir(true), client_dir(true);
    const int port = zk::testkit::free_udp_port();
    ServerProcess server;
    server.start(server_dir.path(), {"-offline", "-map", "zk_outpost", "-port", std::to_string(port)});
    ASSERT_TRUE(server.wait_for("----- Server started -----"));

    FakeMaster master;
    client_dir.write("sys/korb.dat", master.korb_dat("s1"));
    client_dir.write("sys/autoexec.cfg", "korb_user neo\r\nkorb_pw secret\r\n");
    master.reply_to(100, version_reply("1.0.1.8", "s1"));
    ServerProcess client;
    client.start(client_dir.path(), {"-join", "127.0.0.1:" + std::to_string(port)});
    client.close_input();
    ASSERT_TRUE(client.wait_for("----- Server joined -----", std::chrono::seconds(20)));
    // Once in the game, the login goes on once every 3 seconds (the step
    // runs once a second, not once a frame) until the master answers.
    const size_t joined = master.received(11).size();
    ASSERT_TRUE(master.wait_for(11, joined + 1));
    const auto first = std::chrono::steady_clock::now();
    Bytes logged_in{11};
    FakeMaster::i32(logged_in, 5);
    master.reply_to(11, logged_in);
    ASSERT_TRUE(master.wait_for(11, joined + 2));
    EXPECT_GT(std::chrono::steady_clock::now() - first, std::chrono::milliseconds(2500));
    ASSERT_TRUE(client.wait_for("K.O.R.B.: Logged in as 'neo' (ID 5)"));
    // Logged in, it asks no more: its next message is due in a minute.
    std::this_thread::sleep_for(std::chrono::seconds(4));
    EXPECT_EQ(master.received(11).size(), joined + 2);
}
