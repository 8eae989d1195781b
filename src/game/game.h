// The game step and the match state other subsystems read.
#pragma once

#include <cstdint>
#include <memory>

#include "console/settings.h"
#include "core/array.h"
#include "core/text.h"
#include "game/modes.h"

namespace zk {

struct Ttimer;

// The game step, once per frame while a game runs.
void game();
// Copies slot 0 of every two-slot setting into slot 1 (id 0), or announces one
// setting's value in force to the joined players (ids 1..24).
void game_serversettings(int id, int value, const String& text);

// Game timers created by the start-up sequence (the round timers are in
// game/modes.h).
inline std::shared_ptr<Ttimer> e_leavetimer, e_changemaptimer;

// Statistics (the settings `set_stats` and `set_stats_update` are in console/settings.h).
inline Array<int> stats_players;
inline int stats_loaded = 0;
inline int stats_savecounter = 0;

struct Tstats_general {
    int64_t up = 0, down = 0;
    uint8_t players = 0;
    // The record of the current day, created when missing.
    static std::shared_ptr<Tstats_general> getstats();
    static void loadstats();
};
struct Tstats_user {
    static void GenerateTop();
    static void loaduser();
};
// Empties the leaderboard lists (a server start).
void leaderboard_clear();
void stats_save();
void stats_generateoutput();

}  // namespace zk

namespace zk {

// Frees every match and world object before a new map.
void clear();

// Game rules the world's entities use.
void game_damage(int victim, int attacker, int damage, int d, int weapon, int f, int g);
void game_kill(int victim, int killer, int c, int weapon, int e, int f, int g);
void game_explosion(float x, float y, int attacker, int weapon, int full, int open, int range, int damage);
// A new ground item of a type on tile (x, y); id -1 takes the lowest free
// id, dropped 1 lets it fade, a negative amount is the type's default.
void game_spawnitem(int typ, int x, int y, int id, int dropped, int ammoin, int ammo);
void game_message(int sender, int kind, const String& text, int h, int receiver);
void game_roundend_mode(int mode, int type, int delay, int player);
// Map change: mode 1 begins a change to `name` on a server, mode 2 records
// that the client of `player` is ready.
void game_changemap(int player, int mode, const String& name);
// Completes a pending change once every player is ready or 7500 ms passed.
void game_changemap_check();
inline String e_changemapnewmap;
// Drops the player's item of that type (bomb, flag) where he stands.
void game_drop(int player, int typ);
// Removes the player's buildings and projectiles (he leaves).
void player_objects_remove(int player);
// Re-checks the round's end conditions (a player left).
void game_check_roundend();
// The flood guard of leave messages: 10 per 10000 ms; false refuses.
bool leave_floodguard(int player);
// 1 while a map change is pending.
inline int e_changemap = 0;

}  // namespace zk

namespace zk {

// What the console words use until the game rules land.
void game_soundpos(int x, int y, const String& text, int player);
void game_changename(int player, const String& name, int a, int b, int hide);

}  // namespace zk
