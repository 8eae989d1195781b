/*
 * Evaluates short Lua expressions against a world built by hand and compares the resulting text
 * with fixed answers. A test first draws a grid and adds players, hostages or entities, then asks
 * for paths, free lines, free rectangles or zones. The lists and the map are global, so the
 * fixture empties them after each test. The round and clock test sets many more globals and has to
 * put those back itself.
 */
#include "console/settings.h"
#include "core/frameclock.h"
#include "game/player.h"
#include "lua_fixture.h"
#include "objects/hostage.h"
#include "tile_grid.h"
#include "world/mapcycle.h"
#include "world/match.h"

namespace zk::test {
namespace {

class ScriptWorld : public LuaTest {
protected:
    // Empties what the helpers and draw_grid filled; people left over from one test would block
    // the lines and rectangles of the next.
    void TearDown() override {
        Tpl::list.clear();
        Thostage::list.clear();
        clear_grid();
        LuaTest::TearDown();
    }

    // A path as "x,y,cost" items joined by blanks.
    std::string path(const std::string& call) {
        // The nodes are copied into the global result because eval runs as a separate call and
        // couldn't see a local. An empty table, the answer when there is no path, becomes empty
        // text.
        run("local p = " + call +
            " local t = {} for i, n in ipairs(p) do t[i] = n.x .. ',' .. n.y .. ',' .. n.cost end"
            " result = table.concat(t, ' ')");
        return eval("result");
    }

    void player(int team, int health, float x, float y) {
        auto p = std::make_shared<Tpl>();
        // Ids stay unique because the list is only added to or cleared as a whole.
        p->id = static_cast<int>(Tpl::list.size()) + 1;
        p->team = team;
        p->health = health;
        p->x = x;
        p->y = y;
        Tpl::list.add(p);
    }

