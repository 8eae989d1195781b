// The ground pass: fuses, gas and fire, lives, items and the level selector.
#include "client/gui/flash.h"
#include "objects/item.h"
#include "objects/projectile_fixture.h"
#include "world/particles.h"

namespace zk::gametest {
namespace {

// Steps projectiles that have come to rest, and checks how they end and whom they hurt. frame()
// stands for one server frame by running the ground pass for each level, and time passes only as a
// test sets it: ms for fuses, t100_over for the 100 ms ticks of gas and fire, sec_over for lives
// counted in seconds. Projectiles are put down with Tpro::addground() or launched with no distance
// to fly. Hostages made by hostage() stay in Thostage::list until the fixture clears it.
class objectsProjectileGround : public ProjectileTest {
protected:
    // One server frame's ground passes.
    static void frame() {
        for (int level : {0, 1, 2}) Tpro::draw_ground(level);
    }
    static std::shared_ptr<Thostage> hostage(float x, float y) {
        auto h = std::make_shared<Thostage>();
        h->x = x;
        h->y = y;
        Thostage::list.add(h);
        return h;
    }
};

TEST_F(objectsProjectileGround, LevelsSelectByTheTileUnderTheProjectile) {
    test::draw_grid({"..", "o."});
    Tpro floor, obstacle, outside, left, further;
    floor.x = 40, floor.y = 10;
    obstacle.x = 10, obstacle.y = 40;
    outside.x = 40, outside.y = 100;
    left.x = -31, left.y = 40;  // less than a tile left of column 0 is column 0
    // -33 / 32 is cut to column -1, off the grid, and like the point at y 100 it counts for level
    // 0.
    further.x = -33, further.y = 40;
    struct Case {
        const Tpro& p;
        bool l0, l1;
    } cases[] = {{floor, true, false},
                 {obstacle, false, true},
                 {outside, true, false},
                 {left, false, true},
                 {further, true, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(Tpro::in_ground_level(c.p, 0), c.l0) << c.p.x << "," << c.p.y;
        EXPECT_EQ(Tpro::in_ground_level(c.p, 1), c.l1) << c.p.x << "," << c.p.y;
        EXPECT_TRUE(Tpro::in_ground_level(c.p, 2));
    }
}

TEST_F(objectsProjectileGround, HeExplodesOnceWhenItsFuseIsBurnt) {
    set_sv_ff = {1, 1};  // the thrower left: his blast still reaches everybody
    lua_reset();
    watch_hits();
    // At 135 of 180 units a quarter of 105 is left, 26.25 cut to 26; at 180 the hit is reported
    // with 0, and the probe at 181 must not appear. Two frames are run at 1800 so that a second
    // explosion would show.
    auto quarter = probe(64, 96 + 135), edge = probe(64 + 180, 96);
    probe(64, 96 + 181);
    auto he = Tpro::add(-1, 51, 1);
    he->x = 64, he->y = 96;
    Tpro::draw_flying();  // no distance: lands
    ASSERT_TRUE(lying(he));
    ms = 1799;
    EXPECT_TRUE(printed([] { frame(); }).empty());
    ms = 1800;
    // Radius 180, damage 105.
    EXPECT_EQ(printed([] { frame(); frame(); }),
              (std::vector<std::string>{hit_line(quarter->id, 1, 51, 26), hit_line(edge->id, 1, 51, 0)}));
    EXPECT_TRUE(Tpro::glist.empty());
    EXPECT_FALSE(he->detonate);
}

// The server is told the blindness times 200: 1.0 goes out as 200 and 0.3 as 60. The line from
// (100, 330) to (600, 600) reaches x 320 at y 448.8, inside the wall tile, which covers x 320 to
// 351 and y 448 to 479.
TEST_F(objectsProjectileGround, AClientsOwnPlayerWhoSeesTheFlashIsBlindedAndTellsHisServer) {
    // 40 x 20 tiles of floor with one wall tile at (10, 14).
    std::vector<std::string> rows(20, std::string(40, '.'));
    rows[14][10] = '#';
    test::draw_grid(rows);
    auto me = player(1);
    become_client(me);
    struct Case {
        float x, y;
        float flash;
        Bytes told;
    } cases[] = {
        {100 + 429, 330, 1.0f, {60, 200}},  // close
        {100 + 849, 330, 0.3f, {60, 60}},   // in sight further away
        {100 + 850, 330, 0.0f, {}},         // too far to the side
        {100, 330 + 480, 0.0f, {}},         // too far below
        {600, 600, 0.0f, {}},               // the wall stands between
    };
    for (const auto& c : cases) {
        e_flash = 0;
        me->x = c.x, me->y = c.y;
        auto flash = Tpro::addground(1, 52, 2, 100, 330);
        // Backdates the fuse by its whole 1800 ms, so the next frame finds it burnt while ms stays
        // as it is.
        flash->detonate = Ttimer::set(-1800);
        frame();
        EXPECT_TRUE(Tpro::glist.empty());
        EXPECT_FLOAT_EQ(e_flash, c.flash) << c.x << "," << c.y;
        EXPECT_EQ(to_server(), c.told) << c.x << "," << c.y;
    }
    // Blindness adds up to full at most; a dead player sees nothing.
    e_flash = 0.9f;
    me->x = 200;
    Tpro::addground(1, 52, 2, 100, 330)->detonate = Ttimer::set(-1800);
    frame();
    EXPECT_FLOAT_EQ(e_flash, 1.0f);
    to_server();
    me->health = 0;
    Tpro::addground(1, 52, 2, 100, 330)->detonate = Ttimer::set(-1800);
    frame();
    EXPECT_TRUE(to_server().empty());
    e_flash = 0;
}

TEST_F(objectsProjectileGround, AFlashbangFlashesALightWhereItLies) {
    Tp::freeall();
    auto flash = Tpro::addground(1, 52, 2, 100, 330);
    frame();
    EXPECT_TRUE(Tp::l[0].empty());  // the fuse still burns
    flash->detonate = Ttimer::set(-1800);
    frame();
    ASSERT_EQ(Tp::l[0].size(), 1u);
    const Tp& light = **Tp::l[0].begin();
    EXPECT_EQ(light.x, 100);
    EXPECT_EQ(light.y, 330);
    EXPECT_EQ(light.fx, 100);
    EXPECT_EQ(light.fy, 15);
    Tp::freeall();
}

// The first two frames with t100_over set do nothing and the third takes 9 health. The hostage 89
// units away is reached, the player 90 away is not.
TEST_F(objectsProjectileGround, GasHurtsEvery300MsIgnoringArmourButNotThroughAMask) {
    auto gas = Tpro::addground(1, 72, 1, 100, 100);
    auto bare = player(2);
    bare->x = 150, bare->y = 100, bare->armor = 100;
    auto masked = player(2);
    masked->x = 100, masked->y = 100, masked->gasmask = 1;
    auto far = player(2);
    far->x = 190, far->y = 100;
    auto h = hostage(100, 189);
    t100_over = 1;
    frame();
    frame();
    EXPECT_EQ(bare->health, 100);
    frame();
    EXPECT_EQ(bare->health, 91);
    EXPECT_EQ(bare->armor, 100);
    EXPECT_EQ(masked->health, 100);
    EXPECT_EQ(far->health, 100);
    EXPECT_EQ(h->health, 91);
    t100_over = 0;
    for (int i = 0; i < 5; ++i) frame();  // only 100 ms frames count
    EXPECT_EQ(bare->health, 91);
}

// Three 100 ms frames make one burn of 4 health. At distance 50 the two kinds of target differ: a
// player is out of reach, a hostage is not.
TEST_F(objectsProjectileGround, FireSparesAPlayerAt50ButNotAHostage) {
    Tpro::addground(1, 73, 1, 100, 100);
    auto near = player(1);
    near->x = 139, near->y = 100;
    auto at50 = player(2);
    at50->x = 150, at50->y = 100;
    auto h = hostage(150, 100);
    t100_over = 1;
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(near->health, 96);
    EXPECT_EQ(at50->health, 100);
    EXPECT_EQ(h->health, 96);
}

TEST_F(objectsProjectileGround, LivesInOneSecondFrames) {
    struct Case {
        int typ;
        float factor;
        int frames;  // 0: never ends
    } cases[] = {{54, 1.0f, 60}, {54, 0.77f, 78}, {89, 1.0f, 0}, {53, 1.0f, 30}, {76, 1.0f, 7}};
    sec_over = 1;
    for (const auto& c : cases) {
        Tpro::freeall();
        fpsfac = c.factor;
        auto p = Tpro::add(-1, c.typ, 1);
        Tpro::draw_flying();  // lands with its life
        fpsfac = c.factor;
        int frames = 0;
        // Each one-second frame takes the frame factor off the life: at 0.77, 77 frames use up
        // 59.29 of 60 and the 78th ends it. The limit of 500 stops the loop for type 89, which
        // does not run out.
        while (lying(p) && frames < 500) {
            frame();
            ++frames;
        }
        EXPECT_EQ(frames, c.frames == 0 ? 500 : c.frames) << c.typ << " " << c.factor;
    }
}

TEST_F(objectsProjectileGround, TheAirStrikeMarkerExplodesWhenItsLifeRunsOut) {
    auto joined = player(1, true);
    set_sv_ff = {1, 1};
    lua_reset();
    watch_hits();
    // Radius 150 around (300, 310), thrown by player 2.
    auto right = probe(450, 310), below = probe(300, 460);
    probe(300, 461);
    auto marker = Tpro::addground(4, 76, 2, 300, 310);
    marker->time = 1;
    sec_over = 1;
    EXPECT_EQ(printed([] { frame(); }),
              (std::vector<std::string>{hit_line(right->id, 2, 76, 0), hit_line(below->id, 2, 76, 0)}));
    EXPECT_EQ(sent(joined), (Bytes{0x29, 0x04, 0x02}));
    EXPECT_TRUE(Tpro::glist.empty());
}

TEST_F(objectsProjectileGround, AThrownKnifeBecomesAnItemOnItsTile) {
    // A launch with distance 0 goes straight to the ground list, so no flight frame is needed. The
    // item's tile is 100 / 32 = 3 and 200 / 32 = 6, fractions dropped.
    parse(u"spawnprojectile 1 50 100 200 0 0");
    frame();
    EXPECT_TRUE(Tpro::glist.empty());
    ASSERT_EQ(Titem::list.size(), 1u);
    const auto& item = *Titem::list.first();
    EXPECT_EQ(item.typ, 50);
    EXPECT_EQ(item.x, 3);
    EXPECT_EQ(item.y, 6);
}

TEST_F(objectsProjectileGround, APendingCorrectionMovesTheProjectileOnItsNextStep) {
    auto joined = player(1, true);
    auto smoke = Tpro::addground(2, 53, 1, 10, 10);
    // Only the message wraps: 70000 + 32768 = 102768 goes out as its low 16 bits, 0x9170, while
    // the projectile here gets the full 70000 on the next frame.
    Tpro::move(2, 1, 70000, -5);
    Tpro::move(3, 1, 5, 5);  // nobody
    EXPECT_EQ(sent(joined), (Bytes{0x3F, 0x02, 0x01, 0x70, 0x91, 0xFB, 0x7F}));
    frame();
    EXPECT_EQ(smoke->x, 70000);
    EXPECT_EQ(smoke->y, -5);
    EXPECT_EQ(smoke->domove, 0);
    // The smoke covers a point 50 units to the side but not one exactly 64 away.
    EXPECT_EQ(Tpro::smokegren_cover(69950, 0), 1);
    EXPECT_EQ(Tpro::smokegren_cover(69936, -5), 0);
}

}  // namespace
}  // namespace zk::gametest
