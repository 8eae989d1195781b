// The small pieces of the server start: automatic game mode, join nonce and
// server addresses.
#include <gtest/gtest.h>

#include <cctype>

#include "client/menus/menuloop.h"
#include "console/settings.h"
#include "core/state.h"
#include "net/net.h"
#include "net/server_start.h"
#include "net/serversound.h"

namespace zk {
namespace {

// Exercises the steps around starting or joining a game: the mode taken from a map name, the
// random join text, address parsing, the end of the menu music and the report of a missing sound.
// Several of these functions leave their results in process-wide variables, so the tests that
// change them put them back at the end for whatever runs next.
TEST(netServerStart, AutomaticGameModeFollowsTheMapPrefix) {
    struct Case {
        const char16_t* map;
        int mode;  // -1: the name asks for none, Standard stays
    };
    // The prefix match is exact in case, so DM_arena gives -1 where dm_arena gives 2. The aim_
    // prefix shares mode 2 with dm_.
    const Case cases[] = {{u"de_sand", 0}, {u"zm_city", 4}, {u"surf_ski", -1}, {u"DM_arena", -1},
                          {u"dm_arena", 2}, {u"con_base", 3}, {u"aim_map", 2}, {u"plain", -1}};
    for (const auto& c : cases) EXPECT_EQ(autogamemode_for(c.map), c.mode) << to_utf8(c.map);
}

TEST(netServerStart, JoinNonceHasTenDigitsOrAsciiLetters) {
    for (int i = 0; i < 50; ++i) {
        String n = makeJoinNonce(10);
        ASSERT_EQ(n.size(), 10u);
        for (char16_t c : n) EXPECT_TRUE(c < 128 && std::isalnum(static_cast<int>(c))) << to_utf8(n);
    }
}

TEST(netServerStart, ServerAddressTakesItsPortAfterAColon) {
    game_net_serverdata(u"127.0.0.1");
    // The address is packed with its first octet in the highest byte. Without a colon the port
    // becomes 36963.
    EXPECT_EQ(e_server_ip, 0x7F000001);
    EXPECT_EQ(e_server_port, 36963);
    game_net_serverdata(u"127.0.0.1:27960");
    EXPECT_EQ(e_server_ip, 0x7F000001);
    EXPECT_EQ(e_server_port, 27960);
    e_server_ip = 0;
    e_server_port = 0;
}

TEST(netServerStart, EnteringAJoinedServersGameStopsTheMenuMusic) {
    struct Music : TChannel {
        bool stopped = false;
        int Playing() override { return stopped ? 0 : 1; }
        void stop() override { stopped = true; }
    };
    // The test holds its own pointer, so it can still read the flag after men_themechan has let
    // the channel go.
    auto music = std::make_shared<Music>();
    men_themechan = music;
    game_start_client();
    EXPECT_TRUE(music->stopped);
    EXPECT_FALSE(men_themechan);
    EXPECT_EQ(e_state_set, 2);
    e_state_set = 0;
}

TEST(netServerSound, AMissingSoundIsReportedOnlyInDebugMode) {
    int saved_log = set_debuglog, saved_silent = set_silent;
    set_debuglog = 0;
    set_silent = 0;
    e_server = 1;
    for (int debug : {1, 0}) {
        set_debug = debug;
        ::testing::internal::CaptureStdout();
        Tserversound::playServer(u"no/such.wav", 1.0f);
        std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, debug ? "ERROR: cannot play sound 'sfx/no/such.wav' - file does not exist (sv_sound)\n" : "");
    }
    // Stopping a sound that never started must leave no entry in the list.
    Tserversound::stopServer(u"no/such.wav");
    EXPECT_TRUE(Tserversound::list.empty());
    set_debug = 0;
    e_server = 0;
    set_debuglog = saved_log;
    set_silent = saved_silent;
}

}  // namespace
}  // namespace zk
