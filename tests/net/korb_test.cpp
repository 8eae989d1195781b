// The online-network client against a fake master on 127.0.0.1: the network
// data file and the stored login, the start-up check of version and news, the
// listing, hole punching, account checks of joiners, name replies and the own
// account login.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "client/menus/browser.h"
#include "client/menus/menus.h"
#include "client/menus/windows.h"
#include "console/settings.h"
#include "core/commandline.h"
#include "core/constants.h"
#include "core/files.h"
#include "core/language.h"
#include "core/frameclock.h"
#include "core/state.h"
#include "game/player.h"
#include "game/stats.h"
#include "net/crypt.h"
#include "net/korb.h"
#include "net/net.h"
#include "net/server_start.h"
#include "net/udp/transport_fixture.h"
#include "testkit/fake_master.h"
#include "testkit/scratch.h"

namespace zk {
namespace {

using testkit::FakeMaster;
using Bytes = testpeer::Bytes;

// Binary mode keeps the "\r\n" endings, which several tests compare byte for byte. A file that
// cannot be opened yields an empty string, not a failure.
std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Keeps the low byte of each character, so the result is faithful just for text within 0 to 255.
// The login test uses it to turn korb_crypt results into the bytes expected on the wire.
Bytes text_bytes(const String& s) {
    Bytes b;
    for (char16_t c : s) b.push_back(static_cast<uint8_t>(c));
    return b;
}

// Puts the client's global state into a known condition before each test and gives derived
// fixtures a fake master to talk to. Nothing is opened here: a test either calls use_master() or
// lets korb_ini() open the socket, so tests of files alone run without one.
class netKorb : public ::testing::Test {
protected:
    // The client keeps its state in globals that outlive a test, so whatever a test reads or
    // counts on is set here. A setting missing from this list must be put back by the test that
    // changes it.
    void SetUp() override {
        testpeer::reset_transport();
        set_sysfolder = u"sys";
        set_debug = 0;
        set_silent = 0;
        cmdl_offline = 0;
        cmdl_realport = 1;
        korb_host.clear();
        korb_newsstamp.clear();
        korb_port = 36963;
        korb_ip = 0;
        korb_con.reset();
        korb_needupdate = 0;
        korb_needupdateto.clear();
        korb_server_mode = korb_server_update = korb_user_update = 0;
        korb_user_mode = 0;
        korb_uid = 0;
        korb_sethost_restarts = 0;
        set_korbu.clear();
        set_korbp.clear();
        e_server = 0;
        e_state_set = 0;
        e_leave = 0;
        sec_over = 1;
        // Lenient server rules: no LAN mode, accounts not compulsory, twelve places. Tests of
        // refusals tighten one of these and leave the rest, so that the refusal has one cause.
        set_sv_lan[1] = 0;
        set_sv_korbonly[1] = 0;
        set_sv_checkkorblogin = 1;
        set_sv_maxplayers[1] = 12;
        set_sv_maxclientsip = 5;
        set_sv_port[0] = 0;
        // The start-up check and the password functions work on these global widgets, so they are
        // built by hand in place of the real menus.
        Tgui_win::wins.clear();
        men_w_news = Tgui_win::Create(u"News", 50, 115, 540, 250);
        men_w_news_txt = Tgui_tb::Create(men_w_news, 16, 25, 508, 184);
        men_w_update = Tgui_win::Create(u"Update", 105, 115, 430, 275);
        men_w_update_txt = Tgui_tb::Create(men_w_update, 16, 25, 398, 184);
        men_w_update_go = Tgui_btn::Create(men_w_update, u"", 16, 239, 398);
        // Hidden at first, so the out-of-date test can tell that the update screen switched it on.
        men_w_update_go->visible = 0;
        men_w_on_korbp = Tgui_in::Create(nullptr, 166, 130, 175);
        men_helptopic.clear();
        Tkorb_ureq::list.clear();
        Tkorb_clientname::list.clear();
        Tpl::list.clear();
    }
    // Drops pending checks, players and the connection before the transport is reset, so that
    // nothing from this test is still held when the next one starts.
    void TearDown() override {
        Tkorb_ureq::list.clear();
        Tpl::list.clear();
        korb_con.reset();
        korb_ip = 0;
        e_server = 0;
        sec_over = 0;
        testpeer::reset_transport();
    }

    // Opens the game socket and points the client at the fake master.
    void use_master() {
        // Port 0 lets the system choose a free port. Tests therefore read the number back with
        // LocalPort() wherever a message is expected to carry it.
        Fudp_initialize();
        Fudp_port(0);
        ASSERT_TRUE(udp);
        // Has to come after the base SetUp(), which sets korb_ip to 0. Zero means there is no
        // master, and account checks are then not started.
        korb_ip = testpeer::kLoopback;
        korb_port = master.port();
    }
    // Lets what was written leave, then waits for the master to see `count`
    // messages of that id.
    bool flush_and_wait(uint8_t id, size_t count = 1) {
        // Messages written by the game wait for a transport update, so waiting on the master
        // without this call would run into the three-second limit.
        Fudp_update();
        return master.wait_for(id, count, std::chrono::seconds(3));
    }
    // Reads one message from the master through the dispatcher; the console
    // output of reading it.
    std::string deliver(const Bytes& message) {
        master.send(static_cast<uint16_t>(udp->LocalPort()), message);
        // Waits up to a second for the datagram to arrive, since the dispatcher call that follows
        // should find it already in the socket.
        testpeer::readable(udp->fd(), 1000);
        return testkit::capture_stdout([] { game_net(0); });
    }

