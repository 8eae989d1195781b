// Fog of war on small blank maps: which tiles a player sees, what stops his
// rays and what does not.
#include <tuple>
#include <vector>

#include "core/media.h"
#include "objects/projectile.h"
#include "world/fow.h"
#include "world/world_tick.h"
#include "world_fixture.h"

namespace zk::worldtest {
namespace {

class Fow : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        map_createblank(30, 20, u"fx_tiles.png", 0);
        floor_everywhere();
        map_x = map_y = 0;
        set_sv_fow = {1, 1};
        set_sv_smokeblock = {1, 1};
        player.x = player.y = 10 * 32 + 16;
        player.tilex = player.tiley = 10;
        player.rot = 0;  // facing up
    }
    void TearDown() override {
        Tpro::glist.clear();
        fow_physics_blockers = nullptr;
        set_sv_fow = {0, 0};
        map_x = map_y = 0;
        WorldTest::TearDown();
    }

    static void floor_everywhere() {
        for (int x = 0; x <= map_xsize; ++x)
            for (int y = 0; y <= map_ysize; ++y) map_mode(x, y) = 0;
    }
    static void wall(int x, int y) { map_mode(x, y) = 1; }
    static bool seen(int tx, int ty) { return fow_in(tx * 32 + 16, ty * 32 + 16) == 0; }
    void calc() { fow_calc(player, 60); }
    void ground(int typ, int tx, int ty) {
        auto p = std::make_shared<Tpro>();
        p->typ = typ;
        p->x = static_cast<float>(tx * 32 + 16);
        p->y = static_cast<float>(ty * 32 + 16);
        Tpro::glist.add(p);
    }

    Tpl player;
};

// A client computes the fog for its own player at every world tick: while he
// plays, from his place; while he is dead or watching, the grid is cleared.
TEST_F(Fow, AClientSeesThroughItsOwnPlayersFog) {
    auto me = std::make_shared<Tpl>();
    me->x = me->y = player.x;
    me->tilex = me->tiley = player.tilex;
    e_player = me;
    const struct {
        int fog, team, health, render;
        bool seen;
    } table[] = {{1, 1, 100, 1, true}, {1, 1, 0, 0, false}, {1, 0, 100, 0, false}, {0, 1, 100, 0, false}};
    for (const auto& c : table) {
        set_sv_fow = {c.fog, c.fog};
        me->team = c.team;
        me->health = c.health;
        map_fow(12, 6) = 1;
        dedicated_draw();
        EXPECT_EQ(fow_render, c.render) << c.fog << c.team << c.health;
        EXPECT_EQ(map_fow(12, 6) > 0, c.seen || c.fog == 0) << c.fog << c.team << c.health;
    }
    e_player.reset();
    set_sv_fow = {1, 1};
    dedicated_draw();
    EXPECT_EQ(fow_render, 0);
}

TEST_F(Fow, OffHidesNothing) {
    for (int x = 0; x <= map_xsize; ++x) wall(x, 6);
    set_sv_fow = {0, 0};
    calc();
    EXPECT_EQ(fow_in(10 * 32, 2 * 32), 0);
    EXPECT_EQ(fow_in(-5000, 90000), 0);
}

TEST_F(Fow, GridAroundTheViewOrigin) {
    // The view origin lies on tile 10: the grid starts one tile left of it.
    map_x = map_y = 320;
    for (int c = 0; c < kFowColumns; ++c)
        for (int r = 0; r < kFowRows; ++r) map_fow(c, r) = 1;
    EXPECT_TRUE(seen(9, 9));     // column 0, row 0
    EXPECT_FALSE(seen(8, 12));   // two tiles left of the origin's tile
    EXPECT_TRUE(seen(9, 12));
    EXPECT_TRUE(seen(39, 27));   // last column and row of the grid
    EXPECT_FALSE(seen(40, 12));
    EXPECT_FALSE(seen(12, 28));
    fow_reset();
    EXPECT_FALSE(seen(12, 12));
}

TEST_F(Fow, ConeOfViewAndOwnSurroundings) {
    calc();
    const std::vector<std::tuple<int, int, bool>> cases = {
        {10, 3, true},  {12, 6, true},   {4, 6, true},    // inside the 120 degree cone
        {9, 11, true},  {11, 11, true},  {11, 9, true},   // the 3 x 3 around him, also behind
        {14, 10, false}, {6, 10, false}, {10, 12, false}, // beside and behind
        {3, 9, false},  {10, 14, false},
    };
    for (const auto& [x, y, want] : cases) EXPECT_EQ(seen(x, y), want) << x << "," << y;
}

TEST_F(Fow, WallIsSeenButHidesWhatLiesBehind) {
    for (int x = 0; x <= map_xsize; ++x) wall(x, 6);
    calc();
    EXPECT_TRUE(seen(10, 6));
    EXPECT_TRUE(seen(14, 6));
    EXPECT_FALSE(seen(10, 5));
    EXPECT_FALSE(seen(10, 3));

    // A see-through breakable lets the rays pass its wall.
    auto glass = Te::add();
    glass->typ = 25;
    glass->x = 10;
    glass->y = 6;
    glass->ints[7] = 1;
    calc();
    EXPECT_TRUE(seen(10, 5));
    EXPECT_TRUE(seen(10, 3));
    EXPECT_FALSE(seen(14, 3));  // its rays cross a plain wall tile
    glass->ints[7] = 0;
    calc();
    EXPECT_FALSE(seen(10, 3));
}

TEST_F(Fow, SmokeBlocksOnlyWithSmokeblockAndLightsShine) {
    ground(53, 10, 7);
    calc();
    EXPECT_TRUE(seen(10, 8));  // the smoke's edge is reached
    EXPECT_FALSE(seen(10, 5));
    set_sv_smokeblock = {0, 0};
    calc();
    EXPECT_TRUE(seen(10, 5));

    ground(54, 10, 14);  // a light behind the player
    calc();
    EXPECT_TRUE(seen(10, 14));
    EXPECT_TRUE(seen(11, 15));
    EXPECT_FALSE(seen(10, 12));
    EXPECT_FALSE(seen(10, 16));
}

TEST_F(Fow, WallInTheLastColumnStopsRaysAndTheOutsideDoesNot) {
    map_createblank(13, 10, u"fx_tiles.png", 0);  // columns 0..12
    floor_everywhere();
    player.x = 8 * 32 + 16;
    player.y = 5 * 32 + 16;
    player.tilex = 8;
    player.tiley = 5;
    player.rot = 90;  // facing right
    calc();
    EXPECT_TRUE(seen(12, 5));
    EXPECT_TRUE(seen(14, 5));  // beyond the map nothing stops the rays
    for (int y = 0; y <= map_ysize; ++y) wall(12, y);
    calc();
    EXPECT_TRUE(seen(12, 5));
    EXPECT_FALSE(seen(13, 5));
}

TEST_F(Fow, PhysicsObjectsBlockSight) {
    fow_physics_blockers = [](const Tpl&, const std::function<void(float, float)>& corner) {
        corner(10 * 32 + 5, 6 * 32 + 5);
        corner(-500, -500);  // outside the grid: ignored
    };
    calc();
    EXPECT_TRUE(seen(10, 6));
    EXPECT_FALSE(seen(10, 4));
    EXPECT_TRUE(seen(12, 4));
}

}  // namespace
}  // namespace zk::worldtest
