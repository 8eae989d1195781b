// The game step and the match state other subsystems read.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "console/above.h"
#include "console/settings.h"
#include "core/array.h"
#include "core/text.h"
#include "game/modes.h"
#include "game/stats.h"
#include "objects/above.h"

namespace zk {

struct Ttimer;
struct Tudp_p;
struct Tpl;

// The game step, once per frame while a game runs.
void game();

// Game timers created by the start-up sequence (the round timers are in
// game/modes.h).
inline std::shared_ptr<Ttimer> e_leavetimer, e_changemaptimer;
// Client: stamped when the local player's chat went to the server, none
// before the first.
inline std::shared_ptr<Ttimer> game_chatsent;

// Statistics (the settings `set_stats` and `set_stats_update` are in console/settings.h).
inline Array<int> stats_players;
inline int stats_loaded = 0;
inline int stats_savecounter = 0;

}  // namespace zk

namespace zk {

// The rules the world and the objects call (harm, deaths, blasts, ground
// items, messages, round ends, map changes, `clear`) are declared in their
// contracts, world/above.h and objects/above.h.

// Runs the suicide hook for the player; non-zero when a script cancels the
// suicide.
int game_kill_suicidehook(int id);
// The local player's suicide (victim 255): the id to kill, or -1. A client
// sends its server the request (message 19) and answers -1.
int game_kill_handle_suiciderequest();
// Completes a pending change once every player is ready or 7500 ms passed.
void game_changemap_check();
inline String e_changemapnewmap;
// Picks up the ground item `item` (the tile step calls it for every item on
// the tile a player enters). The server reads only the first two; a client
// applies message 25 with the rest.
void game_collect(int player, int item, int typ, int ammoin, int ammo, int mode);
// Reads the buyer's money; the display it served is gone, so it does nothing.
void game_buy_showSpentMoney(int player, int money);
// Evens out the teams at a round start; deals zombies and survivors anew.
void game_teambalance();
// Removes the player's buildings and projectiles (he leaves).
void player_objects_remove(int player);
// The elimination check: ends the round when a team is wiped out; `joined`
// 1 after a team join, 0 after a kill or a leave.
void game_roundsystem_playercheck(int joined);
// The flood guard of leave messages: 10 per 10000 ms; false refuses.
bool leave_floodguard(int player);

}  // namespace zk

namespace zk {

// Clears the carried flags of side 1 (T) or 2 (CT and VIP).
void game_message_flagremove(int side);

// The spawn hook's item text for a player ("" without the hook); the
// commands its scripts issue meanwhile wait in the postponed-command buffer,
// which the caller empties before and runs after.
String game_spawn_hook(int id);
// The equipment of a spawn hook's item text (empty: the mode's) and the
// team's melee item, into `givestuff`.
void game_equip_player(int id, const String& items);
// The bot driver's set-up of a spawned bot.
void bot_spawn(Tpl& bot);

// Joining, names and player data.
void game_playerjoins(int id, const String& name, const String& sprayname, int korbid, const String& korbname,
                      int64_t steamid, const String& steamname, int steamos);
// The sanitised, unique form of a requested name.
String player_getName(const String& requested);

}  // namespace zk

namespace zk {

// The use key: `direct` 1 searches in front of the player, 0 applies a
// received use of `kind` (0 nothing found, 1/2 lead or stop a hostage, 3
// defuse, 100 a use trigger, 150 a supply's mode) with its value and tile.
void game_use(int id, int kind, int value, int x, int y, int direct);
// Whether tile (tx, ty) next to the player may take a building (mode 0) or
// a mine (mode 1): 1 yes, 0 no, -1 another player stands too close.
int hud_buildplaceok(const Tpl& player, int tx, int ty, int mode);

}  // namespace zk
