// The round loop: round money, the round clock and its time-outs, the
// elimination and hostage checks, the bomb countdown, the round end with its
// MVP, the round start and the console words that end or restart a round.
#include <lua.hpp>

#include <algorithm>
#include <array>

#include "game_fixture.h"

#include "console/commands.h"
#include "core/constants.h"
#include "game/game.h"
#include "game/round.h"
#include "lua/hooks.h"
#include "objects/hostage.h"
#include "world/entity.h"
#include "world/mapfile.h"
#include "world/particles.h"

namespace zk::gametest {
namespace {

// Plays rounds without a running game: a test sets the global clock ms, calls game_roundsystem for
// one step and reads the game_ globals, the hud numbers and the messages sent. Ending a round
// takes two stages: game_roundend_mode records a mode and a delay, and a step after that delay
// starts the next round, so a test that looks past the end must move ms first. A recorded mode
// keeps the checks from setting another, which is why loops over cases put game_roundend_mode_set
// back to 0. The money rules are tested apart, as a plain function of their arguments.
struct MoneyCase {
    const char* what;
    int team, mode, winrow_t, winrow_ct;
    bool hostage_map;
    int left, rescued, money;
};

TEST(roundMoney, LoserBonusAndWinnerMoneyByMode) {
    // The winrow columns are streaks that already count the round just won. A loser gets 1400
    // against a streak of 1 or 2, then 500 more for each further win, up to 2900 from 5 on. On a
    // hostage map the T wins listed fit 2000 plus 150 for each hostage left: 2450 for three, 2300
    // for two.
    const MoneyCase cases[] = {
        {"T elimination, hostage map, 3 left", 1, 1, 1, 0, true, 3, 0, 2450},
        {"CT after that: loser bonus of T's streak", 2, 1, 1, 0, true, 3, 0, 1400},
        {"CT rescue, 1 left, 3 rescued", 2, 31, 0, 1, true, 1, 3, 2900},
        {"T flag capture, no hostages", 1, 1, 1, 0, false, 0, 0, 2500},
        {"CT elimination, no hostages", 2, 2, 0, 1, false, 0, 0, 2500},
        {"VIP counts as CT", 3, 11, 0, 1, false, 0, 0, 2750},
        {"T kill the VIP", 1, 10, 1, 0, false, 0, 0, 2750},
        {"T VIP not escaped", 1, 12, 1, 0, false, 0, 0, 2000},
        {"T bomb", 1, 20, 1, 0, false, 0, 0, 2750},
        {"CT defuse", 2, 21, 0, 1, false, 0, 0, 2750},
        {"CT target saved", 2, 22, 0, 1, false, 0, 0, 2000},
        {"T hostages not rescued", 1, 30, 1, 0, true, 2, 0, 2300},
        {"draw", 1, 3, 0, 0, false, 0, 0, 0},
        {"CT streak 2", 1, 2, 0, 2, false, 0, 0, 1400},
        {"CT streak 3", 1, 2, 0, 3, false, 0, 0, 1900},
        {"CT streak 4", 1, 2, 0, 4, false, 0, 0, 2400},
        {"CT streak 5", 1, 2, 0, 5, false, 0, 0, 2900},
        {"CT streak 9", 1, 2, 0, 9, false, 0, 0, 2900},
        {"spectator", 0, 1, 3, 3, false, 0, 0, 0},
        {"Zombies survivors win gives no winner money", 2, 61, 0, 1, false, 0, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(round_money(c.team, c.mode, c.winrow_t, c.winrow_ct, c.hostage_map, c.left, c.rescued), c.money)
            << c.what;
}

// Sets up the globals the round loop works on. SetUp leaves round 1 running on a map with a bomb
// spot, with no limits, no freeze time and no bomb planted, and a test changes just what it needs.
// TearDown frees the timers and puts several settings back for the tests of other classes.
class gameRound : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        Te::list.clear();
        Te::clist.clear();
        Thostage::list.clear();
        for (auto* t : {&game_mapstart, &game_roundstart, &game_bombtimer, &game_bombsubtimer, &game_roundend})
            *t = Ttimer::set(0);
        // A stamp of 0 means no bomb, so whatever Ttimer::set stored has to be overwritten. After
        // the explosion the stamp is -1.
        game_bombtimer->time = game_bombsubtimer->time = 0;
        // Phase 1 is the running round, 0 the freeze time before it.
        game_phase = 1;
        game_round = 1;
        game_roundend_mode_set = 0;
        game_score_t = game_score_ct = game_winrow_t = game_winrow_ct = 0;
        game_bomber = game_vip = game_planter = 0;
        map_mission_vips = map_mission_hostages = map_mission_ctfflags = 0;
        map_mission_bombspots = 1;
        set_sv_freezetime = {0, 0};
        set_sv_roundtime = {5, 5};
        set_sv_timelimit = {0, 0};
        set_sv_winlimit = {0, 0};
        set_sv_roundlimit = {0, 0};
        set_sv_startmoney = {800, 800};
        // Balancing could move players off the teams the tests give them.
        set_sv_autoteambalance = {0, 0};
        set_sv_mvp = 1;
        set_cp_roundend = 1;
        sec_over = 0;
    }
    void TearDown() override {
        Te::list.clear();
        Te::clist.clear();
        Thostage::list.clear();
        for (auto* t : {&game_mapstart, &game_roundstart, &game_bombtimer, &game_bombsubtimer, &game_roundend})
            *t = Ttimer::free(*t);
        game_roundend_mode_set = 0;
        game_phase = 0;
        game_round = 0;
        map_mission_bombspots = 0;
        set_sv_autoteambalance = {1, 1};
        set_sv_roundtime = {5, 5};
        e_state_set = 0;
        GameTest::TearDown();
    }
    void spot(int typ, int x, int y) {
        auto e = Te::add();
        e->typ = typ;
        e->x = x;
        e->y = y;
        // The round start rebuilds the entities from the loaded map's copy.
        Te::clist.add(std::make_shared<Te>(*e));
    }
    void step_at(int32_t at) {
        ms = at;
        game_roundsystem();
    }
    static std::string global(const char* name) {
        lua_getglobal(lua, name);
        std::string s = lua_tostring(lua, -1) ? lua_tostring(lua, -1) : "";
        lua_pop(lua, 1);
        return s;
    }
    void hook_endround() {
        lua_reset();
        // Appends "mode delay;" for each call, so one string shows how often, in which order and
        // with which values the hook ran.
        lua_pcmd(u"seen = '' function onend(m, d) seen = seen .. m .. ' ' .. d .. ';' end", 0, 0);
        addhook(u"endround", u"onend", 0);
    }
};

TEST_F(gameRound, FreezeTimeCountsDownThenTheRoundRuns) {
    for (int freeze : {0, 5}) {
        set_sv_freezetime = {freeze, freeze};
        ms = 0;
        game_roundstart->reset(0);
        game_phase = 0;
        // With 5 seconds of freeze time the game is still frozen at 4999 ms and the hud shows 1,
        // since the last millisecond rounds up to a second. With none, the first step ends it.
        step_at(freeze == 0 ? 0 : 4999);
        EXPECT_EQ(game_phase, freeze == 0 ? 1 : 0) << freeze;
        if (freeze == 5) {
            EXPECT_EQ(hud_sec, 1);
            step_at(5000);
            EXPECT_EQ(game_phase, 1);
        }
        // The round clock is stamped again when the freeze time ends, so the freeze does not
        // shorten the round.
        EXPECT_EQ(game_roundstart->time, ms);
    }
}

TEST_F(gameRound, AClientHearsOneRadioCallWhenTheFreezeTimeEnds) {
    const auto volume = set_volume;
    set_volume = 100;
    std::array<std::shared_ptr<CountingSound>, 4> calls;
    // Each of the four calls gets its own counter and heard() adds them up, because the test
    // cannot know which one is drawn.
    for (size_t i = 0; i < calls.size(); ++i)
        sfx_r[static_cast<size_t>(constants::kRadioRoundStart[i])]->r = calls[i] = std::make_shared<CountingSound>();
    const auto heard = [&] {
        int n = 0;
        for (const auto& c : calls) n += c->cues;
        return n;
    };
    auto me = player(1);
    // The server only draws the number.
    game_phase = 0;
    e_soundsPlayedThisFrame = 0;
    step_at(0);
    EXPECT_EQ(heard(), 0);
    become_client(me);
    game_phase = 0;
    e_soundsPlayedThisFrame = 0;
    step_at(10);
    EXPECT_EQ(game_phase, 1);
    EXPECT_EQ(heard(), 1);
    for (const int i : constants::kRadioRoundStart) sfx_r[static_cast<size_t>(i)]->r = nullptr;
    set_volume = volume;
}

struct TimeoutCase {
    int mode, vips, hostages, bombspots, roundtime;
    bool planted;
    int expected;
};

TEST_F(gameRound, TheRoundTimesOutByMapAndMode) {
    // In mode 0 the map decides, in the order VIP, hostages, bomb spots: with all three the result
    // is 12, without VIPs 30, with bomb spots alone 22, and with none of them a draw, 3. Mode 4
    // gives 61 even on a map with all three, modes 1 and 2 do not time out, and a planted bomb
    // holds the time-out back.
    const TimeoutCase cases[] = {
        {0, 1, 1, 1, 1, false, 12}, {0, 0, 1, 1, 1, false, 30}, {0, 0, 0, 0, 1, false, 3},
        {0, 0, 0, 1, 1, false, 22}, {4, 1, 1, 1, 1, false, 61}, {1, 0, 0, 0, 1, false, 0},
        {2, 0, 0, 0, 1, false, 0},  {0, 0, 0, 1, 1, true, 0},   {0, 0, 0, 1, 100, false, 0},
        {4, 0, 0, 0, 100, false, 0},
    };
    for (const auto& c : cases) {
        set_sv_gamemode = {static_cast<uint8_t>(c.mode), static_cast<uint8_t>(c.mode)};
        map_mission_vips = c.vips;
        map_mission_hostages = c.hostages;
        map_mission_bombspots = c.bombspots;
        set_sv_roundtime = {c.roundtime, c.roundtime};
        game_roundend_mode_set = 0;
        game_phase = 1;
        ms = 0;
        game_roundstart->reset(0);
        // A planted bomb whose countdown a hook stopped: the round waits for it.
        game_bombtimer->time = c.planted ? -1 : 0;
        step_at(59999);
        EXPECT_EQ(game_roundend_mode_set, 0);
        // A round time of 100 means no limit: even 200 minutes, 12000000 ms, bring no end. The
        // rows that do time out end exactly at 60000, after still running at 59999.
        step_at(60000 * (c.roundtime == 100 ? 200 : 1));
        EXPECT_EQ(game_roundend_mode_set, c.expected) << c.mode << " " << c.vips << c.hostages << c.bombspots;
        if (c.expected) {
            EXPECT_EQ(game_roundend_delay, 5000);
        }
        EXPECT_EQ(hud_min, 0);
        EXPECT_GE(hud_sec, 0);
    }
}

struct CheckCase {
    const char* what;
    int mode, joined;
    std::vector<std::pair<int, int>> players;  // team, health
    bool planted;
    int expected, delay;
};

TEST_F(gameRound, TheEliminationCheck) {
    // With joined set, a first player who is dead or the arrival of a second one starts the match,
    // mode 4; a third does not. A planted bomb changes the outcome: with both sides dead it wins
    // the round for T, and with only the T dead it keeps the round open. Modes 3 and 4 wait 3000
    // ms, the wins 5000.
    const CheckCase cases[] = {
        {"first join", 0, 1, {{1, 0}}, false, 4, 3000},
        {"first join alive", 0, 1, {{1, 100}}, false, 0, 0},
        {"second join", 0, 1, {{1, 100}, {2, 100}}, false, 4, 3000},
        {"third join", 0, 1, {{1, 100}, {2, 100}, {2, 100}}, false, 0, 0},
        {"one side empty", 0, 0, {{1, 100}}, false, 3, 3000},
        {"all dead", 0, 0, {{1, 0}, {2, 0}}, false, 3, 3000},
        {"all dead, bomb planted", 0, 0, {{1, 0}, {2, 0}}, true, 1, 5000},
        {"T dead", 0, 0, {{1, 0}, {2, 100}}, false, 2, 5000},
        {"T dead, bomb planted", 0, 0, {{1, 0}, {2, 100}}, true, 0, 0},
        {"CT dead", 0, 0, {{1, 100}, {2, 0}}, false, 1, 5000},
        {"VIP alive counts as CT", 0, 0, {{1, 100}, {3, 100}}, false, 0, 0},
        {"deathmatch", 1, 0, {{1, 100}}, false, 0, 0},
        {"Zombies without survivors", 4, 0, {{1, 100}}, false, 60, 5000},
        {"Zombies with survivors", 4, 1, {{1, 100}, {2, 100}}, false, 0, 0},
    };
    for (const auto& c : cases) {
        Tpl::freeall();
        for (auto [team, health] : c.players) player(team)->health = health;
        set_sv_gamemode = {static_cast<uint8_t>(c.mode), static_cast<uint8_t>(c.mode)};
        game_bombtimer->time = c.planted ? 1 : 0;
        game_roundend_mode_set = 0;
        game_roundend_delay = 0;
        game_roundsystem_playercheck(c.joined);
        EXPECT_EQ(game_roundend_mode_set, c.expected) << c.what;
        EXPECT_EQ(game_roundend_delay, c.delay) << c.what;
    }
    // A pending round end is left alone.
    game_roundend_mode_set = 22;
    Tpl::freeall();
    player(1);
    // One empty side would otherwise give a draw, 3, so finding 22 unchanged shows that the check
    // stopped first.
    game_roundsystem_playercheck(0);
    EXPECT_EQ(game_roundend_mode_set, 22);
}

TEST_F(gameRound, HostagesRescuedMustBeMoreThanHalf) {
    map_mission_hostages = 2;
    for (int killed_health : {-1, 0}) {
        Thostage::list.clear();
        // Health 0 marks a rescued hostage, a negative value a killed one. One rescued of two is
        // exactly half and does not end the round; two of two do.
        for (int health : {0, killed_health}) {
            auto h = std::make_shared<Thostage>();
            h->health = health;
            Thostage::list.add(h);
        }
        game_roundend_mode_set = 0;
        game_roundsystem_hostagecheck();
        EXPECT_EQ(game_roundend_mode_set, killed_health == 0 ? 31 : 0);
    }
}

TEST_F(gameRound, TheBombBeepsFasterAndExplodesForThePlanter) {
    set_sv_c4timer = {35, 35};
    auto planter = player(1);
    game_planter = planter->id;
    // Planted at 1000 ms (a stamp of 0 would mean no bomb).
    ms = 1000;
    game_bombtimer->reset(0);
    game_bombsubtimer->reset(0);
    // Each time lies past the beep that was due before it, so every step beeps and stores the
    // stamp of the next one. In the row for 17000 the clock reads 18000, past the beep due at
    // 17500, and the next is set for 19000.
    const std::pair<int, int> schedule[] = {{0, 1500},     {15000, 1500}, {17000, 1000}, {20000, 750},
                                            {24000, 400},  {28000, 200},  {32000, 100}};
    for (auto [at, delay] : schedule) {
        step_at(1000 + at);
        EXPECT_EQ(game_bombsubtimer->time, 1000 + at + delay) << at;
    }
    step_at(1000 + 34999);
    EXPECT_EQ(game_bombtimer->time, 1000);
    EXPECT_EQ(hud_sec, 1);
    step_at(1000 + 35000);
    EXPECT_EQ(game_bombtimer->time, -1);
    EXPECT_EQ(planter->score, 3);
    EXPECT_EQ(hud_min * 60 + hud_sec, 0);
    // The clock has not moved since the last step. The stamp of -1 keeps the bomb from exploding
    // and paying its 3 points a second time.
    step_at(36000);
    EXPECT_EQ(planter->score, 3);
}

TEST_F(gameRound, TheRoundEndMessageNamesWinnerAndMvp) {
    hook_endround();
    auto a = player(1, true), b = player(1, true), c = player(2, true);
    // a and b tie on kills and the one made first takes the title. c has more kills but is on the
    // losing side.
    a->roundStats->IncValue(u"Kills", 2);
    b->roundStats->IncValue(u"Kills", 2);
    c->roundStats->IncValue(u"Kills", 5);
    game_roundend_mode(1, 1, 5000, 0);
    const std::u16string text = u"for most eliminations";
    // The length of the text goes out in two bytes and its characters in one byte each, followed
    // by a closing 1.
    Bytes expected{226, 1, 1, static_cast<uint8_t>(a->id), static_cast<uint8_t>(text.size()), 0};
    for (char16_t ch : text) expected.push_back(static_cast<uint8_t>(ch));
    expected.push_back(1);
    // The MVP's new count is announced first.
    const Bytes got = sent(c);
    EXPECT_NE(std::search(got.begin(), got.end(), expected.begin(), expected.end()), got.end());
    EXPECT_EQ(a->mvp, 1);
    EXPECT_EQ(b->mvp, 0);
    EXPECT_EQ(global("seen"), "1 5000;");
    // The fun fact names whoever dealt the most damage, of any team.
    EXPECT_EQ(GetFunFact(), 0);
    b->roundStats->IncValue(u"DamageGiven", 30);
    c->roundStats->IncValue(u"DamageGiven", 45);
    EXPECT_EQ(GetFunFact(), c->id);
}

struct MvpCase {
    const char* what;
    int mode, mvp_setting;
    bool planter_present;
    int winner;
    bool mvp_is_planter;
};

TEST_F(gameRound, WinnerAndMvpByMode) {
    // Among these rows only modes 20 and 21 make the player passed in the MVP, and only while that
    // player exists. With set_sv_mvp off neither a winner nor an MVP is recorded, though mode 20
    // is a T win.
    const MvpCase cases[] = {
        {"nobody scored", 1, 1, true, 1, false},     {"planter detonated", 20, 1, true, 1, true},
        {"planter gone", 20, 1, false, 1, false},    {"defuser", 21, 1, true, 2, true},
        {"no rescuer", 31, 1, true, 2, false},       {"target saved", 22, 1, true, 2, false},
        {"draw", 3, 1, true, 0, false},              {"mvp off", 20, 0, true, 0, false},
    };
    for (const auto& c : cases) {
        Tpl::freeall();
        auto p = player(1);
        const int id = c.planter_present ? p->id : 7;
        set_sv_mvp = c.mvp_setting;
        game_roundend_mode(c.mode, c.mode, 5000, id);
        EXPECT_EQ(game_win_team, c.winner) << c.what;
        EXPECT_EQ(game_mvp, c.mvp_is_planter ? p->id : 0) << c.what;
        EXPECT_EQ(GetMVPDescription(c.mode).empty(), false);
    }
    EXPECT_EQ(GetMVPDescription(3), u" - ");
}

TEST_F(gameRound, PlainNoticeRestartAndWrongType) {
    hook_endround();
    auto a = player(1, true);
    set_cp_roundend = 0;
    // With set_cp_roundend off there is no message 226 and no wait: the hook reads a delay of 0
    // instead of the 5000 passed in.
    game_roundend_mode(22, 22, 5000, 0);
    Bytes got = sent(a);
    EXPECT_TRUE(got.empty() || got[0] != 226);
    set_cp_roundend = 1;
    game_roundend_mode(5, 5, 3000, 0);
    EXPECT_TRUE(sent(a).empty());
    EXPECT_EQ(global("seen"), "22 0;5 3000;");
    auto lines = printed([] { game_roundend_mode(3, -1, 5000, 0); });
    EXPECT_EQ(lines.at(0), "ERROR: Wrong roundend type (-1) / mode (3)");
    EXPECT_EQ(game_roundend_mode_set, 3);
    EXPECT_EQ(game_roundend_mode(-1, 0, 0, 0), 3);  // asks only
    EXPECT_EQ(game_roundend_mode_set, 3);
}

TEST_F(gameRound, TheNextRoundPaysAndTellsEveryReceiver) {
    spot(0, 2, 2);
    spot(1, 4, 4);
    map_mission_hostages = 0;
    auto t = player(1, true), ct = player(2, true), spec = player(0, true);
    // With the loser bonus of 1400 this would come to 17300, so the cap of 16000 shows.
    t->money = 15900;
    ct->money = 1000;
    ct->money_add = 300;
    spec->money = 500;
    game_round = 3;
    game_winrow_t = 1;
    game_roundend_mode(21, 21, 5000, 0);
    sent(t), sent(ct), sent(spec);
    ms = 5000;
    game_roundsystem();
    EXPECT_EQ(game_round, 4);
    EXPECT_EQ(game_phase, 0);
    EXPECT_EQ(game_roundend_mode_set, 0);
    EXPECT_EQ(game_score_ct, 1);
    EXPECT_EQ(game_winrow_ct, 1);
    EXPECT_EQ(game_winrow_t, 0);
    EXPECT_EQ(t->money, 16000);           // loser bonus, capped
    EXPECT_EQ(ct->money, 1000 + 300 + 2750);
    EXPECT_EQ(spec->money, 500);
    EXPECT_EQ(game_bomber, t->id);
    EXPECT_EQ(t->bomb, 1);
    // Each receiver reads the same players but its own money and items.
    const Bytes to_t = sent(t), to_ct = sent(ct), to_spec = sent(spec);
    ASSERT_GE(to_t.size(), 3u);
    EXPECT_EQ(to_t[0], 22);
    EXPECT_EQ(to_t[1], 21);
    EXPECT_EQ(to_t[2], 2);
    // Three bytes of header, being the message id, the mode and the number of players, then 12
    // bytes for each of the two players; the spectator is not among them. After that come the
    // receiver's own money, low byte first, and its item count.
    const size_t common = 3 + 2 * 12;
    ASSERT_GE(to_ct.size(), common + 3);
    EXPECT_EQ(Bytes(to_t.begin(), to_t.begin() + common), Bytes(to_ct.begin(), to_ct.begin() + common));
    auto money_at = [&](const Bytes& b) { return b[common] | (b[common + 1] << 8); };
    EXPECT_EQ(money_at(to_t), 16000);
    EXPECT_EQ(money_at(to_ct), 4050);
    EXPECT_EQ(money_at(to_spec), 500);
    EXPECT_EQ(to_t[common + 2], t->givestuff.size());
    EXPECT_EQ(to_spec[common + 2], 0);
}

TEST_F(gameRound, AFailingPostEndroundFunctionShowsOnlyItsTraceback) {
    lua_reset();
    lua_pcmd(u"function per() error('boom') end", 0, 0);
    addhook(u"post_endround", u"per", 0);
    game_roundend_mode(2, 2, 5000, 0);
    ms = 5000;
    const auto lines = printed([] { game_roundsystem(); });
    const auto has = [&](const char* text) {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != l.npos; });
    };
    EXPECT_TRUE(has("boom"));
    EXPECT_FALSE(has("in Lua hook"));
}

