// The cost of a hook call made by game code with three arguments (two
// integers and a text): with no function registered on the hook, and with
// one function that does nothing; the latter with and without the argument
// text that `debuglua` keeps for error lines; and the same empty function of
// a map's script, which runs in the map's own state under its allowance of
// the server's time, with and without that text.
// For scale, the same run times a
// bare lua_pcall of the same empty function with the same arguments and
// prints how many bare calls one hook call costs.
#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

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

// The same empty function added by a map's script, run in the map's own
// state. The map's allowance of the server's time is given back every 256
// calls, so that no call is skipped for it.
void map_hook(benchmark::State& state, int debuglua) {
    host(false, debuglua);
    zk::lua_pmapcmd(u"function onhit(a, b, c) end addhook('hit', 'onhit')");
    const zk::String text = u"some text";
    unsigned n = 0;
    for (auto _ : state) {
        if ((++n & 255) == 0) zk::lua_budget_map_reset();
        int result = zk::hook_int(zk::HOOK_HIT, 7, 3, text);
        benchmark::DoNotOptimize(result);
    }
    zk::e_server = 0;
    zk::lua_reset();
}

void BM_MapHookWithOneFunction(benchmark::State& state) { map_hook(state, 1); }
void BM_MapHookWithOneFunctionDebugluaOff(benchmark::State& state) { map_hook(state, 0); }

// What the hook call is measured against: the Lua call itself, with the
// arguments pushed as the hook pushes them.
void BM_BareLuaPcall(benchmark::State& state) {
    host(true, 0);
    lua_State* L = zk::lua;
    const char text[] = "some text";
    for (auto _ : state) {
        lua_getglobal(L, "onhit");
        lua_pushnumber(L, 7);
        lua_pushnumber(L, 3);
        lua_pushlstring(L, text, sizeof text - 1);
        int failed = lua_pcall(L, 3, 1, 0);
        benchmark::DoNotOptimize(failed);
        lua_pop(L, 1);
    }
    zk::e_server = 0;
    zk::lua_reset();
}

// Keeps each benchmark's processor time per call (steadier than wall time on a
// busy machine) while the console reporter prints; with repetitions, the
// median of them.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            const std::string name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name != "median") continue;
                medians_.insert(name);
            } else if (medians_.count(name)) {
                continue;
            }
            times_[name] = run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatio(const char* hook) const {
        auto h = times_.find(hook), bare = times_.find("BM_BareLuaPcall");
        if (h == times_.end() || bare == times_.end() || bare->second <= 0) return;
        std::printf("%s / BM_BareLuaPcall: %.2fx\n", hook, h->second / bare->second);
    }

private:
    std::map<std::string, double> times_;
    std::set<std::string> medians_;
};

}  // namespace

BENCHMARK(BM_HookWithoutFunction);
BENCHMARK(BM_HookWithOneFunction);
BENCHMARK(BM_HookWithOneFunctionDebugluaOff);
BENCHMARK(BM_MapHookWithOneFunction);
BENCHMARK(BM_MapHookWithOneFunctionDebugluaOff);
BENCHMARK(BM_BareLuaPcall);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_HookWithOneFunction");
    reporter.PrintRatio("BM_HookWithOneFunctionDebugluaOff");
    reporter.PrintRatio("BM_MapHookWithOneFunction");
    reporter.PrintRatio("BM_MapHookWithOneFunctionDebugluaOff");
    benchmark::Shutdown();
    return 0;
}
