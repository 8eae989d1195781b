// Starting a server game, joining a server and leaving a game.
#pragma once

#include <cstdint>

#include "console/above.h"
#include "core/netaddr.h"
#include "core/text.h"
#include "game/above.h"
#include "game/session.h"

namespace zk {

// Start state of the hosted game (its name, `e_server_name`, is in
// game/session.h).
// The join nonce of this map start and of the previous one.
inline String sec_clientverification, sec_clientverification_old;
// SHA-256 of the map file, "" when it is missing.
inline String map_checksum;
// The spread seed of this map start, 1..99999.
inline int32_t set_random = 0;
// Client: 1 to ask for the competitive join stage.
inline int e_competitive_join = 0;
// Client: 1 once the server being joined answered with the competitive
// challenge; every join starts the session without it.
inline int e_competitive = 0;

// Online-network counters the server start sets so that the server announces
// itself to the master on the next one-second step.
inline int korb_user_update = 0, korb_server_update = 0, korb_server_mode = 0;

// The leave and map-change flags (`e_leave`, `e_changemap_starting`) are in
// game/session.h.

// Starting a hosted game (`game_start_server`) and joining a server
// (`game_join`) are declared in the contracts of the console and the game.
// Client: enters a joined server's game once the join handshake finished.
void game_start_client();
// Client: the game password of the server being joined.
inline String e_server_pw;
// Client: 1 once its game has ended for good: its join was refused or given
// up, or the server ended its game (a kick, a ban, the server's shutdown). A
// map change is no such end. The next join sets it back to 0.
inline int e_client_game_ended = 0;
// Client: the server a running client moves to after `connect`, and its password.
inline String e_server_connect_address, e_server_connect_pw;
// Setting e_server_ip and e_server_port from "host" or "host:port"
// (`game_net_serverdata`) is declared in console/above.h.
void net_join_showUserInfo(const String& name, int32_t ip, int port, int32_t korbid, int64_t steamid,
                           const String& steamname);
// A random text of n digits and ASCII letters.
String makeJoinNonce(int n);
// The game mode a map name asks for (its text before the first "_"), or -1
// when the name gives none.
int autogamemode_for(const String& map);

// Leaving: see leave.cpp (`game_leave` in the contracts of the console and the
// game, `game_leave_check` in game/above.h).
int n253_leave();
void game_leave_reconnect();
// Before the process ends: sends what the leave wrote and waits a short,
// bounded time for the reliable part to be acknowledged.
void game_leave_deliver();
// The label a client prints for a leave reason.
String leave_reason_label(int reason, const String& text);

}  // namespace zk
