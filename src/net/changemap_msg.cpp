// Message 239, the map change: the server announces a change (1) and each
// client answers once it is ready to leave the map (2).
#include "console/settings.h"
#include "core/state.h"
#include "game/game.h"
#include "net/floodguard.h"
#include "net/handlers.h"
#include "net/net.h"
#include "net/server_start.h"
#include "net/udp/udp.h"

namespace zk {

int n239_changemap() {
    if (e_server == 1) {
        if (udp_p->avail() < 1) return kNetMalformed;
        const int mode = udp_p->rbyte();
        if (mode == 1) return kNetBadSubtype;  // only the server orders a change
        const int pid = udp_con ? game_net_pid(udp_con->ip, udp_con->port) : 0;
        if (pid == 0) return kNetOk;
        if (set_sv_floodprot == 1 && !Tfloodguard::iguard(static_cast<uint8_t>(pid), udp_con->ip, 239, 20, 10000))
            return kNetOk;
        game_changemap(pid, mode, String());
        return kNetOk;
    }
    if (!udp_con || udp_con->ip != e_server_ip || udp_con->port != e_server_port) return kNetBadSender;
    if (udp_p->avail() < 1) return kNetMalformed;
    game_changemap(0, udp_p->rbyte(), String());
    return kNetOk;
}

}  // namespace zk
