/*
 * Checks the entity code on a blank 20 x 20 map: type tables, lookups, zones, random picks,
 * copying, list order and freeing. A second group loads a fixture map or calls setup() directly
 * and reads the effects from globals, such as the particle layers in Tp::l, the storm values and
 * the map_ flags. Entities, timers and particles sit in static lists, so the expected sizes depend
 * on what a test has added up to that point. Files and e_server have to be in place before the
 * load, which acts on them.
 */
#include "core/random.h"
#include "core/transfer.h"
#include "world/particles.h"
#include "world_fixture.h"

namespace zk::worldtest {
namespace {

class worldEntities : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // Twenty tiles each way means indexes 0 to 19.
        map_createblank(20, 20, u"fx_tiles.png", 0);
    }
    // Copies the references into a vector so that a test can compare the whole list order at once.
    std::vector<TeRef> all() { return {Te::list.begin(), Te::list.end()}; }
};

TEST_F(worldEntities, TypeTable) {
    EXPECT_EQ(e_name[0], u"Info_T");
    EXPECT_EQ(e_sn[53], u"FX");
    EXPECT_EQ(e_name[96], u"Trigger_If");
    EXPECT_EQ(e_name[7], u"");
    // Types without a name hold an empty string, as type 7 does. Counting the named ones catches a
    // row added or lost anywhere in the table.
    int used = 0;
    for (int i = 0; i < kEntityTypeCount; ++i) used += !e_name[i].empty();
    EXPECT_EQ(used, 52);
    EXPECT_EQ(e_area[0], 2);
    EXPECT_EQ(e_area[4], 1);
    EXPECT_EQ(e_area[5], 2);
    EXPECT_EQ(e_area[6], 0);
    EXPECT_EQ(e_hideInEditor[16], 1);
    EXPECT_EQ(e_hideInEditor[15], 0);
    EXPECT_EQ(e_rgb(1, 2), 255);
    EXPECT_EQ(e_rgb(35, 0), 128);
    EXPECT_EQ(e_rgb(52, 1), 200);
    EXPECT_EQ(e_rgb(7, 2), 0);
    EXPECT_EQ(e_rgb(99, 1), 255);
}

TEST_F(worldEntities, LookupsAndCounts) {
    auto first = entity(21, 3, 3);
    entity(22, 3, 3);
    entity(21, 4, 4);
    // Two entities share tile 3,3, and both lookups must return the one added first.
    EXPECT_EQ(Te::get(3, 3), first);
    EXPECT_EQ(Te::getbypos(3, 3), first);
    EXPECT_EQ(Te::get(9, 9), nullptr);
    // -1 counts all types: two of type 21 plus one of type 22.
    EXPECT_EQ(Te::count(-1), 3);
    EXPECT_EQ(Te::count(21), 2);
    EXPECT_EQ(Te::count(7), 0);
}

TEST_F(worldEntities, Zones) {
    entity(0, 10, 10);
    auto gate = entity(20, 5, 5);
    // The zone sizes come from different ints: this type uses the first pair, type 27 below uses
    // ints[2] and ints[3].
    gate->ints[0] = 0;
    gate->ints[1] = 3;
    auto hurt = entity(27, 15, 15);
    hurt->ints[2] = 2;
    hurt->ints[3] = -4;
    struct Case {
        int x, y, typ, in;
    };
    // The type 0 entity at 10,10 covers 8,12, two tiles off on both axes, but not 7,10, three
    // tiles off. The negative height of the type 27 entity does not reach down to 15,16. The last
    // three cases ask for types 150 and -3 and for type 1, of which no entity exists here.
    for (const Case& c : std::vector<Case>{{8, 12, 0, 1},
                                           {7, 10, 0, 0},
                                           {5, 7, 20, 1},
                                           {6, 5, 20, 0},
                                           {16, 15, 27, 1},
                                           {15, 16, 27, 0},
                                           {-1, 10, 0, 0},
                                           {10, 21, 0, 0},
                                           {10, 10, 150, 0},
                                           {10, 10, -3, 0},
                                           {15, 15, 1, 0}}) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " type " << c.typ);
        EXPECT_EQ(Te::inzone(c.x, c.y, c.typ), c.in);
    }
}

TEST_F(worldEntities, RandomPick) {
    // The second argument filters by ai and the third by ints[0]; -1 leaves a filter open. With no
    // match the result is null.
    EXPECT_EQ(Te::getrandom(0, -1, -1), nullptr);
    auto only = entity(0, 1, 1);
    // With one candidate, each repeated draw has to return it, whatever the random numbers are.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Te::getrandom(0, -1, -1), only);
    auto b = entity(5, 2, 2);
    b->ai = 3;
    b->ints[0] = 9;
    entity(5, 3, 3);
    EXPECT_EQ(Te::getrandom(5, 3, -1), b);
    EXPECT_EQ(Te::getrandom(5, -1, 9), b);
    EXPECT_EQ(Te::getrandom(5, 4, -1), nullptr);
}

