// The physics messages 80 to 87 with arbitrary bodies on both sides, and the
// physics block of the join reply, in a small world: a walled map, two
// joined players (the sender alive in a team), a platform, an object glued to
// it, a controller the sender drives, a sliding item and a projectile. The
// server syncs after every message. Nothing crashes or hangs, and the
// physics lists and the queued packets stay bounded.
//
// Input: the first byte picks the side (bit 0: client); then records of
// [reader index][length][body]; index 8 is the join block reader.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "console/settings.h"
#include "core/state.h"
#include "game/modes.h"
#include "game/player.h"
#include "game/round.h"
#include "net/net.h"
#include "net/udp/udp.h"
#include "objects/item.h"
#include "objects/projectile.h"
#include "physics/world/physics_ops.h"
#include "physics/world/physics_sync.h"
#include "world/tiles.h"
#include "driver/game_messages.h"
#include "../tests/testkit/physics_reset.h"

namespace {

using namespace zk;

constexpr int32_t kIp = 0x0100007F;
constexpr uint16_t kPort = 36965;

void setup_world() {
    zk::test::physics_forget_all();
    SmartPhysics::enabled = 1;
    SmartPhysics::Initialize();
    map_create_arrays(16, 12);
    map_xsize = 15;
    map_ysize = 11;
    for (int y = 0; y < 12; ++y) map_mode(0, y) = map_mode(15, y) = 1;
    Tpl::freeall();
    Titem::freeall();
    Tpro::freeall();
    for (int team : {1, 2}) {
        auto p = Tpl::add(1, -1);
        p->team = team;
        p->health = 100;
        p->x = p->y = 80;
        p->tilex = p->tiley = 2;
        p->con = udp_con;
        p->net_mode = 1;
    }
    auto sender = Tpl::get(1);
    sender->ip = kIp;
    sender->port = kPort;
    PhysicsPlatform* k = phys_platform_rectangle(100, 80, 0, 64, 32);
    PhysicsObject* o = phys_object_rectangle(10, 0, 0, 8, 8);
    phys_setparent(o->physId->id, k->physId->id);
    PhysicsController* c = phys_controller(k->physId->id, 0, 80, 80, 20);
    c->playerId = 1;
    PhysicsPlayer::GetByID(1)->controllerId = c->id;
    auto item = Titem::add(-1, 30, 3, 3);
    PhysicsItem::Set(item, 110, 110);
    PhysicsItem::GetByID(item->id)->body->SetLinearVelocity(Vector2(5, 0));
    auto pro = std::make_shared<Tpro>();
    pro->id = 1;
    pro->player = 2;
    Tpro::glist.add(pro);
    PhysicsProjectile::Set(pro, 120, 90);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        map_modes_create();
        e_server_ip = kIp;
        e_server_port = kPort;
        udp_con = Tudp_con::Create(kIp, kPort);
        set_silent = 1;
        set_sv_physics = {1, 1};
        game_phase = 1;
        return true;
    }();
    (void)ready;
    if (size < 1) return 0;
    e_server = data[0] % 2 == 0 ? 1 : 0;
    e_state_set = 2;
    setup_world();
    size_t at = 1;
    size_t records = 0;
    while (at + 2 <= size) {
        const int reader = data[at] % 9;
        const size_t n = data[at + 1];
        fuzzkit::set_packet(data, size, at + 2, n);
        ++ms;
        if (reader == 8) physics_join_receive();
        else game_net_routes[static_cast<size_t>(80 + reader)]();
        if (e_server == 1) physics_sync();
        at += 2 + n;
        ++records;
        if (PhysicsPlatform::list.size() > 256 || PhysicsObject::List.size() > 256 ||
            PhysicsController::List.size() > 256 || PhysicsUniqueID::list.size() > 32 + 3 * 256 + 2 ||
            udp_con->out.size() > 64 + 8 * records)
            std::abort();
    }
    udp_p.reset();
    udp_con->out.clear();
    udp_con->lp.reset();
    Tpl::freeall();
    Titem::freeall();
    Tpro::freeall();
    return 0;
}
