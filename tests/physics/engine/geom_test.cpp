/*
 * Pins down how a geometry follows its body, answers point and shape queries through a grid of
 * precomputed distances, and passes collisions to its listeners. Bodies come from BodyAt and
 * shapes from TGeomFactory, often through BoxGeom. A body tells its geometries about a move
 * through updateHandler. Distances are negative inside a shape, and y grows downward, so the
 * bottom edge has the larger y.
 */
#include "physics/engine/geom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

#include "physics/engine/geom_factory.h"

namespace zk {
namespace {

std::shared_ptr<TBody> BodyAt(float x, float y, float rotation = 0) {
    auto b = std::make_shared<TBody>();
    b->SetPosition(Vector2(x, y));
    if (rotation != 0) b->SetRotation(rotation);
    return b;
}

// No offset or extra rotation is passed, so the box is centred on the body. A cell of -1 leaves
// the grid cell size to the geometry.
std::shared_ptr<TGeom> BoxGeom(const std::shared_ptr<TBody>& body, float w, float h, float cell = -1) {
    return TGeomFactory::CreateRectangleGeom(nullptr, body, w, h, std::nullopt, 0, cell);
}

TEST(physicsGeom, FollowsItsBody) {
    auto body = BodyAt(0, 0);
    auto geom = BoxGeom(body, 64, 32);
    body->SetPosition(Vector2(100, 50));
    EXPECT_TRUE(geom->GetPosition().Equals(Vector2(100, 50)));
    EXPECT_TRUE(geom->GetAABB()._min.Equals(Vector2(68, 34)));
    EXPECT_TRUE(geom->GetWorldVertices()._vecArray[0].Equals(Vector2(68, 34)));

    body->ResetDynamics();  // does not tell the geometry ...
    EXPECT_TRUE(geom->GetPosition().Equals(Vector2(100, 50)));
    body->SetPosition(Vector2(1, 2));  // ... the next move does
    EXPECT_TRUE(geom->GetPosition().Equals(Vector2(1, 2)));

    // The offset lives in the body's frame: a quarter turn takes (10, 0) to (0, 10), and adding
    // the body's (100, 100) gives (100, 110).
    auto turned = BodyAt(100, 100, std::numbers::pi_v<float> / 2);
    auto offset = TGeomFactory::CreateRectangleGeom(nullptr, turned, 8, 8, Vector2(10, 0), 0, -1);
    EXPECT_NEAR(offset->GetPosition().X, 100, 1e-4);
    EXPECT_NEAR(offset->GetPosition().Y, 110, 1e-4);
}

TEST(physicsGeom, GridOfASquare) {
    auto geom = BoxGeom(BodyAt(0, 0), 32, 32);
    const TGrid* grid = geom->GetGrid();
    ASSERT_NE(grid, nullptr);
    EXPECT_FLOAT_EQ(grid->_gridCellSize, 3.2f);
    // 32 / 3.2 gives 10 cells, and 11 nodes per axis because both borders carry one.
    EXPECT_EQ(grid->_columns, 11);
    EXPECT_EQ(grid->_rows, 11);
    // Node (5, 5) lies at -16 + 5 * 3.2 = 0 on both axes, the centre, 16 from the nearest edge;
    // the minus sign marks the inside. Node (0, 0) is a corner, so its distance is 0.
    EXPECT_EQ(grid->NodeAt(5, 5), -16);
    EXPECT_EQ(grid->NodeAt(0, 0), 0);
    // Points are stored column by column: x index 1 times 11 rows plus y index 2. That is the
    // point (-12.8, -9.6).
    EXPECT_TRUE(grid->GetPoints()[1 * 11 + 2].Equals(Vector2(-16 + 3.2f, -16 + 2 * 3.2f)));

    // Another geometry of the same shape and cell size shares the distances.
    auto twin = BoxGeom(BodyAt(100, 100, 1), 32, 32);
    // The twin sits elsewhere and is rotated, yet matches, because the distances are relative to
    // the shape and not to the world. One unit more height is enough for a different set.
    EXPECT_EQ(twin->GetGrid()->_nodes, grid->_nodes);
    EXPECT_NE(BoxGeom(BodyAt(0, 0), 32, 33)->GetGrid()->_nodes, grid->_nodes);
}

TEST(physicsGeom, CollidePointsAroundARectangle) {
    auto geom = BoxGeom(BodyAt(200, 50), 64, 32);
    struct Case {
        float x, y;
        bool inside;
    } cases[] = {
        {200, 50, true},           // centre
        {231, 50, true},           // 1 unit inside the right edge
        {233, 50, false},          // 1 unit outside it
        {200, 65, true},           // 1 unit inside the bottom edge
        {232 - 5e-6f, 50, false},  // within the box's epsilon of the border
        {168, 34, false},          // a corner
    };
    for (auto c : cases) EXPECT_EQ(geom->Collide(Vector2(c.x, c.y)), c.inside) << c.x << "," << c.y;
}

TEST(physicsGeom, NearestDistanceAndContactFeature) {
    TVertices square = TVertices::Create({{0, 0}, {0, 2}, {2, 2}, {2, 0}});
    auto geom = TGeomFactory::CreatePolygonGeom(nullptr, BodyAt(0, 0), square, std::nullopt, 0, -1);
    EXPECT_TRUE(square._vecArray[0].Equals(Vector2(-1, -1)));  // moved to its centroid in place
    EXPECT_FLOAT_EQ(geom->GetNearestDistance(Vector2(0, 0)), -1);
    EXPECT_FLOAT_EQ(geom->GetNearestDistance(Vector2(4, 0)), 3);
    // Index 2 picks the edge from vertex 2, now at (1, 1), to vertex 3, now at (1, -1).
    TFeature edge = geom->GetNearestFeature(Vector2(4, 0), 2);  // the right edge
    EXPECT_TRUE(edge.Position.Equals(Vector2(1, 0)));
    EXPECT_TRUE(edge.Normal.Equals(Vector2(1, 0)));

    // A point 1 unit inside the bottom edge of a 64 x 32 box: the normal points out of that edge.
    auto box = BoxGeom(BodyAt(0, 0), 64, 32);
    TFeature f;
    // The bottom edge is at y = 16, so the distance is 15 - 16 = -1. The feature's position is the
    // queried point, not its projection.
    ASSERT_TRUE(box->Intersect(Vector2(0, 15), f));
    EXPECT_NEAR(f.Distance, -1, 1e-5);
    EXPECT_NEAR(f.Normal.X, 0, 1e-6);
    EXPECT_NEAR(f.Normal.Y, 1, 1e-6);
    EXPECT_TRUE(f.Position.Equals(Vector2(0, 15)));
}

TEST(physicsGeom, GridMissesResetTheFeature) {
    auto circle = TGeomFactory::CreateCircleGeom(nullptr, BodyAt(0, 0), 16, 32, std::nullopt, 0, -1);
    // (15, 15) is about 21.2 from the centre, beyond the radius 16 but within the bounding box, so
    // the grid distance has to reject it.
    const Vector2 points[] = {{15, 15} /* box corner, outside the circle */, {40, 0} /* outside the box */};
    for (const Vector2& p : points) {
        // The feature starts with nonzero values so that a miss which left it untouched would show
        // up.
        TFeature f = TFeature::Create2(Vector2(1, 1), Vector2(0, 1), -3);
        EXPECT_FALSE(circle->Intersect(p, f)) << p.X << "," << p.Y;
        EXPECT_TRUE(f.Position.Equals(Vector2()));
        EXPECT_TRUE(f.Normal.Equals(Vector2()));
        EXPECT_EQ(f.Distance, 0);
    }
}

TEST(physicsGeom, GridReadNearTheFarEdgeStaysInTheArray) {
    // With a 165 unit box and 15 unit cells, this point rounds into the last column.
    auto geom = BoxGeom(BodyAt(0, 0), 165, 165, 15);
    ASSERT_EQ(geom->GetGrid()->_columns, 12);
    const Vector2 p(82.4999847f, 0);
    // Confirms that the point really hits the edge case: the sum stays below 165, yet multiplying
    // by the rounded inverse reaches 11, the last column index. Interpolating between columns 11
    // and 12 would read past the last column.
    ASSERT_EQ(static_cast<int>(std::floor((p.X + 82.5f) * geom->GetGrid()->_gridCellSizeInv)), 11);
    TFeature f;
    ASSERT_TRUE(geom->Intersect(p, f));
    EXPECT_LE(f.Distance, 0);
    EXPECT_GT(f.Distance, -0.01f);
    EXPECT_NEAR(f.Normal.X, 1, 1e-4);
}

TEST(physicsGeom, DegenerateShapesAreRefusedAtCreation) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::function<void(const std::shared_ptr<TBody>&)> make;
    } cases[] = {
        {"zero thickness", [](auto b) { BoxGeom(b, 0, 32); }},
        {"side below 1", [](auto b) { BoxGeom(b, 0.5f, 32); }},
        {"thin and long", [](auto b) { BoxGeom(b, 1, 10000); }},
        {"grid too fine", [](auto b) { BoxGeom(b, 32, 32, 0.01f); }},
        {"cell size 0", [](auto b) { BoxGeom(b, 32, 32, 0); }},
        {"NaN size", [](auto b) { BoxGeom(b, kNaN, 32); }},
        {"NaN offset", [](auto b) { TGeomFactory::CreateRectangleGeom(nullptr, b, 8, 8, Vector2(kNaN, 0), 0, -1); }},
        {"flat polygon",
         [](auto b) {
             TVertices v = TVertices::Create({{0, 0}, {5, 5}, {10, 10}});
             TGeomFactory::CreatePolygonGeom(nullptr, b, v, std::nullopt, 0, -1);
         }},
        {"too many edges",
         [](auto b) { TGeomFactory::CreateCircleGeom(nullptr, b, 16, 1 << 20, std::nullopt, 0, -1); }},
    };
    for (const auto& c : cases) {
        auto body = BodyAt(0, 0);
        EXPECT_THROW(c.make(body), PhysicsError) << c.name;
        EXPECT_TRUE(body->updateHandler._listeners.empty()) << c.name;  // nothing was attached
    }

