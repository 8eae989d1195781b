// One game step with 32 living players on an open 100 x 100 floor, every
// stage not built yet idle: the round clock, the player update with its
// lag-compensation trail, the world tick and the server's periodic work, as
// the frame loop runs them at 65 frames a second.
#include <benchmark/benchmark.h>

#include "console/settings.h"
#include "core/declared_media.h"
#include "core/frameclock.h"
#include "core/state.h"
#include "game/game.h"
#include "game/modes.h"
#include "game/player.h"
#include "objects/item.h"
#include "objects/weapons.h"
#include "world/tiles.h"

namespace {

using namespace zk;

void setup_match() {
    static bool once = [] {
        media_declare();
        weapons_create_arrays();
        weapons_setup();
        gmode_setup();
        map_modes_create();
        map_create_arrays(100, 100);
        map_xsize = map_ysize = 99;
        e_server = 1;
        e_state_set = 2;
        set_silent = 1;
        for (auto* t : {&game_mapstart, &game_roundstart, &game_bombtimer, &game_bombsubtimer, &game_roundend})
            *t = Ttimer::set(0);
        game_bombtimer->time = game_bombsubtimer->time = 0;
        game_phase = 1;
        set_sv_roundtime = {100, 100};
        set_sv_timelimit = {0, 0};
        return true;
    }();
    (void)once;
    Tpl::freeall();
    Titem::freeall();
    for (int i = 0; i < 32; ++i) {
        auto p = Tpl::add(1, -1);
        p->team = 1 + i % 2;
        p->health = 100;
        p->x = static_cast<float>(100 + (i % 8) * 300);
        p->y = static_cast<float>(100 + (i / 8) * 300);
        Titem::give(p->id, 30, -1, -1);
        p->setweapon(30, 0);
    }
}

void BM_GameStep(benchmark::State& state) {
    setup_match();
    int frame = 0;
    for (auto _ : state) {
        ms += 15;
        ++frame;
        t100_over = frame % 7 == 0 ? 1 : 0;
        sec_over = frame % 65 == 0 ? 1 : 0;
        if (sec_over) ++sec_counter;
        game();
    }
    sec_over = t100_over = 0;
    Tpl::freeall();
    Titem::freeall();
}
BENCHMARK(BM_GameStep)->Unit(benchmark::kMicrosecond);

}  // namespace
