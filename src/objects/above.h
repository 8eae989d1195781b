// What the objects need from the folders above them, on top of what the
// world needs (world/above.h, which the objects call as well: harm, blasts,
// ground items, messages). Items, projectiles, buildings, characters and
// hostages call these instead of including the game rules, the network, the
// scripts, the physics world or the client screens; each is defined by the
// folder named in its comment.
#pragma once

#include <memory>
#include <vector>

#include "core/text.h"
#include "world/above.h"
#include "world/mapreset.h"  // Tpf

namespace zk {

struct Titem;
struct Tpl;
struct Tpro;
class PhysicsUniqueID;

// ---- the game rules ----

// The game mode in force, clamped into 0..4 (defined by the game rules).
int gmode_current();
// 1 when the straight line from (x1, y1) reaches (x2, y2) unblocked; walls
// with a building or a breakable on them let it through when `buildings` is 1
// (defined by the game rules).
int game_freeline(int buildings, float x1, float y1, float x2, float y2, float step);
// Sets one numbered player value (0 health .. 11 rank) and tells the clients
// (defined by the game rules).
void game_playerdata(int id, int field, int value);
// Whether a player's message of that kind reaches another player (always for
// the server's, from 0) (defined by the game rules).
int game_message_submit(int from, int to, int kind, const String& text);
// After each hostage rescue: ends the round once enough hostages are rescued
// (defined by the game rules).
void game_roundsystem_hostagecheck();
// The held item's attack sound at the player (defined by the game rules).
void game_weapon_firearm_sfx(Tpl& p);

// ---- the network ----

// A player leaves the game: the reason code, whether this process decided it,
// and the reason's text (defined by the network).
void game_leave(int id, int reason, int local, const String& text);
// The path a transfer list keeps of a file path (defined by the network's
// transfer list).
String restable_shorten(StringView path);

// ---- the scripts ----

// The path between two tiles; `prepend` 1 lists it from start to goal, 0 from
// goal to start. Nodes are numbered from the goal (c = 1). Empty when a tile
// is outside the map, the goal is not walkable or no path is found within the
// expansion limit. A randomness of 1 or more makes every step cost 1 + a
// random whole number from 0 to it (defined by the script host's path finder).
std::vector<Tpf> pf_findpath(int x1, int y1, int x2, int y2, int prepend, int randomness);

// ---- the physics world ----

// Finds the item's body (by item id) or makes one, and places it at the pixel
// position; nothing while the world is off (defined by the physics world).
void physics_item_set(const std::shared_ptr<Titem>& item, float x, float y);
// The rotation of the item's body in radians; false when it has none (defined
// by the physics world).
bool physics_item_rotation(int id, float& radians);
// Places a lying projectile's body (defined by the physics world).
void physics_projectile_set(const std::shared_ptr<Tpro>& projectile, int x, int y);
// 1 when a flying projectile's next step (dx, dy) meets a body, which then
// takes it (defined by the physics world).
int physics_bullet_check(Tpro& projectile, float dx, float dy);
// 1 when a physics object covers the point (defined by the physics world).
int physics_object_contains(float x, float y);
// Where the segment first meets a physics body, for the shot walk's physics
// stage; false when none does (or the physics world does not run) (defined by
// the physics world).
bool shot_physics_hit(float x1, float y1, float x2, float y2, float dx, float dy, float& hx, float& hy);
// The physics handle of a thing by kind and id within kind, or null (defined
// by the physics world).
std::shared_ptr<PhysicsUniqueID> image_physics_handle(int typ, int typid);
// The kind and id within kind of the physics handle with a script's physics
// id; false when there is none (or it is the body of an empty player slot)
// (defined by the physics world).
bool physics_handle_of(int id, int& typ, int& typid);

// ---- the client ----

// Stores a player's flash strength and passes it on: the server tells every
// joined player who watches without playing (spectators and the dead); a
// client with `report` 1 tells its server. An id without a player does
// nothing (defined by the client's screens).
void game_setflash(int id, int value, int report);
// The lightning gun's beam from (x0, y0) to (x1, y1), following the shooter
// on a drawing client (defined by the client's screens).
void lightning_beam(const std::shared_ptr<Tpl>& shooter, int x0, int y0, int x1, int y1);
// The name of the key bound to a command, or the command and "-key" when
// none is (defined by the client's keys).
String bound_key_name(StringView script);
// "©" and r, g, b each padded to three digits, the colour code of a text
// (defined by the client's text boxes).
String toColorString(int r, int g, int b);

}  // namespace zk
