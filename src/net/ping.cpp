// Ping, clock ping, ping list and player-joins messages: the server measures
// every player's round trip and clock rate and removes players over the ping
// limit or with a runaway clock; the client answers and stores what the
// server tells it.
#include <algorithm>

#include "console/con.h"
#include "console/parse.h"
#include "console/settings.h"
#include "core/frameclock.h"
#include "core/state.h"
#include "game/game.h"
#include "game/player.h"
#include "net/floodguard.h"
#include "net/handlers.h"
#include "net/net.h"
#include "net/server_start.h"
#include "net/udp/udp.h"

namespace zk {

namespace {

bool from_joined_server() {
    return udp_con && udp_con->ip == e_server_ip && udp_con->port == e_server_port;
}

// The ping limit on the player's ping as it now stands.
void ping_limit(Tpl& p) {
    if (set_sv_pinglimit <= 0) return;
    if (p.ping > set_sv_pinglimit) {
        ++p.net_highping;
        if (p.net_highping > 9 && !p.bot) {
            game_message(0, 1, p.name + u" has been kicked. Ping too high (" + str(int32_t(p.ping)) + u").", 1, 0);
            game_leave(p.id, 10, 1, String());
        }
    } else if (p.net_highping > 0) {
        --p.net_highping;
    }
}

// The client's echo: a new unreliable packet, sent at once.
void echo(uint8_t id, int32_t t, bool with_clock) {
    auto p = udp_con->Createpacket(0, 1);
    p->wbyte(id);
    p->wint(t);
    if (with_clock) p->wint(server_time());
    udp_con->sendnow(p);
}

// Server side of both pings: the sender, the length, the guard; then the
// round trip. Returns the player, or null with the result in `result`.
std::shared_ptr<Tpl> ping_sender(int& result) {
    int pid = udp_con ? game_net_pid(udp_con->ip, udp_con->port) : 0;
    if (pid < 1) {
        result = kNetBadSender;
        return nullptr;
    }
    if (udp_p->avail() < 4) {
        result = kNetMalformed;
        return nullptr;
    }
    result = kNetOk;
    return Tpl::get(pid);
}

}  // namespace

int n249_ping() {
    if (e_server == 1) {
        int result;
        auto p = ping_sender(result);
        if (!p) return result;
        int32_t t = udp_p->rint();
        if (set_sv_floodprot == 1 && !Tfloodguard::iguard(static_cast<uint8_t>(p->id), udp_con->ip, 249, 100, 5000))
            return kNetOk;
        int32_t rtt = ms_difference(server_time(), t);
        if (rtt >= 0 && rtt <= 29999) p->ping = rtt;
        ping_limit(*p);
        return kNetOk;
    }
    if (udp_p->avail() < 4) return kNetMalformed;
    int32_t t = udp_p->rint();
    if (!from_joined_server()) return kNetBadSender;
    echo(249, t, false);
    return kNetOk;
}

int n229_clockping() {
    if (e_server == 1) {
        int result;
        auto p = ping_sender(result);
        if (!p) return result;
        int32_t t = udp_p->rint();
        int32_t c = udp_p->rint();  // 0 when missing
        if (set_sv_floodprot == 1 && !Tfloodguard::iguard(static_cast<uint8_t>(p->id), udp_con->ip, 229, 100, 5000))
            return kNetOk;
        int32_t rtt = ms_difference(server_time(), t);
        if (rtt >= 0 && rtt <= 29999) {
            p->ping = rtt;
            const int32_t previous = p->clock;
            p->clock_diff = ms_difference(c, previous);
            p->clock_ratio = static_cast<float>(p->clock_diff) / 2000.0f;
            p->clock = c;
            // The clock rule judges only answers that were measured: a
            // forged or very late one changes nothing.
            if (previous > 0 && p->clock_ratio > set_sv_anticlock_limit + 1.0f) {
                ++p->clock_highRatio;
                if (set_sv_anticlock > 0 &&
                    p->clock_highRatio > set_sv_anticlock_time[static_cast<size_t>(std::min(set_sv_anticlock, 3))]) {
                    const int id = p->id;
                    parse(u"kick " + str(int32_t(id)) + u" \"Speedhack Detected\"");
                    if (!Tpl::get(id)) return kNetOk;
                }
            } else if (p->clock_highRatio > 0) {
                --p->clock_highRatio;
            }
        }
        ping_limit(*p);
        return kNetOk;
    }
    if (udp_p->avail() < 4) return kNetMalformed;
    int32_t t = udp_p->rint();
    if (!from_joined_server()) return kNetBadSender;
    echo(229, t, true);
    return kNetOk;
}

int n247_pinglist() {
    if (e_server == 1) return kNetWrongSide;
    if (!from_joined_server()) return kNetBadSender;
    if (udp_p->avail() < 2) return kNetMalformed;
    int n = udp_p->rbyte();
    e_server_ticks = udp_p->rbyte();
    e_server_traffic_up = int64_t(udp_p->rshort()) * 8;
    e_server_traffic_down = int64_t(udp_p->rshort()) * 8;
    for (int i = 0; i < n; ++i) {
        if (udp_p->avail() <= 2) return kNetMalformed;
        int id = udp_p->rbyte();
        int ping = udp_p->rshort();
        if (auto p = Tpl::get(id)) p->ping = ping;
    }
    return kNetOk;
}

int n248_playerjoins() {
    if (e_server == 1) return kNetWrongSide;
    if (!from_joined_server()) return kNetBadSender;
    if (udp_p->avail() < 3) return kNetMalformed;
    int id = udp_p->rbyte();
    // Player ids run from 1 to 32: any other names no player record.
    if (id < 1 || id > 32) return kNetMalformed;
    String name = udp_p->rsstr();
    if (udp_p->avail() <= 0) return kNetMalformed;
    String spray = udp_p->rsstr();
    int32_t account = udp_p->avail() >= 4 ? udp_p->rint() : 0;
    String account_name, platform_name;
    int64_t platform_id = 0;
    int flag = 0;
    if (udp_p->avail() > 7) {
        account_name = udp_p->rstr();
        platform_id = udp_p->rlong();
        platform_name = udp_p->rstr();
        flag = udp_p->rbyte();
    }
    game_playerjoins(id, name, spray, account, account_name, platform_id, platform_name, flag);
    return kNetOk;
}

}  // namespace zk
