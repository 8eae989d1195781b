/*
 * Checks the polygon type on small shapes whose area, centroid, normals and inertia can be worked
 * out by hand. The sign of the signed area carries the orientation: zero or negative is the order
 * the engine keeps, positive means the list has to be reversed. The Square helper builds the
 * engine order, while the centroid and inertia tests also take a square of the other orientation
 * to show that a query leaves the stored order alone.
 */
#include "physics/engine/vertices.h"

#include <gtest/gtest.h>

#include <limits>

namespace zk {
namespace {

// The corners run along the y side first, so the signed area is minus the side squared: -4 for
// Square(2).
TVertices Square(float side) { return TVertices::Create({{0, 0}, {0, side}, {side, side}, {side, 0}}); }

TEST(physicsVertices, RectangleShape) {
    TVertices r = TVertices::CreateRectangle(64, 32);
    // Four edges a side: 16 long on the sides of 64 and 8 long on the sides of 32, hence the
    // shortest edge of 8.
    ASSERT_EQ(r.Count(), 16);
    EXPECT_EQ(r._GetSignedArea(), -2048);
    EXPECT_EQ(r.GetArea(), 2048);
    EXPECT_TRUE(r.GetCentroid().Equals(Vector2(0, 0)));
    EXPECT_EQ(r.GetShortestEdge(), 8);
    EXPECT_EQ(r.NextIndex(15), 0);
    EXPECT_EQ(r.PreviousIndex(0), 15);
    // Outward normal of the first (left) edge, and the corner normal between two sides.
    EXPECT_TRUE(r.GetEdgeNormal(0).Equals(Vector2(-1, 0)));
    // The neighbouring side normals (-1, 0) and (0, -1) add up to (-1, -1), which scaled to length
    // 1 gives -0.7071 twice.
    Vector2 corner = r.GetVertexNormal(0);
    EXPECT_NEAR(corner.X, -0.70710677f, 1e-6);
    EXPECT_NEAR(corner.Y, -0.70710677f, 1e-6);
}

TEST(physicsVertices, ForceCounterClockWiseOrder) {
    struct Case {
        TVertices v;
        bool reversed;
    } cases[] = {
        {TVertices::Create({{0, 0}, {2, 0}, {2, 2}, {0, 2}}), true},  // positive area
        {Square(2), false},                                           // engine order already
        {TVertices::Create({{0, 0}, {1, 1}, {2, 2}}), false},         // zero area
    };
    for (auto& c : cases) {
        Vector2 first = c.v._vecArray.front();
        c.v.ForceCounterClockWiseOrder();
        // A reversal shows in the front vertex: the first case ends in (0, 2), which then takes
        // the place of (0, 0).
        EXPECT_EQ(!c.v._vecArray.front().Equals(first), c.reversed);
        EXPECT_LE(c.v._GetSignedArea(), 0);
    }
}

TEST(physicsVertices, CentroidLeavesTheOrderAlone) {
    TVertices square = TVertices::Create({{0, 0}, {2, 0}, {2, 2}, {0, 2}});  // the other orientation
    EXPECT_TRUE(square.GetCentroid().Equals(Vector2(1, 1)));
    // Had the query reversed the list in place, (2, 2) would stand here.
    EXPECT_TRUE(square._vecArray[1].Equals(Vector2(2, 0)));
    EXPECT_TRUE(Square(2).GetCentroid().Equals(Vector2(1, 1)));
}

TEST(physicsVertices, TranslateLeavesEarlierCopies) {
    TVertices v = Square(2);
    std::vector<Vector2> copy = v.GetVerticesArray();
    v.Translate(Vector2(10, 0));
    EXPECT_EQ(v._vecArray[2].X, 12);
    EXPECT_EQ(copy[2].X, 2);
    EXPECT_EQ(TVertices().GetShortestEdge(), MathHelper::MaxValueF);
}

TEST(physicsVertices, CircleAndProjection) {
    TVertices c = TVertices::CreateCircle(16, 10);
    ASSERT_EQ(c.Count(), 10);
    EXPECT_TRUE(c._vecArray[0].Equals(Vector2(16, 0)));
    // Ten edges make steps of 36 degrees: 16 * cos 36 = 12.944 and -16 * sin 36 = -9.405. The
    // negative y is what gives the engine order.
    EXPECT_NEAR(c._vecArray[1].X, 12.944f, 1e-3);
    EXPECT_NEAR(c._vecArray[1].Y, -9.405f, 1e-3);
    EXPECT_LT(c._GetSignedArea(), 0);  // engine order

    float min = 0, max = 0;
    // Both outputs start at 0, so a minimum of 3 shows that they are overwritten, not widened.
    TVertices::Create({{3, 1}}).ProjectToAxis(Vector2(1, 0), min, max);
    EXPECT_EQ(min, 3);
    EXPECT_EQ(max, 3);
    // The axis is not normalised: (2, 2) on (1, 1) gives the plain dot product 4.
    Square(2).ProjectToAxis(Vector2(1, 1), min, max);
    EXPECT_EQ(min, 0);
    EXPECT_EQ(max, 4);
}

TEST(physicsVertices, MomentOfInertia) {
    // For unit mass about the centroid, not the corner at the origin: (1 + 1) / 12.
    EXPECT_NEAR(Square(1).GetMomentOfInertia(), 1.0f / 6.0f, 1e-6);
    EXPECT_NEAR(Square(2).GetMomentOfInertia(), 8.0f / 12.0f, 1e-6);
    // A single vertex counts as a point mass with inertia 0, while an empty list or two vertices
    // throw.
    EXPECT_EQ(TVertices::Create({{5, 5}}).GetMomentOfInertia(), 0);
    TVertices untouched = TVertices::Create({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
    untouched.GetMomentOfInertia();
    EXPECT_TRUE(untouched._vecArray[1].Equals(Vector2(2, 0)));
}

TEST(physicsVertices, ShapesWithoutAreaAreRefused) {
    // Each of these used to divide by a zero area.
    const TVertices cases[] = {
        TVertices(),
        TVertices::Create({{0, 0}, {5, 5}}),
        TVertices::Create({{0, 0}, {5, 5}, {10, 10}}),
        TVertices::Create({{0, 0}, {0, 0}, {0, 0}}),
    };
    for (const auto& v : cases) {
        EXPECT_THROW(v.GetCentroid(), PhysicsError) << v.Count();
        EXPECT_THROW(v.GetMomentOfInertia(), PhysicsError) << v.Count();
    }
    try {
        TVertices().GetMomentOfInertia();
    } catch (const PhysicsError& e) {
        EXPECT_STREQ(e.what(), "vertexes invalid to calculate moment of inertia");
    }
}

TEST(physicsVertices, SubDivideEdges) {
    TVertices v = Square(2.5f);
    v.SubDivideEdges(1);
    // An edge of 2.5 needs three pieces to stay within 1, so four edges give 12 vertices, with the
    // old corners at every third index.
    ASSERT_EQ(v.Count(), 12);
    EXPECT_TRUE(v._vecArray[0].Equals(Vector2(0, 0)));
    EXPECT_NEAR(v._vecArray[1].Y, 2.5f / 3, 1e-6);
    EXPECT_NEAR(v._vecArray[2].Y, 2.5f * 2 / 3, 1e-6);
    EXPECT_TRUE(v._vecArray[3].Equals(Vector2(0, 2.5f)));

    TVertices same = Square(2);
    same.SubDivideEdges(5);
    EXPECT_EQ(same.Count(), 4);

    // A limit of zero, NaN or a tiny one would loop or fill memory.
    for (float limit : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), 1e-6f}) {
        TVertices s = Square(100);
        EXPECT_THROW(s.SubDivideEdges(limit), PhysicsError) << limit;
        // The limit is refused before the list is touched, so the four corners are still there.
        EXPECT_EQ(s.Count(), 4);
    }
}

TEST(physicsVertices, TextForm) {
    EXPECT_EQ(TVertices().ToString(), u"");
    EXPECT_EQ(TVertices::Create({{1, 2}, {3.5f, -4}}).ToString(), u"{X: 1 Y: 2} {X: 3.5 Y: -4}");
}

}  // namespace
}  // namespace zk
