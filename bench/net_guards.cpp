// The flood guards per message with few and with many live counters: the
// per-address guard, the per-player guard and the named guard. The time per
// message should hardly change between 10 and 10,000 counters.
#include <benchmark/benchmark.h>

#include "console/settings.h"
#include "core/state.h"
#include "game/player.h"
#include "net/floodguard.h"

namespace {

void reset() {
    zk::Tfloodguard::freeall();
    zk::Tfloodvio::freeall();
    zk::Tnamedguard::freeall();
    zk::Tpl::list.clear();
    zk::set_sv_floodprot = 1;
    zk::ms = 1000;
}

void BM_Guard(benchmark::State& state) {
    reset();
    const auto live = static_cast<int32_t>(state.range(0));
    for (int32_t ip = 0; ip < live; ++ip) zk::Tfloodguard::guard(0x0A000000 + ip, 251, 60, 60000);
    int32_t n = 0;
    for (auto _ : state) {
        // Within its limit: the counter is found and counted.
        benchmark::DoNotOptimize(zk::Tfloodguard::guard(0x0A000000 + n, 251, 255, 60000));
        if (++n == live) n = 0;
    }
    state.counters["counters"] = static_cast<double>(zk::Tfloodguard::extcount());
}

void BM_IGuard(benchmark::State& state) {
    reset();
    const auto live = static_cast<int>(state.range(0));
    for (int k = 0; k < live; ++k)
        zk::Tfloodguard::iguard(static_cast<uint8_t>(k % 256), 0x0A000001, static_cast<uint8_t>(k / 256), 200, 60000);
    int k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(zk::Tfloodguard::iguard(static_cast<uint8_t>(k % 256), 0x0A000001,
                                                         static_cast<uint8_t>(k / 256), 255, 60000));
        if (++k == live) k = 0;
    }
    state.counters["counters"] = static_cast<double>(zk::Tfloodguard::intcount());
}

void BM_NamedGuard(benchmark::State& state) {
    reset();
    const auto live = static_cast<int32_t>(state.range(0));
    for (int32_t ip = 0; ip < live; ++ip) zk::Tnamedguard::guard(u"inforeq", 0x0A000000 + ip, 60000, 1000000);
    int32_t n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(zk::Tnamedguard::guard(u"inforeq", 0x0A000000 + n, 60000, 1000000));
        if (++n == live) n = 0;
    }
    state.counters["counters"] = static_cast<double>(zk::Tnamedguard::size());
}

BENCHMARK(BM_Guard)->Arg(10)->Arg(10000);
BENCHMARK(BM_IGuard)->Arg(10)->Arg(10000);
BENCHMARK(BM_NamedGuard)->Arg(10)->Arg(10000);

}  // namespace
