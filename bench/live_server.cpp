// The real server on the real clock with real clients: the built program
// hosting its map with n headless clients (`-join`, each a process of the
// built program in a working folder of its own) and 32 - n bots, for n = 0,
// 8, 16 and 31. After a warm-up it measures over a window:
// - the server's processor share (its threads' run time from /proc) beside a
//   reference process started in the same run that only wakes 65 times a
//   second, the least a frame loop costs on this machine at this moment;
// - each frame's processor time: a script dropped into the server's
//   sys/lua/autorun/ reads the process's processor clock (`os.clock`) in the
//   "frame" hook, which runs once a frame at the same point of the frame, so
//   the difference between two calls is the processor time of one whole
//   frame, network steps and the limiter's wait included; the server's other
//   thread (the statistics writer) sleeps unless a minute step saves. The
//   script costs a Lua call and a clock read per frame;
// - frames per second, the clients that entered the game ("----- Server
//   joined -----") and the humans the server counts.
// Everything talks to 127.0.0.1 only and ends by itself. The machine is
// shared: the load average is reported with each figure.
// Flags: --seconds=<window> (20), --warmup=<s> (20, counted from the
// clients' start; they wait five seconds before joining), --server-cpus=<list>
// and --client-cpus=<list> pin the server with the reference and the clients
// (`taskset` lists such as 4 or 5-7), --server=<program> measures another build.
// BM_LiveSendFloor (below) is the kernel's floor of the server's sending; its
// flags --floor-datagrams=, --floor-bytes=, --floor-calls=, --floor-peers= and
// --floor-incoming= say what it moves; the loop runs on --server-cpus, the
// peers on --client-cpus.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "workdir.h"

namespace {

int window_seconds = 20;
int warmup_seconds = 20;
std::string server_cpus, client_cpus;
// The clients are always this build; --server=<program> replaces the server.
const std::string built = std::string(ZK_BUILD_DIR) + "/zentrik-dedicated";
std::string program = built;

// The frame probe. Recording starts at the first "second" hook after the
// file bench-start appears and ends at the first after bench-stop appears;
// then the frames' processor times (µs) go to bench-frames.txt after a line
// "<frames> <wall ms> <humans>".
constexpr const char* kProbe = R"(zk_bench = { on = false, done = false, last = 0, n = 0, d = {}, t0 = 0 }
function zk_bench_frame()
	local c = os.clock()
	local b = zk_bench
	if b.on then
		b.n = b.n + 1
		b.d[b.n] = c - b.last
	end
	b.last = c
end
local function exists(name)
	local f = io.open(name, "r")
	if f then f:close() end
	return f ~= nil
end
function zk_bench_second()
	local b = zk_bench
	if b.done then return end
	if not b.on then
		if exists("bench-start") then
			b.on = true
			b.t0 = os.millisecs()
		end
		return
	end
	if not exists("bench-stop") then return end
	b.on = false
	b.done = true
	local humans = 0
	for _, id in ipairs(player(0, "table")) do
		if not player(id, "bot") then humans = humans + 1 end
	end
	local f = io.open("bench-frames.tmp", "w")
	f:write(b.n, " ", os.millisecs() - b.t0, " ", humans, "\n")
	for i = 1, b.n do f:write(math.floor(b.d[i] * 1000000 + 0.5), "\n") end
	f:close()
	os.rename("bench-frames.tmp", "bench-frames.txt")
end
addhook("frame", "zk_bench_frame")
addhook("second", "zk_bench_second")
)";

// `path` in `dir` with `args`, its output into `dir`/out.txt.
pid_t start_program(const std::string& path, const std::filesystem::path& dir, const std::vector<std::string>& args,
                    const std::string& cpus) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        bench::pin(cpus);
        if (::chdir(dir.c_str()) != 0) ::_exit(127);
        const int null_fd = ::open("/dev/null", O_RDONLY);
        const int out_fd = ::open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (null_fd >= 0) ::dup2(null_fd, STDIN_FILENO);
        if (out_fd >= 0) ::dup2(out_fd, STDOUT_FILENO);
        std::vector<char*> argv{const_cast<char*>(path.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(path.c_str(), argv.data());
        ::_exit(127);
    }
    return pid;
}

