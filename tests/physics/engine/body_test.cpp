/*
 * Checks a rigid body on its own, without a simulator: how rotation is normalised, how mass and
 * inertia feed their inverses, what input is refused, and how forces and impulses become motion.
 * Forces gather until IntegrateVelocity turns them into speed, and IntegratePosition then turns
 * speed plus a one-time bias into movement. The static flag and refused values must leave state
 * untouched, so those tests read back fields as well as getters.
 */
#include "physics/engine/body.h"

#include <gtest/gtest.h>

#include <limits>
#include <numbers>

namespace zk {
namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(physicsBody, SetRotationKeepsTheRangeAndCountsTurns) {
    // Rotation is kept above 0 and up to a full turn, so 0 itself becomes 2 pi with -1 turns. For
    // 20, three turns of 6.283 come off and leave 1.150; for -20, four are added and leave 5.133.
    // Rotation plus turns times 2 pi gives the total back.
    struct Case {
        float angle, rotation;
        int revolutions;
        float total;
    } cases[] = {
        {0, kTwoPi, -1, 0},       {7, 7 - kTwoPi, 1, 7},        {kTwoPi, kTwoPi, 0, kTwoPi},
        {-1, kTwoPi - 1, -1, -1}, {20, 20 - 3 * kTwoPi, 3, 20}, {-20, -20 + 4 * kTwoPi, -4, -20},
    };
    for (auto c : cases) {
        TBody b;
        b.SetRotation(c.angle);
        EXPECT_FLOAT_EQ(b.GetRotation(), c.rotation) << c.angle;
        EXPECT_EQ(b.GetRevolutions(), c.revolutions) << c.angle;
        // The total is put together again from a rounded rotation and whole turns, hence a
        // tolerance.
        EXPECT_NEAR(b.GetTotalRotation(), c.total, 1e-5) << c.angle;
    }
    TBody twice;  // turns are added to the count, never reset
    twice.SetRotation(7);
    // Each call brings 7 down to 0.717 and adds one turn.
    twice.SetRotation(7);
    EXPECT_EQ(twice.GetRevolutions(), 2);
}

TEST(physicsBody, HugeRotationsAreNormalisedAtOnce) {
    // Taking out one turn at a time never ended for these.
    for (float angle : {1e30f, -1e30f, 3.4e38f, 1e8f}) {
        TBody b;
        b.SetRotation(angle);
        EXPECT_GT(b.GetRotation(), 0.0f) << angle;
        EXPECT_LE(b.GetRotation(), kTwoPi) << angle;
        // The true number of turns for 1e30 is far beyond an int, so only its sign is checked.
        EXPECT_EQ(b.GetRevolutions() > 0, angle > 0) << angle;
    }
}

TEST(physicsBody, MassAndStaticFlag) {
    TBody b;
    b.SetStatic(true);
    // A static body stores the mass but keeps an inverse of 0. Clearing the flag brings the
    // inverse back as 1 / 4 without setting the mass again.
    b.SetMass(4);
    EXPECT_EQ(b._inverseMass, 0);
    b.SetStatic(false);
    EXPECT_EQ(b._inverseMass, 0.25f);
    b.SetMomentOfInertia(8);
    EXPECT_EQ(b.GetInverseMomentOfInertia(), 0.125f);
}

TEST(physicsBody, RefusedValuesLeaveTheBodyUnchanged) {
    struct Case {
        float mass;
        const char* text;
    } cases[] = {
        {0, "Mass cannot be 0"},
        {-2, "Mass must be a positive finite number"},
        {kNaN, "Mass must be a positive finite number"},
        {kInf, "Mass must be a positive finite number"},
    };
    for (auto c : cases) {
        TBody b;
        // Starts from a valid mass other than the default of 1, so a setter that changed the mass
        // or its inverse before throwing would show.
        b.SetMass(2);
        try {
            b.SetMass(c.mass);
            // Reached only if nothing was thrown.
            ADD_FAILURE() << c.mass;
        } catch (const PhysicsError& e) {
            EXPECT_STREQ(e.what(), c.text);
        }
        EXPECT_EQ(b.GetMass(), 2);
        EXPECT_EQ(b._inverseMass, 0.5f);
    }
    TBody b;
    EXPECT_THROW(b.SetMomentOfInertia(0), PhysicsError);
    EXPECT_THROW(b.SetMomentOfInertia(-1), PhysicsError);
    EXPECT_EQ(b.GetMomentOfInertia(), 1);
}

TEST(physicsBody, NonFiniteInputIsRefusedAtEveryEntryPoint) {
    TBody b;
    // One value has NaN in X, the other infinity in Y, so testing one component or one kind of bad
    // number is not enough.
    const Vector2 bad(kNaN, 0), inf(0, kInf);
    EXPECT_THROW(b.SetPosition(bad), PhysicsError);
    EXPECT_THROW(b.SetRotation(kInf), PhysicsError);
    EXPECT_THROW(b.SetRotation(kNaN), PhysicsError);
    EXPECT_THROW(b.SetLinearVelocity(inf), PhysicsError);
    EXPECT_THROW(b.SetAngularVelocity(kNaN), PhysicsError);
    EXPECT_THROW(b.ApplyForce(bad), PhysicsError);
    // Here the force is bad and the point good; the next call has it the other way round. Either
    // one must be enough to refuse.
    EXPECT_THROW(b.ApplyForceAtLocalPoint(Vector2(1, 0), inf), PhysicsError);
    EXPECT_THROW(b.ApplyForceAtWorldPoint(bad, Vector2()), PhysicsError);
    EXPECT_THROW(b.ApplyTorque(kInf), PhysicsError);
    EXPECT_THROW(b.ApplyImpulse(bad), PhysicsError);
    EXPECT_THROW(b.ApplyImmediateImpulse(inf), PhysicsError);
    EXPECT_THROW(b.ApplyAngularImpulse(kNaN), PhysicsError);
    EXPECT_THROW(b.SetLinearDragCoefficient(kNaN), PhysicsError);
    // After all the refusals nothing may have been added up: a single NaN in force or torque would
    // spread into velocity and position at the next integration.
    EXPECT_TRUE(b.GetPosition().Equals(Vector2()));
    EXPECT_TRUE(b.GetForce().Equals(Vector2()));
    EXPECT_EQ(b.GetTorque(), 0);
}

TEST(physicsBody, StaticBodiesDoNotIntegrate) {
    TBody b;
    b.SetStatic(true);
    // The setter works on a static body; it is integration that must leave it alone. The previous
    // velocity and position stay zero as well, so both integrators return before recording them.
    b.SetLinearVelocity(Vector2(5, 5));
    b.ApplyForce(Vector2(10, 0));
    b.IntegrateVelocity(0.1f);
    b.IntegratePosition(0.1f);
    EXPECT_TRUE(b.GetLinearVelocity().Equals(Vector2(5, 5)));
    EXPECT_TRUE(b._previousLinearVelocity.Equals(Vector2()));
    EXPECT_TRUE(b.GetPosition().Equals(Vector2()));
    EXPECT_TRUE(b._previousPosition.Equals(Vector2()));
}

TEST(physicsBody, DragImpulsesAndIntegration) {
    TBody spinning;
    spinning.SetRotationalDragCoefficient(0.001f);
    spinning.SetAngularVelocity(-2);
    spinning.ApplyDrag();
    // Drag grows with the square of the speed and works against it: 0.001 * 2 * 2, positive
    // because the spin is negative.
    EXPECT_FLOAT_EQ(spinning.GetTorque(), 0.004f);

    TBody b;
    b.SetMass(2);
    // The impulse only waits here. ApplyImpulses divides it by the mass, 2 / 2 = 1, and clears it
    // so that it cannot act twice.
    b.ApplyImpulse(Vector2(2, 0));
    EXPECT_TRUE(b.GetLinearVelocity().Equals(Vector2()));
    b.ApplyImpulses();
    EXPECT_TRUE(b.GetLinearVelocity().Equals(Vector2(1, 0)));
    EXPECT_TRUE(b._impulse.Equals(Vector2()));

    TBody unit;
    // Acts at once, unlike ApplyImpulse. The spin is the cross product of offset and impulse, 1 *
    // 1 - 0 * 0, over an inertia of 1.
    unit.ApplyImpulseAtWorldOffset(Vector2(0, 1), Vector2(1, 0));
    EXPECT_TRUE(unit.GetLinearVelocity().Equals(Vector2(0, 1)));
    EXPECT_EQ(unit.GetAngularVelocity(), 1);

    TBody moving;
    moving.SetLinearDragCoefficient(0);
    moving.ApplyForce(Vector2(10, 0));
    // 10 * 0.5 at mass 1 gives a speed of 5.
    moving.IntegrateVelocity(0.5f);
    EXPECT_TRUE(moving.GetLinearVelocity().Equals(Vector2(5, 0)));
    moving._linearVelocityBias = Vector2(2, 0);
    // The step moves by (5 + 2) * 0.5 = 3.5, then drops the bias and keeps the speed at 5.
    moving.IntegratePosition(0.5f);
    EXPECT_TRUE(moving.GetPosition().Equals(Vector2(3.5f, 0)));  // the bias moves it once
    EXPECT_TRUE(moving._linearVelocityBias.Equals(Vector2()));
    EXPECT_TRUE(moving.GetLinearVelocity().Equals(Vector2(5, 0)));
}

TEST(physicsBody, FramesAndPointVelocities) {
    TBody b;
    b.SetPosition(Vector2(100, 100));
    // A quarter turn takes the local point (10, 0) to the offset (0, 10), so it lands at (100,
    // 110) in the world.
    b.SetRotation(std::numbers::pi_v<float> / 2);
    Vector2 world = b.GetWorldPosition(Vector2(10, 0));
    EXPECT_NEAR(world.X, 100, 1e-4);
    EXPECT_NEAR(world.Y, 110, 1e-4);
    Vector2 back = b.GetLocalPosition(world);
    EXPECT_NEAR(back.X, 10, 1e-4);
    EXPECT_NEAR(back.Y, 0, 1e-4);
    b.SetAngularVelocity(2);
    Vector2 v = b.GetVelocityAtLocalPoint(Vector2(10, 0));  // w x r with r = (0, 10)
    EXPECT_NEAR(v.X, -20, 1e-4);
    EXPECT_NEAR(v.Y, 0, 1e-4);

    b.SetMass(4);
    b.SetMomentOfInertia(8);
    b.SetLinearDragCoefficient(0.5f);
    b.SetStatic(true);
    b.SetIgnoreGravity(true);
    // The original stands at (100, 100) and spins at 2. The clone starts at rest at the origin
    // with an id of its own.
    auto clone = TBody::CloneBody(b);
    EXPECT_TRUE(clone->GetPosition().Equals(Vector2()));
    EXPECT_EQ(clone->GetAngularVelocity(), 0);
    EXPECT_NE(clone->_id, b._id);
    // Mass, inertia, drags and flags travel; the static flag still zeroes the inverses.
    EXPECT_EQ(clone->GetMass(), 4);
    EXPECT_EQ(clone->GetMomentOfInertia(), 8);
    EXPECT_EQ(clone->GetLinearDragCoefficient(), 0.5f);
    EXPECT_TRUE(clone->IsStatic());
    EXPECT_EQ(clone->_inverseMass, 0);
    EXPECT_TRUE(clone->GetIgnorGravity());
}

}  // namespace
}  // namespace zk
