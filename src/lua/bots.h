// Bots: player records with `bot` 1 and no connection, steered by the bot
// script through the `ai_*` script functions. The driver brings queued bots
// in one by one, fills and trims the player slots, calls the script once per
// frame for every living bot and once a second for every dead one, and
// freezes every bot after a script error so a broken script cannot flood the
// console. The movement, sight and attack operations below are what the
// `ai_*` functions rest on.
#pragma once

#include <array>
#include <vector>

#include "console/above.h"
#include "core/text.h"
#include "net/above.h"

namespace zk {

struct Tpl;

// 1 stops every call into the bot script (after a script error).
inline int bot_freeze = 0;
// The join queue: bots still to join, the team they ask for (0 the smaller,
// 1 T, 2 CT) and the frames until the next one joins.
inline int bot_join = 0;
inline int bot_join_team = 0;
inline int bot_join_timer = 0;
// Frames until the next path search of any bot may run.
inline int bot_pfcd = 0;
// The names read from bots/names.txt.
inline std::vector<String> bot_names;

// Skill tables, indexed by `bot_skill` 0..4.
using BotSkillTable = std::array<int, 5>;
inline BotSkillTable bot_targetscan{}, bot_targetrescan{}, bot_freelinescan{}, bot_itemscan{}, bot_aimtimer{},
    bot_rotation{}, bot_percr_x{}, bot_percr_y{};
// `bot_skill` as an index into the tables.
int bot_skill_index();
void bot_tables_setup();

// Names: the list from bots/names.txt (at program start), and a drawn name
// with `bot_prefix` that no player carries yet where possible.
void bot_loadnames();
String bot_getname();

// Bots: kind 0 all, 1 team 1, 2 teams 2 and 3; `living` 1 only the living
// ones in a team. On a client a player with ping 65534 counts as a bot.
// `bot_count` is declared in net/above.h.

// The per-frame driver of the game step.
void bot_update();
// Turns the bot's current aim point one frame towards the wanted one.
void bot_update_rotate(Tpl& bot);
// The once-a-second filling and trimming of the player slots.
void bot_update_autofill();
// AI state reset of a spawning bot, and of every living bot at round start.
void bot_spawn(Tpl& bot);
void bot_startround();
// Empties the bot's way (path nodes and next node).
void bot_path_clear(Tpl& bot);

// Sine and cosine of an angle in degrees, exact at the quarter turns, so
// that an aim point 100 pixels to the right lies on the bot's own row.
double bot_sin(double degrees);
double bot_cos(double degrees);

// Movement, sight, targets and attack.
// Prepares the way to a tile: 1 when a straight walk was set up or a path
// search ran, 0 during the search cool-down or for a tile off the map.
int bot_findpath(Tpl& bot, int tx, int ty);
// One frame along the prepared way: 1 while under way, 0 when arrived,
// blocked or without a way. `walk` 1 moves at half speed.
int bot_followpath(Tpl& bot, int walk);
// One frame's distance in a direction (degrees): 1 when the bot moved.
int bot_move(Tpl& bot, int walk, float angle);
void bot_findroamdir(Tpl& bot);
// 1 when a corridor of half width `w` between two points is walkable.
int bot_lineclear(float x0, float y0, float x1, float y1, float w);
// 1 when the bot sees the point, checked in `steps` + 1 steps of `len`.
int bot_freeline(const Tpl& bot, float x, float y, int steps, float len);
// Sets `ai_target` to the nearest enemy the bot perceives, 0 when it perceives none.
void bot_findtarget(Tpl& bot);
// Chooses a weapon by `bot_weapons` and attacks once.
void bot_attack(Tpl& bot);

}  // namespace zk
