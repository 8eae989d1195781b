/*
 * Checks the wave surface, the box container and the drag controller that lifts and slows geoms
 * inside a fluid. A container answers whether a box touches it and whether a point lies in it; the
 * controller asks it about a geom's corners, applies buoyancy and drag to the body, and tells its
 * listeners of entries and exits. The wave has to be initialised before it answers or steps. The
 * last test drops two boxes into a pool and lets the simulator run everything together.
 */
#include "physics/engine/fluid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "physics/engine/body_factory.h"
#include "physics/engine/geom_factory.h"

namespace zk {
namespace {

TEST(physicsWave, NodePositions) {
    struct Case {
        int nodes;
        float x, width;
        std::vector<float> xs;
        float single;
    };
    // The spacing is the width over one less than the node count: 100 / 4 = 25, so from x 7 the
    // last node stands at 107. With the count raised to two, the single segment takes the whole
    // 40.
    const Case cases[] = {
        {5, 0, 40, {0, 10, 20, 30, 40}, 10},
        {5, 7, 100, {7, 32, 57, 82, 107}, 25},
        {1, 0, 40, {0, 40}, 40},  // fewer than two nodes become two
        {-3, 0, 40, {0, 40}, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nodes);
        auto wave = TWaveController::Create(Vector2(c.x, 100), Vector2(c.width, 50), c.nodes);
        wave->Initialize();
        EXPECT_EQ(wave->GetXPosition(), c.xs);
        EXPECT_FLOAT_EQ(wave->_singleWaveWidth, c.single);
        EXPECT_EQ(wave->GetCurrentWave(), std::vector<float>(c.xs.size(), 0.0f));
    }
}

TEST(physicsWave, ContainsBelowTheSurface) {
    auto wave = TWaveController::Create(Vector2(0, 100), Vector2(100, 50), 5);
    EXPECT_EQ(wave->Contains(Vector2(10, 120)), 0);  // not initialised: nothing is fluid
    wave->Update(1);
    // Time must not add up before Initialize either, or the first step would come early.
    EXPECT_EQ(wave->_timePassed, 0);
    wave->Initialize();
    // A point exactly on the wave counts as fluid.
    EXPECT_EQ(wave->Contains(Vector2(10, 100)), 1);
    EXPECT_EQ(wave->Contains(Vector2(10, 99.9f)), 0);
    EXPECT_EQ(wave->Contains(Vector2(60, 140)), 1);
    // Beside the strip the end segments decide.
    EXPECT_EQ(wave->Contains(Vector2(-30, 101)), 1);
    // Holds the left node of the segment used: 0 for a point left of the strip, and 75, where the
    // last segment of 25 starts, for one on the right.
    EXPECT_EQ(wave->vectorNearWaveEdge.X, 0);
    EXPECT_EQ(wave->Contains(Vector2(130, 99)), 0);
    EXPECT_EQ(wave->vectorNearWaveEdge.X, 75);
    // A raised node lifts the surface beside it.
    wave->GetCurrentWave()[1] = -10;
    // Node 1 stands at x 25, and its offset of -10 puts the surface there at y 90, so 95 is now
    // below it.
    EXPECT_EQ(wave->Contains(Vector2(25, 95)), 1);
    EXPECT_EQ(wave->Intersect(TAABB::Create(Vector2(-10, 0), Vector2(0, 100))), 1);  // touching
    EXPECT_EQ(wave->Intersect(TAABB::Create(Vector2(-10, 0), Vector2(-1, 100))), 0);
}

TEST(physicsWave, DisturbanceSpreads) {
    auto wave = TWaveController::Create(Vector2(0, 100), Vector2(50, 50), 6);
    wave->Initialize();
    wave->SetFrequency(0);  // a step on every update
    wave->Disturb(2, 1);
    wave->Disturb(6, 1);  // outside the surface: ignored
    wave->Update(0.01f);
    const std::vector<float> current = wave->GetCurrentWave();
    // After one step the neighbours of node 2 each carry 0.95 of its height, and node 2 itself has
    // fallen to 0.
    EXPECT_FLOAT_EQ(current[1], 0.95f);
    EXPECT_FLOAT_EQ(current[2], 0);
    EXPECT_FLOAT_EQ(current[3], 0.95f);
    EXPECT_FLOAT_EQ(current[5], 0);
    // The state from before the step is kept whole, with the disturbance still at node 2.
    EXPECT_EQ(wave->GetPreviousWave(), std::vector<float>({0, 0, 1, 0, 0, 0}));
    // Positive offsets point down, so the top of the bounds remains at the undisturbed level of
    // 100.
    EXPECT_FLOAT_EQ(wave->_aabb->_min.Y, 100);
}

TEST(physicsWave, StepsOnTheFifthCallAndDrivesTheRightEnd) {
    auto wave = TWaveController::Create(Vector2(0, 100), Vector2(50, 50), 4);
    wave->Initialize();
    wave->SetWaveGeneratorMax(2.5f);
    wave->SetWaveGeneratorMin(-1);
    wave->SetWaveGeneratorStep(1);
    std::vector<float> ends;
    for (int call = 1; call <= 20; ++call) {
        wave->Update(0.05f);
        if (call == 4) {
            // Four calls of 0.05 reach about 0.2 and do not step yet; the fifth does and sets the
            // time back to zero.
            EXPECT_NEAR(wave->_timePassed, 0.2f, 1e-6);
        }
        if (call % 5 == 0) {
            EXPECT_EQ(wave->_timePassed, 0) << call;
            ends.push_back(wave->GetCurrentWave().back());
        }
    }
    // The generator climbs past its maximum, turns, and falls.
    EXPECT_EQ(ends.size(), 4u);
    // The last node is driven to the generator's value times 0.02. The value rises 1, 2, 3, and
    // the limit of 2.5 is only noticed on the following step, which turns without moving.
    EXPECT_FLOAT_EQ(ends[0], 1 * 0.02f);
    EXPECT_FLOAT_EQ(ends[1], 2 * 0.02f);
    EXPECT_FLOAT_EQ(ends[2], 3 * 0.02f);
    EXPECT_FLOAT_EQ(ends[3], 3 * 0.02f);  // 3 > 2.5: turns this time
    wave->Update(0.2f);
    // A single call of 0.2 is not enough for a step, so these two calls make one, and the
    // generator falls from 3 to 2.
    wave->Update(0.2f);
    EXPECT_FLOAT_EQ(wave->GetCurrentWave().back(), 2 * 0.02f);
}

// Records the messages of one controller.
class Recorder : public TFluidEntryListener {
public:
    std::vector<int> entries;  // 1 entry, 0 exit
    void SendMessage(TFluidDragController&, const TFluidEntryEventArgs& args) override {
        // Exactly one of the two flags is set, so recording isEntry is enough to tell both
        // messages apart.
        EXPECT_EQ(args.isEntry, 1 - args.isExit);
        entries.push_back(args.isEntry);
    }
};

struct FluidFixture {
    // The order of the members matters: the controller takes the box, and the constructor needs
    // body, fluid and recorder ready.
    std::shared_ptr<TAABBFluidContainer> box =
        TAABBFluidContainer::Create(std::make_shared<TAABB>(TAABB::Create(Vector2(-100, 0), Vector2(100, 100))));
    std::shared_ptr<TFluidDragController> fluid = TFluidDragController::Create(box, 2, 1, 1, Vector2(0, 10));
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<TBody> body = TBodyFactory::CreateBody(nullptr, nullptr, 1, 1);
    std::shared_ptr<TGeom> geom;

