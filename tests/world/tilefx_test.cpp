// Tile animations, footsteps and the map drawing's settings.
#include <stdexcept>
#include <tuple>
#include <vector>

#include "client/gui/lighting.h"
#include "core/random.h"
#include "world/particles.h"
#include "world/tilefx.h"
#include "world_fixture.h"

namespace zk::worldtest {
namespace {

// Tile animations are switched on because Ttilefx::ini creates nothing without the setting.
// Teardown frees the effects while the world they were built on still exists.
class TileFx : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        map_createblank(10, 10, u"fx_tiles.png", 0);
        set_tileanimations = 1;
    }
    void TearDown() override {
        Ttilefx::freeall();
        set_tileanimations = 0;
        WorldTest::TearDown();
    }
    // The row is fixed at 1, so the column alone tells the entities apart in the error messages,
    // such as 2|1.
    static TeRef entity(int typ, int x, std::initializer_list<int> ints) {
        auto e = Te::add();
        e->typ = typ;
        e->x = x;
        e->y = 1;
        int i = 0;
        for (int v : ints) e->ints[static_cast<size_t>(i++)] = v;
        return e;
    }
};

TEST_F(TileFx, FootstepsByFloorMode) {
    for (const auto& [mode, sounds] : {std::tuple{12, true}, {10, true}, {16, true}, {1, false}, {0, false}, {50, false}}) {
        map_mode(4, 4) = mode;
        SeedRnd(9);
        // The sound choice takes one number from the generator, so comparing the next number shows
        // whether a footstep was heard without any audio.
        EXPECT_EQ(map_tls_stepfx(4, 4, nullptr), mode);
        const int32_t after = Rand(0, 1000000);
        SeedRnd(9);
        if (sounds) Rand(0, 3);  // the sound of the set, chosen at random
        EXPECT_EQ(Rand(0, 1000000), after) << mode;
    }
    // Tiles outside the map have no floor.
    EXPECT_EQ(map_tls_stepfx(-1, 4, nullptr), 0);
    // Rows run from 0 to 9 here, so 10 is the first one outside.
    EXPECT_EQ(map_tls_stepfx(4, 10, nullptr), 0);
    EXPECT_EQ(map_tls_stepfx(100000, -100000, nullptr), 0);

    Tpl walker;
    // Pixel (150, 140) lies in tile (4, 4), the tile whose mode is set below.
    walker.x = 150;
    walker.y = 140;
    map_mode(4, 4) = 11;
    EXPECT_EQ(map_tls_stepfx(4, 4, &walker), 11);
    EXPECT_EQ(Tp::dediInstance->typ, 10);  // a snow puff at the player
    EXPECT_EQ(Tp::dediInstance->x, 150);
    map_mode(4, 4) = 14;
    EXPECT_EQ(map_tls_stepfx(4, 4, &walker), 14);
    EXPECT_EQ(Tp::dediInstance->typ, 1);  // a splash near him
    EXPECT_NEAR(Tp::dediInstance->x, 150, 5);
    EXPECT_NEAR(Tp::dediInstance->y, 140, 5);
}

