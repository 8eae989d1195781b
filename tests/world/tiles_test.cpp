/*
 * Checks the tile grid and what map_update derives from it: bounds, mode names, heights, drawing
 * properties and extra records, then the marks and modes that entities and objects give to tiles.
 * The update tests share one pattern: add things to a blank map of 10 by 10 tiles, call
 * map_update, then read map_mode and map_entity. The order matters, since adding an entity alone
 * changes no tile until the update runs. Mode 13 is what the tile set gives the blank floor, so
 * expecting 13 means that nothing overrode it.
 */
#include "objects/dynobject.h"
#include "world_fixture.h"

namespace zk::worldtest {
namespace {

using worldTiles = WorldTest;
using ::testing::ElementsAre;

TEST_F(worldTiles, MapOfOneColumn) {
    // The sizes hold the highest index while the array call takes counts, so a map of one tile has
    // size 0.
    map_xsize = 0;
    map_ysize = 0;
    map_create_arrays(1, 1);
    EXPECT_EQ(map_in_bounds(0, 0), 1);
    EXPECT_EQ(map_in_bounds(1, 0), 0);
    EXPECT_EQ(map_in_bounds(0, -1), 0);
}

// Before any map is loaded the grid is empty: no tile is inside, whatever
// the sizes say.
TEST_F(worldTiles, NoTileIsInsideAnEmptyGrid) {
    map_create_arrays(0, 0);
    for (int size : {0, 5}) {
        map_xsize = map_ysize = size;
        EXPECT_EQ(map_in_bounds(0, 0), 0) << size;
        EXPECT_EQ(map_in_bounds(size, size), 0) << size;
    }
}

TEST_F(worldTiles, AreaCodes) {
    struct Case {
        int x, y, code;
    };
    // The codes number a 3 by 3 grid inside the tile, row by row from 1. Offsets up to 4 fall in
    // the first band and 28 in the last: (4, 5) is left and middle, code 4. Larger coordinates are
    // reduced by 32, so (70, 33) becomes (6, 1), code 2, and negative ones count as the first
    // band.
    for (const Case& c : std::vector<Case>{{0, 0, 1}, {31, 31, 9}, {4, 5, 4}, {5, 4, 2}, {28, 27, 6}, {-3, -40, 1}, {70, 33, 2}}) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(map_tls_area(c.x, c.y), c.code);
    }
}

TEST_F(worldTiles, ModeTable) {
    EXPECT_EQ(map_tls_modename(14), u"Floor - Water");
    EXPECT_EQ(map_tls_modename(53), u"Deadly - Abyss");
    for (int m : {7, 54, 59, 60, -1, 255}) EXPECT_EQ(map_tls_modename(m), u"Unknown Behavior");
    EXPECT_EQ(map_tls_render[14], 0);
    EXPECT_EQ(map_tls_render[5], 1);
    EXPECT_EQ(map_tls_wlkbl[6], 2);
    EXPECT_EQ(map_tls_wlkbl[50], -1);
    EXPECT_EQ(map_tls_wlkbl[7], 0);
}

TEST_F(worldTiles, DefaultHeights) {
    map_createblank(3, 3, u"fx_tiles.png", 0);
    EXPECT_EQ(map_tls_defaultHeight(1), 32);  // wall
    EXPECT_EQ(map_tls_defaultHeight(2), 16);  // obstacle
    EXPECT_EQ(map_tls_defaultHeight(0), 0);
    EXPECT_EQ(map_tls_defaultHeight(-1), 0);
    // The table's size is one past its last index and must give 0 instead of reading beyond the
    // end.
    EXPECT_EQ(map_tls_defaultHeight(map_tls_mode.size()), 0);
}

TEST_F(worldTiles, TileProperties) {
    map_createblank(3, 3, u"fx_tiles.png", 0);
    // The value 7 is 3 + 4: three quarter turns make 270 degrees, and the rest is brightness step
    // 1 of 10, or 25.5 of 255. By the same rule 40 is step 10, full brightness, with no turn.
    map_modifier(1, 1) = 7;
    TileProp::Get(1, 1);
    EXPECT_EQ(TileProp::xo, 0);
    EXPECT_EQ(TileProp::yo, 32);
    EXPECT_EQ(TileProp::rot, 270);
    EXPECT_FLOAT_EQ(TileProp::colorR, 25.5f);
    EXPECT_FLOAT_EQ(TileProp::colorB, 25.5f);

    map_modifier(1, 1) = 40;
    TileProp::Get(1, 1);
    EXPECT_FLOAT_EQ(TileProp::colorG, 255.0f);

    auto d = std::make_shared<Tmap_d>();
    d->r = 100;
    d->g = 50;
    d->b = 20;
    map_data(2, 2) = d;
    // The 128 makes the colour come from the tile's extra record instead of the brightness steps;
    // the 1 is still a quarter turn.
    map_modifier(2, 2) = 128 + 1;
    TileProp::Get(2, 2);
    EXPECT_EQ(TileProp::rot, 90);
    EXPECT_EQ(TileProp::xo, 32);
    EXPECT_FLOAT_EQ(TileProp::colorR, 100.0f);
    EXPECT_EQ(TileProp::mapData, d);

    // The properties are static and shared by all calls, so a plain tile must overwrite the turn
    // and colour left by the one before.
    TileProp::Get(0, 0);
    EXPECT_EQ(TileProp::rot, 0);
    EXPECT_FLOAT_EQ(TileProp::colorR, 255.0f);
}

TEST_F(worldTiles, ExtraDataCompareAndCopy) {
    Tmap_d a, b;
    EXPECT_EQ(Tmap_d::comp(nullptr, nullptr), 1);
    EXPECT_EQ(Tmap_d::comp(&a, nullptr), 1);  // a missing record counts as all zero
    b.overlay = 1;
    EXPECT_EQ(Tmap_d::comp(&a, &b), 0);
    // The source comes first and the target second. A missing source clears the target, as the
    // next copy shows.
    Tmap_d::copy(&b, &a);
    EXPECT_EQ(Tmap_d::comp(&a, &b), 1);
    Tmap_d::copy(nullptr, &a);
    EXPECT_EQ(a.overlay, 0);
    Tmap_d::copy(&b, nullptr);  // nothing to receive it
}

class worldTileUpdate : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        map_createblank(10, 10, u"fx_tiles.png", 0);
    }
    TeRef entity(int typ, int x, int y) {
        auto e = Te::add();
        e->typ = typ;
        e->x = x;
        e->y = y;
        return e;
    }
    // Counts only tiles marked 1; the -1 of a teleport target is left out.
    int zone_tiles() {
        int n = 0;
        for (int x = 0; x <= map_xsize; ++x)
            for (int y = 0; y <= map_ysize; ++y) n += map_entity(x, y) == 1;
        return n;
    }
};

