// The network step of a hosting server with 32 joined players whose clients
// send nothing this frame: one receive check, a walk over the queues, the
// time-out pass. `first` 1 is the call at the end of a frame, 0 the calls made
// while the frame waits.
#include <benchmark/benchmark.h>

#include "core/clock.h"
#include "core/state.h"
#include "game/player.h"
#include "net/net.h"

namespace {

void setup_idle_server() {
    zk::Fudp_close(0);
    zk::Tudp_con::list.clear();
    zk::Tpl::list.clear();
    zk::Fudp_initialize();
    zk::Fudp_port(0);
    zk::e_server = 1;
    zk::sec_over = 0;
    for (int i = 1; i <= 32; ++i) {
        auto pl = std::make_shared<zk::Tpl>();
        pl->id = i;
        pl->ip = 0x7F000001;
        pl->port = 50000 + i;
        pl->con = zk::Tudp_con::get(pl->ip, static_cast<uint16_t>(pl->port), 1);
        pl->con->isReliable = 1;
        pl->net_mode = 1;
        zk::Tpl::list.add(pl);
    }
}

void teardown() {
    zk::Tpl::list.clear();
    zk::Tudp_con::list.clear();
    zk::Fudp_close(0);
    zk::e_server = 0;
}

void BM_GameNetIdle32(benchmark::State& state) {
    setup_idle_server();
    const int first = static_cast<int>(state.range(0));
    for (auto _ : state) zk::game_net(first);
    if (zk::Tudp_con::list.size() != 32) state.SkipWithError("connections were dropped");
    teardown();
}
BENCHMARK(BM_GameNetIdle32)->Arg(1)->Arg(0);

}  // namespace
