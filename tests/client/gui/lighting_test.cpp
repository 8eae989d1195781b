// The light pool and the tile animation reset.
#include "client/gui/lighting.h"

#include <gtest/gtest.h>

#include "console/settings.h"
#include "core/declared_media.h"
#include "core/media.h"
#include "game/player.h"

namespace zk {
namespace {

// Checks how pooled lights are handed out by size, that the tile animation reset reaches the whole
// array, and which image player_shadow_body picks for a player. The pool, the light list, the
// images and the game mode are global, so each fixture undoes its changes in TearDown. Lights and
// images are compared by pointer, which shows exactly which object came back.
class LightPool : public ::testing::Test {
protected:
    void TearDown() override {
        Tp_lightpool::pool.clear();
        TLightSource::List.clear();
    }
    static TLightSourceRef light(int size) {
        auto l = std::make_shared<TLightSource>();
        l->MaxLightSize = size;
        return l;
    }
};

TEST_F(LightPool, EmptyPoolGivesNoLight) {
    EXPECT_EQ(Tp_lightpool::GetLight(1, 2, 3, {255, 255, 255}, 64, 1), nullptr);
}

TEST_F(LightPool, TakesTheFirstLightThatFits) {
    auto big = light(64), small = light(16);
    Tp_lightpool::ReturnLight(big);
    Tp_lightpool::ReturnLight(small);
    // A null light is ignored, so the pool still holds two.
    Tp_lightpool::ReturnLight(nullptr);
    EXPECT_EQ(Tp_lightpool::pool.size(), 2u);

    // A light fits when its MaxLightSize is no larger than the size asked for: with 32, the 64
    // light at the front is skipped and the 16 one is taken out of the pool.
    EXPECT_EQ(Tp_lightpool::GetLight(0, 0, 10, {255, 0, 0}, 32, 1), small);
    EXPECT_EQ(Tp_lightpool::pool.size(), 1u);
    EXPECT_EQ(Tp_lightpool::pool.first(), big);
    // Only the 64 light is left, which is too large for 32, so the call gives null and the light
    // stays for the next request.
    EXPECT_EQ(Tp_lightpool::GetLight(0, 0, 10, {255, 0, 0}, 32, 1), nullptr);
    EXPECT_EQ(Tp_lightpool::GetLight(0, 0, 10, {255, 0, 0}, 64, 1), big);
}

TEST_F(LightPool, RecoverKeepsTheLightsAndClearEmpties) {
    auto a = light(8), b = light(8);
    Tp_lightpool::ReturnLight(a);
    Tp_lightpool::ReturnLight(b);
    Tp_lightpool::RecoverPool();
    EXPECT_EQ(Tp_lightpool::pool.size(), 2u);
    EXPECT_EQ(TLightSource::List.size(), 2u);
    // RecoverPool puts the pooled lights into List without taking them from the pool; b, returned
    // last, comes first.
    EXPECT_EQ(TLightSource::List.first(), b);
    Tp_lightpool::ClearPool();
    EXPECT_TRUE(Tp_lightpool::pool.empty());
}

TEST(Tileset, ResetClearsEveryAnimationEntry) {
    Tileset::animationArray[0] = 3;
    // A reset that stopped short of index 511 would leave this 7 for the loop to find.
    Tileset::animationArray[511] = 7;
    Tileset::ResetAnimationArray();
    for (int v : Tileset::animationArray) EXPECT_EQ(v, 0);
}

class PlayerShadow : public ::testing::Test {
protected:
    void SetUp() override {
        // Each slot gets its own object, so a wrong index shows up as a different pointer.
        for (auto& img : gfx_player) img = std::make_shared<TResGfx>();
        gfx_npc_zombie = std::make_shared<TResGfx>();
    }
    void TearDown() override {
        gfx_player.fill(nullptr);
        gfx_npc_zombie = nullptr;
        set_sv_gamemode[1] = 0;
    }
};

TEST_F(PlayerShadow, OnlyVisibleLivingPlayersOnTheScreenCastOne) {
    // The image index works out as (team - 1) * 4 + look: team 2 with look 1 gives 5, team 3 with
    // look 0 gives 8. Team 2 with look 4 would also land on 8, the VIP image, so an out-of-range
    // look must give null instead.
    struct Case {
        const char* what;
        int team, look, health, armor, fog, mode;
        float x, y, scale;
        TImage* body;
    } cases[] = {
        {"T skin", 1, 2, 100, 0, 0, 0, 400, 300, 1, gfx_player[2].get()},
        {"CT skin", 2, 1, 100, 0, 0, 0, 400, 300, 1, gfx_player[5].get()},
        {"VIP", 3, 0, 100, 0, 0, 0, 400, 300, 1, gfx_player[8].get()},
        {"zombie mode", 1, 0, 100, 0, 0, 4, 400, 300, 1, gfx_npc_zombie.get()},
        {"look out of range", 2, 4, 100, 0, 0, 0, 400, 300, 1, nullptr},
        {"negative look", 1, -1, 100, 0, 0, 0, 400, 300, 1, nullptr},
        {"spectator", 0, 0, 100, 0, 0, 0, 400, 300, 1, nullptr},
        {"dead", 1, 0, 0, 0, 0, 0, 400, 300, 1, nullptr},
        {"stealth suit", 1, 0, 100, 206, 0, 0, 400, 300, 1, nullptr},
        {"in the fog", 1, 0, 100, 0, 1, 0, 400, 300, 1, nullptr},
        {"right edge", 1, 0, 100, 0, 0, 0, 949, 300, 1, gfx_player[0].get()},
        {"screen x 950", 1, 0, 100, 0, 0, 0, 950, 300, 1, nullptr},
        {"screen x -99", 1, 0, 100, 0, 0, 0, -99, 300, 1, gfx_player[0].get()},
        {"screen x -100", 1, 0, 100, 0, 0, 0, -100, 300, 1, nullptr},
        {"below the screen", 1, 0, 100, 0, 0, 0, 400, 580, 1, nullptr},
        {"scaled off the screen", 1, 0, 100, 0, 0, 0, 500, 300, 2, nullptr},
    };
    // The position cases put a margin of 100 around the 850 by 480 screen, with both x limits
    // excluded: 949 and -99 pass, 950 and -100 do not. Scale is applied first, so 500 at scale 2
    // counts as 1000 and falls outside.
    for (const auto& c : cases) {
        Tpl p;
        p.team = c.team;
        p.look = c.look;
        p.health = c.health;
        p.armor = c.armor;
        p.fog = c.fog;
        p.x = c.x;
        p.y = c.y;
        set_sv_gamemode[1] = static_cast<uint8_t>(c.mode);
        EXPECT_EQ(player_shadow_body(p, c.scale), c.body) << c.what;
    }
}

TEST_F(PlayerShadow, AMissingImageCastsNone) {
    // Slot 1 is the image for team 1 with look 1, so this otherwise valid player fails only for
    // lack of an image.
    gfx_player[1] = nullptr;
    Tpl p;
    p.team = 1;
    p.look = 1;
    p.health = 100;
    EXPECT_EQ(player_shadow_body(p, 1), nullptr);
}

}  // namespace
}  // namespace zk