TEST_F(worldTileUpdate, TeamGateWithZeroSizeMarksItsOwnTile) {
    entity(20, 4, 4);
    map_update(1, 0, 1, -1, -1, -1, -1);
    EXPECT_EQ(map_entity(4, 4), 1);
    EXPECT_EQ(zone_tiles(), 1);
}

TEST_F(worldTileUpdate, ZonesAreClippedToTheMap) {
    entity(0, 0, 0);                        // radius 2
    auto hurt = entity(27, 8, 8);           // 5 x 5 from (8, 8)
    hurt->ints[2] = 5;
    hurt->ints[3] = 5;
    map_update(1, 0, 1, -1, -1, -1, -1);
    // Radius 2 around (0, 0) would cover 5 by 5 tiles, of which columns and rows 0 to 2 are on the
    // map: 9 tiles. The second zone keeps only 8 and 9 in each direction: 4 tiles.
    EXPECT_EQ(zone_tiles(), 9 + 4);
    EXPECT_EQ(map_entity(9, 9), 1);
}

TEST_F(worldTileUpdate, DynamicWallsAndBreakables) {
    auto open = entity(71, 1, 1);
    open->state = 1;
    auto closed = entity(71, 2, 1);
    closed->ints[1] = 2;
    auto tilewall = entity(71, 3, 1);
    // With 4 in ints[1] the wall takes the mode of the tile named in ints[0], here tile 2 with
    // mode 2. Tile 300 does not exist, so the next wall leaves the floor's 13.
    tilewall->ints[1] = 4;
    tilewall->ints[0] = 2;
    auto badtile = entity(71, 4, 1);
    badtile->ints[1] = 4;
    badtile->ints[0] = 300;
    auto other = entity(71, 5, 1);
    other->ints[1] = 9;
    entity(25, 6, 1);
    map_update(1, 0, 1, -1, -1, -1, -1);
    EXPECT_EQ(map_mode(1, 1), 13);  // open: the tile set's mode
    EXPECT_EQ(map_mode(2, 1), 3);
    EXPECT_EQ(map_mode(3, 1), 2);
    EXPECT_EQ(map_mode(4, 1), 13);
    EXPECT_EQ(map_mode(5, 1), 1);
    EXPECT_EQ(map_mode(6, 1), 1);  // breakable on floor
    // A second update must give the same result, even though the tile already carries the mode set
    // by the first.
    map_update(1, 0, 1, -1, -1, -1, -1);
    EXPECT_EQ(map_mode(6, 1), 1);
}