std::string read_all(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool wait_for_file(const std::filesystem::path& path, int seconds) {
    for (int i = 0; i < seconds * 20; ++i) {
        if (std::filesystem::exists(path)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

double at(const std::vector<int64_t>& sorted, double q) {
    if (sorted.empty()) return 0;
    return static_cast<double>(sorted[std::min(sorted.size() - 1, static_cast<size_t>(q * static_cast<double>(sorted.size())))]);
}

void BM_LiveServer(benchmark::State& state) {
    const int clients = static_cast<int>(state.range(0));
    const std::string name = "live-" + std::to_string(clients);
    for (auto _ : state) {
        const auto dir = bench::lay_out_workdir(
            name, "sv_maxplayers 32\nbot_keepfreeslots 0\nmp_maxclientsip 32\nbot_count " + std::to_string(32 - clients) + "\n");
        std::ofstream(dir / "sys" / "lua" / "autorun" / "zk_bench_frames.lua") << kProbe;
        const std::string port = std::to_string(bench::free_udp_port());
        const pid_t server = start_program(program, dir, {"-offline", "-port", port}, server_cpus);
        const pid_t reference = bench::start_reference(server_cpus);
        std::vector<pid_t> joiners;
        for (int i = 0; i < clients; ++i) {
            const auto client_dir = bench::lay_out_workdir(name + "-client-" + std::to_string(i), "");
            joiners.push_back(start_program(built, client_dir, {"-offline", "-join", "127.0.0.1:" + port}, client_cpus));
        }
        std::this_thread::sleep_for(std::chrono::seconds(warmup_seconds));

        std::ofstream(dir / "bench-start").close();
        bench::measure_shares(state, server, reference, window_seconds);
        std::ofstream(dir / "bench-stop").close();
        const bool written = wait_for_file(dir / "bench-frames.txt", 5);
        const bool alive = ::waitpid(server, nullptr, WNOHANG) == 0;

        int joined = 0;
        for (auto pid : joiners) bench::stop(pid, SIGTERM);
        for (int i = 0; i < clients; ++i) {
            const auto client_dir = bench::lay_out_workdir_path(name + "-client-" + std::to_string(i));
            if (read_all(client_dir / "out.txt").find("----- Server joined -----") != std::string::npos) ++joined;
            std::error_code ec;
            std::filesystem::remove_all(client_dir, ec);
        }
        bench::stop(reference, SIGKILL);
        bench::stop(server, SIGTERM);

        int64_t frames = 0, span_ms = 0, humans = 0;
        std::vector<int64_t> us;
        if (written) {
            std::ifstream in(dir / "bench-frames.txt");
            in >> frames >> span_ms >> humans;
            for (int64_t v; in >> v;) us.push_back(v);
        }
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        if (!alive || us.empty()) {
            state.SkipWithError(alive ? "the frame probe wrote nothing" : "the server ended");
            return;
        }
        int64_t sum = 0;
        for (int64_t v : us) sum += v;
        std::sort(us.begin(), us.end());
        state.counters["clients"] = clients;
        state.counters["joined"] = joined;
        state.counters["humans"] = static_cast<double>(humans);
        state.counters["fps"] = span_ms > 0 ? 1000.0 * static_cast<double>(us.size()) / static_cast<double>(span_ms) : 0;
        state.counters["mean_us"] = static_cast<double>(sum) / static_cast<double>(us.size());
        state.counters["p99_us"] = at(us, 0.99);
        state.counters["p999_us"] = at(us, 0.999);
        state.counters["max_us"] = static_cast<double>(us.back());
    }
}
BENCHMARK(BM_LiveServer)->Arg(0)->Arg(8)->Arg(16)->Arg(31)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// The kernel's floor of what the server sends: a bare loop that wakes
// `floor_calls` times a second and sends that turn's share of
// `floor_datagrams` datagrams a second of `floor_bytes` bytes with one
// sendmmsg, round robin to `floor_peers` sockets on 127.0.0.1, each held by a
// process of its own that sleeps in poll until something comes, as a client
// does (on loopback the sender's system call delivers the datagram and wakes
// the receiver: that work is charged to the sender). With
// `floor_incoming` > 0 the peers also send that many datagrams a second of
// kIncomingBytes to the loop, which wakes for them and takes them with
// recvmmsg, as the server's frame limiter does. The loop's processor share
// is reported beside the reference started in the same run. The defaults are
// what the server sent with 16 clients and 16 bots: about 950 datagrams a
// second of 87 payload bytes on average in 55 sendmmsg calls a second
// (counted on the server process with perf's tracepoints net:net_dev_xmit
// and syscalls:sys_enter_sendmmsg).
int floor_datagrams = 950, floor_bytes = 87, floor_calls = 55, floor_peers = 16, floor_incoming = 0;
constexpr int kIncomingBytes = 40;

int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int bound_socket(uint16_t* port) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    *port = ntohs(a.sin_port);
    return fd;
}

sockaddr_in loopback(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
}

// Sleeps in ppoll on `fd` until `deadline` (ns) or a datagram; takes every
// waiting datagram. Returns at the deadline.
void wait_taking(int fd, int64_t deadline) {
    static uint8_t sink[64][2048];
    for (;;) {
        const int64_t left = deadline - now_ns();
        if (left <= 0) return;
        timespec ts{static_cast<time_t>(left / 1000000000), static_cast<long>(left % 1000000000)};
        pollfd p{fd, POLLIN, 0};
        if (::ppoll(&p, 1, &ts, nullptr) <= 0) continue;
        mmsghdr msgs[64];
        iovec iov[64];
        for (int i = 0; i < 64; ++i) {
            iov[i] = iovec{sink[i], sizeof sink[i]};
            msgs[i] = mmsghdr{};
            msgs[i].msg_hdr.msg_iov = &iov[i];
            msgs[i].msg_hdr.msg_iovlen = 1;
        }
        while (::recvmmsg(fd, msgs, 64, 0, nullptr) == 64) {
        }
    }
}

[[noreturn]] void floor_peer(uint16_t peer_port, uint16_t loop_port, int sends_per_second) {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    sockaddr_in self = loopback(peer_port);
    ::bind(fd, reinterpret_cast<sockaddr*>(&self), sizeof self);
    const sockaddr_in to = loopback(loop_port);
    uint8_t datagram[kIncomingBytes] = {};
    const int64_t step = sends_per_second > 0 ? 1000000000LL / sends_per_second : 1000000000LL;
    for (int64_t next = now_ns() + step;; next += step) {
        wait_taking(fd, next);
        if (sends_per_second > 0)
            ::sendto(fd, datagram, sizeof datagram, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
}

[[noreturn]] void floor_loop(int fd, const std::vector<sockaddr_in>& peers) {
    std::vector<uint8_t> datagram(static_cast<size_t>(floor_bytes), 7);
    std::vector<mmsghdr> msgs;
    std::vector<iovec> iov;
    const int64_t step = 1000000000LL / std::max(1, floor_calls);
    size_t peer = 0;
    int64_t owed = 0;  // datagrams times floor_calls not yet sent
    for (int64_t next = now_ns() + step;; next += step) {
        wait_taking(fd, next);
        owed += floor_datagrams;
        const size_t n = static_cast<size_t>(owed / std::max(1, floor_calls));
        owed -= static_cast<int64_t>(n) * std::max(1, floor_calls);
        msgs.assign(n, mmsghdr{});
        iov.assign(n, iovec{datagram.data(), datagram.size()});
        for (size_t i = 0; i < n; ++i) {
            msgs[i].msg_hdr.msg_name = const_cast<sockaddr_in*>(&peers[peer]);
            msgs[i].msg_hdr.msg_namelen = sizeof(sockaddr_in);
            msgs[i].msg_hdr.msg_iov = &iov[i];
            msgs[i].msg_hdr.msg_iovlen = 1;
            peer = (peer + 1) % peers.size();
        }
        for (size_t at = 0; at < n;) {
            const int r = ::sendmmsg(fd, msgs.data() + at, static_cast<unsigned>(n - at), 0);
            if (r <= 0) break;
            at += static_cast<size_t>(r);
        }
    }
}

void BM_LiveSendFloor(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<pid_t> peers;
        std::vector<sockaddr_in> addresses;
        uint16_t loop_port = 0;
        const int loop_fd = bound_socket(&loop_port);
        for (int i = 0; i < floor_peers; ++i) {
            uint16_t port = 0;
            ::close(bound_socket(&port));  // a port that was free a moment ago
            addresses.push_back(loopback(port));
            const pid_t pid = ::fork();
            if (pid == 0) {
                bench::pin(client_cpus);
                floor_peer(port, loop_port, floor_incoming / std::max(1, floor_peers));
            }
            peers.push_back(pid);
        }
        const pid_t loop = ::fork();
        if (loop == 0) {
            bench::pin(server_cpus);
            floor_loop(loop_fd, addresses);
        }
        ::close(loop_fd);
        const pid_t reference = bench::start_reference(server_cpus);
        std::this_thread::sleep_for(std::chrono::seconds(2));
        bench::measure_shares(state, loop, reference, window_seconds);
        bench::stop(reference, SIGKILL);
        bench::stop(loop, SIGKILL);
        for (pid_t pid : peers) bench::stop(pid, SIGKILL);
        state.counters["datagrams_s"] = floor_datagrams;
        state.counters["bytes"] = floor_bytes;
        state.counters["sends_s"] = floor_calls;
        state.counters["incoming_s"] = floor_incoming;
    }
}
BENCHMARK(BM_LiveSendFloor)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return bench::run_benchmarks(argc, argv, [](const std::string& a) {
        if (a.rfind("--seconds=", 0) == 0) window_seconds = std::max(1, std::atoi(a.c_str() + 10));
        else if (a.rfind("--warmup=", 0) == 0) warmup_seconds = std::max(6, std::atoi(a.c_str() + 9));
        else if (a.rfind("--server-cpus=", 0) == 0) server_cpus = a.substr(14);
        else if (a.rfind("--client-cpus=", 0) == 0) client_cpus = a.substr(14);
        else if (a.rfind("--server=", 0) == 0) program = a.substr(9);
        else if (a.rfind("--floor-datagrams=", 0) == 0) floor_datagrams = std::max(0, std::atoi(a.c_str() + 18));
        else if (a.rfind("--floor-bytes=", 0) == 0) floor_bytes = std::clamp(std::atoi(a.c_str() + 14), 1, 2048);
        else if (a.rfind("--floor-calls=", 0) == 0) floor_calls = std::max(1, std::atoi(a.c_str() + 14));
        else if (a.rfind("--floor-peers=", 0) == 0) floor_peers = std::max(1, std::atoi(a.c_str() + 14));
        else if (a.rfind("--floor-incoming=", 0) == 0) floor_incoming = std::max(0, std::atoi(a.c_str() + 17));
        else return false;
        return true;
    });
}
