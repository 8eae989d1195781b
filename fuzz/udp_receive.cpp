// Arbitrary datagrams from a few peers through the transport's receive path,
// the acknowledgements it sends and the message dispatcher: no crash, no hang,
// and no queue that grows without bound. No socket is opened: what would be
// sent is only counted.
//
// Input: records of [flags u8][length u16][datagram bytes]. Flag bits 0-1 pick
// one of four peers, bit 6 claims a datagram larger than the buffer, bit 7
// lets a second pass (time-outs, ignore list count-down), bit 5 makes this
// process a hosting server, bit 4 makes the record's peer the online
// network's master (its messages take the master branch; a bit-4 record also
// runs the account checks' once-a-second step), bit 2 sends from a second
// address (127.0.0.2), bit 3 puts the record's address on the ignore list.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "console/con.h"
#include "console/settings.h"
#include "core/clock.h"
#include "core/state.h"
#include "game/player.h"
#include "core/constants.h"
#include "client/menus/menus.h"
#include "client/menus/screens.h"
#include "net/korb.h"
#include "net/net.h"
#include "objects/dynobject.h"
#include "world/mapfile.h"
#include "driver/game_messages.h"

namespace {

zk::ManualClock fuzz_clock(5000);

void ignore_report(const zk::String&) {}

void check_bounds() {
    // Datagrams make at most the limit; the player's connection is made here.
    if (static_cast<int64_t>(zk::Tudp_con::list.size()) > zk::udp_s_conLimit + 1) std::abort();
    for (const auto& con : zk::Tudp_con::list) {
        // Reliable packets wait only within 500 ids of the next expected one.
        if (con->in.size() > 1000 + zk::kUdpMaxWaitingUnreliable) std::abort();
        if (con->out.size() > 64) std::abort();
    }
    if (zk::Tkorb_clientname::list.size() > zk::constants::kKorbNamesMax) std::abort();
    if (zk::Tudp_ignore::list.size() > zk::constants::kUdpIgnoreMax) std::abort();
    for (const auto& con : zk::Tudp_con::list) {
        // Every connection is found by its address and port, and after the
        // send no finished packet stands in its queue.
        if (zk::Tudp_con::get(con->ip, con->port, 0) != con) std::abort();
        for (const auto& p : con->out)
            if (p->done >= 2) std::abort();
        if (con->untracked < 0 || con->finished != 0) std::abort();
    }
    if (zk::Tgui_frlist::list.size() > zk::constants::kKorbNamesMax) std::abort();
    for (const auto& con : zk::Tudp_con::list) {
        for (const auto& p : con->in)
            if (p->size() > zk::kUdpMaxPayload) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        zk::set_platform_clock(&fuzz_clock);
        zk::udp_report = ignore_report;
        // The player's connection (fourth peer) is held while hosting.
        zk::udp_con_is_held = [](const zk::Tudp_con& c) {
            return zk::e_server == 1 && c.ip == 0x7F000001 && c.port == 40003;
        };
        zk::set_debuglog = 0;
        zk::set_silent = 1;
        // The tables start-up fills that the message handlers read.
        zk::map_createblank(20, 20, u"none", 0);
        zk::fuzzkit::load_game_tables(0, 0);
        zk::do_setup();
        return true;
    }();
    (void)ready;
    zk::Fudp_close(0);
    zk::Tudp_con::list.clear();
    zk::Tudp_ignore::list.clear();
    zk::Tpl::list.clear();
    zk::udp_s_conLimit = 3;
    zk::e_server = 0;
    zk::korb_ip = 0;
    zk::Tkorb_ureq::list.clear();
    zk::Tkorb_clientname::list.clear();
    zk::Tgui_frlist::list.clear();

    size_t pos = 0;
    while (pos + 3 <= size) {
        uint8_t flags = data[pos];
        size_t len = static_cast<size_t>(data[pos + 1] | (data[pos + 2] << 8));
        pos += 3;
        if (len > size - pos) len = size - pos;
        zk::e_server = (flags & 0x20) ? 1 : 0;
        const int32_t ip = (flags & 0x04) ? 0x7F000002 : 0x7F000001;  // 127.0.0.1 or .2
        uint16_t port = static_cast<uint16_t>(40000 + (flags & 3));
        zk::korb_ip = (flags & 0x10) ? ip : 0;
        zk::korb_port = port;
        if ((flags & 3) == 3 && zk::Tpl::list.empty()) {
            auto pl = std::make_shared<zk::Tpl>();
            pl->id = 1;
            pl->ip = ip;
            pl->port = port;
            pl->con = zk::Tudp_con::get(ip, port, 1);
            zk::Tpl::list.add(pl);
        }
        int claimed = static_cast<int>(len) + ((flags & 0x40) ? zk::kUdpDatagramSize + 1 : 0);
        if (flags & 0x08) zk::Tudp_ignore::add(ip, 0, 2);
        auto held = zk::Tudp_con::get(ip, port, 0);
        if (held && !zk::udp_con_is_held(*held)) held = nullptr;
        const int32_t session = held ? held->sessionid : 0, next = held ? held->in_id : 0;
        zk::Fudp_receive(data + pos, claimed, ip, port);
        // A held connection's session is only reset by the packet next in its sequence.
        if (held && held->sessionid != session && (len < 2 || (data[pos] | (data[pos + 1] << 8)) != next)) std::abort();
        pos += len;

        zk::game_net_process();
        if (flags & 0x10) {
            zk::sec_over = 1;
            zk::Tkorb_ureq::update();
            zk::sec_over = 0;
        }
        fuzz_clock.advance(700);
        zk::Fudp_send(fuzz_clock.now);
        if (flags & 0x80) {
            zk::sec_over = 1;
            zk::game_net_connection_timeouts();
            zk::Tudp_ignore::update(1);
            zk::sec_over = 0;
        }
        check_bounds();
    }
    zk::Tpl::list.clear();
    zk::Tkorb_ureq::list.clear();
    zk::Tudp_con::list.clear();
    zk::korb_ip = 0;
    return 0;
}
