// The statistics of a long-running server: 100,000 accounts and a year of
// hour records. Loading and saving both files, one rank query (which must
// fit in one frame, 1000/65 ms) and one statistics page. Then the minute
// step's save as a running server makes it inside a frame (a few hundred
// accounts, a month of hours), its files written behind by the writer thread:
// processor time of the game thread only.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "console/con.h"
#include "console/settings.h"
#include "game/game.h"
#include "game/stats.h"
#include "game/stats_files.h"

namespace {

constexpr int kAccounts = 100000;
constexpr int kHours = 365 * 24;

// `accounts` account records and `hours` hour records.
void fill(int accounts, int hours) {
    zk::Tstats_user::list.clear();
    zk::Tstats_general::list.clear();
    for (int i = 0; i < accounts; ++i) {
        auto s = std::make_shared<zk::Tstats_user>();
        s->userType = i % 7 == 0 ? 1 : 0;
        s->userID = 1000 + i;
        s->name = u"player " + zk::str(i);
        zk::Tstats_user::list.push_back(s);
        s->score = static_cast<int>(i * 7919LL % 5000);
        s->frags = static_cast<int>(i * 104729LL % 3000);
        s->deaths = static_cast<int>(i * 1299709LL % 2500);
        s->assists = i % 300;
        s->secs = i * 13;
    }
    for (int h = 0; h < hours; ++h) {
        auto g = std::make_shared<zk::Tstats_general>();
        g->day = static_cast<uint8_t>(1 + h / 24 % 28);
        g->month = static_cast<uint8_t>(1 + h / (24 * 28) % 12);
        g->year = 2026;
        g->hour = static_cast<uint8_t>(h % 24);
        g->up = 1000000 + h;
        g->down = 2000000 + h;
        g->players = static_cast<uint8_t>(h % 32);
        zk::Tstats_general::list.push_back(g);
    }
}

// A scratch folder holding both files, made once.
void make_files() {
    static bool done = false;
    if (done) return;
    done = true;
    char dir[] = "/tmp/zk-bench-stats-XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0) std::abort();
    static std::string path = dir;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    });
    zk::set_silent = 1;
    zk::set_stats_folder = u"stats";
    zk::set_stats_output = u"serverstats.html";
    fill(kAccounts, kHours);
    zk::stats_loaded = 1;
    zk::stats_save();
}

void BM_StatsLoad(benchmark::State& state) {
    make_files();
    for (auto _ : state) {
        zk::Tstats_user::loaduser();
        zk::Tstats_general::loadstats();
    }
    state.counters["accounts"] = static_cast<double>(zk::Tstats_user::list.size());
}
BENCHMARK(BM_StatsLoad)->Unit(benchmark::kMillisecond);

void BM_StatsSave(benchmark::State& state) {
    make_files();
    for (auto _ : state) zk::stats_save();
}
BENCHMARK(BM_StatsSave)->Unit(benchmark::kMillisecond);

void BM_StatsRankQuery(benchmark::State& state) {
    make_files();
    // The query writes its own line to standard output: sent away meanwhile.
    std::fflush(stdout);
    const int saved = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    int64_t id = 1000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(zk::stats_getrankuser(0, id));
        id = 1000 + (id * 31 + 17) % kAccounts;
    }
    std::fflush(stdout);
    dup2(saved, 1);
    close(null);
    close(saved);
}
BENCHMARK(BM_StatsRankQuery)->Unit(benchmark::kMillisecond);

void BM_StatsPage(benchmark::State& state) {
    make_files();
    for (auto _ : state) zk::stats_generateoutput();
}
BENCHMARK(BM_StatsPage)->Unit(benchmark::kMillisecond);

void BM_StatsMinuteStep(benchmark::State& state) {
    make_files();
    fill(static_cast<int>(state.range(0)), 30 * 24);
    // Its console lines are printed meanwhile: sent away.
    std::fflush(stdout);
    const int saved = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    for (auto _ : state) {
        zk::stats_save_behind();
        state.PauseTiming();
        zk::stats_files_wait();
        state.ResumeTiming();
    }
    std::fflush(stdout);
    dup2(saved, 1);
    close(null);
    close(saved);
}
// A fixed count: each save waits for its files, synced to disk, before the next.
BENCHMARK(BM_StatsMinuteStep)->Arg(0)->Arg(300)->Iterations(300)->Unit(benchmark::kMicrosecond);

}  // namespace
