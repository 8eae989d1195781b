// `exec` of a 10,000-line configuration file: lines interpreted per second.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "console/con.h"
#include "console/parse.h"
#include "console/settings.h"
#include "core/files.h"

namespace {

constexpr int kLines = 10000;

// A configuration as the server's option writers produce it: settings of
// every reader kind, some texts, comments and aliases.
std::string config() {
    const char* lines[] = {
        "sv_name \"Benchmark Server\"", "mp_roundtime 5",          "mp_kevlar 0.3",        "sv_friendlyfire 0",
        "mp_hovertext 31",              "bot_prefix \"[b] \"",     "// a comment line",    "mp_supply_items 51,58,11",
        "lefthand 1",                   "alias greet \"echo hi\"", "sv_rconusers \"1,2\"", "mp_startmoney 800; mp_c4timer 35",
    };
    std::string out;
    for (int i = 0; i < kLines; ++i) out += std::string(lines[i % std::size(lines)]) + "\r\n";
    return out;
}

void BM_ExecConfig(benchmark::State& state) {
    char tmpl[] = "/tmp/zk-bench-exec-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    auto old = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    zk::set_debuglog = 0;
    zk::set_silent = 1;
    zk::write_file_atomic(u"bench.cfg", config());
    for (auto _ : state) zk::parse(u"exec bench.cfg");
    state.counters["lines_per_second"] =
        benchmark::Counter(kLines, benchmark::Counter::kIsIterationInvariantRate);
    std::filesystem::current_path(old);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ExecConfig)->Unit(benchmark::kMillisecond);

}  // namespace
