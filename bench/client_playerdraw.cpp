// Drawing 32 living players on screen, as the server's world tick does every
// frame: the time of one `Tpl::drawAll` and the heap allocations it makes.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "game/player.h"
#include "objects/item.h"

#include "../tests/testkit/counting_new.h"

namespace {

void BM_DrawAll32(benchmark::State& state) {
    zk::Tpl::list.clear();
    for (int id = 1; id <= 32; ++id) {
        auto p = std::make_shared<zk::Tpl>();
        p->id = id;
        p->team = 1 + id % 2;
        p->health = 100;
        p->x = static_cast<float>(20 * id + 50);
        p->y = static_cast<float>(10 * id + 40);
        p->look = id % 4;
        if (id % 3 == 0) p->armor = 206;
        if (id % 5 == 0) p->nv = 1;
        p->weapon = std::make_shared<zk::Titem>();
        p->weapon->typ = 30 + id % 10;
        zk::Tpl::list.add(p);
    }
    long frames = 0;
    zk::testkit::allocations = 0;
    zk::testkit::counting_allocations = true;
    for (auto _ : state) {
        zk::Tpl::drawAll();
        ++frames;
    }
    zk::testkit::counting_allocations = false;
    state.counters["allocations_per_frame"] =
        benchmark::Counter(frames ? static_cast<double>(zk::testkit::allocations.load()) / static_cast<double>(frames) : 0);
    zk::Tpl::list.clear();
}
BENCHMARK(BM_DrawAll32);

}  // namespace
