// The client's menus, option files and the menu-side network step.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "client/gui/above.h"
#include "client/gui/control_rows.h"
#include "console/above.h"
#include "core/list.h"
#include "core/text.h"
#include "game/above.h"
#include "net/above.h"
#include "world/above.h"  // menu_changeserveroptionsmap

namespace zk {

// Runs the mods' option files, loads the stored login and runs sys/more.cfg.
void menu_loadoptions();
// The rewrite of the sv_map line (`menu_changeserveroptionsmap`) is declared
// in the contracts of the console and the game.
// Runs the server configuration file (client main menu).
void menu_loadserveroptions();
// Writes the whole server configuration file from the create-server dialog
// and applies the dialog's server mod list.
void menu_saveserveroptions();
// Fills the create-server dialog from the settings when it opens (running
// the configuration file first when no game runs) and shows a tab: 0 server,
// 1 map, 2 settings, 3 bots, 4 mods, 5 more settings.
void menu_setserver(int tab);
// The network step while no game runs (run states 0 and 4): every datagram
// of the game socket, from the master or from game servers. With 1 the
// connections' idle seconds are counted too.
void menu_net(int timeouts);
// The dispatch of every deliverable datagram, and the once-a-second idle
// count that frees connections silent for 11 seconds.
void menu_net_process();
void menu_net_timeouts();
// The join screen's timed steps, once per frame (see screens.h).
void menu_join_update();
// The client's half of the join: message 252 from the joined server (the
// message in hand, after its id byte).
int menu_net_join();
// A client that goes in the middle of a join the server admitted tells the
// server the join is cancelled, so that its place is free at once; true when
// it was told (the notice waits in the server's open packet).
bool menu_join_cancel();
// Sets map_checksum for the map the server named: the SHA-256 of the map
// file, "" when it is missing, "tiles-missing" when its tile set is.
void menu_net_join_calculate_map_checksum();

// What the joining client tells and learns of the server besides the
// settings: the platform account (none in this build), the server's platform
// and script flag, and the map name the server gave. (The competitive mark
// of the session, `e_competitive`, is in net/server_start.h.)
inline int steam_OS = 0;
inline String steam_uname;
inline int64_t steam_uid = 0;
// 1 while the platform account is online (never in this build).
inline int steam_uonline = 0;
inline int e_server_os = 0, e_server_lua = 0;
inline String e_server_realmapname;

// ---- online-network windows ----

// The news window (`menu_news_clear`, `menu_news_add`, `menu_news_show`) and
// the help window's topic (`menu_helplink`, a web link changes nothing) are
// declared in net/above.h. The last help topic asked for:
inline String men_helptopic;

// The login-state icons below the menu title, on the row at y (menu scale
// s): the online network's account and the platform account (only while
// the platform client runs). A tooltip names the account; a click on the
// first opens the login-status help, and a logged-in user may force a new
// login there at most once in 250 menu frames.
void menu_korbloginstate(float y, float s);
void menu_steamloginstate(float y, float s);

// The server browser's internet list has arrived (`menu_serverlist_arrived`,
// net/above.h): the browser's own title and a refreshed list.

// ---- client option files ----

// Writes <sys>/controls.cfg and <sys>/config.cfg from the options window,
// stores the account login and writes <sys>/more.cfg.
void menu_saveoptions();
// Reads <sys>/controls.lst into the control rows.
void menu_loadctrl();
// Copies the built-in default controls to sys/controls.cfg and refills the
// options window.
void menu_loadctrldefault();
// Writes <sys>/filters.cfg from the filter window; runs it.
void menu_savefilters();
void menu_loadfilters();
// Fills the filter window from the filter settings and opens it.
void menu_openfiltermenu();
// Reads <sys>/maptypes.lst into the map types and the map-type choice.
void menu_loadmaptypes();
// Fills the options window from the settings when it is closed, then shows
// a tab (0 player .. 5 net, 6 the further options).
void menu_setoptions(int tab);
void menu_updateLanguageSetting();
void menu_updateAudioDriverSetting();

// Map types: name prefixes and their descriptions, in file order.
inline std::vector<String> set_map_prefix, set_map_descr;

}  // namespace zk
