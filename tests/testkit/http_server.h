// A small HTTP server for tests, listening on 127.0.0.1 on a port the system
// chooses. Each path answers as it was set up: a fixed body (which may be
// empty), a redirect, never (the request is read and the connection held
// open until the server stops), or by drips (a status line, then one byte of
// a header line that never ends every so often). Other paths answer 404. It runs on a thread
// of its own and keeps the request lines and headers it received.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zk::testkit {

class HttpServer {
public:
    HttpServer();
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:<port>"
    std::string url() const;

    void body(const std::string& path, const std::string& content);
    void redirect(const std::string& path, const std::string& location);
    void hang(const std::string& path);
    void drip(const std::string& path, int every_ms);

    // Every request received so far, head only (request line and headers).
    std::vector<std::string> requests();
    // Connections accepted so far, counted before anything is read (an
    // encrypted request never shows as a request line).
    int accepted() const { return accepted_.load(); }

    // A TCP port on 127.0.0.1 on which nothing listens (free a moment ago).
    static int closed_port();

private:
    struct Route {
        enum Kind { Body, Redirect, Hang, Drip } kind;
        std::string value;
    };
    void run();
    void serve(int fd);

    int listen_fd_ = -1;
    int wake_[2] = {-1, -1};
    int port_ = 0;
    std::mutex mutex_;
    std::map<std::string, Route> routes_;
    std::vector<std::string> requests_;
    std::vector<int> held_;
    std::vector<int> dripping_;
    int drip_ms_ = 0;
    std::atomic<int> accepted_{0};
    std::thread thread_;
};

}  // namespace zk::testkit
