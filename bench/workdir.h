// Shared by the benchmarks that run the whole server: a default working
// folder laid out as `make workdir` lays out run/, inside the build folder
// and named after the run's process, so runs side by side never share one;
// and for those that start server processes, their processor time, the
// reference process and the pinning to processors.
#pragma once

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace bench {

// The folder a run of this process lays out under `name`.
inline std::filesystem::path lay_out_workdir_path(const std::string& name) {
    return std::filesystem::path(ZK_BUILD_DIR) / "bench" / (name + "-" + std::to_string(::getpid()));
}

// `extra` is appended to sys/server.cfg.
inline std::filesystem::path lay_out_workdir(const std::string& name, const std::string& extra) {
    namespace fs = std::filesystem;
    const fs::path dir = lay_out_workdir_path(name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy(fs::path(ZK_SOURCE_DIR) / "data" / "workdir", dir, fs::copy_options::recursive);
    fs::create_directories(dir / "sys" / "core" / "packages");
    fs::create_directories(dir / "sys" / "logs");
    for (const char* package : {"lighting.package", "basicshapes.package"})
        fs::copy_file(fs::path(ZK_BUILD_DIR) / "data" / "packages" / package, dir / "sys" / "core" / "packages" / package,
                      fs::copy_options::overwrite_existing);
    std::ofstream(dir / "sys" / "server.cfg", std::ios::app) << "\n" << extra;
    return dir;
}

// A UDP port of 127.0.0.1 that was free a moment ago.
inline int free_udp_port() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

// The server settings of a full server of 32 bots.
inline const char* kBots32 = "sv_maxplayers 32\nbot_count 32\nbot_keepfreeslots 0\n";

// Nanoseconds the process's threads have run (each thread's schedstat).
inline int64_t run_ns(pid_t pid) {
    int64_t sum = 0;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* d = ::opendir(tasks.c_str());
    if (!d) return 0;
    while (dirent* e = ::readdir(d)) {
        if (e->d_name[0] == '.') continue;
        std::ifstream in(tasks + "/" + e->d_name + "/schedstat");
        int64_t ns = 0;
        if (in >> ns) sum += ns;
    }
    ::closedir(d);
    return sum;
}

// Pins the calling process to the processors of a `taskset` list such as
// "4" or "5-7,9"; an empty list leaves it where it is.
inline void pin(const std::string& cpus) {
    if (cpus.empty()) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    std::stringstream in(cpus);
    std::string part;
    while (std::getline(in, part, ',')) {
        const auto dash = part.find('-');
        const int lo = std::atoi(part.c_str());
        const int hi = dash == std::string::npos ? lo : std::atoi(part.c_str() + dash + 1);
        for (int c = lo; c <= hi && c < CPU_SETSIZE; ++c) CPU_SET(c, &set);
    }
    ::sched_setaffinity(0, sizeof set, &set);
}

// The reference: one wait of a frame's length after another, nothing else.
inline pid_t start_reference(const std::string& cpus) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        pin(cpus);
        for (;;) ::poll(nullptr, 0, 1000 / 65);
    }
    return pid;
}

// Sends `sig` and waits up to five seconds for the end, then kills.
inline void stop(pid_t pid, int sig) {
    if (pid <= 0) return;
    ::kill(pid, sig);
    for (int i = 0; i < 100; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// The processor shares of a server and the reference over a window of
// `seconds`, reported as the counters server_cpu_pct, reference_cpu_pct,
// server_per_reference and load1 (the load average at the window's end).
inline void measure_shares(benchmark::State& state, pid_t server, pid_t reference, int seconds) {
    const int64_t s0 = run_ns(server), r0 = run_ns(reference);
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const int64_t s1 = run_ns(server), r1 = run_ns(reference);
    const double wall_ns = static_cast<double>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count());
    double load[1] = {0};
    ::getloadavg(load, 1);
    state.counters["server_cpu_pct"] = 100.0 * static_cast<double>(s1 - s0) / wall_ns;
    state.counters["reference_cpu_pct"] = 100.0 * static_cast<double>(r1 - r0) / wall_ns;
    state.counters["server_per_reference"] = r1 > r0 ? static_cast<double>(s1 - s0) / static_cast<double>(r1 - r0) : 0.0;
    state.counters["load1"] = load[0];
}

// Runs the benchmarks once this program's own flags are taken out of the
// arguments (Google Benchmark refuses flags it does not know): `own(flag)`
// answers whether it took the flag.
template <class Own>
int run_benchmarks(int argc, char** argv, Own own) {
    int kept = 1;
    for (int i = 1; i < argc; ++i)
        if (!own(std::string(argv[i]))) argv[kept++] = argv[i];
    argc = kept;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench
