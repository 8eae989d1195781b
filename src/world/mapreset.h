// The per-round reset of the map and the random spawn area.
#pragma once

#include <vector>

namespace zk {

struct Tpl;

// A node of the spawn-area flood fill.
struct Tpf {
    int x = 0, y = 0;
    int c = 0;
};

void map_reset();

struct Tmap_a {
    // The spawn area in the order the fill found its tiles.
    static inline std::vector<Tpf> rspawns;
    static void rspawns_create();
    // Moves the player to the centre of a random walkable tile of the area;
    // 0 (and a console line) when the area has none: the player keeps his
    // position.
    static int rspawn_setrandom(Tpl& player);
    static void draw(const std::vector<Tpf>& nodes);
};

}  // namespace zk
