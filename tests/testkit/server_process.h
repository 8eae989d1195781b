// Test kit for end-to-end tests: a temporary working folder laid out like a
// server's, and the real server binary started in it, driven through its
// standard input and read line by line from its standard output.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zk::testkit {

// A temporary working folder: sys/ with empty configuration scripts and the
// two data packages, maps/. Removed again when the object goes.
class WorkFolder {
public:
    // with_defaults: also copy the shipped default working folder (data/workdir).
    explicit WorkFolder(bool with_defaults = false);
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& rel) const { return path_ + "/" + rel; }
    void write(const std::string& rel, const std::string& content) const;
    std::optional<std::string> read(const std::string& rel) const;
    bool exists(const std::string& rel) const;
    void remove(const std::string& rel) const;
    std::vector<std::string> list(const std::string& rel) const;
    // Copies a map of the world test fixtures (built by the map maker) with
    // its tile set into maps/ and gfx/tiles/.
    void copy_fixture_map(const std::string& map) const;

private:
    std::string path_;
};

// The server binary as a child process.
class ServerProcess {
public:
    ServerProcess() = default;
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Starts the binary (ZK_SERVER_BIN, else build/zentrik-dedicated) in the
    // folder with the arguments; standard error joins standard output.
    void start(const std::string& folder, const std::vector<std::string>& args);
    // Makes the next start run the server's test build (ZK_WEBTEST_BIN, else
    // build/zentrik-dedicated-webtest), whose web downloads go to `web_port`
    // and end after `deadline_ms` (0: the built-in deadline).
    void use_web_test_build(int web_port, int deadline_ms = 0);
    // Hosts `map` offline from `folder` on a free loopback port, with `more`
    // arguments after; the port once the server said it started, else 0.
    uint16_t host(const std::string& folder, const std::string& map, const std::vector<std::string>& more = {});
    void send_line(const std::string& line);
    void close_input();
    // The next output line, or nothing when none came within the time-out
    // (or the process closed its output).
    std::optional<std::string> read_line(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Reads lines until one contains `text`; true when found in time. Every
    // line read is kept in lines().
    bool wait_for(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    bool wait_for_match(const std::function<bool(const std::string&)>& pred,
                        std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Reads what arrives until the output has been quiet for `quiet`.
    void drain(std::chrono::milliseconds quiet = std::chrono::milliseconds(300));
    // Waits for the process to end; its exit status, or -1 on time-out.
    int wait_exit(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    void kill();
    bool running();
    const std::vector<std::string>& lines() const { return lines_; }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    bool web_test_ = false;
    std::vector<std::pair<std::string, std::string>> env_;
    int in_fd_ = -1;
    int out_fd_ = -1;
    std::string pending_;
    std::vector<std::string> lines_;
    int status_ = -1;
    bool exited_ = false;
};

// A UDP port on 127.0.0.1 that was free a moment ago.
int free_udp_port();
// The source folder and the build folder.
std::string source_dir();
std::string build_dir();

}  // namespace zk::testkit
