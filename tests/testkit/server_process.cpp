/*
 * Makes a server-like folder on disk and runs the server binary in it as a forked child with pipes
 * on its standard streams. Output takes one path: read_line moves bytes from the pipe through
 * pending_ into lines_, and the waiting, draining and exit functions all call it, so a line taken
 * by one is gone for the next except in lines(). wait_exit, running and kill share exited_ and
 * status_, because a child can be reaped only once. host joins the pieces: pick a port, start,
 * wait for the start message.
 */
#include "testkit/server_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace zk::testkit {

namespace fs = std::filesystem;

// The quoted name is looked up in the environment at run time, the bare one is a macro fixed at
// build time; the environment wins.
std::string source_dir() {
    const char* env = std::getenv("ZK_SOURCE_DIR");
    return env ? env : ZK_SOURCE_DIR;
}

std::string build_dir() {
    const char* env = std::getenv("ZK_BUILD_DIR");
    return env ? env : ZK_BUILD_DIR;
}

void WorkFolder::copy_fixture_map(const std::string& map) const {
    const std::string fixtures = build_dir() + "/tests/world/fixtures";
    fs::create_directories(file("gfx/tiles"));
    for (const char* f : {"fx_tiles.png", "fx_tiles.inf"})
        fs::copy_file(fixtures + "/gfx/tiles/" + f, file(std::string("gfx/tiles/") + f),
                      fs::copy_options::overwrite_existing);
    // Unlike the tile set, the map is copied without overwriting, so asking twice for the same map
    // in one folder throws.
    fs::copy_file(fixtures + "/maps/" + map + ".map", file("maps/" + map + ".map"));
}

WorkFolder::WorkFolder(bool with_defaults) {
    std::string tmpl = (fs::temp_directory_path() / "zk-test-XXXXXX").string();
    // mkdtemp replaces the six X in place, so it needs the string's own writable buffer, and
    // creates the folder under that unique name.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temporary folder");
    path_ = tmpl;
    // Must come before the steps below: this copy throws on a file that already exists, and the
    // exists() checks must see the shipped scripts to leave them as they are.
    if (with_defaults) fs::copy(source_dir() + "/data/workdir", path_, fs::copy_options::recursive);
    fs::create_directories(path_ + "/sys/core/packages");
    fs::create_directories(path_ + "/maps");
    for (const char* p : {"lighting.package", "basicshapes.package"})
        fs::copy_file(build_dir() + "/data/packages/" + p, path_ + "/sys/core/packages/" + p,
                      fs::copy_options::overwrite_existing);
    if (!exists("sys/server.cfg")) write("sys/server.cfg", "");
    if (!exists("sys/autoexec.cfg")) write("sys/autoexec.cfg", "");
    if (!exists("sys/more.cfg")) write("sys/more.cfg", "");
    for (auto& e : fs::recursive_directory_iterator(path_))
        if (e.path().filename() == ".gitkeep") fs::remove(e.path());
}

WorkFolder::~WorkFolder() {
    std::error_code ec;
    // Set to any value, the variable keeps the folder for inspection. The error code keeps a
    // failed removal from throwing out of the destructor.
    if (!std::getenv("ZK_KEEP_TEST_FOLDERS")) fs::remove_all(path_, ec);
}

void WorkFolder::write(const std::string& rel, const std::string& content) const {
    fs::create_directories(fs::path(file(rel)).parent_path());
    std::ofstream out(file(rel), std::ios::binary);
    out << content;
}

