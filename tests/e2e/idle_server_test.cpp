// The server before its first map: the boot map taken from the maps folder
// by map type, the mod command's gate, and the socket served while idle
// (remote control in prompt mode, join data from strangers, pings, replies
// of the online network's master).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "net/udp/test_peer.h"
#include "testkit/fake_master.h"
#include "testkit/server_process.h"

using zk::testkit::FakeMaster;
using zk::testkit::ServerProcess;
using zk::testkit::WorkFolder;
using zk::testpeer::Bytes;
using zk::testpeer::Peer;

namespace {

// Starts the real server around its first map and judges it mainly by its console output. Some
// tests fill the maps folder and see which map's script prints its name; others keep the server
// idle, by the prompt switch or an empty maps folder, wait for the ready line, and then type
// commands or send datagrams to its port. That port is written to the configuration before the
// start, so the test knows where to send.
const char* kReady = "Dedicated server is ready. Execute your commands via RCon!";

// A working folder whose maps/ holds copies of the shipped map under the
// given names, each with a map script that prints its name.
void maps(WorkFolder& dir, std::initializer_list<const char*> names, bool scripts = true) {
    const std::string shipped = dir.file("maps/zk_outpost.map");
    for (const char* n : names) {
        // Throws if the target exists, so the names must differ from each other and from the
        // shipped map's.
        std::filesystem::copy_file(shipped, dir.file(std::string("maps/") + n + ".map"));
        if (scripts) dir.write(std::string("maps/") + n + ".lua", std::string("print('hosting ") + n + "')\n");
    }
    // Left in place, the shipped map would be one more candidate for the boot map.
    dir.remove("maps/zk_outpost.map");
    dir.write("sys/server.cfg", "mp_luamap 1\r\n");
}

Bytes with_int(uint8_t id, int32_t v) {
    // Unsigned, so that the shifts split a negative value cleanly, low byte first: 5 gives 5, 0,
    // 0, 0 and -1 gives 255 four times.
    auto u = static_cast<uint32_t>(v);
    return {id, static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
            static_cast<uint8_t>(u >> 24)};
}

}  // namespace

TEST(IdleServer, BootMapByMapType) {
    // The first listed type that has a map wins: kc_ comes before kb_, so kc_a is hosted although
    // ka_x sorts earlier. Without a list it is ka_x, not autosave, which sorts before it. Kc_ with
    // a capital matches nothing, so kb_ is next, and kb_a goes before kb_b. In the last case
    // sv_map names kb_b and overrules the list.
    struct Case {
        const char* maptypes;  // nullptr: no file
        const char* server_cfg_extra;
        const char* hosted;
    } cases[] = {
        {"kc_ Alpha\r\nkb_ Beta\r\n", "", "kc_a"},
        {nullptr, "", "ka_x"},
        {"Kc_ Alpha\r\nkb_ Beta\r\n", "", "kb_a"},
        {"kc_ Alpha\r\n", "sv_map kb_b\r\n", "kb_b"},
    };
    for (const auto& c : cases) {
        WorkFolder dir(true);
        maps(dir, {"kb_b", "kc_a", "ka_x", "kb_a", "temp", "autosave"});
        if (c.maptypes) dir.write("sys/maptypes.lst", c.maptypes);
        // Replaces the file maps() wrote, so mp_luamap is given again for the map scripts that
        // print the names.
        dir.write("sys/server.cfg", std::string("mp_luamap 1\r\n") + c.server_cfg_extra);
        ServerProcess p;
        p.start(dir.path(), {"-offline"});
        EXPECT_TRUE(p.wait_for(std::string("hosting ") + c.hosted)) << c.hosted;
        p.kill();
    }
}

TEST(IdleServer, EmptyMapsFolderFallsBackToTheCycle) {
    WorkFolder dir;
    ServerProcess p;
    p.start(dir.path(), {"-offline"});
    EXPECT_TRUE(p.wait_for("Trying to load map from mapcycle..."));
}

TEST(IdleServer, MapChangeKeepsAPrivateConfigurationPrivate) {
    WorkFolder dir(true);
    maps(dir, {"kc_a", "kb_a"}, false);
    // The start on kc_a lets the script below change the map once: when it loads again, sv_map is
    // kb_a and it sets no timer.
    dir.write("sys/server.cfg", "mp_luamap 1\r\nsv_map kc_a\r\n");
    ::chmod(dir.file("sys/server.cfg").c_str(), 0600);
    // Map scripts may not change the map: the server's script does.
    dir.write("sys/lua/autorun/go.lua",
              "if game('sv_map') == 'kc_a' then\n  function go() parse('map kb_a') end\n  timer(200, 'go')\nend\n");
    dir.write("maps/kb_a.lua", "print('hosting kb_a')\n");
    ServerProcess p;
    p.start(dir.path(), {"-offline"});
    ASSERT_TRUE(p.wait_for("hosting kb_a"));
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("sys/server.cfg").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The new map name proves that the server did rewrite the file; otherwise the mode would be
    // unchanged simply because nothing had touched it.
    EXPECT_NE(dir.read("sys/server.cfg").value_or("").find("sv_map kb_a"), std::string::npos);
}

