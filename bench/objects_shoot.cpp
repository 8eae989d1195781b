// Hit-scan shots among 32 players on an open 100 x 100 floor: one AK-47
// bullet, one shotgun volley of five pellets and one laser beam, each fired
// across the crowd with lag compensation on.
#include <benchmark/benchmark.h>

#include "core/declared_media.h"
#include "core/random_table.h"
#include "core/state.h"
#include "game/modes.h"
#include "game/player.h"
#include "objects/item.h"
#include "objects/shoot.h"
#include "objects/weapons.h"
#include "world/tiles.h"

namespace {

using namespace zk;

std::shared_ptr<Tpl> setup_world(int typ) {
    static bool once = [] {
        media_declare();
        weapons_create_arrays();
        weapons_setup();
        gmode_setup();
        map_modes_create();
        map_create_arrays(100, 100);
        map_xsize = map_ysize = 99;
        e_server = 1;
        TRandom::GenerateSeed(1234);
        return true;
    }();
    (void)once;
    Tpl::freeall();
    Titem::freeall();
    // The shooter at the left edge; 31 others in rows across his line of fire,
    // three of them on it.
    auto shooter = Tpl::add(1, -1);
    shooter->team = 1;
    shooter->health = 100;
    shooter->x = 40;
    shooter->y = 1600;
    shooter->rot = 90;
    shooter->ping = 80;
    Titem::give(shooter->id, typ, -1, -1);
    shooter->setweapon(typ, 0);
    for (int i = 0; i < 31; ++i) {
        auto p = Tpl::add(1, -1);
        p->team = 2;
        p->health = 1000000000;
        p->x = static_cast<float>(200 + (i % 8) * 300);
        p->y = static_cast<float>(1600 + (i / 8 - 1) * 40 + (i % 8 < 3 ? 0 : 17));
        for (int n = 0; n < 12; ++n) Tmn::addPlayerNode(*p);
    }
    return shooter;
}

void BM_AK47Bullet(benchmark::State& state) {
    auto s = setup_world(30);
    for (auto _ : state) Tshoot::Shoot(s.get(), nullptr, s->x, s->y, 90, SHOT_BULLET, -1, -1, 0, 0);
    Tpl::freeall();
}
BENCHMARK(BM_AK47Bullet)->Unit(benchmark::kMicrosecond);

void BM_ShotgunVolley(benchmark::State& state) {
    auto s = setup_world(10);
    for (auto _ : state) {
        s->random = 1;
        for (int o : {0, -5, 5, -9, 9}) s->shoot(SHOT_BULLET, o, -1, -1, 0, 0, 0);
    }
    Tpl::freeall();
}
BENCHMARK(BM_ShotgunVolley)->Unit(benchmark::kMicrosecond);

void BM_LaserBeam(benchmark::State& state) {
    auto s = setup_world(45);
    for (auto _ : state) Tshoot::Shoot(s.get(), nullptr, s->x, s->y, 90, SHOT_LASER, -1, -1, 0, 0);
    Tpl::freeall();
}
BENCHMARK(BM_LaserBeam)->Unit(benchmark::kMicrosecond);

}  // namespace
