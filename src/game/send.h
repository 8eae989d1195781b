// A client's way to its server; the writers for players are in world/send.h.
#pragma once

#include "game/session.h"
#include "net/udp/udp.h"
#include "world/send.h"

namespace zk {

// A client's message to the server it joined.
template <class F>
void send_server(F&& write, int reliable) {
    if (auto c = Tudp_con::get(e_server_ip, static_cast<uint16_t>(e_server_port), 1)) write(*c->Createpacket(reliable, 0));
}

}  // namespace zk
