// The cost of a hook call made by game code with three arguments (two
// integers and a text): with no function registered on the hook, and with
// one function that does nothing; the latter with and without the argument
// text that `debuglua` keeps for error lines.
#include <benchmark/benchmark.h>

#include "console/settings.h"
#include "core/state.h"
#include "lua/hooks.h"
#include "lua/lua_host.h"

namespace {

void host(bool with_function, int debuglua) {
    zk::set_silent = 1;
    zk::set_debuglog = 0;
    zk::set_debuglua = debuglua;
    zk::e_server = 1;
    zk::lua_reset();
    if (with_function) zk::lua_pcmd(u"function onhit(a, b, c) end addhook('hit', 'onhit')", 0, 0);
}

void run(benchmark::State& state) {
    const zk::String text = u"some text";
    for (auto _ : state) {
        int result = zk::hook_int(zk::HOOK_HIT, 7, 3, text);
        benchmark::DoNotOptimize(result);
    }
    zk::e_server = 0;
    zk::lua_reset();
}

void BM_HookWithoutFunction(benchmark::State& state) {
    host(false, 1);
    run(state);
}

void BM_HookWithOneFunction(benchmark::State& state) {
    host(true, 1);
    run(state);
}

void BM_HookWithOneFunctionDebugluaOff(benchmark::State& state) {
    host(true, 0);
    run(state);
}

}  // namespace

BENCHMARK(BM_HookWithoutFunction);
BENCHMARK(BM_HookWithOneFunction);
BENCHMARK(BM_HookWithOneFunctionDebugluaOff);
