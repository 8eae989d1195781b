// Start-up of the real server binary in a prepared working folder.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <utility>

#include "testkit/server_process.h"

using zk::testkit::ServerProcess;
using zk::testkit::WorkFolder;

namespace {

const char* kStartupReady = "Dedicated server is ready. Execute your commands via RCon!";
const std::string kBar(55, '#');

std::vector<std::string> read_until(ServerProcess& p, const std::string& last) {
    EXPECT_TRUE(p.wait_for(last)) << "no line: " << last;
    return p.lines();
}

}  // namespace

TEST(Startup, PromptPrintsBannerThenReadyLine) {
    WorkFolder dir;
    ServerProcess p;
    p.start(dir.path(), {"-prompt", "-offline"});
    auto lines = read_until(p, kStartupReady);
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0], kBar);
    EXPECT_EQ(lines[1], "Game Version: 1.0.1.8 p1");
    EXPECT_EQ(lines[2], "Server Build for 1.0.1.8 p1: 1.0");
    EXPECT_TRUE(std::regex_match(lines[3], std::regex(R"(System Time: \d\d [A-Z][a-z]{2} \d{4} - \d\d:\d\d:\d\d)")))
        << lines[3];
    EXPECT_EQ(lines[4], "Operating System: GNU/Linux");
    EXPECT_EQ(lines[5], kBar);
    // The bot names: the folder has none.
    EXPECT_EQ(lines[6], "ERROR: failed to load 'bot\\names.txt'");
    // The online network: no address file, and offline.
    EXPECT_EQ(lines[7], "ERROR: failed to load 'sys\\korb.dat' - trying master.zentrik.invalid as host address...");
    EXPECT_EQ(lines[8], "WARNING: running in offline mode (commandline -offline or -off)!");
    // Remote control needs the game socket, which offline mode left closed.
    EXPECT_EQ(lines[10].rfind("UDP socket initialized using port ", 0), 0u) << lines[10];
    EXPECT_EQ(lines[11], kStartupReady);
    EXPECT_TRUE(p.running());
}

TEST(Startup, MissingMapsFolderWarnsAndGoesOn) {
    WorkFolder dir;
    dir.remove("maps");
    ServerProcess p;
    p.start(dir.path(), {"-prompt", "-offline"});
    auto lines = read_until(p, kStartupReady);
    ASSERT_GE(lines.size(), 12u);
    std::vector<std::string> warning(lines.begin() + 6, lines.begin() + 11);
    EXPECT_EQ(warning, (std::vector<std::string>{"", "!!!!!!!!!! CRITICAL ERROR: MISSING DATA !!!!!!!!!!",
                                                 "PUT THE DEDICATED SERVER INTO A FOLDER WITH ALL REQUIRED Zentrik FILES!",
                                                 "PLEASE READ THE INCLUDED README FOR DETAILS!", ""}));
}

// A data package that cannot be opened ends the program, server or `-join`
// client, naming the working folder its path is taken from.
TEST(Startup, MissingPackageEndsTheProgramNamingTheWorkingFolder) {
    enum class Fault { Removed, EmptyFolder, Unreadable };
    const std::string missing = "Please make sure that this file is in place";
    const std::string unreadable =
        "This file is in place but cannot be read: please make sure that the user running the server may read it";
    struct Case {
        Fault fault;
        std::vector<std::string> args;
        std::string package;
        std::string advice;
    } cases[] = {
        {Fault::Removed, {"-prompt", "-offline"}, "sys/core/packages/basicshapes.package", missing},
        {Fault::EmptyFolder, {"-prompt", "-offline"}, "sys/core/packages/lighting.package", missing},
        {Fault::EmptyFolder, {"-offline", "-join", "127.0.0.1:9"}, "sys/core/packages/lighting.package", missing},
        {Fault::Unreadable, {"-prompt", "-offline"}, "sys/core/packages/lighting.package", unreadable},
    };
    for (const auto& c : cases) {
        WorkFolder dir;
        if (c.fault == Fault::EmptyFolder) {
            for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
                std::filesystem::remove_all(entry.path());
        } else {
            dir.remove(c.package);
            // The tests may run as root, who reads any file: a folder under
            // the package's name stands in for a file the server may not read.
            if (c.fault == Fault::Unreadable) std::filesystem::create_directory(dir.file(c.package));
        }
        ServerProcess p;
        p.start(dir.path(), c.args);
        EXPECT_EQ(p.wait_exit(std::chrono::seconds(60)), 1) << c.args.back();
        p.drain();
        const auto& lines = p.lines();
        ASSERT_GE(lines.size(), 4u) << c.args.back();
        const std::string folder = std::filesystem::canonical(dir.path()).string();
        EXPECT_EQ(lines[0], "Error: Failed to load data package");
        EXPECT_EQ(lines[1], c.package);
        EXPECT_EQ(lines[2], c.advice + " (relative to the working folder " + folder + ").");
        EXPECT_EQ(lines[3], "Re-install Zentrik if you are unable to fix this problem manually.");
    }
}

