// Reliable messages between two endpoints on 127.0.0.1: the sender in this
// process, the receiver in a forked child (the transport keeps one socket per
// process). The same run moves the same messages through ENet for comparison.
//
// Figures: messages per second (from the first message sent until the
// receiver's notice that it has all of them arrived back) and bytes of header
// per message (every byte both endpoints sent, less the message bytes).
#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>

#include "core/clock.h"
#include "net/udp/udp.h"

#ifdef ZK_BENCH_ENET
#include <enet/enet.h>
#endif

namespace {

constexpr int kMessages = 100000;
constexpr int kMessageSize = 16;  // an id byte and 15 bytes of fields
constexpr int kBatch = 64;        // messages written per step, as a frame would
constexpr size_t kInFlight = 32;  // unacknowledged packets the sender allows itself
constexpr int32_t kLoopback = 0x7F000001;

using Clock = std::chrono::steady_clock;

struct Child {
    pid_t pid = -1;
    int from_child = -1;  // the child's port, then its byte count
};

// Forks `body(write_end)`; the child exits when it returns.
template <class F>
Child spawn(F body) {
    int fds[2];
    if (::pipe(fds) != 0) std::abort();
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        body(fds[1]);
        ::_exit(0);
    }
    ::close(fds[1]);
    return Child{pid, fds[0]};
}

template <class T>
T read_value(int fd) {
    T v{};
    if (::read(fd, &v, sizeof v) != static_cast<ssize_t>(sizeof v)) std::abort();
    return v;
}

void finish(Child& c) {
    ::kill(c.pid, SIGTERM);
    ::waitpid(c.pid, nullptr, 0);
    ::close(c.from_child);
}

bool wait_readable(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
}

// ------------------------------------------------------------------ this transport

void zk_open() {
    zk::Fudp_close(0);
    zk::Tudp_con::list.clear();
    zk::Fudp_initialize();
    zk::Fudp_port(0);
    zk::udp_up = zk::udp_down = 0;
}

void zk_receiver(int to_parent) {
    zk_open();
    uint16_t port = static_cast<uint16_t>(zk::udp->LocalPort());
    ::write(to_parent, &port, sizeof port);
    int64_t bytes = 0;
    bool told = false;
    std::shared_ptr<zk::Tudp_con> sender;
    for (;;) {
        wait_readable(zk::udp->fd(), 1);
        zk::Fudp_update();
        while (auto p = zk::Fudp_process()) {
            bytes += p->size();
            sender = zk::udp_con;
            std::erase(zk::udp_con->in, p);
        }
        if (!told && bytes >= int64_t(kMessages) * kMessageSize) {
            told = true;
            sender->Createpacket(1, 1)->wbyte(9);  // "all arrived"
            zk::Fudp_update();
            int64_t sent = zk::udp_up;
            ::write(to_parent, &sent, sizeof sent);
        }
    }
}

void BM_ZkTransport(benchmark::State& state) {
    uint8_t msg[kMessageSize];
    std::memset(msg, 7, sizeof msg);
    int64_t header_bytes = 0;
    for (auto _ : state) {
        Child child = spawn(zk_receiver);
        uint16_t port = read_value<uint16_t>(child.from_child);
        zk_open();
        auto con = zk::Tudp_con::get(kLoopback, port, 1);
        auto start = Clock::now();
        int written = 0;
        bool done = false;
        while (!done) {
            if (written < kMessages && con->out.size() < kInFlight) {
                for (int i = 0; i < kBatch && written < kMessages; ++i, ++written) {
                    auto p = con->Createpacket_fit(1, kMessageSize);
                    for (uint8_t b : msg) p->wbyte(b);
                }
            } else {
                wait_readable(zk::udp->fd(), 1);
            }
            zk::Fudp_update();
            while (auto p = zk::Fudp_process()) {
                done = true;
                std::erase(zk::udp_con->in, p);
            }
        }
        auto secs = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(secs);
        int64_t child_sent = read_value<int64_t>(child.from_child);
        header_bytes += zk::udp_up + child_sent - int64_t(kMessages) * kMessageSize;
        finish(child);
    }
    state.counters["msgs_per_s"] =
        benchmark::Counter(double(kMessages) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["header_bytes_per_msg"] = double(header_bytes) / (double(kMessages) * double(state.iterations()));
}
BENCHMARK(BM_ZkTransport)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// ------------------------------------------------------------------ ENet

#ifdef ZK_BENCH_ENET

void enet_receiver(int to_parent) {
    enet_initialize();
    ENetAddress any{};
    any.host = ENET_HOST_ANY;
    any.port = 0;
    ENetHost* host = enet_host_create(&any, 1, 1, 0, 0);
    if (!host) std::abort();
    ENetAddress bound{};
    enet_socket_get_address(host->socket, &bound);
    uint16_t port = bound.port;
    ::write(to_parent, &port, sizeof port);
    int received = 0;
    uint32_t base = 0;
    ENetEvent ev;
    for (;;) {
        while (enet_host_service(host, &ev, 1) > 0) {
            if (ev.type == ENET_EVENT_TYPE_CONNECT) base = host->totalSentData;
            if (ev.type != ENET_EVENT_TYPE_RECEIVE) continue;
            enet_packet_destroy(ev.packet);
            if (++received == kMessages) {
                uint8_t done = 9;
                enet_peer_send(ev.peer, 0, enet_packet_create(&done, 1, ENET_PACKET_FLAG_RELIABLE));
                enet_host_flush(host);
                int64_t sent = int64_t(host->totalSentData) - base;
                ::write(to_parent, &sent, sizeof sent);
            }
        }
    }
}

void BM_ENet(benchmark::State& state) {
    enet_initialize();
    uint8_t msg[kMessageSize];
    std::memset(msg, 7, sizeof msg);
    int64_t header_bytes = 0;
    for (auto _ : state) {
        Child child = spawn(enet_receiver);
        uint16_t port = read_value<uint16_t>(child.from_child);
        ENetHost* host = enet_host_create(nullptr, 1, 1, 0, 0);
        ENetAddress to{};
        enet_address_set_host(&to, "127.0.0.1");
        to.port = port;
        ENetPeer* peer = enet_host_connect(host, &to, 1, 0);
        ENetEvent ev;
        while (!(enet_host_service(host, &ev, 100) > 0 && ev.type == ENET_EVENT_TYPE_CONNECT)) {
        }
        uint32_t base = host->totalSentData;
        auto start = Clock::now();
        int written = 0;
        bool done = false;
        while (!done) {
            for (int i = 0; i < kBatch && written < kMessages; ++i, ++written)
                enet_peer_send(peer, 0, enet_packet_create(msg, sizeof msg, ENET_PACKET_FLAG_RELIABLE));
            int wait = written < kMessages ? 0 : 1;
            while (enet_host_service(host, &ev, wait) > 0) {
                if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                    done = true;
                    enet_packet_destroy(ev.packet);
                }
                wait = 0;
            }
        }
        auto secs = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(secs);
        int64_t child_sent = read_value<int64_t>(child.from_child);
        header_bytes += int64_t(host->totalSentData - base) + child_sent - int64_t(kMessages) * kMessageSize;
        enet_peer_reset(peer);
        enet_host_destroy(host);
        finish(child);
    }
    state.counters["msgs_per_s"] =
        benchmark::Counter(double(kMessages) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["header_bytes_per_msg"] = double(header_bytes) / (double(kMessages) * double(state.iterations()));
}
BENCHMARK(BM_ENet)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

#endif

}  // namespace
