// What the game rules need from the folders above them. The game step calls
// these instead of including the network, the scripts, the physics world or
// the client screens; each is defined by the folder named in its comment.
// The plain state those folders share with the game is in game/session.h.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/text.h"
#include "world/mapreset.h"  // Tpf

namespace zk {

struct TLightSource;
struct Tpl;

// ---- the network ----

// Client: one output line of a remote command the server ran: the console,
// the remote-control window and the player-list reader see it (defined by
// the network).
void rcon_remote_line(const String& line);

// A player leaves the game: the reason code, whether this process decided
// it, and the reason's text (defined by the network).
void game_leave(int id, int reason, int local, const String& text);
// While this process leaves: ends the leave once no player keeps a
// connection, or after five seconds (defined by the network).
void game_leave_check();
// Client: starts joining the server in e_server_ip / e_server_port (defined
// by the network).
void game_join(int delay);
// Starts hosting the map named by slot 0 of `sv_map` (defined by the network).
void game_start_server();
// The ban list's part of the game step, on every full second: the temporary
// bans on every third, the file's change test on every fifth (defined by the
// network).
void ban_second(int second_counter);
// One-minute bans of an address and, when not 0, of an account id (defined
// by the network).
void ban_briefly(int32_t ip, int64_t account);
// The per-frame transfer step of a hosting server: join files, the spray
// relay and the script file transfers, each in 100 ms steps (defined by the
// network).
void transfer_server_update();
// Forgets a client's pending leaderboard row requests (defined by the network).
void leaderboard_requests_clear();
// Forgets the server information a client was shown (defined by the network).
void serverinfo_clear();
// Client: forgets the resource paths received while joining, so that the
// next server's numbering starts from its own list (defined by the network).
void restable_reset();
// What a client does with its server's sound, console and server-information
// messages: kind 10 plays a server sound ("path;volume"), 11 stops one, 31 is
// a console line, 50 starts ("1") or ends ("2") the server-information page
// and 51 is one line of it (defined by the network).
void client_server_message(int kind, const String& text);
// Drops the voice receive slots and every file and spray transfer (defined
// by the network).
void transfers_clear();

// ---- the scripts ----

// The bot script's `ai_onspawn` for a bot; false when the call failed and
// froze the bots (defined by the scripts).
bool bot_call_onspawn(int id);
// The bot script's `ai_hear_radio`: a player's radio message (defined by the
// scripts).
void bot_call_hear_radio(int id, int radio);
// The bot script's `ai_hear_chat`: a player's chat line, `team` 1 for team
// chat (defined by the scripts).
void bot_call_hear_chat(int id, const String& text, int team);
// Runs every held script line through `parse` in order and empties the
// buffer (defined by the scripts).
void lua_runpostparse();
// A path from start to goal whose cost stays within `bound`, without
// teleporters, randomness or expansion limit; none when there is none
// (defined by the scripts' path search).
std::optional<std::vector<Tpf>> pf_short(int x1, int y1, int x2, int y2, int bound);
// Drops every script timer (defined by the scripts).
void script_timers_clear();
// Drops the scripts' HTTP requests, key binds, file offers and the files
// known to be held (defined by the scripts).
void script_requests_clear();

// ---- the physics world ----

// The enable rule, then one physics frame when enabled: once in the frame
// loop and once in the game step (defined by the physics world).
void physics_update();
// The per-frame synchronisation of player states while the world is on
// (defined by the physics world).
void physics_sync();
// Whether the world may be touched: enabled and built (defined by the
// physics world).
bool physics_running();
// The round reset of the world; nothing while disabled (defined by the
// physics world).
void physics_start_round();
// Puts a player's body at a place, and pushes it (defined by the physics
// world).
void physics_player_set_position(int id, int x, int y);
void physics_player_set_force(int id, float fx, float fy);
// Reads the local player's input into the controllers (defined by the
// physics world).
void physics_controllers_update_input();
// The local player's use key on the controller he stands in (defined by the
// physics world).
void physics_controller_use(int player_id);
// Pushes and spins the item and projectile bodies within the radius (on the
// server, while the world runs; defined by the physics world).
void CreatePhysicsExplosion(float x, float y, float power, float radius);
// 1 when a line between two points crosses an object body (defined by the
// physics world).
int physics_line_collides_objects(float x1, float y1, float x2, float y2);

// ---- the client screens ----

// The client's talk keys and voice recording, once per game step (defined
// by the client's interface).
void game_microphone();
// Client with voice chat in force: asks the server to mute (1) or unmute (0)
// player id for this client (defined by the client's interface).
void game_voice_setmute(int id, int mute);
// Clears the frame's mouse and key input (buttons, keys, wheel, typed
// character) so that a click taken by one widget reaches no other (defined
// by the client's interface).
void gui_flushinput();
// Closes every interface window (defined by the client's interface).
void gui_windows_close_all();
// Redraws the vote screen of the HUD menu (defined by the client's interface).
void hud_vote_screen_update();
// Ends the client's automatic buying (defined by the client's interface).
void hud_autobuy_stop();
// One line of the client's automatic buying per frame for a player of that
// team; the buying ends when no line is left (defined by the client's
// interface).
void hud_autobuy_step(int team);
// Puts the client's view on the player (defined by the client's interface).
void hud_camera_follow(const Tpl& player);
// Moves the view of a dead or spectating local player by the spectator mode
// in force: parked far off, following a player, or flying freely (defined by
// the client's interface).
void hud_spectator_camera();
// Whether the client's context menu is open (defined by the client's
// interface).
bool hud_contextmenu_open();
// Shows that page of the in-game menu, opening its window when `open` is 1
// (defined by the client's interface).
void hud_menu_page(int page, int open);
// Takes the configured screen size as the size the client draws at
// (defined by the client's interface).
void gui_screen_size_apply();
// Opens the selection menu of the local player's own supply (type 9 or 15)
// standing on that tile (defined by the client's interface).
void hud_supply_menu(int type, int tx, int ty);
// The local player's building tool: its secondary function (1) switches the
// build mode, and leaving the mode where a building may stand opens the
// building page; its strike (0) ends the mode (defined by the client's
// interface).
void hud_build_tool(const Tpl& player, int secondary);
// The client's primary mouse button: whether it is held, and its click
// input of this frame (defined by the client's interface).
int gui_mouse_primary_down();
int gui_mouse_primary_clicks();
// Closes the local player's weapon-selection menu (the slot and sub-slot
// chosen with the slot keys) when it is open; whether it was (defined by the
// client's interface).
bool hud_weapon_menu_close();
// The state of the key bound to a command in this frame: 0 up, 1 pressed
// now, 2 held (defined by the client's interface).
int bound_key_state(StringView command);
// Switches a light source off (defined by the client's interface).
void light_switch_off(TLightSource& light);
// Whether this client's graphics run the light engine (defined by the
// client's menus).
bool light_engine_available();
// Drops the lightning and the muzzle flashes (defined by the client's
// interface).
void gui_effects_clear();
// Rewrites the sv_map line of the server configuration file (defined by the
// client's menus).
void menu_changeserveroptionsmap();

}  // namespace zk
