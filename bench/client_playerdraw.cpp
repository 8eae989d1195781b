// Drawing 32 living players on screen, as the server's world tick does every
// frame: the time of one `Tpl::drawAll` and the heap allocations it makes.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "game/player.h"
#include "objects/item.h"

namespace {
std::atomic<bool> g_count{false};
std::atomic<long> g_allocations{0};
}  // namespace

void* operator new(std::size_t size) {
    if (g_count.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (g_count.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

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
    g_allocations = 0;
    g_count = true;
    for (auto _ : state) {
        zk::Tpl::drawAll();
        ++frames;
    }
    g_count = false;
    state.counters["allocations_per_frame"] =
        benchmark::Counter(frames ? static_cast<double>(g_allocations.load()) / static_cast<double>(frames) : 0);
    zk::Tpl::list.clear();
}
BENCHMARK(BM_DrawAll32);

}  // namespace
