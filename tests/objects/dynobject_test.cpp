// Dynamic objects: the type table, ids, spawning and its message, the
// console words, and the look-ups and tile rules.
#include "do_fixture.h"

#include "client/gui/hud.h"

#include "console/con.h"
#include "core/constants.h"
#include "game/round.h"
#include "objects/image.h"
#include "objects/tween.h"

namespace zk::gametest {
namespace {

// Exercises the dynamic-object registry from the type table up to script moves and placement
// rules. Tests start from the DoTest grid, ten by ten tiles with one wall at (0, 9), and create
// objects through console lines or direct Tdo calls. They then check the object list, the
// look-ups, and the bytes or lines that came out. The type table and the set_ values are global,
// so a test may change them freely only because SetUp rebuilds the table and resets the main
// settings. A bare sent(a) discards the messages queued so far, so that the next comparison sees
// one action alone.
class objectsDo : public DoTest {};

TEST_F(objectsDo, TypeTable) {
    // Here upgrade is the progress needed and next is the type the object then turns into. Walls
    // run 1, 3, 4, 5, turrets 8, 11, 12, and supplies 9, 15; a row with 0 in both columns ends its
    // chain.
    struct Row {
        int id;
        const char16_t* name;
        int cls, price, health, killmoney, limit, upgrade, next;
    } rows[] = {
        {1, u"Barricade", 1, 300, 150, 50, 1000, 2, 3},       {2, u"Barbed Wire", 1, 500, 300, 0, 1000, 0, 0},
        {5, u"Wall III", 1, 3000, 2000, 300, 1000, 0, 0},     {7, u"Dispenser", 1, 5000, 1000, 1500, 1, 0, 0},
        {8, u"Turret", 1, 5000, 500, 1000, 1, 75, 11},        {9, u"Supply", 1, 5000, 1000, 1000, 1, 200, 15},
        {10, u"Construction Site", 1, 20000, 100, 0, 1, 0, 0}, {11, u"Dual Turret", 1, 20000, 750, 1000, 1, 100, 12},
        {15, u"Super Supply", 1, 20000, 1500, 1000, 1, 0, 0}, {14, u"Teleporter Exit", 1, 3000, 500, 500, 1, 0, 0},
        {21, u"Laser Mine", 2, 0, 1, 0, 50, 0, 0},            {23, u"Blue Portal", 2, 0, 1000000, 0, 1, 0, 0},
        {30, u"NPC", 3, 0, 10, 0, 0, 0, 0},                   {40, u"Image", 4, 0, 0, 0, 0, 0, 0},
        {3, u"Wall I", 1, 1000, 500, 100, 1000, 10, 4},       {4, u"Wall II", 1, 2000, 1000, 200, 1000, 10, 5},
        {6, u"Gate Field", 1, 1500, 1000, 0, 5, 0, 0},        {12, u"Triple Turret", 1, 20000, 1000, 1000, 1, 0, 0},
        {13, u"Teleporter Entrance", 1, 3000, 500, 500, 1, 0, 0}, {20, u"Mine", 2, 0, 50, 0, 1000, 0, 0},
        {22, u"Orange Portal", 2, 0, 1000000, 0, 1, 0, 0},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(do_name[r.id], r.name) << r.id;
        EXPECT_EQ(do_iname[r.id], r.name) << r.id;
        EXPECT_EQ(do_type[r.id], r.cls) << r.id;
        EXPECT_EQ(do_price[r.id], r.price) << r.id;
        EXPECT_EQ(do_health[r.id], r.health) << r.id;
        EXPECT_EQ(do_killmoney[r.id], r.killmoney) << r.id;
        EXPECT_EQ(do_limit[r.id], r.limit) << r.id;
        EXPECT_EQ(do_upgrade[r.id], r.upgrade) << r.id;
        EXPECT_EQ(do_upgrade2[r.id], r.next) << r.id;
    }
    // Ids in the gaps keep an empty name. ConsoleRefusals relies on this: 16 is such an id and
    // spawning it is refused.
    for (int t : {0, 16, 19, 24, 29, 31, 39, 41, 49}) EXPECT_TRUE(do_name[t].empty()) << t;
    EXPECT_EQ(do_name.size(), 50);
    // Indexed by the NPC's kind, not by object type; kind 3 has 20 health, as
    // SpawnedCharactersAndImages sees on a spawned one.
    EXPECT_EQ(npc_hp.vec(), (std::vector<int>{0, 150, 30, 20, 200, 100, 0, 0, 0, 0}));
    // Display names keep the language loaded when the table was built.
    l[408] = u"Geschuetz";
    do_setup();
    EXPECT_EQ(do_name[8], u"Geschuetz");
    EXPECT_EQ(do_iname[8], u"Turret");
    // The search ignores case and accepts both the display name and the built-in one, so console
    // lines written with the built-in names keep working in another language.
    EXPECT_EQ(do_find(u"geschuetz"), 8);
    EXPECT_EQ(do_find(u"TURRET"), 8);
    // An empty name finds type 0, whose own name is empty, while an unknown name gives -1. Callers
    // must tell the two apart, since 0 is not a failure here.
    EXPECT_EQ(do_find(u""), 0);
    EXPECT_EQ(do_find(u"nosuch"), -1);
}

TEST_F(objectsDo, SpawnTellsEveryJoinedPlayer) {
    auto a = player(1, true), idle = player(2, true);
    // With net_mode 0 this player does not count as joined, so the broadcast has to skip him.
    idle->net_mode = 0;
    run("spawnobject 8 5 6 360 0 1 0");
    ASSERT_EQ(Tdo::list.size(), 1u);
    auto t = Tdo::list.first();
    // After the id and the two-byte object id come type, x, y, turn, mode, side and owner. Tile
    // (5, 6) travels as its pixel corner (160, 192), hence A0 00 and C0 00, and a turn of 360
    // wraps to 0.
    EXPECT_EQ(sent(a), msg_id(49, t->id, {0x08, 0xA0, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00}));
    EXPECT_TRUE(sent(idle).empty());
    EXPECT_EQ(t->health, 500);
    EXPECT_EQ(map_mode(5, 6), 1);  // a turret makes its tile solid

    // A turn is sent as a 16-bit fraction of a full circle. -90 wraps to 270, and 270 / 360 *
    // 65536 is 49152, or C000, with the low byte first at offset 8.
    run("spawnobject 1 1 1 -90 0 1 0");
    Bytes b = sent(a);
    ASSERT_EQ(b.size(), 13u);
    EXPECT_EQ(b[8], 0x00);
    EXPECT_EQ(b[9], 0xC0);

    // Laser mines point their beam the way they are turned.
    struct Case {
        // The stored turn is a direction code from 0 to 3, not degrees, yet the message scales it
        // as if it were degrees: code 2 gives 2 * 65536 / 360, cut to 364. Changing either side
        // alone would alter what clients receive.
        int rot, code, wire;
    } cases[] = {{0, 2, 364}, {90, 3, 546}, {180, 0, 0}, {270, 1, 182}};
    int x = 0;
    for (const auto& c : cases) {
        run("spawnobject 21 " + std::to_string(x++) + " 3 " + std::to_string(c.rot) + " 0 1 0");
        auto m = Tdo::list.last();
        EXPECT_EQ(m->rot, c.code) << c.rot;
        EXPECT_EQ(m->mode, 1);
        EXPECT_EQ(m->target, -1);
        b = sent(a);
        ASSERT_EQ(b.size(), 13u);
        EXPECT_EQ(b[8] | b[9] << 8, c.wire) << c.rot;
    }
}

TEST_F(objectsDo, LowestFreeIdAndExplicitIds) {
    auto a = player(1, true);
    for (int i = 0; i < 3; ++i) run("spawnobject 3 " + std::to_string(i) + " 1 0 0 1 0");
    sent(a);
    run("killobject 2");
    EXPECT_EQ(sent(a), msg_id(35, 2, {}));
    EXPECT_EQ(Tdo::get(2), nullptr);
    run("spawnobject 3 5 5 0 0 1 0");
    // The freed id 2 is handed out again before 4, but the new object goes to the end of the list.
    // List order is therefore creation order, not id order.
    EXPECT_EQ(Tdo::list.last()->id, 2);
    EXPECT_EQ(Tdo::getnextfreeid(), 4);

    // An explicit id replaces whatever holds it, box and all.
    auto npc = Tdo::spawn(7, 30, 100, 100, 0, 0, 0, 1, 0);
    // The NPC brings a collision box into Tdoc::list. The wall that takes over id 7 has none, so
    // the box list must be empty after the replacement.
    EXPECT_EQ(Tdoc::list.size(), 1u);
    auto wall = Tdo::spawn(7, 3, 64, 64, 0, 0, 1, 0, 0);
    EXPECT_FALSE(npc->alive());
    EXPECT_TRUE(Tdoc::list.empty());
    EXPECT_EQ(Tdo::get(7), wall);
    EXPECT_EQ(Tdo::list.size(), 4u);
    // Explicit ids of 0 and 65536 are refused with a null result; messages carry the id in two
    // bytes, which 65536 would not fit.
    EXPECT_EQ(Tdo::add(0, 3, 0, 0), nullptr);
    EXPECT_EQ(Tdo::add(65536, 3, 0, 0), nullptr);

    // The index follows a list emptied behind its back.
    Tdo::list.clear();
    EXPECT_EQ(Tdo::get(2), nullptr);
    EXPECT_EQ(Tdo::getnextfreeid(), 1);
}

TEST_F(objectsDo, NoFreeIdRefusesTheObjectAndGoesOn) {
    // Images fill every id because they need no tile, so the small grid does not limit how many
    // can exist.
    for (int i = 1; i <= kDoMaxId; ++i) ASSERT_TRUE(Tdo::add(-1, 40, 0, 0));
    EXPECT_EQ(Tdo::getnextfreeid(), -1);
    auto lines = printed([] {
        EXPECT_EQ(Tdo::add(-1, 40, 0, 0), nullptr);
        // Both console words must survive a null object from the failed add; the unchanged list
        // size below shows that neither left anything behind.
        run("spawnnpc 1 2 2 0");
        run("spawnobject 3 2 2 0 0 1 0");
    });
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "CRITICAL ERROR: Tdo.add - unable to get free id (too many dynamic objects)");
    EXPECT_EQ(lines[1],
              "REASON: Game created too many dynamic objects (images,npcs,buildings,mines,...). Check the "
              "map/script.");
    EXPECT_EQ(Tdo::list.size(), static_cast<size_t>(kDoMaxId));
    // Freeing one id in the middle makes it the only free one, so the search has to find 40000
    // rather than stop at the end of the range.
    Tdo::free(40000, -1);
    EXPECT_EQ(Tdo::getnextfreeid(), 40000);
    EXPECT_EQ(Tdo::spawn(-1, 30, 50, 50, 0, 0, 0, 2, 0)->id, 40000);
}

TEST_F(objectsDo, ConsoleRefusals) {
    auto lines = printed([] {
        run("spawnobject 16 1 1 0 0 0 0");
        run("spawnobject -1 1 1 0 0 0 0");
        run("mp_building_limit nosuch 3");
        run("spawnobject 3 0 9 0 0 1 0");   // a wall tile: silent
        run("spawnobject 3 10 1 0 0 1 0");  // off the map: silent
        run("mp_building_price");           // type 0, whose name is empty: silent
        run("mp_building_health \"\" 5");
    });
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "ERROR: spawnobject - object type 16 does not exist!");
    EXPECT_EQ(lines[1], "ERROR: spawnobject - object type -1 does not exist!");
    EXPECT_EQ(lines[2], "ERROR: building 'nosuch' does not exist!");
    EXPECT_TRUE(Tdo::list.empty());

