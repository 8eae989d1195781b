// Path finding on a 256 x 256 map of our own (open halls, rooms, corridors,
// scattered walls) over many solvable random pairs: the game's path finder
// side by side with a plain textbook A* (four neighbours,
// binary heap, closed set, its arrays kept from path to path as the
// game's are) on the same pairs. Both sides search only the pairs the game's
// expansion limit lets it solve, so they do the same work; the share of pairs
// the limit stops is counted apart. Counters: mean, p99 and max time per path
// in microseconds of this thread's processor time (the machine is shared:
// wall time would count other programs); the end of the run prints the ratio
// of the means and of the p99s.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

#include "lua/pathfind.h"
#include "world/tiles.h"

namespace {

constexpr int kSize = 256;
constexpr int kPairs = 2000;

struct Pair {
    int x1, y1, x2, y2;
};

bool floor_at(int x, int y) { return zk::map_mode(x, y) == 0; }

void wall(int x, int y) {
    if (x >= 0 && y >= 0 && x < kSize && y < kSize) zk::map_mode(x, y) = 1;
}

// Blocks of 32 x 32 tiles, each walled with a door of 2 tiles in the middle
// of every side: open halls with pillars, four rooms with doors, corridors
// crossing solid rock; then walls scattered over 4 % of the map.
void build_map(std::mt19937& rng) {
    zk::map_modes_create();
    zk::map_create_arrays(kSize, kSize);
    zk::map_xsize = kSize - 1;
    zk::map_ysize = kSize - 1;
    for (int bx = 0; bx < kSize; bx += 32)
        for (int by = 0; by < kSize; by += 32) {
            for (int k = 0; k < 32; ++k) {
                if (k == 15 || k == 16) continue;
                wall(bx + k, by);
                wall(bx, by + k);
            }
            const int kind = (bx / 32 + 3 * (by / 32)) % 3;
            if (kind == 0) {  // hall with pillars
                for (int x = bx + 4; x < bx + 30; x += 6)
                    for (int y = by + 4; y < by + 30; y += 6) wall(x, y);
            } else if (kind == 1) {  // four rooms
                for (int k = 1; k < 32; ++k) {
                    if (k != 7 && k != 8 && k != 23 && k != 24) {
                        wall(bx + 16, by + k);
                        wall(bx + k, by + 16);
                    }
                }
            } else {  // corridors 4 tiles wide from door to door, the rest solid
                for (int x = 1; x < 32; ++x)
                    for (int y = 1; y < 32; ++y)
                        if ((x < 14 || x > 17) && (y < 14 || y > 17)) wall(bx + x, by + y);
            }
        }
    std::uniform_int_distribution<int> any(0, kSize - 1);
    for (int i = 0; i < kSize * kSize / 25; ++i) wall(any(rng), any(rng));
}

// Connected regions by flood fill, then pairs of floor tiles in one region.
std::vector<Pair> make_pairs(std::mt19937& rng) {
    std::vector<int> region(kSize * kSize, -1);
    int regions = 0;
    for (int x = 0; x < kSize; ++x)
        for (int y = 0; y < kSize; ++y) {
            if (!floor_at(x, y) || region[x * kSize + y] >= 0) continue;
            std::vector<std::pair<int, int>> stack{{x, y}};
            region[x * kSize + y] = regions;
            while (!stack.empty()) {
                auto [cx, cy] = stack.back();
                stack.pop_back();
                const int d[4][2] = {{0, -1}, {-1, 0}, {1, 0}, {0, 1}};
                for (auto& s : d) {
                    int nx = cx + s[0], ny = cy + s[1];
                    if (nx < 0 || ny < 0 || nx >= kSize || ny >= kSize || !floor_at(nx, ny)) continue;
                    if (region[nx * kSize + ny] >= 0) continue;
                    region[nx * kSize + ny] = regions;
                    stack.emplace_back(nx, ny);
                }
            }
            ++regions;
        }
    std::uniform_int_distribution<int> any(0, kSize - 1);
    std::vector<Pair> pairs;
    while (static_cast<int>(pairs.size()) < kPairs) {
        Pair p{any(rng), any(rng), any(rng), any(rng)};
        if (!floor_at(p.x1, p.y1) || !floor_at(p.x2, p.y2)) continue;
        if (region[p.x1 * kSize + p.y1] != region[p.x2 * kSize + p.y2]) continue;
        if (p.x1 == p.x2 && p.y1 == p.y2) continue;
        pairs.push_back(p);
    }
    return pairs;
}

struct Pairs {
    std::vector<Pair> solved;  // the pairs the game's finder solves within its limit
    double stopped_share = 0;  // the share of all pairs it gives up on
};

const Pairs& setup() {
    static Pairs pairs = [] {
        std::mt19937 rng(20261216);
        build_map(rng);
        Pairs out;
        const std::vector<Pair> all = make_pairs(rng);
        for (const Pair& p : all)
            if (!zk::pf_findpath(p.x1, p.y1, p.x2, p.y2, 1, 0).empty()) out.solved.push_back(p);
        out.stopped_share = 1.0 - static_cast<double>(out.solved.size()) / static_cast<double>(all.size());
        return out;
    }();
    return pairs;
}

bool walkable(int x, int y) {
    if (x < 0 || y < 0 || x > zk::map_xsize || y > zk::map_ysize) return false;
    const int m = zk::map_mode(x, y);
    return zk::map_tls_wlkbl.valid(m) && zk::map_tls_wlkbl[m] == 1;
}

// The textbook form: a closed set and a binary heap as priority queue. Its arrays live from
// search to search; a search stamp tells which cells this search has seen.
size_t textbook_astar(const Pair& p) {
    const int w = zk::map_xsize + 1, h = zk::map_ysize + 1;
    using Entry = std::tuple<int, int, int>;  // f, g, cell
    static std::vector<int> g_cells, parent;
    static std::vector<uint32_t> seen, closed;
    static std::vector<Entry> heap;
    static uint32_t search = 0;
    if (g_cells.size() != static_cast<size_t>(w * h)) {
        g_cells.assign(static_cast<size_t>(w * h), 0);
        parent.assign(static_cast<size_t>(w * h), -1);
        seen.assign(static_cast<size_t>(w * h), 0);
        closed.assign(static_cast<size_t>(w * h), 0);
    }
    ++search;
    heap.clear();
    const auto later = std::greater<Entry>();
    auto g = [&](size_t c) { return seen[c] == search ? g_cells[c] : INT32_MAX; };
    auto set_g = [&](size_t c, int v, int from) {
        seen[c] = search;
        g_cells[c] = v;
        parent[c] = from;
    };
    auto cell = [h](int x, int y) { return x * h + y; };
    auto est = [&](int x, int y) { return std::abs(x - p.x2) + std::abs(y - p.y2); };
    set_g(static_cast<size_t>(cell(p.x1, p.y1)), 0, -1);
    heap.emplace_back(est(p.x1, p.y1), 0, cell(p.x1, p.y1));
    const int goal = cell(p.x2, p.y2);
    while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), later);
        auto [f, cg, c] = heap.back();
        heap.pop_back();
        if (closed[static_cast<size_t>(c)] == search) continue;
        closed[static_cast<size_t>(c)] = search;
        if (c == goal) {
            size_t n = 1;
            for (int k = c; parent[static_cast<size_t>(k)] >= 0; k = parent[static_cast<size_t>(k)]) ++n;
            return n;
        }
        const int x = c / h, y = c % h;
        const int d[4][2] = {{0, -1}, {-1, 0}, {1, 0}, {0, 1}};
        for (auto& s : d) {
            const int nx = x + s[0], ny = y + s[1];
            if (!walkable(nx, ny)) continue;
            const size_t n = static_cast<size_t>(cell(nx, ny));
            if (closed[n] == search || cg + 1 >= g(n)) continue;
            set_g(n, cg + 1, c);
            heap.emplace_back(cg + 1 + est(nx, ny), cg + 1, static_cast<int>(n));
            std::push_heap(heap.begin(), heap.end(), later);
        }
    }
    return 0;
}