    auto geom = BoxGeom(BodyAt(0, 0), 32, 32);
    // A refused cell size must leave the old state whole: the size stays 3.2 and the grid keeps
    // its 11 columns.
    EXPECT_THROW(geom->SetCollisionGridCellSize(0.001f), PhysicsError);
    EXPECT_EQ(geom->GetCollisionGridCellSize(), 3.2f);
    EXPECT_EQ(geom->GetGrid()->_columns, 11);
}

TEST(physicsGeom, FewCornersMeanNoGrid) {
    // Two edges give two corners, a mere line through the centre. Without a grid Collide answers
    // false, even for a point on that line.
    auto segment = TGeomFactory::CreateCircleGeom(nullptr, BodyAt(0, 0), 16, 2, std::nullopt, 0, -1);
    EXPECT_EQ(segment->GetGrid(), nullptr);
    EXPECT_FALSE(segment->Collide(Vector2(0, 0)));
}

TEST(physicsGeom, GeometriesAgainstEachOther) {
    auto a = BoxGeom(BodyAt(0, 0), 32, 32);
    auto b = BoxGeom(BodyAt(30, 30), 32, 32);
    auto far = BoxGeom(BodyAt(100, 0), 32, 32);
    EXPECT_TRUE(a->CollideWithGeometry(*b));
    EXPECT_FALSE(a->CollideWithGeometry(*far));

    TAABB left = TAABB::Create(Vector2(0, 0), Vector2(10, 10));
    TAABB touching = TAABB::Create(Vector2(10, 0), Vector2(20, 10));
    TAABB apart = TAABB::Create(Vector2(10.5f, 0), Vector2(20, 10));
    EXPECT_TRUE(TAABB::Intersect(left, touching));
    EXPECT_FALSE(TAABB::Intersect(left, apart));
    EXPECT_EQ(left.ToString(), u"min: {X: 0 Y: 0} || max: {X: 10 Y: 10}");
}