    // Tests write files through this folder and read them back by relative paths such as
    // sys/korb.dat, so it has to be the working directory for as long as the test runs.
    testkit::ScratchFolder dir{"korb"};
    FakeMaster master;
};

// Addresses go highest byte first: 0x7F000001 becomes 7F 00 00 01. Account numbers in the same
// messages go lowest byte first, so the two helpers cannot be swapped.
TEST_F(netKorb, AddressFieldTravelsInDottedOrder) {
    Tudp_p p;
    korb_waddr(p, 0x7F000001);
    // 0xC0A80A05 is above the signed 32-bit maximum and becomes negative in the cast. It checks
    // that the top bit survives writing and reading.
    korb_waddr(p, static_cast<int32_t>(0xC0A80A05u));
    EXPECT_EQ(p.d, (std::vector<uint8_t>{0x7F, 0, 0, 1, 0xC0, 0xA8, 0x0A, 0x05}));
    EXPECT_EQ(korb_raddr(p), 0x7F000001);
    EXPECT_EQ(korb_raddr(p), static_cast<int32_t>(0xC0A80A05u));
    EXPECT_EQ(korb_raddr(p), 0);  // past the end
}

TEST_F(netKorb, DataFileLoadsThreeLinesAndFallsBackWithoutOne) {
    // The scratch folder holds no data file yet, so the default host is taken and the port preset
    // by SetUp() remains.
    std::string out = testkit::capture_stdout([] { korb_loaddata(); });
    EXPECT_EQ(out, "ERROR: failed to load 'sys\\korb.dat' - trying " +
                       to_utf8(String(constants::kKorbDefaultHost)) + " as host address...\n");
    EXPECT_EQ(korb_host, constants::kKorbDefaultHost);
    EXPECT_EQ(korb_port, 36963);

    // Each file has host, port and news stamp on lines of their own, ended by "\r\n" or "\n".
    // 99999 exceeds the highest port, 65535, so 36963 is expected, while the stamp after it is
    // still read. A host line of blanks counts as missing, yet its port 5 is taken.
    struct Case {
        const char* file;
        const char16_t* host;
        int port;
        const char16_t* stamp;
    } cases[] = {
        {"a.example|10.0.0.1\r\n4000\r\nst1\r\n", u"a.example|10.0.0.1", 4000, u"st1"},
        {"10.0.0.1\n", u"10.0.0.1", 36963, u""},           // missing port line
        {"10.0.0.1\n99999\nx\n", u"10.0.0.1", 36963, u"x"},  // no such port
        {"  \n5\n", constants::kKorbDefaultHost.data(), 5, u""},
    };
    for (const auto& c : cases) {
        dir.put("sys/korb.dat", c.file);
        // Without this the 4000 read in the first case could still be there in the second, which
        // has no port line and expects 36963.
        korb_port = 36963;
        korb_loaddata();
        EXPECT_EQ(korb_host, String(c.host)) << c.file;
        EXPECT_EQ(korb_port, c.port) << c.file;
        EXPECT_EQ(korb_newsstamp, String(c.stamp)) << c.file;
    }

    // Saving turns each line break character inside a value into a space, so "\r\n" becomes two
    // spaces. Otherwise "forged" would land on the second line and be read as the port.
    korb_host = u"h1|h2\r\nforged";
    korb_port = 123;
    korb_newsstamp = u"s\n9";
    korb_savedata();
    EXPECT_EQ(read_file("sys/korb.dat"), "h1|h2  forged\r\n123\r\ns 9\r\n");

    // A file of 200000 bytes is treated like one that failed to load, with the same message,
    // rather than read as one huge host name.
    dir.put("sys/korb.dat", std::string(200000, 'x'));
    EXPECT_NE(testkit::capture_stdout([] { korb_loaddata(); }).find("failed to load"), std::string::npos);
}

// Saving takes the text of the password field and loading fills set_korbp. Passwords under four
// characters come back empty: "abcd" survives, "abc" does not.
TEST_F(netKorb, StoredLoginRoundTripsPrivately) {
    struct Case {
        const char16_t* typed;
        const char16_t* read_back;
    } cases[] = {{u"s3cret-pass", u"s3cret-pass"}, {u"abcd", u"abcd"}, {u"abc", u""}, {u"x", u""}};
    for (const auto& c : cases) {
        men_w_on_korbp->txt = c.typed;
        korb_password_save();
        // A leftover value shows that loading really assigns the result, including the empty one
        // for passwords that are too short.
        set_korbp = u"stale";
        korb_password_load();
        EXPECT_EQ(set_korbp, String(c.read_back)) << to_utf8(String(c.typed));
    }
    // The stored password must be readable and writable by its owner alone, whatever the umask of
    // the process.
    struct stat st {};
    ASSERT_EQ(::stat("sys/korb_upw", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(read_file("sys/korb_upw").find("s3cret"), std::string::npos);

    // Saving an empty password while a file exists deletes that file.
    men_w_on_korbp->txt.clear();
    korb_password_save();
    EXPECT_FALSE(std::filesystem::exists("sys/korb_upw"));
    korb_password_save();  // nothing stored: an empty password is written
    EXPECT_TRUE(std::filesystem::exists("sys/korb_upw"));
}

TEST_F(netKorb, DamagedStoredLoginReadsEmpty) {
    // Builds a 32-bit number lowest byte first, as the stored login holds it: 3 becomes 03 00 00
    // 00.
    auto i32 = [](int32_t v) {
        std::string s;
        for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 255));
        return s;
    };
    // S = 0: no fillers in front of the count.
    const std::string head = std::string(1, '\x05') + i32(0);
    // The count after the head is at fault in the first three files: negative, far beyond the two
    // characters that follow, or with no characters at all. Then come a file cut inside its first
    // number and an empty one. The last is whole, but its three characters are below the minimum
    // of four. Each must give an empty password without reading past the end.
    for (const std::string& file : {head + i32(-5) + "abcd", head + i32(0x7FFFFFFF) + "ab", head + i32(2000000000),
                                    std::string("\x05\x01"), std::string(), head + i32(3) + "abc"}) {
        dir.put("sys/korb_upw", file);
        set_korbp = u"stale";
        korb_password_load();
        EXPECT_EQ(set_korbp, u"") << file.size();
    }
}

TEST_F(netKorb, OldStoredLoginIsReadOnceAndReplaced) {
    // The plain old form is one line enciphered under the second old key. It holds the password
    // and nothing else.
    std::string line = to_latin1(korb_crypt(u"oldpass", constants::kKorbOldKey2, 0));
    dir.put("sys/korb_pw.dat", line + "\r\n");
    korb_password_load();
    EXPECT_EQ(set_korbp, u"oldpass");

    // The marked old form holds three fields parted by "|", and the password is the middle one.
    // The text is enciphered twice and the marker is put in front in clear, which is how loading
    // tells the two forms apart.
    String body = korb_crypt(u"zz|markedpw|qq", String(), 0);
    body = korb_crypt(body, constants::kKorbOldKey1, 0);
    ::unsetenv("USERNAME");
    ::unsetenv("COMPUTERNAME");
    dir.put("sys/korb_pw.dat", to_latin1(String(constants::kKorbOldMarker) + body));
    korb_password_load();
    EXPECT_EQ(set_korbp, u"markedpw");

    // The two keys are settings; a file written under other keys reads
    // back as it was written only with those keys set.
    parse(u"korb_oldkey2 zkold2");
    dir.put("sys/korb_pw.dat", to_latin1(korb_crypt(u"otherpass", u"zkold2", 0)) + "\r\n");
    korb_password_load();
    EXPECT_EQ(set_korbp, u"otherpass");
    // SetUp() does not restore this key, so it is put back by hand before the next form is tried.
    // The first old key gets the same treatment below.
    set_korb_oldkey2 = String(constants::kKorbOldKey2);
    parse(u"korb_oldkey1 zkold1");
    dir.put("sys/korb_pw.dat", to_latin1(String(constants::kKorbOldMarker) +
                                         korb_crypt(korb_crypt(u"zz|keyedpw|qq", String(), 0), u"zkold1", 0)));
    korb_password_load();
    EXPECT_EQ(set_korbp, u"keyedpw");
    set_korb_oldkey1 = String(constants::kKorbOldKey1);

    // A file that cannot be read leaves the password empty.
    dir.put("sys/korb_pw.dat", std::string(70000, 'x'));
    // The 70000-byte file is too long to be accepted, and the stale value proves that the failure
    // clears the password instead of keeping the previous one.
    set_korbp = u"stale";
    korb_password_load();
    EXPECT_EQ(set_korbp, u"");

    // Loading leaves the old file in place. It is saving a new password that removes it, after
    // which loading reads the new file.
    men_w_on_korbp->txt = u"newpassword";
    korb_password_save();
    EXPECT_FALSE(std::filesystem::exists("sys/korb_pw.dat"));
    korb_password_load();
    EXPECT_EQ(set_korbp, u"newpassword");
}

// Runs korb_ini() from start to end. It does not call use_master(), because korb_ini() must find
// the master through the data file and open the socket itself.
class netKorbStartup : public netKorb {
protected:
    std::string run_ini() { return testkit::capture_stdout([] { korb_ini(); }); }
    // A version reply is the id 100, then the newest version, then the stamp of the newest news.
    // The stamp is compared with the one in the data file.
    Bytes version_reply(const std::string& version, const std::string& stamp) {
        Bytes b{100};
        FakeMaster::text(b, version);
        FakeMaster::text(b, stamp);
        return b;
    }
};

TEST_F(netKorbStartup, SameVersionAndStampEndsWithoutNews) {
    dir.put("sys/korb.dat", master.korb_dat("stamp7"));
    master.reply_to(100, version_reply("1.0.1.8", "stamp7"));
    std::string out = run_ini();
    EXPECT_NE(out.find("K.O.R.B.: Your game version is up to date!"), std::string::npos) << out;
    auto got = master.received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].body, (Bytes{100, 1}));
    EXPECT_EQ(korb_needupdate, 0);
    EXPECT_EQ(men_w_update->visible, 0);
}