    // With debug on, the refusals that were silent above each print a line. The barbed wire placed
    // first occupies tile (1, 1), so the mine sent there is refused although it is of another
    // class.
    set_debug = 1;
    run("spawnobject 2 1 1 0 0 1 0");
    lines = printed([] {
        run("spawnobject 3 0 9 0 0 1 0");
        run("spawnobject 3 10 1 0 0 1 0");
        run("spawnobject 20 1 1 0 0 1 0");
        run("spawnnpc 1 0 9 0");
        run("spawnnpc 1 -1 0 0");
    });
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "ERROR: spawnobject - wrong tile properties!");
    EXPECT_EQ(lines[1], "ERROR: spawnobject - position is out of map bounds!");
    EXPECT_EQ(lines[2], "ERROR: spawnobject - there already is an object!");
    EXPECT_EQ(lines[3], "ERROR: spawnnpc - wrong tile properties!");
    EXPECT_EQ(lines[4], "ERROR: spawnnpc - position is out of map bounds!");
    EXPECT_EQ(Tdo::list.size(), 1u);

    // Not hosting: nothing at all.
    e_server = 0;
    run("spawnobject 3 2 2 0 0 1 0");
    EXPECT_EQ(Tdo::list.size(), 1u);
}

TEST_F(objectsDo, AClientsOwnSupplyComesWithAHintWhileAutomaticHelpIsOn) {
    auto me = player(1), other = player(1);
    e_server = 0;
    e_player = me;
    // (automatic help, builder) -> the hint shown
    struct Case {
        int help;
        std::shared_ptr<Tpl> builder;
        bool hint;
    } cases[] = {{1, me, true}, {0, me, false}, {1, other, false}};
    // The id also serves as the tile's y, so the cases never share an id or a tile.
    int id = 1;
    for (const auto& c : cases) {
        // Hints stay in the list until freed, so without this the first case's hint would be
        // counted in the later ones.
        Thud_msg::freeall();
        set_autohelp = static_cast<uint8_t>(c.help);
        ASSERT_TRUE(Tdo::inibuilding(id, c.builder->id, 9, 0, id, 1));
        ASSERT_EQ(Thud_msg::list.size(), c.hint ? 1u : 0u) << c.help;
        if (c.hint) {
            EXPECT_EQ(Thud_msg::list.front()->txt[0], u"You built a supply! You can use it with [use-key]!");
        }
        ++id;
    }
    // Another building says nothing.
    Thud_msg::freeall();
    set_autohelp = 1;
    Tdo::inibuilding(id, me->id, 8, 0, id, 1);
    EXPECT_TRUE(Thud_msg::list.empty());
    set_autohelp = 0;
}