TEST(physicsGeom, CloneCopiesShapeFilterAndMaterial) {
    auto source = BoxGeom(BodyAt(0, 0), 32, 16);
    source->SetFrictionCoefficient(0.3f);
    source->SetCollisionCategory(CollisionCategories::Cat3);
    source->SetCollisionGroup(7);
    source->SetTag(std::any(5));
    // The position is the new body's plus the offset, 50 + 1 = 51. The tag stays behind with the
    // source.
    auto clone = TGeomFactory::CloneGeom(nullptr, BodyAt(50, 0), *source, Vector2(1, 0), 0);
    EXPECT_NE(clone->GetId(), source->GetId());
    EXPECT_EQ(clone->GetFrictionCoefficient(), 0.3f);
    EXPECT_EQ(clone->GetCollisionCategory(), CollisionCategories::Cat3);
    EXPECT_EQ(clone->GetCollisionGroup(), 7);
    EXPECT_FALSE(clone->GetTag().has_value());
    EXPECT_TRUE(clone->GetPosition().Equals(Vector2(51, 0)));
    EXPECT_EQ(clone->GetGrid()->_nodes, source->GetGrid()->_nodes);
    EXPECT_EQ(CollisionCategories::Cat31, 1073741824);
}

// Gives a fixed answer and records the calls, so a test can tell who was asked. lastExiting is -1
// until the first message arrives.
class RecordingListener : public TCollisionEventListener {
public:
    explicit RecordingListener(bool answer) : answer_(answer) {}
    bool SendMessage(TGeom&, const TCollisionEventArgs& message) override {
        ++calls;
        lastExiting = message.isExiting;
        return answer_;
    }
    int calls = 0;
    int lastExiting = -1;

private:
    bool answer_;
};

