// The round loop: the per-frame round clock, the elimination and hostage
// checks, the round end with its MVP and the round start with its money.
#pragma once

#include "console/above.h"
#include "game/above.h"
#include "core/text.h"
#include "objects/above.h"
#include "objects/step.h"

namespace zk {

struct Tpl;
struct Tudp_p;

// The per-frame round step (clock, time-outs, next round, time limit, bomb).
void game_roundsystem();
// The planted bomb's countdown, beeps and explosion.
void game_roundsystem_bomb();
// Turns the ended round into scores and money and starts the next one.
void game_startround();
// Client: reads the server's round start (message 22) and starts the round.
void game_startround(Tudp_p& packet);
// Winner and MVP of a round end.
void game_mvp_check(int mode, int player);
String GetMVPDescription(int mode);
// The first player (list order) with the highest positive per-round counter
// `key`; team 0 any player, 1 or 2 only that team. 0 for none.
int GetHighestStats(const String& key, int team);
// The player who dealt the most damage this round, 0 for none.
int GetFunFact();
// Effects of a round end's announcement (the round-end type) every side
// applies; a client also hears the announcer and marks its own VIP's escape.
void game_roundend_competitive(int type);

// The round money of one player at a round start: loser bonus by the other
// team's win streak plus the winner money of the ended round's mode.
// `hostages_left` and `hostages_rescued` are L and R of the ended round.
int round_money(int team, int mode, int winrow_t, int winrow_ct, bool hostage_map, int hostages_left,
                int hostages_rescued);

// A match limit was reached: the next map of the cycle becomes the map, the
// configuration's map line is rewritten and the change begins.
void game_limit_changemap();

// Stages of the round start and the step whose rules are built elsewhere.
void round_objects_reset();
void round_physics_start();
void game_resetrebuy();
void bot_startround();
void game_bomb_explode();
void game_bomb_beep();

}  // namespace zk

namespace zk {
// Stages of the game step (the objects' stages are in objects/step.h).
void game_step_physics();
void game_update_dead();
void game_player_sync_server();
void game_player_sync_client();
void game_step_serverlist();
void bot_update();
}  // namespace zk