// A folder laid out by one user can be served by another: the built packages
// and everything the layout script copies are readable by all, whatever the
// umask of whoever laid it out.
TEST(Startup, ALaidOutFolderIsReadableByEveryUser) {
    WorkFolder dir;
    const std::string build = zk::testkit::build_dir();
    const std::string command = "umask 077 && bash '" + zk::testkit::source_dir() + "/tools/make-workdir.sh' '" +
                                build + "' '" + dir.path() + "/laid'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    auto mode = [](const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
    };
    for (const char* package : {"lighting.package", "basicshapes.package"}) {
        EXPECT_EQ(mode(build + "/data/packages/" + package), 0644) << package;
        EXPECT_EQ(mode(dir.path() + "/laid/sys/core/packages/" + package), 0644) << package;
    }
    for (const char* file : {"maps/zk_outpost.map", "sys/server.cfg", "bots/names.txt", "gfx/tiles/zk_tiles.png"})
        EXPECT_EQ(mode(dir.path() + "/laid/" + file), 0644) << file;
    for (const char* folder : {"", "/maps", "/sys", "/sys/core/packages", "/sys/lua/autorun", "/gfx/tiles"})
        EXPECT_EQ(mode(dir.path() + "/laid" + folder), 0755) << folder;
}

TEST(Startup, AnEmptiedPackageEndsTheProgramAsAFailure) {
    WorkFolder dir;
    dir.write("sys/core/packages/lighting.package", "");
    ServerProcess p;
    p.start(dir.path(), {"-prompt", "-offline"});
    EXPECT_EQ(p.wait_exit(), 1);
    p.drain();
    EXPECT_EQ(p.lines(), std::vector<std::string>{"Loading Package File Failed: gfx_toning.png"});
}

TEST(Startup, AnUnusablePortOnTheCommandLineLeavesTheConfiguredOne) {
    WorkFolder dir(true);
    const std::string port = std::to_string(zk::testkit::free_udp_port());
    dir.write("sys/server.cfg", "sv_hostport " + port + "\r\n");
    ServerProcess p;
    p.start(dir.path(), {"-offline", "-map", "zk_outpost", "-port", "abc"});
    EXPECT_TRUE(p.wait_for("UDP socket initialized using port " + port));
}

TEST(Startup, NoMapPrintsTheFirstMapLinesEvenWhenSilent) {
    WorkFolder dir;
    ServerProcess p;
    p.start(dir.path(), {"-offline", "-silent"});
    ASSERT_TRUE(p.wait_for(kStartupReady));
    EXPECT_EQ(p.lines(), (std::vector<std::string>{"Trying to load map from mapcycle...",
                                                   "No map loaded! Check your configuration!", kStartupReady}));
}

TEST(Startup, VersionFileIsKeptAtTheGameVersion) {
    struct Case {
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {nullptr, "1.0.1.8\r\n"},
        {"1.0.1.7\r\n", "1.0.1.8\r\n"},
        {"1.0.1.8 \r\n", "1.0.1.8\r\n"},
        {"1.0.1.8\r\nmore\r\n", "1.0.1.8\r\nmore\r\n"},
    };
    for (const auto& c : cases) {
        WorkFolder dir;
        if (c.before) dir.write("sys/core/version.cfg", c.before);
        ServerProcess p;
        p.start(dir.path(), {"-prompt", "-offline"});
        ASSERT_TRUE(p.wait_for(kStartupReady));
        EXPECT_EQ(dir.read("sys/core/version.cfg").value_or(""), c.after) << (c.before ? c.before : "(missing)");
    }
}

TEST(Startup, LogFileHasItsNameHeaderAndStamps) {
    WorkFolder dir;
    ServerProcess p;
    p.start(dir.path(), {"-prompt", "-offline"});
    ASSERT_TRUE(p.wait_for(kStartupReady));
    p.kill();  // the log is flushed in batches; a killed server may keep the tail
    auto files = dir.list("sys/logs");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(std::regex_match(files[0], std::regex(R"(\d\d-[A-Z][a-z]{2}-\d{4}_\d\d-\d\d-\d\d\.txt)"))) << files[0];
}