TEST(physicsGeom, CollisionEventsAskEveryListener) {
    auto a = BoxGeom(BodyAt(0, 0), 8, 8);
    auto b = BoxGeom(BodyAt(0, 0), 8, 8);
    EXPECT_TRUE(a->OnCollision(a, b, nullptr));  // no listener: the collision stands

    auto refuses = std::make_shared<RecordingListener>(false);
    auto accepts = std::make_shared<RecordingListener>(true);
    a->AddCollisionEventListener(refuses);
    EXPECT_FALSE(a->OnCollision(a, b, nullptr));
    // The refusing listener comes first, yet the collision now stands. Both are asked: a loop that
    // stopped at the first refusal would leave accepts at 0 calls.
    a->AddCollisionEventListener(accepts);
    EXPECT_TRUE(a->OnCollision(a, b, nullptr));
    EXPECT_EQ(refuses->calls, 2);
    EXPECT_EQ(accepts->calls, 1);

    a->OnCollisionExit(a, b);
    EXPECT_EQ(refuses->lastExiting, 1);
    EXPECT_EQ(accepts->lastExiting, 1);
    a->ClearListeners();
    EXPECT_TRUE(a->OnCollision(a, b, nullptr));
}

TEST(physicsGeom, DestroyedGeometryLeavesItsBody) {
    auto body = BodyAt(0, 0);
    {
        // The body outlives this block, so the geometry must take itself off the body's list when
        // it is destroyed at the closing brace.
        auto geom = BoxGeom(body, 8, 8);
        EXPECT_EQ(body->updateHandler._listeners.size(), 1u);
    }
    EXPECT_TRUE(body->updateHandler._listeners.empty());
    body->SetPosition(Vector2(5, 5));  // nothing dangling is told
}

}  // namespace
}  // namespace zk
