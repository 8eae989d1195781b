/*
 * Answers the server-browser messages 250 and 251 on the server and sends the client's LAN search.
 * An information request passes its address's own guards, then the caps shared by all, and then
 * its answer is measured against what may still be sent to that address. A refusal at one of these
 * points is silent: the handler returns kNetOk and nothing is sent. The LAN marker links the two
 * halves, since lan_findservers puts it into its request and write_info turns it into a flag bit.
 */
#include "net/browser.h"

#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "console/settings.h"
#include "core/netaddr.h"
#include "core/state.h"
#include "core/transfer.h"
#include "game/player.h"
#include "net/above.h"
#include "net/floodguard.h"
#include "net/handlers.h"
#include "net/net.h"
#include "net/udp/udp.h"

namespace zk {

namespace {

// An answer is written only when the address's ledger holds room for it (the
// datagram's two id bytes counted with the message), or, for a browser's
// information (kind 0) or player list (kind 1), when the browser allowance
// grants it; the transport spends it.
bool may_answer(int64_t bytes, int kind = -1) {
    // The browser allowance is asked only when the ledger has no room, so an answer that fits does
    // not draw on it.
    return Tsendledger::fits(udp_con->ip, bytes + 2) || Tsendledger::browser_allowance(udp_con->ip, kind, bytes + 2);
}

// The order of the writes is the wire format. The game mode byte is sent only when it is not 0,
// and flag bit 32 tells the reader whether to expect it, so both tests must stay the same.
void write_info(Tudp_p& p, int mode, uint16_t marker) {
    int flags = 0;
    if (!set_sv_password[1].empty()) flags |= 1;
    if (set_sv_korbonly[1] == 1) flags |= 2;
    if (set_sv_fow[1] > 0) flags |= 4;
    if (set_sv_ff[1] == 1) flags |= 8;
    if (marker == kLanMarker) flags |= 16;
    if (set_sv_gamemode[1] != 0) flags |= 32;
    if (lua_enabled()) flags |= 64;
    if (set_sv_forcelight[1] != 0) flags |= 128;
    const int bots = bot_count(0, 0);
    int more = 0;
    if (set_sv_recoil[1] > 0) more |= 1;
    if (set_sv_offscreendamage[1] > 0) more |= 2;
    if (!e_server_files.empty()) more |= 4;
    p.wbyte(251);
    p.wbyte(static_cast<uint8_t>(mode));
    p.wbyte(static_cast<uint8_t>(flags));
    p.wsstr(set_sv_name[1]);
    p.wsstr(set_sv_map[1]);
    p.wbyte(static_cast<uint8_t>(Tpl::list.size()));
    p.wbyte(static_cast<uint8_t>(set_sv_maxplayers[1]));
    if (set_sv_gamemode[1] != 0) p.wbyte(set_sv_gamemode[1]);
    p.wbyte(static_cast<uint8_t>(bots));
    p.wbyte(static_cast<uint8_t>(more));
}

// Mode 4 sends bare names; mode 5 puts the id before each name and the team, score and deaths
// after it. The echoed mode therefore decides how the list has to be read.
void write_players(Tudp_p& p, int mode) {
    p.wbyte(251);
    p.wbyte(static_cast<uint8_t>(mode));
    p.wbyte(static_cast<uint8_t>(Tpl::list.size()));
    for (const auto& pl : Tpl::list) {
        if (mode == 5) p.wbyte(static_cast<uint8_t>(pl->id));
        p.wsstr(pl->name);
        if (mode == 5) {
            p.wbyte(static_cast<uint8_t>(pl->team));
            p.wint(pl->score);
            p.wint(pl->deaths);
        }
    }
}

// Writes the answer into the sender's open unreliable packet when the ledger
// allows it; the answer is built aside first to know its size.
template <class Writer>
void answer(Writer write, int kind = -1) {
    Tudp_p scratch;
    write(scratch);
    // An answer without room is dropped whole, not shortened, and no packet is opened for it.
    if (!may_answer(scratch.size(), kind)) return;
    auto p = udp_con->Createpacket_fit(0, scratch.size());
    p->d.insert(p->d.end(), scratch.d.begin(), scratch.d.end());
}

}  // namespace

int n250_ping() {
    if (e_server != 1) return kNetWrongSide;
    if (udp_p->avail() < 4) return kNetMalformed;
    // Read before the guards, so that a refused ping still leaves the next message of the datagram
    // in place.
    int32_t value = udp_p->rint();
    const int32_t ip = udp_con->ip;
    if (set_sv_floodprot == 1 && !Tfloodguard::guard(ip, 250, 30, 10000, false)) return kNetOk;
    // 5 is the id byte plus the four bytes of the echoed value; may_answer adds the datagram's
    // two, which makes 7.
    if (!may_answer(5)) return kNetOk;
    auto p = udp_con->Createpacket(0, 1);
    p->wbyte(250);
    p->wint(value);
    udp_con->sendnow(p);
    return kNetOk;
}

int n251_info() {
    if (e_server != 1) return kNetWrongSide;
    if (udp_p->avail() < 1) return kNetMalformed;
    const int mode = udp_p->rbyte();
    const int32_t ip = udp_con->ip;
    if (mode < 1 || mode > 5) return kNetNoHandler;
    // Each address's own guards come before the caps for all, so that a
    // flooding address spends only its own allowance. None of these requests
    // proves its sender's address: a flood of them costs answers only.
    const bool first = TSimpleProt::first_lately(ip);
    switch (mode) {
        case 1:
        case 2: {
            ++TSimpleProt::InfoReq;
            // The marker is optional: without two more bytes it is 0 and the answer's LAN bit
            // stays clear.
            uint16_t marker = udp_p->avail() >= 2 ? udp_p->rshort() : 0;
            if (set_sv_floodprot == 1 && !Tfloodguard::guard(ip, 251, 60, 60000, false)) return kNetOk;
            if (!Tnamedguard::guard(u"inforeq", ip, 500, 5, false)) return kNetOk;
            if (!TSimpleProt::admit(first, false)) return kNetOk;
            answer([&](Tudp_p& p) { write_info(p, mode, marker); }, 0);
            return kNetOk;
        }
        case 3:
            ++TSimpleProt::InfoReq;
            if (set_sv_floodprot == 1 && !Tfloodguard::guard(ip, 251, 60, 60000, false)) return kNetOk;
            if (!Tnamedguard::guard(u"info-additional", ip, 1500, 1, false)) return kNetOk;
            if (!TSimpleProt::admit(first, false)) return kNetOk;
            answer([](Tudp_p& p) {
                p.wbyte(251);
                p.wbyte(3);
            });
            return kNetOk;
        case 4:
        case 5:
            ++TSimpleProt::InfoReqExt;
            if (set_sv_floodprot == 1 && !Tfloodguard::guard(ip, 251, 20, 60000, false)) return kNetOk;
            // The two lists are guarded under separate names, so asking for one does not spend the
            // other's allowance.
            if (!Tnamedguard::guard(mode == 4 ? u"playerlist" : u"playerlist-detailed", ip, 1500, 1, false)) return kNetOk;
            if (!TSimpleProt::admit(first, true)) return kNetOk;
            answer([&](Tudp_p& p) { write_players(p, mode); }, 1);
            return kNetOk;
        default: return kNetNoHandler;
    }
}

std::vector<String> lan_system_addresses() {
    std::vector<String> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return out;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        // An interface may come without an address, so the null test has to stand before the
        // family is read.
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
        out.push_back(ip_to_dotted(static_cast<int32_t>(ntohl(in->sin_addr.s_addr))));
    }
    freeifaddrs(list);
    return out;
}

