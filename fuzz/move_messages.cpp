// The movement, aim and spectator messages (10 to 15, 32, 44 to 47, 70 to
// 72) with arbitrary bodies on both sides: a hosting server whose joined,
// living sender stands on a small map with a wall, a deadly tile, a ground
// item and a teleport entity, with tracing and the anti-speeder as the input
// chooses, forwarding to a second joined player after every message; and a
// client applying what its server announces. Nothing crashes or hangs, and
// the players, items and queued packets stay bounded.
//
// Input: the first byte picks the side (bit 0: client), `mp_trace` (bits
// 1-3) and `mp_antispeeder` (bits 4-6); then records of [id index][length]
// [milliseconds to wait][body].
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "console/settings.h"
#include "core/declared_media.h"
#include "core/frameclock.h"
#include "core/state.h"
#include "game/modes.h"
#include "game/player.h"
#include "game/round.h"
#include "net/net.h"
#include "net/udp/udp.h"
#include "objects/item.h"
#include "objects/weapons.h"
#include "world/entity.h"
#include "world/tiles.h"
#include "driver/game_messages.h"

namespace {

constexpr int32_t kIp = 0x0100007F;
constexpr uint16_t kPort = 36964;

void setup_world() {
    using namespace zk;
    map_create_arrays(12, 12);
    map_xsize = map_ysize = 11;
    for (int y = 0; y < 8; ++y) map_mode(5, y) = 1;
    map_mode(2, 9) = 53;
    Te::freeall();
    auto tp = Te::add();
    tp->typ = 70;  // a teleport to (9, 9)
    tp->x = 3;
    tp->y = 3;
    tp->ints[0] = tp->ints[1] = 9;
    map_entity(3, 3) = 1;
    Tpl::freeall();
    Titem::freeall();
    Titem::add(-1, 57, 2, 2);
    for (int team : {1, 2}) {
        auto p = Tpl::add(1, -1);
        p->team = team;
        p->health = 100;
        p->x = p->y = 80;
        p->tilex = p->tiley = 2;
        p->con = udp_con;
        p->net_mode = 1;
    }
    // The sender: player 1 on the connection of the records.
    auto sender = Tpl::get(1);
    sender->ip = kIp;
    sender->port = kPort;
    Tpl::get(2)->specpl = 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zk;
    static bool ready = [] {
        fuzzkit::load_game_tables(kIp, kPort);
        udp_con = Tudp_con::Create(kIp, kPort);
        set_silent = 1;
        game_phase = 1;
        return true;
    }();
    (void)ready;
    if (size < 1) return 0;
    static constexpr uint8_t kIds[] = {10, 11, 12, 13, 14, 15, 32, 44, 45, 46, 47, 70, 71, 72};
    e_server = data[0] % 2 == 0 ? 1 : 0;
    e_state_set = 2;
    set_sv_trace = (data[0] >> 1) % 7;
    set_sv_antispeeder = (data[0] >> 4) % 7;
    setup_world();
    size_t at = 1;
    size_t records = 0;
    while (at + 3 <= size) {
        const uint8_t id = kIds[data[at] % sizeof(kIds)];
        const size_t n = data[at + 1] % 16;
        ms += data[at + 2];
        fuzzkit::set_packet(data, size, at + 3, n);
        game_net_routes[id]();
        if (e_server == 1) game_player_sync_server();
        at += 3 + n;
        ++records;
        if (Tpl::list.size() > 2 || Titem::list.size() > 1 || udp_con->out.size() > 64 + 4 * records) std::abort();
    }
    udp_p.reset();
    udp_con->out.clear();
    udp_con->lp.reset();
    Tpl::freeall();
    Titem::freeall();
    Te::freeall();
    return 0;
}
