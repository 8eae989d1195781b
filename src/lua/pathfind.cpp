/*
 * Finds paths and distances on the tile grid with an A* search over four neighbours and, where
 * asked for, teleporters. The public functions check the end points, run `search` under their own
 * rules, then read the cost or walk the parents out of the shared pf_ arrays. Those arrays and the
 * heap are reused from search to search, with a session number telling fresh entries from stale
 * ones. A result must therefore be read before the next search starts, and two searches cannot run
 * at once.
 */
#include "lua/pathfind.h"

#include <algorithm>
#include <cstdlib>

#include "core/random.h"
#include "world/entity.h"
#include "world/tiles.h"

namespace zk {

namespace {

constexpr int kTeleporter = 70;

// Both limits are inclusive: a map_xsize of 50 means columns 0..50, which is why the buffers are
// one larger each way.
bool in_map(int x, int y) { return x >= 0 && y >= 0 && x <= map_xsize && y <= map_ysize; }

// Only walkability 1 admits a tile; a mode outside the mode table never does.
bool path_walkable(int x, int y) {
    if (!map_mode.valid(x, y)) return false;
    const int mode = map_mode(x, y);
    return map_tls_wlkbl.valid(mode) && map_tls_wlkbl[mode] == 1;
}

// Columns lie one after another, so with pf_map_h at 51 tile (2, 3) is entry 105. It depends on
// pf_map_h and holds only after `pf_prepare_buffers` has run for the current map.
size_t cell(int x, int y) { return static_cast<size_t>(x) * static_cast<size_t>(pf_map_h) + static_cast<size_t>(y); }

// Without teleporters this never exceeds the real cost, since a step moves one tile and costs at
// least 1; the first time the goal is popped its cost is then the least.
int64_t estimate(int x, int y, int x2, int y2) {
    return static_cast<int64_t>(std::abs(x - x2)) + static_cast<int64_t>(std::abs(y - y2));
}

struct Rules {
    bool teleporters;
    int randomness;       // below 1: every step costs 1
    bool limited;         // give up after kPfMaxExpansions
    bool bounded;         // skip popped tiles whose cost reached `bound`
    int64_t bound;
};

// Records a cheaper way to a tile. A cost counts only if its mark is from this session, and an
// equal cost keeps the first parent. A tile first reached at 7 and then at 5 is pushed again, and
// its older heap entry stays.
void relax(int x, int y, int64_t cost, int from_x, int from_y, int x2, int y2) {
    const size_t i = cell(x, y);
    if (pf_visited[i] == pf_session && cost >= pf_gcost[i]) return;
    pf_visited[i] = pf_session;
    pf_gcost[i] = cost;
    pf_parent_x[i] = from_x;
    pf_parent_y[i] = from_y;
    pf_heap_push(x, y, cost + estimate(x, y, x2, y2));
}

// Runs one search from (x1, y1) towards (x2, y2), both in the map; true when
// the goal was popped, its cost and parents then stand in the arrays.
bool search(int x1, int y1, int x2, int y2, const Rules& rules) {
    // Must come before the first `cell`: it sets the height used there and empties the heap.
    pf_prepare_buffers();
    const size_t s = cell(x1, y1);
    pf_visited[s] = pf_session;
    pf_gcost[s] = 0;
    // The parent -1 marks the start, where `build` stops walking.
    pf_parent_x[s] = -1;
    pf_parent_y[s] = -1;
    pf_heap_push(x1, y1, estimate(x1, y1, x2, y2));

    static constexpr int kDx[4] = {0, -1, 1, 0};  // up, left, right, down
    static constexpr int kDy[4] = {-1, 0, 0, 1};
    int expanded = 0;
    int x = 0, y = 0;
    while (pf_heap_pop(x, y)) {
        if (x == x2 && y == y2) return true;
        // Counts pops, so a tile that was pushed twice can count twice.
        if (rules.limited && ++expanded > kPfMaxExpansions) return false;
        // Read from the array, not the heap, so an outdated entry still goes on from the tile's
        // best cost.
        const int64_t g = pf_gcost[cell(x, y)];
        // The goal is tested before this, so it can be found at exactly the bound: with 10, a tile
        // at cost 9 is expanded and a goal next to it is accepted at 10.
        if (rules.bounded && g >= rules.bound) continue;
        // A teleporter adds a fifth way out at a flat cost of 1; the four neighbours are tried as
        // well.
        if (rules.teleporters && map_entity.valid(x, y) && map_entity(x, y) == 1) {
            TeRef e = Te::get(x, y);
            if (e && e->typ == kTeleporter) {
                const int tx = e->ints[0], ty = e->ints[1];
                if (in_map(tx, ty) && path_walkable(tx, ty)) relax(tx, ty, g + 1, x, y, x2, y2);
            }
        }
        for (int k = 0; k < 4; ++k) {
            const int nx = x + kDx[k], ny = y + kDy[k];
            if (!in_map(nx, ny) || !path_walkable(nx, ny)) continue;
            // Rolled anew for each step looked at, so repeated searches between the same tiles can
            // take different ways.
            const int64_t step = rules.randomness >= 1 ? 1 + static_cast<int64_t>(Rand(0, rules.randomness)) : 1;
            relax(nx, ny, g + step, x, y, x2, y2);
        }
    }
    return false;
}

// The found path from the goal back along the parents, numbered from the
// goal; reversed when it is to run from the start.
std::vector<Tpf> build(int x2, int y2, bool start_first) {
    // The numbers are given before any reversal and are not renewed: a path of three tiles run
    // from the start carries 3, 2, 1.
    std::vector<Tpf> nodes;
    int x = x2, y = y2, c = 1;
    nodes.push_back(Tpf{x, y, c});
    // Parents form a tree rooted at the start; the bound only guards the walk.
    const size_t most = static_cast<size_t>(pf_map_w) * static_cast<size_t>(pf_map_h);
    while (nodes.size() <= most) {
        const size_t i = cell(x, y);
        const int px = pf_parent_x[i], py = pf_parent_y[i];
        if (px == -1 || py == -1) break;
        x = px;
        y = py;
        nodes.push_back(Tpf{x, y, ++c});
    }
    if (start_first) std::reverse(nodes.begin(), nodes.end());
    return nodes;
}

// The start need not be walkable, only inside the map; the goal must be both.
bool endpoints_ok(int x1, int y1, int x2, int y2) {
    return in_map(x1, y1) && in_map(x2, y2) && path_walkable(x2, y2);
}

int distance(int x1, int y1, int x2, int y2, int bound, bool teleporters) {
    if (!endpoints_ok(x1, y1, x2, y2)) return kPfNoDistance;
    if (x1 == x2 && y1 == y2) return 0;
    if (!search(x1, y1, x2, y2, Rules{teleporters, 0, false, true, bound})) return kPfNoDistance;
    // Capped while still 64 bits wide, so the narrowing cannot overflow.
    return static_cast<int>(std::min<int64_t>(pf_gcost[cell(x2, y2)], kPfNoDistance));
}

}  // namespace

void pf_prepare_buffers() {
    const int w = map_xsize + 1 > 0 ? map_xsize + 1 : 0;
    const int h = map_ysize + 1 > 0 ? map_ysize + 1 : 0;
    if (w == pf_map_w && h == pf_map_h) {
        // A new session number makes all old marks stale without touching the arrays. When the
        // numbers run out the marks are zeroed, or old ones would match again once counting
        // restarts at 1.
        if (++pf_session > kPfSessionLimit) {
            pf_session = 1;
            std::fill(pf_visited.begin(), pf_visited.end(), 0);
        }
    } else {
        pf_map_w = w;
        pf_map_h = h;
        const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
        pf_visited.assign(n, 0);
        pf_gcost.assign(n, 0);
        pf_parent_x.assign(n, 0);
        pf_parent_y.assign(n, 0);
        pf_session = 1;
    }
    pf_heap_size = 0;
}

// The heap starts at slot 1, so the parent of slot n is n / 2. Pushing f 3 onto 2, 5, 4 opens slot
// 4, moves the 5 down into it and writes the 3 to slot 2.
void pf_heap_push(int x, int y, int64_t f) {
    // Slot size + 1 must exist before it is written: at capacity 8 and size 7 the arrays grow to
    // 16.
    if (pf_heap_size + 1 >= pf_heap_cap) {
        pf_heap_cap *= 2;
        pf_heap_x.resize(static_cast<size_t>(pf_heap_cap));
        pf_heap_y.resize(static_cast<size_t>(pf_heap_cap));
        pf_heap_f.resize(static_cast<size_t>(pf_heap_cap));
    }
    int pos = ++pf_heap_size;
    // An entry with the same f as its parent stays below it.
    while (pos > 1 && f < pf_heap_f[static_cast<size_t>(pos / 2)]) {
        const size_t parent = static_cast<size_t>(pos / 2);
        pf_heap_x[static_cast<size_t>(pos)] = pf_heap_x[parent];
        pf_heap_y[static_cast<size_t>(pos)] = pf_heap_y[parent];
        pf_heap_f[static_cast<size_t>(pos)] = pf_heap_f[parent];
        pos /= 2;
    }
    pf_heap_x[static_cast<size_t>(pos)] = x;
    pf_heap_y[static_cast<size_t>(pos)] = y;
    pf_heap_f[static_cast<size_t>(pos)] = f;
}

// Returns 0 and leaves x and y alone when the heap is empty. Otherwise the last entry sinks from
// the top: with 2, 3, 4, 5 the 2 is taken, the 3 moves up and the 5 lands in slot 2.
int pf_heap_pop(int& x, int& y) {
    if (pf_heap_size < 1) return 0;
    x = pf_heap_x[1];
    y = pf_heap_y[1];
    const size_t last = static_cast<size_t>(pf_heap_size--);
    const int lx = pf_heap_x[last], ly = pf_heap_y[last];
    const int64_t lf = pf_heap_f[last];
    const size_t size = static_cast<size_t>(pf_heap_size);
    size_t pos = 1;
    while (pos * 2 <= size) {
        size_t child = pos * 2;
        // The left child unless a right one exists and is strictly smaller.
        if (child + 1 <= size && pf_heap_f[child + 1] < pf_heap_f[child]) ++child;
        if (!(pf_heap_f[child] < lf)) break;
        pf_heap_x[pos] = pf_heap_x[child];
        pf_heap_y[pos] = pf_heap_y[child];
        pf_heap_f[pos] = pf_heap_f[child];
        pos = child;
    }
    if (size >= 1) {
        pf_heap_x[pos] = lx;
        pf_heap_y[pos] = ly;
        pf_heap_f[pos] = lf;
    }
    return 1;
}

// An empty list means no path, bad end points or the expansion limit reached. Only a `prepend` of
// 1 puts the start first.
std::vector<Tpf> pf_findpath(int x1, int y1, int x2, int y2, int prepend, int randomness) {
    if (!endpoints_ok(x1, y1, x2, y2)) return {};
    if (x1 == x2 && y1 == y2) return {Tpf{x1, y1, 1}};
    if (!search(x1, y1, x2, y2, Rules{true, randomness, true, false, 0})) return {};
    return build(x2, y2, prepend == 1);
}

std::optional<std::vector<Tpf>> pf_short(int x1, int y1, int x2, int y2, int bound) {
    // Tested before the end points, so equal tiles give one node even where the tile is not
    // walkable; `distance` checks the other way round.
    if (x1 == x2 && y1 == y2) return std::vector<Tpf>{Tpf{x1, y1, 1}};
    if (!endpoints_ok(x1, y1, x2, y2)) return std::nullopt;
    if (!search(x1, y1, x2, y2, Rules{false, 0, false, true, bound})) return std::nullopt;
    return build(x2, y2, true);
}

int pf_distance(int x1, int y1, int x2, int y2, int bound) { return distance(x1, y1, x2, y2, bound, true); }

int pf_distance_s(int x1, int y1, int x2, int y2, int bound) { return distance(x1, y1, x2, y2, bound, false); }

void pf_drawmap() {}

void pf_drawnodelist(const std::vector<Tpf>&) {}

}  // namespace zk
