// Listings, the mod-cache cleaner, the display words and the remote command a
// client sends, in process.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include "console/commands.h"
#include "console/parse.h"
#include "core/commandline.h"
#include "core/mods.h"
#include "game/game_fixture.h"
#include "net/handlers.h"
#include "net/net.h"
#include "testkit/scratch.h"

namespace zk::gametest {
namespace {

namespace fs = std::filesystem;

using InfoTest = GameTest;

TEST_F(InfoTest, PlayersShowAddressesOnlyForThoseWhoHaveOne) {
    // The last field of the listing follows the number given to player(): 1 shows as T, 3 as CT,
    // and 9 as the bare number. Only Neo is created with a connection, and only his line has an
    // IP.
    auto bot = player(1);
    bot->name = u"Bot";
    bot->bot = 1;
    auto neo = player(3, true);
    neo->name = u"Neo";
    neo->korbid = 77;
    auto odd = player(9);
    odd->name = u"Odd";
    odd->steamid = 5;
    const std::string port = std::to_string(neo->con->port);
    auto lines = printed([] { zk::parse(u"players"); });
    EXPECT_EQ(lines, (std::vector<std::string>{"----- List of Players -----", "# 1, Bot, T",
                                               "# 2, Neo, IP 127.0.0.1:" + port + ", KORB #77, CT",
                                               "# 3, Odd, STEAM #5, 9"}));
}

// The short listings: their heads, one line per alias and per connection.
TEST_F(InfoTest, AliasesConnectionsMemoryAndNetInfo) {
    Talias::Create(u"greet", u"say hi");
    EXPECT_EQ(printed([] { zk::parse(u"aliases"); }),
              (std::vector<std::string>{"----- List of Aliases -----", "alias 'greet' 'say hi'"}));
    // The alias list is shared by the whole process, so it is emptied for the tests that follow.
    Talias::list.clear();
    EXPECT_EQ(printed([] { zk::parse(u"netinfo"); }), (std::vector<std::string>{"----- Net Info -----"}));

    auto neo = player(1, true);
    // The line expected below shows 0 kb buffered, so what is waiting for this player is taken off
    // first.
    sent(neo);
    const std::string at = "127.0.0.1:" + std::to_string(neo->con->port) + " - ";
    const auto lines = printed([] { zk::parse(u"connections"); });
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "----- List of Connections -----");
    // rfind with position 0 can match only at the start, which makes this a prefix test. The
    // listing may hold further lines, so the player's own is searched for.
    const auto line = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(at, 0) == 0; });
    ASSERT_NE(line, lines.end());
    EXPECT_EQ(*line, at + "in #" + std::to_string(neo->con->in_id) + " (0), out #" + std::to_string(neo->con->out_id) +
                         " (0) - 0 kb buffered (0 b)");

    const auto memory = printed([] { zk::parse(u"memory"); });
    ASSERT_GE(memory.size(), 2u);
    EXPECT_EQ(memory[0], "----- Memory -----");
    // The amount differs from run to run, so only the form is checked; regex_match needs the whole
    // line to fit.
    EXPECT_TRUE(std::regex_match(memory[1], std::regex("allocated memory: [0-9]+ kb \\([0-9]+ b\\)"))) << memory[1];
}

TEST_F(InfoTest, ModListsJoinWithCommas) {
    set_serverModList = {u"a", u"b", u"c"};
    set_clientModList = {};
    EXPECT_EQ(GetServerModString(), u"a,b,c");
    EXPECT_EQ(GetClientModString(), u"");
    set_serverModList.clear();
}

