// One simulator step of a pile of boxes, in this engine and, as a yardstick, in
// Box2D (linked into this benchmark only).
//
// The scene: `n` boxes of 32 x 32 pixels in columns of ten, falling into a box of
// static 32 x 32 tiles (floor and walls), gravity 300 px/s^2, friction 0.5, steps
// of 1/60 s. Both engines get the same work: the scene at 32 pixels to the metre,
// 8 solver iterations here against Box2D's 8 velocity and 3 position iterations,
// Box2D's sleeping off (this engine has none). Box2D's continuous collision is
// timed off and on (this engine has none). Each benchmark first lets the pile
// settle for 300 steps, then times single steps.
//
// Two piles rarely end in the same state, so every figure comes with the state it
// was measured in: `speed`, the mean speed of the boxes (px/s) after the timed
// steps, and `pairs`, the touching pairs (pairs with at least one contact point
// in the solver), averaged over the timed steps. `per_pair` is the step time
// divided by the touching pairs.
//
// BM_StepVersusBox2D steps both piles in one loop, each step timed by the thread's
// CPU clock (preemption on a loaded machine is not counted), and reports the
// ratio of the mean step times and of the times per touching pair.
//
// The same piles, and a top-down scene of a few movers among many static tiles
// as in the game, also step with each of the engine's three broad phases
// (selective sweep, sweep and prune, brute force), with the simulator's
// diagnostics on: `broad_share` is the broad phase's part of the step time,
// summed over all timed steps (the per-phase clock ticks in whole milliseconds,
// which averages out over many steps).
#include <benchmark/benchmark.h>

#include <time.h>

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
constexpr int kSettleSteps = 300;
constexpr int kIterations = 8;  // Box2D: 8 velocity and 3 position iterations
constexpr int kBox2DVelocityIterations = 8, kBox2DPositionIterations = 3;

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

// The pile in this engine, with the solver iterations of the comparison.
std::unique_ptr<zk::TPhysicsSimulator> ZkPile(int count) {
    auto sim = std::make_unique<zk::TPhysicsSimulator>(zk::Vector2(0, kGravity));
    sim->SetIterations(kIterations);
    for (const BoxSpec& s : PileScene(count)) {
        auto body = zk::TBodyFactory::CreateRectangleBody(nullptr, sim.get(), 32, 32, 1);
        body->SetStatic(s.isStatic);
        body->SetPosition(zk::Vector2(s.x, s.y));
        auto geom = zk::TGeomFactory::CreateRectangleGeom(sim.get(), body, 32, 32, std::nullopt, 0, -1);
        geom->SetFrictionCoefficient(0.5f);
    }
    for (int i = 0; i < kSettleSteps; ++i) sim->Update(kDt);
    return sim;
}

// Every arbiter left after a step has at least one contact.
int ZkTouchingPairs(const zk::TPhysicsSimulator& sim) { return sim._arbiterList.Count(); }

// Mean speed of the moving boxes, px/s.
double ZkMeanSpeed(const zk::TPhysicsSimulator& sim) {
    double sum = 0;
    int n = 0;
    for (const auto& body : sim._bodyList) {
        if (body->IsStatic()) continue;
        sum += body->GetLinearVelocity().Length();
        ++n;
    }
    return n ? sum / n : 0.0;
}

