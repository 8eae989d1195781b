// Player movement: moving a record with or without walls, the rules of the
// tile a player enters, the position and view messages with the per-frame
// synchronisation of both sides, teleports, and the server's checks of
// every position a client reports. `Tpl::move` and `Tpl::tilepos` are
// methods of the player record (game/player.h).
#pragma once

#include <cstdint>

#include "console/above.h"

namespace zk {

struct Tpl;
struct Tudp_p;


// The script hook "move" after an accepted move: (id, x, y, walking).
void player_move_hook(const Tpl& p, int walking);

// Signed difference b - a of two angles in degrees, within -180..180;
// `angledifs` the same through a shifted remainder.
float angledif(float a, float b);
float angledifs(float a, float b);

// The client's own player: moved from the held movement keys and turned
// towards the mouse, once per frame.
void game_player_move();
void game_player_rotate();
// The per-frame synchronisation: the server forwards every change to the
// others, a client reports its own (game/round.h declares both halves).
void game_player_sync();

// Position and view encodings of the movement messages: a position is its
// whole part as an unsigned 16-bit number (0 when negative), a view the
// core's exact fraction of a turn, the mouse distance a byte of 500 / 256
// units.
uint16_t move_wire_pos(float v);
uint8_t move_wire_mdist(float mdist);

// The writers of the movement messages (one each). `id` 0 writes none (a
// client's report carries no id).
void write_pos(Tudp_p& m, int msg, int id, float x, float y);
void write_rot(Tudp_p& m, int msg, int id, float rot);
void write_posrot(Tudp_p& m, int msg, int id, float x, float y, float rot);
void write_rot_aim(Tudp_p& m, int msg, int id, float rot, float mdist);
void write_posrot_aim(Tudp_p& m, int msg, int id, float x, float y, float rot, float mdist);
void write_specpos(Tudp_p& m, float camera_x, float camera_y);

// The server's checks of a reported position, in the order the readers
// call them: whether the report may be processed at all (1) or is dropped
// (0, with a correction at most every 2000 ms), then how far it may move the
// player. `running` 1 for reports with footsteps.
int game_svchk_playermovement(int player, int x, int y);
void game_svchk_moveplayer(int player, float x, float y, int running);
// The reaction `mp_antispeeder` selects for a detected speed cheat.
void game_svcheck_antispeederaction(int player);

}  // namespace zk