TEST_F(worldEntities, CopyStartsFresh) {
    auto e = entity(33, 4, 5, u"lamp");
    // The fields that a copy resets get non-zero values first; otherwise a copy that took them
    // over would look the same as a fresh one.
    e->state = 1;
    e->ai = 7;
    e->age = 3;
    e->rot = 90;
    e->trigger = u"x";
    e->ints[9] = 4;
    e->strs[2] = u"s";
    e->res = std::make_shared<Tres>();
    auto c = Te::copy(*e);
    EXPECT_EQ(c->state, 0);
    EXPECT_EQ(c->ai, 0);
    EXPECT_EQ(c->age, 0);
    EXPECT_EQ(c->rot, 0);
    EXPECT_EQ(c->name, u"lamp");
    EXPECT_EQ(c->trigger, u"x");
    EXPECT_EQ(c->ints[9], 4);
    EXPECT_EQ(c->strs[2], u"s");
    // The resource is shared with the source: both point to the same Tres object.
    EXPECT_EQ(c->res, e->res);
    EXPECT_EQ(Te::list.size(), 1u);  // the copy is in no list
}

TEST_F(worldEntities, Arrange) {
    auto a = entity(1, 1, 1), b = entity(1, 2, 2), c = entity(1, 3, 3);
    // Each call works on the order left by the one before. -1 moves one place towards the front
    // and 1 one place towards the back, 0 goes to the very front and 2 to the very back. At either
    // end a further step changes nothing, and neither does an unknown value such as 5.
    a->arrange(-1);
    c->arrange(1);
    EXPECT_EQ(all(), (std::vector<TeRef>{a, b, c}));
    c->arrange(0);
    EXPECT_EQ(all(), (std::vector<TeRef>{c, a, b}));
    c->arrange(1);
    EXPECT_EQ(all(), (std::vector<TeRef>{a, c, b}));
    a->arrange(2);
    EXPECT_EQ(all(), (std::vector<TeRef>{c, b, a}));
    b->arrange(-1);
    EXPECT_EQ(all(), (std::vector<TeRef>{b, c, a}));
    b->arrange(5);
    EXPECT_EQ(all(), (std::vector<TeRef>{b, c, a}));
}

TEST_F(worldEntities, FreeingAnEntityOnATile) {
    entity(1, 1, 1);
    auto d = entity(94, 2, 2);
    d->timer = Ttimer::set(0);
    EXPECT_EQ(Ttimer::list.size(), 1u);
    // The result tells whether an entity was found, so the second call on the same tile gives 0.
    // The timer held by the entity goes with it, while the entity on 1,1 stays.
    EXPECT_EQ(Te::free(2, 2), 1);
    EXPECT_EQ(Te::free(2, 2), 0);
    EXPECT_EQ(Ttimer::list.size(), 0u);
    EXPECT_EQ(Te::count(-1), 1);
}

class worldEntitySetup : public WorldTest {};

