/*
 * Checks two things: that a round start rebuilds entities, items and objects from the map's data,
 * and that the random spawn tiles are found by a flood fill. The reset tests fill the weapon,
 * object and NPC tables by hand, because the placed things take ammo and health from them, then
 * run map_reset and read the global lists. The spawn tests prepare a map first, then call
 * rspawns_create to build the list from which rspawn_setrandom draws. The tables are global, so
 * teardown empties them again.
 */
#include "objects/dynobject.h"
#include "objects/item.h"
#include "objects/weapons.h"
#include "world/mapreset.h"
#include "world/trigger.h"
#include "world_fixture.h"

namespace zk::worldtest {
namespace {

class worldMapReset : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        e_server = 1;
        weapon_name = Array<String>(100);
        weapon_slot = Array<int>(100);
        weapon_ammo = Array<int>(100);
        weapon_ammoin = Array<int>(100);
        weapon_name[5] = u"Pistol";
        weapon_slot[5] = 2;
        weapon_ammo[5] = 40;
        weapon_ammoin[5] = 12;
        weapon_name[52] = u"Grenade";
        weapon_slot[52] = 4;
        weapon_ammo[52] = 3;
        weapon_ammoin[52] = 1;
        do_name = Array<String>(20);
        do_iname = Array<String>(20);
        do_type = Array<int>(20);
        do_health = Array<int>(20);
        do_name[1] = u"Barricade";
        do_iname[1] = u"barricade";
        do_type[1] = 1;
        do_health[1] = 300;
        npc_hp = Array<int>(10);
        npc_hp[2] = 30;
        npc_hp[3] = 20;
    }
    void TearDown() override {
        e_server = 0;
        // The list holds pointers because a braced list of arrays would hold copies, and the
        // assignment must reach the globals themselves.
        for (auto* a : {&weapon_slot, &weapon_ammo, &weapon_ammoin, &do_type, &do_health, &npc_hp}) *a = Array<int>();
        weapon_name = Array<String>();
        do_name = Array<String>();
        do_iname = Array<String>();
        WorldTest::TearDown();
    }
};

TEST_F(worldMapReset, RoundStartRebuildsTheEntitiesAndPlacesWhatTheyDescribe) {
    ASSERT_EQ(load("fx_round"), 1);
    map_reset();
    // The start trigger opened the door and switched the second item spot off.
    EXPECT_EQ(Te::get(2, 1)->state, 1);
    EXPECT_EQ(Te::get(4, 1)->state, 1);
    EXPECT_EQ(Tee::list.size(), 2u);

    ASSERT_EQ(Titem::list.size(), 2u);
    auto pistol = Titem::list.first();
    EXPECT_EQ(pistol->typ, 5);
    EXPECT_EQ(pistol->x, 3);
    EXPECT_EQ(pistol->ammoin, 12);
    EXPECT_EQ(pistol->ammo, 40);
    EXPECT_GE(pistol->rot, 1);
    EXPECT_LE(pistol->rot, 360);
    auto grenade = Titem::list.last();
    EXPECT_EQ(grenade->typ, 52);
    EXPECT_EQ(grenade->ammoin, 1);
    // The table gives weapon 52 three spare rounds, but the placed item has none; only its loaded
    // count of 1 comes from the table.
    EXPECT_EQ(grenade->ammo, 0);

    std::vector<TdoRef> objects(Tdo::list.begin(), Tdo::list.end());
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[0]->typ, 1);
    EXPECT_EQ(objects[0]->x, 32);
    EXPECT_EQ(objects[0]->y, 96);
    EXPECT_EQ(objects[0]->rot, 90);
    EXPECT_EQ(objects[0]->team, 1);
    EXPECT_EQ(objects[0]->health, 300);
    EXPECT_EQ(objects[0]->entity, (std::array<int, 3>{1, 1, 3}));
    EXPECT_EQ(objects[1]->typ, 30);
    // Objects use pixels where items use tiles: this one stands in the centre of column 3, at 112.
    // Its health of 30 is npc_hp[2], matching the 2 in its player field.
    EXPECT_EQ(objects[1]->x, 3 * 32 + 16);
    EXPECT_EQ(objects[1]->m_rot, 45);
    EXPECT_EQ(objects[1]->player, 2);
    EXPECT_EQ(objects[1]->health, 30);
    EXPECT_EQ(objects[2]->health, 77);
    EXPECT_EQ(objects[2]->entity, (std::array<int, 3>{1, 4, 3}));
    EXPECT_EQ(map_mode(1, 3), 6);  // the building's tile

    // What the round changes, the next round start puts back.
    Tee::run(6, 3, 1, 0, 1, 0, 0);
    Tee::run(7, 3, 1, 0, 1, 0, 0);
    auto delay = Te::add();
    // A pending timer makes the last check of this test mean something: the reset has to drop the
    // added entity and the timer too.
    delay->typ = 94;
    delay->timer = Ttimer::set(0);
    EXPECT_EQ(Te::get(6, 3), nullptr);
    map_reset();
    EXPECT_EQ(Te::list.size(), Te::clist.size());
    ASSERT_NE(Te::get(6, 3), nullptr);
    EXPECT_EQ(Te::get(6, 3)->ints[1], 50);
    EXPECT_EQ(Te::get(7, 3)->state, 0);
    EXPECT_EQ(Tee::list.size(), 2u);
    EXPECT_EQ(Titem::list.size(), 2u);
    EXPECT_TRUE(Ttimer::list.empty());
}

