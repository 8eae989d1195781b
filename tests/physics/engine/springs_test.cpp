/*
 * Checks linear and angle springs, both between two bodies and from a body to a fixed point or
 * angle, and the factory that hands them to a simulator. Most tests call Update on the spring
 * directly and read the force or torque it put on the bodies; no step moves them, so their poses
 * change only where the test sets them. A spring takes its rest length or target angle from the
 * poses at its creation, which is why bodies are placed first and displaced afterwards.
 */
#include "physics/engine/springs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "physics/engine/body_factory.h"

namespace zk {
namespace {

// Mass and moment of inertia are both 1, and without a simulator the body is queued nowhere.
std::shared_ptr<TBody> SpringUnit(float x = 0, float y = 0) {
    auto b = TBodyFactory::CreateBody(nullptr, nullptr, 1, 1);
    b->SetPosition(Vector2(x, y));
    return b;
}

TEST(physicsSprings, LinearSpringPullsBothEnds) {
    auto a = SpringUnit(0, 0), b = SpringUnit(10, 0);
    auto spring = TLinearSpring::Create(a, Vector2(), b, Vector2(), 5, 0);
    ASSERT_FLOAT_EQ(spring->GetRestLength(), 10);
    // The stretch grows from 10 to 20, so the error is 10 and the force 5 * 10 = 50. It acts on
    // the two ends in opposite directions.
    b->SetPosition(Vector2(20, 0));
    spring->Update(0.1f);
    EXPECT_FLOAT_EQ(spring->GetSpringError(), 10);
    EXPECT_FLOAT_EQ(a->GetForce().X, 50);
    EXPECT_FLOAT_EQ(b->GetForce().X, -50);
    EXPECT_FLOAT_EQ(a->GetForce().Y, 0);
}

TEST(physicsSprings, StaticEndsTakeNoForce) {
    auto a = SpringUnit(0, 0), b = SpringUnit(10, 0);
    a->SetStatic(true);
    auto spring = TLinearSpring::Create(a, Vector2(), b, Vector2(), 5, 0);
    b->SetPosition(Vector2(20, 0));
    spring->Update(0.1f);
    EXPECT_FLOAT_EQ(a->GetForce().X, 0);
    EXPECT_FLOAT_EQ(b->GetForce().X, -50);

    auto fixed = TFixedLinearSpring::Create(a, Vector2(), Vector2(5, 0), 5, 0);
    // The distance is now 15 against a rest length of 5, yet the error stays 0: with a static body
    // the update ends before it measures.
    a->SetPosition(Vector2(-10, 0));
    fixed->Update(0.1f);
    EXPECT_EQ(fixed->GetSpringError(), 0);
    EXPECT_FLOAT_EQ(a->GetForce().X, 0);
}

TEST(physicsSprings, CoincidingEndsKeepTheLastError) {
    auto a = SpringUnit(0, 0), b = SpringUnit(10, 0);
    auto spring = TLinearSpring::Create(a, Vector2(), b, Vector2(), 5, 1);
    b->SetPosition(Vector2(12, 0));
    spring->Update(0.1f);
    ASSERT_FLOAT_EQ(spring->GetSpringError(), 2);
    a->ClearForce();
    b->ClearForce();
    // With both ends at one point there is no direction to push in, so the update changes nothing.
    // The error keeps its 2 from before instead of becoming -10.
    b->SetPosition(Vector2(0, 0));
    spring->Update(0.1f);
    EXPECT_FLOAT_EQ(spring->GetSpringError(), 2);
    EXPECT_EQ(a->GetForce().X, 0);
    EXPECT_EQ(b->GetForce().X, 0);

    auto fixed = TFixedLinearSpring::Create(a, Vector2(), Vector2(3, 0), 5, 1);
    a->SetPosition(Vector2(3, 0));
    fixed->Update(0.1f);
    // This spring has never measured anything, so the last error is still its initial 0, not -3.
    EXPECT_EQ(fixed->GetSpringError(), 0);
    EXPECT_EQ(a->GetForce().X, 0);
}

TEST(physicsSprings, BrokenSpringsStaySilent) {
    auto a = SpringUnit(0, 0), b = SpringUnit(10, 0);
    auto linear = TLinearSpring::Create(a, Vector2(), b, Vector2(), 5, 0);
    linear->SetBreakPoint(1);
    auto angle = TAngleSpring::Create(a, b, 5, 0);
    angle->SetBreakpoint(0.5f);
    // Both limits are passed: the linear error is 5 against 1, and the angle error is 1 against
    // 0.5.
    b->SetPosition(Vector2(15, 0));
    b->SetRotation(1);
    linear->Update(0.1f);  // measures the error of 5 and still pulls this once
    angle->Update(0.1f);
    ASSERT_TRUE(linear->IsBroken());
    ASSERT_TRUE(angle->IsBroken());
    // The breaking update may still have pulled, so the bodies are cleared to make later forces or
    // torques stand out.
    a->ClearForce();
    a->ClearTorque();
    b->ClearForce();
    b->ClearTorque();
    b->SetPosition(Vector2(10.5f, 0));  // back within the break point: still broken
    b->SetRotation(0.1f);
    for (int i = 0; i < 3; ++i) {
        linear->Update(0.1f);
        angle->Update(0.1f);
    }
    // The error still reads 5 and not the 0.5 of the new position, so a broken spring does not
    // even measure.
    EXPECT_FLOAT_EQ(linear->GetSpringError(), 5);
    EXPECT_EQ(b->GetForce().X, 0);
    EXPECT_EQ(a->GetTorque(), 0);
    EXPECT_EQ(b->GetTorque(), 0);
}

TEST(physicsSprings, AngleSprings) {
    auto a = SpringUnit(), b = SpringUnit();
    a->SetRotation(0.3f);
    b->SetRotation(1.0f);
    auto spring = TAngleSpring::Create(a, b, 10, 0);
    // The target is the angle between the bodies at creation, 1.0 - 0.3 = 0.7, so the first update
    // finds nothing to correct.
    EXPECT_NEAR(spring->GetTargetAngle(), 0.7f, 1e-6);
    spring->Update(0.1f);
    EXPECT_NEAR(a->GetTorque(), 0, 1e-5);
    EXPECT_NEAR(b->GetTorque(), 0, 1e-5);
    // The difference is now 0.9, which is 0.2 too much; times the constant 10 this gives a torque
    // of 2.
    b->SetRotation(1.2f);
    spring->Update(0.1f);
    EXPECT_NEAR(a->GetTorque(), 2, 1e-4);  // the two turn towards each other
    EXPECT_NEAR(b->GetTorque(), -2, 1e-4);

    // Between two bodies the target is held within -5.5 and 5.5, while the fixed spring below
    // takes 7 as it is.
    spring->SetTargetAngle(7);
    EXPECT_FLOAT_EQ(spring->GetTargetAngle(), 5.5f);
    spring->SetTargetAngle(-7);
    EXPECT_FLOAT_EQ(spring->GetTargetAngle(), -5.5f);
    auto fixed = TFixedAngleSpring::Create(a, 10, 0);
    EXPECT_FLOAT_EQ(fixed->GetTargetAngle(), 0.3f);
    fixed->SetTargetAngle(7);
    EXPECT_FLOAT_EQ(fixed->GetTargetAngle(), 7);
}

TEST(physicsSprings, MaxTorqueKeepsTheSign) {
    auto body = SpringUnit();
    auto spring = TFixedAngleSpring::Create(body, 10, 0);
    spring->SetMaxTorque(2);
    body->SetRotation(1);  // error -1: torque -10
    spring->Update(0.1f);
    // The limit applies to the size of the torque: taking the smaller of -10 and 2 would let -10
    // through.
    EXPECT_FLOAT_EQ(body->GetTorque(), -2);
}

TEST(physicsSprings, FactoryAddsOnlyWithASimulator) {
    auto a = SpringUnit(), b = SpringUnit(10, 0);
    TPhysicsSimulator sim;
    // Without a simulator the factory still returns a spring, which the caller then has to update
    // itself.
    EXPECT_TRUE(TControllerFactory::CreateLinearSpring(nullptr, a, Vector2(), b, Vector2(), 1, 0));
    EXPECT_TRUE(TControllerFactory::CreateAngleSpring(nullptr, a, b, 1, 0));
    EXPECT_TRUE(sim._controllerAddList.empty());
    TControllerFactory::CreateFixedAngleSpring(&sim, a, 1, 0);
    TControllerFactory::CreateFixedLinearSpring(&sim, a, Vector2(), Vector2(5, 5), 1, 0);
    TControllerFactory::CreateLinearSpring(&sim, a, Vector2(), b, Vector2(), 1, 0);
    TControllerFactory::CreateAngleSpring(&sim, a, b, 1, 0);
    // Controllers are queued like bodies, so the list is filled only after a step.
    sim.Update(1.0f / 60);
    EXPECT_EQ(sim.GetControllerList().Count(), 4);
}

// A body on a damped spring to a world point, pulled 20 beyond its rest length of 10.
std::vector<float> SettleScene(float* distance, float* speed) {
    TPhysicsSimulator sim;
    auto body = TBodyFactory::CreateRectangleBody(nullptr, &sim, 10, 10, 1);
    body->SetPosition(Vector2(0, 10));
    // The spring must be created while the body is at distance 10, since that fixes its rest
    // length; the move to 30 afterwards stretches it.
    TControllerFactory::CreateFixedLinearSpring(&sim, body, Vector2(), Vector2(), 20, 3);
    body->SetPosition(Vector2(0, 30));
    // 600 steps are ten seconds of simulated time, enough for the damping to bring the body to
    // rest.
    for (int i = 0; i < 600; ++i) sim.Update(1.0f / 60);
    *distance = body->GetPosition().Length();
    *speed = body->GetLinearVelocity().Length();
    return {body->GetPosition().X, body->GetPosition().Y, body->GetLinearVelocity().Y};
}

TEST(physicsSprings, DampedSpringSettlesAtItsRestLength) {
    float distance = 0, speed = 0;
    const std::vector<float> first = SettleScene(&distance, &speed);
    EXPECT_NEAR(distance, 10, 0.05f);
    EXPECT_LT(speed, 0.05f);
    const std::vector<float> second = SettleScene(&distance, &speed);
    // Each run builds its own simulator, so equal bits show that the result depends on nothing
    // left over from an earlier run.
    EXPECT_EQ(0, std::memcmp(first.data(), second.data(), first.size() * sizeof(float)));
}

}  // namespace
}  // namespace zk
