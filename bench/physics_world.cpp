// The game's physics world as the server runs it: one loop pass is two
// physics frames (the frame loop's and the game step's) on a 200 x 200 map
// with walls, 32 living players moving every frame, 300 items and lying
// projectiles, 20 script platforms carrying 4 objects each and a vehicle
// driven by player 1; and the wall pass alone on a 1000 x 1000 map. The
// per-frame replication to 32 joined players follows each loop pass of that
// busy scene, and of the same scene at rest.
#include <benchmark/benchmark.h>

#include <cmath>

#include "console/settings.h"
#include "core/random.h"
#include "core/state.h"
#include "game/player.h"
#include "game/round.h"
#include "objects/item.h"
#include "objects/projectile.h"
#include "net/udp/udp.h"
#include "physics/world/physics_ops.h"
#include "physics/world/physics_sync.h"
#include "physics/world/smartphysics.h"
#include "world/tiles.h"

namespace {

using namespace zk;

// A map of the size with a wall tile on about one tile in eight (never on
// the tiles whose x and y are both multiples of 4, where things are put).
void make_map(int size) {
    map_modes_create();
    map_create_arrays(size, size);
    map_xsize = map_ysize = size - 1;
    SeedRnd(7);
    for (int x = 0; x < size; ++x)
        for (int y = 0; y < size; ++y)
            if ((x % 4 != 0 || y % 4 != 0) && Rand(0, 7) == 0) map_mode(x, y) = 1;
}

float centre(int tile) { return static_cast<float>(tile * 32 + 16); }

void make_world(int size) {
    static bool booted = [] {
        SmartPhysics::Initialize();
        return true;
    }();
    (void)booted;
    make_map(size);
    e_server = 1;
    e_state_set = 0;  // no game: nobody can be killed
    fpsfac = 1.0f;
    set_sv_physics = {1, 1};
    Tpl::freeall();
    Titem::list.clear();
    Tpro::glist.clear();
    const int spots = size / 4;
    for (int i = 0; i < 32; ++i) {
        auto p = Tpl::add(1, -1);
        p->team = 1 + i % 2;
        p->health = 100;
        const int tx = 4 * (1 + (i * 7) % (spots - 2)), ty = 4 * (1 + (i * 13) % (spots - 2));
        p->x = centre(tx);
        p->y = centre(ty);
        p->tilex = tx;
        p->tiley = ty;
        PhysicsPlayer::SetPosition(p->id, static_cast<int>(p->x), static_cast<int>(p->y));
    }
    for (int i = 0; i < 150; ++i) {
        const int tx = 4 * (1 + (i * 11) % (spots - 2)), ty = 4 * (1 + (i * 5) % (spots - 2));
        auto it = std::make_shared<Titem>();
        it->id = i + 1;
        it->typ = 30;
        it->x = tx;
        it->y = ty;
        Titem::list.add(it);
        PhysicsItem::Set(it, centre(tx), centre(ty));
        auto pro = std::make_shared<Tpro>();
        pro->id = i % 100 + 1;
        pro->player = i / 100 + 1;
        pro->typ = 51;
        pro->x = centre(tx) + 8;
        pro->y = centre(ty) + 8;
        Tpro::glist.add(pro);
        PhysicsProjectile::Set(pro, static_cast<int>(pro->x), static_cast<int>(pro->y));
    }
}

// Platforms with glued crates, and a car with four wheels driven by player
// 1 from a seat that reaches everywhere. Made once; later calls find them.
PhysicsController* make_script_things(int size) {
    if (!PhysicsController::List.empty()) return PhysicsController::List.front().get();
    const int spots = size / 4;
    for (int i = 0; i < 20; ++i) {
        const int tx = 4 * (1 + (i * 3) % (spots - 2)), ty = 4 * (1 + (i * 17) % (spots - 2));
        PhysicsPlatform* deck = phys_platform_rectangle(centre(tx), centre(ty), 0.1f * static_cast<float>(i), 96, 64);
        for (int k = 0; k < 4; ++k) {
            PhysicsObject* crate = phys_object_rectangle(-30.0f + 20.0f * static_cast<float>(k), 10, 0, 12, 12);
            phys_setparent(crate->physId->id, deck->physId->id);
        }
        phys_setforce(deck->physId->id, 40.0f * std::cos(static_cast<float>(i)), 40.0f * std::sin(static_cast<float>(i)));
    }
    PhysicsPlatform* car = phys_platform_rectangle(centre(8), centre(8), 0, 170, 60);
    PhysicsController* seat = phys_controller(car->physId->id, PhysicsController::move_vehicle, 0, 0, 100000);
    const float wheels[4][2] = {{-54, 33}, {-54, -33}, {44, 33}, {44, -33}};
    for (int k = 0; k < 4; ++k) {
        PhysicsObject* tire = phys_object_tire(wheels[k][0], wheels[k][1], 0, 24, 8);
        phys_setparent(tire->physId->id, car->physId->id);
        (k < 2 ? seat->vehicle_wheels_front : seat->vehicle_wheels_rear).push_back(tire->physId);
    }
    return seat;
}

// The movement input of one frame: every player walks round a circle, the
// driver of the car steers left and right in turn.
void drive_scene(int frame, PhysicsController& seat) {
    for (const auto& p : Tpl::list) {
        const float a = static_cast<float>(frame + p->id * 40) * 0.02f;
        PhysicsPlayer::SetForce(p->id, std::cos(a), std::sin(a));
    }
    seat.ApplyForce(1, 0, frame % 40 < 20 ? 1 : 0, frame % 40 < 20 ? 0 : 1);
}

void BM_LoopPass(benchmark::State& state) {
    make_world(200);
    PhysicsController* seat = make_script_things(200);
    seat->playerId = 1;
    PhysicsPlayer::GetByID(1)->controllerId = seat->id;
    int frame = 0;
    for (auto _ : state) {
        drive_scene(++frame, *seat);
        physics_update();
        physics_update();
        // The game's own movement keeps the tile positions; here the pass does.
        for (const auto& p : Tpl::list) {
            p->tilex = static_cast<int>(p->x) / 32;
            p->tiley = static_cast<int>(p->y) / 32;
        }
    }
    state.counters["walls"] = static_cast<double>(PhysicsWall::List.size());
    state.counters["bodies"] = static_cast<double>(SmartPhysics::physics->GetBodyList().Count());
    state.counters["platforms"] = static_cast<double>(PhysicsPlatform::list.size());
}
BENCHMARK(BM_LoopPass)->Unit(benchmark::kMicrosecond);

// Every player a joined receiver with a connection of its own.
void join_everyone() {
    uint16_t port = 40000;
    for (const auto& p : Tpl::list) {
        if (!p->con) p->con = Tudp_con::Create(0x7F000001, port);
        ++port;
        p->net_mode = 1;
    }
}

// The bytes the sync wrote for the receivers, forgotten again.
int64_t take_sent() {
    int64_t bytes = 0;
    for (const auto& p : Tpl::list) {
        for (const auto& packet : p->con->out) bytes += packet->size();
        p->con->out.clear();
        p->con->lp.reset();
    }
    return bytes;
}

// The sync alone is timed; the loop pass before it (the busy scene moving,
// or the scene at rest) is not. Bytes per receiver per second at the frame
// loop's top rate of 65 frames.
void sync_bench(benchmark::State& state, bool busy) {
    make_world(200);
    PhysicsController* seat = make_script_things(200);
    seat->playerId = busy ? 1 : 0;
    PhysicsPlayer::GetByID(1)->controllerId = busy ? seat->id : 0;
    join_everyone();
    if (!busy) {
        for (const auto& p : PhysicsPlatform::list) {
            p->body->SetLinearVelocity(Vector2());
            p->body->SetAngularVelocity(0.0f);
        }
        for (int i = 0; i < 400; ++i) physics_update();
    }
    physics_sync();
    take_sent();
    int frame = 0;
    int64_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++frame;
        if (busy) drive_scene(frame, *seat);
        physics_update();
        physics_update();
        bytes += take_sent();
        state.ResumeTiming();
        physics_sync();
    }
    bytes += take_sent();
    const double frames = static_cast<double>(state.iterations());
    state.counters["bytes_per_receiver_per_s"] =
        frames > 0 ? static_cast<double>(bytes) / frames / static_cast<double>(Tpl::list.size()) * 65.0 : 0.0;
}

void BM_SyncBusy(benchmark::State& state) { sync_bench(state, true); }
BENCHMARK(BM_SyncBusy)->Unit(benchmark::kMicrosecond);

void BM_SyncStill(benchmark::State& state) { sync_bench(state, false); }
BENCHMARK(BM_SyncStill)->Unit(benchmark::kMicrosecond);

void BM_WallPassLargeMap(benchmark::State& state) {
    make_world(1000);
    for (auto _ : state) PhysicsWall::UpdateAll();
    state.counters["walls"] = static_cast<double>(PhysicsWall::List.size());
}
BENCHMARK(BM_WallPassLargeMap)->Unit(benchmark::kMicrosecond);

}  // namespace
