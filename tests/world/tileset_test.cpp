/*
 * Checks how the per-tile tables of the current tile set are sized, filled from a stored
 * description and written back. A load comes first and makes the tables large enough; the reader
 * then sets entries in place and answers 1, 0 for a missing file or -1 for a broken one. The
 * tables are globals, so a test sees whatever the last load or read left in them.
 */
#include "world/tileset.h"
#include "world_fixture.h"

namespace zk::worldtest {
namespace {

class worldTileSet : public WorldTest {
protected:
    // Makes a tile set current with known table values and reads its description.
    int read(const char16_t* name) {
        map_tls_load(name, 32);
        // 99 marks an entry as untouched. The fill has to follow the load, which gives the tables
        // their 256 entries.
        for (int i = 0; i < 256; ++i) {
            map_tls_mode[i] = 99;
            map_tls_height[i] = 99;
            map_tls_3dmodifier[i] = 99;
        }
        return map_tls_loaddef();
    }
};

TEST_F(worldTileSet, LoadMakesEveryTileSetHave256Tiles) {
    map_tls_mode = Array<int32_t>(300);
    map_tls_mode[299] = 4;
    EXPECT_EQ(map_tls_load(u"any.bmp", 64), 1);
    EXPECT_EQ(map_tls_c, 255);
    EXPECT_EQ(map_tls_name, u"any.bmp");
    EXPECT_EQ(map_tls_mode.size(), 300);  // never shrinks
    EXPECT_EQ(map_tls_mode[299], 4);
    EXPECT_EQ(map_tls_height.size(), 256);
    EXPECT_EQ(map_tls_gfxa.size(), 256);
}

TEST_F(worldTileSet, VersionFourWithMoreRecordsThanTiles) {
    EXPECT_EQ(read(u"fx_300.png"), 1);
    EXPECT_EQ(map_tls_mode[0], 1);
    EXPECT_EQ(map_tls_height[0], 20);
    EXPECT_EQ(map_tls_3dmodifier[0], 3);
    EXPECT_EQ(map_tls_mode[255], 2);
    EXPECT_EQ(map_tls_height[255], 9);
    EXPECT_EQ(map_tls_3dmodifier[255], 4);
}

TEST_F(worldTileSet, UnnamedModeChangesNothing) {
    EXPECT_EQ(read(u"fx_mode7.png"), 1);
    EXPECT_EQ(map_tls_mode[0], 1);
    EXPECT_EQ(map_tls_mode[1], 99);
    EXPECT_EQ(map_tls_height[1], 99);
    EXPECT_EQ(map_tls_3dmodifier[1], 99);
    EXPECT_EQ(map_tls_mode[2], 13);
}

TEST_F(worldTileSet, OlderForms) {
    EXPECT_EQ(read(u"fx_v1.png"), 1);
    EXPECT_EQ(map_tls_mode[0], 10);
    EXPECT_EQ(map_tls_height[0], 0);
    EXPECT_EQ(map_tls_height[1], 32);
    EXPECT_EQ(map_tls_height[2], 16);
    EXPECT_EQ(map_tls_height[3], 0);  // mode 99 has no render class
    EXPECT_EQ(map_tls_3dmodifier[0], 99);

    EXPECT_EQ(read(u"fx_v2.png"), 1);
    EXPECT_EQ(map_tls_mode[1], 2);
    EXPECT_EQ(map_tls_height[1], 16);

    EXPECT_EQ(read(u"fx_v3.png"), 1);
    // 70000 needs more than 16 bits, so this form holds larger heights than the one
    // map_tls_savedef writes.
    EXPECT_EQ(map_tls_height[0], 70000);
    EXPECT_EQ(map_tls_mode[1], 13);
    EXPECT_EQ(map_tls_3dmodifier[1], 99);

    EXPECT_EQ(read(u"fx_sk3.png"), 1);
    // A result of 1 does not mean that entries were set: this one keeps its 99.
    EXPECT_EQ(map_tls_mode[0], 99);
}

TEST_F(worldTileSet, FailedReads) {
    EXPECT_EQ(read(u"nothere.png"), 0);
    EXPECT_EQ(read(u"fx_bad.png"), -1);
    EXPECT_EQ(map_tls_mode[0], 99);
    // A record cut short: the reader stops with -1 instead of throwing.
    EXPECT_EQ(read(u"fx_cut.png"), -1);
}

TEST_F(worldTileSet, SaveAndReadBack) {
    map_tls_load(u"mine.png", 32);
    for (int i = 0; i < 256; ++i) {
        map_tls_mode[i] = i % 3 == 0 ? 1 : 13;
        // Heights are stored in 16 bits: 218 * 300 = 65400 survives, while 219 * 300 = 65700 comes
        // back as 164.
        map_tls_height[i] = i * 300;
        map_tls_3dmodifier[i] = static_cast<uint8_t>(255 - i);
    }
    ASSERT_EQ(map_tls_savedef(), 1);
    // read() overwrites the tables with 99 first, so the values compared below can only come from
    // the file.
    EXPECT_EQ(read(u"mine.png"), 1);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(map_tls_mode[i], i % 3 == 0 ? 1 : 13);
        EXPECT_EQ(map_tls_height[i], (i * 300) & 0xFFFF);
        EXPECT_EQ(map_tls_3dmodifier[i], 255 - i);
    }
}

}  // namespace
}  // namespace zk::worldtest