TEST_F(netKorbStartup, NewStampFetchesTheNewsAndStoresTheStamp) {
    dir.put("sys/korb.dat", master.korb_dat("old"));
    master.reply_to(100, version_reply("1.0.1.9", "new"));
    Bytes news{101};
    FakeMaster::text(news, "new");
    // The number of news lines, which must match the long texts appended after it.
    news.push_back(2);
    FakeMaster::long_text(news, "Hello");
    FakeMaster::long_text(news, "World");
    master.reply_to(101, news);
    std::string out = run_ini();
    EXPECT_NE(out.find("K.O.R.B.: Your game version seems to be out of date!"), std::string::npos) << out;
    EXPECT_EQ(master.received(101).size(), 1u);
    EXPECT_EQ(master.received(101)[0].body, (Bytes{101, 1}));
    EXPECT_EQ(read_file("sys/korb.dat"), master.korb_dat("new"));
    EXPECT_EQ(men_w_news_txt->lines, (std::vector<String>{u"Hello", u"World"}));
    EXPECT_EQ(men_w_news->visible, 1);
    EXPECT_EQ(korb_needupdate, 1);
    EXPECT_EQ(korb_needupdateto, u"1.0.1.9");
    ASSERT_EQ(men_w_update_txt->lines.size(), 7u);
    // The text box holds seven lines: index 2 names the version that is running, index 3 the one
    // the master offered.
    EXPECT_EQ(men_w_update_txt->lines[2], u"\u00A9150100100" + lv(809) + u": 1.0.1.8");
    EXPECT_EQ(men_w_update_txt->lines[3], u"\u00A9100150100" + lv(810) + u": 1.0.1.9");
    EXPECT_EQ(men_w_update_txt->lines[5], lv(811));
    EXPECT_EQ(men_w_update->title, lv(171));
    EXPECT_TRUE(men_w_update_go->visible == 1 && men_w_update->visible == 1);
    // Puts the other window on top first, otherwise the update window might already be in front
    // and the second call would prove nothing.
    men_w_news->tofront();
    korb_showupdatescreen();  // shown again: brought to the front
    EXPECT_EQ(Tgui_win::front(), men_w_update);
}

