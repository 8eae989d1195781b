// Distance-grid creation and geometry-against-geometry tests of the physics engine.
#include <benchmark/benchmark.h>

#include "physics/engine/geom_factory.h"

namespace {

using zk::TBody;
using zk::TGeom;
using zk::TGeomFactory;
using zk::Vector2;

std::shared_ptr<TBody> BodyAt(float x, float y, float rotation) {
    auto b = std::make_shared<TBody>();
    b->SetPosition(Vector2(x, y));
    b->SetRotation(rotation);
    return b;
}

// A rectangle geometry of the given size with the factory's grid (a tenth of the
// shorter side). Geometries of one shape share their grid, so each round uses a
// slightly different width to have the grid computed.
void BM_GridCreateRectangle(benchmark::State& state) {
    const float w = static_cast<float>(state.range(0)), h = static_cast<float>(state.range(1));
    auto body = BodyAt(0, 0, 0);
    int round = 0;
    for (auto _ : state) {
        const float width = w + static_cast<float>(++round % 4096) * 0.001f;
        auto geom = TGeomFactory::CreateRectangleGeom(nullptr, body, width, h, std::nullopt, 0, -1);
        benchmark::DoNotOptimize(geom->GetGrid());
    }
    state.SetLabel(std::to_string(state.range(0)) + "x" + std::to_string(state.range(1)));
}
BENCHMARK(BM_GridCreateRectangle)->Args({32, 32})->Args({64, 32})->Args({320, 32});

// A geometry whose shape is already in use: its grid is shared, not computed.
void BM_GeomCreateSameShape(benchmark::State& state) {
    auto body = BodyAt(0, 0, 0);
    auto first = TGeomFactory::CreateRectangleGeom(nullptr, body, 32, 32, std::nullopt, 0, -1);
    for (auto _ : state) {
        auto geom = TGeomFactory::CreateRectangleGeom(nullptr, body, 32, 32, std::nullopt, 0, -1);
        benchmark::DoNotOptimize(geom->GetGrid());
    }
}
BENCHMARK(BM_GeomCreateSameShape);

void BM_GridCreateCircle(benchmark::State& state) {
    auto body = BodyAt(0, 0, 0);
    const int edges = static_cast<int>(state.range(0));
    int round = 0;
    for (auto _ : state) {
        const float radius = 16 + static_cast<float>(++round % 4096) * 0.001f;
        auto geom = TGeomFactory::CreateCircleGeom(nullptr, body, radius, edges, std::nullopt, 0, -1);
        benchmark::DoNotOptimize(geom->GetGrid());
    }
}
BENCHMARK(BM_GridCreateCircle)->Arg(10)->Arg(32);

// Two 32 x 32 boxes, the second turned by 0.3 radians, range(0) apart along x:
// 20 overlaps (a corner early in the list hits), 100 is far apart (all 32
// corners are tried and miss).
void BM_GeomAgainstGeom(benchmark::State& state) {
    auto a = TGeomFactory::CreateRectangleGeom(nullptr, BodyAt(0, 0, 0), 32, 32, std::nullopt, 0, -1);
    auto b = TGeomFactory::CreateRectangleGeom(nullptr, BodyAt(static_cast<float>(state.range(0)), 0, 0.3f), 32, 32,
                                               std::nullopt, 0, -1);
    for (auto _ : state) benchmark::DoNotOptimize(a->CollideWithGeometry(*b));
}
BENCHMARK(BM_GeomAgainstGeom)->Arg(20)->Arg(100);

// One corner against a grid, the narrow phase's unit of work.
void BM_GridPointQuery(benchmark::State& state) {
    auto a = TGeomFactory::CreateRectangleGeom(nullptr, BodyAt(0, 0, 0), 32, 32, std::nullopt, 0, -1);
    zk::TFeature feature;
    float x = -15.5f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a->Intersect(Vector2(x, 7.25f), feature));
        x = x > 15.0f ? -15.5f : x + 0.37f;
    }
}
BENCHMARK(BM_GridPointQuery);

}  // namespace
