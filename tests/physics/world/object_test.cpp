// Script objects: glued to platforms, tires that steer and roll, their reuse,
// and the shot, sight and projectile tests against their edges.
#include <cmath>
#include <numbers>

#include "objects/projectile.h"
#include "things_fixture.h"
#include "world/fow.h"

namespace zk::test {
namespace {

using Objects = PhysicsThings;

PhysicsObject* crate(int x, int y, int w = 20, int h = 20, float rot = 0) {
    return PhysicsObject::SetServer(x, y, rot, PhysicsShape::Rectangle(w, h), 0, 0);
}

TEST_F(Objects, AGluedObjectFollowsItsTurnedPlatformAndCopiesItselfIntoItsSpace) {
    PhysicsPlatform* deck = PhysicsPlatform::SetServer(100, 100, std::numbers::pi_v<float> / 2,
                                                       PhysicsShape::Rectangle(60, 60));
    PhysicsObject* o = crate(10, 0);
    EXPECT_EQ(o->GetX(), 10.0f);  // free: its own position, whatever the body does
    o->SetParent(deck->physId);
    EXPECT_NEAR(o->GetX(), 100, 1e-3);
    EXPECT_NEAR(o->GetY(), 90, 1e-3);

    PhysicsObject::UpdateParenting();
    EXPECT_NEAR(o->body->GetPosition().X, 100, 1e-3);
    EXPECT_NEAR(o->body->GetPosition().Y, 90, 1e-3);
    EXPECT_NEAR(o->body->GetRotation(), std::numbers::pi_v<float> / 2, 1e-5);
    EXPECT_EQ(o->parent_body->GetPosition().X, -1000 - 10);
    EXPECT_EQ(o->parent_body->GetPosition().Y, -1000);
    EXPECT_TRUE(o->parent_geom->GetCollisionEnabled());

    // A destroyed parent is dropped; the copy is parked and switched off.
    deck->Disable();
    PhysicsObject::UpdateParenting();
    EXPECT_EQ(o->parent, nullptr);
    EXPECT_FALSE(o->parent_geom->GetCollisionEnabled());
}

TEST_F(Objects, ATireReusedAsACircleTakesItsShapeAndForgetsItIsATire) {
    PhysicsObject* tire = PhysicsObject::SetServer(50, 50, 0, PhysicsShape::Rectangle(24, 8), 0, 1);
    tire->tire_rotation_offset = 90;
    EXPECT_NEAR(tire->GetRot(), 1.5708f, 1e-4);
    // Rolling 2 pixels turns the tread by 1.
    tire->tire_oldx = 48;
    tire->tire_oldy = 50;
    PhysicsObject::UpdateParenting();
    EXPECT_FLOAT_EQ(tire->tire_animation, 1.0f);
    EXPECT_NEAR(tire->tire_rotation_offset, 85.5f, 1e-4);
    // Past 6 the tread starts again; a client leaves the steering to the server.
    tire->tire_animation = 5.5f;
    tire->tire_oldx = 48;
    e_server = 0;
    PhysicsObject::UpdateParenting();
    e_server = 1;
    EXPECT_FLOAT_EQ(tire->tire_animation, 0.0f);
    EXPECT_NEAR(tire->tire_rotation_offset, 85.5f, 1e-4);

    tire->Disable();
    EXPECT_EQ(tire->body->GetPosition().X, -32);
    EXPECT_EQ(tire->parent_body->GetPosition().X, 3200 - 32);
    PhysicsObject* circle = PhysicsObject::SetServer(70, 70, 0, PhysicsShape::Circle(10, 8), 0, 0);
    ASSERT_EQ(circle, tire);
    EXPECT_EQ(circle->tire, 0);
    EXPECT_FLOAT_EQ(circle->body->GetMomentOfInertia(), 50.0f);
    EXPECT_FLOAT_EQ(circle->parent_body->GetMomentOfInertia(), 50.0f);
    EXPECT_EQ(circle->geom->GetLocalVertices().Count(), 8);
    EXPECT_EQ(circle->tire_rotation_offset, 0.0f);
}

TEST_F(Objects, ShotsAndSightStopAtTheNearestEdgeOfASolidObject) {
    crate(100, 0);  // edges at x 90 and 110, y -10 and 10
    crate(200, 0);
    PhysicsObject* ghost = crate(50, 0);
    ghost->property = 1;
    const struct {
        const char* what;
        float x1, y1, x2, y2;
        bool hit;
        float hx, hy;
    } cases[] = {
        {"through both: the nearer edge", 0, 0, 300, 0, true, 90, 0},
        {"from the far side", 300, 0, 0, 0, true, 210, 0},
        {"ending on an edge counts", 0, 5, 90, 5, true, 90, 5},
        {"touching a corner counts", 90, -20, 90, -10, true, 90, -10},
        {"along an edge is parallel", 95, 10, 105, 10, false, 0, 0},
        {"short of every edge", 0, 0, 89, 0, false, 0, 0},
        {"an object with property 1 lets it pass", 50, -20, 50, 20, false, 0, 0},
    };
    for (const auto& c : cases) {
        const auto hit = PhysicsBullet::Create(c.x1, c.y1, c.x2, c.y2, 1, 0);
        EXPECT_EQ(hit.has_value(), c.hit) << c.what;
        EXPECT_EQ(PhysicsBullet::LineCollidesObjects(c.x1, c.y1, c.x2, c.y2), c.hit ? 1 : 0) << c.what;
        if (!hit || !c.hit) continue;
        EXPECT_NEAR(hit->pos.X, c.hx, 1e-3) << c.what;
        EXPECT_NEAR(hit->pos.Y, c.hy, 1e-3) << c.what;
    }
    // A shot straight into the left edge is thrown back the way it came.
    EXPECT_NEAR(PhysicsBullet::Create(0, 0, 300, 0, 1, 0)->rot, 90, 1e-3);
}

TEST_F(Objects, AFlyingProjectileBouncesOffAnEdge) {
    crate(100, 0);
    Tpro p;
    p.x = 86;
    p.y = 0;
    p.dir = 90;
    EXPECT_EQ(PhysicsBullet::CheckProjectile(p, 1, 0), 1);
    EXPECT_NEAR(p.dir, -90, 1e-3);
    p.x = 50;
    EXPECT_EQ(PhysicsBullet::CheckProjectile(p, 1, 0), 0);
}

TEST_F(Objects, SolidObjectsCrushAndBlockSightExceptOnesRidingThePlayersPlatform) {
    PhysicsPlatform* deck = PhysicsPlatform::SetServer(400, 400, 0, PhysicsShape::Rectangle(100, 100));
    crate(100, 100);
    crate(400, 420)->SetParent(deck->physId);
    crate(200, 200)->property = 1;
    EXPECT_EQ(PhysicsObject::ContainsPoint(105, 95), 1);
    EXPECT_EQ(PhysicsObject::ContainsPoint(200, 200), 0);

    auto rider = standing(380, 380);
    PhysicsPlatform::UpdateAll();
    ASSERT_TRUE(fow_physics_blockers);
    std::vector<std::pair<float, float>> corners;
    fow_physics_blockers(*rider, [&](float x, float y) { corners.emplace_back(x, y); });
    // A rectangle's outline has 16 corners, 4 on each side.
    EXPECT_EQ(corners.size(), 16u);
    auto walker = standing(10, 10);
    corners.clear();
    fow_physics_blockers(*walker, [&](float x, float y) { corners.emplace_back(x, y); });
    EXPECT_EQ(corners.size(), 32u);
    // Objects a script made block sight while the physics is not in force too.
    const int enabled = SmartPhysics::enabled;
    SmartPhysics::enabled = 0;
    corners.clear();
    fow_physics_blockers(*walker, [&](float x, float y) { corners.emplace_back(x, y); });
    SmartPhysics::enabled = enabled;
    EXPECT_EQ(corners.size(), 32u);
}

}  // namespace
}  // namespace zk::test
