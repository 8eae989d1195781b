// Message 60, flash-bang blindness: a client reports how strongly its own
// player is blinded, the server passes it on to those who watch him.
#include "client/gui/flash.h"
#include "core/state.h"
#include "net/floodguard.h"
#include "net/handlers.h"
#include "net/net.h"
#include "net/udp/udp.h"

namespace zk {

int n060_specflash() {
    if (e_server == 1) {
        const int pid = udp_con ? game_net_pid(udp_con->ip, udp_con->port) : 0;
        if (pid < 1) return kNetBadSender;
        if (udp_p->avail() < 1) return kNetMalformed;
        const int value = udp_p->rbyte();
        // Every report fans out to all watching players, so a sender is held
        // to the rate of the flashlight message.
        if (Tfloodguard::iguard(static_cast<uint8_t>(pid), udp_con->ip, 60, 60, 3000) == 0) return kNetOk;
        game_setflash(pid, value, 1);
        return kNetOk;
    }
    if (!udp_con || udp_con->ip != e_server_ip || udp_con->port != e_server_port) return kNetBadSender;
    if (udp_p->avail() < 2) return kNetMalformed;
    const int id = udp_p->rbyte();
    const int value = udp_p->rbyte();
    game_setflash(id, value, 0);
    return kNetOk;
}

}  // namespace zk