TEST_F(netKorbStartup, SethostRestartsTheStartUpOnce) {
    dir.put("sys/korb.dat", master.korb_dat("old"));
    // The new host is the address the fake master already listens on, so the restarted check
    // reaches it again and can be counted.
    const std::string self = "127.0.0.1";
    // One version reply and one news reply for each pass. Both news texts carry the sethost line,
    // so without a limit on restarts the second pass would start a third.
    for (int i = 0; i < 2; ++i) {
        master.reply_to(100, version_reply("1.0.1.8", "new"));
        Bytes news{101};
        FakeMaster::text(news, "new");
        news.push_back(1);
        FakeMaster::long_text(news, ">sethost = " + self);
        master.reply_to(101, news);
    }
    run_ini();
    // The first line restarts; the second (after the restart) does not.
    EXPECT_EQ(master.received(100).size(), 2u);
    EXPECT_EQ(master.received(101).size(), 2u);
    EXPECT_EQ(korb_host, u"127.0.0.1");
    EXPECT_TRUE(read_file("sys/korb.dat").starts_with("127.0.0.1\r\n"));
}

// Without the version check the game socket still opens, and nothing goes to
// the master.
TEST_F(netKorbStartup, NoVersionCheckStillOpensTheSocket) {
    dir.put("sys/korb.dat", master.korb_dat());
    set_korbcheckversion = 0;
    const std::string out = run_ini();
    // SetUp() does not set this switch, so it is restored right after the run and later tests
    // check the version again.
    set_korbcheckversion = 1;
    EXPECT_NE(out.find("WARNING: korb_checkversion is 0! Skipping version and news synchronization!\n"),
              std::string::npos)
        << out;
    EXPECT_NE(korb_ip, 0);
    EXPECT_TRUE(udp);
    // Gives a datagram sent by mistake time to arrive. An immediate look at the master would pass
    // even if one were on its way.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(master.received().empty());
}

// Offline mode stops before the host is looked up and before the socket is opened, which is more
// than switching off the version check does.
TEST_F(netKorbStartup, OfflineSendsAndLooksUpNothing) {
    dir.put("sys/korb.dat", master.korb_dat());
    cmdl_offline = 1;
    EXPECT_EQ(run_ini(),
              "WARNING: running in offline mode (commandline -offline or -off)!\n"
              "WARNING: K.O.R.B. (latest serverlist, news, login, friends) is not available in offline mode!\n");
    EXPECT_EQ(korb_ip, 0);
    EXPECT_FALSE(udp);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(master.received().empty());
}

class netKorbServer : public netKorb {
protected:
    // The base SetUp() must run first: it resets the transport and sets korb_ip, e_server and
    // e_state_set to 0, which would undo the lines below.
    void SetUp() override {
        netKorb::SetUp();
        use_master();
        e_server = 1;
        e_state_set = 2;
        set_sv_name[1] = u"box";
    }
    // Each call counts as one second for the server's timers, so tests count calls where a running
    // game would wait.
    std::string step() { return testkit::capture_stdout([] { korb_server(); }); }
};

