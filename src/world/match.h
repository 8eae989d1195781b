// The match's plain state: the game modes' tables and the state of the
// round in force. The world's entities and triggers, the objects and the game
// rules read it; the game rules fill and change it. The mode in force is slot
// 1 of `set_sv_gamemode`.
#pragma once

#include <memory>

#include "core/array.h"
#include "core/text.h"

namespace zk {

struct Ttimer;

// Game modes.
enum GameMode { kModeStandard = 0, kModeDeathmatch = 1, kModeTeamDeathmatch = 2, kModeConstruction = 3, kModeZombies = 4 };
constexpr int kGameModes = 5;

// The per-mode tables (five entries each), filled by `gmode_setup`.
inline Array<String> gmode_name, gmode_sname, gmode_letter;
inline Array2D<int> gmode_color;  // [mode, 0..2] red, green, blue
inline Array<int> gmode_teams, gmode_timing, gmode_respawn, gmode_melee1, gmode_melee2;
inline Array<String> gmode_equip1, gmode_equip2, gmode_name1, gmode_name2;

// A mode table's flag for mode `gm`; 0 for a mode outside the table (also
// before start-up built the tables).
inline int gmode_flag(const Array<int>& table, int gm) { return table.valid(gm) ? table[gm] : 0; }

// 1 while the physics world runs; follows slot 1 of the physics setting.
inline int physics_enabled = 1;

// Round state.
// 0 freeze time, 1 round running, 2 (a client's snapshot) a clock without time-outs.
inline int game_phase = 0;
inline int game_round = 0;
inline std::shared_ptr<Ttimer> game_mapstart, game_roundstart, game_bombtimer, game_bombsubtimer, game_roundend;
// The pending round end: mode (0 while the round runs) and its delay in ms.
inline int game_roundend_mode_set = 0;
inline int game_roundend_delay = 0;
inline int game_planter = 0;
// The clock shown.
inline int hud_min = 0, hud_sec = 0;
inline int game_living = 0;
inline int game_score_t = 0, game_score_ct = 0;
inline int game_winrow_t = 0, game_winrow_ct = 0;
inline int game_bomber = 0, game_vip = 0;
inline int game_killsthisround = 0;
inline int game_vipescaped = 0;
inline int game_win_team = 0, game_mvp = 0;
// 1 while a map change is pending.
inline int e_changemap = 0;

}  // namespace zk