// A file that cannot be opened gives nothing, while an empty file gives an empty string.
std::optional<std::string> WorkFolder::read(const std::string& rel) const {
    std::ifstream in(file(rel), std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool WorkFolder::exists(const std::string& rel) const { return fs::exists(file(rel)); }

void WorkFolder::remove(const std::string& rel) const {
    std::error_code ec;
    fs::remove_all(file(rel), ec);
}

// Bare names of the direct entries, in no particular order; a missing folder gives an empty list
// instead of an exception.
std::vector<std::string> WorkFolder::list(const std::string& rel) const {
    std::vector<std::string> names;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(file(rel), ec)) names.push_back(e.path().filename().string());
    return names;
}

ServerProcess::~ServerProcess() { kill(); }

// Replaces the variables of an earlier call and stays in force for later starts too.
void ServerProcess::use_web_test_build(int web_port, int deadline_ms) {
    web_test_ = true;
    env_ = {{"ZK_TEST_WEB_PORT", std::to_string(web_port)}};
    if (deadline_ms > 0) env_.emplace_back("ZK_TEST_HTTP_DEADLINE_MS", std::to_string(deadline_ms));
}

void ServerProcess::start(const std::string& folder, const std::vector<std::string>& args) {
    const char* env = std::getenv(web_test_ ? "ZK_WEBTEST_BIN" : "ZK_SERVER_BIN");
    std::string bin = env ? env : build_dir() + (web_test_ ? "/zentrik-dedicated-webtest" : "/zentrik-dedicated");
    int in_pipe[2], out_pipe[2];
    if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0) throw std::runtime_error("pipe failed");
    // A process started again is a new one to wait for and to end.
    exited_ = false;
    status_ = -1;
    // Drops an unfinished line of the previous run so that it cannot be joined to new output;
    // lines_ is kept across starts.
    pending_.clear();
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        dup2(in_pipe[0], 0);
        dup2(out_pipe[1], 1);
        dup2(out_pipe[1], 2);
        // The child must not keep the write end of its own input pipe, or it would never see end
        // of input after close_input().
        close(in_pipe[0]);
        close(in_pipe[1]);
        close(out_pipe[0]);
        close(out_pipe[1]);
        if (chdir(folder.c_str()) != 0) _exit(127);
        // As from a terminal: a test run that outlives its own (nohup)
        // must not hand the program an ignored SIGHUP.
        signal(SIGHUP, SIG_DFL);
        for (const auto& [name, value] : env_) setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> argv;
        argv.push_back(bin.data());
        // execv wants writable char pointers. The copy is complete before the pointers are taken,
        // so none is moved by a growing vector.
        std::vector<std::string> copy = args;
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(bin.c_str(), argv.data());
        // Reached only when execv failed; wait_exit then reports 127. _exit skips the exit
        // handlers and stream buffers inherited from the test process.
        _exit(127);
    }
    close(in_pipe[0]);
    // With this end still open here, read_line would never see the end of output once the child is
    // gone.
    close(out_pipe[1]);
    in_fd_ = in_pipe[1];
    out_fd_ = out_pipe[0];
    // Writing to a server that has ended now fails in send_line instead of killing the test
    // process; the setting holds for the whole process.
    signal(SIGPIPE, SIG_IGN);
}

void ServerProcess::send_line(const std::string& line) {
    if (in_fd_ < 0) return;
    std::string data = line + "\n";
    size_t off = 0;
    // A pipe may take only part of the data, so the rest is sent in further rounds; on an error
    // the remainder is dropped silently.
    while (off < data.size()) {
        ssize_t n = write(in_fd_, data.data() + off, data.size() - off);
        if (n <= 0) return;
        off += static_cast<size_t>(n);
    }
}

void ServerProcess::close_input() {
    if (in_fd_ >= 0) close(in_fd_);
    in_fd_ = -1;
}

// Buffered lines are served first, even after the pipe has closed. If "a\r\nb" arrives, this call
// returns "a" and "b" waits in pending_ for its newline or the end of output. A time-out leaves
// pending_ untouched.
std::optional<std::string> ServerProcess::read_line(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        size_t nl = pending_.find('\n');
        if (nl != std::string::npos) {
            std::string line = pending_.substr(0, nl);
            pending_.erase(0, nl + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines_.push_back(line);
            return line;
        }
        if (out_fd_ < 0) return std::nullopt;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd p{out_fd_, POLLIN, 0};
        int r = poll(&p, 1, static_cast<int>(left.count()));
        // A time-out and an interrupted poll both go back to the top, where the deadline decides.
        if (r <= 0) continue;
        char buf[4096];
        ssize_t n = ::read(out_fd_, buf, sizeof buf);
        if (n <= 0) {
            close(out_fd_);
            out_fd_ = -1;
            // At the end of output, text without a final newline still counts as a last line; the
            // next call returns nothing.
            if (!pending_.empty()) {
                lines_.push_back(pending_);
                std::string line = pending_;
                pending_.clear();
                return line;
            }
            return std::nullopt;
        }
        pending_.append(buf, static_cast<size_t>(n));
    }
}

