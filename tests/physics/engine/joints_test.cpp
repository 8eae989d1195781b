/*
 * Exercises the joints in two ways: by hand, calling PreStep and then Update on bodies outside a
 * simulator, and as whole scenes stepped by TPhysicsSimulator. PreStep takes the inverse time
 * step, measures the joint error and turns it into a velocity bias; Update then applies an impulse
 * to the bodies. The order matters, because Update works with what the last PreStep stored.
 * Several tests create the joint first and move a body afterwards, since anchors and the pin's
 * distance are taken from the positions at creation.
 */
#include "physics/engine/joints.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "physics/engine/body_factory.h"
#include "physics/engine/geom_factory.h"

namespace zk {
namespace {

constexpr float kDt = 1.0f / 60;

// A body of mass 1 and moment of inertia 1 at (x, y), not in any simulator.
std::shared_ptr<TBody> Unit(float x = 0, float y = 0) {
    auto b = TBodyFactory::CreateBody(nullptr, nullptr, 1, 1);
    b->SetPosition(Vector2(x, y));
    return b;
}

std::shared_ptr<TBody> StaticBody(float x = 0, float y = 0) {
    auto b = Unit(x, y);
    b->SetStatic(true);
    return b;
}

bool Finite(const TBody& b) {
    return std::isfinite(b._linearVelocity.X) && std::isfinite(b._linearVelocity.Y) &&
           std::isfinite(b._angularVelocity);
}

TEST(physicsJoints, DefaultBiasFactors) {
    auto a = Unit(), b = Unit(10, 0);
    EXPECT_FLOAT_EQ(TFixedRevoluteJoint::Create(a, Vector2())->_biasfactor, 0.8f);
    EXPECT_FLOAT_EQ(TRevoluteJoint::Create(a, b, Vector2())->GetBiasFactor(), 0.2f);
    EXPECT_FLOAT_EQ(TPinJoint::Create(a, Vector2(), b, Vector2())->GetBiasFactor(), 0.2f);
    EXPECT_FLOAT_EQ(TSliderJoint::Create(a, Vector2(), b, Vector2(), 0, 1)->GetBiasFactor(), 0.2f);
    EXPECT_FLOAT_EQ(TAngleJoint::Create(a, b, 0)->GetBiasFactor(), 0.2f);
    EXPECT_FLOAT_EQ(TAngleLimitJoint::Create(a, b, 0, 1)->GetBiasFactor(), 0.2f);
    // The fixed joint solves with 0.8.
    auto fixed = TFixedRevoluteJoint::Create(a, Vector2());
    // Moving the body after creation opens an error of 5. With bias factor 0.8 and 60 steps a
    // second the bias is 5 * -48 = -240.
    a->SetPosition(Vector2(-5, 0));
    fixed->PreStep(60);
    EXPECT_FLOAT_EQ(fixed->_velocityBias.X, 5 * -(0.8f * 60));
}

TEST(physicsJoints, SoftnessEntriesOfTheConstraintMatrix) {
    // r = 0 on both bodies: K is (invMass1 + invMass2) on the diagonal before softness.
    auto a = Unit(), b = Unit();
    auto revolute = TRevoluteJoint::Create(a, b, Vector2());
    revolute->SetSoftness(0.5f);
    revolute->PreStep(60);
    EXPECT_FLOAT_EQ(revolute->_K.M11, 2.5f);
    EXPECT_FLOAT_EQ(revolute->_K.M12, 0.5f);
    EXPECT_FLOAT_EQ(revolute->_K.M21, 0.0f);
    EXPECT_FLOAT_EQ(revolute->_K.M22, 2.0f);

    // A single body contributes its inverse mass here, so both diagonal entries are 1 + 0.5 = 1.5.
    auto fixed = TFixedRevoluteJoint::Create(a, Vector2());
    fixed->SetSoftness(0.5f);
    fixed->PreStep(60);
    EXPECT_FLOAT_EQ(fixed->_K.M11, 1.5f);
    EXPECT_FLOAT_EQ(fixed->_K.M12, 0.0f);
    EXPECT_FLOAT_EQ(fixed->_K.M21, 0.0f);
    EXPECT_FLOAT_EQ(fixed->_K.M22, 1.5f);
}

TEST(physicsJoints, CoincidingPinAnchorsPushNothing) {
    auto a = Unit(0, 0), b = Unit(10, 0);
    auto pin = TPinJoint::Create(a, Vector2(), b, Vector2());
    ASSERT_FLOAT_EQ(pin->GetTargetDistance(), 10);
    // With both anchors at one point the error is 0 - 10 = -10, but there is no direction to push
    // along: normalizing would divide 0 by 0. The joint uses a zero direction instead, so b keeps
    // its speed of 3.
    b->SetPosition(Vector2(0, 0));
    b->SetLinearVelocity(Vector2(3, 0));
    pin->PreStep(60);
    pin->Update();
    EXPECT_FLOAT_EQ(pin->GetJointError(), -10);
    EXPECT_EQ(pin->_worldAnchorDifferenceNormalized.X, 0);
    EXPECT_EQ(pin->_worldAnchorDifferenceNormalized.Y, 0);
    EXPECT_FLOAT_EQ(b->GetLinearVelocity().X, 3);
    EXPECT_FLOAT_EQ(a->GetLinearVelocity().X, 0);
}

TEST(physicsJoints, SliderLimits) {
    struct Case {
        float distance;
        int upper, lower;
        float error;
    };
    // min 10, max 20, slop 0.01.
    const Case cases[] = {
        {15, 0, 0, 0},            // free
        {20.005f, 1, 0, 0},       // max + slop / 2: flagged, no error yet
        {21, 1, 0, 1},            // beyond the slop
        {9.995f, 0, 1, 0},        // min - slop / 2
        {8, 0, 1, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        auto a = Unit(0, 0), b = Unit(15, 0);
        auto slider = TSliderJoint::Create(a, Vector2(), b, Vector2(), 10, 20);
        // A nonzero start value shows whether PreStep clears the impulse when neither limit is
        // reached.
        slider->_accumulatedImpulse = -0.25f;
        b->SetPosition(Vector2(c.distance, 0));
        slider->PreStep(60);
        EXPECT_EQ(slider->_upperLimitViolated, c.upper);
        EXPECT_EQ(slider->_lowerLimitViolated, c.lower);
        EXPECT_NEAR(slider->GetJointError(), c.error, 1e-4);
        // The error counts from the limit itself, not from the end of the slop: 21 - 20 = 1 gives
        // a bias of 60 * 0.2 * 1 = 12, and 8 - 10 = -2 gives -24.
        EXPECT_NEAR(slider->_velocityBias, 60 * 0.2f * c.error, 1e-3);
        if (!c.upper && !c.lower) {
            // Free: the accumulated impulse is cleared and Update does nothing.
            EXPECT_EQ(slider->_accumulatedImpulse, 0);
            b->SetLinearVelocity(Vector2(1, 0));
            slider->Update();
            EXPECT_FLOAT_EQ(b->GetLinearVelocity().X, 1);
        }
    }
}

TEST(physicsJoints, AngleLimitFlags) {
    struct Case {
        float rotation2;
        int upper, lower;
        float error;
    };
    // Limits -0.5 .. 0.5 on the difference of total rotations, slop 0.01.
    const Case cases[] = {
        {0.2f, 0, 0, 0},
        {0.505f, 1, 0, 0},
        {0.8f, 1, 0, 0.3f},
        {-0.505f, 0, 1, 0},
        {-1.0f, 0, 1, -0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation2);
        auto a = Unit(), b = Unit();
        // a stays at rotation 0, so the difference equals b's rotation: 0.8 - 0.5 = 0.3 above the
        // upper limit, and -1 + 0.5 = -0.5 below the lower one. At 0.505 the excess of 0.005 is
        // within the slop, which sets the flag but leaves the error at 0.
        b->SetRotation(c.rotation2);
        auto joint = TAngleLimitJoint::Create(a, b, -0.5f, 0.5f);
        joint->_accumulatedAngularImpulse = 0.1f;
        joint->PreStep(60);
        EXPECT_EQ(joint->_upperLimitViolated, c.upper);
        EXPECT_EQ(joint->_lowerLimitViolated, c.lower);
        EXPECT_NEAR(joint->GetJointError(), c.error, 1e-5);
        if (!c.upper && !c.lower) {
            EXPECT_EQ(joint->_accumulatedAngularImpulse, 0);
            b->SetAngularVelocity(2);
            joint->Update();
            EXPECT_FLOAT_EQ(b->GetAngularVelocity(), 2);
        }
    }
}

TEST(physicsJoints, BrokenJointKeepsItsImpulseAndStaysSilent) {
    auto a = StaticBody(0, 0), b = Unit(10, 0);
    auto pin = TPinJoint::Create(a, Vector2(), b, Vector2());
    pin->SetBreakPoint(1);
    b->SetPosition(Vector2(20, 0));  // error 10 > 1
    pin->PreStep(60);
    pin->Update();
    const float accumulated = pin->_accumulatedImpulse;
    ASSERT_TRUE(pin->IsBroken());
    // The distance is back at the target 10, and b gets a speed along the pin. A broken joint must
    // neither notice the first nor brake the second, however often it is stepped.
    b->SetPosition(Vector2(10, 0));
    b->SetLinearVelocity(Vector2(5, 0));
    for (int i = 0; i < 3; ++i) {
        pin->PreStep(60);
        pin->Update();
    }
    EXPECT_FLOAT_EQ(pin->GetJointError(), 10);  // not measured again while broken
    EXPECT_EQ(pin->_accumulatedImpulse, accumulated);
    EXPECT_FLOAT_EQ(b->GetLinearVelocity().X, 5);
    // Breaking is no one-way state. Once the break point lies above the stored error of 10,
    // PreStep measures again and finds 10 - 10 = 0.
    pin->SetBreakPoint(MathHelper::MaxValueF);
    pin->PreStep(60);
    EXPECT_FLOAT_EQ(pin->GetJointError(), 0);
}

TEST(physicsJoints, FixedRevoluteImpulseClamp) {
    struct Case {
        float maxImpulse;
        float vx, vy;  // the body's velocity after one Update
    };
    // Body of unit mass at the anchor moving at (3, 4): the joint wants an impulse of length 5.
    const Case cases[] = {
        {MathHelper::MaxValueF, 0, 0},
        {2, 3 - 1.2f, 4 - 1.6f},
        {0, 3, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxImpulse);
        auto body = Unit();
        auto joint = TFixedRevoluteJoint::Create(body, Vector2());
        joint->SetMaxImpulse(c.maxImpulse);
        joint->PreStep(60);
        body->SetLinearVelocity(Vector2(3, 4));
        joint->Update();
        // A limit of 2 scales the impulse of length 5 by 2 / 5 and keeps its direction: (3, 4)
        // becomes (1.2, 1.6), which leaves the body at (1.8, 2.4). A limit of 0 leaves the
        // velocity as it was.
        EXPECT_NEAR(body->GetLinearVelocity().X, c.vx, 1e-5);
        EXPECT_NEAR(body->GetLinearVelocity().Y, c.vy, 1e-5);
        EXPECT_FLOAT_EQ(joint->_accumulatedImpulse.X, 3);  // unclamped
        EXPECT_FLOAT_EQ(joint->_accumulatedImpulse.Y, 4);
    }
}

TEST(physicsJoints, AngleJointMaxImpulse) {
    auto a = Unit(), b = Unit();
    auto joint = TAngleJoint::Create(a, b, 0);
    joint->SetMaxImpulse(0.5f);
    joint->PreStep(60);  // mass factor 1 / (1 + 1)
    b->SetAngularVelocity(4);  // impulse (0 - 4 + 0) * 0.5 = -2
    joint->Update();
    // The impulse of -2 is cut to -0.5 and acts in opposite ways on the bodies: a gets 0 + 0.5, b
    // gets 4 - 0.5 = 3.5. Uncut, both would turn at 2.
    EXPECT_FLOAT_EQ(a->GetAngularVelocity(), 0.5f);
    EXPECT_FLOAT_EQ(b->GetAngularVelocity(), 3.5f);
}

TEST(physicsJoints, BrokenAngleJointKeepsItsLastBias) {
    auto a = Unit(), b = Unit();
    auto joint = TAngleJoint::Create(a, b, 0);
    b->SetRotation(0.5f);
    joint->PreStep(60);
    const float bias = joint->_velocityBias;
    // The error of 0.5 measured above now exceeds the break point, so the next PreStep skips its
    // work and the turn to 1.0 goes unseen.
    joint->SetBreakPoint(0.1f);
    b->SetRotation(1.0f);
    joint->PreStep(60);  // broken: nothing is measured
    EXPECT_EQ(joint->_velocityBias, bias);
    joint->Update();
    // Update still runs with the stored bias: both bodies are at rest, so the impulse is the bias
    // times the mass factor 1 / (1 + 1).
    EXPECT_FLOAT_EQ(b->GetAngularVelocity(), bias * 0.5f);
}

TEST(physicsJoints, UnsolvableConstraintsApplyNothing) {
    // Two immovable bodies: the revolute matrix has no inverse, the angle joints no
    // finite mass factor. Nothing may turn into infinities or NaN.
    auto a = StaticBody(0, 0), b = StaticBody(5, 0);
    std::vector<std::shared_ptr<TJoint>> joints = {
        TRevoluteJoint::Create(a, b, Vector2(2, 0)),
        TAngleJoint::Create(a, b, 1),
        TFixedAngleJoint::Create(a, 1),
        TAngleLimitJoint::Create(a, b, 0.5f, 1),
        TFixedAngleLimitJoint::Create(a, 0.5f, 1),
        TPinJoint::Create(a, Vector2(), b, Vector2()),
    };
    auto revolute = std::static_pointer_cast<TRevoluteJoint>(joints[0]);
    // An impulse left over from an earlier step could also reach the bodies, so one is planted
    // here on purpose.
    revolute->_accumulatedImpulse = Vector2(1, 1);
    b->SetPosition(Vector2(8, 0));
    for (auto& joint : joints) {
        joint->PreStep(60);
        joint->Update();
    }
    EXPECT_EQ(revolute->_unsolvable, 1);
    EXPECT_FLOAT_EQ(revolute->GetJointError(), 3);
    for (const auto& body : {a, b}) {
        EXPECT_TRUE(Finite(*body));
        EXPECT_EQ(body->GetLinearVelocity().X, 0);
        EXPECT_EQ(body->GetAngularVelocity(), 0);
    }
}

TEST(physicsJoints, AnchorsNeedABody) {
    struct Case {
        std::function<void()> call;
        const char* text;
    };
    const Case cases[] = {
        {[] { TJointFactory::CreateFixedRevoluteJoint(nullptr, StaticBody(), Vector2()); },
         "Fixed joints cannot be created on static bodies"},
        {[] { TFixedRevoluteJoint().SetAnchor(Vector2(1, 1)); },
         "Body must be set prior to setting the anchor of the revolute joint"},
        {[] { TRevoluteJoint().SetInitialAnchor(Vector2(1, 1)); },
         "Body must be set prior to setting the anchor of the Revolute Joint"},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << "no exception for " << c.text;
        } catch (const PhysicsError& e) {
            // The texts are compared exactly, including case: the last two differ in how they
            // write the joint's name. A missing exception is reported by ADD_FAILURE, and an
            // exception of another type escapes and fails the test.
            EXPECT_STREQ(e.what(), c.text);
        }
    }
}

TEST(physicsJoints, FactoryAddsOnlyWithASimulator) {
    TPhysicsSimulator sim;
    auto a = Unit(), b = Unit(10, 0);
    auto loose = TJointFactory::CreatePinJoint(nullptr, a, Vector2(), b, Vector2());
    ASSERT_TRUE(loose);
    EXPECT_FLOAT_EQ(loose->GetTargetDistance(), 10);
    auto interactive =
        TJointFactory::CreateInteractiveAngleJoint(nullptr, 1, 2, 3, 4, -10, 10, 0.1f, Vector2(5, 0), a, b);
    ASSERT_TRUE(interactive);
    EXPECT_FLOAT_EQ(interactive->GetRevoluteJoint()->GetSoftness(), 0.1f);
    EXPECT_TRUE(sim._jointAddList.empty());

    auto pin = TJointFactory::CreatePinJoint(&sim, a, Vector2(), b, Vector2());
    EXPECT_THROW(TJointFactory::CreateFixedRevoluteJoint(&sim, StaticBody(), Vector2()), PhysicsError);
    TJointFactory::CreateInteractiveAngleJoint(&sim, 1, 2, 3, 4, -10, 10, 0, Vector2(5, 0), a, b);
    // New joints wait in _jointAddList until Update moves them into the joint list, in the order
    // they were added: the pin, then the revolute and angle joints of the interactive one.
    sim.Update(kDt);
    ASSERT_EQ(sim.GetJointList().Count(), 3);
    EXPECT_EQ(sim.GetJointList().AtIndex(0), pin);
    EXPECT_TRUE(std::dynamic_pointer_cast<TRevoluteJoint>(sim.GetJointList().AtIndex(1)));
    EXPECT_TRUE(std::dynamic_pointer_cast<TAngleJoint>(sim.GetJointList().AtIndex(2)));
}

TEST(physicsJoints, InteractiveJointSteersTheAngle) {
    auto a = Unit(), b = Unit(10, 0);
    auto joint = TInteractiveAngleJoint::Create(0.1f, 0.2f, 0.3f, 0.4f, -10, 10, 0, Vector2(5, 0), a, b);
    EXPECT_EQ(joint->GetAngleJoint()->GetTargetAngle(), 0);
    // The direction (0, 1) is 90 degrees, where the circular interpolation gives value 2
    // unblended, and that value becomes the target angle.
    joint->CalculateJoint(0, 1);  // straight along +y: value 2
    EXPECT_FLOAT_EQ(joint->GetAngleJoint()->GetTargetAngle(), 0.2f);
    TPhysicsSimulator sim;
    joint->Load(sim);
    sim.Update(kDt);
    EXPECT_EQ(sim.GetJointList().Count(), 2);
    joint->Unload(sim);
    sim.Update(kDt);
    EXPECT_EQ(sim.GetJointList().Count(), 0);
}

// Positions and rotations of every body after the scene ran.
std::vector<float> Snapshot(TPhysicsSimulator& sim) {
    std::vector<float> out;
    for (const auto& b : sim.GetBodyList()) {
        out.push_back(b->GetPosition().X);
        out.push_back(b->GetPosition().Y);
        out.push_back(b->GetTotalRotation());
    }
    return out;
}

std::vector<float> PendulumScene(int steps, float* maxDrift, float* swing) {
    TPhysicsSimulator sim(Vector2(0, 100));
    auto body = TBodyFactory::CreateRectangleBody(nullptr, &sim, 10, 10, 1);
    // The body has to be in place before the joint is made, since the joint fixes its anchor in
    // the body's frame at creation: (0, 0) - (50, 0) = (-50, 0).
    body->SetPosition(Vector2(50, 0));
    const Vector2 anchor(0, 0);
    const Vector2 localAnchor(-50, 0);  // the anchor in the body's frame
    TJointFactory::CreateFixedRevoluteJoint(&sim, body, anchor);
    *maxDrift = 0;
    *swing = 0;
    for (int i = 0; i < steps; ++i) {
        // Drift and height are sampled after each step, so a brief excursion in the middle counts
        // as much as the end state.
        sim.Update(kDt);
        *maxDrift = std::max(*maxDrift, Vector2::Distance(body->GetWorldPosition(localAnchor), anchor));
        *swing = std::max(*swing, body->GetPosition().Y);
    }
    return Snapshot(sim);
}

TEST(physicsJoints, PendulumSwingsAboutItsAnchor) {
    float drift = 0, swing = 0;
    const std::vector<float> first = PendulumScene(240, &drift, &swing);
    EXPECT_LT(drift, 1.0f);
    EXPECT_GT(swing, 40.0f);  // it fell through the lowest point, 50 below the anchor
    float drift2 = 0, swing2 = 0;
    const std::vector<float> second = PendulumScene(240, &drift2, &swing2);
    // The scene must repeat bit for bit, which memcmp checks more strictly than ==: it also tells
    // 0 from -0. Both runs hold one body, so the sizes agree.
    EXPECT_EQ(0, std::memcmp(first.data(), second.data(), first.size() * sizeof(float)));
}

std::vector<float> PinScene(int steps, float* maxError, float* minX) {
    TPhysicsSimulator sim(Vector2(0, 100));
    auto top = TBodyFactory::CreateRectangleBody(nullptr, &sim, 10, 10, 1);
    top->SetStatic(true);
    auto bob = TBodyFactory::CreateRectangleBody(nullptr, &sim, 10, 10, 1);
    // Offsets of 30 and 40 give a distance of 50, which the pin takes as its target and maxError
    // is measured against.
    bob->SetPosition(Vector2(30, 40));
    auto pin = TJointFactory::CreatePinJoint(&sim, top, Vector2(), bob, Vector2());
    *maxError = 0;
    *minX = 30;
    for (int i = 0; i < steps; ++i) {
        sim.Update(kDt);
        *maxError = std::max(*maxError, std::fabs(Vector2::Distance(top->GetPosition(), bob->GetPosition()) - 50));
        *minX = std::min(*minX, bob->GetPosition().X);
    }
    return Snapshot(sim);
}

TEST(physicsJoints, PinKeepsItsDistance) {
    float error = 0, minX = 0;
    const std::vector<float> first = PinScene(240, &error, &minX);
    EXPECT_LT(error, 1.0f);
    // An ideal swing from x = 30 would reach -30; the bound of -20 leaves room for the solver's
    // losses.
    EXPECT_LT(minX, -20.0f);  // the bob swung through to the other side
    const std::vector<float> second = PinScene(240, &error, &minX);
    EXPECT_EQ(0, std::memcmp(first.data(), second.data(), first.size() * sizeof(float)));
}

}  // namespace
}  // namespace zk
