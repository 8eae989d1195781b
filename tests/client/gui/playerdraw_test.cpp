// Player drawing as the server runs it every frame: the fields it resets,
// the skin it keeps in range and the shared random numbers it takes.
#include <gtest/gtest.h>

#include <functional>

#include "console/settings.h"
#include "core/declared_media.h"
#include "core/media.h"
#include "core/random.h"
#include "game/player.h"
#include "objects/item.h"
#include "objects/weapons.h"
#include "world/particles.h"
#include "world/tiles.h"

namespace zk {
namespace {

// The shared generator's next number after `action`.
double after(const std::function<void()>& action) {
    // With the same seed, two actions that advance the generator equally leave the same next
    // number. Comparing that number therefore checks how much randomness an action used without
    // counting calls.
    SeedRnd(77);
    action();
    return Rnd();
}

// The same after `n` plain draws.
double after_draws(int n) {
    return after([n] {
        for (int i = 0; i < n; ++i) Rnd();
    });
}

// The player starts alive, in team 1 and on the screen, so each test changes only what it is
// about. TearDown restores the settings and shrinks the map, which are shared with the other
// tests.
class PlayerDraw : public ::testing::Test {
protected:
    void SetUp() override {
        map_x = map_y = 0;
        p.id = 1;
        p.team = 1;
        p.health = 100;
        p.x = 400;
        p.y = 300;
    }
    void TearDown() override {
        map_x = map_y = 0;
        set_particles = 0;
        set_lefthand = 0;
        map_xsize = map_ysize = 0;
        map_create_arrays(1, 1);
    }
    Tpl p;
};

TEST(PlayerDrawSettings, StartValuesThatDecideWhatTheServerDoes) {
    // These are read without a fixture, so they hold only as long as other tests put back what
    // they change.
    EXPECT_EQ(set_particles, 0);
    EXPECT_EQ(set_recoil, 0);
    EXPECT_EQ(set_debuglag, 0);
    EXPECT_EQ(set_sb_avatars, 1);
    EXPECT_EQ(set_tileanimations, 0);
}

TEST_F(PlayerDraw, TheSkinIsKeptInRangeOnScreenOnly) {
    struct Case {
        float x;
        int look;
    };
    // Look 7 is out of range and becomes 0 at x 400 and 949. At 950 and -100 the player is off the
    // screen, so both look and movedframe keep their values.
    for (const Case& c : {Case{400, 0}, Case{949, 0}, Case{950, 7}, Case{-100, 7}}) {
        p.x = c.x;
        p.look = 7;
        p.movedframe = 1;
        p.draw();
        EXPECT_EQ(p.look, c.look) << c.x;
        EXPECT_EQ(p.movedframe, c.look == 0 ? 0 : 1) << c.x;
    }
}

TEST_F(PlayerDraw, AStillPlayerLosesHisFeetAnimation) {
    p.feetframe = 5;
    p.rotoffset = 40;
    // While lastmove is set the frame survives a draw; once it is 0, the next draw clears the
    // frame and the rotation offset.
    p.lastmove = 1;
    p.draw();
    EXPECT_EQ(p.feetframe, 5);
    p.lastmove = 0;
    p.draw();
    EXPECT_EQ(p.feetframe, 0);
    EXPECT_EQ(p.rotoffset, 0);
}

TEST_F(PlayerDraw, RandomDrawsOfSuitsAndGoggles) {
    struct Case {
        const char* what;
        int team, health, fog, armor, nv;
        float x;
        int draws;
    };
    // A suit takes one number even off the screen, but none in fog, when dead or for a spectator.
    // Goggles take one only on the screen, and both together take two.
    for (const Case& c : {Case{"plain", 1, 100, 0, 0, 0, 400, 0}, Case{"suit", 1, 100, 0, 206, 0, 400, 1},
                          Case{"suit off screen", 2, 100, 0, 206, 0, 5000, 1},
                          Case{"suit in fog", 1, 100, 1, 206, 0, 400, 0},
                          Case{"suit dead", 1, 0, 0, 206, 0, 400, 0},
                          Case{"suit spectator", 0, 100, 0, 206, 0, 400, 0},
                          Case{"goggles", 1, 100, 0, 0, 1, 400, 1},
                          Case{"goggles off screen", 1, 100, 0, 0, 1, 5000, 0},
                          Case{"suit and goggles", 1, 100, 0, 206, 1, 400, 2}}) {
        p.team = c.team;
        p.health = c.health;
        p.fog = c.fog;
        p.armor = c.armor;
        p.nv = c.nv;
        p.x = c.x;
        EXPECT_EQ(after([&] { p.draw(); }), after_draws(c.draws)) << c.what;
    }
}

TEST_F(PlayerDraw, AWadingPlayerSplashesWithParticlesOn) {
    map_xsize = map_ysize = 20;
    // Arrays of 21 cover the indices 0 to 20 for a map size of 20.
    map_create_arrays(21, 21);
    p.tilex = 12;
    p.tiley = 9;
    map_mode(12, 9) = 14;
    p.fpsmove = 1;
    // This repeats the random calls of the splash in their order, including whatever Tp::Create
    // takes itself, so a changed order or an added draw in draw() breaks the match.
    const double splash = after([] {
        Rand(-5, 5);
        Rand(-5, 5);
        Tp::Create(1, 0, 0, 0);
        Rnd();
        Rnd();
    });
    EXPECT_EQ(after([&] { p.draw(); }), after_draws(0));  // particles off
    set_particles = 1;
    EXPECT_EQ(after([&] { p.draw(); }), splash);
    // The alpha is random, so only its range is checked: 0.119 plus or minus 0.1071, or roughly
    // 0.012 to 0.226.
    EXPECT_NEAR(Tp::dediInstance->a, 0.2 * 0.85 * 0.7, 0.18 * 0.85 * 0.7 + 1e-6);
    // Particles are still on, so the missing splash is due to the tile mode alone.
    map_mode(12, 9) = 1;
    EXPECT_EQ(after([&] { p.draw(); }), after_draws(0));
}

TEST_F(PlayerDraw, FramesByHeldWeapon) {
    struct Case {
        int typ, lefthand, frame;
    };
    for (const Case& c : {Case{0, 1, 1}, Case{3, 0, 3}, Case{78, 0, 2}, Case{78, 1, 2}, Case{60, 1, 1},
                          Case{30, 0, 4}, Case{30, 1, 5}}) {
        set_lefthand = static_cast<uint8_t>(c.lefthand);
        // Dropping the last weapon leaves the player empty-handed when typ is 0.
        p.weapon.reset();
        if (c.typ) {
            p.weapon = std::make_shared<Titem>();
            p.weapon->typ = c.typ;
        }
        // The left-hand setting matters only for some weapons: type 30 changes from frame 4 to 5,
        // while type 78 stays at 2.
        EXPECT_EQ(p.getFrame(), c.frame) << c.typ;
    }
}

TEST_F(PlayerDraw, ArmourAndAvatarImages) {
    auto vest = std::make_shared<TResGfx>();
    // The array is grown only when index 79 is not yet valid, so images already loaded are kept.
    if (!weapon_img.valid(79)) weapon_img.resize(100);
    weapon_img[79] = vest;
    p.armor = 201;
    // Armour 201 takes its picture from weapon image 79, while 206 has none.
    EXPECT_EQ(p.getArmorImage(), vest);
    p.armor = 206;
    EXPECT_EQ(p.getArmorImage(), nullptr);
    weapon_img[79].reset();

    gfx_avatar = std::make_shared<TImage>();
    gfx_avatar_korb = std::make_shared<TImage>();
    EXPECT_EQ(p.getAvatarImage(), gfx_avatar);
    p.korbid = 5;
    // A non-zero korbid selects the other avatar, but only while set_sb_avatars is on, as the next
    // check shows.
    EXPECT_EQ(p.getAvatarImage(), gfx_avatar_korb);
    set_sb_avatars = 0;
    EXPECT_EQ(p.getAvatarImage(), gfx_avatar);
    // The start value test expects 1, so the setting must go back.
    set_sb_avatars = 1;
    gfx_avatar.reset();
    gfx_avatar_korb.reset();
}

}  // namespace
}  // namespace zk
