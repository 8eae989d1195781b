/*
 * Checks the two value interpolators against tables of worked results, then the conversion between
 * display and simulation units and the simulator view. Both interpolators blend four values for a
 * point and then limit the result to a given range. The unit ratios are static, so a change to
 * them outlives the test that made it.
 */
#include "physics/engine/interpolators.h"

#include <gtest/gtest.h>

#include "physics/engine/simulator.h"
#include "physics/engine/units.h"

namespace zk {
namespace {

TEST(physicsInterpolators, Bilinear) {
    struct Case {
        Vector2 min, max;
        float v1, v2, v3, v4, lo, hi;
        float x, y, expected;
    };
    // The cases fix the corner order: v1 at min, v2 at (min x, max y), v3 at max, v4 at (max x,
    // min y). For (5, 10) in the 10 x 20 box both fractions are 0.5, so 0, 20, 20, 0 give 10.
    const Case cases[] = {
        // Values 0 everywhere: the default lower limit 1.0 answers.
        {{0, 0}, {10, 10}, 0, 0, 0, 0, 1.0f, MathHelper::MaxValueF, 3, 7, 1.0f},
        {{0, 0}, {10, 20}, 0, 20, 20, 0, 0, 100, 5, 10, 10},
        {{0, 0}, {10, 20}, 0, 20, 20, 0, 0, 100, 50, -5, 0},  // moved to (10, 0)
        {{0, 0}, {10, 20}, 0, 20, 40, 0, 0, 100, 10, 20, 40},
        {{0, 0}, {10, 20}, 0, 20, 40, 0, 0, 30, 10, 20, 30},  // upper limit
        // A box without width or height: that axis' fraction is 0.
        {{5, 0}, {5, 10}, 2, 4, 8, 6, -100, 100, 5, 10, 4},
        {{0, 3}, {10, 3}, 2, 4, 8, 6, -100, 100, 10, 3, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        auto i = TBilinearInterpolator::Create(c.min, c.max, c.v1, c.v2, c.v3, c.v4, c.lo, c.hi);
        EXPECT_FLOAT_EQ(i->GetValue(c.x, c.y), c.expected);
        EXPECT_FLOAT_EQ(i->GetValueFromVector(Vector2(c.x, c.y)), c.expected);
    }
    TBilinearInterpolator defaults;
    defaults.SetMax(Vector2(10, 10));
    EXPECT_FLOAT_EQ(defaults.GetValue(4, 4), 1.0f);
}

TEST(physicsInterpolators, Circular) {
    struct Case {
        float x, y, expected;
    };
    // value1 .. value4 = 10, 20, 30, 40 at 0, 90, 180 and 270 degrees.
    const Case cases[] = {
        {1, 0, 10},   {0, 1, 20},    {-1, 0, 30},  {0, -1, 40},  {0, 0, 0},
        {0.5f, 0, 15},      // on an axis, blended with the opposite value
        {1, 1, 25},         // diagonal: halfway around, then halfway to the opposite pair
        {-1, 1, 25}, {-1, -1, 25}, {1, -1, 25},
        {1, 0.5f, 17.952f},  // atan2(0.5, 1) = 0.4636: 12.952 and 32.952, blended by 0.25
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        // The limits are wide enough not to touch these results. For (0.5, 0) the blend is 0.75 *
        // 10 + 0.25 * 30 = 15; the centre answers 0 without blending.
        auto i = TCircularInterpolator::Create(10, 20, 30, 40, -1000, 1000);
        EXPECT_NEAR(i->GetValue(c.x, c.y), c.expected, 1e-3);
    }
    auto limited = TCircularInterpolator::Create(10, 20, 30, 40, 15, 35);
    EXPECT_FLOAT_EQ(limited->GetValue(1, 0), 15);
    EXPECT_FLOAT_EQ(limited->GetValue(0, -1), 35);
    EXPECT_FLOAT_EQ(TCircularInterpolator().GetValue(1, 1), 1.0f);
}

TEST(physicsUnits, Ratios) {
    EXPECT_FLOAT_EQ(TConvertUnits::ToDisplayUnits(1), 50);
    EXPECT_FLOAT_EQ(TConvertUnits::ToSimUnits(50), 1);
    const Vector2 v = TConvertUnits::ToSimUnitsVector(Vector2(100, -50));
    EXPECT_FLOAT_EQ(v.X, 2);
    EXPECT_FLOAT_EQ(v.Y, -1);
    TConvertUnits::SetDisplayUnitsToSimUnitsRatio(64);
    EXPECT_FLOAT_EQ(TConvertUnits::ToSimUnits(32), 0.5f);
    EXPECT_FLOAT_EQ(TConvertUnits::ToDisplayUnits(0.5f), 32);
    EXPECT_FLOAT_EQ(TConvertUnits::ToDisplayUnitsVector(Vector2(1, 2)).Y, 128);
    // Without this reset, later tests in the same process would convert with 64. The inverse goes
    // back to 1 / 50 = 0.02.
    TConvertUnits::SetDisplayUnitsToSimUnitsRatio(50);
    TConvertUnits::_simUnitsToDisplayUnitsRatio = 0.02f;
}

TEST(physicsUnits, NoSimulatorView) {
    TPhysicsSimulator sim;
    // Create answers null even for a live simulator, so a caller has to check the result.
    EXPECT_EQ(TPhysicsSimulatorView::Create(sim), nullptr);
}

}  // namespace
}  // namespace zk
