// Sequences of voice chunks from three joined players, read by the server or
// by a client: no read or write outside the receive buffers, relayed chunks
// that always fit a datagram, and a relay list that only holds what the
// finished clips made.
//
// Input: records of [flags u8][length u16][bytes of one datagram after 225].
// Flag bits 0-1 pick the sending player (3: the joined server, read as a
// client), bits 2-3 the voice-chat setting, bit 4 moves that player to a
// team, bit 5 lets 2100 ms pass, bit 6 runs the end-of-frame relay.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "console/settings.h"
#include "core/clock.h"
#include "core/state.h"
#include "game/player.h"
#include "net/floodguard.h"
#include "net/handlers.h"
#include "net/net.h"
#include "net/voice.h"

namespace {

zk::ManualClock fuzz_clock(5000);

void check_bounds() {
    for (const auto& con : zk::Tudp_con::list)
        for (const auto& p : con->out)
            if (p->size() > zk::kUdpMaxPayload) std::abort();
    for (int t = 0; t <= 32; ++t)
        if (zk::TVoiceChatReiceivePacket::ReceivedBytes[static_cast<size_t>(t)] < 0) std::abort();
    if (zk::TVoiceChatSendPacket::list.size() > 3 * 256) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        zk::set_platform_clock(&fuzz_clock);
        zk::set_silent = 1;
        zk::set_debuglog = 0;
        return true;
    }();
    (void)ready;
    zk::Tudp_con::list.clear();
    zk::Tpl::list.clear();
    zk::Tfloodguard::freeall();
    zk::Tfloodvio::freeall();
    zk::TVoiceChatSendPacket::Clear();
    zk::TVoiceChatReiceivePacket::Reset();
    zk::set_server_voicemute = zk::Array2D<int>(33, 33);
    zk::set_sv_floodprot = 1;
    zk::ms = 100000;

    const int32_t ip = 0x7F000001;
    for (int id = 1; id <= 3; ++id) {
        auto p = zk::Tpl::add(0, id);
        p->name = zk::String(1, u'p');
        p->ip = ip;
        p->port = 40000 + id;
        p->con = zk::Tudp_con::get(ip, static_cast<uint16_t>(p->port), 1);
        p->net_mode = 1;
        p->health = 100;
    }
    zk::e_server_ip = ip;
    zk::e_server_port = 40009;
    auto server = zk::Tudp_con::get(ip, 40009, 1);

    size_t pos = 0;
    while (pos + 3 <= size) {
        const uint8_t flags = data[pos];
        size_t len = data[pos + 1] | (data[pos + 2] << 8);
        pos += 3;
        if (len > size - pos) len = size - pos;
        if (len > zk::kUdpMaxPayload - 1) len = zk::kUdpMaxPayload - 1;
        const int who = flags & 3;
        zk::set_sv_voicechat[1] = static_cast<uint8_t>((flags >> 2) & 3);
        if (who < 3 && (flags & 0x10)) zk::Tpl::get(who + 1)->team = 1 + (flags >> 7);
        if (flags & 0x20) {
            fuzz_clock.advance(2100);
            zk::ms += 2100;
        }
        zk::e_server = who < 3 ? 1 : 0;
        zk::udp_con = who < 3 ? zk::Tpl::get(who + 1)->con : server;
        zk::udp_p = zk::Tudp_p::Create();
        zk::udp_p->d.push_back(225);
        zk::udp_p->d.insert(zk::udp_p->d.end(), data + pos, data + pos + len);
        pos += len;
        // As the dispatcher reads a datagram, for voice pieces only.
        int id = zk::udp_p->rbyte();
        while (id == 225) {
            if (zk::n225_voicechatdata() > 0 || zk::udp_p->avail() <= 0) break;
            id = zk::udp_p->rbyte();
        }
        if (flags & 0x40) zk::TVoiceChatSendPacket_UpdateAll();
        check_bounds();
        fuzz_clock.advance(20);
        zk::ms += 20;
    }
    for (int i = 0; i < 20; ++i) zk::TVoiceChatSendPacket_UpdateAll();
    check_bounds();
    zk::udp_con.reset();
    zk::udp_p.reset();
    zk::Tpl::list.clear();
    zk::Tudp_con::list.clear();
    zk::TVoiceChatSendPacket::Clear();
    zk::e_server = 0;
    zk::e_server_ip = 0;
    zk::e_server_port = 0;
    return 0;
}
