// What the console needs from the folders above it. The command handlers
// call these instead of including the game, the world, the objects, the
// network, the scripts or the client screens; each is defined by the folder
// named in its comment.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/bank.h"
#include "core/text.h"

namespace zk {

struct Tres;
struct Tudp_con;
struct Tudp_p;

// ---- players ----

// What the console reads of a player record: a copy made when asked.
struct PlayerFacts {
    int id = 0;
    String name;
    int team = 0;  // 0 spectator, 1 T, 2 CT, 3 VIP
    int health = 0;
    int bot = 0;
    // The address the record keeps, and the connection (none for bots).
    int32_t ip = 0;
    uint16_t port = 0;
    std::shared_ptr<Tudp_con> con;
    int64_t korbid = 0;
    int64_t steamid = 0;
    int weapon = -1;  // the held item's type, -1 for none
    int prevwpn = 0;  // the item type held before
    int nv = 0;       // wears night vision
    int flashlight = 0;
    // His votes: the player he votes against, an index into the votable maps
    // (65535 none), and his cooldown in seconds.
    int votekick = 0;
    int votemap = 65535;
    int lastvote = 0;
};
// Every player, in the order of the player list (defined by the game).
std::vector<PlayerFacts> players_facts();
// The player with that id, or none (defined by the game).
std::optional<PlayerFacts> player_facts(int id);
// A player by exact name, else by id when the text is exactly the id's
// digits (defined by the game).
std::optional<PlayerFacts> player_by_text(StringView text);
// This process's own player on a client, or none (defined by the game).
std::optional<PlayerFacts> local_player();
// Whether the player holds an item of that type (defined by the game).
bool player_has_item(int id, int typ);
// Sets a player's votes and vote cooldown (defined by the game).
void player_set_votekick(int id, int value);
void player_set_votemap(int id, int value);
void player_set_lastvote(int id, int value);
// Players in team T or CT who are no bots (defined by the game).
int humans_in_teams();
// Takes back every player's proven remote-control password (defined by the
// game).
void players_forget_rcon();

// ---- messages to players ----

// Writes one message for every joined player, in list order: `reliable` 1
// makes the packet reliable, `isnew` 1 opens a new packet (defined by the
// game).
void send_to_joined(const std::function<void(Tudp_p&)>& write, int reliable, int isnew);
// The same for the joined player with that id; nothing when there is none
// (defined by the game).
void send_to_player(int id, const std::function<void(Tudp_p&)>& write, int reliable, int isnew);
// A client's message to the server it joined (defined by the game).
void send_to_server(const std::function<void(Tudp_p&)>& write, int reliable);

// ---- the game's rules ----

// Harm to a player (a negative damage heals): weapon -1 is the attacker's
// held item, ignore_armour 1 goes straight to health (defined by the game).
void game_damage(int victim, int attacker, int damage, int armour, int weapon, int ignore_armour, int object);
// A death: killer 0 is nobody; `cause` a weapon type or a code of 100 or more
// (defined by the game).
void game_kill(int victim, int killer, int assist, int cause, int x, int y, int object);
// Every chat, radio and server text: `from` 0 is the server; `relay` 1 passes
// it on; `to` 0 every allowed receiver, else one player (defined by the game).
void game_message(int from, int kind, const String& text, int relay, int to);
// A sound at a map position on the clients of every joined player (to 0)
// or of one player; `sound` is the path, optionally ";" and a volume (defined
// by the game).
void game_soundpos(int x, int y, const String& sound, int to);
// A team change: `send` 1 tells the others, `force` skips the limits,
// `balance` 1 when the team balance moves him (defined by the game).
void game_team(int id, int team, int look, int send, int force, int balance);
// Puts a player into the world: mode 1 a single spawn (equipment, money,
// message 21), mode 0 a round-start spawn (position and health only); x and
// y -1 let the server choose. A client passes the received message (defined
// by the game).
void game_spawnplayer(int id, Tudp_p* packet, int mode, int x, int y);
// A rename: `send` 1 on a client asks the server; `force` skips the
// once-per-life limit and the alive condition; `silent` 1: clients show no
// notice (defined by the game).
void game_changename(int id, const String& name, int send, int force, int silent);
// Sets one numbered player value (0 health .. 11 rank) and tells the clients
// (defined by the game).
void game_playerdata(int id, int field, int value);
// Switches the held weapon (source 1 this side, 2 a client's request, 0 the
// server's announcement on a client) (defined by the game).
void game_selectweapon(int id, int typ, int mode, int source);
// Teleports a player to a world position without checks; `mode` is passed
// to the tile logic. The server tells every joined player (message 15)
// (defined by the game).
void game_setpos(int id, int x, int y, int mode);
// Sets an item's ammunition: a player's item of `typ`, or with `typ` 0 the
// ground item `id`. A value above 999 leaves that count unchanged (defined by
// the game).
void game_setammo(int id, int typ, int magazine, int reserve);
// A purchase. On the server `money` and `net` are not read, `flag` is
// echoed in the answer (message 23) and the result is 1 when the type was
// bought. On a client `net` 1 asks the server and `net` 0 applies its answer
// (`typ` the result code, `money` the buyer's new money) (defined by the
// game).
int game_buy(int player, int typ, int money, int net, int flag);
// Drops the player's item (or equipment) of that type onto his tile. On the
// server `ammoin` and `ammo` limit a client's request (`local` 0); `local` 1
// is a drop the server itself decided. On a client `local` 1 sends the
// request and `local` 0 applies message 24 with the remaining fields
// (defined by the game).
void game_drop(int player, int typ, int ammoin, int ammo, int mode, int id, int x, int y, int held, int local);
// Reload steps: 1 start, 2 finish a magazine, 3 refused, 4 one round, 100
// the portal gun's portals, 101 a round on the client's own account (defined
// by the game).
void game_reload(int id, int step, int direct);
// A spray: `direct` 1 at the player's own tile in his colour, 0 a received
// spray at (x, y) in `colour`. Zombies spray blood that heals zombies
// (defined by the game).
void game_spray(int id, int x, int y, int colour, int direct);
// Switches the flashlight; `direct` 1 on a client asks the server (defined by
// the game).
void game_flashlight(int id, int state, int direct);
// Whom a dead player or spectator follows (message 67, the console) (defined
// by the game).
void game_syncspec(int player, int target);
// A visual effect at (x, y): p4 and p5 by type (1 explosion, 2 quake of
// player p4, 3 teleport flash of objects p4 and p5, 4 flashbang, 5 flash,
// 6 smoke, 7 dust, 8 blood, 100/101 coloured smoke/dust, 102 debris); r, g, b
// colour types 100 and above; the text travels with types 200 and above
// (defined by the game).
void game_fx(int type, int x, int y, int p4, int p5, int r, int g, int b, const String& text);
// A new ground item of a type on tile (x, y); id -1 takes the lowest free
// id, dropped 1 lets it fade, a negative amount is the type's default
// (defined by the game).
void game_spawnitem(int typ, int x, int y, int id, int dropped, int ammoin, int ammo);
// One blast at a whole-unit point: `fixed` 1 gives every target the full
// damage, otherwise it falls off linearly to 0 at the radius; `ignorewalls`
// not 0 skips the cover test (defined by the game).
void game_explosion(int x, int y, int attacker, int weapon, int fixed, int ignorewalls, float radius, float damage);
// One tile at run time; x and y are taken as 16-bit values, the rest as bytes
// (defined by the game).
void game_settile(int x, int y, int tile, int rot, int r, int g, int b, int overlay, int frame);
// The background image (a file under "gfx/backgrounds/"), its scrolling and
// its tiling (defined by the game).
void game_setbackground(const String& name);
void game_setbackgroundscroll(float x, float y);
void game_setbackgroundtiles(int flag);
// Both team scores, taken as unsigned 16-bit values (defined by the game).
void game_setteamscores(int t, int ct);
// Copies slot 0 of every two-slot setting into slot 1 (id 0), or announces one
// setting's value in force to the joined players (ids 1..25); a client takes
// the received value or text into force (defined by the game).
void game_serversettings(int id, int value, const String& text);
// The melee item the mode in force gives a player of that team (defined by
// the game).
int gmode_melee(int team);
// Whether the game mode plays in teams (defined by the game).
bool gmode_has_teams(int mode);
// Ends the round (mode 0 clears a pending end); a mode below 0 only asks for
// the mode in force. 0 for every other call (defined by the game).
int game_roundend_mode(int mode, int type, int delay, int player);
// Whether a round end is pending (defined by the game).
bool round_ending();
// Restarts the round-end timer, when there is one (defined by the game).
void round_end_timer_reset();
// Map change: mode 1 begins a change to `name` on a server, mode 2 records
// that the client of `player` is ready (defined by the game).
void game_changemap(int player, int mode, const String& name);
// Whether a map change is pending (defined by the game).
bool map_change_pending();
// Arms the HUD's rebuy of the last purchases (defined by the game).
void hud_rebuy_arm();

// ---- statistics ----

// One player's record of the statistics, as the `debugstats` listing shows it.
struct StatsUserFacts {
    String name;
    int64_t userID = 0;
    int frags = 0, deaths = 0, score = 0, secs = 0;
};
// The statistics' players in file order (defined by the game).
std::vector<StatsUserFacts> stats_users();
// One cached hour of the server statistics.
struct StatsHourFacts {
    int day = 0, month = 0, year = 0, hour = 0;
    int64_t up = 0, down = 0;
    int players = 0;
};
// The cached hours in order (defined by the game).
std::vector<StatsHourFacts> stats_hours();

// ---- items and objects ----

// What the console reads of an item.
struct ItemFacts {
    int id = 0;
    int typ = 0;
    int player = 0;  // owner; 0 = lying on the map
    int ammoin = 0;
    int ammo = 0;
    int mode = 0;
};
// Every item of the item list, in order (defined by the objects).
std::vector<ItemFacts> items_facts();
// The item the player holds, or none (defined by the game).
std::optional<ItemFacts> held_item(int id);
// Removes a ground item with its fade (the "itemfadeout" hook may keep it)
// (defined by the objects).
void item_fadeout(int id);
// The type named by a text: a number other than 0 as it is, else the first
// type whose name or reduced name matches; 0 for none (defined by the
// objects).
int item_type_id(StringView text);
// The rows of the weapon and item table (defined by the objects).
int weapon_types();
// A row's name, empty for a row without one (defined by the objects).
String weapon_name_of(int typ);
// A row's inventory slot (defined by the objects).
int weapon_slot_of(int typ);
// Whether `typ` names an item type: 1..99 with a non-empty name. Every type
// that comes from a script, a command or a peer passes this test before a
// column is read (defined by the objects).
bool weapon_valid(int typ);
// A weapon name as operators type it in settings and commands, reduced for
// comparison: lower case, blanks and "_" removed, then trimmed (defined by
// the objects).
String weapon_typedname(StringView text);
// The first type from 0 on whose name, in lower case without blanks, equals
// a reduced text (`weapon_typedname`); -1 for none (defined by the objects).
int weapon_find_typedname(StringView reduced);
// Sets a type's damage: table 0 the normal, 1 and 2 the zombie columns
// (defined by the objects).
void weapon_set_damage(int table, int typ, int value);
// Reads the weapon value file (sys/weapons_recoil.cfg with the recoil
// setting on, else sys/weapons.cfg) into the table, rebuilds the weapon data
// and its compressed bank and returns that bank (defined by the objects).
std::shared_ptr<Bank> weapons_loadValuesFromFile();
// The compressed weapon data that clients receive (defined by the objects).
std::shared_ptr<Bank> weapon_data_compressed();
// The first object type whose internal or display name equals the text in
// any case, -1 for none (defined by the objects).
int do_find(StringView name);
// Whether the object type has a name in the type table (defined by the
// objects).
bool object_type_exists(int typ);
// Whether objects of the type (buildings and mines) stand on a tile (defined
// by the objects).
bool object_type_on_tile(int typ);
// Whether an object stands on tile (tx, ty) (defined by the objects).
bool object_at(int tx, int ty);
// A new object of a type at a world position, told to the players (defined by
// the objects).
void object_spawn(int typ, int x, int y, float rot, int mode, int team, int player);
// Damages or upgrades the object with that id, when there is one (defined by
// the objects).
void object_damage(int id, int damage, int player);
void object_upgrade(int id, int player, int progress);
// Kills the object with that id, when there is one (defined by the objects).
void object_kill(int id);
// Damages the building or mine on tile (tx, ty), when there is one (defined
// by the objects).
void building_damage(int tx, int ty, int damage);
// Sets a building type's price (table 0), limit (1) or health (2; standing
// buildings of the type are held to it) (defined by the objects).
void building_value_set(int table, int typ, int value);
// A projectile of a player's weapon type, and its removal (defined by the
// objects).
void projectile_spawn(int player, int typ, int x, int y, int flydist, float dir);
void projectile_free(int id, int player);

// ---- the map ----

// The lighting's day shadow brightness from `shadows` (defined by the world).
void map_light_updatesettings();

// What the `mapinfo` listing shows of the loaded map.
struct MapFacts {
    String name;  // empty: no map loaded
    int last_x = 0, last_y = 0;
    String tileset;
    int tiles = 0;
    int64_t tile_fx = 0;
    String background;
    int64_t entities = 0;
    int level0 = 0, level1 = 0;
    // The compressed map, background, briefing, tile set and script as sent.
    int64_t buffer_bytes = 0;
};
// The loaded map's facts (defined by the world).
MapFacts map_facts();
// Whether the map can be loaded, found out without touching the running game;
// when it cannot, prints the load error and sets map_loaderror as map_load
// does (defined by the world).
bool map_check(StringView name, StringView folder);
// The last column and row index of the map (defined by the world).
int map_last_x();
int map_last_y();
// 1 when tile (x, y) lies on the map (defined by the world).
int map_in_bounds(int x, int y);
// Whether tile (x, y) has a tile mode (defined by the world).
bool tile_valid(int x, int y);
// The walkable flag of the tile's mode: 1 floor, 0 wall, -1 no such mode
// (defined by the world).
int tile_walk_class(int x, int y);
// Damages the breakable entity on tile (x, y), firing it once it breaks
// (defined by the world).
void breakable_damage(int x, int y, int damage);
// One entity of the map.
struct EntityFacts {
    int typ = 0;
    int x = 0, y = 0;
    std::shared_ptr<Tres> res;
};
// The entities in list order, and how many the map created (defined by the
// world).
std::vector<EntityFacts> entities_facts();
int64_t entities_created();
// An entity type's name, none for an unknown type (defined by the world).
std::optional<String> entity_type_name(int typ);
// Fires every entity of that name; the walk survives entities leaving the
// list while they fire (defined by the world).
void entities_trigger_named(const String& name);
// Fires the first entity on tile (x, y), when there is one (defined by the
// world).
void entity_trigger_at(int x, int y);
// The map cycle without repeats: the maps a vote may name (defined by the
// world).
const std::vector<String>& map_cycle_unique();

// ---- the network ----

// Starts hosting the map named by slot 0 of `sv_map` (defined by the network).
void game_start_server();
// Client: starts joining the server in e_server_ip / e_server_port (defined
// by the network).
void game_join(int delay);
// Sets e_server_ip and e_server_port from "host" or "host:port" (defined by
// the network).
void game_net_serverdata(const String& address);
// Client: the address and port of the server joined last; address 0 for none
// (defined by the network).
int32_t joined_server_ip();
int joined_server_port();
// Client: whether the competitive game mode forbids a join on the player's
// own word (`retry`, `reconnect`, `connect`): the server joined last marked
// the session as competitive, and this is not the competitive server list's
// own join (defined by the network).
bool competitive_forbids_join();
// Client: the game password of the server being joined (defined by the
// network).
void server_password_set(const String& password);
// Client: the server a running client moves to after `connect`, and its
// password (defined by the network).
void server_connect_later(const String& address, const String& password);
// The connection to the server this client joined, made when needed
// (defined by the network).
std::shared_ptr<Tudp_con> server_connection();
// A player leaves the game: the reason code, whether this process decided
// it, and the reason's text (defined by the network).
void game_leave(int id, int reason, int local, const String& text);
// Client: the `rcon` console command's message to the joined server (its
// connection made when needed); the command checks password and state
// (defined by the network).
void rcon_send_command(const String& command);
// Forgets every address's failed remote-control attempts (defined by the
// network).
void rcon_forget_fails();
// Client: forgets that the server confirmed the remote-control password
// (defined by the network).
void rcon_login_reset();

// ---- the online network ----

// The online-network state the `korb_info` listing shows (defined by the
// network).
struct KorbStatus {
    String host;
    int32_t ip = 0;
    int port = 0;
    String newsstamp;
    int needupdate = 0;
    String needupdateto;
    int server_mode = 0, server_update = 0;
    int user_mode = 0, user_update = 0;
    String uname;
    int uid = 0;
};
KorbStatus korb_status();
// Sends a ping to the master, stamped with the milliseconds since start
// (defined by the network).
void korb_send_ping();
// Lists this server on the master at once, when the game socket is open
// (defined by the network).
void korb_server_now();
// Asks the master for the address this process is seen from, or a player
// name for an account id (defined by the network).
void korb_checkip(const String& host);
void korb_getname(const String& id);
// The stored login changed: logged out, the next account step logs in
// (defined by the network).
void korb_login_reset();

// ---- scripts ----

// True while a console command that map code gave (`parse`) runs (defined by
// the script host).
bool lua_map_code_running();
// Whether map code may run the console word (any letter case) (defined by the
// script host).
bool lua_map_word_allowed(StringView word);
// Runs a script file in the server's state: loaded (via the file layer, so a
// name is also found in another letter case) and called protected without
// message handler. A failure prints "LUA ERROR: " + the message. Returns true
// when the file loaded and ran without error. Nothing without a state
// (defined by the script host).
bool lua_run_file(StringView path);
// The console command `lua`: compiles the text and runs it protected with
// `nargs` arguments from the stack. A compile or run error prints
// "LUA ERROR: " + the message. Only while this process hosts a game. The
// stack is left as it was before the arguments (defined by the script host).
void lua_pcmd(const String& text, int nargs = 0, int nresults = -1);
// Sets `lua_activehooks` to 0, empties the hooks and the script timers,
// closes the state and, while this process hosts a game (`e_server` 1), makes
// a new one with the whole script interface, `_ZentrikVERSION` and the
// extended `package.path`. Safe to call from inside a running script (a
// script that runs "luareset" or changes the map): the old state then stays
// open until the running call has returned and is closed at the next frame
// (defined by the script host).
void lua_reset();
// Adds one bot (team 0 the smaller team, 1 T, 2 CT; "" for a generated
// name): 1 when added, 0 when refused. On a client it asks the joined server
// (defined by the script host's bots).
int bot_add(int team, const String& name);
// Removes one bot of any team (0), of team 1 (1), of team 2 or 3 (2), or
// every bot (below 0) (defined by the script host's bots).
void bot_remove(int kind);
// Kills every living bot in a team (defined by the script host's bots).
void bot_killall();
// The bots' freeze flag, and setting it (defined by the script host's bots).
int bots_freeze();
void bots_set_freeze(int value);
// The team bots join, as the `bot_jointeam` setting gives it (defined by the
// script host's bots).
void bots_set_join_team(int team);

// ---- client screens ----

// Raises the local screen's flash to at least that intensity, 0..1 (defined
// by the client screens).
void flash_at_least(float intensity);
// The local view's shake: 0 stops it, a stronger one replaces it, at most
// 1000 (defined by the client screens).
void shake_view(int power);
// Switches the local player's night vision, or turns it off (defined by the
// client screens).
void nightvision_toggle();
void nightvision_off();
// Switches the spectator view between free and following (defined by the
// client screens).
void hud_specmode_toggle();
// Opens the client's chat input: 1 for everybody, 2 for the team (defined by
// the client screens).
void chat_input_open(int kind);
// Closes the weapon slot the HUD shows (defined by the client screens).
void hud_slot_reset();
// The automatic purchase list, one item per entry; a non-empty list arms it
// (defined by the client screens).
void hud_autobuy_set(std::vector<String> items);
// A notice line on the HUD for that many seconds, in that colour (defined by
// the client screens).
void hud_notice(StringView text, int r, int g, int b, int seconds);
// Shows the current votes in the HUD's vote menu (defined by the client
// screens).
void hud_vote_screen_update();
// The console words that open in-game pages. None acts without a game; those
// that need a living local player do nothing in the dedicated server
// (defined by the client screens).
void hud_cmd_chooseteam();
void hud_cmd_buy(int page);
void hud_cmd_radio(int page);
void hud_cmd_votemenu();
// The bot page, for the host or a client logged in to remote control
// (defined by the client screens).
void hud_cmd_bots();
// Opens the server information window, or closes it when it is open
// (defined by the client screens).
void hud_cmd_serverinfo();
// A watching local player (spectator or dead) follows the next living player
// he may watch, in list order and round, and tells the server (defined by the
// client screens).
void hud_cmd_specplayer();
// Closes every window (defined by the client screens).
void windows_close_all();
// Drops every window and builds the GUI again (defined by the client
// screens).
void gui_reinit();
// Empties the console window's text (defined by the client screens).
void con_clear();
// The `console` word: closes the window when it is shown, else opens it with
// the command line focused (defined by the client screens).
void console_toggle();
// Resets the gamepad's state (defined by the client screens).
void gamepad_reset();
// Binds, rebinds or (with an empty script) unbinds a key by name; an unknown
// name is refused with a red console line (defined by the client screens).
void bind_key(StringView key, StringView script);
// Removes every key binding (defined by the client screens).
void unbind_all();
// The tile blendings the map made on this client (defined by the client
// screens).
int64_t tile_blends();

// ---- client menus ----

// Shows the server browser's filter button as the filter settings say
// (defined by the client menus).
void menu_setfilterbutton();
// Rewrites the sv_map line of the server configuration file (defined by the
// client menus).
void menu_changeserveroptionsmap();
// Stops the menu music (defined by the client menus).
void menu_theme_stop();
// Whether the mod list window is reading the mods' option files (defined by
// the client menus).
bool modlist_reading();

}  // namespace zk
