// Teams and team balance.
#include "game_fixture.h"

#include <string>
#include <utility>

#include "client/gui/hud.h"

#include "core/language.h"
#include "game/game.h"
#include "lua/hooks.h"
#include "world/entity.h"

namespace zk::gametest {
namespace {

// Sets the globals the team rules read: balance on, phase 0, a round start timer and the notice
// texts by index. The timer outlives a test unless it is freed, so TearDown does that before the
// base class cleans up.
class gameTeams : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        set_sv_autoteambalance = {1, 1};
        game_phase = 0;
        game_roundstart = Ttimer::set(0);
        l[551] = u"You can't join the survivors now!";
        l[552] = u"Server will try to make you a survivor next round";
        l[645] = u"* Auto Teambalance *";
    }
    void TearDown() override {
        game_roundstart = Ttimer::free(game_roundstart);
        game_phase = 0;
        GameTest::TearDown();
    }
    // Ids count up from 1 with team 1 first, so after fill(5, 3) the next player is number 9.
    void fill(int t, int ct) {
        for (int i = 0; i < t; ++i) player(1)->firstteamselection = 1;
        for (int i = 0; i < ct; ++i) player(2)->firstteamselection = 1;
    }
};

TEST_F(gameTeams, Replies) {
    fill(5, 3);
    auto asker = player(0, true);
    asker->firstteamselection = 1;
    // A reply is 20, the player's id, a code and the look. Code 10 refuses a full team. Look 5 on
    // a team with room gets the team number back, and the asker stays a spectator until he names a
    // look.
    struct Case {
        int team, look;
        Bytes reply;
    } cases[] = {
        {1, 0, {20, 9, 10, 0}},  // T full: 5 > 3 + 1
        {1, 5, {20, 9, 10, 5}},
        {2, 5, {20, 9, 2, 5}},   // CT has room: choose a look
    };
    for (const auto& c : cases) {
        game_team(asker->id, c.team, c.look, 0, 0, 0);
        EXPECT_EQ(sent(asker), c.reply) << c.team << "/" << c.look;
        EXPECT_EQ(asker->team, 0);
    }
    EXPECT_EQ(asker->favteam, 2);
    // Accepted with a look: everybody hears it.
    auto watcher = player(2, true);
    game_team(asker->id, 2, 1, 0, 0, 0);
    EXPECT_EQ(asker->team, 2);
    EXPECT_EQ(sent(watcher), (Bytes{20, 9, 2, 1}));
    // One change per round, even with room on the other side.
    game_team(asker->id, 1, 0, 0, 0, 0);
    // Two messages, because his own announcement had not been read before the refusal, code 12,
    // came. The teams stand at 5 to 5 by now, so the balance cannot be the cause.
    EXPECT_EQ(sent(asker), (Bytes{20, 9, 2, 1, 20, 9, 12, 0}));
    EXPECT_EQ(asker->team, 2);
    // Forced changes ignore the limits.
    game_team(asker->id, 1, 4, 1, 1, 0);
    EXPECT_EQ(asker->team, 1);
}

TEST_F(gameTeams, AClientAppliesAnAnnouncedChangeAndShowsIt) {
    auto me = player(1), other = player(1);
    become_client(me);
    other->name = u"Bob";
    l[558] = u"$1 is now a spectator";
    l[559] = u"$1 joins the $2";
    l[293] = u"Counter-Terrorists";  // the team menu's short name, not the notice's
    l[550] = u"Counter-Terrorist Forces";
    // (team, look) announced -> the team and look taken and the notice
    struct Case {
        int team, look;
        int now_team, now_look;
        std::u16string notice;  // empty: nothing changes
    } cases[] = {{2, 4, 2, 0, u"Bob joins the Counter-Terrorist Forces"},
                 {0, 1, 0, 1, u"Bob is now a spectator"},
                 {1, 5, 0, 1, u""}};
    // Each case starts from the state the last one left. Look 4 announced for team 2 is taken as
    // 0. Look 5 changes nothing, so the third case still finds team 0 and look 1.
    for (const auto& c : cases) {
        Thud_msg::freeall();
        game_team(other->id, c.team, c.look, 0, 0, 0);
        EXPECT_EQ(std::make_pair(other->team, other->look), std::make_pair(c.now_team, c.now_look)) << c.team;
        ASSERT_EQ(Thud_msg::list.size(), c.notice.empty() ? 0u : 1u) << c.team;
        if (!c.notice.empty()) {
            EXPECT_EQ(Thud_msg::list.front()->txt[0], c.notice);
        }
    }
    Thud_msg::freeall();
    EXPECT_TRUE(to_server().empty());
}

