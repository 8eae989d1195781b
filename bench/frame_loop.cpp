// The whole server for 320 s of play: the real start-up and frame loop
// (`getinput`, the game step, the network step, the frame limiter) in the
// shipped default working folder, hosting its map with 32 bots, under a
// virtual clock. The limiter's wait moves the virtual clock to the frame's
// end instead of sleeping, so every frame still spans 16 virtual ms while the
// run takes a small part of that. Measurement starts one second after the
// 32nd bot joined and covers 20 000 frames. Counters: mean, p99, p99.9 and max
// of a frame in microseconds of this thread's processor time (the machine is
// shared: wall time would count other programs; the wall max is reported
// beside it), and the rounds and deaths played, which show the game was on.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "app/frameloop.h"
#include "app/startup.h"
#include "core/clock.h"
#include "core/state.h"
#include "game/modes.h"
#include "game/player.h"
#include "game/stats_files.h"
#include "lua/bots.h"
#include "workdir.h"

namespace {

constexpr int kFrames = 20000;  // 320 s at 16 ms a frame

class VirtualClock : public zk::Clock {
public:
    int32_t millisecs() override { return now; }
    void sleep_ms(int ms) override { advance(ms); }
    // A datagram already waiting is taken at once; otherwise the wait ends at
    // the frame's end, reached without sleeping.
    bool wait_socket(int fd, int ms) override {
        if (fd >= 0) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0) return true;
        }
        advance(ms);
        return false;
    }
    void advance(int ms) { now = static_cast<int32_t>(static_cast<uint32_t>(now) + static_cast<uint32_t>(ms)); }
    int32_t now = 1000;
};

int64_t cpu_ns() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

double at(const std::vector<int64_t>& sorted, double q) {
    if (sorted.empty()) return 0;
    const size_t k = std::min(sorted.size() - 1, static_cast<size_t>(q * static_cast<double>(sorted.size())));
    return static_cast<double>(sorted[k]) / 1000.0;
}

int deaths() {
    int n = 0;
    for (const auto& p : zk::Tpl::list) n += p->deaths;
    return n;
}

void BM_FrameLoop32Bots(benchmark::State& state) {
    static VirtualClock clock;
    for (auto _ : state) {
        std::filesystem::current_path(bench::lay_out_workdir("frame-loop", bench::kBots32));
        zk::set_platform_clock(&clock);
        const std::string port = std::to_string(bench::free_udp_port());
        static std::string args[] = {"zentrik-dedicated", "-offline", "-silent", "-port", port};
        static char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), args[4].data(), nullptr};
        zk::startup(5, argv);
        // The bots join a few at a time; then one second of play.
        for (int i = 0; i < 65 * 120 && zk::bot_count(0, 0) < 32; ++i) zk::frame();
        for (int i = 0; i < 65; ++i) zk::frame();
        std::vector<int64_t> cpu, wall;
        cpu.reserve(kFrames);
        wall.reserve(kFrames);
        const int first_round = zk::game_round, first_deaths = deaths();
        for (int i = 0; i < kFrames; ++i) {
            const auto w0 = std::chrono::steady_clock::now();
            const int64_t c0 = cpu_ns();
            zk::frame();
            cpu.push_back(cpu_ns() - c0);
            wall.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - w0).count());
        }
        int64_t sum = 0;
        for (int64_t v : cpu) sum += v;
        // When the longest frame came, in seconds of play after the start of measuring.
        state.counters["max_at_s"] =
            static_cast<double>(std::max_element(cpu.begin(), cpu.end()) - cpu.begin()) * 16.0 / 1000.0;
        std::sort(cpu.begin(), cpu.end());
        state.counters["bots"] = zk::bot_count(0, 0);
        state.counters["rounds"] = zk::game_round - first_round;
        state.counters["deaths"] = deaths() - first_deaths;
        state.counters["mean_us"] = static_cast<double>(sum) / kFrames / 1000.0;
        state.counters["p99_us"] = at(cpu, 0.99);
        state.counters["p999_us"] = at(cpu, 0.999);
        state.counters["max_us"] = static_cast<double>(cpu.back()) / 1000.0;
        state.counters["wall_max_us"] = static_cast<double>(*std::max_element(wall.begin(), wall.end())) / 1000.0;
    }
    // The files written behind the game are done before the folder goes.
    zk::stats_files_wait();
    const auto folder = std::filesystem::current_path();
    std::error_code ec;
    std::filesystem::current_path(ZK_BUILD_DIR, ec);
    std::filesystem::remove_all(folder, ec);
}
BENCHMARK(BM_FrameLoop32Bots)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
