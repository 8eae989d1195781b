// Processor time of the real server process, idle (hosting its map, nobody
// on it) and with 32 bots at the normal frame rate: the built program started
// in a working folder of its own, measured from /proc as the time its threads
// ran over a window, beside a reference process started in the same run that
// wakes 65 times a second and does nothing else (the least a frame loop can
// cost on this machine at this moment). The machine is shared: the load
// average is reported with each figure, and the reference shows how much of a
// figure the machine itself adds. The window is 10 s; `--seconds=60` gives
// the full minute. `--server=<program>` measures another build of the server
// (an older one, for a before/after figure).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "workdir.h"

namespace {

int window_seconds = 10;
std::string program = std::string(ZK_BUILD_DIR) + "/zentrik-dedicated";

pid_t start_server(const std::string& extra) {
    const auto dir = bench::lay_out_workdir("process-cpu", extra);
    const std::string port = std::to_string(bench::free_udp_port());
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(dir.c_str()) != 0) ::_exit(127);
        const int null_fd = ::open("/dev/null", O_RDWR);
        if (null_fd >= 0) {
            ::dup2(null_fd, STDIN_FILENO);
            ::dup2(null_fd, STDOUT_FILENO);
        }
        ::execl(program.c_str(), program.c_str(), "-offline", "-port", port.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

void measure(benchmark::State& state, const std::string& extra, int settle_seconds) {
    for (auto _ : state) {
        const pid_t server = start_server(extra);
        const pid_t reference = bench::start_reference("");
        std::this_thread::sleep_for(std::chrono::seconds(settle_seconds));
        const int64_t s0 = bench::run_ns(server), r0 = bench::run_ns(reference);
        const auto t0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(window_seconds));
        const int64_t s1 = bench::run_ns(server), r1 = bench::run_ns(reference);
        const double wall_ns = static_cast<double>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count());
        double load[1] = {0};
        ::getloadavg(load, 1);
        const bool alive = ::waitpid(server, nullptr, WNOHANG) == 0;
        bench::stop(reference, SIGKILL);
        bench::stop(server, SIGTERM);  // the server ends as `quit` does
        state.counters["server_cpu_pct"] = 100.0 * static_cast<double>(s1 - s0) / wall_ns;
        state.counters["reference_cpu_pct"] = 100.0 * static_cast<double>(r1 - r0) / wall_ns;
        state.counters["server_per_reference"] =
            r1 > r0 ? static_cast<double>(s1 - s0) / static_cast<double>(r1 - r0) : 0.0;
        state.counters["load1"] = load[0];
        state.counters["server_alive"] = alive ? 1 : 0;
        state.counters["window_s"] = window_seconds;
        std::error_code ec;
        std::filesystem::remove_all(bench::lay_out_workdir_path("process-cpu"), ec);
    }
}

void BM_IdleServerCpu(benchmark::State& state) { measure(state, "", 3); }
BENCHMARK(BM_IdleServerCpu)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_Bots32ServerCpu(benchmark::State& state) { measure(state, bench::kBots32, 20); }
BENCHMARK(BM_Bots32ServerCpu)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Our own flags first: Google Benchmark refuses flags it does not know.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--seconds=", 10) == 0) window_seconds = std::max(1, std::atoi(argv[i] + 10));
        else if (std::strncmp(argv[i], "--server=", 9) == 0) program = argv[i] + 9;
        else argv[kept++] = argv[i];
    }
    argc = kept;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
