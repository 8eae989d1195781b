// What the real server leaves on the disk for other users of the host to
// find: its log, ban list and their folder are the owner's only, and the log
// holds no password given by remote control.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "net/udp/test_peer.h"
#include "testkit/server_process.h"

using zk::testkit::ServerProcess;
using zk::testkit::WorkFolder;
using zk::testpeer::Bytes;
using zk::testpeer::Peer;

namespace {

Bytes rcon_datagram(const std::string& pw, const std::string& cmd) {
    Bytes b{242, static_cast<uint8_t>(pw.size())};
    b.insert(b.end(), pw.begin(), pw.end());
    b.push_back(static_cast<uint8_t>(cmd.size() & 0xFF));
    b.push_back(static_cast<uint8_t>(cmd.size() >> 8));
    b.insert(b.end(), cmd.begin(), cmd.end());
    return b;
}

unsigned mode_of(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : 01000u;
}

TEST(PrivateLog, LogAndBansArePrivateAndHoldNoPassword) {
    WorkFolder dir{true};
    dir.write("sys/server.cfg", "sv_rcon s3\r\n");
    ServerProcess server;
    // The child takes the umask along: a zero one must not widen anything.
    const mode_t old_umask = ::umask(0);
    const uint16_t port = server.host(dir.path(), "zk_outpost");
    ::umask(old_umask);
    ASSERT_NE(port, 0);

    Peer admin;
    const std::string from = "Parse RCon ext. (127.0.0.1:" + std::to_string(admin.port()) + "): ";
    // Each step is sent with the password the one before brought into force.
    admin.send(port, 1, {}, rcon_datagram("s3", "\"sv_rcon\" \"Leak3Pw\""));
    ASSERT_TRUE(server.wait_for(from + "\"sv_rcon\" ********"));
    admin.send(port, 1, {}, rcon_datagram("Leak3Pw", "alias setpw \"sv_rcon Leak2Pw\"; setpw"));
    ASSERT_TRUE(server.wait_for(from + "alias setpw \"sv_rcon ********\"; setpw"));
    admin.send(port, 1, {}, rcon_datagram("Leak2Pw", "sv_rconn 1; sv_rcon \"Leak1Pw\""));
    ASSERT_TRUE(server.wait_for("ERROR: Unknown command 'sv_rconn'. Maybe missing quotes?"));
    // The mistyped line stopped at its unknown word: the password stayed.
    admin.send(port, 1, {}, rcon_datagram("Leak2Pw", "banip 1.2.3.4"));
    ASSERT_TRUE(server.wait_for(from + "banip 1.2.3.4"));
    admin.send(port, 1, {}, rcon_datagram("Leak2Pw", "quit"));
    ASSERT_EQ(server.wait_exit(), 0);

    for (const auto& line : server.lines()) EXPECT_EQ(line.find("Leak"), std::string::npos) << line;
    const auto logs = dir.list("sys/logs");
    ASSERT_EQ(logs.size(), 1u);
    const auto log = dir.read("sys/logs/" + logs[0]);
    ASSERT_TRUE(log);
    EXPECT_NE(log->find("Unknown command 'sv_rconn'"), std::string::npos);
    EXPECT_EQ(log->find("Leak"), std::string::npos);
    EXPECT_EQ(mode_of(dir.file("sys/logs")), 0700u);
    EXPECT_EQ(mode_of(dir.file("sys/logs/" + logs[0])), 0600u);
    EXPECT_EQ(mode_of(dir.file("sys/bans.lst")), 0600u);
}

}  // namespace