String lan_broadcast_address(const std::vector<String>& addresses) {
    const String all = u"255.255.255.255";
    if (addresses.empty() || addresses.front() == u"127.0.0.1") return all;
    const String& first = addresses.front();
    int dot = static_cast<int>(first.rfind(u'.'));
    if (dot < 0) return all;
    String candidate = first.substr(0, static_cast<size_t>(dot)) + u".255";
    return dotted_to_ip(candidate) != 0 ? candidate : all;
}

void lan_findservers() {
    if (!sec_over || korb_lanserverlist_mode != 0) return;
    // From 5 the counter steps to 4, 3, 2 and 1 on four full seconds, and the fifth one sends.
    if (korb_lanserverlist_update >= 2) {
        --korb_lanserverlist_update;
        return;
    }
    // Set before the socket test, so without a socket the next try also waits a full round.
    korb_lanserverlist_update = 5;
    if (!udp) return;
    // From now on LAN answers reach the browser's LAN list.
    men_lansearch = 1;
    const String target = lan_broadcast_address(lan_host_addresses ? lan_host_addresses() : lan_system_addresses());
    const auto n = static_cast<uint16_t>(server_time() / 100);
    for (const auto& c : Tudp_con::list) c->reset(n, 0);
    auto c = Tudp_con::get(dotted_to_ip(target), static_cast<uint16_t>(set_menulanscanport), 1);
    auto p = c->Createpacket(0, 1);
    p->wsys(3, n);
    p->wbyte(251);
    p->wbyte(2);
    p->wshort(kLanMarker);
}

}  // namespace zk
