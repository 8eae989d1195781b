// One frame's traffic of 32 joined players through the dispatcher: each
// sends a datagram with a move with aim (71), a shot (7) and a weapon switch
// (9); the flood guards are on and the game rules real (shots, relays to the
// other 31). The time of one iteration is one frame's cost; items are
// messages, so the rate gives the cost per message. The aim is under 5 % of
// a 15 ms frame.
#include <benchmark/benchmark.h>

#include "console/settings.h"
#include "core/clock.h"
#include "core/declared_media.h"
#include "core/frameclock.h"
#include "core/state.h"
#include "game/modes.h"
#include "game/player.h"
#include "net/floodguard.h"
#include "net/net.h"
#include "objects/item.h"
#include "objects/weapons.h"
#include "world/tiles.h"

namespace {

using namespace zk;

ManualClock bench_clock(100000);

void setup_match() {
    static bool once = [] {
        media_declare();
        weapons_create_arrays();
        weapons_setup();
        gmode_setup();
        map_modes_create();
        map_create_arrays(100, 100);
        map_xsize = map_ysize = 99;
        set_platform_clock(&bench_clock);
        e_server = 1;
        e_state_set = 2;
        set_silent = 1;
        game_roundstart = Ttimer::set(0);
        game_phase = 1;
        set_sv_floodprot = 1;
        return true;
    }();
    (void)once;
    Tudp_con::list.clear();
    Tpl::freeall();
    Titem::freeall();
    Tfloodguard::freeall();
    for (int i = 0; i < 32; ++i) {
        auto p = Tpl::add(1, -1);
        p->team = 1 + i % 2;
        p->health = 100;
        p->x = static_cast<float>(100 + (i % 8) * 300);
        p->y = static_cast<float>(100 + (i / 8) * 300);
        p->ip = 0x7F000001;
        p->port = static_cast<uint16_t>(50000 + i);
        p->con = Tudp_con::get(p->ip, p->port, 1);
        p->con->isReliable = 1;
        p->net_mode = 1;
        Titem::give(p->id, 30, -1, -1);
        Titem::give(p->id, 2, -1, -1);
        p->setweapon(30, 0);
    }
}

void BM_HandlersFrame32(benchmark::State& state) {
    setup_match();
    uint16_t seq = 1;
    int frame = 0;
    for (auto _ : state) {
        ms += 15;
        bench_clock.advance(15);
        for (const auto& p : Tpl::list) {
            const uint16_t x = static_cast<uint16_t>(p->x + static_cast<float>(frame % 2));
            const uint8_t typ = frame % 2 ? 30 : 2;
            const int y = static_cast<int>(p->y);
            const uint8_t d[] = {static_cast<uint8_t>(seq & 0xFF), static_cast<uint8_t>(seq >> 8),
                                 7, 3, 9, typ, 255,
                                 71, static_cast<uint8_t>(x & 0xFF), static_cast<uint8_t>(x >> 8),
                                 static_cast<uint8_t>(y & 0xFF), static_cast<uint8_t>(y >> 8), 0x00, 0x40, 128};
            Fudp_receive(d, sizeof(d), p->ip, p->port);
        }
        seq = static_cast<uint16_t>(seq + 2);
        game_net_process();
        ++frame;
        state.PauseTiming();
        for (const auto& c : Tudp_con::list) {
            c->out.clear();
            c->lp.reset();
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 32 * 3);
    if (Tpl::get(1)->c_weaponswitch == 0) state.SkipWithError("the messages were not handled");
    Tpl::freeall();
    Titem::freeall();
    Tudp_con::list.clear();
}
BENCHMARK(BM_HandlersFrame32)->Unit(benchmark::kMicrosecond);

}  // namespace
