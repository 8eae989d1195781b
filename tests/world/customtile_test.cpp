#include "world/customtile.h"
#include "world_fixture.h"

namespace zk::worldtest {
namespace {

class worldTileChanges : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        map_createblank(12, 12, u"fx_tiles.png", 0);
    }
    // One change as the game's entry point makes it: a batch of one.
    void change(int x, int y, int tile, int rot = 0, int r = 255, int g = 255, int b = 255, int overlay = 0,
                int frame = 0) {
        Tcustomtile::startbatch();
        Tcustomtile::addcheck(x, y, tile, rot, r, g, b, overlay, frame);
        Tcustomtile::endbatch();
    }
};

TEST_F(worldTileChanges, RecordKeepsTheLoadedLook) {
    auto loaded = std::make_shared<Tmap_d>();
    loaded->r = 10;
    loaded->g = 20;
    loaded->b = 30;
    loaded->overlay = 4;
    map_data(3, 3) = loaded;
    map_modifier(3, 3) = 128 + 2;
    change(3, 3, 1, 1, 255, 255, 255, 0, 7);
    ASSERT_EQ(Tcustomtile::list.size(), 1u);
    auto r = Tcustomtile::list.first();
    EXPECT_EQ(r->oldvalue, 0);
    EXPECT_EQ(r->oldmodifier, 130);
    EXPECT_EQ(r->olddata, loaded);
    EXPECT_EQ(map(3, 3), 1);
    EXPECT_EQ(map_modifier(3, 3), 1 + 64);
    EXPECT_EQ(map_data(3, 3)->frame, 7);
    EXPECT_EQ(map_mode(3, 3), 1);

    // Changed again, then back to the loaded look: the record goes and the
    // loaded data record object is put back.
    change(3, 3, 2, 0);
    EXPECT_EQ(Tcustomtile::list.size(), 1u);
    change(3, 3, 0, 2, 10, 20, 30, 4, 0);
    EXPECT_TRUE(Tcustomtile::list.empty());
    EXPECT_EQ(map_data(3, 3), loaded);
    EXPECT_EQ(map_mode(3, 3), 13);
}

TEST_F(worldTileChanges, PlainTileSetBackDropsItsRecord) {
    change(4, 4, 1);
    change(4, 4, 0);
    EXPECT_TRUE(Tcustomtile::list.empty());
    EXPECT_EQ(map_data(4, 4), nullptr);
}

TEST_F(worldTileChanges, SameLookWithoutDataStillRecords) {
    change(5, 5, 0);
    EXPECT_EQ(Tcustomtile::list.size(), 1u);
    // A position that already shows exactly the change, data record included, is left alone.
    auto white = std::make_shared<Tmap_d>();
    white->r = white->g = white->b = 255;
    map_data(8, 8) = white;
    change(8, 8, 0);
    EXPECT_EQ(Tcustomtile::list.size(), 1u);
    EXPECT_EQ(map_data(8, 8), white);
    // Set again to its plain loaded look, the first position stops counting as changed.
    change(6, 6, 3);
    change(5, 5, 0);
    ASSERT_EQ(Tcustomtile::list.size(), 1u);
    EXPECT_EQ(Tcustomtile::list.first()->x, 6);
}

TEST_F(worldTileChanges, ModifierOfAChange) {
    change(1, 1, 3, 2, 255, 0, 0, 0, 3);
    EXPECT_EQ(map_modifier(1, 1), 2 + 192);
    change(2, 1, 3, 7);  // rotation out of range counts as 0
    EXPECT_EQ(map_modifier(2, 1), 0);
    EXPECT_EQ(Tcustomtile::modifier_for(1, 255, 255, 254, 0), 129);
}

TEST_F(worldTileChanges, BatchRecomputesItsRectangleGrownByOne) {
    map(4, 1) = 1;   // changed behind the grid's back: inside the rectangle
    map(3, 1) = 1;   // outside it
    map(10, 7) = 1;  // outside it
    Tcustomtile::startbatch();
    Tcustomtile::addcheck(5, 5, 2, 0, 255, 255, 255, 0, 0);
    Tcustomtile::addcheck(9, 2, 2, 0, 255, 255, 255, 0, 0);
    EXPECT_EQ(Tcustomtile::batch.size(), 2u);
    Tcustomtile::endbatch();
    EXPECT_TRUE(Tcustomtile::batch.empty());
    EXPECT_EQ(map_mode(5, 5), 2);
    EXPECT_EQ(map_mode(9, 2), 2);
    EXPECT_EQ(map_mode(4, 1), 1);
    EXPECT_EQ(map_mode(3, 1), 13);
    EXPECT_EQ(map_mode(10, 7), 13);
}

TEST_F(worldTileChanges, OutOfRangeChangesAreIgnored) {
    map_tls_c = 9;
    change(1, 1, 10);
    change(12, 1, 1);
    change(1, 12, 1);
    EXPECT_TRUE(Tcustomtile::list.empty());
}

TEST_F(worldTileChanges, ClearUndoesEveryChange) {
    change(2, 2, 1);
    change(2, 2, 2, 3, 1, 2, 3, 4, 5);
    change(2, 2, 3, 1);
    change(8, 8, 1);
    Tcustomtile::clear();
    EXPECT_TRUE(Tcustomtile::list.empty());
    EXPECT_EQ(map(2, 2), 0);
    EXPECT_EQ(map_modifier(2, 2), 0);
    EXPECT_EQ(map_data(2, 2), nullptr);
    EXPECT_EQ(map(8, 8), 0);
}

TEST_F(worldTileChanges, ChangedTilesSurviveASaveAndTheWorldClearDropsRecords) {
    change(2, 3, 1, 1, 200, 200, 200, 0, 0);
    ASSERT_EQ(map_save(u"changed", u"maps/", 1), 1);
    clear();
    EXPECT_TRUE(Tcustomtile::list.empty());
    ASSERT_EQ(map_load(u"changed", u"maps/"), 1);
    EXPECT_EQ(map(2, 3), 1);
    EXPECT_EQ(map_modifier(2, 3), 129);
}

TEST_F(worldTileChanges, Background) {
    map_setBackground(u"x.jpg");
    EXPECT_EQ(map_back, u"x.jpg");
    map_setBackground(u"");
    EXPECT_EQ(map_back, u"");
}

}  // namespace
}  // namespace zk::worldtest
