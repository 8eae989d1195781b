// The frame loop's own work in an idle frame (getinput + endinput), without
// the limiter's sleep: the clock is moved past the minimum frame length
// before endinput, so the limiter does not wait.
#include <benchmark/benchmark.h>

#include "app/frameloop.h"
#include "core/clock.h"
#include "core/frameclock.h"
#include "core/state.h"

static void BM_IdleFrame(benchmark::State& state) {
    zk::ManualClock clock(0);
    zk::set_platform_clock(&clock);
    zk::millisecs_start = 0;
    zk::ms = 0;
    zk::Ttimer::freeall();
    zk::frameclock_create_stopwatches();
    zk::frameclock_create_timers();
    for (auto _ : state) {
        zk::getinput();
        clock.advance(20);
        zk::endinput();
    }
    zk::set_platform_clock(nullptr);
}
BENCHMARK(BM_IdleFrame);