// The rest state beside the time: mean speed, touching pairs and time per touching pair.
void ReportRestState(benchmark::State& state, double speed, double pairSum) {
    const double steps = static_cast<double>(state.iterations());
    state.counters["speed"] = speed;
    state.counters["pairs"] = steps > 0 ? pairSum / steps : 0.0;
    state.counters["per_pair"] = benchmark::Counter(pairSum, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ZkStep(benchmark::State& state) {
    auto sim = ZkPile(static_cast<int>(state.range(0)));
    double pairSum = 0;
    for (auto _ : state) {
        sim->Update(kDt);
        state.PauseTiming();
        pairSum += ZkTouchingPairs(*sim);
        state.ResumeTiming();
    }
    ReportRestState(state, ZkMeanSpeed(*sim), pairSum);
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
    sim.SetIterations(kIterations);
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
// Contacts with manifold points, the pairs the solver works on (GetContactCount
// also counts pairs whose enlarged boxes merely overlap).
int Box2DTouchingPairs(b2World& world) {
    int n = 0;
    for (b2Contact* c = world.GetContactList(); c; c = c->GetNext()) n += c->IsTouching() ? 1 : 0;
    return n;
}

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
    for (int i = 0; i < kSettleSteps; ++i) world.Step(kDt, kBox2DVelocityIterations, kBox2DPositionIterations);
    for (auto _ : state) world.Step(kDt, kBox2DVelocityIterations, kBox2DPositionIterations);
    state.counters["pairs"] = Box2DTouchingPairs(world);
}
BENCHMARK(BM_Box2DMovers)->Arg(10)->Unit(benchmark::kMicrosecond);

// The pile in Box2D, y up, 32 pixels to the metre.
std::unique_ptr<b2World> Box2DPile(int count, bool continuous) {
    constexpr float kPixelsPerMetre = 32.0f;
    auto world = std::make_unique<b2World>(b2Vec2(0, -kGravity / kPixelsPerMetre));
    world->SetAllowSleeping(false);
    world->SetContinuousPhysics(continuous);
    b2PolygonShape square;
    square.SetAsBox(0.5f, 0.5f);
    for (const BoxSpec& s : PileScene(count)) {
        b2BodyDef def;
        def.type = s.isStatic ? b2_staticBody : b2_dynamicBody;
        def.position.Set(s.x / kPixelsPerMetre, -s.y / kPixelsPerMetre);
        b2FixtureDef fixture;
        fixture.shape = &square;
        fixture.density = 1.0f;
        fixture.friction = 0.5f;
        world->CreateBody(&def)->CreateFixture(&fixture);
    }
    for (int i = 0; i < kSettleSteps; ++i) world->Step(kDt, kBox2DVelocityIterations, kBox2DPositionIterations);
    return world;
}

void Box2DStep(b2World& world) { world.Step(kDt, kBox2DVelocityIterations, kBox2DPositionIterations); }

double Box2DMeanSpeed(b2World& world) {
    double sum = 0;
    int n = 0;
    for (b2Body* b = world.GetBodyList(); b; b = b->GetNext()) {
        if (b->GetType() != b2_dynamicBody) continue;
        sum += b->GetLinearVelocity().Length() * 32.0;
        ++n;
    }
    return n ? sum / n : 0.0;
}

// Argument 1: Box2D's continuous collision off (0) or on (1).
void BM_Box2DStep(benchmark::State& state) {
    auto world = Box2DPile(static_cast<int>(state.range(0)), state.range(1) != 0);
    double pairSum = 0;
    for (auto _ : state) {
        Box2DStep(*world);
        state.PauseTiming();
        pairSum += Box2DTouchingPairs(*world);
        state.ResumeTiming();
    }
    ReportRestState(state, Box2DMeanSpeed(*world), pairSum);
}
BENCHMARK(BM_Box2DStep)
    ->ArgsProduct({{100, 500, 2000}, {0, 1}})
    ->ArgNames({"boxes", "ccd"})
    ->Unit(benchmark::kMicrosecond);

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Both piles stepped in one loop, in turns (which goes first alternates), each
// step timed by the thread's CPU clock; `ratio` is ours over Box2D's mean step
// time and `pair_ratio` the same per touching pair.
void BM_StepVersusBox2D(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    auto sim = ZkPile(count);
    auto world = Box2DPile(count, state.range(1) != 0);
    double zkSeconds = 0, b2Seconds = 0, zkPairs = 0, b2Pairs = 0;
    bool zkFirst = true;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool zk = (turn == 0) == zkFirst;
            const double t0 = ThreadCpuSeconds();
            if (zk)
                sim->Update(kDt);
            else
                Box2DStep(*world);
            const double spent = ThreadCpuSeconds() - t0;
            if (zk) {
                zkSeconds += spent;
                zkPairs += ZkTouchingPairs(*sim);
            } else {
                b2Seconds += spent;
                b2Pairs += Box2DTouchingPairs(*world);
            }
        }
        zkFirst = !zkFirst;
    }
    const double steps = static_cast<double>(state.iterations());
    if (steps == 0 || b2Seconds <= 0 || zkPairs <= 0 || b2Pairs <= 0) return;
    state.counters["zk_us"] = zkSeconds / steps * 1e6;
    state.counters["b2_us"] = b2Seconds / steps * 1e6;
    state.counters["ratio"] = zkSeconds / b2Seconds;
    state.counters["zk_pairs"] = zkPairs / steps;
    state.counters["b2_pairs"] = b2Pairs / steps;
    state.counters["zk_us_per_pair"] = zkSeconds / zkPairs * 1e6;
    state.counters["b2_us_per_pair"] = b2Seconds / b2Pairs * 1e6;
    state.counters["pair_ratio"] = (zkSeconds / zkPairs) / (b2Seconds / b2Pairs);
    state.counters["zk_speed"] = ZkMeanSpeed(*sim);
    state.counters["b2_speed"] = Box2DMeanSpeed(*world);
}
BENCHMARK(BM_StepVersusBox2D)
    ->ArgsProduct({{100, 500, 2000}, {0, 1}})
    ->ArgNames({"boxes", "ccd"})
    ->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
