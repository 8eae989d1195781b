// Kick and map votes on a hosting server, cast as the vote message's reader
// casts them, with what every joined player is told.
#include "console/vote.h"

#include <filesystem>
#include <tuple>

#include "client/gui/hud.h"
#include "console/commands.h"
#include "console/parse.h"
#include "core/language.h"
#include "game/game.h"
#include "game/game_fixture.h"
#include "net/net.h"
#include "net/bans.h"
#include "testkit/scratch.h"
#include "world/mapcycle.h"

namespace zk::gametest {
namespace {

// Fixture for votes among joined humans. The ban list, the map cycle list and the map change flag
// are global and are cleared before and after each test, because a successful vote writes to them.
class VoteTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // Share of players needed for a kick. Tests that need another share, or 0 to switch kick
        // votes off, overwrite it.
        set_sv_kickpercent = 0.66f;
        set_sv_mapvoteratio = 0.6f;
        Tban::list.clear();
        map_cycle_noDouble.clear();
        e_changemap = 0;
    }
    void TearDown() override {
        Tban::list.clear();
        map_cycle_noDouble.clear();
        e_changemap = 0;
        GameTest::TearDown();
    }
    // n joined humans of team 1, ids 1..n.
    std::vector<std::shared_ptr<Tpl>> humans(int n) {
        std::vector<std::shared_ptr<Tpl>> out;
        for (int i = 0; i < n; ++i) out.push_back(player(1, true));
        return out;
    }
    // Builds the message that reports a vote: 43, the voter, the mode (1 for a kick, 2 for a map)
    // and a 16-bit value with the low byte first. The value is a player id, a map index or an
    // error code.
    static Bytes vote_message(int voter, int mode, int value) {
        return {43, static_cast<uint8_t>(voter), static_cast<uint8_t>(mode), static_cast<uint8_t>(value & 255),
                static_cast<uint8_t>(value >> 8)};
    }
    static void clear_sent(const std::vector<std::shared_ptr<Tpl>>& ps) {
        for (const auto& p : ps) sent(p);
    }
};

// The target counts among the players: with four humans, two votes are 2/4 = 0.5 and fail, while
// three are 0.75 and pass 0.66. With two humans one vote reaches the ratio of 0.5 exactly, yet a
// single vote does not kick.
TEST_F(VoteTest, AKickNeedsTwoVotesAndTheRatio) {
    struct Case {
        int humans;
        float ratio;
        int voters_before;  // votes that do not kick yet
        bool last_kicks;    // whether one more vote kicks
    };
    for (const Case c : {Case{3, 0.66f, 1, true}, Case{4, 0.66f, 2, true}, Case{2, 0.5f, 0, false}}) {
        SCOPED_TRACE(c.humans);
        // Each case starts with no players and no bans, so the ratio and the expected single ban
        // depend on this round alone.
        Tpl::freeall();
        Tban::list.clear();
        set_sv_kickpercent = c.ratio;
        auto ps = humans(c.humans);
        const int target = ps.back()->id;
        for (int v = 0; v < c.voters_before; ++v) TVote::votekick(ps[static_cast<size_t>(v)]->id, target, 0);
        EXPECT_NE(Tpl::get(target), nullptr);
        clear_sent(ps);
        printed([&] { TVote::votekick(ps[static_cast<size_t>(c.voters_before)]->id, target, 0); });
        EXPECT_EQ(Tpl::get(target) == nullptr, c.last_kicks);
        if (!c.last_kicks) continue;
        // The others are told with message 253, the player's id and 13 as the reason.
        const Bytes left{253, static_cast<uint8_t>(target), 13};
        const Bytes told = sent(ps[0]);
        EXPECT_NE(std::search(told.begin(), told.end(), left.begin(), left.end()), told.end());
        // Kept out for a minute by a temporary ban of his address.
        ASSERT_EQ(Tban::list.size(), 1u);
        const auto& ban = *Tban::list.begin();
        EXPECT_EQ(ban->data, u"127.0.0.1");
        EXPECT_EQ(ban->temp, 1);
        EXPECT_EQ(ban->bantime, 60);
    }
}

