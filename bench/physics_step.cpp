// One simulator step of a pile of boxes, in this engine and, as a yardstick, in
// Box2D (linked into this benchmark only).
//
// The scene: `n` boxes of 32 x 32 pixels in columns of ten, falling into a box of
// static 32 x 32 tiles (floor and walls), gravity 300 px/s^2, friction 0.5, steps
// of 1/60 s. Each benchmark first steps the scene 120 times so the boxes have
// landed, then times single steps. Box2D gets the same scene at 32 pixels to the
// metre, its usual 8 velocity and 3 position iterations, and sleeping switched
// off (this engine has no sleeping; sleeping boxes would cost Box2D nothing).
#include <benchmark/benchmark.h>

#include <vector>

#include "physics/engine/body_factory.h"
#include "physics/engine/geom_factory.h"
#include "physics/engine/simulator.h"

#ifdef ZK_BENCH_BOX2D
#include <box2d/box2d.h>
#endif

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr float kGravity = 300.0f;
constexpr int kSettleSteps = 120;

struct BoxSpec {
    float x, y;
    bool isStatic;
};

std::vector<BoxSpec> PileScene(int count) {
    const int rows = 10;
    const int columns = (count + rows - 1) / rows;
    const int tiles = (columns * 34 + 16) / 32 + 2;
    std::vector<BoxSpec> boxes;
    for (int i = 0; i < tiles; ++i) boxes.push_back({i * 32.0f, 16, true});
    for (int j = 1; j <= rows + 2; ++j) {
        boxes.push_back({0, 16 - j * 32.0f, true});
        boxes.push_back({(tiles - 1) * 32.0f, 16 - j * 32.0f, true});
    }
    for (int i = 0; i < count; ++i)
        boxes.push_back({32 + (i / rows) * 34.0f + static_cast<float>(i % 2), -20 - (i % rows) * 36.0f, false});
    return boxes;
}

void BM_ZkStep(benchmark::State& state) {
    zk::TPhysicsSimulator sim(zk::Vector2(0, kGravity));
    for (const BoxSpec& s : PileScene(static_cast<int>(state.range(0)))) {
        auto body = zk::TBodyFactory::CreateRectangleBody(nullptr, &sim, 32, 32, 1);
        body->SetStatic(s.isStatic);
        body->SetPosition(zk::Vector2(s.x, s.y));
        auto geom = zk::TGeomFactory::CreateRectangleGeom(&sim, body, 32, 32, std::nullopt, 0, -1);
        geom->SetFrictionCoefficient(0.5f);
    }
    for (int i = 0; i < kSettleSteps; ++i) sim.Update(kDt);
    for (auto _ : state) sim.Update(kDt);
    state.counters["pairs"] = sim.GetArbiterList().Count();
}
BENCHMARK(BM_ZkStep)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);

#ifdef ZK_BENCH_BOX2D
void BM_Box2DStep(benchmark::State& state) {
    constexpr float kPixelsPerMetre = 32.0f;
    b2World world(b2Vec2(0, -kGravity / kPixelsPerMetre));  // y points up in Box2D
    world.SetAllowSleeping(false);
    b2PolygonShape square;
    square.SetAsBox(0.5f, 0.5f);
    for (const BoxSpec& s : PileScene(static_cast<int>(state.range(0)))) {
        b2BodyDef def;
        def.type = s.isStatic ? b2_staticBody : b2_dynamicBody;
        def.position.Set(s.x / kPixelsPerMetre, -s.y / kPixelsPerMetre);
        b2FixtureDef fixture;
        fixture.shape = &square;
        fixture.density = 1.0f;
        fixture.friction = 0.5f;
        world.CreateBody(&def)->CreateFixture(&fixture);
    }
    for (int i = 0; i < kSettleSteps; ++i) world.Step(kDt, 8, 3);
    for (auto _ : state) world.Step(kDt, 8, 3);
    state.counters["pairs"] = world.GetContactCount();
}
BENCHMARK(BM_Box2DStep)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
