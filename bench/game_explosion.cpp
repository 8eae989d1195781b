// One covered blast of radius 400 in the middle of a crowded 100 x 100 map:
// 32 players, 1000 dynamic objects and 500 breakable walls spread over the
// 30 x 30 tiles around it, walls with cover on. Every target in reach costs a
// free-line walk.
#include <benchmark/benchmark.h>

#include "console/settings.h"
#include "core/declared_media.h"
#include "core/state.h"
#include "game/game.h"
#include "game/modes.h"
#include "game/player.h"
#include "objects/dynobject.h"
#include "objects/item.h"
#include "objects/weapons.h"
#include "world/entity.h"
#include "world/tiles.h"

namespace {

using namespace zk;

constexpr int kCentre = 50 * 32 + 16;

void setup_world() {
    static bool once = [] {
        media_declare();
        weapons_create_arrays();
        weapons_setup();
        gmode_setup();
        entity_types_setup();
        do_setup();
        map_modes_create();
        map_create_arrays(100, 100);
        map_xsize = map_ysize = 99;
        e_server = 1;
        set_sv_curtailedexplosions = 1;
        return true;
    }();
    (void)once;
    Tpl::freeall();
    Tdo::freeall();
    Te::freeall();
    // Spread over tiles 35..64 in both directions, a fixed pattern.
    auto spot = [](int i, int salt) { return 35 + (i * 7 + salt) % 30; };
    for (int i = 0; i < 500; ++i) {
        auto e = Te::add();
        e->typ = 25;
        e->x = spot(i, 3);
        e->y = spot(i * 13, 11);
        e->ints[1] = 2000000000;
        map_mode(e->x, e->y) = 1;  // the breakable is a wall
        map_entity(e->x, e->y) = 1;
    }
    for (int i = 0; i < 1000; ++i) {
        auto o = Tdo::add(-1, 3, spot(i, 5) * 32, spot(i * 17, 1) * 32);
        o->health = 2000000000;
        o->team = 1;
    }
    for (int i = 0; i < 32; ++i) {
        auto p = Tpl::add(1, -1);
        p->team = 1 + i % 2;
        p->health = p->maxhealth = 2000000000;
        p->x = static_cast<float>(spot(i, 9) * 32 + 16);
        p->y = static_cast<float>(spot(i * 11, 2) * 32 + 16);
    }
}

void BM_CoveredBlast(benchmark::State& state) {
    setup_world();
    for (auto _ : state) game_explosion(kCentre, kCentre, 0, 251, 0, 0, 400, 100);
    Tpl::freeall();
    Tdo::freeall();
    Te::freeall();
}
BENCHMARK(BM_CoveredBlast)->Unit(benchmark::kMicrosecond);

}  // namespace
