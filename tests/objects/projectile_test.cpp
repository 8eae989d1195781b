// Launching, finding, ending and announcing projectiles.
#include <cmath>
#include <limits>

#include "game/send.h"
#include "objects/projectile_fixture.h"
#include "objects/wire.h"

namespace zk::gametest {
namespace {

// Launches projectiles through the console command or through Tpro directly, then looks at the
// flying list, the ground list and the bytes sent to a joined player. A projectile is named by its
// id together with its owner, and the same pair can exist in flight and on the ground at once.
// sent() also empties the queue, so each check sees only what came since the last one, and a call
// whose result is dropped just clears it.
class objectsProjectiles : public ProjectileTest {};

// 320 travels as 320 + 32768 = 0x8140, a distance of 70000 is held to 50000 (0xC350), and 725
// degrees become 5, step 910 of 65536. The projectile itself takes the rounded direction, 910 *
// 360 / 65536 = 4.999. A direction of 360 stays 360 here though the message says 0.
TEST_F(objectsProjectiles, LaunchingAnnouncesQuantisedDirectionAndClampedDistance) {
    auto joined = player(1, true);
    struct Case {
        const char16_t* line;
        Bytes distance, direction;
        float dir;
        bool lies;
    } cases[] = {
        {u"spawnprojectile 1 53 320 320 0 -90", {0x00, 0x00}, {0x00, 0xC0}, 270.0f, true},
        {u"spawnprojectile 1 53 320 320 70000 725", {0x50, 0xC3}, {0x8E, 0x03}, 910 * 360.0f / 65536, false},
        {u"spawnprojectile 1 53 320 320 10 360", {0x0A, 0x00}, {0x00, 0x00}, 360.0f, false},
    };
    for (const auto& c : cases) {
        Tpro::freeall();
        parse(c.line);
        Bytes expect{0x3A, 0x01, 0x35, 0x01, 0x40, 0x81, 0x40, 0x81};
        expect.insert(expect.end(), c.distance.begin(), c.distance.end());
        expect.insert(expect.end(), c.direction.begin(), c.direction.end());
        EXPECT_EQ(sent(joined), expect) << to_latin1(c.line);
        auto p = Tpro::get(1, 1);
        ASSERT_TRUE(p);
        EXPECT_FLOAT_EQ(p->dir, c.dir);
        EXPECT_FLOAT_EQ(p->rot, c.dir);
        EXPECT_EQ(lying(p), c.lies);
    }
    EXPECT_EQ(Tpro::get(1, 1)->flydist, 10);
}

TEST_F(objectsProjectiles, HugeAndNonFiniteDirectionsLandInsideTheTurn) {
    for (float dir : {1e30f, -1e30f, std::numeric_limits<float>::infinity(), std::nanf("")}) {
        Tpro::freeall();
        Tpro::spawnprojectile(1, 53, -1, 0, 0, 100, dir);
        auto p = Tpro::get(1, 1);
        ASSERT_TRUE(p);
        EXPECT_GE(p->dir, 0.0f);
        EXPECT_LE(p->dir, 360.0f);
        if (!std::isfinite(dir)) {
            EXPECT_EQ(p->dir, 0.0f);
        }
    }
}

// The message has one byte for the owner, so 255 is the last that fits. A refused launch leaves no
// projectile and sends nothing.
TEST_F(objectsProjectiles, WeaponsAndOwnersThatWouldBeCutAreRefused) {
    auto joined = player(1, true);
    for (const char16_t* line : {u"spawnprojectile 1 0 10 10 100 0", u"spawnprojectile 1 100 10 10 100 0",
                                 u"spawnprojectile 1 7 10 10 100 0", u"spawnprojectile 1 -1 10 10 100 0",
                                 u"spawnprojectile -1 51 10 10 100 0", u"spawnprojectile 256 51 10 10 100 0"})
        parse(line);
    EXPECT_TRUE(Tpro::list.empty());
    EXPECT_TRUE(Tpro::glist.empty());
    EXPECT_TRUE(sent(joined).empty());
    parse(u"spawnprojectile 255 51 10 10 100 0");
    EXPECT_TRUE(Tpro::get(1, 255));
}

TEST_F(objectsProjectiles, IdsArePerOwnerAndRunOutAtMinusOne) {
    EXPECT_EQ(Tpro::add(-1, 51, 1)->id, 1);
    EXPECT_EQ(Tpro::add(-1, 51, 2)->id, 1);
    // Flying and lying projectiles share the ids of their owner: 2 is taken on the ground, so the
    // next launch gets 3. Filling 4 to 255 leaves none free.
    Tpro::addground(2, 53, 1, 0, 0);
    EXPECT_EQ(Tpro::add(-1, 51, 1)->id, 3);
    for (int i = 4; i <= 255; ++i) Tpro::add(-1, 53, 1);
    EXPECT_EQ(Tpro::add(-1, 53, 1)->id, -1);
}

TEST_F(objectsProjectiles, LookUpsAndGroundCount) {
    auto lying_one = Tpro::addground(3, 53, 5, 0, 0);
    auto flying_one = Tpro::add(3, 53, 5);
    // Both lists hold id 3 of owner 5 here, and get() returns the flying one.
    EXPECT_EQ(Tpro::get(3, 5), flying_one);
    EXPECT_EQ(Tpro::get(3, 6), nullptr);
    EXPECT_GE(lying_one->rot, 1);
    EXPECT_LE(lying_one->rot, 360);
    Tpro::freeall();
    for (int typ : {51, 51, 52, 54}) Tpro::addground(-1, typ, 1, 0, 0);
    EXPECT_EQ(Tpro::countgroundnet(), 1);
}

TEST_F(objectsProjectiles, FreeprojectileRemovesEveryMatchWithOneMessageEach) {
    auto joined = player(1, true);
    auto fused = Tpro::add(1, 51, 1);
    Tpro::addground(1, 53, 1, 0, 0);
    Tpro::add(1, 53, 2);
    // Two projectiles are removed below but only one timer goes, since of the two only the grenade
    // has a fuse.
    const auto timers = Ttimer::list.size();
    parse(u"freeprojectile 1 1");
    EXPECT_EQ(sent(joined), (Bytes{0x37, 0x01, 0x01, 0x37, 0x01, 0x01}));
    EXPECT_EQ(Tpro::list.size(), 1u);
    EXPECT_TRUE(Tpro::glist.empty());
    EXPECT_EQ(Ttimer::list.size(), timers - 1);  // the fuse went with its grenade
    EXPECT_FALSE(fused->detonate);
    parse(u"freeprojectile 9 9");
    EXPECT_TRUE(sent(joined).empty());
}

// The first remove() finds the strike in flight: it sends the message, sets the distance to 0 and
// hurts nobody, so the next flight frame lands it. The second finds it lying and sets off the
// blast, where the probe at 112.5 of 150 units takes 1500 / 4 = 375.
TEST_F(objectsProjectiles, RemovingAFlyingAirStrikeOnlyEndsItsFlight) {
    auto joined = player(1, true);
    lua_reset();
    watch_hits();
    auto quarter = probe(100, 100 + 112.5f), edge = probe(100 - 150, 100);
    probe(100, 100 + 151);
    auto strike = flying(76, 100, 100, 90, 500);
    EXPECT_TRUE(printed([&] { Tpro::remove(strike->id, 1); }).empty());
    EXPECT_EQ(sent(joined), (Bytes{0x29, 0x01, 0x01}));
    EXPECT_EQ(strike->flydist, 0);
    Tpro::draw_flying();
    ASSERT_TRUE(lying(strike));
    EXPECT_EQ(strike->time, 7);
    sent(joined);
    // Lying, it explodes: radius 150, damage 1500.
    EXPECT_EQ(printed([&] { Tpro::remove(strike->id, 1); }),
              (std::vector<std::string>{hit_line(quarter->id, 1, 76, 375), hit_line(edge->id, 1, 76, 0)}));
    EXPECT_EQ(sent(joined), (Bytes{0x29, 0x01, 0x01}));
    EXPECT_TRUE(Tpro::glist.empty());
}

TEST_F(objectsProjectiles, LeavingTakesTheProjectilesOfThatPlayerOnly) {
    auto joined = player(1, true);
    Tpro::add(-1, 51, 3);
    Tpro::addground(2, 53, 3, 0, 0);
    Tpro::add(-1, 51, 4);
    player_objects_remove(3);
    EXPECT_EQ(sent(joined), (Bytes{0x37, 0x01, 0x03, 0x37, 0x02, 0x03}));
    EXPECT_EQ(Tpro::list.size(), 1u);
    EXPECT_TRUE(Tpro::glist.empty());
}

TEST_F(objectsProjectiles, AClientFollowsTheServersIdsAndSendsNothing) {
    auto joined = player(1, true);
    e_server = 0;
    Tpro::spawnprojectile(4, 53, 9, 10, 10, 100, 0);
    Tpro::spawnprojectile(4, 51, 9, 10, 10, 100, 0);  // the server's id replaces the old one
    Tpro::killallofplayer(4);
    // Server mode comes back before the checks, because a failed ASSERT_EQ leaves the test at once
    // and would skip this line.
    e_server = 1;
    ASSERT_EQ(Tpro::list.size(), 1u);
    EXPECT_EQ(Tpro::get(9, 4)->typ, 51);
    EXPECT_TRUE(sent(joined).empty());
}

TEST_F(objectsProjectiles, WireEncodings) {
    struct Case {
        float v;
        uint16_t coord, raw;
    } cases[] = {{320, 0x8140, 320},        {-100.5f, 32667, 65436}, {-32768, 0, 32768},
                 {-40000, 0, 25536},        {40000, 7232, 40000},    {std::nanf(""), 0, 0},
                 {1e30f, wire_coord(1e30f), wire_raw(1e30f)}};
    // wire_coord adds 32768 and cuts, so -100.5 gives 32667. Below its range it stops at 0, above
    // it wraps: 40000 + 32768 - 65536 = 7232. wire_raw wraps both ways, so -40000 becomes 25536.
    for (const auto& c : cases) {
        EXPECT_EQ(wire_coord(c.v), c.coord) << c.v;
        EXPECT_EQ(wire_raw(c.v), c.raw) << c.v;
    }
    EXPECT_EQ(wire_coord_read(wire_coord(-5)), -5);
    EXPECT_EQ(wire_angle(270), 0xC000);
    EXPECT_EQ(wire_angle(360), 0);
    EXPECT_EQ(wire_angle(-90), 0xC000);
    EXPECT_FLOAT_EQ(wire_angle_read(0x8000), 180);
}

}  // namespace
}  // namespace zk::gametest
