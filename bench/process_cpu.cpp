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
        bench::measure_shares(state, server, reference, window_seconds);
        const bool alive = ::waitpid(server, nullptr, WNOHANG) == 0;
        bench::stop(reference, SIGKILL);
        bench::stop(server, SIGTERM);  // the server ends as `quit` does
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
    return bench::run_benchmarks(argc, argv, [](const std::string& a) {
        if (a.rfind("--seconds=", 0) == 0) window_seconds = std::max(1, std::atoi(a.c_str() + 10));
        else if (a.rfind("--server=", 0) == 0) program = a.substr(9);
        else return false;
        return true;
    });
}
