// What the projectile files share among themselves.
#pragma once

#include <cstdint>

#include "objects/projectile.h"
#include "world/tiles.h"

namespace zk::pro {

// Takes the fuse out of the timer list, lets the light go and marks the
// projectile as gone; every way out of the lists passes here.
void release(Tpro& p);
// Out of whichever list holds it, and released.
void take_out(const TproRef& p);
// From the flying list to the end of the ground list.
void rest(const TproRef& p);
// weapon_damage of the type times the damage factor (0 for no type).
float damage_of(int typ);
// The whole part, saturated at the int range (0 for NaN).
int whole(float v);
// The tile column or row of a coordinate, truncated toward zero.
int tile(float v);
// Whether the point lies on a wall tile of the map (off the map is free).
bool in_wall(float x, float y);
// Sets the pending correction of the resting position; the server sends 63.
void set_move(Tpro& p, float x, float y);
// Messages 41 (ended with effect) and 55 (removed) to every joined player.
void send_ended(int id, int player, uint8_t message);
// Ends a lying projectile with its effect (air strike, satchel) and 41.
void remove_ground(const TproRef& p);

}  // namespace zk::pro
