// The buy (23), drop (24), collect (25) and projectile (27) messages with
// arbitrary bodies, on both sides: a hosting server whose joined, living
// sender stands in his buy zone with money, a rifle, grenades and a launcher,
// and a client applying what its server announces. Nothing crashes, and the
// ground items, projectiles, flood counters and queued packets stay bounded.
//
// Input: the first byte picks the side (even: server, odd: client), then
// records of [id index][length][body].
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "console/settings.h"
#include "core/declared_media.h"
#include "core/frameclock.h"
#include "core/state.h"
#include "game/modes.h"
#include "game/player.h"
#include "net/floodguard.h"
#include "net/net.h"
#include "net/udp/udp.h"
#include "objects/item.h"
#include "objects/projectile.h"
#include "objects/weapons.h"
#include "world/entity.h"
#include "world/tiles.h"
#include "driver/game_messages.h"

namespace {

constexpr int32_t kIp = 0x0100007F;
constexpr uint16_t kPort = 36963;

void setup_world() {
    using namespace zk;
    map_create_arrays(10, 10);
    map_xsize = map_ysize = 9;
    Te::list.clear();
    auto spawn = Te::add();
    spawn->typ = 0;  // a T spawn point: the buy zone around tile (2, 2)
    spawn->x = spawn->y = 2;
    Tpl::freeall();
    Titem::freeall();
    Tpro::freeall();
    Tfloodguard::freeall();
    for (int team : {1, 2}) {
        auto p = Tpl::add(1, -1);
        p->team = team;
        p->health = 100;
        p->money = 16000;
        p->x = p->y = 80;
    }
    // The sender: player 1 on the connection of the records.
    auto sender = Tpl::get(1);
    sender->ip = kIp;
    sender->port = kPort;
    sender->con = udp_con;
    sender->net_mode = 1;
    Titem::give(1, 30, 90, 30);
    Titem::give(1, 51, 0, 1);
    Titem::give(1, 52, 0, 2);
    Titem::give(1, 47, 2, 1);
    Titem::give(1, 89, 0, 1);
    sender->setweapon(47, 0);
    game_roundstart = Ttimer::set(0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zk;
    static bool ready = [] {
        fuzzkit::load_game_tables(kIp, kPort);
        udp_con = Tudp_con::Create(kIp, kPort);
        set_silent = 1;
        set_sv_floodprot = 1;
        set_sv_buytime = {5.0f, 5.0f};
        return true;
    }();
    (void)ready;
    if (size < 1) return 0;
    static constexpr uint8_t kIds[] = {23, 24, 25, 27};
    e_server = data[0] % 2 == 0 ? 1 : 0;
    e_state_set = 2;
    setup_world();
    size_t at = 1;
    size_t records = 0;
    while (at + 2 <= size) {
        const uint8_t id = kIds[data[at] % sizeof(kIds)];
        const size_t n = data[at + 1] % 24;
        fuzzkit::set_packet(data, size, at + 2, n);
        game_net_routes[id]();
        at += 2 + n;
        ++records;
        // Every ground item came from a record, at most one each (a buy may
        // drop the old weapon); the thrower's projectile ids run out at 255.
        if (Titem::list.size() > 16 + 2 * records || Tpro::list.size() > 2 * 255) std::abort();
        if (Tfloodguard::intcount() > 8 || udp_con->out.size() > 64 + 2 * records) std::abort();
    }
    udp_p.reset();
    udp_con->out.clear();
    udp_con->lp.reset();
    Tpl::freeall();
    Titem::freeall();
    Tpro::freeall();
    game_roundstart = Ttimer::free(game_roundstart);
    return 0;
}
