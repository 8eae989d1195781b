// Tile blending: which tiles keep their blend mark, the cache of blend
// images, and what a drawn client frame changes: the screen shake, the
// flash fade and night vision.
#include "client/gui/tileblend.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>

#include "client/gui/flash.h"
#include "console/settings.h"
#include "core/random.h"
#include "core/state.h"
#include "game/player.h"
#include "world/particles.h"
#include "world/customtile.h"
#include "world/tiles.h"

namespace zk {
namespace {

// Checks which map tiles keep their blend mark and get a cache entry, and what shake, flash and
// night vision change in a drawn client frame. The TileBlend fixture sets up a small map and an
// empty cache; tests then place marked tiles and let updatetile, ini or addcheck compare each with
// the neighbour it faces. Nothing is cached unless set_tileanimations is on, so tests that need
// the cache turn it on and teardown turns it off. The later tests set the global frame state
// themselves and put it back at the end.
class TileBlend : public ::testing::Test {
protected:
    void SetUp() override {
        // The sizes hold the highest index, not the count: coordinates 0 to 2 need arrays of 3 by
        // 3.
        map_xsize = map_ysize = 2;
        map_create_arrays(3, 3);
        Ttileblend::freeall();
    }
    void TearDown() override {
        Ttileblend::freeall();
        set_tileanimations = 0;
        map_xsize = map_ysize = 0;
        map_create_arrays(1, 1);
    }
    // A blend tile at (x, y) facing `dir`.
    static void blend_tile(int x, int y, int tile, int dir) {
        map(x, y) = static_cast<uint8_t>(tile);
        // 64 is the value updatetile takes as the blend mark; the tile also needs its data record,
        // whose frame holds the direction.
        map_modifier(x, y) = 64;
        map_data(x, y) = std::make_shared<Tmap_d>();
        map_data(x, y)->frame = static_cast<uint8_t>(dir);
    }
};

TEST_F(TileBlend, ATileLosesItsMarkOnlyWhenItsNeighbourMatches) {
    set_tileanimations = 1;
    struct Case {
        int x, y, dir, neighbour_tile;  // -1: no neighbour is written
        bool keeps;
        int tile2;  // the tile the cache entry blends against
    };
    // Direction 2 from (1, 1) looks at (2, 1). Tile 5 there matches and removes the mark; tile 6
    // keeps it and becomes tile2. The last two cases look off the map, at (-1, 1) and (3, 3), and
    // keep the mark with tile2 at 0.
    for (const Case& c : {Case{1, 1, 2, 5, false, 0}, Case{1, 1, 2, 6, true, 6}, Case{1, 1, 7, 9, true, 9},
                          Case{0, 1, 6, -1, true, 0}, Case{2, 2, 3, -1, true, 0}}) {
        // The trace number reads as direction, x, y: 211 is direction 2 at (1, 1).
        SCOPED_TRACE(c.dir * 100 + c.x * 10 + c.y);
        // Running SetUp again gives each case a new map and an empty cache. It does not touch
        // set_tileanimations, so the 1 set above still holds.
        SetUp();
        blend_tile(c.x, c.y, 5, c.dir);
        // Directions run clockwise from 0, which is up; 2 is right, 4 down, 6 left, and the odd
        // ones are diagonals.
        const int dx[8] = {0, 1, 1, 1, 0, -1, -1, -1}, dy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
        if (c.neighbour_tile >= 0) map(c.x + dx[c.dir], c.y + dy[c.dir]) = static_cast<uint8_t>(c.neighbour_tile);
        Ttileblend::updatetile(c.x, c.y);
        EXPECT_EQ(map_modifier(c.x, c.y), c.keeps ? 64 : 0);
        ASSERT_EQ(Ttileblend::list.size(), c.keeps ? 1u : 0u);
        if (c.keeps) {
            EXPECT_EQ(Ttileblend::list.first()->tile1, 5);
            EXPECT_EQ(Ttileblend::list.first()->tile2, c.tile2);
        }
    }
}

TEST_F(TileBlend, OnlyMarkedTilesWithDataTakePart) {
    set_tileanimations = 1;
    for (int modifier : {0, 63, 128, 192}) {
        blend_tile(1, 1, 5, 2);
        map_modifier(1, 1) = static_cast<uint8_t>(modifier);
        Ttileblend::updatetile(1, 1);
        EXPECT_EQ(map_modifier(1, 1), modifier);
    }
    blend_tile(1, 1, 5, 2);
    // The mark alone is not enough: without a data record the tile is skipped.
    map_data(1, 1).reset();
    Ttileblend::updatetile(1, 1);
    EXPECT_TRUE(Ttileblend::list.empty());
}

TEST_F(TileBlend, WithoutTileEffectsNothingIsCached) {
    blend_tile(1, 1, 5, 2);
    map(2, 1) = 7;
    Ttileblend::updatetile(1, 1);
    // The neighbour differs, so the mark stays, but no image is made for it.
    EXPECT_EQ(map_modifier(1, 1), 64);
    EXPECT_EQ(map_data(1, 1)->img, nullptr);
    EXPECT_TRUE(Ttileblend::list.empty());
    Ttileblend::ini(1);
    EXPECT_TRUE(Ttileblend::list.empty());
    EXPECT_EQ(Ttileblend::addblend(1, 2, 3), nullptr);
    EXPECT_TRUE(Ttileblend::list.empty());
}

TEST_F(TileBlend, OneCacheEntryPerCombination) {
    set_tileanimations = 1;
    Ttileblend::addblend(1, 2, 3);
    Ttileblend::addblend(1, 2, 3);
    EXPECT_EQ(Ttileblend::list.size(), 1u);
    // The order of the numbers counts, so 1, 3, 2 is a different combination from 1, 2, 3.
    Ttileblend::addblend(1, 3, 2);
    EXPECT_EQ(Ttileblend::list.size(), 2u);
    // A full pass over the map refreshes every tile.
    blend_tile(0, 0, 4, 4);
    blend_tile(2, 2, 4, 0);
    map(0, 1) = 4;
    Ttileblend::ini(1);
    // The tile at (0, 0) faces down to (0, 1), which also holds 4, and loses its mark. The one at
    // (2, 2) faces up to (2, 1), which differs, and keeps it.
    EXPECT_EQ(map_modifier(0, 0), 0);
    EXPECT_EQ(map_modifier(2, 2), 64);
    // The pass also drops the two entries added by hand, leaving the one for (2, 2).
    EXPECT_EQ(Ttileblend::list.size(), 1u);
    Ttileblend::freeall();
    EXPECT_TRUE(Ttileblend::list.empty());
}

TEST_F(TileBlend, ARunTimeTileChangeRefreshesItsBlend) {
    map_tls_c = 10;
    map(2, 1) = 5;
    // A blend tile (frame 2: facing right) beside the same tile loses its mark;
    // beside another tile it keeps it.
    Tcustomtile::addcheck(1, 1, 5, 0, 255, 255, 255, 0, 2);
    EXPECT_EQ(map_modifier(1, 1), 0);
    Tcustomtile::addcheck(1, 0, 5, 0, 255, 255, 255, 0, 2);
    EXPECT_EQ(map_modifier(1, 0), 64);
    Tcustomtile::list.clear();
    Tcustomtile::batch.clear();
}

TEST(ScreenShake, TheRangeFollowsTheQuakeStrength) {
    struct Case {
        float quake;
        int range;
    };
    // The range is the strength without its fraction, 2.7 giving 2, and is capped at 30, so 45.5
    // gives 30.
    for (const Case& c : {Case{45.5f, 30}, Case{2.7f, 2}}) {
        // A fixed seed makes the 400 draws the same on each run, so both ends of the range are
        // reached every time.
        SeedRnd(4);
        int lo = 0, hi = 0;
        for (int i = 0; i < 400; ++i) {
            map_x = map_y = 0;
            // Each call lowers the quake by fpsfac and moves the origin, so both are set again for
            // every draw.
            e_quake = c.quake;
            fpsfac = 1;
            game_draw_shake();
            lo = std::min({lo, map_x, map_y});
            hi = std::max({hi, map_x, map_y});
            EXPECT_FLOAT_EQ(e_quake, c.quake - 1);
        }
        EXPECT_EQ(lo, -c.range);
        EXPECT_EQ(hi, c.range);
    }
    map_x = map_y = 0;
    e_quake = 0;
    game_draw_shake();
    EXPECT_EQ(map_x, 0);
    // A drawn frame puts the origin back.
    map_x = 7;
    e_quake = 20;
    game_draw();
    EXPECT_EQ(map_x, 7);
    EXPECT_FLOAT_EQ(e_quake, 19);
    map_x = 0;
    e_quake = 0;
}

// What a drawn client frame leaves behind besides pixels: the flash blindness
// fades, and night vision stays on only for goggles or a zombie.
TEST(DrawnFrame, FadesTheFlashAndKeepsNightVisionOnlyWhereItBelongs) {
    fpsfac = 2;
    // At fpsfac 2 one call takes 0.01 off the flash, and a flash at 0 does not go below it.
    for (const auto& [before, after] : {std::pair{0.5f, 0.49f}, std::pair{0.0f, 0.0f}}) {
        e_flash = before;
        game_draw_flash();
        EXPECT_FLOAT_EQ(e_flash, after) << before;
    }
    struct Case {
        const char* who;
        int health, team, goggles, mode, nv_after;
    };
    // Mode 4 is the zombie mode: team 1 keeps night vision there without goggles, and loses it in
    // mode 0. A dead player keeps it whatever he wears.
    for (const Case& c : {Case{"goggles", 100, 2, 1, 0, 1}, Case{"no goggles", 100, 2, 0, 0, 0},
                          Case{"a zombie", 100, 1, 0, 4, 1}, Case{"a terrorist outside zombies", 100, 1, 0, 0, 0},
                          Case{"a survivor", 100, 2, 0, 4, 0}, Case{"dead", 0, 2, 0, 0, 1}}) {
        e_player = std::make_shared<Tpl>();
        e_player->health = c.health;
        e_player->team = c.team;
        e_player->nv = c.goggles;
        set_sv_gamemode = {static_cast<uint8_t>(c.mode), static_cast<uint8_t>(c.mode)};
        // A frame can switch this off, so it is turned on again for each case.
        e_nv = 1;
        game_draw();
        EXPECT_EQ(e_nv, c.nv_after) << c.who;
    }
    e_player.reset();
    e_nv = 1;
    game_draw();
    EXPECT_EQ(e_nv, 1) << "no local player";
    e_nv = 0;
    fpsfac = 1;
    set_sv_gamemode = {0, 0};
}

}  // namespace
}  // namespace zk
