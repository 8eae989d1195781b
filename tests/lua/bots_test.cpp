// Bots: the driver (join queue, filling, names, freezing), their movement,
// sight and attack, and the `ai_*` script functions.
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/frameclock.h"
#include "core/state.h"
#include "game/game.h"
#include "game/game_fixture.h"
#include "game/modes.h"
#include "lua/bots.h"
#include "lua/pathfind.h"
#include "script_eval.h"
#include "objects/hostage.h"
#include "tile_grid.h"
#include "world/entity.h"

namespace zk::gametest {
namespace {

using test::script_eval;
using test::script_run;

// A 20 x 15 floor; row 5 is a wall from x 4 on, column 6 has a wall piece.
const std::vector<std::string> kGrid = {
    "....................", "....................", "....................", "....................",
    "....................", "....################", "....................", "....................",
    "....................", "......#.............", "......#.............", "......#.............",
    "....................", "....................", "....................",
};

// Fixture for the bot tests. SetUp draws the grid, gives the settings used here known values and
// installs empty script entry points. A test then places bots with bot(), drives them with
// frames() or bot_update(), or calls one script command through call(), and reads the result from
// the player record. The settings are globals that outlive a test, so one changed in a test must
// be put back by TearDown or by the test itself.
class BotTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        test::draw_grid(kGrid);
        lua_reset();
        bot_tables_setup();
        set_bot_skill = 2;
        set_bot_weapons = 0;
        set_bot_autofill = 0;
        set_bot_keepfreeslots = 1;
        set_bot_prefix = u"[b] ";
        set_sv_maxplayers = {32, 32};
        set_sv_autoteambalance = {0, 0};
        set_sv_physics = {0, 0};
        set_sv_fow = {0, 0};
        bot_names = {u"Ash", u"Birch"};
        bot_pfcd = bot_join = bot_join_timer = bot_freeze = 0;
        game_phase = 1;
        fpsfac = 1;
        sec_over = 0;
        t100_over = 1;
        e_changemap = 0;
        // The driver calls one of these two functions for a bot, depending on whether it lives. A
        // missing one counts as a script error and freezes all bots, so tests that do not care
        // about the script need these empty bodies.
        script_run("function ai_update_living(id) end function ai_update_dead(id) end");
    }
    // Puts back the globals that SetUp or a test changed, before the base class clears up. Team
    // balance returns to {1, 1}, not to the {0, 0} these tests run with.
    void TearDown() override {
        test::clear_grid();
        bot_names.clear();
        bot_freeze = bot_join = bot_pfcd = 0;
        set_sv_fow = {0, 0};
        set_sv_respawndelay = {0, 0};
        set_sv_autoteambalance = {1, 1};
        set_bot_weapons = 0;
        sec_over = 0;
        GameTest::TearDown();
    }

    // A living bot standing at a world point.
    std::shared_ptr<Tpl> bot(int team, float x, float y) {
        auto p = player(team);
        p->bot = 1;
        // The position must be set before bot_spawn, which works out the first aim points from x
        // and y. The tile is the position divided by 32 and cut off: 100 / 32 gives tile 3.
        p->x = x;
        p->y = y;
        p->tilex = static_cast<int>(x / 32);
        p->tiley = static_cast<int>(y / 32);
        bot_spawn(*p);
        // Set after the spawn so that no stored path target can match a real tile.
        // GotoTheOwnTileAnswersOne relies on this -1 to see that no path was begun.
        p->ai_path_cdx = p->ai_path_cdy = -1;
        return p;
    }
    // One script function call; "nil" for a command without an answer.
    static std::string call(const std::string& fn, int id, const std::string& rest = "") {
        // The outer parentheses make Lua adjust the call to exactly one value, so a function that
        // returns nothing yields nil. With id 3 and rest "6, 8" the text is (ai_goto(3, 6, 8)).
        return script_eval("(" + fn + "(" + std::to_string(id) + (rest.empty() ? "" : ", " + rest) + "))");
    }
    // Frames of the driver, the one-second flag every 65th.
    static void frames(int n) {
        // Counting starts at 1, so the flag is set in frames 65, 130 and so on, and a run of fewer
        // than 65 frames has no one-second step. It is cleared afterwards so that a later direct
        // bot_update() does not see a stale flag.
        for (int i = 1; i <= n; ++i) {
            sec_over = i % 65 == 0 ? 1 : 0;
            bot_update();
        }
        sec_over = 0;
    }
    // Team 0 counts the bots of all teams. The second argument 0 includes dead bots, while 1
    // counts the living only, as RemovingAndKilling shows after bot_killall.
    static int bots() { return bot_count(0, 0); }
};

