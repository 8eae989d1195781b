// Arbitrary bodies of message 252 from the joined server, in every join phase
// and at every expected join data step: no crash, no hang, no index out of
// range, no list that grows without bound. No socket is opened.
//
// Input: [phase u8][step u8] and then records of [length u8][body bytes],
// each body handed to the client's join reader as one message after 252.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "client/menus/menus.h"
#include "client/menus/screens.h"
#include "client/menus/windows.h"
#include "console/settings.h"
#include "core/clock.h"
#include "core/state.h"
#include "game/game.h"
#include "game/player.h"
#include "net/net.h"
#include "net/restable.h"
#include "net/transfer.h"
#include "net/udp/udp.h"
#include "objects/dynobject.h"
#include "objects/hostage.h"
#include "objects/item.h"
#include "objects/projectile.h"
#include "objects/weapons.h"
#include "world/customtile.h"
#include "world/mapcycle.h"
#include "world/mapfile.h"
#include "world/tiles.h"

namespace {

zk::ManualClock fuzz_clock(5000);

void ignore_report(const zk::String&) {}

constexpr int kPhases[] = {0, 1, 2, 3, 4, 5, 6, 10};
constexpr int kSteps[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 200};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        zk::set_platform_clock(&fuzz_clock);
        zk::udp_report = ignore_report;
        zk::set_debuglog = 0;
        zk::set_silent = 1;
        zk::set_debug = 1;
        zk::weapons_setup();
        zk::do_setup();
        zk::men_w_l_join = zk::Tgui_joinmen::Create(nullptr);
        return true;
    }();
    (void)ready;
    if (size < 2) return 0;
    zk::clear();
    zk::Tudp_con::list.clear();
    zk::map_cycle_noDouble.clear();
    zk::Trestable::receiveList.clear();
    zk::transfer_client_begin();  // each input is a join of its own
    zk::e_server = 0;
    zk::e_state_set = 0;
    zk::e_server_ip = 0x7F000001;
    zk::e_server_port = 40002;
    auto& js = *zk::men_w_l_join;
    js.menu = kPhases[data[0] % std::size(kPhases)];
    js.joinstep = kSteps[data[1] % std::size(kSteps)];
    js.joinid = 1;
    js.mapname = u"fuzz";
    // A loaded 50 x 50 map, as after the map answer.
    zk::map_name = u"fuzz";
    zk::map_loaderror.clear();
    zk::map_xsize = zk::map_ysize = 49;
    zk::udp_con = zk::Tudp_con::get(0x7F000001, 40002, 1);

    size_t pos = 2;
    while (pos < size) {
        size_t len = data[pos++];
        if (len > size - pos) len = size - pos;
        auto p = std::make_shared<zk::Tudp_p>();
        p->d.assign(data + pos, data + pos + len);
        pos += len;
        zk::udp_p = p;
        zk::udp_con = zk::Tudp_con::get(0x7F000001, 40002, 1);
        zk::menu_net_join();
        if (zk::e_state_set == 2 && js.joinstep == 200) break;  // the game started
        if (zk::Tpl::list.size() > 32) std::abort();
        if (zk::Thostage::list.size() > static_cast<size_t>(zk::kHostageMaxId)) std::abort();
        if (zk::map_cycle_noDouble.size() > 65535) std::abort();
        if (zk::udp_con && zk::udp_con->out.size() > 64) std::abort();
        fuzz_clock.advance(20);
        zk::ms = fuzz_clock.now;
    }
    zk::udp_p.reset();
    zk::udp_con.reset();
    zk::clear();
    zk::Tudp_con::list.clear();
    zk::e_state_set = 0;
    return 0;
}
