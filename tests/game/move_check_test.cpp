// The server's checks of reported positions: long jumps and walls, the
// tracing limit, and the anti-speeder windows with their reactions.
#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game_fixture.h"

#include "core/frameclock.h"
#include "game/game.h"
#include "game/move.h"
#include "game/round.h"
#include "lua/hooks.h"
#include "lua/tile_grid.h"
#include "net/bans.h"

namespace zk::gametest {
namespace {

// A wall column at x = 4 from row 0 to row 8 (the way round is long), and a
// free corridor along row 10.
std::vector<std::string> grid() {
    // The map is 80 by 12 tiles of 32 units, so x runs to 2559 and y to 383. A reported y of 390
    // falls in row 12, one past the last row.
    std::vector<std::string> rows(12, std::string(80, '.'));
    for (int y = 0; y <= 8; ++y) rows[static_cast<size_t>(y)][4] = '#';
    return rows;
}

// Runs each test with the round under way, the physics settings at zero, and tracing and the
// anti-speeder off, so that a test switches on only the check it is about. The settings and the
// ban list are globals, hence the second reset in TearDown.
class gameMoveCheck : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        test::draw_grid(grid());
        game_phase = 1;
        fpslag = {0, 0};
        set_sv_physics = {0, 0};
        set_sv_trace = 0;
        set_sv_antispeeder = 0;
        set_debug = 0;
        Tban::list.clear();
        lua_reset();
    }
    void TearDown() override {
        game_phase = 0;
        set_sv_trace = 0;
        set_sv_antispeeder = 0;
        Tban::list.clear();
        test::clear_grid();
        GameTest::TearDown();
    }
    // A joined player at (x, y) whose last correction is long past.
    std::shared_ptr<Tpl> mover(float x, float y) {
        auto p = player(1, true);
        p->x = x;
        p->y = y;
        // The tile must agree with the position, since the rules of a tile run when a move leaves
        // the stored one: (300, 300) belongs to tile (9, 9).
        p->tilex = static_cast<int>(x) / 32;
        p->tiley = static_cast<int>(y) / 32;
        // Corrections pause for two seconds after the last one, so a time 5000 ms back leaves the
        // first correction of a test free to go out.
        p->net_tracelr->time = ms - 5000;
        return p;
    }
    // A report as the readers hand it over.
    static void report(const std::shared_ptr<Tpl>& p, int x, int y, int running = 1) {
        // The first call judges the report and may send a correction, the second applies it. Any
        // result but 1 ends the report here and leaves the position as it was.
        if (game_svchk_playermovement(p->id, x, y) == 1) game_svchk_moveplayer(p->id, float(x), float(y), running);
    }
    // The distance granted for one 20 ms frame at speed s, for example 14.4 units at speed 10. The
    // limits expected by the tests are built from it.
    static float frame(float s) { return (s + 2) * 1.2f; }
    static bool printed_with(const std::vector<std::string>& lines, const std::string& text) {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
};

// From x = 120 (tile 3) to x = 160 (tile 5) the straight line crosses the wall in tile 4, although
// the tile at its end is free.
TEST_F(gameMoveCheck, ALongJumpThroughAWallIsDroppedAndCorrectedEveryTwoSeconds) {
    auto p = mover(120, 48);
    struct Case {
        int later;
        bool corrected;
    } cases[] = {{0, true}, {1000, false}, {1001, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.later);
        // The delays add up, so the reports come 0, 1000 and 2001 ms after the first correction.
        // The third is answered only 1001 ms after the second, which shows that a silent refusal
        // does not restart the pause.
        ms += c.later;
        report(p, 160, 48);
        EXPECT_FLOAT_EQ(p->x, 120);
        EXPECT_EQ(sent(p), c.corrected ? (Bytes{11, uint8_t(p->id), 120, 0, 48, 0}) : Bytes{});
    }
}

TEST_F(gameMoveCheck, ACrossedTileAppliesItsRulesAndAReportIntoAWallIsCorrectedOneOffTheMapDropped) {
    auto p = mover(218, 10 * 32 + 16);
    auto kevlar = Titem::add(-1, 57, 7, 10);
    // These 40 units lead from tile 6 to tile 8 in one report. The kevlar lies on tile 7, so its
    // pickup proves that the tiles between both ends are visited too.
    report(p, 258, 10 * 32 + 16);
    EXPECT_FLOAT_EQ(p->x, 258);
    EXPECT_EQ(p->armor, 65);
    EXPECT_FALSE(Titem::get(kevlar->id));
    EXPECT_EQ(p->net_moved, 1);

    // Off the map (the last row is 11): dropped without a word, so the
    // wall report right after it is still corrected.
    auto q = mover(112, 370);
    report(q, 112, 390);
    EXPECT_FLOAT_EQ(q->y, 370);
    EXPECT_TRUE(sent(q).empty());
    q->y = 48;
    q->tiley = 1;
    // x = 140 lies in the wall column, tile 4. Had the report off the map counted as a correction,
    // the two second pause would silence this one.
    report(q, 140, 48, 0);
    EXPECT_FLOAT_EQ(q->x, 112);
    EXPECT_EQ(sent(q), (Bytes{11, uint8_t(q->id), 112, 0, 48, 0}));
}

TEST_F(gameMoveCheck, NoReportCountsInFreezeTimeForTheDeadOrSpectators) {
    auto p = mover(300, 300);
    struct Case {
        int phase, team, health;
    } cases[] = {{0, 1, 100}, {1, 0, 100}, {1, 1, 0}};
    // Each row breaks one condition of an otherwise valid state (phase 1, team 1, health 100). The
    // step of 10 units stays inside tile (9, 9), so no wall can explain the 0.
    for (const auto& c : cases) {
        game_phase = c.phase;
        p->team = c.team;
        p->health = c.health;
        EXPECT_EQ(game_svchk_playermovement(p->id, 310, 300), 0);
    }
}

TEST_F(gameMoveCheck, TracingLimitsAReportToTheDistanceItsTimeAllows) {
    set_sv_trace = 3;
    const float w = weapon_topspeed;
    for (int running : {1, 0}) {
        SCOPED_TRACE(running);
        auto p = mover(300, 300);
        p->net_trace->time = ms - 40;  // two frames
        // Called without the first check, so that the jump of 200 units meets the tracing limit
        // alone.
        game_svchk_moveplayer(p->id, 500, 300, running);
        // Two frames plus one unit of slack, and two thirds of that for a walking player. A report
        // beyond the limit is shortened to it, not refused, and cut to a whole number.
        const float limit = (frame(w) * 2 + 1.0f) / (running ? 1.0f : 1.5f);
        const int x = static_cast<int>(300 + limit);
        EXPECT_FLOAT_EQ(p->x, float(x));
        // The shortened position goes back to the sender, as message 10 when running and 11 when
        // walking. The bytes 44, 1 are y = 300, low byte first.
        EXPECT_EQ(sent(p), (Bytes{uint8_t(running ? 10 : 11), uint8_t(p->id), uint8_t(x & 0xFF), uint8_t(x >> 8), 44, 1}));
        // A second report within 18 ms has no effect.
        game_svchk_moveplayer(p->id, 310, 300, running);
        EXPECT_FLOAT_EQ(p->x, float(x));
        // One within the limit is taken as it is.
        p->net_trace->time = ms - 40;
        game_svchk_moveplayer(p->id, float(x - 3), 300, running);
        EXPECT_FLOAT_EQ(p->x, float(x - 3));
        Tpl::free(p->id);
    }
}

TEST_F(gameMoveCheck, ARuleThatRemovesThePlayerEndsHisReport) {
    auto p = mover(300, 300);
    const int id = p->id;
    lua_pcmd(u"moves = 0 function mv() moves = moves + 1 end function mt(id) parse('kick ' .. id) end", 0, 0);
    addhook(u"move", u"mv", 0);
    report(p, 310, 300);
    addhook(u"movetile", u"mt", 0);
    // 310 was still in tile 9, while 340 enters tile 10 and sets off the kick. The counter must
    // stay at 1, because the move hook may not run for a player who is already gone.
    report(p, 340, 300);
    EXPECT_FALSE(Tpl::get(id));
    lua_getglobal(lua, "moves");
    EXPECT_EQ(lua_tointeger(lua, -1), 1);
    lua_pop(lua, 1);
}

class gameAntiSpeeder : public gameMoveCheck {
protected:
    void SetUp() override {
        gameMoveCheck::SetUp();
        set_sv_antispeeder = 2;
        p = mover(300, 300);
        p->ping = 50;
        p->name = u"Runner";
        watcher = player(2, true);
    }
    // Reports at `per_second` a second for `seconds`, alternating between
    // x = 300 and 300 + step; the lines printed.
    std::vector<std::string> run(int per_second, int seconds, int step) {
        std::vector<std::string> all;
        const int start = ms;
        for (int k = 1; k <= per_second * seconds && Tpl::get(id()); ++k) {
            // Each time is computed from the start instead of added up, so the integer division
            // does not drift: at 65 a second the gaps are 15 or 16 ms and the last report lands on
            // 1000 exactly.
            ms = start + k * 1000 / per_second;
            auto lines = printed([&] { game_svchk_moveplayer(id(), k % 2 ? 300.0f + float(step) : 300.0f, 300, 1); });
            all.insert(all.end(), lines.begin(), lines.end());
        }
        return all;
    }
    int id() const { return p->id; }
    bool kicked() {
        const Bytes got = sent(watcher);
        const Bytes leave{253, uint8_t(p->id), 15};
        // Both must hold: the player is gone from the table and the others were told. p keeps the
        // removed record alive, so its id can still be read.
        return !Tpl::get(p->id) && std::search(got.begin(), got.end(), leave.begin(), leave.end()) != got.end();
    }
    std::shared_ptr<Tpl> p, watcher;
};

TEST_F(gameAntiSpeeder, TooManyReportsAreSuspectedOnTheFifthWindow) {
    const std::string line = "MP_ANTISPEEDER: Speedhack suspicion (packet flow) @ Runner (ID: 1 KORB: 0 ADDRESS: 127.0.0.1)";
    for (int window = 1; window <= 5; ++window) {
        SCOPED_TRACE(window);
        // Steps of 2 units keep the distance checks quiet while 65 reports a second are too many.
        // Four windows pass in silence; the fifth prints the line and sets the counter back to 0.
        EXPECT_EQ(printed_with(run(65, 1, 2), line), window == 5);
    }
    EXPECT_TRUE(Tpl::get(id()));
    EXPECT_EQ(p->as_packetoverflow, 0);
    // An overloaded server suspects nobody.
    fpslag = {0, 200};
    for (int window = 1; window <= 6; ++window) EXPECT_FALSE(printed_with(run(65, 1, 2), "MP_ANTISPEEDER"));
}

TEST_F(gameAntiSpeeder, TooMuchDistanceIsASpeedCheatAndKicked) {
    const float limit = frame(weapon_topspeed) * 55;
    // Four reports of half the limit each make twice the distance of 55 frames in a second, at a
    // rate far too low for the packet count.
    const auto lines = run(4, 6, static_cast<int>(limit / 2));
    EXPECT_TRUE(printed_with(lines, "MP_ANTISPEEDER: Speedhack detected (dist) @ Runner (ID: 1"));
    EXPECT_TRUE(kicked());
}

TEST_F(gameAntiSpeeder, TooFarSingleReportsAreASpeedCheatAndKicked) {
    const float allowed = frame(weapon_topspeed) * 1.1f + 1.5f;
    // The reports are 20 ms apart, one frame, and about 10 units too long. Fifty of them also
    // exceed 55 frames of distance, so the missing "(dist)" shows that the speed check reacts
    // first.
    const auto lines = run(50, 2, static_cast<int>(allowed) + 10);
    EXPECT_TRUE(printed_with(lines, "MP_ANTISPEEDER: Speedhack detected (speed)! Runner (ID: 1"));
    EXPECT_FALSE(printed_with(lines, "(dist)"));
    EXPECT_TRUE(kicked());
}

TEST_F(gameAntiSpeeder, TheReactionFollowsTheSetting) {
    struct Case {
        int setting;
        bool gone, banned;
        int health;
    } cases[] = {{1, true, true, 0}, {2, true, false, 0}, {3, false, false, 0}, {5, false, false, 75}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        auto q = mover(100, 100);
        q->armor = 0;
        set_sv_antispeeder = c.setting;
        game_svcheck_antispeederaction(q->id);
        EXPECT_EQ(!Tpl::get(q->id), c.gone);
        EXPECT_EQ(!Tban::list.empty(), c.banned);
        if (!c.gone) {
            EXPECT_EQ(q->health, c.health);
        }
        Tpl::free(q->id);
        // The ban made under setting 1 has to go, or the later cases would find the list filled.
        Tban::list.clear();
    }
}

}  // namespace
}  // namespace zk::gametest