// ---- driver ----

TEST_F(BotTest, QueuedBotsJoinAfter150FramesThenEvery10To20) {
    bot_join = 3;
    bot_join_timer = 150;
    std::vector<int> joined;
    // 250 frames are enough even with the longest gaps: 150 + 20 + 20 = 190. A join is noticed by
    // comparing the bot count before and after each frame.
    for (int f = 1; f <= 250; ++f) {
        const int before = bots();
        bot_update();
        if (bots() > before) joined.push_back(f);
    }
    ASSERT_EQ(joined.size(), 3u);
    EXPECT_EQ(joined[0], 150);
    for (size_t i = 1; i < joined.size(); ++i) {
        EXPECT_GE(joined[i] - joined[i - 1], 10);
        EXPECT_LE(joined[i] - joined[i - 1], 20);
    }
    // Two names for three bots: the third drawn name is taken and made unique.
    std::vector<String> names;
    for (const auto& p : Tpl::list) {
        EXPECT_EQ(p->name.substr(0, 4), u"[b] ");
        EXPECT_GE(p->team, 1);
        for (const auto& n : names) EXPECT_NE(n, p->name);
        names.push_back(p->name);
    }
}

TEST_F(BotTest, ARefusedJoinEndsTheQueue) {
    // The spectator takes the only slot, and the timer of 1 makes the first join due in the first
    // frame. The refusal drops the whole queue from 2 to 0 instead of trying again every few
    // frames.
    set_sv_maxplayers = {1, 1};
    player(0);
    bot_join = 2;
    bot_join_timer = 1;
    bot_update();
    EXPECT_EQ(bot_join, 0);
    EXPECT_EQ(bots(), 0);
}

TEST_F(BotTest, TeamBalanceRefusesTheLargerTeam) {
    set_sv_autoteambalance = {1, 1};
    player(1);
    player(1);
    player(2);
    // With two Ts against one CT a further T is refused with 0, and a CT is accepted with 1. That
    // makes four player records, of which bot_count sees only the new bot and not the person in
    // team 2.
    EXPECT_EQ(bot_add(1, String()), 0);
    EXPECT_EQ(bot_add(2, u"Kim"), 1);
    EXPECT_EQ(Tpl::list.size(), 4u);
    EXPECT_EQ(bot_count(2, 0), 1);
}

TEST_F(BotTest, NamesFromTheFile) {
    struct Case {
        const char* content;  // null: no file
        std::vector<String> names;
    };
    // The last case keeps only a pointer into this string, so it has to live as long as the case
    // list.
    const std::string very_long(5000, 'x');
    const std::vector<Case> cases = {
        {nullptr, {}},
        {"", {}},
        {"Ash\r\n\r\nBirch Tree\n\n", {u"Ash", u"Birch Tree"}},
        {very_long.c_str(), {from_utf8(very_long)}},
    };
    // The names are read from the working folder: a temporary one here.
    std::string folder = (std::filesystem::temp_directory_path() / "zk-bots-XXXXXX").string();
    // mkdtemp writes the unique name over the X characters in place, which is why it gets the
    // string's own buffer. If it fails, the test ends here, before the working folder has been
    // changed.
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    const auto old_dir = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content ? std::string(c.content).substr(0, 20) : "(missing)");
        std::remove("bots/names.txt");
        if (c.content) {
            std::filesystem::create_directories("bots");
            std::ofstream("bots/names.txt", std::ios::binary) << c.content;
        }
        const auto lines = printed([] { bot_loadnames(); });
        EXPECT_EQ(bot_names, c.names);
        const bool error = !lines.empty() && lines[0] == "ERROR: failed to load 'bot\\names.txt'";
        EXPECT_EQ(error, c.content == nullptr);
    }
    // The working folder belongs to the whole process, so it is restored for the tests that
    // follow, and before the temporary folder is deleted.
    std::filesystem::current_path(old_dir);
    std::filesystem::remove_all(folder);
    // A very long name becomes a player's name of at most 25 characters.
    ASSERT_EQ(bot_add(1, String()), 1);
    // The last case left the 5000 character name as the only entry in bot_names, so the bot added
    // here has to take it.
    EXPECT_LE(Tpl::list.first()->name.size(), 25u);
}