TEST_F(objectsDo, SpawnedCharactersAndImages) {
    run("spawnnpc 3 2 4 45");
    run("spawnnpc 12 3 4 0");  // a kind outside the table keeps the type's health
    run("spawnobject 40 -500 7 0 0 0 0");
    auto snark = Tdo::get(1), odd = Tdo::get(2), img = Tdo::get(3);
    // An NPC stands in the middle of its tile: 2 * 32 + 16 is 80 and 4 * 32 + 16 is 144. Its
    // player field holds the kind, here 3, and not an owner.
    EXPECT_EQ(snark->x, 80);
    EXPECT_EQ(snark->y, 144);
    EXPECT_EQ(snark->player, 3);
    EXPECT_EQ(snark->health, 20);
    EXPECT_EQ(snark->m_rot, 45);
    ASSERT_TRUE(snark->col);
    EXPECT_EQ(snark->col->xo, -16);
    EXPECT_EQ(odd->health, 10);
    // Images take pixel positions and skip the map bounds, so -500 is kept as given.
    EXPECT_EQ(img->x, -500);
    EXPECT_EQ(img->health, 0);
    EXPECT_EQ(img->color, (std::array<int, 3>{255, 255, 255}));
    EXPECT_FALSE(img->col);
    // Neither stands on a tile corner.
    EXPECT_EQ(Tdo::getatpos(2, 4, -1), nullptr);
    // A turn that is not a number is stored as 0 instead of spreading into later arithmetic.
    auto non_finite = Tdo::spawn(-1, 30, 10, 10, std::numeric_limits<float>::quiet_NaN(), 0, 0, 1, 0);
    EXPECT_EQ(non_finite->rot, 0);
}

