// Arbitrary datagrams through the transport's receive path into the idle
// network step, from an ordinary peer and from the online network's master:
// no crash, no hang, no list that grows without bound. No socket is opened.
//
// Input: records of [flags u8][length u16][datagram bytes]. Flag bits 0-1 pick
// one of four peers (peer 3 is listed in the browser, peer 1 is the server of
// the details window), bit 4 makes the record's peer the master, bit 5 makes
// peer 2 the joined server, bit 7 counts one idle second afterwards.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "client/menus/menus.h"
#include "client/menus/screens.h"
#include "client/menus/windows.h"
#include "console/con.h"
#include "console/settings.h"
#include "core/clock.h"
#include "core/constants.h"
#include "core/state.h"
#include "net/korb.h"
#include "net/net.h"
#include "net/svlist.h"
#include "net/udp/udp.h"

namespace {

zk::ManualClock fuzz_clock(5000);

void ignore_report(const zk::String&) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        zk::set_platform_clock(&fuzz_clock);
        zk::udp_report = ignore_report;
        zk::set_debuglog = 0;
        zk::set_silent = 1;
        zk::set_debug = 1;
        // The browser takes ping and information answers; a LAN search runs.
        zk::men_w_n_list = zk::Tgui_sl::Create(nullptr, 16, 50, 608, 379);
        zk::men_w_sd_plist = zk::Tgui_tb::Create(nullptr, 16, 130, 348, 205);
        zk::men_w_sd_ip = 0x7F000001;
        zk::men_w_sd_port = 40001;
        zk::men_lansearch = 1;
        return true;
    }();
    (void)ready;
    zk::Fudp_close(0);
    zk::Tudp_con::list.clear();
    zk::udp_s_conLimit = 3;
    zk::e_server = 0;
    zk::e_state_set = 0;
    zk::Tkorb_clientname::list.clear();
    zk::Tgui_frlist::list.clear();
    for (auto& list : zk::Tgui_sl::lists) list.clear();
    zk::men_w_sd_plist->clear();
    // Peer 3 is a listed internet server.
    zk::Tsv::addNoCheck(0x7F000001, 40003, zk::Tgui_sl::lists[0], 1);

    const int32_t ip = 0x7F000001;
    size_t pos = 0;
    while (pos + 3 <= size) {
        const uint8_t flags = data[pos];
        size_t len = static_cast<size_t>(data[pos + 1] | (data[pos + 2] << 8));
        pos += 3;
        if (len > size - pos) len = size - pos;
        const auto port = static_cast<uint16_t>(40000 + (flags & 3));
        zk::korb_ip = (flags & 0x10) ? ip : 0;
        zk::korb_port = port;
        zk::e_server_ip = (flags & 0x20) ? ip : 0;
        zk::e_server_port = 40002;
        zk::Fudp_receive(data + pos, static_cast<int>(len), ip, port);
        pos += len;
        zk::menu_net_process();
        fuzz_clock.advance(700);
        zk::Fudp_send(fuzz_clock.now);
        if (flags & 0x80) {
            zk::sec_over = 1;
            zk::menu_net_timeouts();
            zk::sec_over = 0;
        }
        if (static_cast<int64_t>(zk::Tudp_con::list.size()) > zk::udp_s_conLimit + 1) std::abort();
        for (const auto& con : zk::Tudp_con::list)
            if (con->out.size() > 64) std::abort();
        if (zk::Tkorb_clientname::list.size() > zk::constants::kKorbNamesMax) std::abort();
        if (zk::Tgui_frlist::list.size() > zk::constants::kKorbNamesMax) std::abort();
        for (const auto& list : zk::Tgui_sl::lists)
            if (static_cast<int64_t>(list.size()) > zk::Tgui_sl::kListMax) std::abort();
    }
    zk::Tudp_con::list.clear();
    zk::korb_ip = 0;
    zk::e_server_ip = 0;
    return 0;
}
