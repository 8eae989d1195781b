// The network step and the message dispatcher: the transport pumped once per
// call, the server's periodic pings, every deliverable packet read message by
// message through the routing table, and the connection time-outs. Also the
// opening of the game socket and the player behind an address.
#pragma once

#include <array>
#include <cstdint>

#include "core/text.h"
#include "game/session.h"
#include "net/udp/udp.h"

namespace zk {

// Handler result codes.
constexpr int kNetOk = 0;          // handled (or refused without effect): next message
constexpr int kNetMalformed = 1;   // too short or malformed
constexpr int kNetNoHandler = 2;   // no handler for the id
constexpr int kNetWrongSide = 3;   // a server's message at a server, a client's at a client
constexpr int kNetBadSender = 4;   // unexpected sender
constexpr int kNetBadSubtype = 5;  // a sub-type or setting id the handler does not accept

// A message handler reads its fields from `udp_p`, finds its sender through
// `udp_con` and returns a result code.
using NetHandler = int (*)();
// The routing table: the handler of each message id, null for an id without
// a route (result 2).
extern std::array<NetHandler, 256> game_net_routes;

// The network step: `first` is 1 for the call at the end of a frame, 0 for the
// calls made while the frame waits. Does nothing without a socket.
void game_net(int first);
// Reads every deliverable packet and dispatches its messages (step 3 of the
// network step; it needs no socket).
void game_net_process();
void game_net_connection_timeouts();
// On a hosting server the id of the first player on that address and port, else 0.
int game_net_pid(int32_t ip, int port);
// Opens the game socket, or moves it to another port; prints the outcome.
void game_net_ini(int port);
// Milliseconds since the process started, as pings carry them.
int32_t server_time();
// Whether the game socket is open.
bool udp_is_open();
// The ignore list's once-a-second count-down, for the frame clock.
void Tudp_ignore_update(int n);

// Seconds since the last ping and the last ping list (server).
inline int32_t e_pingtimer = 0, e_pinglisttimer = 0;
// How this process joins the server it joined (0 normal, 1 and 2 the answers
// to the join screen's map question); the server's address is in
// game/session.h.
inline int e_server_joinmode = 0;
// Whether the message being read came from the server this process joined.
inline bool net_from_joined_server() {
    return udp_con && udp_con->ip == e_server_ip && udp_con->port == e_server_port;
}

// Online network: the master's address and port, the flag set for every
// message read from it, and the logged-in account id (0: none).
inline int32_t korb_ip = 0;
inline int korb_port = 36963;
inline int korb_gotmsg = 0;
inline int korb_uid = 0;

// Reads one message from the master (its id byte already read into `id`) and
// gives a result like a handler.
int korb_message(int id);

}  // namespace zk