// Sets a file's (or a link's own) modification time `age` seconds back.
void age(const fs::path& p, int seconds) {
    const std::time_t t = std::time(nullptr) - seconds;
    struct timespec times[2] = {{t, 0}, {t, 0}};
    // Without the no-follow flag the call would age the folder a link points to and leave the link
    // itself looking new.
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

TEST(ModCache, AgedFilesAndEmptiedServerFoldersGoButNothingBeyondALink) {
    testkit::ScratchFolder dir("modcache");
    dir.put("sys/cache/mods/s1/old.png", "x");
    dir.put("sys/cache/mods/s1/deep/old.wav", "x");
    dir.put("sys/cache/mods/s2/new.png", "x");
    dir.put("outside/keep.txt", "x");
    // Ten seconds is well past the timeout of 1 used below, while new.png keeps its fresh time.
    age("sys/cache/mods/s1/old.png", 10);
    age("sys/cache/mods/s1/deep/old.wav", 10);
    fs::create_directory_symlink(dir.path() / "outside", "sys/cache/mods/s2/link");
    age("sys/cache/mods/s2/link", 10);
    const int saved = set_cachetimeout;

    // A timeout of 0 switches the cleaning off: even the aged file stays.
    set_cachetimeout = 0;
    clear_mod_cache();
    EXPECT_TRUE(fs::exists("sys/cache/mods/s1/old.png"));

    // Now both files of s1 are too old, and the folders they leave empty, deep and s1, go with
    // them. s2 stays because of new.png, but loses its aged link.
    set_cachetimeout = 1;
    clear_mod_cache();
    set_cachetimeout = saved;
    EXPECT_FALSE(fs::exists("sys/cache/mods/s1"));
    EXPECT_TRUE(fs::exists("sys/cache/mods/s2/new.png"));
    EXPECT_FALSE(fs::is_symlink("sys/cache/mods/s2/link"));
    EXPECT_TRUE(fs::exists("outside/keep.txt"));

    // Clearing the whole cache removes a link, not what it points to.
    fs::create_directory_symlink(dir.path() / "outside", "sys/cache/link");
    // Unlike the cleaner above, this ignores age: new.png is still fresh and goes with the rest of
    // the folder.
    testkit::capture_stdout([] { cmd_clearcache(); });
    EXPECT_FALSE(fs::exists("sys/cache"));
    EXPECT_TRUE(fs::exists("outside/keep.txt"));
}

TEST(Graphics, TheSettingsTextSetsOnlyTheDisplayWords) {
    struct Case {
        const char16_t* text;
        int win;
        const char16_t* driver;
    };
    const int saved_win = set_win;
    const String saved_driver = set_graphics;
    // Other words such as vsync and res are passed over. A // that opens the text hides the win 0
    // behind it, so the second case keeps 1. After other words it does not: the third case still
    // reads win 0.
    for (const Case c : {Case{u"vsync 1 win 0", 0, u"gl"}, Case{u"// win 0", 1, u"gl"},
                         Case{u"res 800x600 graphics soft // win 0", 0, u"soft"}}) {
        // The parser changes only what the text names, so each case needs the same start;
        // otherwise the second would see the 0 left by the first.
        set_win = 1;
        set_graphics = u"gl";
        parse_graphics(c.text);
        EXPECT_EQ(set_win, c.win) << to_utf8(c.text);
        EXPECT_EQ(set_graphics, String(c.driver));
    }
    // A screen mode fixed on the command line stays.
    cmdl_fullscreen = 1;
    set_win = 1;
    parse_graphics(u"win 0");
    EXPECT_EQ(set_win, 1);
    cmdl_fullscreen = -1;
    set_win = saved_win;
    set_graphics = saved_driver;
}

// The client scrambles password and command with the two keys (the last key
// character never used); the server's reader takes them back and runs it.
TEST_F(InfoTest, ARemoteCommandOfTheClientRunsOnTheServer) {
    auto joined = player(1, true);
    const String password = u"abcdefghijklmnopqrstuvwxyz0123";  // 30 characters
    const String saved_pw = set_rcon_pw;
    set_rcon_pw = password;
    // One process plays both sides. With e_server 0 it is the client, and the server address is
    // set to that of the joined player, so that sent(joined) can collect the message.
    e_server = 0;
    e_state_set = 2;
    e_server_ip = joined->con->ip;
    e_server_port = joined->con->port;
    cmd_rcon(u"echo rcon-ran;echo second");
    Bytes message = sent(joined);
    // Byte 0 is the message number, byte 1 the password length of 30, and bytes 2 to 31 the
    // password; anything beyond these 32 bytes belongs to the command.
    ASSERT_GT(message.size(), 32u);
    const String& key = set_rcon_pwkey;
    ASSERT_EQ(message[1], 30);
    for (size_t j = 0; j < 30; ++j) {
        // The key starts over after 22 characters: j 21 uses key[21], j 22 uses key[0] and j 29
        // uses key[7].
        int v = password[j] + key[j < 22 ? j : j - 22];
        // The wrap takes off 255, not 256: a sum of 255 stays and 256 becomes 1, so a sum above
        // zero never turns into a zero byte.
        if (v > 255) v -= 255;
        EXPECT_EQ(message[2 + j], v) << j;
    }

    // From here the same process is the server, and the captured bytes are handed to its reader.
    e_server = 1;
    const String saved_rcon = set_sv_rcon[1];
    set_sv_rcon[1] = password;
    // Any player may use the password (an earlier test may have left a list).
    const String saved_users = set_sv_rconusers;
    set_sv_rconusers.clear();
    udp_con = joined->con;
    udp_p = Tudp_p::Create();
    udp_p->d = message;
    // Reading starts at the length byte, as the message number in byte 0 is already dealt with
    // when a handler is called.
    udp_p->readpos = 1;
    auto lines = printed([] { n241_rcon(); });
    udp_con = nullptr;
    udp_p = nullptr;
    set_sv_rcon[1] = saved_rcon;
    set_sv_rconusers = saved_users;
    set_rcon_pw = saved_pw;
    e_server_ip = 0;
    e_server_port = 0;
    // The semicolon separates two commands, and both must have run. The lines are searched for
    // because the handler may print others too.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "rcon-ran"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "second"), lines.end());
}

}  // namespace
}  // namespace zk::gametest
