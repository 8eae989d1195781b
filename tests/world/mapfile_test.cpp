/*
 * Loads prepared map files and checks the resulting globals, entity lists, messages and return
 * values, from complete maps to damaged ones. Saving is checked by a round trip: a loaded map is
 * written again, compared byte for byte and loaded once more. Further tests cover the size and
 * entity limits, blank maps and the compressed copies a server keeps of its files. The loader and
 * the saver work on the same global map state, so a test has to set e_server, the player name or
 * extra files before the call that uses them.
 */
#include <fstream>
#include <iterator>

#include "core/bank_compress.h"
#include "world/customtile.h"
#include "world_fixture.h"

namespace zk::worldtest {
namespace {

using worldMapFile = WorldTest;
using ::testing::Contains;
using ::testing::ElementsAre;

std::string read_file(const std::string& path) {
    // Binary mode keeps line ends untranslated, which the byte comparison needs. A file that
    // cannot be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The bytes of a map file with its two save stamps (the save time in header
// int 0 and the map code line) blanked.
std::string without_stamps(std::string b) {
    // Skips the first text line and ten more bytes to reach header int 0. The input must be a
    // complete map header, since no search result is checked.
    size_t p = b.find('\n') + 1 + 10;
    b.replace(p, 4, 4, '\0');
    // 40 bytes further on the text lines begin; ten of them come before the map code line.
    p += 40;
    for (int i = 0; i < 10; ++i) p = b.find('\n', p) + 1;
    size_t end = b.find('\n', p);
    // The code can differ in length between two saves, so the whole line is replaced by a fixed
    // word.
    b.replace(p, end - p, "CODE");
    return b;
}

TEST_F(worldMapFile, ToolMapLoadsEveryField) {
    // The picture has to exist before the load, or the loader would report the background as not
    // found.
    folder().write("gfx/backgrounds/fx sky.png", "png");
    ASSERT_EQ(load("fx_full"), 1);
    EXPECT_EQ(map_loaderror, u"");
    EXPECT_EQ(map_name, u"fx_full");
    EXPECT_EQ(map_xsize, 11);
    EXPECT_EQ(map_ysize, 8);
    EXPECT_EQ(map_tls_name, u"fx_tiles.png");
    EXPECT_EQ(map_tls_c, 255);
    EXPECT_EQ(map_back, u"fx sky.png");
    EXPECT_EQ(map_back_scr_x, 3);
    EXPECT_EQ(map_back_scr_y, -2);
    EXPECT_EQ(map_back_scr_tile, 1);
    EXPECT_EQ(map_back_scr_tilesize, 0);
    EXPECT_EQ(map_back_color[0], 10);
    EXPECT_EQ(map_back_color[1], 20);
    EXPECT_EQ(map_back_color[2], 30);
    EXPECT_EQ(map_daylighttime, 100);
    EXPECT_EQ(map_authornick, u"Map Maker");
    EXPECT_EQ(map_authorid, 0);
    // 88 is 11 * 8, the product of the two highest tile indexes and not of the tile counts 12 and
    // 9.
    EXPECT_TRUE(starts_with(map_code, u"88x255$"));

    // Tiles, with the modes and heights of the tile set's description.
    EXPECT_EQ(map(0, 0), 1);
    EXPECT_EQ(map(1, 1), 0);
    EXPECT_EQ(map(4, 3), 2);
    EXPECT_EQ(map(5, 4), 2);
    EXPECT_EQ(map(7, 6), 3);
    EXPECT_EQ(map_mode(0, 0), 1);
    EXPECT_EQ(map_mode(4, 3), 2);
    EXPECT_EQ(map_mode(7, 6), 10);
    EXPECT_EQ(map_tls_mode[7], 15);
    EXPECT_EQ(map_tls_height[7], 7);
    EXPECT_EQ(map_tls_3dmodifier[7], 9);
    EXPECT_EQ(map_tls_height[8], 40);
    EXPECT_EQ(map_tls_3dmodifier[8], 2);
    EXPECT_EQ(map_tls_height[1], 32);  // wall, height by render class

    // Modifiers of every data kind.
    EXPECT_EQ(map_modifier(2, 2), 7);
    EXPECT_EQ(map_data(2, 2), nullptr);
    // The two highest bits of the modifier byte select the data kind: 65 is 64 + 1 and carries a
    // frame, 128 and up carries a colour, and 195 is 192 + 3, kind 3. Values below 64, such as 7
    // and 40, have no data record.
    EXPECT_EQ(map_modifier(3, 2), 65);
    ASSERT_NE(map_data(3, 2), nullptr);
    EXPECT_EQ(map_data(3, 2)->frame, 3);
    ASSERT_NE(map_data(4, 2), nullptr);
    EXPECT_EQ(map_data(4, 2)->r, 200);
    EXPECT_EQ(map_data(4, 2)->g, 100);
    EXPECT_EQ(map_data(4, 2)->b, 50);
    EXPECT_EQ(map_data(4, 2)->overlay, 9);
    EXPECT_EQ(map_modifier(5, 2), 195);
    EXPECT_EQ(map_data(5, 2), nullptr);  // kind 3: the text is not kept
    EXPECT_EQ(map_modifier(6, 2), 40);

    // Entities, in file order, with every field.
    ASSERT_EQ(Te::list.size(), 5u);
    std::vector<TeRef> es(Te::list.begin(), Te::list.end());
    EXPECT_EQ(es[0]->name, u"tspawn");
    EXPECT_EQ(es[1]->typ, 1);
    EXPECT_EQ(es[1]->ints[0], -7);
    EXPECT_EQ(es[1]->strs[9], u"last text");
    EXPECT_EQ(es[2]->typ, 5);
    EXPECT_EQ(es[2]->x, 6);
    EXPECT_EQ(es[2]->y, 4);
    EXPECT_EQ(es[2]->trigger, u"a, b");
    EXPECT_EQ(es[2]->ints[1], 2147483647);
    // Written as a subtraction because the literal 2147483648 does not fit an int. Together with
    // the line above it covers both ends of the range.
    EXPECT_EQ(es[2]->ints[2], -2147483647 - 1);
    EXPECT_EQ(es[2]->strs[0], u"with blanks");
    EXPECT_EQ(es[2]->strs[3], u"x");
    EXPECT_EQ(es[3]->typ, 94);
    EXPECT_EQ(Te::clist.size(), 5u);
    EXPECT_EQ(map_mission_bombspots, 1);
    EXPECT_EQ(map_teleporters, 1);
    EXPECT_EQ(map_entity(1, 7), -1);  // the teleporter's target
    EXPECT_EQ(map_entity(4, 4), 1);   // inside the T spawn zone
    // One more than map_xsize, which is the last column and not the number of columns.
    EXPECT_EQ(map_temp.width(), 12);
}

TEST_F(worldMapFile, SaveReproducesTheToolsFileByteForByte) {
    ASSERT_EQ(load("fx_full"), 1);
    // The save writes the player's name as the author, so it has to equal the loaded author for
    // the two files to match.
    set_playername = map_authornick;
    ASSERT_EQ(map_save(u"copy", u"maps/", 1), 1);
    EXPECT_EQ(without_stamps(read_file("maps/copy.map")), without_stamps(read_file("maps/fx_full.map")));

    // And the saved file loads back to the same grid.
    ASSERT_EQ(map_load(u"copy", u"maps/"), 1);
    EXPECT_EQ(map_data(4, 2)->overlay, 9);
    EXPECT_EQ(Te::list.size(), 5u);
}

TEST_F(worldMapFile, SaveWritesItsStampsAndAnnouncesItself) {
    map_createblank(4, 4, u"fx_tiles.png", 0);
    at(12345);
    // With 0 as the last argument the save prints its own line. The tests that pass 1 see error
    // lines only.
    auto out = lines_of([] { EXPECT_EQ(map_save(u"stamped", u"maps/", 0), 1); });
    EXPECT_THAT(out, ElementsAre("save map as 'stamped'"));
    ASSERT_EQ(map_load(u"stamped", u"maps/"), 1);
    // The time set above comes back in two places, as the save time in the header and at the end
    // of the map code.
    EXPECT_EQ(map_check_ms, 12345);
    EXPECT_TRUE(ends_with(map_code, u"%12345"));
    EXPECT_TRUE(starts_with(map_code, u"9x255$"));
}

TEST_F(worldMapFile, ReaderLines) {
    struct Case {
        std::string map;
        int result;
        std::vector<std::string> lines;
    };
    // Each case holds the map, the result of the load and the exact lines printed. A result of 1
    // together with a warning means the map is still usable, as with a missing background or an
    // entity list that was cut short.
    const std::vector<Case> cases = {
        {"fx_missing", 0, {"load map 'fx_missing'", "LOAD MAP: 'maps/fx_missing.map' does not exist"}},
        {"fx_badheader", 0, {"load map 'fx_badheader'", "LOAD MAP: 'maps/fx_badheader.map' is no valid zentrik map file"}},
        {"fx_badmarker", 0,
         {"load map 'fx_badmarker'", "LOAD MAP: 'maps/fx_badmarker.map' is no valid zentrik map file (!)"}},
        {"fx_skarn", 1, {"load map 'fx_skarn'"}},
        {"fx_count100001", 0,
         {"load map 'fx_count100001'",
          "LOAD MAP: WARNING 'maps/fx_count100001.map' seems to be damaged (problem with loading all entities)",
          "LOAD MAP: Supiciously high entity count > 100.000: 100001, loading cancelled!"}},
        {"fx_entcut", 1,
         {"load map 'fx_entcut'", "LOAD MAP: Unexpected end of file while loading entities. Loaded 2 of 3 entities."}},
        {"fx_nobg", 1, {"load map 'fx_nobg'", "LOAD MAP: 'gfx/backgrounds/nothere.jpg' not found - can't load background"}},
        {"fx_bgdot", 1, {"load map 'fx_bgdot'", "LOAD MAP: 'gfx/backgrounds/sky.png' not found - can't load background"}},
        // Names that leave the game folder count as missing files.
        {"fx_bgunsafe", 1,
         {"load map 'fx_bgunsafe'", "LOAD MAP: 'gfx/backgrounds/../sys/server.cfg' not found - can't load background"}},
        // Files that end early: the stream error is the load error.
        {"fx_cutfixed", 0, {"load map 'fx_cutfixed'", "LOAD MAP: Error reading from stream"}},
        {"fx_cuttiles", 0, {"load map 'fx_cuttiles'", "LOAD MAP: Error reading from stream"}},
        {"fx_cutmodifiers", 0, {"load map 'fx_cutmodifiers'", "LOAD MAP: Error reading from stream"}},
        {"fx_inentity", 0, {"load map 'fx_inentity'", "LOAD MAP: Error reading from stream"}},
        {"fx_negwidth", 0, {"load map 'fx_negwidth'", "LOAD MAP: 'maps/fx_negwidth.map' seems to be damaged"}},
    };
    folder().write("sys/server.cfg", "sv_rcon secret");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.map);
        std::vector<std::string> out;
        if (c.map == "fx_missing") out = lines_of([&] { EXPECT_EQ(map_load(u"fx_missing", u"maps/"), c.result); });
        else EXPECT_EQ(load(c.map, &out), c.result);
        EXPECT_EQ(out, c.lines);
        if (c.result == 0) {
            // Stops here if a failing case lists no error line, since the next step reads the
            // second one.
            ASSERT_GE(c.lines.size(), 2u);
            // On failure map_loaderror holds the printed line without its prefix: everything after
            // the first colon and blank, so "LOAD MAP: Error reading from stream" is stored as
            // "Error reading from stream". The entity count case is the exception, with a shorter
            // text of its own.
            std::string stored = c.lines[1].substr(c.lines[1].find(": ") + 2);
            if (c.map == "fx_count100001") stored = "'maps/fx_count100001.map' seems to be damaged";
            EXPECT_EQ(to_latin1(map_loaderror), stored);
        } else {
            // Warnings alone leave the load error empty.
            EXPECT_EQ(map_loaderror, u"");
        }
    }
}

TEST_F(worldMapFile, EntityCountLimit) {
    // The highest count the reader accepts; one entity more is refused, as the fx_count100001 case
    // above shows.
    ASSERT_EQ(load("fx_count100000"), 1);
    EXPECT_EQ(Te::list.size(), 100000u);
    EXPECT_EQ(map_botnodes, 100000);
}

TEST_F(worldMapFile, EntitiesCutShortKeepWhatWasRead) {
    ASSERT_EQ(load("fx_entcut"), 1);
    // The file announces three entities. The two that were read stay in both lists and the load
    // still succeeds.
    ASSERT_EQ(Te::list.size(), 2u);
    EXPECT_EQ(Te::list.last()->typ, 1);
    EXPECT_EQ(Te::clist.size(), 2u);
}

TEST_F(worldMapFile, BackgroundFound) {
    // The same map gives a warning in ReaderLines; with the picture present it loads without one.
    folder().write("gfx/backgrounds/nothere.jpg", "jpg");
    std::vector<std::string> out;
    ASSERT_EQ(load("fx_nobg", &out), 1);
    EXPECT_THAT(out, ElementsAre("load map 'fx_nobg'"));
    EXPECT_EQ(map_back, u"nothere.jpg");
    EXPECT_EQ(map_back_old, u"nothere.jpg");
}

TEST_F(worldMapFile, WidthIsClampedAndTheTilesReadForTheClampedWidth) {
    ASSERT_EQ(load("fx_wide"), 1);
    EXPECT_EQ(map_xsize, 1000);
    EXPECT_EQ(map_ysize, 2);
    // The last index is inclusive, so a map_xsize of 1000 means 1001 columns, and column 1000 must
    // hold a tile that was really read.
    EXPECT_EQ(map(1000, 2), 1);
    EXPECT_EQ(map_in_bounds(1000, 2), 1);
    EXPECT_EQ(map_in_bounds(1001, 2), 0);
}

TEST_F(worldMapFile, TimeOfDay) {
    // 1000 becomes 0 and 1400 becomes 40, while 999 ends up at 225, the value a blank map also
    // gets.
    for (auto [name, day] : std::vector<std::pair<std::string, int>>{{"fx_day999", 225}, {"fx_day1000", 0}, {"fx_day1400", 40}}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(load(name), 1);
        EXPECT_EQ(map_daylighttime, day);
    }
}

TEST_F(worldMapFile, NoModifierSectionUnlessTheFlagIsOne) {
    ASSERT_EQ(load("fx_modflag2"), 1);
    EXPECT_EQ(map_modifier(1, 1), 0);
    EXPECT_EQ(map(2, 2), 1);
    // The entity count is checked as well, because a reader that expected a modifier section would
    // look for it at the wrong place.
    EXPECT_EQ(Te::list.size(), 0u);
}

TEST_F(worldMapFile, HostingKeepsCompressedCopiesOfItsFiles) {
    // The copies are made during the load, so the server flag and the files have to be there
    // first.
    e_server = 1;
    folder().write("gfx/backgrounds/fx sky.png", "sky picture");
    folder().write("maps/fx_full.txt", "briefing");
    std::vector<std::string> out;
    ASSERT_EQ(load("fx_full", &out), 1);
    EXPECT_THAT(out, ElementsAre("load map 'fx_full'"));
    ASSERT_NE(map_buffer_map, nullptr);
    // Uncompressing must give back the full length of the file on disk; for the background that is
    // 11 bytes, the length of "sky picture".
    EXPECT_EQ(UncompressBank(*map_buffer_map).bytes().size(), fs::file_size("maps/fx_full.map"));
    ASSERT_NE(map_buffer_tileset, nullptr);
    ASSERT_NE(map_buffer_bg, nullptr);
    EXPECT_EQ(UncompressBank(*map_buffer_bg).size(), 11u);
    ASSERT_NE(map_buffer_briefing, nullptr);
    EXPECT_EQ(map_buffer_lua, nullptr);  // no script: no copy, no message
}

TEST_F(worldMapFile, HostingNeverOffersATileSetOutsideTheGameFolder) {
    e_server = 1;
    folder().write("sys/server.cfg", "sv_rcon secret");
    std::vector<std::string> out;
    ASSERT_EQ(load("fx_tlsunsafe", &out), 1);
    // The path climbs out of gfx/tiles to a file that does exist, so the refusal comes from the
    // location and not from a missing file. The load itself still succeeds, only without a copy to
    // offer.
    EXPECT_THAT(out, Contains("MAP TRANSFER: Failed to load & compress 'gfx/tiles/../../sys/server.cfg' - CRITICIAL"));
    EXPECT_EQ(map_buffer_tileset, nullptr);
}

TEST_F(worldMapFile, BlankMap) {
    // Leaves an entity, a custom tile and an odd daylight value behind, so that the checks below
    // prove they are cleared or reset.
    Te::add();
    Tcustomtile::list.add(std::make_shared<Tcustomtile>());
    map_daylighttime = 7;
    // The arguments are tile counts, while map_xsize and map_ysize hold the last index. A width of
    // 2 is raised to 3 tiles, last index 2, and -5 gives 5 rows, last index 4.
    map_createblank(2, -5, u"fx_tiles.png", 0);
    EXPECT_EQ(map_xsize, 2);
    EXPECT_EQ(map_ysize, 4);
    EXPECT_EQ(map.width(), 3);
    EXPECT_EQ(map.height(), 5);
    EXPECT_EQ(map_daylighttime, 225);
    EXPECT_EQ(map_tls_mode[1], 1);  // from the tile set's description
    EXPECT_EQ(map_mode(0, 0), 13);
    EXPECT_TRUE(Te::list.empty());
    EXPECT_TRUE(Tcustomtile::list.empty());

    // 5000 is cut to 1000 tiles, so the last index is 999, and a height of 1 is raised to 3 rows.
    map_createblank(5000, 1, u"fx_tiles.png", 1);
    EXPECT_EQ(map_xsize, 999);
    EXPECT_EQ(map_ysize, 2);
    EXPECT_EQ(map_back_scr_tilesize, 1);
}

TEST_F(worldMapFile, SaveRefusesMoreEntitiesThanTheReaderTakes) {
    map_createblank(3, 3, u"fx_tiles.png", 0);
    // The loop includes the limit itself and so adds 100001 entities, one too many.
    for (int i = 0; i <= kMaxMapEntities; ++i) Te::add();
    auto out = lines_of([] { EXPECT_EQ(map_save(u"huge", u"maps/", 1), 0); });
    EXPECT_THAT(out, ElementsAre("SAVE MAP: too many entities (100001), at most 100000 can be saved"));
    // The count is refused without leaving a file behind. The reader would reject such a map.
    EXPECT_FALSE(fs::exists("maps/huge.map"));
}

TEST_F(worldMapFile, SaveFailureIsReported) {
    map_createblank(3, 3, u"fx_tiles.png", 0);
    // The folder does not exist, so the file cannot be created; the save returns 0 and names the
    // full path.
    auto out = lines_of([] { EXPECT_EQ(map_save(u"x", u"nofolder/", 1), 0); });
    EXPECT_THAT(out, ElementsAre("SAVE MAP: failed to save as 'nofolder/x.map'"));
}

TEST_F(worldMapFile, ModifierOfKindThreeComesBackWithoutText) {
    map_createblank(3, 3, u"fx_tiles.png", 0);
    map_modifier(1, 1) = 192;
    map_modifier(2, 2) = 128;  // colour kind without data record: neutral colour written
    ASSERT_EQ(map_save(u"k3", u"maps/", 1), 1);
    ASSERT_EQ(map_load(u"k3", u"maps/"), 1);
    EXPECT_EQ(map_modifier(1, 1), 192);
    EXPECT_EQ(map_data(1, 1), nullptr);
    // The tile had no data record before the save. The load creates one from the neutral colour in
    // the file.
    ASSERT_NE(map_data(2, 2), nullptr);
    EXPECT_EQ(map_data(2, 2)->r, 255);
    EXPECT_EQ(map_data(2, 2)->overlay, 0);
}

}  // namespace
}  // namespace zk::worldtest