TEST_F(BotTest, AScriptErrorFreezesEveryBotOnce) {
    script_run("calls = 0 function ai_update_living(id) calls = calls + 1 error('boom') end");
    bot(1, 100, 100);
    bot(2, 200, 100);
    const auto lines = printed([] { frames(3); });
    // Two bots over three frames could make six calls. The first error sets the freeze at once, so
    // neither the second bot nor the later frames reach the script, and the message and the error
    // are printed once each.
    EXPECT_EQ(script_eval("calls"), "1");
    EXPECT_EQ(bot_freeze, 1);
    int freezes = 0, errors = 0;
    for (const auto& line : lines) {
        if (line.find("Freezing bots to stop Lua error msg flood! Use 'bot_freeze 0' to unfreeze bots!") == 0)
            ++freezes;
        if (line.find("LUA ERROR: ") == 0 && line.find("boom") != std::string::npos) ++errors;
    }
    EXPECT_EQ(freezes, 1);
    EXPECT_EQ(errors, 1);
}

TEST_F(BotTest, AMissingEntryPointFreezesTheBots) {
    script_run("ai_update_living = nil");
    bot(1, 100, 100);
    printed([] { frames(2); });
    EXPECT_EQ(bot_freeze, 1);
}

TEST_F(BotTest, DeadBotsAreUpdatedOnceASecond) {
    script_run("dead, living = 0, 0 function ai_update_dead(id) dead = dead + 1 end "
               "function ai_update_living(id) living = living + 1 end");
    auto b = bot(1, 100, 100);
    b->health = 0;
    bot(2, 200, 100);
    // Frames 65 and 130 carry the one-second flag, so the dead bot is updated twice while the
    // living one is updated in all 130 frames.
    frames(130);
    EXPECT_EQ(script_eval("dead .. ' ' .. living"), "2 130");
}

TEST_F(BotTest, TheDriverTurnsTheAimTowardsTheWantedPoint) {
    auto b = bot(1, 100, 100);
    b->ai_aim_x = 100;
    b->ai_aim_y = 0;
    b->ai_aim_tx = 1000;  // beyond the 425 reach: placed 425 away first
    b->ai_aim_ty = 0;
    frames(1);
    // The aim starts 900 units short of the wanted point, is set to 1000 - 425 = 575 and then
    // moves 9 further in the same frame, to 584. Seen from the bot at (100, 100) that is 484 right
    // and 100 up, an angle of about 78.3 degrees clockwise from up.
    EXPECT_EQ(b->ai_aim_x, 1000 - 425 + 9);
    EXPECT_EQ(b->ai_aim_y, 0);
    EXPECT_NEAR(b->rot, std::atan2(484.0, 100.0) * 180 / 3.14159265, 0.01);
    EXPECT_EQ(b->net_rotated, 1);
}

TEST_F(BotTest, AutomaticFilling) {
    struct Case {
        int max, keep, bots_t, bots_ct, people_t, people_spec;
        int queued, records_after;
    };
    const std::vector<Case> cases = {
        {10, 1, 0, 0, 0, 0, 8, 0},  // empty: fill up to two free slots
        {10, 1, 4, 4, 0, 0, 0, 8},  // two free, even teams: done
        {10, 1, 4, 3, 0, 0, 1, 7},  // two free, uneven: one more
        {10, 1, 4, 4, 1, 0, 0, 8},  // a person joined a team: a bot of the larger team leaves
        {10, 1, 4, 4, 0, 1, 0, 9},  // a spectator: the slot stays taken
        {10, 0, 4, 4, 1, 0, 1, 9},  // no free slots kept: fill up completely
        {10, 1, 5, 5, 0, 0, 0, 7},  // full: trimmed to even teams
    };
    set_bot_autofill = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(&c - cases.data()));
        // Each case needs an empty player list and an empty queue, since the expected numbers are
        // totals and not changes from the case before.
        free_world_things();
        set_sv_maxplayers = {c.max, c.max};
        set_bot_keepfreeslots = c.keep;
        bot_join = 0;
        for (int i = 0; i < c.bots_t; ++i) bot(1, 100, 100);
        for (int i = 0; i < c.bots_ct; ++i) bot(2, 100, 100);
        for (int i = 0; i < c.people_t; ++i) player(1);
        for (int i = 0; i < c.people_spec; ++i) player(0);
        bot_update_autofill();
        EXPECT_EQ(bot_join, c.queued);
        // A records_after of 0 means the number of players is not checked, as in the first case,
        // where only the queue matters.
        if (c.records_after) { EXPECT_EQ(static_cast<int>(Tpl::list.size()), c.records_after); }
    }
}

