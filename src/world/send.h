// The one way game messages reach players: a message is written into the
// open packet of each receiver's connection (or a new one) and leaves with
// the next transport update.
#pragma once

#include <type_traits>

#include "net/udp/udp.h"
#include "world/player.h"

namespace zk {

// Whether the player receives game messages: a connection and `net_mode` 1.
inline bool joined(const Tpl& p) { return p.con && p.net_mode == 1; }

// Writes one message for one player: `write` gets his packet (and, when it
// takes one, the receiving record). `reliable` 1 makes the packet reliable,
// `isnew` 1 opens a new packet; with `joined_only` false any player with a
// connection receives it. Returns whether it was written.
template <class F>
bool send_to(Tpl& p, F&& write, int reliable = 1, int isnew = 0, bool joined_only = true) {
    if (!p.con || (joined_only && p.net_mode != 1)) return false;
    auto packet = p.con->Createpacket(reliable, isnew);
    const int32_t before = packet->size();
    if constexpr (std::is_invocable_v<F, Tudp_p&, Tpl&>) write(*packet, p);
    else write(*packet);
    // Many messages in one frame (a script making a hundred images) must not
    // add up to a packet the transport refuses whole: the message that does
    // not fit leaves in the next packet.
    if (before > 0 && packet->size() > kUdpMaxPayload) p.con->move_into_new_packet(*packet, before, reliable);
    return true;
}

// The same for the player with that id; nothing when there is none.
template <class F>
bool send_to(int id, F&& write, int reliable = 1, int isnew = 0, bool joined_only = true) {
    auto p = Tpl::get(id);
    return p && send_to(*p, write, reliable, isnew, joined_only);
}

// Writes one message for every joined player but `except` (0 leaves nobody
// out), in list order.
template <class F>
void send_joined(F&& write, int reliable = 1, int isnew = 0, int except = 0, bool joined_only = true) {
    for (const auto& p : Tpl::list)
        if (except == 0 || p->id != except) send_to(*p, write, reliable, isnew, joined_only);
}

}  // namespace zk
