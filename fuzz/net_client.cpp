// This process as a client joined to a fuzzed server: the server's forms of
// the movement, firing, weapon, life, team and round messages, the client
// data request, the script bind list and the script menu, with
// arbitrary bodies, among a few players (the local one included), carried
// items and ground items, some from the joined server and some from another
// address. Nothing crashes or hangs, and the players, items, projectiles and
// queued packets stay bounded.
//
// Input: records of [id index, bit 7: from another address][length][body].
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "console/settings.h"
#include "core/frameclock.h"
#include "core/media.h"
#include "core/state.h"
#include "game/game.h"
#include "game/modes.h"
#include "game/player.h"
#include "net/net.h"
#include "net/udp/udp.h"
#include "objects/item.h"
#include "objects/projectile.h"
#include "objects/weapons.h"
#include "world/entity.h"
#include "world/tiles.h"

namespace {

constexpr int32_t kIp = 0x0100007F;
constexpr uint16_t kPort = 36963;

constexpr uint8_t kIds[] = {7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 27, 44, 45, 46,
                            47, 50, 56, 57, 60, 61, 64, 68, 69, 70, 71, 72, 226, 39, 32, 67, 53, 224, 235};

void setup_world() {
    using namespace zk;
    map_create_arrays(10, 10);
    map_xsize = map_ysize = 9;
    Tpl::freeall();
    Titem::freeall();
    Tpro::freeall();
    for (int team : {1, 2, 0}) {
        auto p = Tpl::add(1, -1);
        p->team = team;
        p->health = team ? 100 : 0;
        p->x = p->y = static_cast<float>(48 + 32 * p->id);
    }
    e_player = Tpl::get(1);
    Titem::give(1, 30, 90, 30);
    Titem::give(1, 51, 0, 1);
    Titem::give(2, 2, 12, 24);
    e_player->setweapon(30, 0);
    game_spawnitem(32, 3, 3, 0, 0, -1, -1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zk;
    static std::shared_ptr<Tudp_con> server, stranger;
    static bool ready = [] {
        media_declare();
        weapons_create_arrays();
        weapons_setup();
        gmode_setup();
        entity_types_setup();
        map_modes_create();
        e_server_ip = kIp;
        e_server_port = kPort;
        server = Tudp_con::Create(kIp, kPort);
        stranger = Tudp_con::Create(kIp, kPort + 1);
        set_silent = 1;
        return true;
    }();
    (void)ready;
    e_server = 0;
    e_state_set = 2;
    setup_world();
    size_t at = 0, records = 0;
    while (at + 2 <= size) {
        const uint8_t id = kIds[(data[at] & 0x7F) % sizeof(kIds)];
        udp_con = (data[at] & 0x80) ? stranger : server;
        const size_t n = data[at + 1] % 40;
        udp_p = Tudp_p::Create();
        for (size_t i = at + 2; i < at + 2 + n && i < size; ++i) udp_p->d.push_back(data[i]);
        // A handler reads as one message of a datagram: only its result and
        // the read position matter, never more than the body.
        const int result = game_net_routes[id]();
        if (result < 0 || result > 5) std::abort();
        at += 2 + n;
        ++records;
        if (Tpl::list.size() > 3 || Titem::list.size() > 16 + 2 * records || Tpro::list.size() > 2 * 255) std::abort();
        if (server->out.size() > 4 * records + 8) std::abort();
    }
    udp_p.reset();
    udp_con.reset();
    server->out.clear();
    server->lp.reset();
    e_player.reset();
    Tpl::freeall();
    Titem::freeall();
    Tpro::freeall();
    return 0;
}