TEST_F(BotTest, RemovingAndKilling) {
    bot(1, 100, 100);
    bot(2, 100, 100);
    auto vip = bot(3, 100, 100);
    bot(1, 100, 100);
    auto human = player(2);
    // A team number removes one bot of that team, 0 removes one of any team and -1 removes all.
    // The four bots therefore go to three, then two, then none, and only the person's record is
    // left. The VIP of team 3 is counted under team 2 by bot_count but is not picked by
    // bot_remove(2).
    bot_remove(2);
    EXPECT_EQ(bot_count(2, 0), 1);  // the CT went, the VIP stays
    bot_killall();
    EXPECT_EQ(bot_count(0, 1), 0);
    EXPECT_GT(human->health, 0);
    bot_remove(0);
    EXPECT_EQ(bots(), 2);
    bot_remove(-1);
    EXPECT_EQ(bots(), 0);
    EXPECT_EQ(Tpl::list.size(), 1u);
}

TEST_F(BotTest, SpawnResetsTheAiState) {
    auto b = bot(1, 100, 100);
    // Leftovers from an earlier life that the spawn has to clear, so that a bot does not go on
    // with an old target, goal or path.
    b->ai_target = 7;
    b->ai_goal = 5;
    b->ai_path = {{1, 1, 0}};
    b->ai_path_free = 1;
    bot_spawn(*b);
    EXPECT_EQ(b->ai_target, 0);
    EXPECT_EQ(b->ai_goal, 0);
    EXPECT_TRUE(b->ai_path.empty());
    EXPECT_EQ(b->ai_path_nx, -100);
    EXPECT_EQ(b->ai_path_free, 1);  // the spawn leaves a straight walk
    EXPECT_GE(b->ai_goal_timer, 1);
    EXPECT_LE(b->ai_goal_timer, 5);
    EXPECT_EQ(b->rot, b->ai_rot);
    // Both aim points lie 250 units ahead of the bot, cut to whole numbers. Angle 0 is up and y
    // grows downwards, hence plus sine for x and minus cosine for y: facing 90 the point would be
    // (350, 100).
    EXPECT_EQ(b->ai_aim_x, static_cast<int>(100 + 250 * bot_sin(b->ai_rot)));
    EXPECT_EQ(b->ai_aim_ty, static_cast<int>(100 - 250 * bot_cos(b->ai_rot)));
    bot_startround();
    EXPECT_EQ(b->ai_path_free, 0);
}

TEST_F(BotTest, AClientAsksItsServerByRemoteControl) {
    // Without the server role the bot commands are passed on by rcon. The password is checked
    // before the connection, so the first call fails on the empty password and the later ones,
    // with a password set, on the missing connection.
    e_server = 0;
    set_rcon_pw = u"";
    auto lines = printed([] { bot_add(1, String()); });
    EXPECT_EQ(lines[0], "ERROR: No rcon password set! Use 'rcon_password' to set it before you use 'rcon'!");
    set_rcon_pw = u"pw";
    e_state_set = 0;
    lines = printed([] {
        bot_remove(-1);
        bot_killall();
    });
    EXPECT_EQ(lines[0], "ERROR: You are not connected to a server. Can't use rcon.");
    EXPECT_EQ(lines[1], lines[0]);
    // BotTest::TearDown does not reset these three globals, so the test does it itself.
    set_rcon_pw = u"";
    e_state_set = 2;
    e_server = 1;
}

// ---- movement ----

TEST_F(BotTest, ANearTileInPlainViewIsReachedWithoutASearch) {
    auto b = bot(1, 3 * 32 + 16, 8 * 32 + 16);
    const std::string id = std::to_string(b->id);
    // ai_goto answers 2 while the bot is on its way, 1 on arrival and 0 when it cannot go. The
    // target is three tiles to the right with nothing between, so bot_pfcd stays 0, whereas a path
    // search would have set it to 10.
    EXPECT_EQ(call("ai_goto", b->id, "6, 8"), "2");
    EXPECT_EQ(b->ai_path_free, 1);
    EXPECT_EQ(bot_pfcd, 0);
    std::string r;
    for (int i = 0; i < 60 && r != "1"; ++i) r = call("ai_goto", b->id, "6, 8");
    EXPECT_EQ(r, "1");
    EXPECT_EQ(bot_pfcd, 0);
    EXPECT_EQ(b->tilex, 6);
}