class worldSpawnArea : public WorldTest {};

TEST_F(worldSpawnArea, FloodFillOverRoomTeleporterAndRegions) {
    ASSERT_EQ(load("fx_spawn"), 1);
    Tmap_a::rspawns_create();
    std::vector<std::pair<int, int>> got;
    for (const auto& n : Tmap_a::rspawns) got.emplace_back(n.x, n.y);
    // The order matches a breadth-first walk that tries up, left, right, down: from (8, 5) come
    // (8, 4), (7, 5), (9, 5), (8, 6), and the corners follow.
    const std::vector<std::pair<int, int>> want = {
        {1, 1}, {1, 1}, {2, 1}, {1, 2}, {2, 2},                   // the room, its spawn tile twice
        {8, 5},                                                   // through the teleporter
        {8, 4}, {7, 5}, {9, 5}, {8, 6}, {7, 4}, {9, 4}, {7, 6}, {9, 6},  // the second region
    };
    EXPECT_EQ(got, want);
    EXPECT_EQ(map_temp(4, 1), 0);  // behind the obstacle
    EXPECT_EQ(map_temp(11, 7), 0);
}

TEST_F(worldSpawnArea, ClosedRoomOfFourTiles) {
    map_createblank(8, 8, u"fx_tiles.png", 0);
    for (int x = 0; x <= map_xsize; ++x)
        for (int y = 0; y <= map_ysize; ++y) map(x, y) = (x >= 3 && x <= 4 && y >= 3 && y <= 4) ? 0 : 1;
    auto spawn = Te::add();
    spawn->x = 4;
    spawn->y = 4;
    // The loops above wrote only tile numbers; the update derives the modes from them, so it has
    // to run before the fill.
    map_update(1, 0, 1, -1, -1, -1, -1);
    Tmap_a::rspawns_create();
    ASSERT_EQ(Tmap_a::rspawns.size(), 4u);
    EXPECT_EQ(Tmap_a::rspawns[0].x, 4);
    EXPECT_EQ(Tmap_a::rspawns[0].y, 4);

    Tpl p;
    // A position of -1 divides to tile 0, outside the room, so a call that left the player alone
    // would fail below. A drawn tile 3 gives 3 * 32 + 16 = 112, whose remainder by 32 is 16.
    p.x = p.y = -1;
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(Tmap_a::rspawn_setrandom(p), 1);
        int tx = static_cast<int>(p.x) / 32, ty = static_cast<int>(p.y) / 32;
        EXPECT_TRUE(tx >= 3 && tx <= 4 && ty >= 3 && ty <= 4);
        EXPECT_EQ(static_cast<int>(p.x) % 32, 16);
    }

    // Walls built on the whole area later: no tile to draw, the player stays.
    for (const auto& n : Tmap_a::rspawns) map(n.x, n.y) = 1;
    // The spawn list still holds its four tiles, so the draw must look at the present state of
    // each one.
    map_update(1, 0, 1, -1, -1, -1, -1);
    p.x = 5;
    p.y = 6;
    auto out = lines_of([&] { EXPECT_EQ(Tmap_a::rspawn_setrandom(p), 0); });
    EXPECT_EQ(out, std::vector<std::string>{"FATAL ERROR: no free random spawnpoints found!"});
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.y, 6);

    Tmap_a::rspawns.clear();
    out = lines_of([&] { EXPECT_EQ(Tmap_a::rspawn_setrandom(p), 0); });
    EXPECT_EQ(out.size(), 1u);
}

}  // namespace
}  // namespace zk::worldtest
