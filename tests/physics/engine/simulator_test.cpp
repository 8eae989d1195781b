/*
 * Drives the simulator through whole steps and checks what they leave in its lists and bodies. New
 * bodies and geometries wait in add lists until a step of non-zero length takes them in, so most
 * tests build a scene, call Update and only then look at the world. The solver test steps two
 * identical piles side by side, one through Update and one through a plain rendering of the same
 * phases, and demands equal bits. The allocation test depends on the counter from the testkit
 * header, which is switched on only around the measured steps.
 */
#include "physics/engine/simulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "physics/engine/body_factory.h"
#include "physics/engine/geom_factory.h"

// Stepping a settled scene must allocate nothing.
#include "testkit/counting_new.h"

using zk::testkit::allocations;

namespace zk {
namespace {

constexpr float kSimDt = 1.0f / 60;

// Holds shared ownership of both halves of a box, so a test can still inspect them after the
// simulator has let them go.
struct SimThing {
    std::shared_ptr<TBody> body;
    std::shared_ptr<TGeom> geom;
};

// Builds a box of mass 1 whose body and geometry have the same size, and leaves both queued until
// the next step. (x, y) is the centre: a box 32 high at y = 16 has its top face at 0, since y
// grows downwards.
SimThing SimAddBox(TPhysicsSimulator& sim, float x, float y, float w = 32, float h = 32, bool isStatic = false) {
    SimThing t;
    t.body = TBodyFactory::CreateRectangleBody(nullptr, &sim, w, h, 1);
    t.body->SetStatic(isStatic);
    t.body->SetPosition(Vector2(x, y));
    t.geom = TGeomFactory::CreateRectangleGeom(&sim, t.body, w, h, std::nullopt, 0, -1);
    t.geom->SetFrictionCoefficient(0.5f);
    return t;
}

TEST(physicsSimulator, ZeroStepChangesNothing) {
    TPhysicsSimulator sim(Vector2(0, 10));
    SimThing box = SimAddBox(sim, 0, 0);
    // The speed makes any movement visible, so an unchanged position shows that the step really
    // did nothing.
    box.body->SetLinearVelocity(Vector2(5, 0));
    sim.Update(0);
    EXPECT_EQ(sim.GetBodyList().Count(), 0);
    // The queues must survive too: a step of zero length returns before it takes in new items.
    EXPECT_EQ(sim._bodyAddList.size(), 1u);
    EXPECT_EQ(sim._geomAddList.size(), 1u);
    EXPECT_TRUE(box.body->GetPosition().Equals(Vector2()));
    EXPECT_THROW(sim.Update(std::numeric_limits<float>::quiet_NaN()), PhysicsError);
}

TEST(physicsSimulator, AddedThingsJoinAtTheNextStepAndMoveInIt) {
    TPhysicsSimulator sim;
    auto body = TBodyFactory::CreateBody(nullptr, &sim, 1, 1);
    sim.AddBody(body);  // queued once
    EXPECT_EQ(sim._bodyAddList.size(), 1u);
    EXPECT_FALSE(sim.GetBodyList().Contains(body.get()));
    // Without drag the body moves exactly 60 * 1/60 = 1 unit, which also shows that it is moved in
    // the very step that takes it in.
    body->SetLinearDragCoefficient(0);
    body->SetLinearVelocity(Vector2(60, 0));
    sim.Update(kSimDt);
    EXPECT_TRUE(sim.GetBodyList().Contains(body.get()));
    EXPECT_FLOAT_EQ(body->GetPosition().X, 1);
    sim.AddBody(body);  // already in the world: nothing changes
    sim.Update(kSimDt);
    EXPECT_EQ(sim.GetBodyList().Count(), 1);

    SimThing box = SimAddBox(sim, 100, 0);  // added and removed before one step: removed
    sim.RemoveGeom(box.geom);
    // Additions are handled before removals, so the geometry enters and leaves within this one
    // step. The other order would leave it in the world.
    sim.Update(kSimDt);
    EXPECT_FALSE(sim.GetGeomList().Contains(box.geom.get()));
    EXPECT_EQ(box.geom->isRemoved, 1);
}

TEST(physicsSimulator, GravityAndForcesActForOneStep) {
    TPhysicsSimulator sim(Vector2(0, 10));
    auto falls = TBodyFactory::CreateBody(nullptr, &sim, 2, 1);
    auto floats = TBodyFactory::CreateBody(nullptr, &sim, 2, 1);
    floats->SetIgnoreGravity(true);
    // The list holds copies of the shared pointers, which still refer to the same two bodies.
    for (auto& b : {falls, floats}) b->SetLinearDragCoefficient(0);
    sim.Update(0.1f);
    // Gravity is an acceleration: 10 * 0.1 = 1, and the mass of 2 does not enter.
    EXPECT_FLOAT_EQ(falls->GetLinearVelocity().Y, 1);
    EXPECT_FLOAT_EQ(floats->GetLinearVelocity().Y, 0);

    floats->ApplyForce(Vector2(20, 0));
    sim.Update(0.1f);
    // The second step shows that the force was cleared after the first; if it were kept, the speed
    // would reach 2.
    sim.Update(0.1f);
    EXPECT_FLOAT_EQ(floats->GetLinearVelocity().X, 1);  // 20 / 2 * 0.1, once

    TPhysicsSimulator topDown;  // the game's gravity: nothing falls
    auto still = TBodyFactory::CreateBody(nullptr, &topDown, 1, 1);
    topDown.Update(0.1f);
    EXPECT_TRUE(still->GetPosition().Equals(Vector2()));
}

TEST(physicsSimulator, RemovedGeometryLosesItsArbitersSilently) {
    TPhysicsSimulator sim;
    // Boxes 32 wide with centres 30 apart overlap by 2, which gives exactly one arbiter.
    SimThing a = SimAddBox(sim, 0, 0), b = SimAddBox(sim, 30, 0);
    auto exits = std::make_shared<int>(0);
    struct ExitCounter : TCollisionEventListener {
        std::shared_ptr<int> exits;
        bool SendMessage(TGeom&, const TCollisionEventArgs& m) override {
            if (m.isExiting) ++*exits;
            return true;
        }
    };
    auto listener = std::make_shared<ExitCounter>();
    listener->exits = exits;
    a.geom->AddCollisionEventListener(listener);
    sim.Update(kSimDt);
    // Stops the test if the pair never touched, because the checks after the removal would then
    // hold for no reason.
    ASSERT_EQ(sim.GetArbiterList().Count(), 1);
    sim.RemoveGeom(b.geom);
    sim.Update(kSimDt);
    EXPECT_EQ(sim.GetArbiterList().Count(), 0);
    // Taking a geometry out of the world is not a separation, so the listener on the remaining box
    // hears no exit event.
    EXPECT_EQ(*exits, 0);
    EXPECT_TRUE(b.geom->_collisionEventListeners.empty());
}

TEST(physicsSimulator, ZeroIterationsDetectButDoNotPush) {
    TPhysicsSimulator sim;
    sim.SetIterations(0);
    SimThing floor = SimAddBox(sim, 0, 0, 200, 32, true);
    SimThing box = SimAddBox(sim, 0, -31);  // 1 unit deep
    box.body->SetLinearDragCoefficient(0);
    box.body->SetLinearVelocity(Vector2(0, 30));
    sim.Update(kSimDt);
    EXPECT_GT(sim.GetArbiterList().Count(), 0);
    EXPECT_EQ(box.body->GetLinearVelocity().Y, 30);
    // Positions are still integrated: -31 + 30 / 60 = -30.5, so the box sinks further into the
    // floor.
    EXPECT_FLOAT_EQ(box.body->GetPosition().Y, -30.5f);
}

TEST(physicsSimulator, RemovedBodyLeavesItsGeometriesBehind) {
    TPhysicsSimulator sim;
    SimThing box = SimAddBox(sim, 0, 0);
    sim.Update(kSimDt);
    sim.RemoveBody(box.body);
    sim.Update(kSimDt);
    EXPECT_FALSE(sim.GetBodyList().Contains(box.body.get()));
    // Moving the removed body shows that the link is cut: the geometry stays at the origin, and
    // point queries still find it there and not at (100, 0).
    box.body->SetPosition(Vector2(100, 0));
    EXPECT_TRUE(box.geom->GetPosition().Equals(Vector2()));
    EXPECT_EQ(sim.Collide(Vector2(1, 1)), box.geom);
    EXPECT_EQ(sim.Collide(Vector2(100, 0)), nullptr);
}

TEST(physicsSimulator, BodyFactory) {
    TPhysicsSimulator sim;
    TVertices square = TVertices::Create({{0, 0}, {0, 2}, {2, 2}, {2, 0}});
    auto polygon = TBodyFactory::CreatePolygonBody(nullptr, &sim, square, 3);
    // The body is placed at the centroid of the corners, here (1, 1), and the inertia of the 2 x 2
    // square is 3 * (4 + 4) / 12 = 2.
    EXPECT_TRUE(polygon->GetPosition().Equals(Vector2(1, 1)));
    EXPECT_FLOAT_EQ(polygon->GetMomentOfInertia(), 2);
    // A disc has half the mass times the radius squared: 0.5 * 2 * 16 = 16. With no simulator
    // given, the body is not queued, so the count below stays at 1.
    EXPECT_FLOAT_EQ(TBodyFactory::CreateCircleBody(nullptr, nullptr, 4, 2)->GetMomentOfInertia(), 16);
    EXPECT_FLOAT_EQ(TBodyFactory::MOIForRectangle(3, 4, 12), 25);
    EXPECT_EQ(sim._bodyAddList.size(), 1u);
    EXPECT_THROW(TBodyFactory::CreateRectangleBody(nullptr, &sim, 0, 0, 1), PhysicsError);  // no inertia
    EXPECT_THROW(TBodyFactory::CreateBody(nullptr, &sim, -1, 1), PhysicsError);
    // A creation that fails must throw before it queues anything.
    EXPECT_EQ(sim._bodyAddList.size(), 1u);
}

TEST(physicsSimulator, DiagnosticsBroadPhaseChoiceAndTags) {
    TPhysicsSimulator sim;
    SimAddBox(sim, 0, 0);
    sim.Update(kSimDt);
    // -1 marks a time that was never measured; the fields stay that way as long as diagnostics are
    // off.
    EXPECT_EQ(sim.UpdateTime, -1);
    EXPECT_EQ(sim.ApplyImpulsesTime, -1);
    sim.EnableDiagnostics = 1;
    sim.Update(kSimDt);
    EXPECT_GE(sim.UpdateTime, 0);
    EXPECT_GE(sim.CleanUptime, 0);

    try {
        // This simulator already has a geometry, so the change must be refused, while the empty
        // one below accepts it.
        sim.SetBroadPhaseCollider(TSelectiveSweepCollider::Create(sim));
        ADD_FAILURE();
    } catch (const PhysicsError& e) {
        EXPECT_STREQ(e.what(), "The Geomlist must be empty when setting the broad phase collider type");
    }
    TPhysicsSimulator fresh;
    EXPECT_NO_THROW(fresh.SetBroadPhaseCollider(TSelectiveSweepCollider::Create(fresh)));

    auto untagged = TBodyFactory::CreateBody(nullptr, &fresh, 1, 1);
    auto tagged = TBodyFactory::CreateBody(nullptr, &fresh, 1, 1);
    tagged->SetTag(std::u16string(u"crate"));
    fresh.Update(kSimDt);
    // The untagged body was added first, so the search has to get past a body without a tag. A tag
    // that matches nothing gives null.
    EXPECT_EQ(fresh.GetBody(std::u16string(u"crate")), tagged);
    EXPECT_EQ(fresh.GetBody(u"barrel"), nullptr);
}

// `count` boxes in columns of `rows`, 2 units apart, falling into a box of static
// 32 x 32 tiles (a floor and two walls).
void BuildPile(TPhysicsSimulator& sim, int count, int rows) {
    // The division rounds up so that a partly filled column counts. For 300 boxes in rows of 10
    // there are 30 columns and 1036 / 32 + 2 = 34 tiles, which puts the right wall at x = 1056,
    // clear of the last box, whose right edge is at 1035.
    const int columns = (count + rows - 1) / rows;
    const int tiles = (columns * 34 + 16) / 32 + 2;
    for (int i = 0; i < tiles; ++i) SimAddBox(sim, i * 32.0f, 16, 32, 32, true);
    // Two tiles more than the number of rows keep the walls higher than the top box at the start,
    // although the rows are 36 apart and the tiles only 32.
    for (int j = 1; j <= rows + 2; ++j) {
        SimAddBox(sim, 0, 16 - j * 32.0f, 32, 32, true);
        SimAddBox(sim, (tiles - 1) * 32.0f, 16 - j * 32.0f, 32, 32, true);
    }
    // Every second box is shifted by 1 unit, so the stacks are not perfectly aligned. The lowest
    // box starts 4 units above the floor.
    for (int i = 0; i < count; ++i) SimAddBox(sim, 32 + (i / rows) * 34.0f + (i % 2), -20 - (i % rows) * 36.0f);
}

// One step with the contact solver in its plain order: every arbiter's
// PreStepImpulse, then per iteration every arbiter's ApplyImpulse, one after
// the other in list order (joints first each time, as in the step).
void ReferenceStep(TPhysicsSimulator& sim, float dt) {
    // Everything up to the solver goes through the simulator's own phases, so a difference in bits
    // points to the order of solving.
    sim._ProcessAddedItems();
    sim._ProcessRemovedItems();
    sim._ProcessDisposedItems();
    sim._DoBroadPhaseCollision();
    sim._DoNarrowPhaseCollision();
    sim._ApplyForces(dt);
    const float inverseDt = 1.0f / dt;
    for (const auto& joint : sim._jointList) joint->PreStep(inverseDt);
    // All arbiters are prepared before the first impulse of the iterations is applied. The step
    // length must not be zero, since its inverse is used here.
    for (const auto& arbiter : sim._arbiterList) arbiter->PreStepImpulse(inverseDt);
    for (int i = 0; i < sim._iterations; ++i) {
        for (const auto& joint : sim._jointList) joint->Update();
        for (const auto& arbiter : sim._arbiterList) arbiter->ApplyImpulse();
    }
    // Positions move last, from the velocities the solver has just corrected.
    sim._UpdatePositions(dt);
}

// The first body whose state differs in any bit between the two simulations, or -1.
int FirstDifferentBody(const TPhysicsSimulator& a, const TPhysicsSimulator& b) {
    // Comparing bytes tells 0.0 from -0.0 and treats identical NaNs as equal.
    auto same = [](float x, float y) { return std::memcmp(&x, &y, sizeof x) == 0; };
    auto ia = a._bodyList.begin();
    auto ib = b._bodyList.begin();
    // Bodies are paired by their place in the list and the walk ends with the shorter list, so
    // both scenes must be built by the same calls.
    for (int k = 0; ia != a._bodyList.end() && ib != b._bodyList.end(); ++ia, ++ib, ++k) {
        const TBody &x = **ia, &y = **ib;
        if (!same(x._position.X, y._position.X) || !same(x._position.Y, y._position.Y) ||
            !same(x._rotation, y._rotation) || !same(x._linearVelocity.X, y._linearVelocity.X) ||
            !same(x._linearVelocity.Y, y._linearVelocity.Y) || !same(x._angularVelocity, y._angularVelocity))
            return k;
    }
    return -1;
}

TEST(physicsSimulator, TwoBoxesComeToRestOnAStaticBox) {
    TPhysicsSimulator sim(Vector2(0, 300));
    SimThing ground = SimAddBox(sim, 0, 16, 256, 32, true);
    SimThing left = SimAddBox(sim, -40, -60), right = SimAddBox(sim, 45, -120);
    for (int i = 0; i < 300; ++i) {
        sim.Update(kSimDt);
        for (const auto& a : sim.GetArbiterList()) ASSERT_LE(a->GetContactCount(), 4);
    }
    for (const SimThing* t : {&left, &right}) {
        EXPECT_LT(t->body->GetLinearVelocity().Length(), 1.0f);
        EXPECT_LT(std::fabs(t->body->GetAngularVelocity()), 0.05f);
        EXPECT_NEAR(t->body->GetPosition().Y, -16, 0.1f);  // resting on the top face at 0
        // A square looks the same after a quarter turn, so only the remainder has to be near zero.
        EXPECT_NEAR(std::fmod(t->body->GetRotation(), MathHelper::PiOver2), 0, 0.01f);
    }
    // One pair per box with the ground: the boxes stand 85 apart and do not touch each other.
    EXPECT_EQ(sim.GetArbiterList().Count(), 2);
}

// The step's solver reorders the pairs into levels and solves four (or, with
// AVX, eight) at a time side by side; either way it must give exactly the bits
// of the plain per-arbiter order.
TEST(physicsSimulator, ThePileStepsBitForBitAsThePlainSolverOrder) {
    for (const bool eightLanes : {true, false}) {
        SCOPED_TRACE(eightLanes ? "eight lanes where the processor has them" : "four lanes");
        TPhysicsSimulator fast(Vector2(0, 300)), plain(Vector2(0, 300));
        fast._solver.UseEightLanes(eightLanes);
        // Only the switched-off case can be checked, because asking for eight lanes has no effect
        // on a processor without them.
        if (!eightLanes) {
            EXPECT_FALSE(fast._solver.UsesEightLanes());
        }
        BuildPile(fast, 300, 10);
        BuildPile(plain, 300, 10);
        int most_arbiters = 0;
        for (int step = 0; step < 240; ++step) {
            fast.Update(kSimDt);
            ReferenceStep(plain, kSimDt);
            // Each step starts from the last one's state, so the test stops at the first
            // difference; later ones would only be its consequences.
            ASSERT_EQ(fast._arbiterList.Count(), plain._arbiterList.Count()) << "step " << step;
            ASSERT_EQ(FirstDifferentBody(fast, plain), -1) << "step " << step;
            most_arbiters = std::max(most_arbiters, fast._arbiterList.Count());
        }
        EXPECT_GT(most_arbiters, 300);  // the boxes did press on one another
    }
}

TEST(physicsSimulator, SteppingASettledSceneAllocatesNothing) {
    TPhysicsSimulator sim(Vector2(0, 300));
    BuildPile(sim, 60, 2);  // low stacks, which come to rest
    // These steps also let the simulator's buffers grow to the size the scene needs before
    // counting starts.
    for (int i = 0; i < 300; ++i) sim.Update(kSimDt);
    allocations = 0;
    zk::testkit::counting_allocations = true;
    for (int i = 0; i < 60; ++i) sim.Update(kSimDt);
    // Counting ends before the checks, so that nothing the test framework allocates is included.
    zk::testkit::counting_allocations = false;
    EXPECT_EQ(allocations.load(), 0);
    // Without contacts the solver would have had no work, and the zero above would prove little.
    EXPECT_GT(sim.GetArbiterList().Count(), 0);
}

}  // namespace
}  // namespace zk
