// Shared by the benchmarks that run the whole server: a default working
// folder laid out as `make workdir` lays out run/, inside the build folder
// and named after the run's process, so runs side by side never share one.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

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

}  // namespace bench
