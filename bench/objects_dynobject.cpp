// Dynamic objects at scale: 30,000 walls spawned on a 200 x 200 map (the
// first and the last thousand timed apart), then look-ups and a world tick.
#include <benchmark/benchmark.h>

#include "core/language.h"
#include "core/state.h"
#include "objects/dynobject.h"
#include "world/tiles.h"
#include "world/world.h"
#include "world/world_tick.h"

namespace {

using namespace zk;

void setup_map() {
    // The static initialiser runs the setup once per process, so the benchmarks here share one map
    // and each clears the objects itself.
    static bool once = [] {
        language_load(u"EN-English");
        do_setup();
        map_modes_create();
        map_tls_grow(256);
        map_create_arrays(200, 200);
        // These hold the highest tile index, not the count: 199 for 200 tiles.
        map_xsize = map_ysize = 199;
        e_server = 1;
        return true;
    }();
    (void)once;
}

void spawn_range(int from, int to) {
    // Index i fills the map row by row, in pixels of 32 per tile: 29999 gives column 199, row 149,
    // so x 6368 and y 4768.
    for (int i = from; i < to; ++i) Tdo::spawn(-1, 3, (i % 200) * 32, (i / 200) * 32, 0, 0, 1, 0, 0);
}

void BM_SpawnFirstThousand(benchmark::State& state) {
    setup_map();
    for (auto _ : state) {
        // Clearing is inside the timed loop, so from the second round on the figure includes
        // freeing the previous thousand.
        Tdo::freeall();
        spawn_range(0, 1000);
    }
    Tdo::freeall();
}
BENCHMARK(BM_SpawnFirstThousand)->Unit(benchmark::kMillisecond);

void BM_SpawnLastThousand(benchmark::State& state) {
    setup_map();
    Tdo::freeall();
    spawn_range(0, 29000);
    for (auto _ : state) {
        spawn_range(29000, 30000);
        state.PauseTiming();
        // Untimed, this brings the count back to 29,000 before the next round; it takes ids to be
        // the spawn index plus one.
        for (int id = 29001; id <= 30000; ++id) Tdo::free(id, -1);
        state.ResumeTiming();
    }
    Tdo::freeall();
}
BENCHMARK(BM_SpawnLastThousand)->Unit(benchmark::kMillisecond);

void BM_LookUpsAndTick(benchmark::State& state) {
    setup_map();
    Tdo::freeall();
    spawn_range(0, 30000);
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Tdo::get(1 + i % 30000));
        // The row wraps at 150 because 30,000 walls at 200 per row fill rows 0 to 149.
        benchmark::DoNotOptimize(Tdo::getatpos(i % 200, (i / 200) % 150, 1));
        dedicated_draw();
        ++i;
    }
    Tdo::freeall();
}
BENCHMARK(BM_LookUpsAndTick)->Unit(benchmark::kMicrosecond);

}  // namespace
