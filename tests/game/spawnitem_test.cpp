// Spawning items: the ammunition rules, message 33 and the console word.
#include "game_fixture.h"

#include "console/parse.h"
#include "game/game.h"
#include "world/tiles.h"

namespace zk::gametest {
namespace {

// Checks how game_spawnitem turns a type, a tile and two amounts into an item in Titem::list and
// into message 33 for joined players, first by direct calls and then through the console parser.
// The stored item has its amounts limited by its type, while the message carries the amounts asked
// for, so the tests look at both. The map is set to 10 by 10 because the console word checks
// positions against that size. The last test sends the weapon damage words through the same
// parser.
class gameSpawnItem : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        map_xsize = map_ysize = 10;
    }
    void TearDown() override {
        map_xsize = map_ysize = 0;
        GameTest::TearDown();
    }
};

// A negative amount asks for the type's own value, and one that is too large is cut to the limit:
// for type 30, 12 and 500 give 12 and 90. Type 88 keeps its reserve of -1 by default, but a
// requested 5 comes out as 0, not -1.
TEST_F(gameSpawnItem, AmmunitionByType) {
    struct Case {
        int typ, ammoin, ammo, want_in, want_ammo;
    } cases[] = {
        {51, 5, -1, 1, 0},    // HE: one grenade whatever is asked
        {51, 0, 7, 1, 0},
        {30, -1, -1, 30, 90},  // AK-47: the table's amounts
        {30, 12, 500, 12, 90},
        {30, -4, -9, 30, 90},
        {55, -1, -1, 0, 0},    // the Bomb keeps its table values
        {89, 3, 3, 3, 0},      // Satchel Charge
        {88, -1, -1, 0, -1},   // Portal Gun: the table gives reserve -1
        {88, 5, 5, 0, 0},
    };
    for (const auto& c : cases) {
        // Emptied each round, so that first() is the item just made.
        Titem::freeall();
        game_spawnitem(c.typ, 1, 1, -1, 0, c.ammoin, c.ammo);
        ASSERT_EQ(Titem::list.size(), 1u) << c.typ;
        auto item = Titem::list.first();
        EXPECT_EQ(item->ammoin, c.want_in) << c.typ << " " << c.ammoin;
        EXPECT_EQ(item->ammo, c.want_ammo) << c.typ << " " << c.ammo;
        // The rotation is not an argument, so a range is checked instead of a value; 360 itself is
        // excluded.
        EXPECT_GE(item->rot, 0);
        EXPECT_LT(item->rot, 360);
        EXPECT_EQ(item->dropped, 0);
    }
}

TEST_F(gameSpawnItem, NoTypeNoItem) {
    auto joined = player(1, true);
    // INT32_MIN is worth keeping in the list, since negating it or subtracting 1 from it overflows
    // an int.
    for (int typ : {7, 120, 0, -3, 99, 100, INT32_MIN}) game_spawnitem(typ, 1, 1, -1, 0, -1, -1);
    EXPECT_TRUE(Titem::list.empty());
    EXPECT_TRUE(sent(joined).empty());
}

