// One simulator step of a pile of boxes, in this engine and, as a yardstick, in
// Box2D (linked into this benchmark only).
//
// The scene: `n` boxes of 32 x 32 pixels in columns of ten, falling into a box of
// static 32 x 32 tiles (floor and walls), gravity 300 px/s^2, friction 0.5, steps
// of 1/60 s. Each benchmark first steps the scene 120 times so the boxes have
// landed, then times single steps. Box2D gets the same scene at 32 pixels to the
// metre, its usual 8 velocity and 3 position iterations, and sleeping switched
// off (this engine has no sleeping; sleeping boxes would cost Box2D nothing).
//
// The same piles, and a top-down scene of a few movers among many static tiles
// as in the game, also step with each of the engine's three broad phases
// (selective sweep, sweep and prune, brute force), with the simulator's
// diagnostics on: `broad_share` is the broad phase's part of the step time,
// summed over all timed steps (the per-phase clock ticks in whole milliseconds,
// which averages out over many steps).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "physics/engine/body_factory.h"
#include "physics/engine/brute_force.h"
#include "physics/engine/geom_factory.h"
#include "physics/engine/simulator.h"
#include "physics/engine/sweep_and_prune.h"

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

// The broad phase of argument `kind`: 0 selective sweep, 1 sweep and prune, 2 brute force.
void UseBroadPhase(zk::TPhysicsSimulator& sim, int64_t kind) {
    if (kind == 1) sim.SetBroadPhaseCollider(zk::TSweepAndPruneCollider::Create(sim));
    if (kind == 2) sim.SetBroadPhaseCollider(zk::TBruteForceCollider::Create(sim));
}

// Times single steps with diagnostics on and reports the broad phase's share.
void TimeSteps(benchmark::State& state, zk::TPhysicsSimulator& sim) {
    sim.EnableDiagnostics = 1;
    long long broad = 0, total = 0;
    for (auto _ : state) {
        sim.Update(kDt);
        broad += sim.BroadPhaseCollisionTime;
        total += sim.UpdateTime;
    }
    state.counters["broad_share"] = total > 0 ? static_cast<double>(broad) / static_cast<double>(total) : 0.0;
    state.counters["pairs"] = sim.GetArbiterList().Count();
}

void BM_ZkPileByBroadPhase(benchmark::State& state) {
    zk::TPhysicsSimulator sim(zk::Vector2(0, kGravity));
    UseBroadPhase(sim, state.range(1));
    for (const BoxSpec& s : PileScene(static_cast<int>(state.range(0)))) {
        auto body = zk::TBodyFactory::CreateRectangleBody(nullptr, &sim, 32, 32, 1);
        body->SetStatic(s.isStatic);
        body->SetPosition(zk::Vector2(s.x, s.y));
        auto geom = zk::TGeomFactory::CreateRectangleGeom(&sim, body, 32, 32, std::nullopt, 0, -1);
        geom->SetFrictionCoefficient(0.5f);
    }
    for (int i = 0; i < kSettleSteps; ++i) sim.Update(kDt);
    TimeSteps(state, sim);
}
BENCHMARK(BM_ZkPileByBroadPhase)
    ->ArgsProduct({{100, 500, 2000}, {0, 1, 2}})
    ->ArgNames({"boxes", "broadphase"})
    ->Unit(benchmark::kMicrosecond);

// A top-down map of 64 x 64 tiles: walls on every fourth row and column with a
// door in the middle of each room side (about 1,700 static tiles), and `movers`
// boxes of 20 x 20 pixels moving through the rooms without gravity.
struct Mover {
    float x, y, vx, vy;
};

std::vector<BoxSpec> TileWalls() {
    std::vector<BoxSpec> tiles;
    for (int i = 0; i < 64; ++i)
        for (int j = 0; j < 64; ++j) {
            const bool wall = i % 4 == 0 || j % 4 == 0;
            const bool door = (i % 4 == 0 && j % 4 == 2) || (j % 4 == 0 && i % 4 == 2);
            if (wall && !door) tiles.push_back({i * 32.0f + 16, j * 32.0f + 16, true});
        }
    return tiles;
}

std::vector<Mover> Movers(int count) {
    std::vector<Mover> movers;
    for (int k = 0; k < count; ++k) {
        const int room = (k * 37) % 256;
        const float x = (room % 16) * 128.0f + 80, y = (room / 16) * 128.0f + 80;
        movers.push_back({x, y, (k % 2 ? 1.0f : -1.0f) * (90 + k % 5 * 10), (k % 3 ? 1.0f : -1.0f) * 70});
    }
    return movers;
}

void BM_ZkMoversByBroadPhase(benchmark::State& state) {
    zk::TPhysicsSimulator sim;
    UseBroadPhase(sim, state.range(1));
    for (const BoxSpec& s : TileWalls()) {
        auto body = zk::TBodyFactory::CreateRectangleBody(nullptr, &sim, 32, 32, 1);
        body->SetStatic(true);
        body->SetPosition(zk::Vector2(s.x, s.y));
        zk::TGeomFactory::CreateRectangleGeom(&sim, body, 32, 32, std::nullopt, 0, -1);
    }
    for (const Mover& m : Movers(static_cast<int>(state.range(0)))) {
        auto body = zk::TBodyFactory::CreateRectangleBody(nullptr, &sim, 20, 20, 1);
        body->SetPosition(zk::Vector2(m.x, m.y));
        body->SetLinearVelocity(zk::Vector2(m.vx, m.vy));
        auto geom = zk::TGeomFactory::CreateRectangleGeom(&sim, body, 20, 20, std::nullopt, 0, -1);
        geom->SetRestitutionCoefficient(0.5f);
    }
    for (int i = 0; i < kSettleSteps; ++i) sim.Update(kDt);
    TimeSteps(state, sim);
}
BENCHMARK(BM_ZkMoversByBroadPhase)
    ->ArgsProduct({{10}, {0, 1, 2}})
    ->ArgNames({"movers", "broadphase"})
    ->Unit(benchmark::kMicrosecond);

#ifdef ZK_BENCH_BOX2D
void BM_Box2DMovers(benchmark::State& state) {
    constexpr float kPixelsPerMetre = 32.0f;
    b2World world(b2Vec2(0, 0));
    world.SetAllowSleeping(false);
    b2PolygonShape tile, mover;
    tile.SetAsBox(0.5f, 0.5f);
    mover.SetAsBox(10 / kPixelsPerMetre, 10 / kPixelsPerMetre);
    for (const BoxSpec& s : TileWalls()) {
        b2BodyDef def;
        def.position.Set(s.x / kPixelsPerMetre, -s.y / kPixelsPerMetre);
        world.CreateBody(&def)->CreateFixture(&tile, 0.0f);
    }
    for (const Mover& m : Movers(static_cast<int>(state.range(0)))) {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position.Set(m.x / kPixelsPerMetre, -m.y / kPixelsPerMetre);
        def.linearVelocity.Set(m.vx / kPixelsPerMetre, -m.vy / kPixelsPerMetre);
        b2FixtureDef fixture;
        fixture.shape = &mover;
        fixture.density = 1.0f;
        fixture.restitution = 0.5f;
        world.CreateBody(&def)->CreateFixture(&fixture);
    }
    for (int i = 0; i < kSettleSteps; ++i) world.Step(kDt, 8, 3);
    for (auto _ : state) world.Step(kDt, 8, 3);
    state.counters["pairs"] = world.GetContactCount();
}
BENCHMARK(BM_Box2DMovers)->Arg(10)->Unit(benchmark::kMicrosecond);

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