TEST_F(gameTeams, BadRequestsAndTheHook) {
    auto p = player(0, true);
    p->firstteamselection = 1;
    struct Case {
        int team, look;
    } bad[] = {{3, 0}, {1, 6}, {4, 0}, {-1, 5}, {255, 255}};
    for (const auto& c : bad) {
        auto lines = printed([&] { game_team(p->id, c.team, c.look, 0, 0, 0); });
        EXPECT_EQ(lines, std::vector<std::string>{"ERROR: team - " + to_latin1(p->name) +
                                                  " tried to switch to invalid team/look (" + std::to_string(c.team) +
                                                  "/" + std::to_string(c.look) + ")!"});
    }
    lua_reset();
    lua_pcmd(u"answer = 1 function onteam(id, team, look) return answer end", 0, 0);
    addhook(u"team", u"onteam", 0);
    game_team(p->id, 1, 2, 0, 0, 0);
    // The hook's 1 refuses the change with code 15; its 2 lets the same request through. The exact
    // match also shows that the bad requests above got no reply.
    EXPECT_EQ(sent(p), (Bytes{20, 1, 15, 5}));
    EXPECT_EQ(p->team, 0);
    lua_pcmd(u"answer = 2", 0, 0);
    game_team(p->id, 1, 2, 0, 0, 0);
    EXPECT_EQ(p->team, 1);
}

TEST_F(gameTeams, SwitchingAliveKills) {
    auto p = player(1, true);
    p->health = 100;
    Titem::give(p->id, 30, -1, -1);
    // With 0 as the last argument a living player dies for the switch, loses his items and gets a
    // death counted. With 1, further down, the count stays at 1.
    game_team(p->id, 2, 0, 1, 1, 0);
    EXPECT_EQ(p->deaths, 1);
    EXPECT_EQ(p->health, 0);
    EXPECT_EQ(Titem::countatplayer(p->id, -1), 0);
    p->health = 100;
    game_team(p->id, 1, 0, 1, 1, 1);  // the balance counts no death
    EXPECT_EQ(p->deaths, 1);
    EXPECT_EQ(p->team, 1);
}

TEST_F(gameTeams, Zombies) {
    set_sv_gamemode = {4, 4};
    fill(2, 2);
    auto p = player(0, true);
    p->firstteamselection = 1;
    // Puts the round start 40 seconds into the past, too late for team 2, so he is placed in team
    // 1 instead.
    game_roundstart->reset(-40000);
    game_team(p->id, 2, 0, 0, 0, 0);
    EXPECT_EQ(p->team, 1);
    Bytes centred{240, 0, 2};
    const std::u16string text = u"\u00A9255000000You can't join the survivors now!";
    // The text has 43 characters, so the length goes out as 43, 0: low byte first, like each
    // character after it.
    centred.push_back(static_cast<uint8_t>(text.size()));
    centred.push_back(0);
    for (char16_t c : text) {
        centred.push_back(static_cast<uint8_t>(c & 0xFF));
        centred.push_back(static_cast<uint8_t>(c >> 8));
    }
    const Bytes bytes = sent(p);
    ASSERT_GE(bytes.size(), centred.size());
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(centred.size())), centred);
    // While the round runs a player in a team may not switch.
    p->teamchanges = 0;
    // With his change count cleared, the limit of one change per round cannot be the cause, and
    // the code is 13 instead of 12.
    game_phase = 1;
    game_team(p->id, 2, 0, 0, 0, 0);
    EXPECT_EQ(sent(p), (Bytes{20, 5, 13, 0}));
}

TEST_F(gameTeams, BalanceMovesTheNewestPlayers) {
    // Players 1 to 6 are in team 1, 7 and 8 in team 2. Moving the two highest ids of team 1 turns
    // 6 to 2 into 4 to 4.
    fill(6, 2);
    game_teambalance();
    EXPECT_EQ(Tpl::count_t(), 4);
    EXPECT_EQ(Tpl::count_ct(), 4);
    EXPECT_EQ(Tpl::get(6)->team, 2);
    EXPECT_EQ(Tpl::get(5)->team, 2);
    EXPECT_EQ(Tpl::get(4)->team, 1);
    for (int id = 1; id <= 8; ++id) EXPECT_EQ(Tpl::get(id)->deaths, 0);
}

TEST_F(gameTeams, ZombiesDealEveryoneAnew) {
    set_sv_gamemode = {4, 4};
    fill(1, 5);
    // All six favour team 2, yet the deal still puts three on each side.
    for (const auto& p : Tpl::list) p->favteam = 2;
    game_teambalance();
    EXPECT_EQ(Tpl::count_t(), 3);
    EXPECT_EQ(Tpl::count_ct(), 3);
}

TEST_F(gameTeams, AZombiesKillInfects) {
    set_sv_gamemode = {4, 4};
    set_sv_zombiekillequip = 86;
    fill(1, 2);
    auto zombie = Tpl::get(1), survivor = Tpl::get(2);
    survivor->health = 100;
    game_kill(survivor->id, zombie->id, 0, 78, 0, 0, 0);
    EXPECT_EQ(survivor->team, 1);
    EXPECT_EQ(survivor->deaths, 1);
    EXPECT_EQ(zombie->score, 3);
    EXPECT_EQ(Titem::counttypeatplayer(zombie->id, 86), 1);
}

TEST_F(gameTeams, ASingleSpawnBalancesTheTeams) {
    auto spot = Te::add();
    spot->typ = 1;
    spot->x = spot->y = 2;
    // 5 is more than 3 + 1, so spawning player 1 moves him to team 2 and leaves 4 to 4.
    fill(5, 3);
    auto joiner = Tpl::get(1);
    joiner->health = 0;
    game_spawnplayer(joiner->id, nullptr, 1, -1, -1);
    EXPECT_EQ(joiner->team, 2);
    EXPECT_EQ(joiner->health, 100);
    Te::list.clear();
}

}  // namespace
}  // namespace zk::gametest
