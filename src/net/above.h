// What the network needs from the folders above it. Message handlers, the
// online-network client and the server start call these instead of including
// the script host, the physics world or the client screens; each is defined
// by the folder named in its comment. A window the network opens is an event
// raised here and shown by the client.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/text.h"

namespace zk {

class ModScriptHost;
struct ClientData;
struct Tgui;
struct Tsv;
struct Tudp_p;

// ---- the script host ----

// 1 while any script hook is active (defined by the script host).
int lua_enabled();
// Closes the script state and opens a new one with the whole script
// interface (defined by the script host).
void lua_reset();
// Runs the server script, the autorun scripts, `mod_scripts`, the map script
// and the bot script (defined by the script host).
void lua_run_scripts(const std::function<void()>& mod_scripts = {});
// The host the mods' start scripts use (defined by the script host's mods).
ModScriptHost* lua_mod_host();
// The bots of that kind in the game; `living` 1 counts only living ones
// (defined by the script host's bots).
int bot_count(int kind, int living);
// The bots the settings ask for join after 150 frames, unfrozen, on the set
// team (defined by the script host's bots).
void bots_join_at_start();
// A client's report of a script-bound key reaches the "key" hook (defined by
// the script key binds).
void lua_bind_receive(int player, int code, int state);
// Empties the client's list of script-bound keys (defined by the script key
// binds).
void lua_bind_clear();
// Adds a key code to the client's list of script-bound keys (defined by the
// script key binds).
void lua_bind_add(int code);
// Forgets the files scripts sent to that player (defined by the script file
// transfer).
void lua_filetransfer_free(int player);
// Forgets the files scripts sent to every player (defined by the script file
// transfer).
void lua_filetransfer_freeall();
// Empties the cache of files scripts received (defined by the script file
// transfer).
void lua_filetransfer_cacheclear();
// This process's own answer to a client data request (defined by the script
// client data).
ClientData clientdata_local(int mode, const String& parameter);
// Writes the answer body after [53][mode] (defined by the script client data).
void clientdata_write(Tudp_p& p, const ClientData& d);
// Reads an answer body after [53][mode]; false when the message is too short
// (defined by the script client data).
bool clientdata_read(Tudp_p& p, ClientData& d);
// Runs the "clientdata" hook for an answer from a client (defined by the
// script client data).
void clientdata_hook(int player, const ClientData& d);
// Runs the "clientsetting" hook: (player, setting, text1 when not empty,
// text2 when not empty) (defined by the script client data).
void lua_clientsetting(int player, int setting, const String& text1, const String& text2);

// ---- the physics world ----

// Starts the physics world when it is switched on (defined by the physics
// world).
void physics_start_if_enabled();
// Switches the physics world on or off as the `sv_physics` setting says
// (defined by the physics world).
void physics_enable_from_setting();

// ---- the client screens ----

// Stores a player's flash strength and passes it on (defined by the client's
// flash and voice).
void game_setflash(int id, int value, int report);
// Sets up the client's voice chat for a joined server (defined by the
// client's flash and voice).
void game_voice_client_init();
// Answers a script menu: button 1..9 chosen, 0 cancelled (defined by the
// client HUD).
void game_luamenu(int id, const String& title, int button, int local);
// Adds a line to the console text box, dropping the oldest, and scrolls to
// the end (defined by the client's console window).
void con_txt_add(StringView line);
// Clears the frame's mouse and key input (defined by the client GUI).
void gui_flushinput();
// Closes every window (defined by the client GUI).
void gui_close_windows();
// Opens the request dialog: a title, its text lines and one or two buttons
// (label2 empty for one) (defined by the client GUI).
void gui_request(StringView title, const std::vector<String>& lines, StringView label1, StringView label2);
// Loads the server information box from a file (defined by the client HUD).
void hud_serverinfo_load(const String& path);
// Empties the server information box, and adds a line to it (defined by the
// client HUD).
void hud_serverinfo_clear();
void hud_serverinfo_addline(const String& line);
// Selects the text font of that size, 10..100 (defined by the client text).
void font_select(int size);
// The mouse position of the frame (defined by the client input).
void mouse_position(int& x, int& y);
// Lets a random letter of `text` fall from a hovered link within the
// rectangle of window `window` (defined by the client GUI effects).
void gui_link_letter(const std::shared_ptr<Tgui>& window, const String& text, int x, int y, int width, int height);

// ---- the client menus ----

// The news window: emptied, a line added, opened (defined by the client
// menus).
void menu_news_clear();
void menu_news_add(const String& line);
void menu_news_show();
// Shows a help topic in the help window (defined by the client menus).
void menu_helplink(const String& topic);
// The browser's internet list has arrived (defined by the client menus).
void menu_serverlist_arrived();
// The internet list's entry of that server, added while the list has room;
// null when it is full (defined by the client's server browser).
std::shared_ptr<Tsv> internet_list_server(int32_t ip, int port);
// The join screen (defined by the client menus): its join id (0 without
// one); its phase (-1 without one); opened anew over every other window;
// retrying at `time`; the count of files the join downloads; one more file
// started; the progress of the current file; an error page.
int join_screen_id();
int join_screen_phase();
void join_screen_open();
void join_screen_retry(int32_t time);
void join_screen_files(int total);
void join_screen_file_added();
void join_screen_progress(const String& file, const String& progress, float share);
void join_screen_error(int code);
// Adds a line to the open remote-control window (defined by the client
// menus).
void rcon_window_line(const String& line);
// The password typed into the net options page (defined by the client
// menus).
String korb_password_field();
// The friend list (defined by the client menus): a news message of `kind`
// begins; a friend's state; a friend's name.
void friends_news_begin(int kind);
void friend_state(const String& name, int32_t id, int online, int playing, int32_t ip, int port);
void friend_name(const String& name, int32_t id);
// Shows the update window with these lines (defined by the client menus).
void update_window_show(const std::vector<String>& lines);

}  // namespace zk