    FluidFixture() {
        // A triangle: two corners 10 apart at the bottom, the apex 10 above them.
        TVertices triangle = TVertices::Create({Vector2(-5, 5), Vector2(5, 5), Vector2(0, -5)});
        geom = TGeomFactory::CreatePolygonGeom(nullptr, body, triangle, std::nullopt, 0, 1);
        fluid->AddGeom(geom);
        fluid->AddOnEntryListener(nullptr);  // empty entries are skipped
        fluid->AddOnEntryListener(recorder);
    }
    // Moves the body so that its lowest corners stand at y.
    void BottomAt(float y) {
        // Y grows downwards, so the lowest corner has the largest Y; the start value lies far
        // below any coordinate used here.
        float bottom = -1e9f;
        for (const Vector2& v : geom->GetWorldVertices()._vecArray) bottom = std::max(bottom, v.Y);
        // Moves by the difference between wanted and present bottom, so it works from wherever the
        // body stands.
        body->SetPosition(Vector2(0, body->GetPosition().Y + y - bottom));
        // Forces would otherwise add up over several updates, and a test could not read the effect
        // of one alone.
        body->ClearForce();
        body->ClearTorque();
    }
};

TEST(physicsFluid, EntryNeedsThreeCorners) {
    FluidFixture f;
    // The base is at y 5 and the apex at -5, still above the surface.
    f.BottomAt(5);  // two corners in the fluid
    f.fluid->Update(0.1f);
    EXPECT_EQ(f.body->GetForce().Y, 0);
    EXPECT_TRUE(f.recorder->entries.empty());

    f.BottomAt(15);  // all three in: the whole triangle of area 50
    f.fluid->Update(0.1f);
    // Area 10 * 10 / 2 = 50, times density 2 and gravity 10, gives 1000. It is negative because it
    // points up, and the body is at rest, so no drag is mixed in.
    EXPECT_FLOAT_EQ(f.body->GetForce().Y, -10 * 2 * 50.0f);
    EXPECT_FLOAT_EQ(f.body->GetForce().X, 0);
    EXPECT_EQ(f.recorder->entries, std::vector<int>({1}));
    f.BottomAt(50);
    f.fluid->Update(0.1f);
    EXPECT_EQ(f.recorder->entries.size(), 1u);  // no second entry while inside
}

TEST(physicsFluid, BoxContainer) {
    FluidFixture f;
    EXPECT_EQ(f.box->Intersect(TAABB::Create(Vector2(100, 100), Vector2(120, 120))), 1);  // corners touch
    EXPECT_EQ(f.box->Intersect(TAABB::Create(Vector2(100.5f, 0), Vector2(120, 120))), 0);
    EXPECT_EQ(f.box->Contains(Vector2(0, 50)), 1);
    EXPECT_EQ(f.box->Contains(Vector2(0, 0)), 0);  // on the surface is not in
    // Built without a box, the container must answer no instead of reading one.
    TAABBFluidContainer empty;
    EXPECT_EQ(empty.Intersect(TAABB::Create(Vector2(0, 0), Vector2(1, 1))), 0);
    EXPECT_EQ(empty.Contains(Vector2(0, 0)), 0);
}

TEST(physicsFluid, ExitOnceAndEnterAgain) {
    FluidFixture f;
    f.BottomAt(50);
    f.fluid->Update(0.1f);
    f.BottomAt(-30);  // out of the box
    f.fluid->Update(0.1f);
    // Still outside: the exit may not be reported a second time.
    f.fluid->Update(0.1f);
    // The base is at 0.5 and the apex at -9.5, so only two corners are in and no entry may follow
    // yet.
    f.BottomAt(0.5f);  // the box touches again, but fewer than three corners are in
    f.fluid->Update(0.1f);
    f.BottomAt(50);
    f.fluid->Update(0.1f);
    EXPECT_EQ(f.recorder->entries, std::vector<int>({1, 0, 1}));
}

TEST(physicsFluid, DragOpposesMotion) {
    FluidFixture f;
    f.BottomAt(50);
    f.body->SetLinearVelocity(Vector2(-4, 0));
    f.body->SetAngularVelocity(3);
    f.fluid->Update(0.1f);
    // Buoyancy acts along y only, so a force in X must come from drag, here to the right against a
    // movement to the left.
    EXPECT_GT(f.body->GetForce().X, 0);
    EXPECT_LT(f.body->GetTorque(), 0);
}

// A light and a heavy box dropped into a pool.
std::vector<float> PoolScene(float* lightY, float* heavyY) {
    TPhysicsSimulator sim(Vector2(0, 100));
    auto pool = TAABBFluidContainer::Create(std::make_shared<TAABB>(TAABB::Create(Vector2(-500, 0), Vector2(500, 2000))));
    auto fluid = TFluidDragController::Create(pool, 0.01f, 2, 2, Vector2(0, 100));
    sim.AddController(fluid);
    std::vector<std::shared_ptr<TBody>> bodies;
    for (float mass : {1.0f, 10.0f}) {  // full buoyancy 400 against weights 100 and 1000
        auto body = TBodyFactory::CreateRectangleBody(nullptr, &sim, 20, 20, mass);
        // The masses put the boxes at x -180 and 0, far enough apart not to meet, and above the
        // surface.
        body->SetPosition(Vector2(mass * 20 - 200, -40));
        fluid->AddGeom(TGeomFactory::CreateRectangleGeom(&sim, body, 20, 20, std::nullopt, 0, -1));
        bodies.push_back(body);
    }
    std::vector<float> out;
    // Fifteen seconds of simulated time, enough for the light box to settle.
    for (int i = 0; i < 900; ++i) sim.Update(1.0f / 60);
    *lightY = bodies[0]->GetPosition().Y;
    *heavyY = bodies[1]->GetPosition().Y;
    for (const auto& b : bodies) {
        out.push_back(b->GetPosition().X);
        out.push_back(b->GetPosition().Y);
        out.push_back(b->GetTotalRotation());
    }
    return out;
}

TEST(physicsFluid, LightBoxFloatsHeavyBoxSinks) {
    float light = 0, heavy = 0;
    const std::vector<float> first = PoolScene(&light, &heavy);
    // A weight of 100 against a full lift of 400 needs a quarter of the box under water. That is 5
    // of its 20, so it rests with its centre near y -5.
    EXPECT_GT(light, -10.0f);  // partly under the surface at y 0
    EXPECT_LT(light, 10.0f);
    EXPECT_GT(heavy, 300.0f);
    const std::vector<float> second = PoolScene(&light, &heavy);
    // Compares bits, not rounded values: the same scene run twice in one process must give
    // identical positions and rotations.
    EXPECT_EQ(0, std::memcmp(first.data(), second.data(), first.size() * sizeof(float)));
}

}  // namespace
}  // namespace zk