TEST_F(gameRound, EveryPlayersSpawnHookCommandsRunAndAReloadUnderWayEnds) {
    spot(0, 2, 2);
    spot(1, 4, 4);
    lua_reset();
    // The script sets a different amount for each player, so finding 1000 + id in every record
    // shows that each command ran and that the round money did not overwrite it.
    lua_pcmd(u"function onspawn(id) parse('setmoney ' .. id .. ' ' .. (1000 + id)) return '' end", 0, 0);
    addhook(u"spawn", u"onspawn", 0);
    std::vector<std::shared_ptr<Tpl>> players;
    for (int team : {1, 2, 1, 2}) players.push_back(player(team, true));
    // Taken after the last push_back, since a growing vector could leave the reference dangling.
    auto& reloader = players[1];
    Titem::give(reloader->id, 1, -1, -1);
    reloader->setweapon(1, 0);
    // This weapon holds 12, so finishing the reload takes 9 from the 60 and leaves 51. The reload
    // is completed and announced with message 16 rather than dropped.
    reloader->weapon->ammoin = 3;
    reloader->weapon->ammo = 60;
    reloader->reload = 1;
    sent(players[0]);
    game_roundend_mode(2, 2, 5000, 0);
    ms = 5000;
    game_roundsystem();
    for (const auto& p : players) EXPECT_EQ(p->money, 1000 + p->id) << p->id;
    EXPECT_EQ(reloader->reload, 0);
    EXPECT_EQ(reloader->weapon->ammoin, 12);
    EXPECT_EQ(reloader->weapon->ammo, 51);
    const Bytes finished{16, static_cast<uint8_t>(reloader->id), 2};
    const Bytes got = sent(players[0]);
    EXPECT_NE(std::search(got.begin(), got.end(), finished.begin(), finished.end()), got.end());
}