TEST(IdleServer, ModCommandActsAfterStartAndAfterALanguageChange) {
    WorkFolder dir;
    dir.write("mods/m/mod.txt", "name=M\n");
    dir.write("sys/language/XX-Test.txt", "");
    ServerProcess p;
    p.start(dir.path(), {"-offline", "-prompt"});
    ASSERT_TRUE(p.wait_for(kReady));
    for (const char* before : {"", "language XX-Test"}) {
        // The empty first entry sends nothing, so the first round tests the command straight after
        // the start.
        if (*before) p.send_line(before);
        p.send_line("sv_mods m");
        ASSERT_TRUE(p.wait_for("Enabling mods for server: m")) << before;
        EXPECT_TRUE(p.wait_for("Changes will be applied on server restart.")) << before;
    }
}

// Without a game the socket is served while the console waits for a line,
// its input open and silent, as a terminal's is: remote control answers at
// once, and a typed line still runs.
TEST(IdleServer, PromptModeServesTheSocket) {
    // Two ways to be idle: asked for by the switch, or left without a game because the maps folder
    // is empty.
    const char* const starts[] = {"-prompt", "no map"};
    for (const std::string start : starts) {
        SCOPED_TRACE(start);
        WorkFolder dir;
        const int port = zk::testkit::free_udp_port();
        dir.write("sys/server.cfg", "sv_rcon s3cret\r\nsv_hostport " + std::to_string(port) + "\r\n");
        ServerProcess p;
        if (start == "-prompt") p.start(dir.path(), {"-offline", "-prompt"});
        else p.start(dir.path(), {"-offline"});
        ASSERT_TRUE(p.wait_for(kReady));
        const auto to = static_cast<uint16_t>(port);
        Peer stranger;
        stranger.send(to, 1, {}, {252, 0});
        EXPECT_TRUE(p.wait_for("M-NET: received join data from unexpected source (252, 127.0.0.1:" +
                                   std::to_string(stranger.port()) + ")",
                               std::chrono::seconds(3)));
        stranger.send(to, 1, {}, with_int(249, 7));
        EXPECT_FALSE(stranger.recv(300));

        Peer admin;
        // Each text follows its length: 6 for the password in one byte, then 10, 0 for the ten
        // characters of the command, low byte first.
        Bytes rcon{242, 6, 's', '3', 'c', 'r', 'e', 't', 10, 0, 'e', 'c', 'h', 'o', ' ', 'h', 'e', 'l', 'l', 'o'};
        admin.send(to, 1, {}, rcon);
        bool answered = false;
        // Other datagrams may come before the reply, so up to six are looked at, with at most 3
        // seconds of waiting.
        for (int i = 0; i < 6 && !answered; ++i) {
            auto d = admin.recv(500);
            if (!d) continue;
            // The reply line travels as 16-bit characters.
            std::string body(d->body.begin(), d->body.end());
            // The length 10 is given because the text holds zero bytes; without it the string
            // would end after the first letter.
            answered = body.find(std::string("h\0e\0l\0l\0o\0", 10)) != std::string::npos;
        }
        EXPECT_TRUE(answered);
        p.send_line("echo typed");
        EXPECT_TRUE(p.wait_for("typed", std::chrono::seconds(3)));
    }
}

TEST(IdleServer, MasterRepliesWhileIdle) {
    WorkFolder dir;
    FakeMaster master;
    dir.write("sys/korb.dat", master.korb_dat("s1"));
    dir.write("sys/autoexec.cfg", "korb_user neo\r\n");
    Bytes version{100};
    FakeMaster::text(version, "1.0.1.8");
    FakeMaster::text(version, "s1");
    master.reply_to(100, version);
    const int port = zk::testkit::free_udp_port();
    ServerProcess p;
    dir.write("sys/server.cfg", "sv_hostport " + std::to_string(port) + "\r\n");
    p.start(dir.path(), {"-prompt"});
    ASSERT_TRUE(p.wait_for(kReady));
    const auto to = static_cast<uint16_t>(port);
    // The number after 11 decides the login line: above zero it is the user's ID, 0 a failed
    // login, -1 a banned or inactive account. An empty line means that the message is sent but no
    // output is asked for.
    struct Case {
        Bytes message;
        std::string line;
    } cases[] = {
        {with_int(11, 5), "K.O.R.B.: Logged in as 'neo' (ID 5)"},
        {{12, 1}, ""},
        {with_int(11, 0), "K.O.R.B.: Failed to login as 'neo' (please check username and password!)"},
        {{12, 1}, ""},
        {with_int(11, -1), "K.O.R.B.: Failed to login as 'neo' (account is banned or inactive)"},
        {{99}, "K.O.R.B.: Received unexpected masterserver message (99)"},
    };
    p.send_line("debug 1");
    for (const auto& c : cases) {
        master.send(to, c.message);
        p.send_line("echo frame");
        if (!c.line.empty()) {
            EXPECT_TRUE(p.wait_for(c.line)) << c.line;
        }
    }
    master.send(to, with_int(10, 0));
    p.send_line("echo frame");
    EXPECT_TRUE(p.wait_for_match([](const std::string& l) {
        // The measured time differs from run to run, so only the text around it is compared.
        return l.rfind("K.O.R.B.: Ping/State 'idle' (", 0) == 0 && l.find(" ms)") != std::string::npos;
    }));
}
