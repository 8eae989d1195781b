// The ban list: validation, matching, temporary bans, the file and its
// reload, and the console's kick, ban and list commands.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "console/above.h"
#include "console/con.h"
#include "console/parse.h"
#include "console/settings.h"
#include "core/netaddr.h"
#include "core/state.h"
#include "game/player.h"
#include "lua/hooks.h"
#include "net/bans.h"
#include "net/udp/udp.h"
#include "testkit/scratch.h"

namespace zk {
namespace {

// Bans, players and settings are globals, so each test starts from empty lists and known settings.
// A player made here has an address but no connection unless the test gives him one.
class netBans : public ::testing::Test {
protected:
    void SetUp() override {
        Tban::list.clear();
        Tban::lastban.reset();
        Tban::banstamp = 0;
        Tpl::list.clear();
        // Console output has to be on, because many tests compare the captured text exactly.
        set_silent = 0;
        set_debuglog = 0;
        // In minutes: a ban given -1 takes this value, 60 * 60 = 3600 seconds.
        set_sv_tempbantime = 60;
    }
    void TearDown() override {
        Tban::list.clear();
        Tpl::list.clear();
        e_server = 0;
        set_silent = 1;
    }
    // The address is an integer with the first part in the highest byte: 0x0A000005 is 10.0.0.5.
    std::shared_ptr<Tpl> player(int id, const String& name, int32_t ip) {
        auto p = std::make_shared<Tpl>();
        p->id = id;
        p->name = name;
        p->ip = ip;
        p->port = 1000 + id;
        p->net_mode = 1;
        Tpl::list.add(p);
        return p;
    }
    // Read in binary so that tabs and line ends compare exactly; a file that can't be opened gives
    // empty text.
    std::string file() const {
        std::ifstream in("sys/bans.lst", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::vector<String> datas() const {
        std::vector<String> out;
        for (const auto& b : Tban::list) out.push_back(b->data);
        return out;
    }
    // As a member it is made before SetUp and removed after TearDown, so the relative path
    // sys/bans.lst stays usable for the whole test.
    testkit::ScratchFolder dir{"bans"};
};

TEST_F(netBans, ValuesAreCheckedByType) {
    struct Case {
        int typ;
        String data;
        std::string error;  // empty: added
    };
    // The types are 0 for addresses, 1 for names, 2 for K.O.R.B. ids and 3 for Steam ids. Names
    // are written to the ban file between double quotes, one ban per line, so a quote or a line
    // break inside a name would change how the file reads back.
    const Case cases[] = {
        {0, u"1.2.3.4", ""},
        {0, u"192.168.*.*", ""},
        {0, u"", "ERROR: Can't ban empty IP"},
        {0, u"0", "ERROR: Can't ban empty IP"},
        {0, u"0.0.0.0", "ERROR: Can't ban IP 0.0.0.0"},
        {0, u"192.168.*", "ERROR: Can't ban malformed IP. Valid format: X.X.X.X"},
        {0, u"1.2.3.x", "ERROR: Can't ban malformed IP. Valid format: X.X.X.X"},
        {0, u"1..2.3", "ERROR: Can't ban malformed IP. Valid format: X.X.X.X"},
        {1, u"Tom", ""},
        {1, u"", "ERROR: Can't ban empty name"},
        {1, u"a,b", "ERROR: Can't ban name with comma"},
        {1, u"a\"b", "ERROR: Can't ban name with double quote or control character"},
        {1, u"x\nbanip\t\t*.*.*.*", "ERROR: Can't ban name with double quote or control character"},
        {2, u"77", ""},
        {2, u"-3", "ERROR: Can't ban K.O.R.B. ID -3"},
        {3, u"76561198000000000", ""},
        {3, u"0", "ERROR: Can't ban Steam ID 0"},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so the size says whether this one value was added.
        Tban::list.clear();
        std::string out = testkit::capture_stdout([&] { Tban::add(c.typ, c.data, 0, String()); });
        if (c.error.empty()) {
            EXPECT_EQ(Tban::list.size(), 1u) << to_utf8(c.data);
            EXPECT_EQ(out, "");
        } else {
            EXPECT_EQ(Tban::list.size(), 0u) << to_utf8(c.data);
            EXPECT_EQ(out, c.error + "\n");
        }
    }
}

TEST_F(netBans, PlayersAreNamedByIdNameOrCommaPrefix) {
    player(5, u"Ann", 0x0A000005);
    // The name "12" looks like an id; the ban for "12" below must give this player's address,
    // 10.0.0.7.
    player(7, u"12", 0x0A000007);
    Tban::add(0, u"5", 0, String());                 // a player id
    // 3232235777 is 192 * 2^24 + 168 * 2^16 + 1 * 2^8 + 1, which is stored in dotted form.
    Tban::add(0, u"3232235777", 0, String());        // an integer address
    Tban::add(0, u"12", 0, String());                // a name before an id
    Tban::add(1, u",5", 0, String());                // by id after ","
    Tban::add(0, u",3.4.5.6", 0, String());          // no such player: the rest
    EXPECT_EQ(datas(), (std::vector<String>{u"10.0.0.5", u"192.168.1.1", u"10.0.0.7", u"Ann", u"3.4.5.6"}));
}

TEST_F(netBans, BanByNameTakesTheNamedPlayersValueWhoeverJoinedAfterHim) {
    // A later player named after Ann's address or account id must neither
    // take her ban nor shield her; a second "Ann" joined later gives his own.
    player(5, u"Ann", 0x0A000005)->korbid = 77;
    player(9, u"10.0.0.5", 0x0A000009);
    player(10, u"77", 0x0A00000A)->korbid = 88;
    Tban::add(0, u"Ann", 0, String());
    Tban::add(2, u"Ann", 0, String());
    EXPECT_EQ(datas(), (std::vector<String>{u"10.0.0.5", u"77"}));
    Tban::list.clear();
    player(11, u"Ann", 0x0A00000B);
    Tban::add(0, u"Ann", 0, String());
    // Of two players with the same name, the one who joined last gives the value.
    EXPECT_EQ(datas(), (std::vector<String>{u"10.0.0.11"}));
}

TEST_F(netBans, MatchingByTypeAndWildcard) {
    Tban::add(0, u"192.168.*.*", 0, u"lan");
    Tban::add(1, u"Tom", 0, String());
    Tban::add(2, u"77", 0, String());
    // The arguments are address, name, K.O.R.B. id and Steam id, with 0 for no account. One
    // matching ban of any type is enough.
    EXPECT_EQ(Tban::banned(u"192.168.4.7", u"x", 0, 0), 1);
    // Read straight after the match, as lastban is one shared variable that holds the ban that
    // matched.
    EXPECT_EQ(Tban::lastban->reason, u"lan");
    EXPECT_EQ(Tban::banned(u"192.169.4.7", u"x", 0, 0), 0);
    EXPECT_EQ(Tban::banned(u"3232236551", u"x", 0, 0), 1);  // 192.168.4.7 as an integer
    // Blanks around the name are ignored, but case is not: "tom" below doesn't match.
    EXPECT_EQ(Tban::banned(u"1.1.1.1", u"  Tom ", 0, 0), 1);
    EXPECT_EQ(Tban::banned(u"1.1.1.1", u"tom", 0, 0), 0);
    EXPECT_EQ(Tban::banned(u"1.1.1.1", u"x", 77, 0), 1);
    EXPECT_EQ(Tban::banned(u"0.0.0.0", u"x", 0, 0), 0);
}

TEST_F(netBans, DuplicatesAndTemporaryBans) {
    // A permanent and a temporary ban on the same value stand side by side; only a repeat of the
    // same kind is dropped. These six calls therefore leave four bans.
    Tban::add(0, u"1.2.3.4", 0, String());
    Tban::add(0, u"1.2.3.4", 0, String());
    Tban::add(0, u"1.2.3.4", 10, String());
    Tban::add(0, u"1.2.3.4", 10, String());
    Tban::add(1, u"Bob", -1, String());
    Tban::add(1, u"Eve", 5000, String());
    ASSERT_EQ(Tban::list.size(), 4u);
    std::vector<int> times;
    for (const auto& b : Tban::list) times.push_back(b->bantime);
    // Minutes are kept as seconds: 0 marks a permanent ban, 10 becomes 600, -1 the default of
    // 3600, and 5000 is cut to 86400, one day.
    EXPECT_EQ(times, (std::vector<int>{0, 600, 3600, 86400}));
}

TEST_F(netBans, TwoMinuteBanEndsAfterFortyCountDowns) {
    Tban::add(0, u"1.2.3.4", 2, String());
    // Each call takes off 3 seconds: 120 - 39 * 3 leaves 3, and the fortieth call ends the ban.
    for (int i = 0; i < 39; ++i) Tban::updatetemp();
    EXPECT_EQ(Tban::list.size(), 1u);
    EXPECT_EQ(testkit::capture_stdout([] { Tban::updatetemp(); }),
              "a temporary ban has been removed (IP: 1.2.3.4)\n");
    EXPECT_EQ(Tban::list.size(), 0u);
    // The other types say what they were when they end.
    Tban::add(1, u"Tom", 1, String());
    Tban::add(2, u"77", 1, String());
    Tban::add(3, u"76561198000000001", 1, String());
    // All three reach zero in the twentieth call, so bans are removed while the list is being
    // walked, and none may be skipped.
    EXPECT_EQ(testkit::capture_stdout([] {
                  for (int i = 0; i < 20; ++i) Tban::updatetemp();
              }),
              "a temporary ban has been removed (Name: Tom)\n"
              "a temporary ban has been removed (K.O.R.B.: #77)\n"
              "a temporary ban has been removed (Steam ID: #76561198000000001)\n");
    EXPECT_EQ(Tban::list.size(), 0u);
}

TEST_F(netBans, FileHoldsPermanentBansBySectionAndReadsBackTheSame) {
    Tban::add(1, u"Tom Two", 0, String());
    // The quote and the tab are dropped from the reason, which is itself written between quotes:
    // it is saved as cheater.
    Tban::add(0, u"1.2.3.4", 0, u"che\"at\ter");
    // Ids are kept as numbers, so the leading zeros go and the file holds 77.
    Tban::add(2, u"0077", 0, String());
    Tban::add(3, u"76561198000000001", 0, String());
    // A temporary ban, which must be missing from the file and from the comparison below.
    Tban::add(0, u"5.5.5.5", 3, String());
    Tban::saveall();
    EXPECT_EQ(file(),
              "// Zentrik Ban List\n\n// IP Bans\nbanip\t\t1.2.3.4 0 \"cheater\"\n\n// Name Bans\nbanname\t\t\"Tom Two\"\n"
              "\n// K.O.R.B. ID Bans\nbankorb\t\t77\n\n// Steam ID Bans\nbansteam\t\t76561198000000001\n");
    // Whoever is connected now, the file reads back as the same bans.
    player(2, u"Someone", 0x0A000002);
    // The file is ordered by type and not by the order of adding, so both sides are built as type,
    // value and reason and sorted before they are compared.
    std::vector<String> before;
    for (const auto& b : Tban::list)
        if (!b->temp) before.push_back(str(int32_t(b->typ)) + u":" + b->data + u":" + b->reason);
    // Without this the comparison would pass on the bans still in memory.
    Tban::list.clear();
    Tban::loadall();
    std::vector<String> after;
    for (const auto& b : Tban::list) after.push_back(str(int32_t(b->typ)) + u":" + b->data + u":" + b->reason);
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);
    // Loading again adds nothing twice.
    Tban::loadall();
    EXPECT_EQ(Tban::list.size(), 4u);
}

TEST_F(netBans, ChangedFileIsReloadedAndUnreadableFileIsReported) {
    Tban::saveall();
    Tban::reload();
    EXPECT_EQ(Tban::list.size(), 0u);
    dir.put("sys/bans.lst", file() + "banip\t\t9.9.9.9\n");
    // The change is noticed by the file's time. Two quick writes could carry the same time, so it
    // is moved five seconds on.
    std::filesystem::last_write_time("sys/bans.lst",
                                     std::filesystem::last_write_time("sys/bans.lst") + std::chrono::seconds(5));
    EXPECT_EQ(testkit::capture_stdout([] { Tban::reload(); }),
              "'sys\\bans.lst' has been modified outside Zentrik. Reloading bans...\n");
    EXPECT_EQ(datas(), std::vector<String>{u"9.9.9.9"});

    std::filesystem::remove("sys/bans.lst");
    // A folder with the file's name can't be opened for writing, which forces the save to fail.
    // The ban in memory must survive that.
    std::filesystem::create_directory("sys/bans.lst");
    EXPECT_EQ(testkit::capture_stdout([] { Tban::saveall(); }), "ERROR: Failed to save bans in 'sys\\bans.lst'\n");
    EXPECT_EQ(Tban::list.size(), 1u);
}

TEST_F(netBans, UnbanAndFreeId) {
    Tban::add(0, u"1.2.3.4", 0, String());
    Tban::add(0, u"1.2.3.4", 5, String());
    Tban::add(1, u"Tom", 0, String());
    // Removes the permanent and the temporary ban of this value, with one message for each.
    EXPECT_EQ(testkit::capture_stdout([] { Tban::unban(u"1.2.3.4"); }), "ban removed!\nban removed!\n");
    Tban::freeid(3);
    EXPECT_EQ(datas(), std::vector<String>{u"Tom"});
    // With 3 the name ban stayed; with 0 it goes as well, although its type is 1.
    Tban::freeid(0);
    EXPECT_TRUE(datas().empty());
}

TEST_F(netBans, BanCommandWritesTheFileAndRemovesMatchingPlayers) {
    e_server = 1;
    player(3, u"Cheater", 0x01020304);
    player(4, u"Other", 0x01020305);
    std::vector<std::string> left;
    // No connections here: players without one are tested as address "0",
    // so the address ban matches nobody while the name ban does.
    parse(u"banip 1.2.3.4 0 \"cheater\"");
    EXPECT_EQ(Tpl::list.size(), 2u);
    // The command itself has written the file; no save is called here.
    EXPECT_NE(file().find("// IP Bans\nbanip\t\t1.2.3.4 0 \"cheater\"\n"), std::string::npos);
    parse(u"banname Cheater 0 \"named\"");
    ASSERT_EQ(Tpl::list.size(), 1u);
    EXPECT_EQ((*Tpl::list.begin())->id, 4);
    EXPECT_EQ(testkit::capture_stdout([] { parse(u"banip 192.168.*"); }),
              "ERROR: Can't ban malformed IP. Valid format: X.X.X.X\n");
}

// A hosting client's own player is never kicked, banned away or rerouted.
TEST_F(netBans, TheLocalPlayerStays) {
    e_server = 1;
    e_player = player(3, u"Host", 0);
    // The lines reach the player by name and by id, and the name ban matches him too, yet he must
    // still be in the list after all four.
    for (const char16_t* line : {u"kick Host", u"kick 3 \"a reason\"", u"banname Host 0 \"x\"", u"reroute 3 a.b:1"})
        parse(line);
    EXPECT_TRUE(Tpl::get(3));
    // The fixture doesn't clear this pointer, so the next test would otherwise have a local
    // player.
    e_player.reset();
}

TEST_F(netBans, KickRerouteAndList) {
    e_server = 1;
    // Both players answer to "7", this one by name and the next by id.
    player(3, u"7", 0);
    player(7, u"Seven", 0);
    parse(u"kick 7");  // a name that is a number is a name first
    EXPECT_FALSE(Tpl::get(3));
    EXPECT_TRUE(Tpl::get(7));
    // Without a target address the command leaves the player where he is.
    parse(u"reroute 7");
    EXPECT_TRUE(Tpl::get(7));
    parse(u"reroute 7 other.host:36963");
    EXPECT_FALSE(Tpl::get(7));

    Tban::add(0, u"1.2.3.4", 2, u"r");
    Tban::add(2, u"77", 0, String());
    // Two minutes show as 120 seconds since no count-down has run yet. The brackets appear only
    // for the ban that has a reason.
    EXPECT_EQ(testkit::capture_stdout([] { parse(u"listbans"); }),
              "----- List of Bans -----\nbans total: 2\n* IP 1.2.3.4 (temp, 120 sec) [r]\n* KORB ID #77\n");
    e_server = 0;
    EXPECT_EQ(testkit::capture_stdout([] { parse(u"bans"); }), "");
}

// The reason each way out gives the leave: a kick without a reason 2, with
// one 16, a matching ban 6, a reroute 17 (scripts see it on "leave").
TEST_F(netBans, EachWayOutLeavesWithItsReason) {
    e_server = 1;
    lua_reset();
    // Defined before the hook is added under its name; it prints the id and the reason, which
    // turns each leave into a line of captured output.
    lua_pcmd(u"function bans_left(id, r) print('left '..id..' '..r) end", 0, 0);
    ASSERT_TRUE(addhook(u"leave", u"bans_left", 0));
    const struct {
        const char16_t* line;
        const char* left;
    } cases[] = {
        {u"kick 3", "left 3 2\n"},
        {u"kick 127.0.0.5", "left 3 2\n"},  // the address of his connection
        {u"kick 3 \"bye now\"", "left 3 16\n"},
        {u"banname Bob 0 \"x\"", "left 3 6\n"},
        {u"reroute 3 other.host:36963", "left 3 17\n"},
    };
    for (const auto& c : cases) {
        // The name ban of one case must not be there for the next, which brings in Bob again.
        Tban::list.clear();
        player(3, u"Bob", 0x01020304)->con = Tudp_con::get(0x7F000005, 5000, 1);
        // The expected text is the hook's line alone, so the command must print nothing and the
        // hook must run exactly once.
        EXPECT_EQ(testkit::capture_stdout([&] { parse(c.line); }), c.left) << to_utf8(c.line);
        EXPECT_FALSE(Tpl::get(3)) << to_utf8(c.line);
        Tpl::list.clear();
        Tudp_con::list.clear();
    }
    // Leaves later tests a state without this hook, which would print into their captured output.
    lua_reset();
}

TEST_F(netBans, UnbanAllEmptiesTheListAndItsFile) {
    parse(u"banip 1.2.3.4 0 \"r\"");
    // Proves that the address was in the file first; without that the last check would pass on a
    // file that was never written.
    ASSERT_NE(file().find("1.2.3.4"), std::string::npos);
    parse(u"unbanall");
    EXPECT_TRUE(Tban::list.empty());
    EXPECT_EQ(file().find("1.2.3.4"), std::string::npos);
}

}  // namespace
}  // namespace zk