TEST_F(objectsDo, BuildingValueWords) {
    auto w1 = building(3, 1, 1), w2 = building(3, 2, 1), w4 = building(4, 3, 1);
    w2->health = 50;
    // Lowering the full health to 100 cuts w1 from 500 to 100, but leaves w2 at 50 because it is
    // already below; it is a cap, not a rescale. The other wall type is untouched.
    run("mp_building_health \"wall i\" 100");
    EXPECT_EQ(do_health[3], 100);
    EXPECT_EQ(w1->health, 100);
    EXPECT_EQ(w2->health, 50);
    EXPECT_EQ(w4->health, 1000);
    run("mp_building_price Turret 9000");
    run("mp_building_limit SUPPLY 3");
    EXPECT_EQ(do_price[8], 9000);
    EXPECT_EQ(do_limit[9], 3);
    // A full health of 0 leaves no percentage to tell.
    run("mp_building_health \"wall i\" 0");
    EXPECT_EQ(w2->health, 0);
    EXPECT_EQ(w2->hpupnetvalue(), 0);
}

TEST_F(objectsDo, StateByte) {
    // Below full health the byte is the percentage rounded down, and progress is ignored: 499 of
    // 500 gives 99 even with upgrade 9. At full health progress adds up to 100 more, so 30 of 75
    // on a turret gives 140. Negative progress counts as none, and a type without an upgrade stays
    // at 100. A type whose full health is 0 gives 0.
    struct Case {
        int typ, health, upgrade, want;
    } cases[] = {
        {3, 425, 0, 85},   {3, 499, 9, 99},  {3, 500, 0, 100}, {3, 500, 5, 150}, {3, 500, 12, 200},
        {3, 500, -3, 100}, {3, -20, 0, 0},   {2, 300, 7, 100}, {8, 500, 30, 140}, {40, 10, 0, 0},
        {30, 150, 0, 100}, {30, 5, 0, 50},
    };
    for (const auto& c : cases) {
        Tdo o;
        o.typ = c.typ;
        o.health = c.health;
        o.upgrade = c.upgrade;
        EXPECT_EQ(o.hpupnetvalue(), c.want) << c.typ << " " << c.health << " " << c.upgrade;
    }
    Tdo o;
    for (auto [h, want] : {std::pair{50, 50}, {150, 100}, {-5, 0}}) {
        o.health = h;
        EXPECT_EQ(o.healthpercent(), want);
    }
}

