// Timed actions: planting and defusing the bomb, and its explosion.
#pragma once

#include <memory>

namespace zk {

struct Tpl;
struct Titem;

// Process events: 4 cancel a defusal, 5 defused, 6 the bomb exploded (no
// player needed, null). `send` 1 makes a client ask its server.
void game_process(Tpl* player, int event, int send);
// Puts the planted bomb on tile (x, y) with the lowest free item id and makes
// the planter `game_planter`.
std::shared_ptr<Titem> game_plant_bomb(int planter, int tx, int ty);
// The player update's stage for timed processes (server): completes a plant
// after more than 3000 ms, a defusal after more than 10000 ms (5000 ms with a
// kit).
void game_process_step(Tpl& p);

}  // namespace zk
