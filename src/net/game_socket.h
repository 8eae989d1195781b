// How the last opening of the game socket went, for the server start and the
// program body.
#pragma once

namespace zk {

// Whether the last opening of the game socket could not bind its port (the
// socket then stays open unbound, as a client's may).
inline bool game_net_bind_failed = false;
// Set while the program body starts a dedicated server's first game: a server
// start whose port cannot be bound then ends the program as a failure instead
// of running a game nobody can reach.
inline bool game_net_port_required = false;

}  // namespace zk
