// A client applying arbitrary bodies of the bomb and process message (30),
// effects (48), tiles (62), team scores (64), the background (66) and server
// settings (237) from the server it joined, on a small map with two players:
// nothing crashes, tiles outside the map change nothing and text settings
// stay short texts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "console/settings.h"
#include "core/declared_media.h"
#include "core/state.h"
#include "game/modes.h"
#include "game/player.h"
#include "net/net.h"
#include "net/udp/udp.h"
#include "objects/item.h"
#include "objects/weapons.h"
#include "world/customtile.h"
#include "world/entity.h"
#include "world/tiles.h"
#include "driver/game_messages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zk;
    static bool ready = [] {
        fuzzkit::load_game_tables(0x0100007F, 36963);
        udp_con = Tudp_con::Create(e_server_ip, static_cast<uint16_t>(e_server_port));
        return true;
    }();
    (void)ready;
    static constexpr uint8_t kIds[] = {30, 48, 62, 64, 66, 237, 30, 62};
    e_server = 0;
    map_create_arrays(10, 10);
    map_xsize = map_ysize = 9;
    map_tls_c = 100;
    Tpl::freeall();
    Titem::freeall();
    for (int team : {1, 2}) {
        auto p = Tpl::add(1, -1);
        p->team = team;
        p->health = 100;
        p->x = p->y = 48;
    }
    // Each record: [id index][length][body].
    size_t at = 0;
    while (at + 2 <= size) {
        const uint8_t id = kIds[data[at] % sizeof(kIds)];
        const size_t n = data[at + 1] % 32;
        fuzzkit::set_packet(data, size, at + 2, n);
        game_net_routes[id]();
        at += 2 + n;
    }
    if (set_sv_name[1].size() > 255 || set_sv_buymenu[1].size() > 255) std::abort();
    for (const auto& t : Tcustomtile::list)
        if (t->x > map_xsize || t->y > map_ysize) std::abort();
    udp_p.reset();
    // What the client asked its server in reply is not kept between inputs.
    udp_con->out.clear();
    udp_con->lp.reset();
    Tcustomtile::clear();
    Tpl::freeall();
    Titem::freeall();
    return 0;
}
