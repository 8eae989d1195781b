// Reading a ban file of 5,000 to 100,000 name bans into an empty list, and
// reading it again over the loaded list (the reload after the file changed:
// every line is a duplicate). The time per ban should hardly change with the
// size of the file.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "console/settings.h"
#include "core/state.h"
#include "core/text.h"
#include "net/bans.h"

namespace {

// A system folder holding a ban file of `n` name bans.
std::string ban_folder(int n) {
    char tmpl[] = "/tmp/zk-bench-bans-XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    std::ofstream f(std::string(tmpl) + "/bans.lst");
    f << "// Zentrik Ban List\n\n// IP Bans\n\n// Name Bans\n";
    for (int i = 0; i < n; ++i) f << "banname\t\t\"player" << i << "\" 0 \"reason\"\n";
    return tmpl;
}

void BM_LoadBans(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const bool reload = state.range(1) != 0;
    const std::string folder = ban_folder(n);
    zk::set_silent = 1;
    zk::set_debuglog = 0;
    zk::set_sysfolder = zk::from_utf8(folder);
    zk::Tban::list.clear();
    if (reload) zk::Tban::loadall();
    for (auto _ : state) {
        if (!reload) {
            state.PauseTiming();
            zk::Tban::list.clear();
            state.ResumeTiming();
        }
        zk::Tban::loadall();
    }
    state.counters["bans"] = static_cast<double>(zk::Tban::list.size());
    state.counters["per_ban_ns"] = benchmark::Counter(static_cast<double>(n) * static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    zk::Tban::list.clear();
    std::filesystem::remove_all(folder);
}

BENCHMARK(BM_LoadBans)
    ->ArgsProduct({{5000, 20000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace
