// Console output that leaves over the network: the remote-control reply
// (message 240) and log forwarding (message 243).
#include <algorithm>

#include "console/con.h"
#include "net/net.h"

namespace zk {

void con_send(const String& line) {
    auto c = Tudp_con::get(p_rconip, static_cast<uint16_t>(p_rconport), 1);
    size_t n = std::min<size_t>(line.size(), 400);
    auto p = c->Createpacket_fit(p_rconmode == 1 ? 1 : 0, 5 + 2 * static_cast<int>(n));
    p->wbyte(240);
    p->wbyte(0);
    p->wbyte(3);
    p->wshort(static_cast<uint16_t>(n));
    for (size_t i = 0; i < n; ++i) p->wshort(static_cast<uint16_t>(line[i]));
}

void Tconlog::forward(const String& line) {
    // A line longer than a datagram can carry is cut to what fits.
    size_t n = std::min<size_t>(line.size(), kUdpMaxPayload - 3);
    StringView text = StringView(line).substr(0, n);
    for (const auto& e : list) {
        auto c = Tudp_con::get(e->ip, static_cast<uint16_t>(e->port), 1);
        auto p = c->Createpacket_fit(0, 3 + static_cast<int>(n));
        p->wbyte(243);
        p->wstr(text);
    }
}

String conlog_current_sender_ip() { return udp_con ? udp_dotted(udp_con->ip) : String(); }

}  // namespace zk
