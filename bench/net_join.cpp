// The game state a player receives on joining a full server: 32 players,
// hundreds of lying items, dynamic objects, script images and ground
// projectiles, thousands of entity states and changed tiles, and 100 maps in
// the cycle. Reports the time to write it, the bytes and packets it takes and
// a digest of those bytes (a change in how it is written keeps the digest).
// A frame lasts 1000/65 ms (about 15.4 ms, the frame limiter's minimum); the
// snapshot should take under a tenth of that.
#include <benchmark/benchmark.h>

#include "console/settings.h"
#include "core/state.h"
#include "game/player.h"
#include "net/join.h"
#include "net/udp/udp.h"
#include "objects/dynobject.h"
#include "objects/item.h"
#include "objects/projectile.h"
#include "world/customtile.h"
#include "world/mapcycle.h"
#include "world/mapfile.h"
#include "world/trigger.h"

namespace {

zk::String numbered(const char16_t* prefix, int i) { return zk::String(prefix) + zk::str(int32_t(i)); }

std::shared_ptr<zk::Tudp_con> full_server() {
    zk::e_server = 1;
    zk::set_debuglog = 0;
    zk::map_createblank(200, 200, u"none", 0);
    zk::map_name = u"zk_bench";
    std::shared_ptr<zk::Tudp_con> joiner;
    for (int i = 1; i <= 32; ++i) {
        auto pl = zk::Tpl::add(1, -1);
        pl->name = numbered(u"Player with a long name ", i);
        pl->sprayname = u"sprays/custom_spray.bmp";
        pl->korbname = numbered(u"account_", i * 1000);
        pl->steamname = numbered(u"steam user ", i);
        pl->steamid = 76561198000000000LL + i;
        pl->team = 1 + i % 2;
        pl->x = static_cast<float>(i * 100);
        pl->y = 400;
        pl->ip = 0x7F000001;
        pl->port = 50000 + i;
        pl->con = zk::Tudp_con::get(pl->ip, static_cast<uint16_t>(pl->port), 1);
        pl->net_mode = 1;
        joiner = pl->con;
    }
    for (int i = 0; i < 300; ++i) zk::Titem::add(-1, 1 + i % 90, i % 200, i / 200);
    for (int i = 0; i < 300; ++i) {
        auto o = zk::Tdo::add(-1, 1 + i % 30, (i % 100) * 32, (i / 100) * 32);
        o->player = 1 + i % 32;
        o->team = 1 + i % 2;
    }
    for (int i = 0; i < 200; ++i) {
        auto o = zk::Tdo::add(-1, 40, i * 10, 500);
        o->mode = i % 2 == 0 ? 10 : 1;
        o->path = numbered(u"gfx/scripts/images/sprite_", i) + u".png";
        o->color = {255, 255, 255};
        o->alpha = o->scalex = o->scaley = 1;
        if (i % 2 == 1) zk::Tdoc::add(o, -16, -16, 32, 32);
    }
    for (int i = 0; i < 200; ++i) {
        auto g = zk::Tpro::add(-1, 53 + i % 2, 1 + i % 32);
        g->x = static_cast<float>(i * 8);
        g->y = 640;
        zk::Tpro::list.remove(g);
        zk::Tpro::glist.add(g);
    }
    for (int i = 0; i < 3000; ++i) {
        auto e = std::make_shared<zk::Tee>();
        e->x = i % 200;
        e->y = i / 200;
        e->event = 1 + i % 3;
        zk::Tee::list.add(e);
    }
    for (int i = 0; i < 3000; ++i) zk::Tcustomtile::add(i % 200, i / 200, 1 + i % 7, 0, 255, 255, 255, 0, 0);
    zk::map_cycle_noDouble.clear();
    for (int i = 0; i < 100; ++i) zk::map_cycle_noDouble.push_back(numbered(u"zk_cycle_map_", i));
    return joiner;
}

void BM_JoinSnapshotFullServer(benchmark::State& state) {
    auto con = full_server();
    zk::udp_con = con;
    int64_t bytes = 0, packets = 0;
    for (auto _ : state) {
        con->out.clear();
        con->lp = nullptr;
        zk::join_send_snapshot(con, 32);
        benchmark::DoNotOptimize(con->out.data());
        packets = static_cast<int64_t>(con->out.size());
        bytes = 0;
        for (const auto& p : con->out) bytes += p->size();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["packets"] = static_cast<double>(packets);
    int largest = 0;
    uint32_t digest = 2166136261u;  // FNV-1a over the payloads in order
    for (const auto& p : con->out) {
        largest = std::max(largest, p->size());
        for (uint8_t b : p->d) digest = (digest ^ b) * 16777619u;
    }
    state.counters["bytes_digest"] = static_cast<double>(digest);
    state.counters["largest_packet"] = largest;
    if (largest > zk::kUdpMaxPayload) state.SkipWithError("a packet outgrew the datagram");
    zk::udp_con = nullptr;
    zk::Tpl::list.clear();
    zk::Tudp_con::list.clear();
    zk::e_server = 0;
}
BENCHMARK(BM_JoinSnapshotFullServer)->Unit(benchmark::kMicrosecond);

}  // namespace