TEST_F(worldTileUpdate, TeleportTargetsInsideTheMapOnly) {
    auto in = entity(70, 1, 1);
    in->ints[0] = 7;
    in->ints[1] = 8;
    auto out = entity(70, 2, 2);
    // Neither coordinate lies on the map, so this target must be skipped rather than written
    // outside the arrays.
    out->ints[0] = 70;
    out->ints[1] = -3;
    map_update(1, 0, 1, -1, -1, -1, -1);
    EXPECT_EQ(map_entity(7, 8), -1);
}

TEST_F(worldTileUpdate, UnknownTypeIsReportedAndNotMarked) {
    entity(150, 3, 3);
    auto out = lines_of([] { map_update(1, 0, 1, -1, -1, -1, -1); });
    EXPECT_THAT(out, ElementsAre("UPDATE MAP: Found unknown entity type: 150 @ 3, 3"));
    EXPECT_EQ(map_entity(3, 3), 0);
}

TEST_F(worldTileUpdate, ObjectsSetTheModeOfTheirTileAndObjectsOutsideAreSkipped) {
    do_type = Array<int>(50);
    do_type[1] = do_type[4] = do_type[10] = 1;
    do_type[20] = 2;
    // Objects stand at pixels: 3 * 32 + 5 = 101 belongs to column 3. Types 1 and 10 share the
    // class 1 but set different modes, 6 and 5, while type 20 of class 2 leaves the floor as it
    // was.
    Tdo::add(-1, 1, 3 * 32 + 5, 4 * 32 + 5);
    Tdo::add(-1, 10, 5 * 32, 5 * 32);
    Tdo::add(-1, 4, -500, 20000);  // outside the map
    Tdo::add(-1, 20, 6 * 32, 6 * 32);
    map_update(1, 0, 1, -1, -1, -1, -1);
    EXPECT_EQ(map_mode(3, 4), 6);
    EXPECT_EQ(map_mode(5, 5), 5);
    EXPECT_EQ(map_mode(6, 6), 13);
    // The fixture does not know about this table, so the test empties it itself.
    do_type = Array<int>();
}

TEST_F(worldTileUpdate, ModesOnlyInTheClippedRectangle) {
    map(1, 1) = 1;
    map(5, 5) = 1;
    // Clipped, the rectangle covers tiles 0 to 2, so the wall at (5, 5) keeps its old mode until
    // the next call. There -1 as the right edge reaches past column 5, and 99 is cut to the last
    // row.
    map_update(1, 1, 0, -4, -4, 2, 2);
    EXPECT_EQ(map_mode(1, 1), 1);
    EXPECT_EQ(map_mode(5, 5), 13);
    map_update(1, 1, 0, 4, 4, -1, 99);
    EXPECT_EQ(map_mode(5, 5), 1);
}

TEST_F(worldTileUpdate, EntityAreaIsClipped) {
    map_setentityarea(-3, 8, 1, 20);
    EXPECT_EQ(zone_tiles(), 2 * 2);
    // The end lies before the start, so the area is empty and the count stays at 4.
    map_setentityarea(5, 5, 4, 4);
    EXPECT_EQ(zone_tiles(), 4);
}

}  // namespace
}  // namespace zk::worldtest
