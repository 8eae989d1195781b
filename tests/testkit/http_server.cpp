/*
 * Serves scripted HTTP answers on a loopback port from one background thread. Tests register a
 * route per path; the thread accepts a connection, reads the request head, records it and then
 * answers, holds the connection open or drips bytes into it. Routes and recorded requests are
 * shared with the test under a mutex, while the lists of open connections belong to the thread
 * until it is joined. A pipe wakes the thread when the server is destroyed.
 */
#include "testkit/http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace zk::testkit {

namespace {

int bind_loopback(int& port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("test http server: no socket");
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free one, which getsockname then reports, so servers in
    // parallel tests do not collide.
    a.sin_port = 0;
    socklen_t len = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        ::close(fd);
        throw std::runtime_error("test http server: cannot bind");
    }
    port = ntohs(a.sin_port);
    return fd;
}

void send_all(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        // A client may hang up early; MSG_NOSIGNAL turns that into an error return instead of a
        // SIGPIPE that would end the test program. A send may also take just part of the data,
        // hence the loop.
        ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

}  // namespace

HttpServer::HttpServer() {
    listen_fd_ = bind_loopback(port_);
    if (::listen(listen_fd_, 16) != 0 || ::pipe(wake_) != 0) throw std::runtime_error("test http server: cannot listen");
    thread_ = std::thread([this] { run(); });
}

HttpServer::~HttpServer() {
    // The byte is not read back, so the pipe stays readable: serve() can see it and return, and
    // run() then sees it too and ends.
    char stop = 1;
    (void)!::write(wake_[1], &stop, 1);
    thread_.join();
    for (int fd : held_) ::close(fd);
    for (int fd : dripping_) ::close(fd);
    ::close(listen_fd_);
    ::close(wake_[0]);
    ::close(wake_[1]);
}

std::string HttpServer::url() const { return "http://127.0.0.1:" + std::to_string(port_); }

void HttpServer::body(const std::string& path, const std::string& content) {
    std::lock_guard<std::mutex> lock(mutex_);
    routes_[path] = Route{Route::Body, content};
}

void HttpServer::redirect(const std::string& path, const std::string& location) {
    std::lock_guard<std::mutex> lock(mutex_);
    routes_[path] = Route{Route::Redirect, location};
}

void HttpServer::hang(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    routes_[path] = Route{Route::Hang, ""};
}

void HttpServer::drip(const std::string& path, int every_ms) {
    std::lock_guard<std::mutex> lock(mutex_);
    routes_[path] = Route{Route::Drip, ""};
    // The interval is shared by the dripping paths, so the latest call sets it for the others as
    // well.
    drip_ms_ = every_ms;
}

std::vector<std::string> HttpServer::requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

// The socket is bound to learn a free port but does not listen, and is closed at once, so a
// connection to that port should be refused.
int HttpServer::closed_port() {
    int port = 0;
    ::close(bind_loopback(port));
    return port;
}

void HttpServer::run() {
    for (;;) {
        pollfd p[2] = {{listen_fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        // With nobody dripping the wait has no limit. Otherwise the timeout is the drip clock: a
        // poll that ends with no event sends one byte to each dripping client.
        const int r = ::poll(p, 2, dripping_.empty() ? -1 : drip_ms_);
        if (r < 0) continue;
        if (r == 0) {
            // MSG_DONTWAIT keeps a client that has stopped reading from blocking the thread.
            for (int fd : dripping_) ::send(fd, "x", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            continue;
        }
        if (p[1].revents) return;
        if (p[0].revents & POLLIN) {
            int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                ++accepted_;
                // Requests are served one after another on this thread, so a client slow to send
                // its head delays the rest.
                serve(fd);
            }
        }
    }
}

void HttpServer::serve(int fd) {
    std::string head;
    char buf[4096];
    // The head may arrive in pieces, so reading goes on until the blank line, with 64 KiB as the
    // point to give up.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
        // A stopping server does not wait for a client that sends no head.
        pollfd p[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(p, 2, 5000) <= 0) break;
        if (p[1].revents) {
            ::close(fd);
            return;
        }
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        head.append(buf, static_cast<size_t>(n));
    }
    // "GET <path> HTTP/1.1"
    std::string path;
    size_t a = head.find(' ');
    // A missing first space is passed on as npos, since npos + 1 would wrap to 0 and search from
    // the start. For "GET /a HTTP/1.1" the spaces are at 3 and 6, which leaves "/a".
    size_t b = a == std::string::npos ? a : head.find(' ', a + 1);
    if (b != std::string::npos) path = head.substr(a + 1, b - a - 1);

    Route route{Route::Body, ""};
    bool known = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Recorded before the answer goes out, so a client that has its answer can rely on finding
        // the request in requests().
        requests_.push_back(head.substr(0, head.find("\r\n\r\n")));
        auto it = routes_.find(path);
        if (it != routes_.end()) {
            route = it->second;
            known = true;
        }
    }
    if (known && route.kind == Route::Hang) {
        // The connection stays open without a byte sent until the destructor closes it, so the
        // client runs into its own timeout.
        held_.push_back(fd);
        return;
    }
    if (known && route.kind == Route::Drip) {
        // Just the status line is sent, with no blank line after it, so the dripped bytes extend
        // the header and the response does not complete.
        send_all(fd, "HTTP/1.1 200 OK\r\n");
        dripping_.push_back(fd);
        return;
    }
    std::string answer;
    if (!known) {
        answer = "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found";
    } else if (route.kind == Route::Redirect) {
        answer = "HTTP/1.1 302 Found\r\nLocation: " + route.value + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    } else {
        answer = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(route.value.size()) +
                 "\r\nConnection: close\r\n\r\n" + route.value;
    }
    send_all(fd, answer);
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
}

}  // namespace zk::testkit
