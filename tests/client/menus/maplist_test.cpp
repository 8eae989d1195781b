// The create-server map list: the maps folder grouped by map type, the
// default map it gives an unset sv_map, and the map-file header reader.
#include <gtest/gtest.h>

#include "client/menus/maplist.h"
#include "client/menus/browser.h"
#include "client/menus/menus.h"
#include "console/settings.h"
#include "core/constants.h"
#include "core/files.h"
#include "core/language.h"
#include "testkit/scratch.h"

namespace zk {
namespace {

// Runs the map list against a scratch maps folder and checks what it groups, selects and scrolls
// to, then what is read out of the map files themselves. SetUp fills the folder with empty files
// and the prefix and description tables with two map types; since grouping goes by file name
// alone, empty files are enough until the header tests add real content. The tables, set_sv_map
// and the list of all maps are globals, so TearDown empties them for the next test.
class MapList : public ::testing::Test {
protected:
    void SetUp() override {
        language_load(u"EN-English");
        set_map_prefix = {u"de_", u"cs_"};
        set_map_descr = {u"Bomb", u"Hostage"};
        // The names cover the cases of the scan: mixed-case prefix and extension, a map with no
        // known prefix, the two names Load leaves out (temp and autosave), and a file that is no
        // map.
        for (const char* name : {"cs_b.map", "de_a.map", "aim_x.map", "cs_a.map", "De_x.map", "B.MAP", "temp.map",
                                 "autosave.map", "x.txt"})
            folder.put(std::string("maps/") + name, "");
        list = Tgui_ml::Create(nullptr, 16, 75, 398, 344);
        // A value already set keeps Load from choosing a default map; tests of that choice clear
        // it first.
        set_sv_map[0] = u"keep";
    }
    void TearDown() override {
        set_map_prefix.clear();
        set_map_descr.clear();
        set_sv_map[0].clear();
        Tgui_ml_allmaps.clear();
    }
    testkit::ScratchFolder folder{"maplist"};
    std::shared_ptr<Tgui_ml> list;
};

using Rows = std::vector<String>;

TEST_F(MapList, LoadByFilterKind) {
    struct Case {
        const char16_t* filter;
        // Rows starting with a colon are group headers. Names sort by character code within a
        // group, so capitals come first: De_x before de_a.
        Rows rows;
    } cases[] = {
        {u"", {u":Bomb", u"De_x", u"de_a", u":Hostage", u"cs_a", u"cs_b", u":Other Maps", u"B", u"aim_x"}},
        {u"All Maps", {u":Bomb", u"De_x", u"de_a", u":Hostage", u"cs_a", u"cs_b", u":Other Maps", u"B", u"aim_x"}},
        {u"Other Maps", {u":Other Maps", u"B", u"aim_x"}},
        {u"Hostage", {u":Hostage", u"cs_a", u"cs_b"}},
        {u"Nothing like it", {u":Nothing like it"}},
    };
    for (const auto& c : cases) {
        list->Load(c.filter);
        EXPECT_EQ(list->map, c.rows) << to_utf8(c.filter);
        EXPECT_EQ(list->vscr->maxscr, static_cast<int>(c.rows.size()));
    }
    // Prefix case matters in the table but not in the file name: "de_" took De_x above, yet "De_"
    // matches neither De_x nor de_a, so both fall to Other Maps and Capital gets no header.
    set_map_prefix = {u"De_", u"aim_"};
    set_map_descr = {u"Capital", u"Aim"};
    list->Load(u"");
    EXPECT_EQ(list->map, (Rows{u":Aim", u"aim_x", u":Other Maps", u"B", u"De_x", u"cs_a", u"cs_b", u"de_a"}));
    set_map_prefix.clear();
    set_map_descr.clear();
    list->Load(u"");
    EXPECT_EQ(list->map, (Rows{u":Other Maps", u"B", u"De_x", u"aim_x", u"cs_a", u"cs_b", u"de_a"}));
    list->Load(u"Bomb");
    EXPECT_EQ(list->map, (Rows{u":Bomb"}));
}

TEST_F(MapList, AnUnsetMapBecomesTheFirstMapRow) {
    list->Load(u"");
    EXPECT_EQ(set_sv_map[0], u"keep");
    set_sv_map[0].clear();
    list->Load(u"");
    // Row 0 is the header ":Bomb", so the default comes from row 1.
    EXPECT_EQ(set_sv_map[0], u"De_x");
    set_sv_map[0].clear();
    list->Load(u"Nothing like it");  // only a header
    EXPECT_EQ(set_sv_map[0], u"");
    delete_dir(u"maps", true);
    list->Load(u"");
    EXPECT_TRUE(list->map.empty());
    EXPECT_EQ(set_sv_map[0], u"");
}

TEST_F(MapList, LoadallKeepsAutosave) {
    Tgui_ml::Loadall();
    // Sorted here so that the check does not depend on the order in which Loadall collects the
    // names.
    std::sort(Tgui_ml_allmaps.begin(), Tgui_ml_allmaps.end());
    EXPECT_EQ(Tgui_ml_allmaps, (Rows{u"B", u"De_x", u"aim_x", u"autosave", u"cs_a", u"cs_b", u"de_a"}));
}

TEST_F(MapList, CenterSel) {
    list->vscr->scr = 5;
    list->centersel();
    EXPECT_EQ(list->vscr->scr, 0);
    for (int i = 0; i < 30; ++i) list->map.push_back(u"m" + str(i));
    // m19 has index 19, so it is the 20th row, and the scroll position becomes 20 - 8 = 12.
    list->sel = u"m19";  // row 20
    list->centersel();
    EXPECT_EQ(list->vscr->scr, 12);
    // A selection that is not in the list scrolls as if it were the last of the 30 rows.
    list->sel = u"gone";
    list->centersel();
    EXPECT_EQ(list->vscr->scr, 30 - 8);
}

// A map file up to its tile modes: the header layout, tile count 3.
std::string map_head(const std::string& first, const std::string& marker) {
    std::string s = first + "\r\n";
    // The explicit length keeps the zero bytes, which would otherwise end the string after the
    // first one.
    s += std::string("\x01\x00\x02\x00\x00\x00\x00\x00\x00\x00", 10);
    s += std::string(40, '\0');
    for (int i = 0; i < 11; ++i) s += "line\r\n";
    s += "tiles.png\r\n";
    // The count byte is the highest tile index, so 3 is followed by four mode bytes, for tiles 0
    // to 3.
    s += '\x03';
    s += std::string("\x0A\x00\x00\x00\x0C\x00\x00\x00", 8);
    s += "back.jpg\r\n" + std::string(11, '\0') + marker + "\r\n";
    s += std::string("\x01\x02\x03\x04", 4);
    return s;
}

TEST_F(MapList, HeaderReaderAndPreview) {
    folder.put("maps/good.map", map_head("Morvell's Zentrik Map File (max)", to_utf8(constants::kMapMarker)));
    folder.put("maps/old.map", map_head("Morvell's Skarnvale Map File", "other marker"));
    folder.put("maps/bad.map", "not a map\r\n");
    // The first line is accepted here, but the data ends inside the header, which also gives an
    // empty tileset.
    folder.put("maps/short.map", "Morvell's Zentrik Map File\r\n\x01");
    EXPECT_EQ(TmapPreview::GetTileset(u"good", u"maps/"), u"tiles.png");
    EXPECT_EQ(TmapPreview::GetTileset(u"old", u"maps/"), u"tiles.png");
    EXPECT_EQ(TmapPreview::GetTileset(u"bad", u"maps/"), u"");
    EXPECT_EQ(TmapPreview::GetTileset(u"short", u"maps/"), u"");
    EXPECT_EQ(TmapPreview::GetTileset(u"missing", u"maps/"), u"");

    auto in = open_read_stream(u"maps/good.map");
    int tiles = 0, width = 0, height = 0;
    String tileset, background;
    std::array<uint8_t, 10> header{};
    ASSERT_EQ(TmapPreview::readHeader(*in, tiles, width, height, tileset, background, header), 1);
    EXPECT_EQ(tiles, 3);
    EXPECT_EQ(width, 10);
    EXPECT_EQ(height, 12);
    EXPECT_EQ(background, u"back.jpg");
    EXPECT_EQ(header[2], 2);
    auto bad = open_read_stream(u"maps/bad.map");
    EXPECT_EQ(TmapPreview::readHeader(*bad, tiles, width, height, tileset, background, header), 0);
    // The variables still held 3, 10 and 12 from the good map, so this shows that a refused file
    // resets them.
    EXPECT_EQ(tiles + width + height, 0);
    EXPECT_EQ(tileset, u"");

    TmapPreview::tileModes.clear();
    TmapPreview::LoadPreview(u"old", u"maps/");  // another marker: no tile modes
    EXPECT_TRUE(TmapPreview::tileModes.empty());
    TmapPreview::LoadPreview(u"good", u"maps/");
    // The table has 256 entries whatever the tile count; the file fills just the first four.
    ASSERT_EQ(TmapPreview::tileModes.size(), 256u);
    EXPECT_EQ(TmapPreview::tileModes[3], 4);
    EXPECT_EQ(map_preview, u"maps/good.map");
    // Overwrites the loaded 4 as a probe: a second read of the file would bring it back.
    TmapPreview::tileModes[3] = 0;
    TmapPreview::LoadPreview(u"good", u"maps/");  // the same map again: nothing read
    EXPECT_EQ(TmapPreview::tileModes[3], 0);
    EXPECT_FALSE(map_preview_img);
}

}  // namespace
}  // namespace zk
