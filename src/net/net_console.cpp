// Console output that leaves over the network: the remote-control reply
// (message 240) and log forwarding (message 243).
#include <algorithm>

#include "console/above.h"
#include "console/con.h"
#include "core/clock.h"
#include "core/state.h"
#include "net/korb.h"
#include "net/net.h"
#include "net/server_start.h"

namespace zk {

// The id, two fixed bytes and the length make 5 bytes, and each character takes 2 more, so a line
// cut at 400 characters asks for 805 bytes. Mode 1 replies go out as reliable packets and mode 2
// replies as unreliable ones.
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
    // The view points into the caller's line, so the one cut text serves each address without a
    // copy. The 3 bytes set aside are the id and the two-byte length that wstr writes.
    StringView text = StringView(line).substr(0, n);
    for (const auto& e : list) {
        auto c = Tudp_con::get(e->ip, static_cast<uint16_t>(e->port), 1);
        auto p = c->Createpacket_fit(0, 3 + static_cast<int>(n));
        p->wbyte(243);
        p->wstr(text);
    }
}

// Gives an empty string when no message is being read, since there is no connection then.
String conlog_current_sender_ip() { return udp_con ? udp_dotted(udp_con->ip) : String(); }

KorbStatus korb_status() {
    KorbStatus s;
    s.host = korb_host;
    s.ip = korb_ip;
    s.port = korb_port;
    s.newsstamp = korb_newsstamp;
    s.needupdate = korb_needupdate;
    s.needupdateto = korb_needupdateto;
    s.server_mode = korb_server_mode;
    s.server_update = korb_server_update;
    s.user_mode = korb_user_mode;
    s.user_update = korb_user_update;
    s.uname = korb_uname;
    s.uid = korb_uid;
    return s;
}

void korb_send_ping() {
    // Without a packet from korb_packet nothing is sent. The subtraction is unsigned, so a wrapped
    // millisecond counter still gives the right elapsed time.
    if (auto p = korb_packet()) {
        p->wbyte(10);
        p->wint(static_cast<int32_t>(static_cast<uint32_t>(platform_clock().millisecs()) -
                                     static_cast<uint32_t>(millisecs_start)));
    }
}

std::shared_ptr<Tudp_con> server_connection() {
    return Tudp_con::get(e_server_ip, static_cast<uint16_t>(e_server_port), 1);
}

int32_t joined_server_ip() { return e_server_ip; }
int joined_server_port() { return e_server_port; }

// Only the value 1 in both settings counts: competitive mode blocks joining unless joining is
// allowed explicitly.
bool competitive_forbids_join() { return e_competitive == 1 && e_competitive_join != 1; }

void server_password_set(const String& password) { e_server_pw = password; }

// Only stores the target; nothing connects here.
void server_connect_later(const String& address, const String& password) {
    e_server_connect_address = address;
    e_server_connect_pw = password;
}

void korb_server_now() {
    // The pending update is cleared before the socket check, so it is dropped even when there is
    // no socket to send it with.
    korb_server_update = 0;
    if (udp) korb_server(1);
}

}  // namespace zk