TEST_F(gameRound, AClientStartsTheRoundTheServerAnnounced) {
    auto me = player(1), other = player(3), gone = player(2);
    gone->health = 37;
    Titem::give(me->id, 55, -1, -1);
    me->setweapon(55, 0);
    me->money = 100;
    me->reload = 1;
    other->fx_flash = 200;
    e_flash = 0.7f;
    become_client(me);
    game_round = 3;
    game_score_t = 2;
    game_winrow_ct = 4;
    // After the message id: T won by elimination; two records follow though
    // three are announced, then the receiver's money and items; a byte of
    // the next message after it.
    Bytes b{1, 3};
    auto record = [&](int id, int x, int y, uint8_t held, uint8_t armor) {
        // Builds the 12 bytes of one player: the id, x and y with the low byte first, four bytes
        // that read back as a rotation of 90, the held weapon, the armour and a 0.
        b.insert(b.end(), {static_cast<uint8_t>(id), static_cast<uint8_t>(x), static_cast<uint8_t>(x >> 8),
                           static_cast<uint8_t>(y), static_cast<uint8_t>(y >> 8), 0, 0, 0xB4, 0x42, held, armor, 0});
    };
    record(me->id, 80, 112, 2, 0);
    record(other->id, 400, 272, 1, 100);
    // 0xE4, 0x0C is 12 * 256 + 228 = 3300, followed by two items, 2 and 50. 0xAB must be the next
    // byte read afterwards, which shows that the reader stopped at the right place in spite of the
    // count of three.
    b.insert(b.end(), {0xE4, 0x0C, 2, 2, 50, 0xAB});
    auto m = Tudp_p::Create();
    m->d = b;
    game_startround(*m);
    EXPECT_EQ(m->rbyte(), 0xAB);
    EXPECT_EQ(game_round, 4);
    EXPECT_EQ(game_score_t, 3);
    EXPECT_EQ(game_winrow_t, 1);
    EXPECT_EQ(game_winrow_ct, 0);
    EXPECT_EQ(me->money, 3300);
    EXPECT_EQ(me->reload, 0);
    EXPECT_EQ(Titem::counttypeatplayer(me->id, 55), 0);  // the bomb goes
    ASSERT_TRUE(me->weapon);
    EXPECT_EQ(me->weapon->typ, 2);
    EXPECT_EQ(Titem::counttypeatplayer(me->id, 50), 1);
    EXPECT_EQ(me->x, 80);
    EXPECT_EQ(me->health, 100);
    EXPECT_EQ(other->team, 2);  // the VIP of the last round
    EXPECT_EQ(other->x, 400);
    EXPECT_EQ(other->y, 272);
    EXPECT_EQ(other->rot, 90.0f);
    EXPECT_EQ(other->armor, 100);
    EXPECT_EQ(other->health, 100);
    EXPECT_EQ(other->fx_flash, 0);
    EXPECT_EQ(e_flash, 0.0f);
    EXPECT_EQ(gone->health, 37);  // left out of the message: untouched
    // The living local player takes the living branch of the game step.
    game_roundsystem();
    EXPECT_EQ(game_living, 1);
    me->health = 0;
    game_roundsystem();
    EXPECT_EQ(game_living, 0);
}

