// Throws and launches reported by a client (message 27): the checks, the
// server's corrections, the cost and the relay to the other players.
#include <lua.hpp>

#include "game_fixture.h"

#include "core/frameclock.h"
#include "core/helpers.h"
#include "game/attack.h"
#include "lua/hooks.h"
#include "lua/tile_grid.h"
#include "objects/projectile.h"
#include "world/particles.h"

namespace zk::gametest {
namespace {

class gameThrow : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        Tpro::freeall();
        thrower = player(1, true);
        thrower->x = 100.7f;
        thrower->y = 200.3f;
        other = player(2, true);
        lua_reset();
    }
    void TearDown() override {
        Tpro::freeall();
        GameTest::TearDown();
    }
    void hold(int typ, int ammoin, int ammo = 0) {
        Titem::give(thrower->id, typ, ammo, ammoin);
        thrower->setweapon(typ, 0);
    }
    // A throw as message 27 reports it: the angle as its 16-bit fraction.
    void report(int typ, int x, int y, int distance, uint16_t angle = 0) {
        game_weapon_grenade_net(*thrower, typ, x, y, distance, 1, RotationFromShortToFloat(angle));
    }
    static Bytes relay(int typ, int x, int y, int distance, uint16_t angle = 0) {
        return {27, 1, uint8_t(typ), uint8_t(x), uint8_t(x >> 8), uint8_t(y), uint8_t(y >> 8), uint8_t(angle),
                uint8_t(angle >> 8), uint8_t(distance), uint8_t(distance >> 8)};
    }
    std::shared_ptr<Tpl> thrower, other;
};

TEST_F(gameThrow, TheServerCorrectsStartPointAndDistance) {
    hold(52, 2);
    report(52, 105, 195, 500, 12345);
    EXPECT_EQ(sent(other), relay(52, 105, 195, 385, 12345));
    EXPECT_TRUE(sent(thrower).empty());
    ASSERT_EQ(Tpro::list.size(), 1u);
    EXPECT_EQ((*Tpro::list.begin())->flydist, 385);
    report(52, 200, 195, 100, 65535);
    EXPECT_EQ(sent(other), relay(52, 100, 200, 100, 65535));
    EXPECT_FALSE(thrower->getweapon(52));
}

TEST_F(gameThrow, AHandGrenadeNeedsOnlyToBeCarried) {
    hold(52, 2);
    hold(30, 30, 90);
    lua_pcmd(u"function onattack(id) thrower = id end", 0, 0);
    addhook(u"attack", u"onattack", 0);
    report(52, 100, 200, 300);
    EXPECT_EQ(sent(other), relay(52, 100, 200, 300));
    EXPECT_EQ(thrower->getweapon(52)->ammoin, 1);
    EXPECT_EQ(thrower->weapon->typ, 30);
    EXPECT_EQ(thrower->firetimer->elapsed(), -1000);
    lua_getglobal(lua, "thrower");
    EXPECT_EQ(lua_tointeger(lua, -1), thrower->id);
    lua_pop(lua, 1);
    report(51, 100, 200, 300);  // not carried
    EXPECT_TRUE(sent(other).empty());
}

TEST_F(gameThrow, ASatchelStackOfOneGoesOnce) {
    hold(89, 1);
    report(89, 100, 200, 50);
    report(89, 100, 200, 50);
    EXPECT_EQ(sent(other), relay(89, 100, 200, 50));
    ASSERT_TRUE(thrower->getweapon(89));  // the detonator stays in hand
    EXPECT_EQ(thrower->getweapon(89)->ammoin, 0);
}

TEST_F(gameThrow, ALauncherShotMayBeAHundredMillisecondsEarly) {
    hold(47, 1, 2);
    thrower->firetimer->reset(101);
    report(47, 100, 200, 1000);
    EXPECT_TRUE(sent(other).empty());
    thrower->firetimer->reset(100);
    report(47, 100, 200, 1000);
    EXPECT_EQ(sent(other), relay(47, 100, 200, 385));
    EXPECT_EQ(thrower->weapon->ammoin, 0);
    EXPECT_EQ(thrower->firetimer->elapsed(), -50 * 39);
    report(47, 100, 200, 1000);  // empty now
    EXPECT_TRUE(sent(other).empty());
}

TEST_F(gameThrow, ARocketsLaunchLightsTheAirBehindTheLauncher) {
    test::draw_grid(std::vector<std::string>(20, std::string(20, '.')));
    Tp::freeall();
    hold(49, 1, 2);
    report(49, 100, 200, 1000);
    EXPECT_EQ(Tpro::list.size(), 1u);
    EXPECT_TRUE(Tp::l[0].empty());
    hold(47, 1, 2);
    thrower->firetimer->reset(0);
    report(47, 100, 200, 1000, 0x4000);  // launched to the right
    ASSERT_EQ(Tp::l[0].size(), 1u);
    const Tp& light = **Tp::l[0].begin();
    EXPECT_EQ(light.x, 90);
    EXPECT_EQ(light.y, 200);
    EXPECT_EQ(light.fx, 120);
    EXPECT_EQ(light.fy, 10);
    Tp::freeall();
    test::clear_grid();
}

TEST_F(gameThrow, OnlyTypesThatFlyAreAccepted) {
    hold(30, 30, 90);
    for (int typ : {30, 0, 7, 55, 100, 255, -1}) {
        report(typ, 100, 200, 100);
        EXPECT_TRUE(sent(other).empty()) << typ;
    }
    EXPECT_TRUE(Tpro::list.empty());
    thrower->health = 0;
    hold(52, 2);
    report(52, 100, 200, 100);
    EXPECT_TRUE(sent(other).empty());
}

TEST_F(gameThrow, ABotThrowsAtItsTargetFromInFrontOfItself) {
    thrower->bot = 1;
    thrower->x = 100;
    thrower->y = 200;
    thrower->rot = 90;
    hold(51, 1);
    game_weapon_grenade(*thrower, 1);
    EXPECT_EQ(sent(other), relay(51, 110, 200, 225, 16384));
    other->x = 400;
    other->y = 600;
    thrower->ai_target = other->id;
    hold(51, 1);
    game_weapon_grenade(*thrower, 1);
    EXPECT_TRUE(sent(other).empty());  // the fire timer still runs
    ms += 1001;
    game_weapon_grenade(*thrower, 1);
    EXPECT_EQ(sent(other), relay(51, 110, 200, 385, 16384));
}

}  // namespace
}  // namespace zk::gametest
