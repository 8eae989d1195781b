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
#include <benchmark/benchmark.h>
#include <fcntl.h>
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

}  // namespace

int main(int argc, char** argv) {
    return bench::run_benchmarks(argc, argv, [](const std::string& a) {
        if (a.rfind("--seconds=", 0) == 0) window_seconds = std::max(1, std::atoi(a.c_str() + 10));
        else if (a.rfind("--warmup=", 0) == 0) warmup_seconds = std::max(6, std::atoi(a.c_str() + 9));
        else if (a.rfind("--server-cpus=", 0) == 0) server_cpus = a.substr(14);
        else if (a.rfind("--client-cpus=", 0) == 0) client_cpus = a.substr(14);
        else if (a.rfind("--server=", 0) == 0) program = a.substr(9);
        else return false;
        return true;
    });
}