// Standard input: the line break goes together with one white-space character
// right before it; a second one stays.
TEST(Startup, ConsoleLinesLoseOneBlankBeforeTheLineBreak) {
    WorkFolder dir;
    ServerProcess p;
    p.start(dir.path(), {"-prompt", "-offline"});
    ASSERT_TRUE(p.wait_for(kStartupReady));
    const std::pair<std::string, std::string> cases[] = {
        {"echo a  ", "a "}, {"echo b\t", "b"}, {"echo c \r", "c"}, {"echo d", "d"}};
    for (const auto& [sent, shown] : cases) {
        p.send_line(sent);
        const std::string& want = shown;  // clang 14 cannot capture a structured binding
        EXPECT_TRUE(p.wait_for_match([&](const std::string& l) { return l == want; })) << sent;
    }
}

// SIGINT and SIGTERM end the server as `quit` does: exit status 0 and every
// line in the log file, also those still buffered.
TEST(Startup, StopSignalsEndTheServerWithTheLogWritten) {
    struct Case {
        int signal;
        std::vector<std::string> args;
        std::string last;
    } cases[] = {{SIGTERM,
                  {"-offline", "-map", "zk_outpost", "-port", std::to_string(zk::testkit::free_udp_port())},
                  "----- Server started -----"},
                 {SIGINT, {"-prompt", "-offline"}, kStartupReady}};
    for (auto& c : cases) {
        WorkFolder dir(true);
        ServerProcess p;
        p.start(dir.path(), c.args);
        ASSERT_TRUE(p.wait_for(c.last)) << c.signal;
        ::kill(p.pid(), c.signal);
        EXPECT_EQ(p.wait_exit(), 0) << c.signal;
        auto files = dir.list("sys/logs");
        ASSERT_EQ(files.size(), 1u);
        const std::string log = dir.read("sys/logs/" + files[0]).value_or("");
        EXPECT_NE(log.find("Game Version: 1.0.1.8 p1"), std::string::npos) << c.signal;
        if (c.signal == SIGTERM) {
            EXPECT_NE(log.find(c.last), std::string::npos) << log;
        }
    }
}

// A main thread held in an autorun script's endless loop still ends on a stop
// signal: in order once the time limit has stopped the script (or by the
// signal, should the short grace run out first), and at once on a second.
TEST(Startup, StopSignalsEndAServerWhoseScriptNeverReturns) {
    using std::chrono::milliseconds;
    struct Case {
        int signals;
        milliseconds within;
    } cases[] = {{1, milliseconds(4000)}, {2, milliseconds(1500)}};
    for (const auto& c : cases) {
        WorkFolder dir(true);
        dir.write("sys/lua/autorun/spin.lua", "print('spinning')\nwhile true do end\n");
        ServerProcess p;
        p.start(dir.path(), {"-offline", "-map", "zk_outpost", "-port", std::to_string(zk::testkit::free_udp_port())});
        ASSERT_TRUE(p.wait_for("spinning")) << c.signals;
        ::kill(p.pid(), SIGTERM);
        if (c.signals == 2) {
            p.read_line(milliseconds(200));
            ::kill(p.pid(), SIGTERM);
        }
        const auto sent = std::chrono::steady_clock::now();
        const int status = p.wait_exit(c.within);
        if (c.signals == 1) EXPECT_TRUE(status == 0 || status == 128 + SIGTERM) << status;
        else EXPECT_EQ(status, 128 + SIGTERM);
        std::printf("%d stop signal(s): ended after %lld ms\n", c.signals,
                    static_cast<long long>(
                        std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - sent).count()));
        if (p.running()) p.kill();
    }
}

// Files larger than any file format of the program holds are refused by
// their size before a byte is read: the server starts at once with the next
// map of its cycle instead of reading gigabytes.
TEST(Startup, FilesTooLargeForTheirFormatAreRefusedUnread) {
    WorkFolder dir(true);
    const auto huge = [&](const std::string& rel) {
        dir.write(rel, "");
        std::filesystem::resize_file(dir.file(rel), (1ull << 32) + 1);  // sparse: takes no room
    };
    huge("maps/huge.map");
    huge("sys/lua/autorun/huge.lua");
    dir.write("sys/mapcycle.cfg", "zk_outpost\r\n");
    ServerProcess p;
    p.start(dir.path(), {"-offline", "-map", "huge", "-port", std::to_string(zk::testkit::free_udp_port())});
    EXPECT_TRUE(p.wait_for("LOAD MAP: 'maps/huge.map' is too large"));
    EXPECT_TRUE(p.wait_for("----- Server started -----"));
    EXPECT_TRUE(p.wait_for("LUA ERROR: cannot open sys/lua/autorun/huge.lua"));
    p.kill();
}