TEST_F(BotTest, OneFarSearchPerCoolDown) {
    auto a = bot(1, 48, 48);
    auto b = bot(1, 80, 48);
    EXPECT_EQ(call("ai_goto", a->id, "15, 12"), "2");
    // The cool-down is shared by all bots: the search for the first bot uses up the turn and the
    // second is told 0. Ten driver frames count bot_pfcd down from 10 to 0, after which the second
    // bot gets its search.
    EXPECT_EQ(call("ai_goto", b->id, "15, 12"), "0");
    EXPECT_EQ(bot_pfcd, 10);
    EXPECT_FALSE(a->ai_path.empty());
    // The first keeps its path: the same target searches nothing new.
    const size_t left = a->ai_path.size() - a->ai_path_first;
    EXPECT_EQ(call("ai_goto", a->id, "15, 12"), "2");
    EXPECT_LE(a->ai_path.size() - a->ai_path_first, left);
    frames(10);
    EXPECT_EQ(call("ai_goto", b->id, "15, 12"), "2");
}

TEST_F(BotTest, AFarWalkFollowsThePathToTheEnd) {
    auto b = bot(1, 48, 48);
    std::string r;
    for (int i = 0; i < 2000 && r != "1"; ++i) {
        // The driver does not run in this loop, so the test sets the t100_over flag every sixth
        // round and counts the search cool-down down by hand. Without the latter, a search needed
        // on the way would be refused. The route has to go round the wall of row 5 through its gap
        // at columns 0 to 3.
        t100_over = i % 6 == 0 ? 1 : 0;
        r = call("ai_goto", b->id, "15, 12");
        if (bot_pfcd > 0) --bot_pfcd;
    }
    EXPECT_EQ(r, "1");
    EXPECT_EQ(b->tilex, 15);
    EXPECT_EQ(b->tiley, 12);
}

TEST_F(BotTest, FreezeTimeKeepsTheBotInPlace) {
    game_phase = 0;
    auto b = bot(1, 3 * 32 + 16, 8 * 32 + 16);
    // In phase 0 the command still answers 2, so a script sees a walk under way, but the position
    // must stay exactly the same.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(call("ai_goto", b->id, "6, 8"), "2");
    EXPECT_EQ(b->x, 3 * 32 + 16);
    EXPECT_EQ(b->y, 8 * 32 + 16);
}

TEST_F(BotTest, ATargetOffTheMapMakesTheBotRoam) {
    auto b = bot(1, 100, 100);
    EXPECT_EQ(call("ai_goto", b->id, "500, -3"), "2");
    EXPECT_EQ(b->ai_goal, 5);
    EXPECT_GE(b->ai_goal_timer, 25);
    EXPECT_LE(b->ai_goal_timer, 100);
    // The largest int as a tile number: multiplied by 32 it would no longer fit an int, and the
    // answer still has to be the 2 of any target off the map.
    EXPECT_EQ(call("ai_goto", b->id, "2147483647, 2147483647"), "2");
}

TEST_F(BotTest, RoamingPrefersTheLongestFreeDirection) {
    // Facing the wall of row 5 from row 7: right and left run free to the
    // edge; right is tested first and wins the tie.
    auto b = bot(1, 10 * 32 + 16, 7 * 32 + 16);
    b->rot = 0;
    bot_findroamdir(*b);
    // ai_goal_mode holds the chosen direction with up to 15 degrees of spread to either side, so
    // right (90) may be anything from 75 to 105, and down (180) below from 165 to 195.
    EXPECT_GE(b->ai_goal_mode, 75);
    EXPECT_LE(b->ai_goal_mode, 105);
    // The eighth direction (315) runs into the wall after 4 steps.
    EXPECT_GE(b->ai_goal_timer, 25);
    EXPECT_LE(b->ai_goal_timer, 50);
    // Open ground ahead: the facing direction has the bonus.
    b->rot = 180;
    bot_findroamdir(*b);
    EXPECT_GE(b->ai_goal_mode, 165);
    EXPECT_LE(b->ai_goal_mode, 195);
}

