/*
 * Feeds argument lists through the scan and the postload step and checks which settings and which
 * start action come out. The scan leaves server values in the cmdl_ strings, and the postload
 * copies the usable ones over the configuration, so scripts can run between the two without
 * overriding the command line. Both steps work on globals, which the fixture sets to a known
 * configuration before and after each test. In the tests below, cmdl_action ends at 0 when nothing
 * is to start, 1 for a join and 2 for a server.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <tuple>
#include <utility>

#include "app/commandline.h"
#include "console/parse.h"
#include "console/settings.h"
#include "core/commandline.h"
#include "core/files.h"
#include "core/state.h"

namespace zk {
namespace {

class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // These globals outlive a test, so a value left from an earlier scan could be applied by
        // the next postload.
        for (String* s : {&cmdl_map, &cmdl_name, &cmdl_pw, &cmdl_max, &cmdl_port, &cmdl_rcon, &cmdl_lua, &cmdl_join})
            s->clear();
        saved_sys_ = set_sysfolder;
        cmdl_action = 0;
        set_sv_maxplayers[0] = 8;
        set_sv_port[0] = 36963;
        set_sv_password[0] = u"cfg";
        set_sv_name[0] = u"cfg";
    }
    void TearDown() override {
        // The folder must go back before SetUp runs, because SetUp saves whatever set_sysfolder
        // holds at that moment.
        set_sysfolder = saved_sys_;
        set_silent = 0;
        SetUp();
    }
    // Scans the arguments (the program name is added) and applies them.
    void scan(std::initializer_list<const char16_t*> args, bool postload = true) {
        std::vector<String> v{u"zentrik-dedicated"};
        for (auto* a : args) v.push_back(a);
        commandline_scan(v);
        // Without the postload, a test can change the configuration first, as the start-up scripts
        // do, and call the postload itself.
        if (postload) commandline_postload();
    }
    String saved_sys_;
};

TEST_F(CommandLineTest, PlayerCountOutsideRangeIsIgnored) {
    scan({u"-maxplayers", u"40"});
    EXPECT_EQ(set_sv_maxplayers[0], 8);
    EXPECT_EQ(cmdl_action, 0);
    scan({u"-maxplayers", u"12"});
    EXPECT_EQ(set_sv_maxplayers[0], 12);
    EXPECT_EQ(cmdl_action, 2);
}

TEST_F(CommandLineTest, PortMustBeAUsablePort) {
    // 70000 lies above 65535, the highest port number there is.
    for (auto* bad : {u"0", u"abc", u"70000"}) {
        scan({u"-port", bad});
        EXPECT_EQ(set_sv_port[0], 36963) << to_utf8(bad);
        EXPECT_EQ(cmdl_action, 0);
    }
    scan({u"-port", u"36970"});
    EXPECT_EQ(set_sv_port[0], 36970);
    EXPECT_EQ(cmdl_action, 2);
}

TEST_F(CommandLineTest, UnusableServerValuesLeaveTheConfigurationInForce) {
    struct Case {
        const char16_t* option;
        const char16_t* value;
        int maxplayers, port;
        int action;
    };
    // The expected numbers assume the script below has run: a rejected value leaves its 16 and
    // 36965, not the fixture's 8 and 36963.
    const Case cases[] = {
        {u"-maxplayers", u"40", 16, 36965, 0}, {u"-maxplayers", u"0", 16, 36965, 0},
        {u"-maxplayers", u"abc", 16, 36965, 0}, {u"-maxplayers", u"12", 12, 36965, 2},
        {u"-port", u"abc", 16, 36965, 0},       {u"-port", u"0", 16, 36965, 0},
        {u"-port", u"70000", 16, 36965, 0},     {u"-port", u"36970", 16, 36970, 2},
    };
    for (const Case& c : cases) {
        // Each row starts afresh, or the 12 accepted in the fourth row could still be applied in
        // the port rows, which expect 16.
        SetUp();
        scan({c.option, c.value}, false);
        // The configuration scripts run between the scan and the values.
        parse(u"sv_maxplayers 16; sv_hostport 36965");
        commandline_postload();
        EXPECT_EQ(set_sv_maxplayers[0], c.maxplayers) << to_utf8(c.option) << " " << to_utf8(c.value);
        EXPECT_EQ(set_sv_port[0], c.port) << to_utf8(c.option) << " " << to_utf8(c.value);
        EXPECT_EQ(cmdl_action, c.action) << to_utf8(c.option) << " " << to_utf8(c.value);
    }
}

TEST_F(CommandLineTest, QuestionMarksBecomeBlanks) {
    scan({u"-map", u"de?dust", u"-name", u"My?Server", u"-pw", u"a?b"});
    EXPECT_EQ(cmdl_map, u"de dust");
    EXPECT_EQ(set_sv_name[0], u"My Server");
    // The password is the exception: its question mark is kept, since it may be a real character
    // of it.
    EXPECT_EQ(set_sv_password[0], u"a?b");
    EXPECT_EQ(cmdl_action, 2);
}

TEST_F(CommandLineTest, ValuesAreKeptWithinTheSettingLimits) {
    scan({u"-name", u"0123456789012345678901234567890123456789"});
    // 40 characters go in and the first limit they meet cuts them to 30.
    EXPECT_EQ(set_sv_name[0].size(), 30u);
}

// Taking a value does not make the scan skip it: the word after -name becomes the name and then
// also acts as the switch it spells.
TEST_F(CommandLineTest, ValueIsExaminedAgainAsAnOption) {
    scan({u"-name", u"-silent"});
    EXPECT_EQ(cmdl_name, u"-silent");
    EXPECT_EQ(set_silent, 1);
}

TEST_F(CommandLineTest, JoinWinsOverServerValues) {
    scan({u"-pw", u"joinpw", u"-map", u"x", u"-join", u"10.0.0.1:36963"});
    // With a join the password stays in cmdl_pw and the configured server password is untouched,
    // although -pw came before -join.
    EXPECT_EQ(set_sv_password[0], u"cfg");
    EXPECT_EQ(cmdl_pw, u"joinpw");
    EXPECT_EQ(cmdl_action, 1);
}

TEST_F(CommandLineTest, JoinLink) {
    // The scheme is matched in upper case too and the closing slash is dropped, while the host
    // keeps its capitals.
    scan({u"ZENTRIK://Example.org:36963/"});
    EXPECT_EQ(cmdl_join, u"Example.org:36963");
    EXPECT_EQ(cmdl_action, 1);
}

TEST_F(CommandLineTest, ValueOptionAsLastArgumentEndsTheScan) {
    set_sysfolder = u"sys";
    // -sys has no value here, so the folder stays as it was, but the switch before it has already
    // taken effect.
    scan({u"-silent", u"-sys"});
    EXPECT_EQ(set_sysfolder, u"sys");
    EXPECT_EQ(set_silent, 1);
    scan({u"-sys", u"other?sys"});
    EXPECT_EQ(set_sysfolder, u"other sys");
}

TEST_F(CommandLineTest, OptionWordsAreCaseSensitive) {
    scan({u"-Silent", u"-PROMPT"});
    EXPECT_EQ(set_silent, 0);
}

// The remote-control password and the server script given on the command
// line replace the configured ones and start a server; the window and
// network switches are recorded for the parts that read them.
TEST_F(CommandLineTest, PasswordsScriptsAndSwitches) {
    // The fixture does not restore these two, so the test does it by hand.
    const String script = set_sv_luaserver, rcon = set_sv_rcon[0];
    scan({u"-rconpw", u"secret", u"-lua", u"my?script.lua"});
    EXPECT_EQ(std::make_pair(set_sv_rcon[0], set_sv_luaserver), std::make_pair(String(u"secret"), String(u"my script.lua")));
    EXPECT_EQ(cmdl_action, 2);
    set_sv_luaserver = script;
    set_sv_rcon[0] = rcon;
    // Left filled, these two would make the next postload ask for a server again, and the check
    // for action 0 would fail.
    cmdl_rcon.clear();
    cmdl_lua.clear();

    const int cw = set_cw, ch = set_ch, csize = set_csize;
    scan({u"-w", u"1024", u"-h", u"768", u"-gles2", u"-full", u"-offline", u"-realport", u"-rconlua", u"-p"});
    EXPECT_EQ(std::make_tuple(set_cw, set_ch, set_csize), std::make_tuple(1024, 768, 1));
    EXPECT_EQ(std::make_tuple(set_graphics, set_dx, cmdl_graphics), std::make_tuple(String(u"opengles2"), 2, 1));
    EXPECT_EQ(std::make_pair(cmdl_fullscreen, set_win), std::make_pair(1, 0));
    // -realport is the one of these four that ends at 0; the reset below puts it back to 1.
    EXPECT_EQ(std::make_tuple(cmdl_offline, cmdl_realport, cmdl_rconlua, cmdl_prompt), std::make_tuple(1, 0, 1, 1));
    EXPECT_EQ(cmdl_action, 0);  // none of them starts anything
    set_cw = cw;
    set_ch = ch;
    set_csize = csize;
    set_graphics = u"gl";
    set_dx = cmdl_graphics = 0;
    cmdl_fullscreen = -1;
    set_win = 1;
    cmdl_offline = cmdl_rconlua = cmdl_prompt = 0;
    cmdl_realport = 1;
}

TEST_F(CommandLineTest, RelativePathIsEnteredOnce) {
    // mkdtemp writes the final name into this buffer, so it must be a writable array.
    char tmpl[] = "/tmp/zk-cmdl-XXXXXX";
    String root = latin1(mkdtemp(tmpl));
    String old = current_dir();
    // The inner sub exists so that entering the path a second time would succeed and show in the
    // result.
    ASSERT_TRUE(create_dir(root + u"/sub/sub", true));
    ASSERT_TRUE(change_dir(root));
    int saved_scans = cmdl_scans;
    // The count starts at zero so that the next scan is taken as the first of the process.
    cmdl_scans = 0;
    scan({u"-path", u"sub"}, false);
    scan({u"-path", u"sub"}, false);  // the start-up sequence scans twice
    String now = current_dir();
    cmdl_scans = saved_scans;
    // Leave the temporary folder before deleting it, and before the checks, so that a failure does
    // not strand later tests there.
    change_dir(old);
    delete_dir(root, true);
    EXPECT_TRUE(ends_with(now, u"/sub")) << to_utf8(now);
    EXPECT_FALSE(ends_with(now, u"/sub/sub")) << to_utf8(now);
}

}  // namespace
}  // namespace zk
