// A* path finding over the tile grid for bots, hostages, scripts and the
// server's movement check: four neighbours in a fixed order, a Manhattan
// estimate, a binary min-heap of three parallel arrays as the open set and
// per-tile arrays reused from search to search through a search stamp.
// Teleporter entities link their tile to their target tile.
//
// Which of several equal paths comes back depends on the order of the
// neighbours and on the heap's tie rules; bots and hostages rely on it, so
// both are fixed here and must not change.
//
// Costs are held in 64 bits: a script chooses the randomness, and with steps
// of up to 2^31 a sum over a long path would not fit 32 bits.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "game/above.h"
#include "objects/above.h"  // pf_findpath
#include "world/mapreset.h"  // Tpf

namespace zk {

// Per-tile search state, indexed x * pf_map_h + y; sized for the map of the
// last search.
inline std::vector<int32_t> pf_visited;
inline std::vector<int64_t> pf_gcost;
inline std::vector<int32_t> pf_parent_x;
inline std::vector<int32_t> pf_parent_y;
inline int pf_map_w = 0, pf_map_h = 0;
// The stamp of the current search: a tile counts as reached only when its
// `pf_visited` equals it.
inline int32_t pf_session = 0;
// The stamp never exceeds this; it then starts again at 1.
constexpr int32_t kPfSessionLimit = 1999999999;

// The open set: 1-based, element 0 unused.
constexpr int kPfHeapStart = 4096;
inline std::vector<int32_t> pf_heap_x = std::vector<int32_t>(kPfHeapStart);
inline std::vector<int32_t> pf_heap_y = std::vector<int32_t>(kPfHeapStart);
inline std::vector<int64_t> pf_heap_f = std::vector<int64_t>(kPfHeapStart);
inline int pf_heap_cap = kPfHeapStart;
inline int pf_heap_size = 0;

// Expansions after which pf_findpath gives up.
constexpr int kPfMaxExpansions = 10000;
// pf_distance's answer when there is no path.
constexpr int kPfNoDistance = 1000000;

void pf_prepare_buffers();
void pf_heap_push(int x, int y, int64_t f);
// The tile of the smallest f into (x, y) and 1; 0 when the heap is empty.
int pf_heap_pop(int& x, int& y);

// The path between two tiles: `pf_findpath` (objects/above.h).
// The bounded path search the game's jump check uses (`pf_short`) is
// declared in game/above.h.
// The path cost searching below `bound`: 0 for the same tile, kPfNoDistance
// when there is none. pf_distance follows teleporters, pf_distance_s not.
int pf_distance(int x1, int y1, int x2, int y2, int bound);
int pf_distance_s(int x1, int y1, int x2, int y2, int bound);

// The client's debug overlays; the server draws nothing.
void pf_drawmap();
void pf_drawnodelist(const std::vector<Tpf>& nodes);

}  // namespace zk
