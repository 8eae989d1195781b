// A small UDP peer for the tests that speaks the datagram format itself
// (without the transport's code): it writes raw datagrams and splits what it
// receives into id, system entries and message bytes. Loopback addresses only.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace zk::testpeer {

using Bytes = std::vector<uint8_t>;
using SysEntry = std::pair<uint8_t, uint16_t>;

constexpr int32_t kLoopback = 0x7F000001;

struct Datagram {
    uint16_t id = 0;
    std::vector<SysEntry> sys;
    Bytes body;  // the messages after the system entries
    size_t size = 0;
    bool reliable() const { return (id & 1) == 0; }
};

// A datagram's bytes: the id, the system entries, the message bytes.
inline Bytes datagram(uint16_t id, const std::vector<SysEntry>& sys, const Bytes& body) {
    Bytes b{static_cast<uint8_t>(id & 0xFF), static_cast<uint8_t>(id >> 8)};
    for (auto [type, value] : sys) {
        b.push_back(type);
        b.push_back(static_cast<uint8_t>(value & 0xFF));
        b.push_back(static_cast<uint8_t>(value >> 8));
    }
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

inline Datagram parse(const Bytes& raw) {
    Datagram d;
    d.size = raw.size();
    if (raw.size() < 2) return d;
    d.id = static_cast<uint16_t>(raw[0] | (raw[1] << 8));
    size_t pos = 2;
    while (raw.size() - pos >= 3 && raw[pos] >= 1 && raw[pos] <= 4) {
        d.sys.emplace_back(raw[pos], static_cast<uint16_t>(raw[pos + 1] | (raw[pos + 2] << 8)));
        pos += 3;
    }
    d.body.assign(raw.begin() + static_cast<std::ptrdiff_t>(pos), raw.end());
    return d;
}

// Whether a socket has a datagram waiting within `ms` milliseconds.
inline bool readable(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
}

class Peer {
public:
    // Bound to a loopback address of its own (127.0.0.x) when one is given:
    // a test can speak from several hosts.
    explicit Peer(int32_t address = kLoopback) {
        fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        if (fd_ < 0) throw std::runtime_error("socket");
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(static_cast<uint32_t>(address));
        a.sin_port = 0;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) throw std::runtime_error("bind");
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~Peer() { ::close(fd_); }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    uint16_t port() const { return port_; }
    int fd() const { return fd_; }

    void send_raw(const Bytes& bytes, uint16_t to_port) const {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(kLoopback);
        a.sin_port = htons(to_port);
        ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    void send(uint16_t to_port, uint16_t id, const std::vector<SysEntry>& sys, const Bytes& body) const {
        send_raw(datagram(id, sys, body), to_port);
    }

    // The next datagram that arrives within `ms` milliseconds.
    std::optional<Datagram> recv(int ms = 500) const {
        if (!readable(fd_, ms)) return std::nullopt;
        Bytes buf(65536);
        ssize_t n = ::recv(fd_, buf.data(), buf.size(), 0);
        if (n < 0) return std::nullopt;
        buf.resize(static_cast<size_t>(n));
        return parse(buf);
    }
    // Everything waiting now.
    std::vector<Datagram> drain() const {
        std::vector<Datagram> all;
        while (auto d = recv(20)) all.push_back(*d);
        return all;
    }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

}  // namespace zk::testpeer