TEST_F(TileFx, AnimationsFromEntities) {
    ASSERT_GE(map_tls_c, 6);
    entity(8, 1, {4, 2, 100});                // ends before it starts: tile 4 alone
    entity(8, 2, {4, 6, 100});                // the same tile again
    entity(8, 3, {map_tls_c + 1, 0, 100});    // no such tile
    entity(10, 4, {5, 9});                    // no such effect
    entity(10, 5, {6, 4});                    // waves
    // Counted after the entities exist and before ini, so that freeall can be checked to give back
    // exactly the timers that ini added.
    const size_t timers = Ttimer::list.size();
    std::vector<std::string> lines = lines_of([] { Ttilefx::ini(); });
    EXPECT_THAT(lines, ::testing::ElementsAre(
                           "ERROR: Info_Animation @ 2|1 tried to create FX on a tile which already has FX!",
                           "ERROR: Info_Animation @ 3|1 tried to create FX on an inexistent tile!"));
    // Five entities leave two effects. The duplicate and the missing tile are reported, while the
    // unknown effect number is skipped without a message and leaves tile 5 unmarked.
    ASSERT_EQ(Ttilefx::list.size(), 2u);
    const auto& anim = *Ttilefx::list.first();
    EXPECT_EQ(anim.f_start, 4);
    EXPECT_EQ(anim.f_end, 4);
    const auto& waves = *Ttilefx::list.last();
    EXPECT_EQ(waves.gfx.size(), 30u);
    EXPECT_EQ(waves.speed, 80);
    EXPECT_EQ(Tileset_animationArray[4], 1);
    EXPECT_EQ(Tileset_animationArray[6], 1);
    EXPECT_EQ(Tileset_animationArray[5], 0);

    Ttilefx::freeall();
    EXPECT_TRUE(Ttilefx::list.empty());
    EXPECT_EQ(Tileset_animationArray[4], 0);
    EXPECT_EQ(Ttimer::list.size(), timers);

    set_tileanimations = 0;
    Ttilefx::ini();
    EXPECT_TRUE(Ttilefx::list.empty());
}

TEST_F(TileFx, AnimationFramesReplaceTheTileImage) {
    TImage a, b, c;
    map_tls_gfxa[4] = &a;
    map_tls_gfxa[5] = &b;
    map_tls_gfxa[6] = &c;
    entity(8, 1, {4, 6, 100});
    at(0);
    Ttilefx::ini();
    // One millisecond short of the 100 ms frame time, so the first image must still be shown.
    at(99);
    Ttilefx::update();
    EXPECT_EQ(map_tls_gfxa[4], &a);
    // Only the slot of tile 4 changes, at 199, 299, 399 and 499 ms, going round through b, c, a
    // and b. Since that slot is overwritten, the effect has to remember a itself to show it again.
    for (TImage* want : {&b, &c, &a, &b}) {
        at(ms + 100);
        Ttilefx::update();
        EXPECT_EQ(map_tls_gfxa[4], want);
    }
    Ttilefx::freeall();
    // Image b was showing last; freeing the effects must put the original back.
    EXPECT_EQ(map_tls_gfxa[4], &a);
    // The images are locals of this test, so the global table must not keep pointers to them.
    map_tls_gfxa[4] = map_tls_gfxa[5] = map_tls_gfxa[6] = nullptr;
}

TEST_F(TileFx, LightingSettingsAndDrawModes) {
    set_shadows = 50;
    map_light_updatesettings();
    EXPECT_EQ(TSmartLighting::SETTING_DAYSHADOWBRIGHTNESS, 128);
    set_shadows = 0;

    set_light = 1;
    p_boot = 0;
    map_light_disableAllSmartBufferStuff();
    EXPECT_EQ(set_light, 0);
    EXPECT_EQ(set_mapshadows, 1);
    EXPECT_EQ(set_drawradar, 1);
    EXPECT_EQ(light_engine_unsupported_warning, 30000);
    // Cleared so that the second call is seen to leave it at 0.
    light_engine_unsupported_warning = 0;
    // Late in the boot the warning is not raised.
    p_boot = 1;
    map_light_disableAllSmartBufferStuff();
    EXPECT_EQ(light_engine_unsupported_warning, 0);
    p_boot = 0;
    set_mapshadows = 0;
    set_drawradar = 0;

    EXPECT_NO_THROW(map_draw_modes(27, 15, 0));
    EXPECT_NO_THROW(map_draw_modes(27, 15, 1));
    // A plain try block is used because the message is checked too. The failure inside it catches
    // a call that returns without throwing.
    try {
        map_draw_modes(27, 15, 2);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "invalid drawmode 2");
    }
    // Drawing the map changes nothing on the server.
    map_back_x = map_back_y = 0;
    // With a scroll value waiting, a drawing that moved the background would change map_back_x.
    map_back_scr_x = 3;
    map_draw(27, 15, -1);
    EXPECT_EQ(map_back_x, 0);
    map_back_scr_x = 0;
}

}  // namespace
}  // namespace zk::worldtest
