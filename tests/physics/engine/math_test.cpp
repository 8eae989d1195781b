/*
 * Checks the value types and helpers the physics engine computes with: vectors, matrices, a sine
 * and cosine routine, scalar and intersection helpers, and a second family of points, segments and
 * closest-point search. The tests share no state and can run in any order. Results are compared
 * exactly where the bits or the chosen branch matter, and within a tolerance where rounding is
 * expected. Several cases pin down calls that write to their own arguments, which a caller could
 * easily take for pure functions.
 */
#include "physics/engine/math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

#include "physics/engine/plane.h"
#include "physics/engine/vertices.h"

namespace zk {
namespace {

TEST(physicsVector2, TemplatesAreHandedOutAsCopies) {
    // If both calls handed out one shared object, SetParts on a would also change b and the _zero
    // template.
    Vector2 a = Vector2::Zero();
    Vector2 b = Vector2::Zero();
    a.SetParts(5, 6);
    EXPECT_TRUE(b.Equals(Vector2(0, 0)));
    EXPECT_TRUE(Vector2::_zero.Equals(Vector2(0, 0)));
    EXPECT_TRUE(Vector2::UnitY().Equals(Vector2(0, 1)));
}

TEST(physicsVector2, InPlaceOperationsChainAndTextForm) {
    Vector2 v(3, 4);
    // (3, 4) doubles to (6, 8), becomes (7, 9), then (6, 9). Each call has to hand back v itself,
    // or the later steps would be lost on a temporary.
    v.Scale(2).Add(Vector2(1, 1)).Subtract(Vector2(1, 0));
    EXPECT_TRUE(v.Equals(Vector2(6, 9)));
    EXPECT_EQ(Vector2(3, 4).Copy().Normalize().ToString(), u"{X: 0.6 Y: 0.8}");
    EXPECT_FLOAT_EQ(Vector2::ATan2(Vector2(0, 1), Vector2(0, 0)), 90.0f);
    EXPECT_TRUE(std::isnan(Vector2().Normalize().X));  // no guard, as documented
}

TEST(physicsMatrix, TransposeInPlaceAndInverse) {
    TMatrix m = TMatrix::Create(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    // Source and destination are the same matrix, so each pair must be swapped through saved
    // values. Writing M12 = M21 first and then M21 = M12 would leave 5 in both.
    TMatrix::Transpose(m, m);
    EXPECT_EQ(m.M12, 5);
    EXPECT_EQ(m.M21, 2);
    EXPECT_EQ(m.M41, 4);
    EXPECT_EQ(m.M14, 13);
    EXPECT_EQ(m.M33, 11);

    TMatrix pose = TMatrix::CreateRotationZ(0.7f);
    pose.M41 = 30;
    pose.M42 = -12;
    TMatrix product;
    TMatrix::Multiply(pose, TMatrix::Invert(pose), product);
    const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The sixteen elements are read as one run from M11 on, so the loop depends on the fields
    // lying next to each other in memory.
    const float* got = &product.M11;
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(got[i], expected[i], 1e-5) << "element " << i;
}

// A body's pose (a turn and a shift) is inverted by a shortcut that must give the
// general inverse's bits, signed zeros and non-finite shifts included.
TEST(physicsMatrix, ThePoseInverseGivesTheGeneralInversesBits) {
    const float angles[] = {0.0f, -0.0f, 0.7f, -2.5f, std::numbers::pi_v<float> / 2, std::numbers::pi_v<float>, 1e-30f};
    const float shifts[] = {0.0f, -0.0f, 30.0f, -12.5f, 1e30f, -3e-39f, std::numeric_limits<float>::infinity()};
    int cases = 0;
    for (const float angle : angles)
        for (const float x : shifts)
            for (const float y : shifts) {
                TMatrix pose = TMatrix::CreateRotationZ(angle);
                pose.M41 = x;
                pose.M42 = y;
                TMatrix fast, general;
                TMatrix::InvertRef(pose, fast);
                TMatrix::InvertRefGeneral(pose, general);
                // Bytes are compared because == would accept 0.0 for -0.0 and would reject two
                // equal NaNs, which an infinite shift can produce.
                EXPECT_EQ(std::memcmp(&fast, &general, sizeof(TMatrix)), 0) << angle << " " << x << " " << y;
                ++cases;
            }
    EXPECT_EQ(cases, 7 * 7 * 7);
}

TEST(physicsMatrix, RotationAndTextForm) {
    // The float nearest to pi / 2 is slightly off, so its cosine is about -4e-8 rather than 0. The
    // signs of M12 and M21 fix the convention in which a row vector is multiplied from the left.
    TMatrix r = TMatrix::CreateRotationZ(std::numbers::pi_v<float> / 2);
    EXPECT_NEAR(r.M11, 0, 1e-7);
    EXPECT_NEAR(r.M12, 1, 1e-7);
    EXPECT_NEAR(r.M21, -1, 1e-7);
    EXPECT_EQ(r.M33, 1);
    EXPECT_EQ(r.M44, 1);
    EXPECT_EQ(TMatrix::Identity().ToString(), u"| 1 0 0 0 |\n| 0 1 0 0 |\n| 0 0 1 0 |\n| 0 0 0 1 |\n\n");
}

TEST(physicsSinCos, MatchesTheLibraryAcrossTheRange) {
    // The range covers about sixteen full turns, and the step is no simple fraction of pi, so the
    // samples fall at many different places within a turn.
    for (double a = -50.0; a <= 50.0; a += 0.0137) {
        double s, c;
        DetSinCos(a, s, c);
        EXPECT_NEAR(s, std::sin(a), 1e-15) << a;
        EXPECT_NEAR(c, std::cos(a), 1e-15) << a;
    }
    double s, c;
    DetSinCos(1e30, s, c);  // huge angles still answer a point on the unit circle
    EXPECT_NEAR(s * s + c * c, 1.0, 1e-12);
}

TEST(physicsMathHelper, ScalarHelpers) {
    struct Case {
        float value, expected;
    } clamps[] = {{5, 3}, {-1, 0}, {2, 2}};
    for (auto c : clamps) EXPECT_EQ(MathHelper::Clamp(c.value, 0, 3), c.expected) << c.value;
    EXPECT_NEAR(MathHelper::ToDegrees(MathHelper::TwoPi), 360.0f, 1e-4);
    // Halfway, the smooth curve gives 0.5 * 0.5 * (3 - 2 * 0.5) = 0.5, hence 5 between 0 and 10.
    EXPECT_EQ(MathHelper::SmoothStep(0, 10, 0.5f), 5.0f);
    // Numbering starts where the second point has the smaller x and y, and goes clockwise when y
    // grows downwards.
    EXPECT_EQ(MathHelper::GetQuad(0, 0, -1, -1), 1);
    EXPECT_EQ(MathHelper::GetQuad(0, 0, 1, -1), 2);
    EXPECT_EQ(MathHelper::GetQuad(0, 0, 1, 1), 3);
    EXPECT_EQ(MathHelper::GetQuad(0, 0, -1, 1), 4);
}

TEST(physicsMathHelper, PointInPoly) {
    // Two corners enclose no area, so even (5, 5), which lies on the line between them, is
    // outside.
    const TVertices twoCorners = TVertices::Create({{0, 0}, {10, 10}});
    const TVertices triangle = TVertices::Create({{0, 0}, {10, 0}, {0, 10}});
    // The pentagon has a corner radius of 10, and its edges come no closer to the centre than
    // about 8.09. (7, -2) is 7.28 away and so inside however the shape is turned, while (9, 9) at
    // 12.7 is outside.
    const TVertices pentagon = TVertices::CreateCircle(10, 5);
    struct Case {
        const TVertices* poly;
        float x, y;
        bool inside;
    } cases[] = {
        {&twoCorners, 5, 5, false}, {&triangle, 2, 2, true},  {&triangle, 8, 8, false}, {&triangle, -1, 2, false},
        {&pentagon, 0, 0, true},    {&pentagon, 9, 9, false}, {&pentagon, 7, -2, true},
    };
    for (const auto& c : cases) EXPECT_EQ(MathHelper::PointInPoly(c.x, c.y, *c.poly), c.inside) << c.x << "," << c.y;
}

TEST(physicsMathHelper, LineIntersect) {
    // The segments of the last row do cross, at x = 1/3, yet no point is expected, because their
    // directions differ by only about 0.0015 radians.
    struct Case {
        Vector2 p1, p2, p3, p4;
        std::optional<Vector2> expected;
    } cases[] = {
        {{0, 0}, {10, 10}, {0, 10}, {10, 0}, Vector2(5, 5)},        // crossing
        {{0, 0}, {10, 0}, {10, 0}, {10, 10}, Vector2(10, 0)},       // touching at an end point
        {{0, 0}, {10, 0}, {0, 5}, {10, 5}, std::nullopt},           // parallel
        {{0, 0}, {10, 0}, {5, 0}, {15, 0}, std::nullopt},           // collinear
        {{0, 0}, {10, 0}, {20, -5}, {20, 5}, std::nullopt},         // the lines meet beyond the segments
        {{0, 0}, {1, 0.001f}, {0, 0.0005f}, {1, 0}, std::nullopt},  // small angle counts as parallel
    };
    for (const auto& c : cases) {
        auto got = MathHelper::LineIntersect(c.p1, c.p2, c.p3, c.p4);
        // This must stop the test on a mismatch, since *c.expected may be read only when it holds
        // a value.
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (got) {
            EXPECT_TRUE(got->Equals(*c.expected)) << got->X << "," << got->Y;
        }
    }
}

TEST(physicsMathHelper, CircleTests) {
    struct Case {
        float x1, y1, x2, y2, cx, cy, r;
        int hit;
    } cases[] = {
        {0, 0, 10, 0, 5, 3, 3, 0},                                     // exactly at the radius: not closer
        {0, 0, 10, 0, 5, 3, 3.01f, 1}, {0, 0, 10, 0, -2, 0, 1.9f, 0},  // beyond the start: the start point counts
        {0, 0, 10, 0, 12, 0, 2.1f, 1}, {4, 4, 4, 4, 4, 5, 2, 1},       // a zero-length segment is its point, not NaN
    };
    for (auto c : cases)
        EXPECT_EQ(MathHelper::LineToCircle(c.x1, c.y1, c.x2, c.y2, c.cx, c.cy, c.r), c.hit) << c.cx << "," << c.r;

    // Corners come as a flat list of x, y pairs. Two points make no polygon, so the answer is 0
    // although a radius of 100 would reach them.
    EXPECT_EQ(MathHelper::CircleToPoly({0, 0, 10, 0}, 0, 0, 100), 0);
    EXPECT_EQ(MathHelper::CircleToPoly({0, 0, 10, 0, 10, 10, 0}, 0, 0, 100), 0);  // odd count
    EXPECT_EQ(MathHelper::CircleToPoly({0, 0, 10, 0, 10, 10}, 5, -1, 2), 1);
    EXPECT_EQ(MathHelper::CircleToPoly({0, 0, 10, 0, 10, 10}, 20, 20, 2), 0);

    Vector2 bounced = MathHelper::BounceAngle(3, 4, 0);  // a horizontal wall flips the y speed
    EXPECT_NEAR(bounced.X, 3, 1e-5);
    EXPECT_NEAR(bounced.Y, -4, 1e-5);
}

TEST(physicsCalculator, TruncateRefChangesTheInput) {
    Vector2 v(3, 4), out;
    // The input is normalized in place, and out gets that direction times the smaller of length
    // and limit. With length 5, a limit of 10 gives (3, 4) back and a limit of 2 gives (1.2, 1.6).
    Calculator::TruncateRef(v, 10, out);
    EXPECT_TRUE(out.Equals(Vector2(3, 4)));
    EXPECT_NEAR(v.X, 0.6f, 1e-7);
    EXPECT_NEAR(v.Y, 0.8f, 1e-7);
    Vector2 w(3, 4);
    Calculator::TruncateRef(w, 2, out);
    EXPECT_NEAR(out.X, 1.2f, 1e-6);
    EXPECT_NEAR(out.Y, 1.6f, 1e-6);
    EXPECT_EQ(Calculator::CrossVV(Vector2(1, 0), Vector2(0, 1)), 1);
}

TEST(physicsPlane, PointsAndSegments) {
    TPoint p = TPoint::getInstance(3, 4);
    TPoint n = p.normalize();
    EXPECT_NEAR(n.x, 0.6f, 1e-7);
    EXPECT_NEAR(n.y, 0.8f, 1e-7);
    EXPECT_EQ(p.x, 3);  // the receiver is unchanged
    TPoint normal = TPoint::getInstance(1, 0).normal();
    EXPECT_EQ(normal.x, 0);
    EXPECT_EQ(normal.y, -1);
    EXPECT_TRUE(TMath::pointInRect(10, 10, 10, 10, 0, 0));

    auto start = std::make_shared<TPoint>(TPoint::getInstance(0, 0));
    auto end = std::make_shared<TPoint>(TPoint::getInstance(-1, -1));
    auto segment = TSegment::getInstance(start, end);
    // The angle is in degrees and signed: the direction (-1, -1) gives -135, not 225.
    EXPECT_EQ(segment->angle, -135);
    end->x = 5;  // the segment holds the points themselves
    EXPECT_EQ(segment->endpoint->x, 5);
    // The midpoint follows the moved end: (0 + 5) / 2 = 2.5, where the original end would have
    // given -0.5.
    EXPECT_EQ(segment->getMidPoint().x, 2.5f);
    EXPECT_DOUBLE_EQ(TDistance::pointToPoint(0, 0, 3, 4), 5.0);
}

TEST(physicsPlane, ClosestPointOnLine) {
    vector p{5, 5}, a{0, 0}, b{10, 0};
    // The foot of the perpendicular is written into a, and a reference to a is returned, so the
    // caller's start point is overwritten with (5, 0).
    vector& got = TMath::ClosestPointOnLine(p, a, b);
    EXPECT_EQ(&got, &a);
    EXPECT_EQ(a.x, 5);
    EXPECT_EQ(a.y, 0);

    // Fresh ends are needed because the call above has moved a. A point before the start or beyond
    // the end answers with that end itself, which the addresses show.
    vector before{-3, 1}, a2{0, 0}, b2{10, 0};
    EXPECT_EQ(&TMath::ClosestPointOnLine(before, a2, b2), &a2);
    vector beyond{13, 1};
    EXPECT_EQ(&TMath::ClosestPointOnLine(beyond, a2, b2), &b2);

    vector same{2, 2}, same2{2, 2};  // zero length: the start, untouched (no NaN)
    EXPECT_EQ(&TMath::ClosestPointOnLine(p, same, same2), &same);
    EXPECT_EQ(same.x, 2);
}

}  // namespace
}  // namespace zk