TEST_F(BotTest, MovingNeedsAWalkableTileAhead) {
    // y is 193, one unit below the wall row, which ends at 192. A step up would enter the wall and
    // is refused, while a step down is free.
    auto b = bot(1, 10 * 32 + 16, 6 * 32 + 1);
    EXPECT_EQ(call("ai_move", b->id, "0"), "0");  // the wall of row 5
    EXPECT_EQ(call("ai_move", b->id, "180"), "1");
    EXPECT_EQ(b->net_moved, 1);
    const float y = b->y;
    EXPECT_EQ(call("ai_move", b->id, "180, 1"), "1");
    EXPECT_NEAR(b->y - y, 1.2, 0.01);  // half of (2 + 0) x 1.2
    e_changemap = 1;
    EXPECT_EQ(call("ai_move", b->id, "180"), "0");
    e_changemap = 0;
    b->health = 0;
    EXPECT_EQ(call("ai_move", b->id, "180"), "0");
}

TEST_F(BotTest, LinesOfSight) {
    // Column 6 rows 9..11 is a wall between the bot and the enemy.
    auto b = bot(1, 3 * 32 + 16, 10 * 32 + 16);
    auto enemy = player(2);
    enemy->x = 9 * 32 + 16;
    enemy->y = 10 * 32 + 16;
    set_bot_skill = 0;
    // The wall does not matter while fog of war is off: being inside the perception box is enough.
    // With fog on, the same enemy needs a free line of sight and is no longer found.
    EXPECT_EQ(call("ai_findtarget", b->id), std::to_string(enemy->id));
    set_sv_fow = {1, 1};
    b->ai_target = 0;
    EXPECT_EQ(call("ai_findtarget", b->id), "0");
    // Outside the perception box of skill 0 (300 x 220).
    set_sv_fow = {0, 0};
    enemy->y = b->y + 230;
    EXPECT_EQ(call("ai_findtarget", b->id), "0");
    // The first line runs straight up column 3 from row 10 to row 6 and meets no wall. The second
    // runs along row 10 and crosses the wall piece in column 6.
    EXPECT_EQ(call("ai_freeline", b->id, "112, 200"), "true");
    EXPECT_EQ(call("ai_freeline", b->id, std::to_string(enemy->x) + ", " + std::to_string(10 * 32 + 16)), "false");
}

TEST_F(BotTest, ATargetOutOfSightOrGoneIsNoTargetAnyMore) {
    auto b = bot(1, 3 * 32 + 16, 10 * 32 + 16);
    auto enemy = player(2);
    enemy->x = 9 * 32 + 16;
    enemy->y = 10 * 32 + 16;
    set_bot_skill = 0;
    const std::string id = std::to_string(enemy->id);
    ASSERT_EQ(call("ai_findtarget", b->id), id);
    // Walked out of the perception box: the next scan finds nobody.
    enemy->y = b->y + 230;
    EXPECT_EQ(call("ai_findtarget", b->id), "0");
    EXPECT_EQ(b->ai_target, 0);
    // Back in view, then gone: no bot keeps aiming at the leaver.
    enemy->y = b->y;
    ASSERT_EQ(call("ai_findtarget", b->id), id);
    // Freeing a player also clears ai_target in the bots that aimed at it, before any new scan
    // runs.
    Tpl::free(enemy->id);
    EXPECT_EQ(b->ai_target, 0);
    EXPECT_EQ(call("ai_findtarget", b->id), "0");
}

TEST_F(BotTest, ATeammateOnTheLineBlocksWithFriendlyFire) {
    auto b = bot(1, 100, 100);
    auto mate = player(1);
    mate->x = 200;
    mate->y = 100;
    // The teammate stands at the middle of the line from (100, 100) to (300, 100). It blocks only
    // with friendly fire on and in a mode with teams, which is why deathmatch makes the line free
    // again.
    EXPECT_EQ(call("ai_freeline", b->id, "300, 100"), "true");
    set_sv_ff = {1, 1};
    EXPECT_EQ(call("ai_freeline", b->id, "300, 100"), "false");
    set_sv_gamemode = {1, 1};  // deathmatch: no teams
    EXPECT_EQ(call("ai_freeline", b->id, "300, 100"), "true");
    // A living hostage on the line blocks only while hostages can be hurt.
    mate->x = -1000;
    auto hostage = Thostage::add();
    hostage->x = 200;
    hostage->y = 105;
    hostage->health = 100;
    EXPECT_EQ(call("ai_freeline", b->id, "300, 100"), "true");
    set_sv_hostagedmg = {1, 1};
    EXPECT_EQ(call("ai_freeline", b->id, "300, 100"), "false");
    hostage->health = 0;
    EXPECT_EQ(call("ai_freeline", b->id, "300, 100"), "true");
    set_sv_hostagedmg = {0, 0};
}

