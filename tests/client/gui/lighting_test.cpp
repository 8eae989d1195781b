// The light pool and the tile animation reset.
#include "client/gui/lighting.h"

#include <gtest/gtest.h>

namespace zk {
namespace {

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
    Tp_lightpool::ReturnLight(nullptr);
    EXPECT_EQ(Tp_lightpool::pool.size(), 2u);

    EXPECT_EQ(Tp_lightpool::GetLight(0, 0, 10, {255, 0, 0}, 32, 1), small);
    EXPECT_EQ(Tp_lightpool::pool.size(), 1u);
    EXPECT_EQ(Tp_lightpool::pool.first(), big);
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
    EXPECT_EQ(TLightSource::List.first(), b);
    Tp_lightpool::ClearPool();
    EXPECT_TRUE(Tp_lightpool::pool.empty());
}

TEST(Tileset, ResetClearsEveryAnimationEntry) {
    Tileset::animationArray[0] = 3;
    Tileset::animationArray[511] = 7;
    Tileset::ResetAnimationArray();
    for (int v : Tileset::animationArray) EXPECT_EQ(v, 0);
}

}  // namespace
}  // namespace zk