bool ServerProcess::wait_for_match(const std::function<bool(const std::string&)>& pred,
                                   std::chrono::milliseconds timeout) {
    // One deadline covers all lines read, so steady output that never matches cannot extend the
    // wait.
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        auto line = read_line(left);
        if (!line) return false;
        if (pred(*line)) return true;
    }
}

bool ServerProcess::wait_for(const std::string& text, std::chrono::milliseconds timeout) {
    return wait_for_match([&](const std::string& l) { return l.find(text) != std::string::npos; }, timeout);
}

// The quiet time starts afresh with each line, so there is no overall limit; closed output ends it
// at once.
void ServerProcess::drain(std::chrono::milliseconds quiet) {
    while (read_line(quiet)) {
    }
}

int ServerProcess::wait_exit(std::chrono::milliseconds timeout) {
    if (exited_) return status_;
    if (pid_ <= 0) return -1;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int st = 0;
        pid_t r = waitpid(pid_, &st, WNOHANG);
        if (r == pid_) {
            exited_ = true;
            // A death by signal is reported as a shell does: SIGKILL, number 9, gives 137.
            status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
            return status_;
        }
        if (std::chrono::steady_clock::now() > deadline) return -1;
        // Keep the output pipe drained so that the child never blocks on it.
        read_line(std::chrono::milliseconds(10));
    }
}

bool ServerProcess::running() {
    if (pid_ <= 0 || exited_) return false;
    int st = 0;
    pid_t r = waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
        exited_ = true;
        status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        return false;
    }
    return true;
}

void ServerProcess::kill() {
    // The check on pid_ matters: with the initial -1, the system call would signal every process
    // it may reach. status_ is not set here, so wait_exit returns -1 after a kill.
    if (pid_ > 0 && !exited_) {
        ::kill(pid_, SIGKILL);
        int st = 0;
        waitpid(pid_, &st, 0);
        exited_ = true;
    }
    close_input();
    if (out_fd_ >= 0) close(out_fd_);
    out_fd_ = -1;
}

uint16_t ServerProcess::host(const std::string& folder, const std::string& map,
                             const std::vector<std::string>& more) {
    const auto port = static_cast<uint16_t>(free_udp_port());
    std::vector<std::string> args{"-offline", "-map", map, "-port", std::to_string(port)};
    args.insert(args.end(), more.begin(), more.end());
    start(folder, args);
    // A result of 0 does not stop the child; it runs on until kill() or the destructor.
    return wait_for("----- Server started -----") ? port : 0;
}

// Every socket that binds port 0 (test clients, fake masters, the tests of
// other processes running beside this one) takes its port from the kernel's
// ephemeral range, so a port picked there and closed again can be taken
// before the server binds it; the server then runs without its socket. The
// ports handed out here come from below that range instead, at random per
// process, and are checked to be free for the wildcard address the server
// binds.
int free_udp_port() {
    int lo = 32768;
    if (std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range"); range) range >> lo;
    // With lo at 32768 the candidates are 10000 to 32767; a low lo such as 1024 still leaves 10000
    // to 10999.
    const int first = 10000, last = std::max(first + 1000, lo);
    // Process id and clock together give test processes running side by side different sequences.
    // The generator is shared by all threads, hence the lock.
    static std::mt19937 pick(static_cast<uint32_t>(getpid()) * 2654435761u ^
                             static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    static std::mutex guard;
    const std::lock_guard<std::mutex> hold(guard);
    for (int attempt = 0; attempt < 200; ++attempt) {
        const int port = std::uniform_int_distribution<int>(first, last - 1)(pick);
        int s = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        a.sin_port = htons(static_cast<uint16_t>(port));
        const bool free = bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        // Closing frees the port for the server, so nothing reserves it between this call and the
        // server's own bind.
        close(s);
        if (free) return port;
    }
    throw std::runtime_error("no free UDP port below the ephemeral range");
}

}  // namespace zk::testkit