TEST_F(VoteTest, RefusedVotesAnswerEveryJoinedPlayer) {
    auto ps = humans(3);
    auto spectator = player(0, true);
    ps.push_back(spectator);
    TVote::votekick(1, 1, 0);
    // The error code travels in the place of the target id, and the spectator gets the answer as
    // well.
    for (const auto& p : ps) EXPECT_EQ(sent(p), vote_message(1, 1, TVote::ERR_KICK_SELF));

    // A valid vote is told to all; another one within its cooldown waits.
    TVote::votekick(1, 2, 0);
    EXPECT_EQ(sent(spectator), vote_message(1, 1, 2));
    TVote::votekick(1, 3, 0);
    EXPECT_EQ(sent(spectator), vote_message(1, 1, TVote::ERR_WAIT));
    // The refused vote must not overwrite the one already recorded.
    EXPECT_EQ(ps[0]->votekick, 2);
    // Once the cooldown has counted down, the next vote replaces the first.
    ps[0]->lastvote = 1;
    TVote::votekick(1, 3, 0);
    EXPECT_EQ(sent(spectator), vote_message(1, 1, 3));
    EXPECT_EQ(ps[0]->votekick, 3);

    // A ratio of 0 switches kick votes off and is answered with its own code, not read as "no
    // votes needed".
    set_sv_kickpercent = 0;
    TVote::votekick(2, 3, 0);
    EXPECT_EQ(sent(spectator), vote_message(2, 1, TVote::ERR_KICK_DISABLED));
    // Spectators, bots and unknown players are no targets: no answer at all.
    set_sv_kickpercent = 0.66f;
    TVote::votekick(2, spectator->id, 0);
    TVote::votekick(2, 30, 0);
    EXPECT_TRUE(sent(spectator).empty());
}

TEST_F(VoteTest, MapVotesChangeTheMapAtTheRatio) {
    testkit::ScratchFolder dir("vote_maps");
    // The map change needs real map files, so two copies of a map are placed in a temporary
    // folder.
    std::filesystem::create_directories("maps");
    for (const char* name : {"a_map", "b_map"})
        std::filesystem::copy_file(std::string(ZK_SOURCE_DIR) + "/data/workdir/maps/zk_outpost.map",
                                   std::string("maps/") + name + ".map");
    // Votes use the index in this list, so 1 means b_map. The third entry would become two
    // commands in the interpreter because of its semicolon.
    map_cycle_noDouble = {u"a_map", u"b_map", u"x;quit"};
    auto ps = humans(5);
    TVote::votemap(1, 1, 0);
    TVote::votemap(2, 1, 0);
    // An index beyond the list and a cycle entry that is no map name are
    // recorded, but count for no map.
    TVote::votemap(4, 7, 0);
    TVote::votemap(5, 2, 0);
    EXPECT_EQ(ps[3]->votemap, 7);
    // All four votes are reported, including the two that count for no map.
    EXPECT_EQ(sent(ps[0]),
              (Bytes{43, 1, 2, 1, 0, 43, 2, 2, 1, 0, 43, 4, 2, 7, 0, 43, 5, 2, 2, 0}));
    // Two of five votes for index 1 make 0.4, below the ratio of 0.6. The third vote brings it to
    // exactly 0.6, which is enough.
    EXPECT_EQ(e_changemap, 0);
    TVote::votemap(3, 1, 0);
    EXPECT_EQ(e_changemap, 1);
    const Bytes told = sent(ps[0]);
    EXPECT_NE(std::find(told.begin(), told.end(), 239), told.end());
    EXPECT_EQ(set_sv_map[0], u"b_map");
}

TEST_F(VoteTest, AWinningMapVoteRunsTheMapWordThroughTheInterpreter) {
    testkit::ScratchFolder dir("vote_parse");
    std::filesystem::create_directories("maps");
    std::filesystem::copy_file(std::string(ZK_SOURCE_DIR) + "/data/workdir/maps/zk_outpost.map", "maps/a_map.map");
    map_cycle_noDouble = {u"a_map"};
    const String before = set_sv_map[0];
    lua_reset();
    // The hook prints each command it sees and returns 2, which drops it. The test can thus see
    // the command while the map stays the same.
    lua_pcmd(u"function onparse(text) print('parse '..text) return 2 end", 0, 0);
    addhook(u"parse", u"onparse", 0);
    // A single human is enough here: 1/1 passes the map ratio, and map votes have no minimum of
    // two.
    humans(1);
    auto lines = printed([&] { TVote::votemap(1, 0, 0); });
    EXPECT_NE(std::find(lines.begin(), lines.end(), "parse map a_map"), lines.end());
    EXPECT_EQ(e_changemap, 0);  // the hook dropped the change
    EXPECT_EQ(set_sv_map[0], before);
}