TEST_F(gameRound, AGameCommencingStartsTheMatchWithStartMoney) {
    spot(0, 2, 2);
    auto t = player(1);
    t->money = 5000;
    t->money_add = 900;
    t->score = 7;
    game_score_t = 4;
    // Mode 4 starts the match afresh: the round becomes 1 rather than 2, scores are wiped, and the
    // start money of 800 replaces both the 5000 and the 900 still to be added.
    game_roundend_mode(4, 4, 3000, 0);
    ms = 3000;
    game_roundsystem();
    EXPECT_EQ(game_round, 1);
    EXPECT_EQ(game_score_t, 0);
    EXPECT_EQ(t->score, 0);
    EXPECT_EQ(t->money, 800);
    EXPECT_EQ(t->money_add, 0);
    EXPECT_EQ(t->health, 100);
}

TEST_F(gameRound, EndroundAndRestartFromTheConsole) {
    hook_endround();
    e_state_set = 2;
    // Anything but "1" or "2" counts as a draw, 3.
    const std::pair<const char*, int> endings[] = {{"1", 1}, {"2", 2}, {"7", 3}, {"", 3}, {"x", 3}};
    for (auto [text, mode] : endings) {
        game_roundend_mode_set = 0;
        cmd_endround(String(text, text + std::char_traits<char>::length(text)));
        EXPECT_EQ(game_roundend_mode_set, mode) << text;
    }
    cmd_endround(u"1");
    EXPECT_EQ(game_roundend_mode_set, 3);  // a round end is already pending
    // The delay is given in seconds and capped at 10, so 30 gives 10000 ms. Negative numbers and
    // words give 0, and so does the ten-character "0000000003", although it reads as 3.
    const std::pair<std::u16string, int> restarts[] = {{u"2", 2000}, {u"30", 10000}, {u"-4", 0},
                                                       {u"0000000003", 0}, {u"abc", 0}};
    for (const auto& [text, delay] : restarts) {
        game_roundend_mode_set = 0;
        cmd_restart(String(text));
        EXPECT_EQ(game_roundend_mode_set, 5) << std::string(text.begin(), text.end());
        EXPECT_EQ(game_roundend_delay, delay);
    }
    // What the players are told: the delay in a server text, or kind 20
    // with "5" for a restart at once.
    auto a = player(1, true);
    auto server_text = [](int kind, std::u16string_view text) {
        // The length counts characters, not bytes: unlike the text in message 226, each character
        // here takes two bytes, low byte first.
        Bytes m{240, 0, static_cast<uint8_t>(kind), static_cast<uint8_t>(text.size()), 0};
        for (char16_t c : text) m.insert(m.end(), {static_cast<uint8_t>(c), 0});
        return m;
    };
    const std::pair<std::u16string, Bytes> told[] = {{u"3", server_text(2, u"Round Restart in 3 sec")},
                                                     {u"", server_text(20, u"5")}};
    for (const auto& [text, message] : told) {
        sent(a);
        game_roundend_mode_set = 0;
        cmd_restart(String(text));
        const Bytes got = sent(a);
        EXPECT_NE(std::search(got.begin(), got.end(), message.begin(), message.end()), got.end())
            << std::string(text.begin(), text.end());
    }
}

}  // namespace
}  // namespace zk::gametest
