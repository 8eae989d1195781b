// The server's per-frame synchronisation with 32 joined players who all move
// and turn every frame, spread over a large map so that some receivers are
// near and some far: the messages written into every receiver's packet. The
// packets are emptied after each frame as the transport update would.
// Aim: well under 1/50 of a 20 ms frame.
#include <benchmark/benchmark.h>

#include "console/settings.h"
#include "core/state.h"
#include "game/player.h"
#include "game/round.h"
#include "net/udp/udp.h"

namespace {

using namespace zk;

std::vector<std::shared_ptr<Tpl>> setup_players() {
    e_server = 1;
    e_state_set = 2;
    set_silent = 1;
    Tpl::freeall();
    Tudp_con::list.clear();
    std::vector<std::shared_ptr<Tpl>> players;
    for (int i = 0; i < 32; ++i) {
        auto p = Tpl::add(1, -1);
        p->team = 1 + i % 2;
        p->health = 100;
        p->x = static_cast<float>(100 + (i % 8) * 300);
        p->y = static_cast<float>(100 + (i / 8) * 300);
        p->con = Tudp_con::get(0x7F000001, static_cast<uint16_t>(40000 + i), 1);
        p->net_mode = 1;
        players.push_back(p);
    }
    return players;
}

void BM_PlayerSyncServer(benchmark::State& state) {
    auto players = setup_players();
    int64_t bytes = 0;
    for (auto _ : state) {
        for (const auto& p : players) {
            p->x += 1.5f;
            p->rot += 3.0f;
            p->net_moved = 1;
            p->net_rotated = 1;
        }
        game_player_sync_server();
        state.PauseTiming();
        for (const auto& p : players) {
            for (const auto& packet : p->con->out) bytes += static_cast<int64_t>(packet->d.size());
            p->con->out.clear();
            p->con->lp.reset();
        }
        state.ResumeTiming();
    }
    state.counters["bytes/frame"] = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
    Tpl::freeall();
    Tudp_con::list.clear();
}
BENCHMARK(BM_PlayerSyncServer)->Unit(benchmark::kMicrosecond);

}  // namespace
