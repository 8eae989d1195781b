// Process state the game reads and the folders above it set: the server this
// process joined, the leave and map-change flags, the physics switch, the
// input flags of a client frame and the script lines held back during a
// spawn. It lives here, in the lowest layer that reads it, so that the game
// reaches none of those folders for plain values.
#pragma once

#include <cstdint>
#include <vector>

#include "console/actions.h"
#include "core/text.h"
#include "world/match.h"

namespace zk {

// The server this process joined as a client.
inline int32_t e_server_ip = 0;
inline int e_server_port = 0;
// The name of the server this process hosts, or of the one it joined as the
// client shows it (a renamed server tells its clients).
inline String e_server_name;

// 1 while this process is leaving its game.
inline int e_leave = 0;
// 1 while a completed map change starts the new map.
inline int e_changemap_starting = 0;
// Hosting: the joined players (address and port) of the last map at its
// change, and `ms` when the new map started. The join keeps their places
// for a while and takes each out of the list once it is back.
struct LastMapPlayer {
    int32_t ip = 0;
    uint16_t port = 0;
};
inline std::vector<LastMapPlayer> e_changemap_players;
inline int32_t e_changemap_players_at = 0;

// Until this stamp (`ms`) the local player's secondary function does not
// switch again, so one press of the key is one switch.
inline int32_t in_blockmodeswitch = 0;

// 1 while command lines from scripts are held back (the round start sets it
// around its "spawn" hook walk); the held lines, in order. A line that map
// code gave keeps that mark: it runs later under the same fence as at once.
struct HeldLine {
    String text;
    bool map_code = false;
};
inline int lua_postparse = 0;
inline std::vector<HeldLine> lua_parsebuffer;

}  // namespace zk
