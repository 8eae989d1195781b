// What buildings do every frame: turrets search and fire, dispensers heal,
// pay and drop ammunition, supplies hand out items, laser mines watch their
// beams. The wall pass calls one of these for each such building.
#pragma once

namespace zk {

struct Tdo;

void dturret_update(Tdo& turret);
void ddispenser_update(Tdo& dispenser);
void dsupply_update(Tdo& supply);
void dlasermine_update(Tdo& mine);

// The whole tiles a laser mine's beam reaches from its centre: 0 when the
// centre is a wall, else the first wall step 1..5, else 6.
int lasermine_length(const Tdo& mine);

// Tile tests of the grid: inside the map, and of walkability class 1 (floor)
// or 0 (wall).
bool tile_inside(int tx, int ty);
bool tile_walkable(int tx, int ty);
bool tile_wall(int tx, int ty);

}  // namespace zk
