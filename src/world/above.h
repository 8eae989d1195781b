// What the world needs from the folders above it. The entities, triggers,
// particles and the world tick call these instead of including the objects,
// the game rules, the scripts or the client screens; each is defined by the
// folder named in its comment. The player record (world/player.h) is the
// world's own data; its member functions are defined by the game rules and,
// for drawing, the client's screens (see there).
#pragma once

#include <functional>
#include <memory>

#include "core/text.h"

struct lua_State;

namespace zk {

struct Te;
struct TLightSource;

// ---- the objects ----

// A map entity's object at a round start: an item (type 21), a building (30)
// or a character (31) on the entity's tile (defined by the objects).
void entity_objects_place(const Te& e);
// Removes the dropped ground items and every projectile before a round
// (defined by the objects).
void objects_round_reset();
// 1 when a ground item of type `typ` (0 any) lies on tile (x, y), else 0
// (defined by the objects).
int item_at_tile(int x, int y, int typ);
// How many ground items of type `typ` (0 any) lie on tile (x, y) (defined by
// the objects).
int items_count_at_tile(int x, int y, int typ);
// Fades out every ground item of that type (defined by the objects).
void items_fadeout_ground(int typ);
// Visits every projectile lying on the ground, in the order they came to
// rest, with its type and position (defined by the objects).
void ground_projectiles_each(const std::function<void(int typ, float x, float y)>& visit);
// Whether projectile `id` of that player lies on the ground (defined by the
// objects).
bool ground_projectile_exists(int id, int player);
// Visits every dynamic object on the tiles (x1, y1) .. (x2, y2) with its type
// and tile (defined by the objects).
void objects_each_on_tiles(int x1, int y1, int x2, int y2, const std::function<void(int typ, int tx, int ty)>& visit);
// Whether a dynamic object of class `cls` stands on tile (x, y) (defined by
// the objects).
bool object_at_tile(int x, int y, int cls);
// A building trigger on tile (x, y): `state` becomes 1 when buildings stand
// there, which are then removed, else 0 and one of type `typ` is built (sent
// to the clients); `state` is set before anything is removed (defined by the
// objects).
void buildings_toggle(int x, int y, int typ, float rot, int team, int& state);
// A character trigger: a character of that kind at (cx, cy) on tile (x, y),
// sent to the clients; a health above 0 replaces its kind's (defined by the
// objects).
void npc_trigger_spawn(int x, int y, float cx, float cy, float rot, int kind, int health);
// A dynamic wall closing on tile (x, y) with the hostages alive there: with
// `blocks` not 0 any of them stops it (false), otherwise each takes 1000
// damage (true) (defined by the objects).
bool hostages_let_wall_close(int x, int y, int blocks);
// Whether the hostage with that id exists (defined by the objects).
bool hostage_exists(int id);
// The world tick's object passes, before the players, of the hostages and
// after the players (defined by the objects).
void objects_draw_ground();
void hostages_draw();
void objects_draw_flying();

// ---- the game rules ----

// Frees every match and world object before a new map (defined by the game
// rules).
void clear();
// Harm to a player (a negative damage heals): weapon -1 is the attacker's
// held item, ignore_armour 1 goes straight to health (defined by the game
// rules).
void game_damage(int victim, int attacker, int damage, int armour, int weapon, int ignore_armour, int object);
// A death: killer 0 is nobody; `cause` a weapon type or a code of 100 or more
// (defined by the game rules).
void game_kill(int victim, int killer, int assist, int cause, int x, int y, int object);
// One blast at a whole-unit point: `fixed` 1 gives every target the full
// damage, otherwise it falls off linearly to 0 at the radius; `ignorewalls`
// not 0 skips the cover test (defined by the game rules).
void game_explosion(int x, int y, int attacker, int weapon, int fixed, int ignorewalls, float radius, float damage);
// A new ground item of a type on tile (x, y); id -1 takes the lowest free
// id, dropped 1 lets it fade, a negative amount is the type's default
// (defined by the game rules).
void game_spawnitem(int typ, int x, int y, int id, int dropped, int ammoin, int ammo);
// Every chat, radio and server text: `from` 0 is the server; `relay` 1 passes
// it on; `to` 0 every allowed receiver, else one player (defined by the game
// rules).
void game_message(int from, int kind, const String& text, int relay, int to);
// Ends the round (mode 0 clears a pending end); a mode below 0 only asks for
// the mode in force. 0 for every other call (defined by the game rules).
int game_roundend_mode(int mode, int type, int delay, int player);
// Map change: mode 1 begins a change to `name` on a server, mode 2 records
// that the client of `player` is ready (defined by the game rules).
void game_changemap(int player, int mode, const String& name);

// ---- the scripts ----

// The map scripts' state, where trigger conditions run; null before a game
// starts (defined by the script host).
lua_State* lua_state();
// Runs a line of map code in the map's environment (defined by the script
// host).
void lua_pmapcmd(const String& text);

// ---- the network ----

// The account id of the logged-in user, 0 for none (defined by the
// network).
int korb_user_id();

// ---- the client ----

// Refreshes the tile-edge blend of tile (x, y) (defined by the client's
// screens).
void tileblend_update(int x, int y);
// Drops every blend and builds them anew for the loaded map (defined by the
// client's screens).
void tileblend_reset();
// Loads a map's briefing text into the briefing window, when there is one
// (defined by the client's screens).
void briefing_load(const String& path);
// Hands a finished light back to the pool; null is ignored (defined by the
// client's screens).
void light_return(const std::shared_ptr<TLightSource>& light);
// Switches a light off and drops it from the lights in use (defined by the
// client's screens).
void light_remove(const std::shared_ptr<TLightSource>& light);
// Changes a light's radius (defined by the client's screens).
void light_change_radius(const std::shared_ptr<TLightSource>& light, float radius);
// Shows the client's notice that the light engine is unsupported for 30 s
// (defined by the client's screens).
void light_engine_unsupported();
// Sets the lighting's day-shadow brightness, 0..255 (defined by the client's
// screens).
void light_day_shadow_brightness(int value);
// Rewrites the sv_map line of the server configuration file (defined by the
// client menus).
void menu_changeserveroptionsmap();

}  // namespace zk
