// The checks every game message handler starts with: who sent it, whether
// the body is long enough, and the sender's flood guard.
#pragma once

#include <cstdint>

#include "net/floodguard.h"
#include "net/net.h"
#include "net/udp/udp.h"

namespace zk {

// The server's checks: the sender is a player's connection and at least
// `need` body bytes follow. Returns the player id, or 0 with `result` set.
inline int server_sender(int need, int& result) {
    const int pid = udp_con ? game_net_pid(udp_con->ip, udp_con->port) : 0;
    if (pid < 1) {
        result = kNetBadSender;
        return 0;
    }
    if (udp_p->avail() < need) {
        result = kNetMalformed;
        return 0;
    }
    result = kNetOk;
    return pid;
}

// The player's flood guard for one message id: `limit` per 3000 ms; false
// refuses the message.
inline bool sender_guard(int pid, uint8_t msg, uint8_t limit) {
    return Tfloodguard::iguard(static_cast<uint8_t>(pid), udp_con->ip, msg, limit, 3000) != 0;
}

// The client's checks: from the server it joined, at least `need` bytes.
inline int client_check(int need) {
    const bool from_server = udp_con && udp_con->ip == e_server_ip && udp_con->port == e_server_port;
    if (!from_server) return kNetBadSender;
    if (udp_p->avail() < need) return kNetMalformed;
    return kNetOk;
}

}  // namespace zk
