// The server's effect paths: a script's fog-of-war question (one full ray
// cast per call) and the creation code of the heaviest effects, which runs
// on the scratch particle.
#include <benchmark/benchmark.h>

#include "console/settings.h"
#include "game/player.h"
#include "world/fow.h"
#include "world/particles.h"
#include "world/tiles.h"

namespace {

// A 100 x 100 map with a wall ring every eight tiles.
void make_world() {
    static bool done = false;
    if (done) return;
    done = true;
    zk::map_modes_create();
    zk::map_xsize = zk::map_ysize = 99;
    zk::map_create_arrays(100, 100);
    for (int x = 0; x < 100; ++x)
        for (int y = 0; y < 100; ++y) zk::map_mode(x, y) = (x % 8 == 0 && y % 3 != 0) ? 1 : 0;
    zk::particles_create();
}

void BM_FowCalc(benchmark::State& state) {
    make_world();
    zk::set_sv_fow = {1, 1};
    zk::Tpl p;
    p.x = p.y = 12 * 32 + 16;
    p.tilex = p.tiley = 12;
    int rot = 0;
    for (auto _ : state) {
        p.rot = static_cast<float>(rot = (rot + 37) % 360);
        zk::fow_calc(p, 60);
        benchmark::DoNotOptimize(zk::fow_in(400, 200));
    }
}
BENCHMARK(BM_FowCalc);

void BM_Explosion(benchmark::State& state) {
    make_world();
    zk::set_particles = static_cast<uint8_t>(state.range(0));
    int i = 0;
    for (auto _ : state) {
        zk::Tp::explosion(static_cast<float>(100 + i % 2000), 300, 96, 1);
        if (++i % 6 == 0) zk::Tp::freeall();  // the world tick
    }
    zk::set_particles = 0;
}
BENCHMARK(BM_Explosion)->Arg(0)->Arg(4);

void BM_SprayBlood(benchmark::State& state) {
    make_world();
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(zk::Tp::sprayblood(200, 200, static_cast<float>(i % 360), -1, 0, 0));
        if (++i % 20 == 0) zk::Tp::freeall();
    }
}
BENCHMARK(BM_SprayBlood);

}  // namespace