TEST_F(BotTest, WeaponRestrictionsOfTheBuiltInAttack) {
    auto b = bot(1, 100, 100);
    Titem::give(b->id, 50, -1, -1);
    Titem::give(b->id, 1, -1, -1);
    b->weapon = Titem::give(b->id, 30, -1, -1);
    // Setting 1 makes the attack switch to the knife (50) and setting 2 to the pistol (1),
    // although the bot starts with the primary (30) in hand.
    set_bot_weapons = 1;
    call("ai_iattack", b->id);
    ASSERT_TRUE(b->weapon);
    EXPECT_EQ(b->weapon->typ, 50);
    set_bot_weapons = 2;
    // Clears the reload state and the fire timer, so that nothing left from the first attack can
    // hold back the second.
    b->reload = 0;
    b->firetimer->reset(0);
    call("ai_iattack", b->id);
    EXPECT_EQ(b->weapon->typ, 1);
}

TEST_F(BotTest, TheBuiltInAttackTakesTheBestWeaponThenAGrenade) {
    struct Case {
        int held;
        std::vector<int> others;
        bool held_empty;
        int want;
    };
    const Case cases[] = {
        {1, {30}, false, 30},  // a pistol gives way to a loaded primary
        {50, {30}, false, 30}, // so does a knife
        {30, {1}, true, 1},    // an empty primary gives way to the pistol
        {1, {51}, false, 51},  // a carried grenade is taken last
        {1, {}, false, 1},     // nothing better: the pistol stays
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.held);
        auto b = bot(1, 100, 100);
        // Three grenades: the attack throws one and the rest stay held.
        for (int typ : c.others) Titem::give(b->id, typ, -1, -1)->ammoin = 3;
        b->weapon = Titem::give(b->id, c.held, -1, -1);
        // Both ammo counts must be 0 for the weapon to count as empty.
        if (c.held_empty) b->weapon->ammoin = b->weapon->ammo = 0;
        call("ai_iattack", b->id);
        ASSERT_TRUE(b->weapon);
        EXPECT_EQ(b->weapon->typ, c.want);
        free_world_things();
    }
}

TEST_F(BotTest, BotsChatAndUseTheRadioAsPlayersDo) {
    auto b = bot(1, 100, 100);
    auto mate = player(1, true), enemy = player(2, true);
    auto chat = [&](int kind, const std::u16string& text) {
        // The expected message: 240, the player, the kind (1 to all, 2 to the team), the length in
        // two bytes, low byte first, and two bytes per character. For "go" to the team that is
        // 240, id, 2, 2, 0, 'g', 0, 'o', 0. The fixed zero bytes limit this helper to short texts
        // of plain characters.
        Bytes m{240, static_cast<uint8_t>(b->id), static_cast<uint8_t>(kind), static_cast<uint8_t>(text.size()), 0};
        for (char16_t c : text) m.insert(m.end(), {static_cast<uint8_t>(c), 0});
        return m;
    };
    // The text goes as given: chat is not decoded from the "UTF-8:" form.
    call("ai_say", b->id, "'UTF-8:x48x69'");
    EXPECT_EQ(sent(mate), chat(1, u"UTF-8:x48x69"));
    EXPECT_EQ(sent(enemy), chat(1, u"UTF-8:x48x69"));
    // Clears the chat count of the line before, so that it cannot stop the next one.
    b->chatpersecond = 0;
    call("ai_sayteam", b->id, "'go'");
    EXPECT_EQ(sent(mate), chat(2, u"go"));
    EXPECT_TRUE(sent(enemy).empty());
    b->chatpersecond = 0;
    call("ai_radio", b->id, "5");
    EXPECT_FALSE(sent(mate).empty());
    EXPECT_TRUE(sent(enemy).empty());
}

// ---- script functions ----