TEST_F(gameSpawnItem, Message33CarriesTheArgumentsPlusOne) {
    auto a = player(1, true), b = player(2, true);
    auto watcher = player(0, true);
    watcher->net_mode = 0;  // not joined yet
    // The id of -1 lets the server number the item, here 1. In the bytes the type is followed by
    // id, x, y and the two amounts, two bytes each with the low one first; an amount of -1 travels
    // as 0.
    game_spawnitem(30, 3, 4, -1, 1, -1, -1);
    const Bytes ak{0x21, 0x1E, 0x01, 0x00, 0x03, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(sent(a), ak);
    EXPECT_EQ(sent(b), ak);
    EXPECT_TRUE(sent(watcher).empty());
    EXPECT_EQ(Titem::list.first()->dropped, 1);

    // The amounts as asked (the client clamps them as the server did);
    // a negative one as the default, a huge one at the field's limit.
    game_spawnitem(51, 3, 4, -1, 0, 5, 0);
    EXPECT_EQ(sent(a), (Bytes{0x21, 51, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00, 0x06, 0x00, 0x01, 0x00}));
    // The id 9 is used as given. 70000 + 1 does not fit into 16 bits and would wrap to 4465, so
    // 65535 is sent instead.
    game_spawnitem(30, 3, 4, 9, 0, -7, 70000);
    EXPECT_EQ(sent(a), (Bytes{0x21, 0x1E, 0x09, 0x00, 0x03, 0x00, 0x04, 0x00, 0x00, 0x00, 0xFF, 0xFF}));
}

TEST_F(gameSpawnItem, ConsoleWord) {
    auto a = player(1, true);
    // Names are matched loosely: ak47 here and AK-47 in the damage test both find type 30. Amounts
    // left out are sent as 0, the default.
    parse(u"spawnitem ak47 3 4");
    EXPECT_EQ(sent(a), (Bytes{0x21, 0x1E, 0x01, 0x00, 0x03, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00}));
    parse(u"spawnitem he 3 4 5 0");
    auto bytes = sent(a);
    ASSERT_EQ(bytes.size(), 12u);
    // The last four bytes are the amounts, 5 + 1 and 0 + 1, although the grenade itself holds 1.
    EXPECT_EQ(Bytes(bytes.begin() + 8, bytes.end()), (Bytes{0x06, 0x00, 0x01, 0x00}));
    EXPECT_EQ(Titem::list.last()->ammoin, 1);

    struct Case {
        const char16_t* line;
        const char* error;
    } cases[] = {
        {u"spawnitem 7 1 1", "ERROR: spawnitem - item with type id 7 does not exist!"},
        {u"spawnitem nosuch 1 1", "ERROR: spawnitem - item with type id nosuch does not exist!"},
        {u"spawnitem 1 -1 0", "ERROR: spawnitem - position is out of map bounds!"},
        {u"spawnitem 1 0 11", "ERROR: spawnitem - position is out of map bounds!"},
    };
    // A refused line has to leave the list alone, so the count is taken before the loop.
    const size_t items = Titem::list.size();
    for (const auto& c : cases)
        EXPECT_EQ(printed([&] { parse(c.line); }), std::vector<std::string>{c.error}) << to_latin1(c.line);
    EXPECT_EQ(Titem::list.size(), items);
    // The map size itself is still accepted: 10 passes here, while 11 was refused above.
    parse(u"spawnitem 1 10 10");
    EXPECT_EQ(Titem::list.size(), items + 1);

    // Not while no game is hosted.
    e_server = 0;
    // This line printed an error while a game was hosted, so silence shows that the word now stops
    // before it reports on its arguments.
    EXPECT_TRUE(printed([] { parse(u"spawnitem 7 1 1"); }).empty());
}

TEST_F(gameSpawnItem, WeaponDamageWords) {
    struct Case {
        const char16_t* line;
        // The array the word writes to: the plain word, _z1 and _z2 have one each, indexed by item
        // type.
        const Array<int>* column;
        int typ, value;
    } cases[] = {
        {u"mp_wpndmg deagle 50", &weapon_damage, 3, 50},
        {u"mp_wpndmg_z1 \"Five-Seven\" 7", &weapon_damage_z1, 6, 7},
        {u"mp_wpndmg_z2 mac_10 9", &weapon_damage_z2, 23, 9},
        {u"mp_wpndmg AK-47 999999", &weapon_damage, 30, 100000},
    };
    for (const auto& c : cases) {
        parse(c.line);
        // 999999 comes out as 100000, the upper limit.
        EXPECT_EQ((*c.column)[c.typ], c.value) << to_latin1(c.line);
    }
    EXPECT_EQ(printed([] { parse(u"mp_wpndmg deagle -5"); }),
              std::vector<std::string>{"ERROR: wpndmg - negative damage values are not allowed!"});
    // The first case left 50 here, so the 0 shows that a negative value is reported and the entry
    // is still overwritten.
    EXPECT_EQ(weapon_damage[3], 0);
    EXPECT_EQ(printed([] { parse(u"mp_wpndmg nosuch 5"); }),
              std::vector<std::string>{"ERROR: wpndmg - weapon 'nosuch' does not exist!"});
    // An empty word names type 0, whose name is empty: no error.
    for (const char16_t* line : {u"mp_wpndmg", u"mp_wpndmg \"\" 5"})
        EXPECT_TRUE(printed([&] { parse(line); }).empty()) << to_latin1(line);
}

}  // namespace
}  // namespace zk::gametest