TEST_F(worldEntitySetup, FixtureMapEntitiesAndTheirSetUp) {
    e_server = 1;
    folder().write("gfx/sprites/a.png", "sprite");
    folder().write("sys/server.cfg", "sv_rcon secret");
    ASSERT_EQ(load("fx_entities"), 1);
    // Two decals became particles and left both lists.
    EXPECT_EQ(Te::list.size(), 19u);
    EXPECT_EQ(Te::clist.size(), 19u);
    EXPECT_EQ(Te::count(24), 0);
    EXPECT_EQ(Tp::l[2].size(), 1u);  // on the floor
    ASSERT_EQ(Tp::l[5].size(), 1u);  // on the wall
    // The server fills one scratch particle: it holds the last decal.
    auto decal = Tp::l[5].first();
    EXPECT_EQ(decal->typ, 10);
    EXPECT_EQ(decal->frame, 4);
    // The middle of tile column 9, at 32 pixels per tile: 9 * 32 + 16 = 304.
    EXPECT_EQ(decal->x, 9 * 32 + 16);
    EXPECT_EQ(decal->y, 3 * 32 + 16);
    EXPECT_EQ(decal->r, 10);
    EXPECT_EQ(decal->b, 30);
    EXPECT_EQ(decal->rot, 45);
    EXPECT_FLOAT_EQ(decal->alpha, 0.5f);
    EXPECT_EQ(decal->age, 1);
    EXPECT_EQ(decal->fx, 33);  // wall height + 1

    EXPECT_FLOAT_EQ(map_storm_x, 5.0f);
    // A component that should be zero needs an absolute tolerance, since EXPECT_FLOAT_EQ would
    // reject a tiny rounding residue next to zero.
    EXPECT_NEAR(map_storm_y, 0.0f, 1e-6);
    EXPECT_EQ(map_nobuying, 1);
    EXPECT_EQ(map_noweapons, 1);
    EXPECT_EQ(map_render, 1);
    EXPECT_EQ(map_teleporters, 1);

    auto at = [](int x, int y) { return Te::get(x, y); };
    EXPECT_EQ(at(5, 1)->strs[6], u"33");
    EXPECT_EQ(at(6, 1)->strs[6], u"5");
    EXPECT_EQ(at(9, 1)->ints[3], 33);
    EXPECT_EQ(at(10, 1)->ints[6], 255);
    EXPECT_EQ(at(10, 1)->ints[7], 0);
    EXPECT_EQ(at(10, 1)->ints[8], 0);
    EXPECT_EQ(at(11, 1)->ints[6] + at(11, 1)->ints[7] + at(11, 1)->ints[8], 0);
    EXPECT_EQ(at(13, 1)->ints[5], 25);
    EXPECT_EQ(at(14, 1)->ints[5], 100);
    EXPECT_EQ(at(14, 1)->ints[9], 0);
    EXPECT_EQ(Te::clist.first()->ints[0], 90);

    // Registered pictures and sounds, offered only from inside the game folder.
    ASSERT_NE(at(5, 1)->res, nullptr);
    EXPECT_EQ(at(5, 1)->res->typ, 1);
    EXPECT_NE(at(5, 1)->res->buffer, nullptr);
    // Pointer equality: both entities use one registered resource instead of one each.
    EXPECT_EQ(at(5, 1)->res, at(6, 1)->res);
    EXPECT_EQ(at(7, 1)->res->typ, 2);
    EXPECT_EQ(at(12, 1)->res->file, u"sfx/env/thunder.wav");
    ASSERT_NE(at(6, 2)->res, nullptr);
    EXPECT_EQ(at(6, 2)->res->buffer, nullptr);

    EXPECT_EQ(Te::level0, 2);  // the level-0 sprite and Info_NoFOW
    EXPECT_EQ(Te::level1, 2);  // the object of kind 3 and the marked Trigger_Use
    EXPECT_EQ(Te::weatherentities, 1);
    Te::freeall();
    EXPECT_EQ(Te::weatherentities, 0);
}

TEST_F(worldEntitySetup, DecalOnTheFloor) {
    map_createblank(5, 5, u"fx_tiles.png", 0);
    auto d = Te::add();
    d->typ = 24;
    d->x = 2;
    d->y = 2;
    // A negative frame is raised to 0 in the particle.
    d->ints[0] = -3;
    d->setup(1);
    EXPECT_TRUE(Te::list.empty());
    ASSERT_EQ(Tp::l[2].size(), 1u);
    EXPECT_EQ(Tp::l[2].first()->frame, 0);
    EXPECT_EQ(Tp::l[2].first()->fx, 1);

    // Outside the map: floor layer, no height.
    d = Te::add();
    d->typ = 24;
    d->x = 40;
    d->setup(1);
    EXPECT_EQ(Tp::l[2].size(), 2u);
    EXPECT_EQ(Tp::l[2].last()->fx, 0);

    // On an obstacle: layer 4. In the editor the entity stays, with no particle.
    const int mode = map_mode(3, 3), render = map_tls_render[mode];
    // The render value of the tile's mode makes it an obstacle here. The table is global, so the
    // old value is saved above and put back after the loop.
    map_tls_render[mode] = 2;
    for (int state : {0, 4}) {
        e_state_set = state;
        d = Te::add();
        d->typ = 24;
        d->x = d->y = 3;
        d->setup(1);
        EXPECT_EQ(Te::list.size(), state == 4 ? 1u : 0u);
        // The count stays 1 in both passes: state 0 adds the particle and state 4 adds none.
        EXPECT_EQ(Tp::l[4].size(), 1u) << state;
    }
    map_tls_render[mode] = render;
    e_state_set = 0;
    Te::list.clear();
}

TEST_F(worldEntitySetup, StormsAndNoWeapons) {
    map_createblank(5, 5, u"fx_tiles.png", 0);
    Te storm;
    storm.typ = 9;
    // 50 gives a storm vector of length 5, pointing straight up while the other ints keep their
    // defaults.
    storm.ints[1] = 50;
    storm.setup(1);
    EXPECT_NEAR(map_storm_x, 0.0f, 1e-6);
    EXPECT_FLOAT_EQ(map_storm_y, -5.0f);
    Te noweapons;
    noweapons.typ = 12;
    noweapons.setup(0);
    EXPECT_EQ(map_noweapons, 2);
}

}  // namespace
}  // namespace zk::worldtest
