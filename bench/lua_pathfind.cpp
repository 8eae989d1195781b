// Path finding on a 256 x 256 map of our own (open halls, rooms, corridors,
// scattered walls) over many solvable random pairs: the game's path finder
// side by side with a plain textbook A* (four neighbours,
// std::priority_queue, closed set) on the same pairs. Counters: mean and
// worst time per path in microseconds of this thread's processor time (the
// machine is shared: wall time would count other programs), and the share of
// pairs the game's expansion limit stops.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <queue>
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

const std::vector<Pair>& setup() {
    static std::vector<Pair> pairs = [] {
        std::mt19937 rng(20261216);
        build_map(rng);
        return make_pairs(rng);
    }();
    return pairs;
}

bool walkable(int x, int y) {
    if (x < 0 || y < 0 || x > zk::map_xsize || y > zk::map_ysize) return false;
    const int m = zk::map_mode(x, y);
    return zk::map_tls_wlkbl.valid(m) && zk::map_tls_wlkbl[m] == 1;
}

// The textbook form: fresh arrays per search, a closed set, a priority queue.
size_t textbook_astar(const Pair& p) {
    const int w = zk::map_xsize + 1, h = zk::map_ysize + 1;
    std::vector<int> g(static_cast<size_t>(w * h), INT32_MAX);
    std::vector<int> parent(static_cast<size_t>(w * h), -1);
    std::vector<bool> closed(static_cast<size_t>(w * h), false);
    using Entry = std::tuple<int, int, int>;  // f, g, cell
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    auto cell = [h](int x, int y) { return x * h + y; };
    auto est = [&](int x, int y) { return std::abs(x - p.x2) + std::abs(y - p.y2); };
    g[static_cast<size_t>(cell(p.x1, p.y1))] = 0;
    open.emplace(est(p.x1, p.y1), 0, cell(p.x1, p.y1));
    const int goal = cell(p.x2, p.y2);
    while (!open.empty()) {
        auto [f, cg, c] = open.top();
        open.pop();
        if (closed[static_cast<size_t>(c)]) continue;
        closed[static_cast<size_t>(c)] = true;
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
            if (closed[n] || cg + 1 >= g[n]) continue;
            g[n] = cg + 1;
            parent[n] = c;
            open.emplace(cg + 1 + est(nx, ny), cg + 1, static_cast<int>(n));
        }
    }
    return 0;
}

double thread_us() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

template <class Search>
void run_pairs(benchmark::State& state, Search search) {
    const auto& pairs = setup();
    double total_us = 0, worst_us = 0;
    int64_t runs = 0, stopped = 0;
    for (auto _ : state) {
        for (const Pair& p : pairs) {
            const double t0 = thread_us();
            const size_t nodes = search(p);
            const double us = thread_us() - t0;
            benchmark::DoNotOptimize(nodes);
            total_us += us;
            worst_us = std::max(worst_us, us);
            ++runs;
            if (nodes == 0) ++stopped;
        }
    }
    state.counters["mean_us"] = total_us / static_cast<double>(runs);
    state.counters["worst_us"] = worst_us;
    state.counters["stopped_share"] = static_cast<double>(stopped) / static_cast<double>(runs);
    state.SetItemsProcessed(runs);
}

void BM_pf_findpath(benchmark::State& state) {
    run_pairs(state, [](const Pair& p) { return zk::pf_findpath(p.x1, p.y1, p.x2, p.y2, 1, 0).size(); });
}
BENCHMARK(BM_pf_findpath)->Unit(benchmark::kMillisecond);

void BM_pf_findpath_random5(benchmark::State& state) {
    run_pairs(state, [](const Pair& p) { return zk::pf_findpath(p.x1, p.y1, p.x2, p.y2, 1, 5).size(); });
}
BENCHMARK(BM_pf_findpath_random5)->Unit(benchmark::kMillisecond);

void BM_textbook_astar(benchmark::State& state) { run_pairs(state, textbook_astar); }
BENCHMARK(BM_textbook_astar)->Unit(benchmark::kMillisecond);

}  // namespace
