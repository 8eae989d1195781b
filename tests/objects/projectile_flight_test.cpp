// The flight pass: bounces, hits, detonations and landings.
#include <cmath>

#include "objects/dynobject.h"
#include "objects/hostage.h"
#include "objects/projectile_fixture.h"
#include "world/particles.h"

namespace zk::gametest {
namespace {

// Places projectiles by hand with flying() and steps Tpro::draw_flying() one call a frame, then
// checks where each one bounced, hit, burst or came to rest. Events are read from two sides:
// printed() returns the Lua output in the order the hooks ran, and sent() returns the bytes meant
// for a joined player. Hooks are installed before the flight, and print_hooks() goes before
// watch_hits() because it starts with lua_reset(). Blast reach is measured with probes at three
// quarters of the radius, at the radius and one unit beyond.
class objectsProjectileFlight : public ProjectileTest {};

// The wall tile covers x and y from 160 to 191. From (159.5, 159.5) at 135 degrees, right and
// down, a step in x alone ends in column 5, row 4 and one in y alone in column 4, row 5, both
// floor; only the two together enter the wall. The bounce then turns y round, so 135 becomes 45.
TEST_F(objectsProjectileFlight, ACornerOnlyTheCombinedMoveEntersReversesY) {
    test::draw_grid({"......", "......", "......", "......", "......", ".....#"});
    print_hooks();
    auto smoke = flying(53, 159.5f, 159.5f, 135, 1000);
    std::vector<std::string> lines = printed([] { Tpro::draw_flying(); });
    EXPECT_NEAR(smoke->dir, 45, 0.01);
    EXPECT_GT(smoke->x, 162);  // x kept moving
    EXPECT_LT(smoke->y, 159.5f);
    EXPECT_EQ(lines, std::vector<std::string>{"impact 1 53 160 159 0 1"});
}

// The first three players stand in the rocket's path, so an impact on one of them would show as an
// x below 141. Blast damage falls in a straight line to 0 at the radius: 70 * (1 - 19 / 120) =
// 58.9, cut to 58.
TEST_F(objectsProjectileFlight, RocketsSpareTheirOwnerSpectatorsAndTheDead) {
    auto owner = player(1);
    owner->x = 110, owner->y = 100;
    auto spectator = player(0);
    spectator->x = 120, spectator->y = 100;
    auto dead = player(2);
    dead->x = 130, dead->y = 100, dead->health = 0;
    auto enemy = player(2);
    enemy->x = 160, enemy->y = 100;
    print_hooks();
    watch_hits();
    auto rocket = flying(48, 100, 100, 90, 500, owner->id);
    auto lines = printed([&] { fly_until_gone(rocket); });
    // The blast at x 141 (radius 120, damage 70) finds the enemy 19 units away.
    EXPECT_EQ(lines, (std::vector<std::string>{"impact 1 48 141 100 1 1", hit_line(enemy->id, owner->id, 48, 58),
                                               "projectile 1 48 141 100 1"}));
}

// With the damage factor 1.5, type 47 does 325 * 1.5 = 487.5, cut to 487, and the probe at three
// quarters of the radius takes 487 / 4 = 121. The probe exactly at the radius is still hit, for 0.
// The fixed type 75 gives 52 to both.
TEST_F(objectsProjectileFlight, StraightDetonationsByType) {
    struct Case {
        int typ;
        int fixed;
        float radius, damage;
        int frames;  // 100 units: 10 steps a frame, the gut bomb 4
    } cases[] = {{47, 0, 120, 325, 10}, {75, 1, 30, 35, 10}, {86, 0, 70, 50, 25}};
    auto joined = player(1, true);
    set_sv_damagefactor = 1.5f;
    lua_reset();
    watch_hits();
    for (const auto& c : cases) {
        // Probes three quarters of the radius, the radius and one unit more
        // away from where the blast should be.
        auto quarter = probe(200, 100 - 0.75f * c.radius), edge = probe(200, 100 + c.radius),
             outside = probe(200, 100 + c.radius + 1);
        auto p = flying(c.typ, 100, 100, 90, 100);
        std::vector<std::string> lines = printed([&] { EXPECT_EQ(fly_until_gone(p), c.frames) << c.typ; });
        const int damage = static_cast<int>(std::trunc(c.damage * 1.5f));
        EXPECT_EQ(lines, (std::vector<std::string>{hit_line(quarter->id, 1, c.typ, c.fixed ? damage : damage / 4),
                                                   hit_line(edge->id, 1, c.typ, c.fixed ? damage : 0)}))
            << c.typ;
        EXPECT_EQ(sent(joined), (Bytes{0x29, 0x01, 0x01}));
        for (const auto& q : {quarter, edge, outside}) Tpl::free(q->id);
    }
}

TEST_F(objectsProjectileFlight, AGutBombBurstsIntoBloodWhereGoreIsShown) {
    struct Case {
        int typ;
        uint8_t gore;
        bool blood;
    } cases[] = {{86, 1, true}, {86, 0, false}, {75, 1, false}};
    for (const auto& c : cases) {
        set_gore = c.gore;
        const int sprays = Tp::sprayblood_count;
        fly_until_gone(flying(c.typ, 100, 100, 90, 100));
        EXPECT_EQ(Tp::sprayblood_count > sprays, c.blood) << c.typ << "/" << int(c.gore);
    }
    set_gore = 0;
    Tp::freeall();
}

TEST_F(objectsProjectileFlight, ARocketHitsALivingHostageWithModeTwo) {
    auto dead = Thostage::add();
    dead->x = 120, dead->y = 100, dead->health = 0;
    auto hostage = Thostage::add();
    hostage->x = 160, hostage->y = 100, hostage->health = 100;
    print_hooks();
    auto rocket = flying(48, 100, 100, 90, 500);
    auto lines = printed([&] { fly_until_gone(rocket); });
    EXPECT_EQ(lines.front(), "impact 1 48 141 100 2 1");
    Thostage::freeall();
}

TEST_F(objectsProjectileFlight, ARocketIntoAWallHitsThereWithModeZero) {
    test::draw_grid({"..........", "..........", "..........", "......#..."});
    print_hooks();
    auto rocket = flying(48, 100, 100, 90, 1000);
    auto lines = printed([&] { fly_until_gone(rocket); });
    EXPECT_EQ(lines, (std::vector<std::string>{"impact 1 48 192 100 0 1", "projectile 1 48 192 100 1"}));
}

// The target's box starts at 200 - 8 = 192, the wall's first x. One step reports both, the wall
// with mode 0 before the object with mode 3, and the rocket still detonates once.
TEST_F(objectsProjectileFlight, AWallAndALivingBoxAtOnePointAreBothHit) {
    test::draw_grid({"..........", "..........", "..........", "......#..."});
    print_hooks();
    auto dead = Tdo::add(-1, 40, 300, 100);
    Tdoc::add(dead, -8, -8, 16, 16);
    auto target = Tdo::add(-1, 40, 200, 100);  // its box starts where the wall does
    target->health = 50;
    Tdoc::add(target, -8, -8, 16, 16);
    auto rocket = flying(48, 100, 100, 90, 1000);
    auto lines = printed([&] { fly_until_gone(rocket); });
    EXPECT_EQ(lines, (std::vector<std::string>{"impact 1 48 192 100 0 1", "impact 1 48 192 100 3 1",
                                               "projectile 1 48 192 100 1"}));
    // A box whose object has no health is passed through.
    Tdo::free(target->id, -1);
    test::clear_grid();
    // This rocket crosses the remaining box, x 292 to 308, and ends after its 100 units at 350,
    // where the impact hook gets mode 100.
    rocket = flying(48, 250, 100, 90, 100);
    lines = printed([&] { fly_until_gone(rocket); });
    EXPECT_EQ(lines, (std::vector<std::string>{"impact 1 48 350 100 100 1", "projectile 1 48 350 100 1"}));
    Tdo::freeall();
}

TEST_F(objectsProjectileFlight, HeRestsAfter1500MsInTheAir) {
    auto he = flying(51, 100, 100, 90, 50000);
    // The distance of 50000 is far from used up after two frames, so only the clock can bring the
    // grenade down.
    ms = 1499;
    Tpro::draw_flying();
    EXPECT_FALSE(lying(he));
    ms = 1500;
    Tpro::draw_flying();
    ASSERT_TRUE(lying(he));
    EXPECT_EQ(he->time, 10);
}

TEST_F(objectsProjectileFlight, EachBounceHalvesAGenericDistance) {
    // Floor only in column 5: a knife flying right bounces off column 6, then 4.
    std::vector<std::string> rows(8, std::string(8, '.'));
    rows[3] = "....#.#.";
    test::draw_grid(rows);
    fpsfac = 10;
    auto knife = flying(50, 175, 100, 90, 1000);
    Tpro::draw_flying();
    // The frame makes five steps of 10 units, and a blocked step costs distance too, after the
    // halving. Step one reaches 185 and leaves 990. Step two is blocked: 495, then 485. Steps
    // three and four go back to 175 and 165 and leave 465. Step five is blocked: 232.5, then
    // 222.5, with x still at 165.
    EXPECT_FLOAT_EQ(knife->flydist, ((1000 - 10) / 2.0f - 30) / 2 - 10);
    EXPECT_NEAR(knife->x, 165, 0.01);
}

TEST_F(objectsProjectileFlight, TwiceTheFrameFactorFliesTheSameWayInHalfTheFrames) {
    for (float factor : {1.0f, 2.0f}) {
        fpsfac = factor;
        auto smoke = flying(53, 100, 100, 90, 100);
        // At factor 1 the grenade covers 5 units a frame, so 100 units take 20 frames and one more
        // lands it; at factor 2 it is 10 and one.
        EXPECT_EQ(fly_until_gone(smoke), factor == 1 ? 21 : 11);
        EXPECT_NEAR(smoke->x, 200, 0.01);
        Tpro::freeall();
    }
}

TEST_F(objectsProjectileFlight, LandingByType) {
    auto joined = player(1, true);
    const Bytes moved{0x3F, 0x01, 0x01, 0x64, 0x80, 0xC8, 0x80};  // (100, 200)
    struct Case {
        int typ;
        bool lies;
        float time;
        Bytes message;
        float radius, damage;  // 0: no blast
    } cases[] = {
        {51, true, 10, {}, 0, 0},
        {52, true, 10, {}, 0, 0},
        {53, true, 30, moved, 0, 0},
        {72, true, 30, moved, 0, 0},
        {54, true, 60, {0x34, 0x01, 0x36, 0x01, 0x00, 0x64, 0x00, 0xC8, 0x00, 0x3C, 0x00, 0x00, 0x00}, 0, 0},
        {73, true, 20, moved, 120, 151.5f},
        {49, false, 0, {}, 100, 75},
        {76, true, 7, moved, 0, 0},
        {89, true, 100, {}, 0, 0},
    };
    lua_reset();
    watch_hits();
    for (const auto& c : cases) {
        Tpro::freeall();
        // Types without a blast get probes at 100 units all the same, so that an unexpected hit
        // would show in the output.
        const float r = c.radius > 0 ? c.radius : 100;
        auto quarter = probe(100 + 0.75f * r, 200), edge = probe(100, 200 + r), outside = probe(100, 200 - r - 1);
        auto p = flying(c.typ, 100, 200, 0, 0);
        std::vector<std::string> lines = printed([] { Tpro::draw_flying(); });
        EXPECT_FALSE(Tpro::list.contains(p.get())) << c.typ;
        EXPECT_EQ(lying(p), c.lies) << c.typ;
        EXPECT_EQ(p->time, c.time) << c.typ;
        EXPECT_EQ(sent(joined), c.message) << c.typ;
        std::vector<std::string> blast;
        if (c.radius > 0)
            blast = {hit_line(quarter->id, 1, c.typ, static_cast<int>(c.damage / 4)), hit_line(edge->id, 1, c.typ, 0)};
        EXPECT_EQ(lines, blast) << c.typ;
        for (const auto& q : {quarter, edge, outside}) Tpl::free(q->id);
    }
}

TEST_F(objectsProjectileFlight, AProjectileItsOwnHookRemovesDoesNothingMore) {
    auto joined = player(1, true);
    auto enemy = player(2);
    enemy->x = 140, enemy->y = 100;
    // This onimpact is defined after the default one in the same Lua chunk and so replaces it. It
    // frees the projectile in the middle of its own flight step.
    print_hooks(u"function onimpact(o, t, x, y, mode, id) print('impact') parse('freeprojectile ' .. id .. ' ' .. o) end");
    watch_hits();
    auto rocket = flying(48, 100, 100, 90, 500);
    auto lines = printed([&] { fly_until_gone(rocket); });
    EXPECT_EQ(lines, std::vector<std::string>{"impact"});  // no blast, no "projectile" after it
    EXPECT_EQ(sent(joined), (Bytes{0x37, 0x01, 0x01}));  // only the removal
    EXPECT_TRUE(Tpro::list.empty());
}

}  // namespace
}  // namespace zk::gametest