    void hostage(int health, float x, float y) {
        auto h = std::make_shared<Thostage>();
        h->health = health;
        h->x = x;
        h->y = y;
        Thostage::list.add(h);
    }
};

TEST_F(ScriptWorld, GameAnswersTheRoundStateAndTheClocks) {
    game_phase = 1;
    game_round = 4;
    hud_min = 2;
    hud_sec = 5;
    game_score_t = 6;
    game_score_ct = 7;
    game_winrow_t = 8;
    game_winrow_ct = 9;
    e_server_ticks = 10;
    set_sysfolder = u"sysdir";
    const auto map_before = set_sv_map;
    // Both entries name zk_b, so the next map is the one after it in the cycle, zk_c.
    set_sv_map = {u"zk_b", u"zk_b"};
    map_cycle = {u"zk_a", u"zk_b", u"zk_c"};
    ms = 30000;
    game_mapstart = std::make_shared<Ttimer>();
    game_mapstart->time = 20000;
    set_sv_timelimit = {0, 2};
    game_bombtimer = std::make_shared<Ttimer>();
    // The time left is 2 * 60 + 5 = 125 seconds. A bomb timer that merely exists doesn't count as
    // a planted bomb.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"game('dedicated')", "true"},  {"game('phase')", "1"},      {"game('round')", "4"},
        {"game('timeleft')", "125"},    {"game('score_t')", "6"},    {"game('score_ct')", "7"},
        {"game('winrow_t')", "8"},      {"game('winrow_ct')", "9"},  {"game('ticks')", "10"},
        {"game('sysfolder')", "sysdir"}, {"game('nextmap')", "zk_c"},
        // Two minutes from a start ten seconds ago.
        {"game('maptimeleft')", "110"},  {"game('bombplanted')", "false"},
        {"game('port')", "no socket"},
    };
    for (const auto& [expr, want] : cases) EXPECT_EQ(eval(expr), want) << expr;
    // Moves the timer to 65000 against a clock of 30000; with its time ahead of the clock the bomb
    // counts as planted.
    game_bombtimer->time = ms + 35000;
    EXPECT_EQ(eval("game('bombplanted')"), "true");
    // The fixture doesn't know these globals, so they are reset by hand from here to the end of
    // the test.
    game_phase = game_round = hud_min = hud_sec = game_score_t = game_score_ct = 0;
    game_winrow_t = game_winrow_ct = e_server_ticks = 0;
    set_sv_timelimit = {0, 0};
    game_mapstart.reset();
    game_bombtimer.reset();
    map_cycle.clear();
    set_sv_map = map_before;
    ms = 0;
}

TEST_F(ScriptWorld, FindpathListsTheNodesFromStartToGoalWithTheirNumbers) {
    draw_grid({"...", ".#.", "..."});
    // The number of a node is the count of nodes from it to the goal, itself included, so it falls
    // from 5 to 1. A diagonal from (1,0) to (2,1) would be shorter but would cut the corner of the
    // wall.
    EXPECT_EQ(path("findpath(0, 0, 2, 2)"), "0,0,5 1,0,4 2,0,3 2,1,2 2,2,1");
    EXPECT_EQ(path("findpath(0, 0, 0, 0)"), "0,0,1");
    // A wall tile gives no path even when start and goal are the same; on floor that case gives
    // one node.
    EXPECT_EQ(path("findpath(1, 1, 1, 1)"), "");
    EXPECT_EQ(path("findpath(0, 0, 1, 1)"), "");
    EXPECT_EQ(path("findpath(0, 0, 5, 5, 3)"), "");
    EXPECT_EQ(eval("try(function() findpath(0, 0, 2) end)"),
              "bad argument #4 to 'findpath' (number expected, got no value)");
}

// Columns: 0 floor, 1 obstacle, 2 floor, 3 wall, 4 floor.
const std::vector<std::string> kBands(4, ".o.#.");

TEST_F(ScriptWorld, FreelineTestsTilesByModeAndNeverTheStartTile) {
    draw_grid(kBands);
    struct Case {
        const char* call;
        const char* free;
    };
    // Tiles are 32 units wide: 16 is in column 0, 40 in column 1, 80 in column 2, 100 in column 3
    // and 144 in column 4. Mode 1 lets a line cross the obstacle but not the wall. A line that
    // starts on a blocked tile can leave it.
    const Case cases[] = {
        {"freeline(40, 16, 48, 16)", "true"},  // 8 units: no tile tested
        {"freeline(100, 16, 108, 16)", "true"},
        {"freeline(16, 16, 80, 16)", "false"},      // across the obstacle
        {"freeline(16, 16, 80, 16, 1)", "true"},
        {"freeline(16, 16, 80, 16, 7)", "true"},
        {"freeline(80, 16, 144, 16, 1)", "false"},  // across the wall
        {"freeline(36, 16, 16, 16)", "true"},       // starts on the obstacle
        {"freeline(-200, 16, -100, 16)", "true"},   // outside the map
        {"freeline(16, 16, 16, 120)", "true"},
        {"freeline(16, 16, 144, 120, 1)", "false"},
    };
    for (const auto& c : cases) EXPECT_EQ(eval(c.call), c.free) << c.call;
}

TEST_F(ScriptWorld, FreelineModesTwoAndThreeRefuseLivingPlayersOfOneSideAndHostages) {
    draw_grid({"........"});
    player(1, 0, 100, 35);   // a dead T beside the line
    // Mode 2 looks at team 1 and mode 3 at the other side, so this player blocks mode 3 alone.
    player(2, 100, 100, 35); // a CT 19 units from the line
    EXPECT_EQ(eval("freeline(16, 16, 200, 16, 2)"), "true");
    EXPECT_EQ(eval("freeline(16, 16, 200, 16, 3)"), "false");
    player(1, 1, 140, 35);   // a living T 19 units from the line
    EXPECT_EQ(eval("freeline(16, 16, 200, 16, 2)"), "false");
    EXPECT_EQ(eval("freeline(16, 16, 200, 16, 1)"), "true");
    Tpl::list.clear();
    // The line runs along y = 16, so 35 is 19 away and blocks, while 36 is exactly 20 away and
    // doesn't.
    player(1, 1, 140, 36);   // 20 units away: passes
    hostage(0, 60, 16);
    EXPECT_EQ(eval("freeline(16, 16, 200, 16, 2)"), "true");
    // A living hostage blocks modes 2 and 3 alike; mode 0 looks at tiles and ignores people.
    hostage(100, 60, 16);
    EXPECT_EQ(eval("freeline(16, 16, 200, 16, 2)"), "false");
    EXPECT_EQ(eval("freeline(16, 16, 200, 16, 3)"), "false");
    EXPECT_EQ(eval("freeline(16, 16, 200, 16, 0)"), "true");
}

TEST_F(ScriptWorld, FreerectTestsTheTilesItCoversInsideTheMap) {
    draw_grid(kBands);
    struct Case {
        const char* call;
        const char* free;
    };
    // The right edge is exclusive: from 0, a width of 32 ends at 31 in column 0, and 33 ends at 32
    // in column 1. Tiles outside the map don't block. The huge sizes check that position plus size
    // doesn't wrap: 128 + 2147483647 exceeds 32 bits, while -2147483648 + 2147483647 = -1 ends
    // left of the map.
    const Case cases[] = {
        {"freerect(0, 0, 32, 128)", "true"},   // column 0 only
        {"freerect(0, 0, 33, 128)", "false"},  // column 1 too: the obstacle
        {"freerect(0, 0, 33, 128, 1)", "true"},
        {"freerect(0, 0, 97, 10, 1)", "false"},  // reaches the wall
        {"freerect(64, 0, 0, 0)", "true"},       // no size: the tile at the corner
        {"freerect(32, 0, -5, 1)", "false"},
        {"freerect(-64, -64, 64, 64)", "true"},  // wholly outside
        {"freerect(128, 0, 2147483647, 2147483647)", "true"},
        {"freerect(0, 0, 2147483647, 2147483647, 1)", "false"},
        {"freerect(-2147483648, -2147483648, 2147483647, 2147483647)", "true"},
    };
    for (const auto& c : cases) EXPECT_EQ(eval(c.call), c.free) << c.call;
}

TEST_F(ScriptWorld, FreerectModesTwoAndThreeLookTwentyUnitsAroundTheRectangle) {
    draw_grid({"........", "........"});
    // The margin includes its edge: 100 - 20 = 80 touches the hostage, 101 - 20 = 81 misses him.
    hostage(100, 80, 40);  // 20 units left of x = 100
    EXPECT_EQ(eval("freerect(100, 30, 32, 32, 2)"), "false");
    EXPECT_EQ(eval("freerect(101, 30, 32, 32, 2)"), "true");
    EXPECT_EQ(eval("freerect(100, 30, 32, 32, 0)"), "true");
    Thostage::list.clear();
    // The corner is at 100 + 32 + 20 = 152 and 30 + 32 + 20 = 82. Mode 3 counts team 3 along with
    // team 2, and mode 2 ignores him.
    player(3, 50, 152, 82);  // a VIP at the far corner plus 20
    EXPECT_EQ(eval("freerect(100, 30, 32, 32, 3)"), "false");
    EXPECT_EQ(eval("freerect(100, 30, 32, 32, 2)"), "true");
}

TEST_F(ScriptWorld, InentityzoneAsksTheEntitiesOnlyForTilesInTheMap) {
    draw_grid(std::vector<std::string>(6, std::string(6, '.')));
    entity_types_setup();
    TeRef zone = place_entity(18, 1, 1);
    // Two by two tiles from (1, 1) cover 1 and 2 on each axis, so (2, 2) is inside and (3, 2) is
    // not, although only the zone's first tile was marked.
    zone->ints[0] = 2;
    zone->ints[1] = 2;
    place_entity(18, 0, 0);
    EXPECT_EQ(eval("inentityzone(2, 2, 18)"), "true");
    EXPECT_EQ(eval("inentityzone(3, 2, 18)"), "false");
    EXPECT_EQ(eval("inentityzone(0, 0, 18)"), "true");
    EXPECT_EQ(eval("inentityzone(-1, 0, 18)"), "false");
    EXPECT_EQ(eval("inentityzone(2, 2, 17)"), "false");
    // A type number far beyond the known ones must answer false like a type that has no entity
    // here.
    EXPECT_EQ(eval("inentityzone(2, 2, 100000)"), "false");
}

}  // namespace
}  // namespace zk::test