TEST_F(BotTest, CommandsWithAPersonsIdDoNothing) {
    auto h = player(1);
    h->x = h->y = 100;
    h->rot = 30;
    auto enemy = player(2);
    enemy->x = enemy->y = 150;
    const int id = h->id;
    EXPECT_EQ(call("ai_goto", id, "5, 5"), "0");
    EXPECT_EQ(call("ai_move", id, "90"), "0");
    EXPECT_EQ(call("ai_findtarget", id), "0");
    EXPECT_EQ(call("ai_freeline", id, "120, 100"), "false");
    // Each pattern is filled with the person's id and must give nil. The checks after the loop
    // then show that the angle, the aim point and the debug text of the person were not touched.
    for (const char* fn : {"ai_rotate(%d, 90)", "ai_aim(%d, 1, 2)", "ai_debug(%d, 'x')", "ai_iattack(%d)",
                           "ai_attack(%d)", "ai_reload(%d)", "ai_drop(%d)", "ai_say(%d, 'hi')", "ai_radio(%d, 3)",
                           "ai_respawn(%d)", "ai_selectweapon(%d, 50)", "ai_spray(%d)", "ai_build(%d, 1, 2, 2)"}) {
        char code[64];
        std::snprintf(code, sizeof code, fn, id);
        EXPECT_EQ(script_eval(std::string("(") + code + ")"), "nil") << code;
    }
    EXPECT_EQ(h->rot, 30);
    EXPECT_EQ(h->ai_aim_tx, 0);
    EXPECT_TRUE(h->ai_debugtext.empty());
    // Unknown ids and huge numbers answer the same way.
    EXPECT_EQ(script_eval("ai_goto(99, 1, 1)"), "0");
    EXPECT_EQ(script_eval("ai_goto(-5, 1e300, -1e300)"), "0");
    EXPECT_EQ(script_eval("ai_freeline(0, 0, 0)"), "false");
}

TEST_F(BotTest, RotatingSetsTheWantedAimPoint) {
    auto b = bot(1, 100, 100);
    struct Case {
        const char* angle;
        float rot;
        int ax, ay;
    };
    // The order of the cases matters: the unusable angles (not a number, infinite, too large)
    // follow 90 and must leave its values in place. The final 180 shows that a good angle works
    // again. The aim point lies 100 units ahead of (100, 100), so 90 gives (200, 100).
    for (const auto& c : std::vector<Case>{{"0", 0, 100, 0}, {"90", 90, 200, 100}, {"0/0", 90, 200, 100},
                                           {"math.huge", 90, 200, 100}, {"-math.huge", 90, 200, 100},
                                           {"1e300", 90, 200, 100}, {"180", 180, 100, 200}}) {
        SCOPED_TRACE(c.angle);
        b->net_rotated = 0;
        call("ai_rotate", b->id, c.angle);
        EXPECT_EQ(b->rot, c.rot);
        EXPECT_EQ(b->ai_aim_tx, c.ax);
        EXPECT_EQ(b->ai_aim_ty, c.ay);
    }
}

TEST_F(BotTest, GotoTheOwnTileAnswersOne) {
    auto b = bot(1, 100, 100);
    EXPECT_EQ(call("ai_goto", b->id, "3, 3"), "1");
    EXPECT_EQ(b->ai_path_cdx, -1);
}

TEST_F(BotTest, RespawnWaitsForTheDelayInRespawnModes) {
    Te::list.clear();
    test::place_entity(0, 2, 2);
    auto b = bot(1, 100, 100);
    b->health = 0;
    // The respawn timer starts at 0 and the delay set below is 5 seconds, so the command must fail
    // at 4999 ms and work at 5000. The first call is refused by the game mode, whatever the timer
    // says.
    b->respawn->reset(0);
    call("ai_respawn", b->id);
    EXPECT_LE(b->health, 0);  // Standard: no respawn
    set_sv_gamemode = {1, 1};
    set_sv_respawndelay = {5, 5};
    ms = 4999;
    call("ai_respawn", b->id);
    EXPECT_LE(b->health, 0);
    ms = 5000;
    call("ai_respawn", b->id);
    EXPECT_GT(b->health, 0);
}

TEST_F(BotTest, SelectingAWeaponTheBotDoesNotCarryChangesNothing) {
    auto b = bot(1, 100, 100);
    b->weapon = Titem::give(b->id, 50, -1, -1);
    // The bot holds only type 50, so asking for 30 is ignored without an error. Once the item has
    // been given, the same command switches to it.
    call("ai_selectweapon", b->id, "30");
    EXPECT_EQ(b->weapon->typ, 50);
    Titem::give(b->id, 30, -1, -1);
    call("ai_selectweapon", b->id, "30");
    EXPECT_EQ(b->weapon->typ, 30);
    call("ai_debug", b->id, "'hello'");
    EXPECT_EQ(b->ai_debugtext, u"hello");
}

}  // namespace
}  // namespace zk::gametest