double thread_us() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// Mean and p99 per side, for the ratios printed at the end.
std::map<std::string, std::pair<double, double>> results;

template <class Search>
void run_pairs(benchmark::State& state, const char* name, Search search) {
    const auto& pairs = setup();
    std::vector<double> times;
    times.reserve(pairs.solved.size());
    double total_us = 0;
    for (auto _ : state) {
        for (const Pair& p : pairs.solved) {
            const double t0 = thread_us();
            const size_t nodes = search(p);
            const double us = thread_us() - t0;
            benchmark::DoNotOptimize(nodes);
            total_us += us;
            times.push_back(us);
        }
    }
    const double mean = total_us / static_cast<double>(std::max<size_t>(times.size(), 1));
    std::sort(times.begin(), times.end());
    const double p99 = times.empty() ? 0 : times[std::min(times.size() - 1, times.size() * 99 / 100)];
    state.counters["mean_us"] = mean;
    state.counters["p99_us"] = p99;
    state.counters["max_us"] = times.empty() ? 0 : times.back();
    state.counters["stopped_share"] = pairs.stopped_share;
    state.SetItemsProcessed(static_cast<int64_t>(times.size()));
    results[name] = {mean, p99};
}

void BM_pf_findpath(benchmark::State& state) {
    run_pairs(state, "BM_pf_findpath",
              [](const Pair& p) { return zk::pf_findpath(p.x1, p.y1, p.x2, p.y2, 1, 0).size(); });
}
BENCHMARK(BM_pf_findpath)->Unit(benchmark::kMillisecond);

void BM_pf_findpath_random5(benchmark::State& state) {
    run_pairs(state, "BM_pf_findpath_random5",
              [](const Pair& p) { return zk::pf_findpath(p.x1, p.y1, p.x2, p.y2, 1, 5).size(); });
}
BENCHMARK(BM_pf_findpath_random5)->Unit(benchmark::kMillisecond);

void BM_textbook_astar(benchmark::State& state) { run_pairs(state, "BM_textbook_astar", textbook_astar); }
BENCHMARK(BM_textbook_astar)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    auto game = results.find("BM_pf_findpath"), book = results.find("BM_textbook_astar");
    if (game != results.end() && book != results.end() && book->second.first > 0 && book->second.second > 0)
        std::printf("BM_pf_findpath / BM_textbook_astar: mean %.2fx, p99 %.2fx\n", game->second.first / book->second.first,
                    game->second.second / book->second.second);
    benchmark::Shutdown();
    return 0;
}