TEST_F(netKorbServer, ListingAddsEveryTenSecondsUntilConfirmed) {
    // The countdown stands at 1, so a single step reaches zero and sends the request. It is then
    // set to 10 for the next attempt.
    korb_server_update = 1;
    step();
    ASSERT_TRUE(flush_and_wait(34));
    Bytes add{34, 1};
    FakeMaster::u16(add, static_cast<uint16_t>(udp->LocalPort()));
    FakeMaster::text(add, "box");
    EXPECT_EQ(master.received(34)[0].body, add);
    EXPECT_EQ(korb_server_update, 10);

    // A refusal leaves the countdown running. Nine more steps therefore send nothing, and the
    // tenth asks again.
    EXPECT_EQ(deliver({34, 100}), "K.O.R.B.: Can't add server to serverlist. List is full!\n");
    EXPECT_EQ(korb_server_mode, 0);
    for (int i = 0; i < 9; ++i) step();
    Fudp_update();
    EXPECT_EQ(master.received(34).size(), 1u);
    step();  // ten seconds after the first
    ASSERT_TRUE(flush_and_wait(34, 2));

    EXPECT_EQ(deliver({34, 1}), "K.O.R.B.: Server added to serverlist\n");
    EXPECT_EQ(korb_server_mode, 1);
    EXPECT_EQ(korb_server_update, 45);

    // The second byte selects the wording: 0, 101 and 102 have texts of their own, while 57, 200
    // and 5 fall through to a line that prints the number. The state is checked just after the
    // last case, the removal, so that entry has to stay last.
    struct Case {
        Bytes reply;
        const char* line;
    } cases[] = {
        {{31, 2}, "K.O.R.B.: Serverlist entry updated\n"},
        {{31, 57}, "K.O.R.B.: Serverlist entry added/updated (Code 57)\n"},
        {{33, 0}, "K.O.R.B.: Can't add server to serverlist (general error)\n"},
        {{28, 102}, "K.O.R.B.: Can't add server to serverlist. IP is banned!\n"},
        {{30, 200}, "K.O.R.B.: Can't add server to serverlist (Code 200)\n"},
        {{27, 101}, "K.O.R.B.: Can't add server to serverlist. Too many servers with your IP!\n"},
        {{29, 5}, "K.O.R.B.: Can't remove server from serverlist (Code 5)\n"},
        {{32, 1}, "K.O.R.B.: Server removed from serverlist\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(deliver(c.reply), c.line);
    EXPECT_EQ(korb_server_mode, 0);
    EXPECT_EQ(korb_server_update, 30);
}

// With cmdl_realport at 0 the listing uses id 33 and the renewal id 28, neither carrying a port.
// In the listing, 3 is the length of the name "box". With it at 1, removal uses id 32 and adds the
// local port.
TEST_F(netKorbServer, RealportListingCarriesNoPortAndRemovalLeavesAtOnce) {
    cmdl_realport = 0;
    step();
    ASSERT_TRUE(flush_and_wait(33));
    EXPECT_EQ(master.received(33)[0].body, (Bytes{33, 1, 3, 'b', 'o', 'x'}));
    // Pretends that the master has confirmed the entry, so the next step renews the listing
    // instead of adding it again.
    korb_server_mode = 1;
    korb_server_update = 1;
    step();
    ASSERT_TRUE(flush_and_wait(28));
    EXPECT_EQ(master.received(28)[0].body, (Bytes{28, 1}));

    cmdl_realport = 1;
    korb_server_remove_now();  // no transport update needed
    ASSERT_TRUE(master.wait_for(32));
    Bytes removal{32, 1};
    FakeMaster::u16(removal, static_cast<uint16_t>(udp->LocalPort()));
    EXPECT_EQ(master.received(32)[0].body, removal);
}

TEST_F(netKorbServer, OutdatedOrLanServerIsNeverListed) {
    korb_needupdate = 1;
    set_debug = 1;
    EXPECT_EQ(step(), "K.O.R.B.: ERROR! Can't add server! Your version is not up to date! PLEASE UPDATE!\n");
    korb_needupdate = 0;
    set_sv_lan[1] = 1;
    // Makes the next step due at once, so its silence comes from LAN mode and not from a countdown
    // still running.
    korb_server_update = 0;
    EXPECT_EQ(step(), "");
    Fudp_update();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(master.received().empty());
}

TEST_F(netKorbServer, HolePunchRequestOpensTheWayOnlyWhenAllowed) {
    testpeer::Peer client;
    // The master passes on the address and port of a waiting client. The server answers by sending
    // a small packet to that client directly, not to the master.
    Bytes request{18, 0x7F, 0, 0, 1};
    FakeMaster::u16(request, client.port());
    for (int allowed : {0, 1}) {
        set_sv_natholepunching = allowed;
        deliver(request);
        Fudp_update();
        // A full second is allowed for a packet that should come, and a tenth of one to see that
        // none does.
        auto d = client.recv(allowed ? 1000 : 100);
        if (!allowed) {
            EXPECT_FALSE(d);
            continue;
        }
        ASSERT_TRUE(d);
        EXPECT_EQ(d->body, (Bytes{7, 0}));
    }
}

TEST_F(netKorbServer, NameAndAddressReplies) {
    // The reply holds the user number in four bytes, then the length of the name and the name. A
    // length of 0 means the user does not exist, and the name lookup then gives an empty text.
    EXPECT_EQ(deliver({15, 5, 0, 0, 0, 3, 'a', 'b', 'c'}), "K.O.R.B.: User #5 has the name 'abc'\n");
    EXPECT_EQ(Tkorb_clientname::getname(5), u"abc");
    EXPECT_EQ(deliver({15, 6, 0, 0, 0, 0}), "K.O.R.B.: User #6 does not exist!\n");
    EXPECT_EQ(Tkorb_clientname::getname(6), u"");
    // Id 19 carries several names, here two, and is read without console output.
    EXPECT_EQ(deliver({19, 2, 7, 0, 0, 0, 1, 'q', 8, 0, 0, 0, 1, 'r'}), "");
    EXPECT_EQ(Tkorb_clientname::getname(8), u"r");
    EXPECT_EQ(deliver({14, 10, 0, 0, 9, 1, 7, 0, 0, 0, 2, 'h', 'i'}),
              "K.O.R.B.: Users currently using IP 10.0.0.9: 1\nK.O.R.B.: - #7 - hi\n");
    // The browser's list: every whole entry joins the internet list, marked
    // as no LAN server.
    men_sv_internet.clear();
    korb_serverlist_mode = 0;
    EXPECT_EQ(deliver({20, 2, 0, 10, 0, 0, 9, 0x39, 0x30, 10, 0, 0}), "K.O.R.B.: Received serverlist (servers: 2)\n");
    ASSERT_EQ(men_sv_internet.size(), 1u);
    EXPECT_EQ(men_sv_internet.first()->ip, 0x0A000009);
    EXPECT_EQ(men_sv_internet.first()->port, 12345);
    EXPECT_EQ(men_sv_internet.first()->lan, 0);
    EXPECT_EQ(korb_serverlist_mode, 1);
    men_sv_internet.clear();
    korb_serverlist_mode = 0;
}

// Account checks of held joiners, against the join handshake's steps.
class netKorbAccounts : public netKorbServer {
protected:
    void SetUp() override {
        netKorbServer::SetUp();
        // Well above the fifteen steps taken by the longest test here, so a listing request never
        // becomes due.
        korb_server_update = 100;  // no listing messages in between
    }
    // Asks for a check of the claimed account while the joiner waits for its answer. A return of 1
    // means the check was queued, and 0 means none was started.
    void join(int32_t account) {
        link = Tudp_con::get(testpeer::kLoopback, joiner.port(), 1);
        ASSERT_EQ(Tkorb_ureq::add(testpeer::kLoopback, joiner.port(), account, u"Neo", u"", 0, 800, 600, 0, u"", 0,
                                  u"neo_acc", u"English", u"en", 0, 0, 0, link),
                  1);
    }
    // The join answers the joiner received: code and, for 0, the player id.
    std::vector<Bytes> answers() {
        Fudp_update();
        std::vector<Bytes> out;
        // Reads until the joiner has heard nothing for 200 ms. Datagrams with an empty body are
        // skipped, so the tests compare real answers alone.
        while (auto d = joiner.recv(200))
            if (!d->body.empty()) out.push_back(d->body);
        return out;
    }
    // The master answers a check with the layout of the request: id 13, the address, then the
    // account it knows for that address. 0 stands for nobody logged in.
    Bytes echo(int32_t account) {
        Bytes b{13, 0x7F, 0, 0, 1};
        FakeMaster::i32(b, account);
        return b;
    }

    testpeer::Peer joiner;
    std::shared_ptr<Tudp_con> link;
};

TEST_F(netKorbAccounts, ChecksAskOnceASecondAndTimeOutAfterFourteen) {
    join(77);
    std::string out;
    // Fourteen steps send one request each, and the fifteenth gives up. Account 77 appears in the
    // request as 4D 00 00 00.
    for (int i = 0; i < 15; ++i) out += step();
    ASSERT_TRUE(flush_and_wait(13, 14));
    EXPECT_EQ(master.received(13)[0].body, (Bytes{13, 0x7F, 0, 0, 1, 0x4D, 0, 0, 0}));
    EXPECT_TRUE(out.starts_with("K.O.R.B.: Can't validate player 'Neo' (timeout)\nNeo is using IP 127.0.0.1:" +
                                std::to_string(joiner.port()) + ", no K.O.R.B. ID and no Steam\n"))
        << out;
    EXPECT_TRUE(Tkorb_ureq::list.empty());
    // Held and not confirmed: admitted, but without the claimed account.
    auto got = answers();
    ASSERT_EQ(got.size(), 1u);
    // Code 0 admits the joiner, and the byte after it is the new player's id, here 1.
    EXPECT_EQ(Bytes(got[0].begin(), got[0].begin() + 4), (Bytes{252, 2, 0, 1}));
    ASSERT_EQ(Tpl::list.size(), 1u);
    EXPECT_EQ((*Tpl::list.begin())->korbid, 0);
    EXPECT_EQ((*Tpl::list.begin())->korbname, u"");
}

TEST_F(netKorbAccounts, TimeOutUnderAccountsOnlyRefusesWithCodeSeven) {
    set_sv_korbonly[1] = 1;
    join(77);
    for (int i = 0; i < 15; ++i) step();
    EXPECT_EQ(answers(), (std::vector<Bytes>{{252, 2, 7}}));
    EXPECT_TRUE(Tpl::list.empty());
}

TEST_F(netKorbAccounts, ConfirmationAdmitsWithTheAccount) {
    join(77);
    join(77);  // a repeated request renews the one check
    EXPECT_EQ(Tkorb_ureq::list.size(), 1u);
    std::string out = deliver(echo(77));
    EXPECT_NE(out.find("K.O.R.B.: 127.0.0.1 is using K.O.R.B. ID #77"), std::string::npos) << out;
    EXPECT_NE(out.find("Neo is using IP 127.0.0.1:" + std::to_string(joiner.port()) +
                       ", K.O.R.B. ID #77 and no Steam"),
              std::string::npos)
        << out;
    ASSERT_EQ(Tpl::list.size(), 1u);
    auto pl = *Tpl::list.begin();
    EXPECT_EQ(pl->korbid, 77);
    EXPECT_EQ(pl->korbname, u"neo_acc");
    // The screen width passed to the check arrives in the player, which shows that the held join
    // data is kept until the confirmation.
    EXPECT_EQ(pl->screenResX, 800);
    EXPECT_TRUE(Tkorb_ureq::list.empty());
}

// The first account is confirmed, but the one place is taken, which gives code 3. In the other
// two, accounts are compulsory and the master names nobody or account 78 instead of 77, which
// gives code 2 both times.
TEST_F(netKorbAccounts, RefusalsAtConfirmation) {
    struct Case {
        int32_t answer;
        int korbonly;
        int maxplayers;
        Bytes expected;
        const char* line;
    } cases[] = {
        {77, 0, 1, {252, 2, 3}, "JOIN FAILURE: Neo (127.0.0.1:P) can't join (server is full)"},
        {0, 1, 12, {252, 2, 2}, "is NOT LOGGED IN!"},
        {78, 1, 12, {252, 2, 2}, "is using K.O.R.B. ID #78"},
    };
    for (const auto& c : cases) {
        Tpl::list.clear();
        set_sv_korbonly[1] = static_cast<uint8_t>(c.korbonly);
        set_sv_maxplayers[1] = c.maxplayers;
        // Fills the single place with a player from another address, so the refusal is about room
        // and not about the joiner itself.
        if (c.maxplayers == 1) Tpl::add(1, -1)->ip = 0x0A000001;
        join(77);
        std::string out = deliver(echo(c.answer));
        std::string line = c.line;
        // The joiner's port is known only at run time, so ":P)" in the table is replaced by it.
        // Lines without that mark stay as they are.
        if (auto at = line.find(":P)"); at != std::string::npos)
            line.replace(at, 3, ":" + std::to_string(joiner.port()) + ")");
        EXPECT_NE(out.find(line), std::string::npos) << out;
        EXPECT_EQ(answers(), (std::vector<Bytes>{c.expected}));
    }
}

TEST_F(netKorbAccounts, UnheldPlayerLosesAnUnconfirmedAccount) {
    // With this setting off the joiner is not held. The player is already in the game when the
    // answer comes, so a failed check takes the account, its name and its statistics away and
    // leaves the player in.
    set_sv_checkkorblogin = 0;
    join(77);
    auto pl = Tpl::add(1, -1);
    pl->name = u"Neo";
    pl->ip = testpeer::kLoopback;
    pl->port = joiner.port();
    pl->korbid = 77;
    pl->korbname = u"neo_acc";
    pl->userstats = std::make_shared<Tstats_user>();  // the account's statistics
    std::string out = deliver(echo(0));
    EXPECT_NE(out.find("K.O.R.B.: Neo is NOT using K.O.R.B. ID #77!"), std::string::npos) << out;
    EXPECT_EQ(pl->korbid, 0);
    EXPECT_EQ(pl->korbname, u"");
    EXPECT_FALSE(pl->userstats);
}

TEST_F(netKorbAccounts, GoneConnectionOrNoMasterRunsNoCheck) {
    join(77);
    // The connection ends between request and answer. The confirmation must then create no player
    // and still remove the check from the list.
    Tudp_con::free(link);
    deliver(echo(77));
    EXPECT_TRUE(Tpl::list.empty());
    EXPECT_TRUE(Tkorb_ureq::list.empty());

    korb_ip = 0;
    EXPECT_EQ(Tkorb_ureq::add(testpeer::kLoopback, joiner.port(), 77, u"Neo", u"", 0, 0, 0, 0, u"", 0, u"", u"", u"",
                              0, 0, 0, link),
              0);
    EXPECT_TRUE(Tkorb_ureq::list.empty());
}

TEST_F(netKorbAccounts, WithoutMasterHeldJoinerIsAnsweredAtOnceAsOnATimeOut) {
    korb_ip = 0;
    // The refusing round comes first because it leaves no player behind. The admitting round can
    // then expect exactly one.
    for (int korbonly : {1, 0}) {
        set_sv_korbonly[1] = static_cast<uint8_t>(korbonly);
        link = Tudp_con::get(testpeer::kLoopback, joiner.port(), 1);
        std::string out = testkit::capture_stdout([&] {
            EXPECT_EQ(Tkorb_ureq::add(testpeer::kLoopback, joiner.port(), 77, u"Neo", u"", 0, 0, 0, 0, u"", 0,
                                      u"neo_acc", u"", u"", 0, 0, 0, link),
                      0);
        });
        EXPECT_TRUE(out.starts_with("K.O.R.B.: Can't validate player 'Neo' (timeout)\n")) << out;
        EXPECT_TRUE(Tkorb_ureq::list.empty());
        auto got = answers();
        ASSERT_EQ(got.size(), 1u);
        if (korbonly == 1) {
            EXPECT_EQ(got[0], (Bytes{252, 2, 7}));
            EXPECT_TRUE(Tpl::list.empty());
            continue;
        }
        // Admitted, never with the account nobody confirmed.
        EXPECT_EQ(Bytes(got[0].begin(), got[0].begin() + 3), (Bytes{252, 2, 0}));
        ASSERT_EQ(Tpl::list.size(), 1u);
        EXPECT_EQ((*Tpl::list.begin())->korbid, 0);
        EXPECT_EQ((*Tpl::list.begin())->korbname, u"");
    }
}

TEST_F(netKorbServer, OwnLoginTwiceAtOnceThenOneRefusalLine) {
    set_korbu = u"neo";
    // The first character is 255, so adding a key character is certain to pass 255 and tests how
    // the cipher wraps.
    set_korbp = u"\u00FFpw";
    game_join_refresh_korb_login();
    ASSERT_TRUE(flush_and_wait(11, 2));
    Bytes login{11};
    Bytes name = text_bytes(korb_crypt(u"neo", constants::kKorbNameKey, 0));
    Bytes pw = text_bytes(korb_crypt(u"\u00FFpw", constants::kKorbPasswordKey, 0));
    login.push_back(static_cast<uint8_t>(name.size()));
    login.insert(login.end(), name.begin(), name.end());
    login.push_back(static_cast<uint8_t>(pw.size()));
    login.insert(login.end(), pw.begin(), pw.end());
    EXPECT_EQ(master.received(11)[0].body, login);
    EXPECT_EQ(master.received(11)[1].body, login);
    // 255 plus 104 gives 359, and less 255 that is 104. Wrapping by 256, as a plain byte would,
    // gives 103 and a different login.
    EXPECT_EQ(pw[0], 0xFF + 0x68 - 255);  // the sum beyond 255 travels less 255

    // The login went out twice, so two refusals come back. The second must print nothing, which is
    // why both outputs are joined before comparing.
    EXPECT_EQ(deliver({11, 0, 0, 0, 0}) + deliver({11, 0, 0, 0, 0}),
              "K.O.R.B.: Failed to login as 'neo' (please check username and password!)\n");
    EXPECT_EQ(korb_user_mode, 2);
    // After a refusal this starts the login anew, so that the next answer is reported again.
    korb_forcelogin();
    EXPECT_EQ(deliver({11, 5, 0, 0, 0}), "K.O.R.B.: Logged in as 'neo' (ID 5)\n");
    EXPECT_EQ(korb_uid, 5);
    EXPECT_EQ(korb_uname, u"neo");

    // Logged in while hosting: the playing state names this server's port.
    korb_user_update = 0;
    testkit::capture_stdout([] { korb_user(); });
    ASSERT_TRUE(flush_and_wait(16));
    Bytes state{16, 5, 0, 0, 0, 1, 1, 0, 0, 0};
    FakeMaster::u16(state, static_cast<uint16_t>(udp->LocalPort()));
    EXPECT_EQ(master.received(16)[0].body, state);
    EXPECT_EQ(korb_user_update, 5);
    struct Case {
        Bytes reply;
        std::string line;
    } replies[] = {
        {{16, 1, 1, 2, 3, 4, 5, 6}, "K.O.R.B.: Ping/State 'playing'\n"},
        {{16, 0}, "K.O.R.B.: Ping/State 'not playing'\n"},
    };
    for (const auto& c : replies) {
        // Both counters are cleared for each case, so 300 and 60 prove that this very reply set
        // them.
        korb_forcerelogin_cooldown = korb_user_update = 0;
        EXPECT_EQ(deliver(c.reply), c.line);
        EXPECT_EQ(korb_forcerelogin_cooldown, 300);
        EXPECT_EQ(korb_user_update, 60);
    }
    // Four bytes of FF are -1, which has a message of its own, apart from the 0 for a wrong name
    // or password.
    EXPECT_EQ(deliver({11, 0xFF, 0xFF, 0xFF, 0xFF}), "K.O.R.B.: Failed to login as 'neo' (account is banned or inactive)\n");
    EXPECT_EQ(deliver({12, 1}), "");
    EXPECT_EQ(korb_user_mode, 0);
    EXPECT_EQ(korb_uid, 0);
    EXPECT_EQ(korb_user_update, 10);

    // The name's and the password's keys are settings, which must match the master's.
    parse(u"korb_pwkey zkother");
    parse(u"korb_namekey zkname");
    korb_forcelogin();
    game_join_refresh_korb_login();
    // The result is kept and checked after both keys are restored. An assertion failing here would
    // leave the test at once, with the changed keys still set for later tests.
    const bool sent = flush_and_wait(11, 3);
    set_korb_pwkey = String(constants::kKorbPasswordKey);
    set_korb_namekey = String(constants::kKorbNameKey);
    ASSERT_TRUE(sent);
    Bytes other{11};
    Bytes other_pw = text_bytes(korb_crypt(u"\u00FFpw", u"zkother", 0));
    Bytes other_name = text_bytes(korb_crypt(u"neo", u"zkname", 0));
    other.push_back(static_cast<uint8_t>(other_name.size()));
    other.insert(other.end(), other_name.begin(), other_name.end());
    other.push_back(static_cast<uint8_t>(other_pw.size()));
    other.insert(other.end(), other_pw.begin(), other_pw.end());
    EXPECT_EQ(master.received(11)[2].body, other);
}

// SetUp() clears the password, so a user name alone must not lead to a login request. The next
// attempt is put off by ten seconds.
TEST_F(netKorbServer, EmptyPasswordSendsNothingAndWaitsTenSeconds) {
    set_korbu = u"neo";
    game_join_refresh_korb_login();
    EXPECT_EQ(korb_user_update, 10);
    Fudp_update();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(master.received(11).empty());
}

}  // namespace
}  // namespace zk