TEST_F(objectsDo, LookUps) {
    auto p1 = player(1), p2 = player(2);
    building(3, 2, 2, 1, p1->id);
    building(3, 4, 2, 2, p1->id);
    building(8, 5, 5, 1, p1->id);
    auto mine = Tdo::spawn(-1, 20, 64, 64, 0, 0, 2, p2->id, 0);
    // Wall and mine share this tile. The last argument picks the class, and -1 accepts any, giving
    // the wall that was spawned first.
    EXPECT_EQ(Tdo::getatpos(2, 2, -1)->typ, 3);
    EXPECT_EQ(Tdo::getatpos(2, 2, 1)->typ, 3);
    EXPECT_EQ(Tdo::getatpos(2, 2, 2), mine);
    EXPECT_EQ(Tdo::getatpos(2, 2, 3), nullptr);

    // The last argument is a side, with 0 counting both: the player owns a wall on each side, so 2
    // and then 1.
    EXPECT_EQ(Tdo::counttype(p1->id, 3, 0), 2);
    EXPECT_EQ(Tdo::counttype(p1->id, 3, 1), 1);
    EXPECT_EQ(Tdo::counttype(99, 3, 1), 0);

    building(10, 8, 8, 2);
    // Distances are in pixels and inclusive: a wall 32 away is missed with 31 and found with 32,
    // while -1 finds nothing even on the spot. Sides 1 and 2 filter, but 0 and 5 do not. The
    // construction site at (8, 8) also answers to type 7.
    struct Case {
        int typ, x, y, dist, team, want;
    } cases[] = {
        {3, 64, 64, 0, 0, 1},  {3, 64, 96, 31, 0, 0}, {3, 64, 96, 32, 1, 1},  {3, 64, 96, 32, 2, 0},
        {7, 256, 256, 0, 2, 1}, {7, 256, 256, 0, 1, 0}, {8, 160, 160, -1, 0, 0}, {8, 200, 200, 100, 5, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Tdo::sametypetoclose(c.typ, c.x, c.y, c.dist, c.team), c.want) << c.typ << " " << c.dist;

    // Sides: teams in team modes, owners otherwise.
    Tdo o;
    // The object's side and its owner's side differ on purpose, so each rule gives the opposite
    // answer for the two players.
    o.team = 2;
    o.player = p1->id;
    EXPECT_EQ(o.sameteam(p2), 1);
    EXPECT_EQ(o.sameteam(p1), 0);
    EXPECT_EQ(o.sameteam(nullptr), 0);
    set_sv_gamemode = {1, 1};
    EXPECT_EQ(o.sameteam(p2), 0);
    EXPECT_EQ(o.sameteam(p1), 1);
}

TEST_F(objectsDo, AScriptMovesABuildingToAnotherTile) {
    // Whether other kinds of objects exist changes nothing.
    for (bool image_too : {false, true}) {
        Tdo::freeall();
        if (image_too) image_create(u"gfx/x.png", 0, 0, 0, 0);
        auto wall = building(3, 7, 7);
        // The look-up by tile has to follow the move: pixel 160 is tile 5, so the wall must be
        // found at (5, 5), block a new spawn there and be gone from (7, 7).
        dimg_pos(wall->id, 160, 160, 0);
        EXPECT_EQ(Tdo::getatpos(5, 5, -1), wall) << image_too;
        EXPECT_EQ(Tdo::getatpos(7, 7, -1), nullptr) << image_too;
        set_debug = 1;
        EXPECT_EQ(printed([] { run("spawnobject 3 5 5 0 0 1 0"); }),
                  std::vector<std::string>{"ERROR: spawnobject - there already is an object!"});
        set_debug = 0;
    }
}

TEST_F(objectsDo, HugeScriptPositionsAreHeldWhereTheyEnter) {
    auto wall = building(3, 2, 2);
    auto img = Tdo::get(image_create(u"gfx/x.png", 0, 0, 0, 0));
    // Three ways in are held to this limit on both axes: setting a position, a tween step and
    // creating an image.
    const float limit = constants::kObjectMaxCoord;
    dimg_pos(wall->id, 1e30f, -1e30f, 0);
    EXPECT_EQ(wall->x, limit);
    EXPECT_EQ(wall->y, -limit);
    auto move = Ttween::addtween(img, TWEEN_MOVE);
    move->x = {0, -3e38f};
    move->y = {0, 3e38f};
    game_step_tweens();
    EXPECT_EQ(img->x, -limit);
    EXPECT_EQ(img->y, limit);
    EXPECT_EQ(Tdo::get(image_create(u"gfx/x.png", 0, 0, 1e30f, -1e30f))->x, limit);
    // The lowest int is written as a subtraction because 2147483648 does not fit an int literal.
    // Such a frame ends up as 0.
    dimg_frame(img->id, -2147483647 - 1);
    EXPECT_EQ(img->frame, 0);
    // Freeing and destroying them touches the tiles around in range.
    EXPECT_EQ(Tdo::free(img->id, -1), 1);
    Tdo::kill(wall->id, 0);
    EXPECT_FALSE(wall->alive());
}

TEST_F(objectsDo, TileRulesOfEntities) {
    test_entity(0, 1, 1);
    test_entity(50, 2, 1);
    test_entity(18, 5, 5, {3, 2, 0});
    test_entity(18, 1, 7, {2, 2, 1});
    test_entity(18, 7, 7, {0, 2, 0});
    map_update(1, 1, 1, -1, -1, -1, -1);
    // Markers are set by hand after map_update. No entity stands on either tile, so the number
    // alone decides: 7 forbids building and 1 allows it.
    map_entity(3, 1) = 7;
    map_entity(4, 1) = 1;  // a marker without an entity
    struct Case {
        int x, y, want;
    } cases[] = {{0, 0, 1}, {1, 1, 0}, {2, 1, 1}, {3, 1, 0}, {4, 1, 1}, {-1, 0, 0}, {10, 0, 0}, {9, 9, 1}};
    for (const auto& c : cases) EXPECT_EQ(Tdo::checkentity(c.x, c.y), c.want) << c.x << "," << c.y;

    // The first two ints are width and height in tiles from the entity's own tile, so 3 by 2 at
    // (5, 5) covers x 5 to 7 and y 5 to 6. A width of 0 covers nothing, not even its own tile. A
    // third int of 0 blocks modes 0 and 1, while 1 blocks mode 0 but lets mode 1 through.
    struct Area {
        int x, y, mode, want;
    } areas[] = {{5, 5, 0, 0}, {7, 6, 0, 0}, {8, 6, 0, 1}, {7, 7, 0, 1}, {5, 5, 1, 0},
                 {1, 7, 0, 0}, {2, 8, 1, 1}, {5, 5, 2, 1}, {7, 8, 0, 1}};
    for (const auto& a : areas) EXPECT_EQ(Tdo::checkareaentity(a.x, a.y, a.mode), a.want) << a.x << "," << a.y;
}

}  // namespace
}  // namespace zk::gametest
