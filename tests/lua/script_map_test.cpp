/*
 * Checks what Lua scripts get back when they ask about the map, its tiles and its entities. The
 * tests draw a grid, write the game's global map state directly from C++, and then evaluate Lua
 * expressions whose results are compared as text. Tables of expression and expected text carry the
 * bulk of the checks, so a missing value shows up as the text "false" and stays distinct from "0"
 * or an empty string. Because the state is global, the fixture and the first test clear what they
 * set.
 */
#include <string>

#include "lua_fixture.h"
#include "tile_grid.h"
#include "world/customtile.h"
#include "world/entity.h"
#include "world/mapfile.h"

namespace zk::test {
namespace {

class ScriptMap : public LuaTest {
protected:
    void SetUp() override {
        LuaTest::SetUp();
        // The entity test relies on this for type names: type 3 must answer Info_Hostage, while
        // type 250 lies outside the table and must answer false.
        entity_types_setup();
    }
    void TearDown() override {
        // Custom tile records and the grid are shared by all tests, so both are emptied here
        // before the base fixture shuts down.
        Tcustomtile::clear();
        clear_grid();
        LuaTest::TearDown();
    }
};

TEST_F(ScriptMap, MapAnswersItsValuesByExactName) {
    // 50 rows of 100 columns, yet 'xsize' is expected to be 99 and 'ysize' 49: scripts get the
    // last valid index, not the count.
    draw_grid(std::vector<std::string>(50, std::string(100, '.')));
    map_name = u"de_check";
    map_tls_name = u"tiles.png";
    map_tls_c = 9;
    map_mission_hostages = 4;
    map_back_color[1] = 77;
    // Fractions ending in .5 are exact in binary, so the float prints as plain "1.5" and can be
    // compared as text.
    map_back_scr_x = 1.5f;
    // Every other value its own number, so that a swapped field shows.
    map_back_scr_tilesize = 1;
    map_back = u"back.png";
    map_back_scr_y = 2.5f;
    map_back_scr_tile = 3;
    map_back_old = u"old.png";
    map_back_scr_x_old = 4.5f;
    map_back_scr_y_old = 5.5f;
    map_back_scr_tile_old = 6;
    // Indexes 0, 1 and 2 must come back as 'back_r', 'back_g' and 'back_b': 7, 77 and 8.
    map_back_color[0] = 7;
    map_back_color[2] = 8;
    map_storm_x = 9.5f;
    map_storm_y = 10.5f;
    map_mission_vips = 11;
    map_mission_bombspots = 12;
    map_mission_ctfflags = 13;
    map_mission_dompoints = 14;
    map_nobuying = 1;
    map_noweapons = 2;
    map_teleporters = 1;
    map_botnodes = 15;
    struct Case {
        const char* expr;
        const char* value;
    };
    const Case cases[] = {
        {"map('xsize')", "99"},          {"map('ysize')", "49"},       {"map('name')", "de_check"},
        {"map('tileset')", "tiles.png"}, {"map('tilecount')", "9"},    {"map('mission_hostages')", "4"},
        {"map('back_g')", "77"},         {"map('back_scrollx')", "1.5"}, {"map('Name')", "false"},
        {"map('name ')", "false"},       {"map('exists')", "false"},
        {"map('tilesize')", "1"},        {"map('back_img')", "back.png"}, {"map('back_scrolly')", "2.5"},
        {"map('back_scrolltile')", "3"}, {"map('back_img_orig')", "old.png"},
        {"map('back_scrollx_orig')", "4.5"}, {"map('back_scrolly_orig')", "5.5"},
        {"map('back_scrolltile_orig')", "6"}, {"map('back_r')", "7"}, {"map('back_b')", "8"},
        {"map('storm_x')", "9.5"},       {"map('storm_y')", "10.5"},   {"map('mission_vips')", "11"},
        {"map('mission_bombspots')", "12"}, {"map('mission_ctfflags')", "13"},
        {"map('mission_dompoints')", "14"}, {"map('nobuying')", "1"},  {"map('noweapons')", "2"},
        {"map('teleporters')", "1"},     {"map('botnodes')", "15"},
    };
    // Names match exactly, so 'Name', 'name ' with a trailing space and 'exists' answer false. A
    // mismatch does not end the loop, and the expression is printed with it.
    for (const auto& c : cases) EXPECT_EQ(eval(c.expr), c.value) << c.expr;
    // The fixture's own TearDown does not reset these fields, so the test does. EXPECT_EQ lets the
    // test go on after a mismatch, so this also runs when a case fails.
    map_back_scr_tilesize = map_back_scr_tile = map_back_scr_tile_old = 0;
    map_back_scr_x = map_back_scr_y = map_back_scr_x_old = map_back_scr_y_old = map_storm_x = map_storm_y = 0;
    map_back.clear();
    map_back_old.clear();
    map_back_color[0] = map_back_color[1] = map_back_color[2] = 0;
    map_mission_vips = map_mission_hostages = map_mission_bombspots = map_mission_ctfflags = 0;
    map_mission_dompoints = map_nobuying = map_noweapons = map_teleporters = map_botnodes = 0;
}

TEST_F(ScriptMap, TileAnswersForEveryTileInTheMapAndFalseOutsideIt) {
    // Four columns by three rows: x runs from 0 to 3 and y from 0 to 2, so the cases with x = -1,
    // x = 4 and y = 3 sit just outside each edge they test.
    draw_grid({".o#~", "....", "...."});
    map_tls_grow(10);
    map_tls_c = 9;
    map_tls_mode[7] = 2;
    map_tls_height[7] = 40;
    // Frame 7 links the tile to the two table entries above, so (1, 0) answers property 2 and
    // height 40 and counts as an obstacle.
    map(1, 0) = 7;
    // A modifier of 3 means three quarter turns, 270 degrees. The next one, 4, leaves rotation at
    // 0 and gives brightness 10. With 3, brightness answers false, but on a tile with no modifier
    // it answers 0.
    map_modifier(0, 1) = 3;
    map_modifier(1, 1) = 4;
    // The 8 beside the flag still counts as brightness, 20, while frame 13 in the extra data must
    // read as blend 5.
    map_modifier(2, 1) = 64 + 8;  // a frame in the extra data: blend
    map_data(2, 1) = std::make_shared<Tmap_d>();
    map_data(2, 1)->frame = 13;
    map_modifier(3, 1) = 128;  // a colour in the extra data
    map_data(3, 1) = std::make_shared<Tmap_d>();
    map_data(3, 1)->r = 10;
    map_data(3, 1)->g = 20;
    map_data(3, 1)->b = 30;
    // 200 is 128 + 64 + 8, so the flags promise extra data that was not created for this tile. The
    // lookup must answer false for 'color'.
    map_modifier(0, 2) = 200;  // a colour flag without extra data
    place_entity(5, 1, 2);
    // No entity is placed here, so 'entity' must answer 0 although the grid cell is marked. At (1,
    // 2) it answers the type, 5.
    map_entity(2, 2) = 1;  // only a zone covers it
    // This record makes 'originalframe' answer 6 at (3, 2). A tile without a record answers its
    // current frame, as (1, 0) does with 7.
    auto changed = std::make_shared<Tcustomtile>();
    changed->x = 3;
    changed->y = 2;
    changed->oldvalue = 6;
    Tcustomtile::list.add(changed);
    struct Case {
        const char* expr;
        const char* value;
    };
    const Case cases[] = {
        {"tile(-1, 0, 'frame')", "false"},
        {"tile(4, 0, 'frame')", "false"},
        {"tile(0, 3, 'frame')", "false"},
        {"tile(0, 0, 'exists')", "false"},
        {"tile(0, 0, 'Frame')", "false"},
        {"tile(1, 0, 'frame')", "7"},
        {"tile(1, 0, 'property')", "2"},
        {"tile(1, 0, 'height')", "40"},
        {"tile(0, 0, 'walkable')", "true"},
        {"tile(1, 0, 'walkable')", "false"},
        {"tile(1, 0, 'obstacle')", "true"},
        {"tile(2, 0, 'wall')", "true"},
        {"tile(2, 0, 'obstacle')", "false"},
        {"tile(3, 0, 'deadly')", "true"},
        {"tile(0, 1, 'rot')", "270"},
        {"tile(0, 1, 'brightness')", "false"},
        {"tile(1, 1, 'rot')", "0"},
        {"tile(1, 1, 'brightness')", "10"},
        {"tile(1, 1, 'blend')", "false"},
        {"tile(0, 0, 'rot')", "0"},
        {"tile(0, 0, 'blend')", "0"},
        {"tile(0, 0, 'color')", "0"},
        {"tile(0, 0, 'brightness')", "0"},
        {"tile(2, 1, 'blend')", "5"},
        {"tile(2, 1, 'brightness')", "20"},
        {"tile(3, 1, 'color').r .. tile(3, 1, 'color').g .. tile(3, 1, 'color').b", "102030"},
        {"tile(0, 2, 'color')", "false"},
        {"tile(1, 2, 'entity')", "5"},
        {"tile(2, 2, 'entity')", "0"},
        {"tile(0, 2, 'entity')", "0"},
        {"tile(3, 2, 'hascustomframe')", "true"},
        {"tile(3, 2, 'originalframe')", "6"},
        {"tile(2, 2, 'hascustomframe')", "false"},
        {"tile(1, 0, 'originalframe')", "7"},
        {"tileproperty(7)", "2"},
        {"tileproperty(-1)", "0"},
        {"tileproperty(10)", "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(eval(c.expr), c.value) << c.expr;
}

TEST_F(ScriptMap, EntityValuesListsAndTheAiState) {
    draw_grid(std::vector<std::string>(12, std::string(12, '.')));
    TeRef a = place_entity(3, 3, 7);
    a->name = u"hostage spot";
    a->trigger = u"door";
    // Scripts see the state as a boolean, so 2 must come back as true.
    a->state = 2;
    // 'int9' reads this slot, and 'int10' is no known name and answers false. An unset string such
    // as 'str1' answers empty text instead.
    a->ints[9] = -4;
    a->strs[0] = u"text";
    place_entity(5, 10, 2)->ai = 1;
    place_entity(250, 11, 11);  // a type outside the type table
    struct Case {
        const char* expr;
        const char* value;
    };
    const Case cases[] = {
        {"entity(3, 7, 'exists')", "true"},
        {"entity(3, 7, 'type')", "3"},
        {"entity(3, 7, 'typename')", "Info_Hostage"},
        {"entity(3, 7, 'name')", "hostage spot"},
        {"entity(3, 7, 'trigger')", "door"},
        {"entity(3, 7, 'state')", "true"},
        {"entity(3, 7, 'int9')", "-4"},
        {"entity(3, 7, 'int10')", "false"},
        {"entity(3, 7, 'str0')", "text"},
        {"entity(3, 7, 'str1')", ""},
        {"entity(3, 7, 'Type')", "false"},
        {"entity(4, 7, 'exists')", "false"},
        {"entity(11, 11, 'typename')", "false"},
        {"entity(10, 2, 'aistate')", "1"},
    };
    for (const auto& c : cases) EXPECT_EQ(eval(c.expr), c.value) << c.expr;

    // pairs() has no fixed order, so the keys are sorted before joining. The sort is textual,
    // which puts "10|2" ahead of "3|7".
    run("l = entitylist() keys = {} for k, v in pairs(l) do keys[#keys + 1] = k .. '=' .. v.x .. ',' .. v.y end"
        " table.sort(keys) all = table.concat(keys, ' ')");
    EXPECT_EQ(eval("all"), "10|2=10,2 11|11=11,11 3|7=3,7");
    EXPECT_EQ(eval("next(entitylist(42))"), "nil");
    run("l = entitylist(5) n = 0 for k in pairs(l) do n = n + 1 end");
    EXPECT_EQ(eval("n .. ' ' .. l['10|2'].x"), "1 10");

    // Only one entity has type 5, so the random choice is fixed and two separate calls can supply
    // x and y.
    EXPECT_EQ(eval("select(1, randomentity(5)) .. ',' .. select(2, randomentity(5))"), "10,2");
    EXPECT_EQ(eval("select(1, randomentity(5, 1, 0)) .. ',' .. select(2, randomentity(5, 1, 0))"), "10,2");
    // The entity was placed with ai 1: a second argument of 1 finds it, 0 does not. No match gives
    // -100,-100 rather than nil.
    EXPECT_EQ(eval("select(1, randomentity(5, 0)) .. ',' .. select(2, randomentity(5, 0))"), "-100,-100");
    EXPECT_EQ(eval("select(1, randomentity(42)) .. ',' .. select(2, randomentity(42))"), "-100,-100");

    // The second call names a tile without an entity. It must neither raise an error nor create
    // one, so (4, 7) still answers false.
    run("setentityaistate(3, 7, 9) setentityaistate(4, 7, 9)");
    EXPECT_EQ(eval("entity(3, 7, 'aistate')"), "9");
    EXPECT_EQ(eval("entity(4, 7, 'aistate')"), "false");
}

}  // namespace
}  // namespace zk::test