// The hook receives voter, mode and value. Its 1 stops the vote before it is recorded or sent to
// anyone.
TEST_F(VoteTest, AVoteHookAnsweringOneDropsTheVote) {
    lua_reset();
    lua_pcmd(u"function onvote(id, mode, value) print('vote '..id..' '..mode..' '..value) return 1 end", 0, 0);
    addhook(u"vote", u"onvote", 0);
    auto ps = humans(3);
    auto lines = printed([&] { TVote::votekick(1, 2, 0); });
    EXPECT_NE(std::find(lines.begin(), lines.end(), "vote 1 1 2"), lines.end());
    EXPECT_EQ(ps[0]->votekick, 0);
    EXPECT_TRUE(sent(ps[1]).empty());
}

TEST_F(VoteTest, AClientSendsItsOwnVoteAndRecordsForwardedOnes) {
    auto ps = humans(2);
    auto server = ps[1];  // stands for the connection to the joined server
    // From here the code acts as a client, and the second player's address serves as the server's,
    // so packets for the server land in his queue.
    e_server = 0;
    e_server_ip = server->con->ip;
    e_server_port = server->con->port;
    // The last argument 1 marks the client's own vote, which is sent with mode and value but no
    // voter id. With 0 the call records a vote the server has forwarded.
    TVote::votemap(1, 4, 1);
    EXPECT_EQ(sent(server), (Bytes{43, 2, 4, 0}));
    TVote::votekick(2, 1, 0);
    EXPECT_EQ(ps[1]->votekick, 1);
    // An error code in the value is an answer, not a target, so no kick vote is recorded.
    TVote::votekick(1, TVote::ERR_WAIT, 0);
    EXPECT_EQ(ps[0]->votekick, 0);
    TVote::votemap(2, TVote::ERR_MAP_DISABLED, 0);
    // 65535 rather than 0 is expected here, since index 0 is the first map of the cycle.
    EXPECT_EQ(ps[1]->votemap, 65535);
    e_server_ip = 0;
    e_server_port = 0;
    e_server = 1;
}

TEST_F(VoteTest, AClientShowsEachCountedVoteAsAHudNotice) {
    auto ps = humans(2);
    map_cycle_noDouble = {u"a_map"};
    Thud_msg::freeall();
    TVote::votekick(1, 2, 0);
    EXPECT_TRUE(Thud_msg::list.empty());  // the host shows none
    e_server = 0;
    set_hud_saytext_time = 4;
    // With a chat time of 4 seconds, a notice made at 1000 ms runs until 1000 + 4 * 1000 = 5000.
    ms = 1000;
    TVote::votekick(2, 1, 0);
    TVote::votekick(1, TVote::ERR_WAIT, 0);  // a refusal is no vote
    TVote::votemap(2, 0, 0);
    ASSERT_EQ(Thud_msg::list.size(), 2u);
    const auto& kick = *Thud_msg::list.front();
    EXPECT_EQ(kick.txt[0], ps[1]->name + u" " + l[723] + u" " + ps[0]->name);
    EXPECT_EQ(kick.until, 5000);
    EXPECT_EQ(std::make_tuple(kick.r[0], kick.g[0], kick.b[0]), std::make_tuple(255, 220, 0));
    EXPECT_EQ(Thud_msg::list.back()->txt[0], ps[1]->name + u" " + l[725] + u" a_map");
    // Shown for the chat time; none at all when that is 0.
    ms = 4999;
    Thud_msg::update();
    EXPECT_EQ(Thud_msg::list.size(), 2u);
    ms = 5000;
    Thud_msg::update();
    EXPECT_TRUE(Thud_msg::list.empty());
    set_hud_saytext_time = 0;
    TVote::votekick(2, 1, 0);
    EXPECT_TRUE(Thud_msg::list.empty());
    // The area keeps its newest lines.
    set_hud_saytext_time = 10;
    // The clock stands still during the loop, so none of the twelve notices expires. The limit of
    // eight lines does the trimming.
    for (int i = 0; i < 12; ++i) TVote::votekick(2, 1, 0);
    EXPECT_EQ(Thud_msg::list.size(), 8u);
    Thud_msg::freeall();
    set_hud_saytext_time = 10;
    ms = 0;
    e_server = 1;
}

TEST_F(VoteTest, TheConsoleWordsNameWhatTheyCannotFind) {
    humans(1);
    map_cycle_noDouble = {u"x;quit"};
    auto lines = printed([] {
        zk::parse(u"vote nobody");
        // Called directly because parse would split the text at the semicolon. The message shows
        // the name in lower case, and the entry is refused although the cycle list contains it,
        // since it is no map name.
        cmd_votemap(u"X;quit");
    });
    for (const char* line :
         {"ERROR: Player with ID/name 'nobody' not found. Can't vote for it!",
          "ERROR: The map 'x;quit' is not in the map cycle of the server. Can't vote for it!"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
}

}  // namespace
}  // namespace zk::gametest
