// Reliable messages between two endpoints on 127.0.0.1: the sender in this
// process, the receiver in a forked child (the transport keeps one socket per
// process). Every case runs the same messages through ENet 1.3 with the same
// work on both sides; compare the pairs of one run (ZkX against ENetX).
//
// Cases (argument: 0 packed, 1 one message per packet, 2 the same with loss):
// - packed: each side writes 64 messages of 16 bytes per step into one
//   reliable packet (this transport appends to its open packet, ENet gets the
//   64 messages as one packet);
// - one reliable packet per message, both sides holding at most kInFlight
//   unacknowledged packets;
// - lossy: as the last with kLossyMessages, every kLossEvery-th datagram
//   dropped in the receiving socket layer of both endpoints; the time is the
//   delivery time of all of them.
// In flight counts the reliable packets written and not yet acknowledged on
// both sides; this transport's sender also keeps its newest packet fewer than
// kMaxAhead packets ahead of its oldest unacknowledged one (a receiver drops
// packets more than 500 ids ahead of the one it waits for).
// The receiving connection carries a player, as in the game.
//
// Figures: messages per second (from the first message sent until the
// receiver's notice that it has all of them arrived back) and bytes of header
// per message (every UDP payload byte both endpoints sent, less the message
// bytes). BM_ZkPeers: one transport sending the game's reliable and unreliable
// stream to 1..32 peers; the cost per peer and message should stay flat.
#include <benchmark/benchmark.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/clock.h"
#include "net/udp/udp.h"

#ifdef ZK_BENCH_ENET
#include <enet/enet.h>
#endif

namespace {

constexpr int kMessages = 100000;
constexpr int kMessageSize = 16;  // an id byte and 15 bytes of fields
constexpr int kBatch = 64;        // messages written per step, as a frame would
constexpr size_t kInFlight = 64;  // unacknowledged packets each sender allows itself
constexpr int kLossEvery = 100;   // lossy case: 1 % of the datagrams received
constexpr int kLossyMessages = 2000;
constexpr int32_t kLoopback = 0x7F000001;

enum Case { kPacked = 0, kPerMessage = 1, kLossy = 2 };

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

template <class T>
void write_value(int fd, T v) {
    if (::write(fd, &v, sizeof v) != static_cast<ssize_t>(sizeof v)) std::abort();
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

int messages_of(Case c) { return c == kLossy ? kLossyMessages : kMessages; }

void report(benchmark::State& state, int messages, int64_t header_bytes) {
    state.counters["msgs_per_s"] =
        benchmark::Counter(double(messages) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["header_bytes_per_msg"] = double(header_bytes) / (double(messages) * double(state.iterations()));
}

constexpr size_t kMaxAhead = 240;

// How many more reliable packets the sender may write now: kInFlight less
// those unacknowledged, and no further than kMaxAhead from the oldest of them.
size_t zk_room(const zk::Tudp_con& con) {
    size_t unacked = 0;
    int32_t oldest = -1;
    for (const auto& p : con.out) {
        if (!p->hasd || (p->id & 1) != 0 || p->done >= 2) continue;
        if (oldest < 0) oldest = p->id;
        ++unacked;
    }
    if (oldest < 0) return kInFlight;
    int32_t span = con.out_id - oldest;
    if (span < 0) span += 65534;
    const size_t ahead = static_cast<size_t>(span / 2);
    if (unacked >= kInFlight || ahead >= kMaxAhead) return 0;
    return std::min(kInFlight - unacked, kMaxAhead - ahead);
}

// ------------------------------------------------------------------ this transport

void zk_open(int loss) {
    zk::Fudp_close(0);
    zk::Tudp_con::list.clear();
    zk::Fudp_initialize();
    zk::Fudp_port(0);
    zk::udp->SetReceiveLoss(loss);
    zk::udp_up = zk::udp_down = 0;
    zk::udp_con_is_held = [](const zk::Tudp_con&) { return true; };
}

void zk_receiver(int to_parent, int loss, int messages) {
    zk_open(loss);
    write_value(to_parent, static_cast<uint16_t>(zk::udp->LocalPort()));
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
        if (!told && bytes >= int64_t(messages) * kMessageSize) {
            told = true;
            sender->Createpacket(1, 1)->wbyte(9);  // "all arrived"
            zk::Fudp_update();
            write_value(to_parent, int64_t(zk::udp_up));
        }
    }
}

void BM_Zk(benchmark::State& state) {
    const Case c = static_cast<Case>(state.range(0));
    const int loss = c == kLossy ? kLossEvery : 0;
    const int total = messages_of(c);
    uint8_t msg[kMessageSize];
    std::memset(msg, 7, sizeof msg);
    int64_t header_bytes = 0;
    for (auto _ : state) {
        Child child = spawn([loss, total](int fd) { zk_receiver(fd, loss, total); });
        uint16_t port = read_value<uint16_t>(child.from_child);
        zk_open(loss);
        auto con = zk::Tudp_con::get(kLoopback, port, 1);
        auto start = Clock::now();
        int written = 0;
        bool done = false;
        while (!done) {
            const size_t room = written < total ? zk_room(*con) : 0;
            if (c == kPacked && room > 0) {
                for (int i = 0; i < kBatch && written < total; ++i, ++written) {
                    auto p = con->Createpacket_fit(1, kMessageSize);
                    for (uint8_t b : msg) p->wbyte(b);
                }
            } else if (c != kPacked && room > 0) {
                for (size_t i = 0; i < room && written < total; ++i, ++written) {
                    auto p = con->Createpacket(1, 1);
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
        header_bytes += zk::udp_up + child_sent - int64_t(total) * kMessageSize;
        finish(child);
    }
    report(state, total, header_bytes);
}
BENCHMARK(BM_Zk)->Arg(kPacked)->Arg(kPerMessage)->Arg(kLossy)->Iterations(2)->UseManualTime()->Unit(
    benchmark::kMillisecond);

// One transport, `peers` plain sockets that acknowledge what they get, each
// sent a reliable and an unreliable message per step. CPU time per peer and
// message stays flat from 1 to 32 peers when nothing walks the table per
// datagram.
void BM_ZkPeers(benchmark::State& state) {
    const int peers = static_cast<int>(state.range(0));
    constexpr int kSteps = 2000;
    zk_open(0);
    std::vector<int> fds;
    std::vector<std::shared_ptr<zk::Tudp_con>> cons;
    for (int i = 0; i < peers; ++i) {
        int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(kLoopback);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        fds.push_back(fd);
        cons.push_back(zk::Tudp_con::get(kLoopback, ntohs(a.sin_port), 1));
    }
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_addr.s_addr = htonl(kLoopback);
    server.sin_port = htons(static_cast<uint16_t>(zk::udp->LocalPort()));
    uint8_t buf[zk::kUdpDatagramSize];
    uint8_t msg[kMessageSize];
    std::memset(msg, 7, sizeof msg);
    for (auto _ : state) {
        for (int step = 0; step < kSteps; ++step) {
            for (auto& con : cons) {
                auto r = con->Createpacket(1, 1);
                for (uint8_t b : msg) r->wbyte(b);
                auto u = con->Createpacket(0, 1);
                for (uint8_t b : msg) u->wbyte(b);
            }
            zk::Fudp_update();
            for (int fd : fds)
                for (;;) {
                    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
                    if (n < 2) break;
                    if ((buf[0] & 1) != 0) continue;
                    uint8_t ack[5] = {1, 0, 1, buf[0], buf[1]};
                    ::sendto(fd, ack, sizeof ack, 0, reinterpret_cast<sockaddr*>(&server), sizeof server);
                }
        }
        zk::Fudp_update();
    }
    for (int fd : fds) ::close(fd);
    zk::Tudp_con::list.clear();
    state.counters["ns_per_peer_msg"] = benchmark::Counter(
        double(state.iterations()) * kSteps * 2 * peers, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ZkPeers)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);

// ------------------------------------------------------------------ ENet

#ifdef ZK_BENCH_ENET

int g_enet_loss = 0;
int g_enet_seen = 0;

// Drops every g_enet_loss-th datagram received, as the other side's socket layer does.
int ENET_CALLBACK enet_drop(ENetHost*, ENetEvent*) {
    if (g_enet_loss <= 0) return 0;
    if (++g_enet_seen < g_enet_loss) return 0;
    g_enet_seen = 0;
    return 1;
}

void enet_receiver(int to_parent, int loss, int messages) {
    enet_initialize();
    g_enet_loss = loss;
    ENetAddress any{};
    any.host = ENET_HOST_ANY;
    any.port = 0;
    ENetHost* host = enet_host_create(&any, 1, 1, 0, 0);
    if (!host) std::abort();
    host->intercept = enet_drop;
    ENetAddress bound{};
    enet_socket_get_address(host->socket, &bound);
    write_value(to_parent, static_cast<uint16_t>(bound.port));
    int64_t bytes = 0;
    uint32_t base = 0;
    bool told = false;
    ENetEvent ev;
    for (;;) {
        while (enet_host_service(host, &ev, 1) > 0) {
            if (ev.type == ENET_EVENT_TYPE_CONNECT) base = host->totalSentData;
            if (ev.type != ENET_EVENT_TYPE_RECEIVE) continue;
            bytes += int64_t(ev.packet->dataLength);
            enet_packet_destroy(ev.packet);
            if (!told && bytes >= int64_t(messages) * kMessageSize) {
                told = true;
                uint8_t done = 9;
                enet_peer_send(ev.peer, 0, enet_packet_create(&done, 1, ENET_PACKET_FLAG_RELIABLE));
                enet_host_flush(host);
                write_value(to_parent, int64_t(host->totalSentData) - base);
            }
        }
    }
}

size_t enet_in_flight(ENetPeer* peer) {
    return enet_list_size(&peer->sentReliableCommands) + enet_list_size(&peer->outgoingCommands);
}

void BM_ENet(benchmark::State& state) {
    const Case c = static_cast<Case>(state.range(0));
    const int loss = c == kLossy ? kLossEvery : 0;
    const int total = messages_of(c);
    enet_initialize();
    uint8_t msg[kMessageSize];
    std::memset(msg, 7, sizeof msg);
    uint8_t packed[kBatch * kMessageSize];
    std::memset(packed, 7, sizeof packed);
    int64_t header_bytes = 0;
    for (auto _ : state) {
        Child child = spawn([loss, total](int fd) { enet_receiver(fd, loss, total); });
        uint16_t port = read_value<uint16_t>(child.from_child);
        ENetHost* host = enet_host_create(nullptr, 1, 1, 0, 0);
        g_enet_loss = loss;
        g_enet_seen = 0;
        host->intercept = enet_drop;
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
            bool wrote = false;
            if (c == kPacked && written < total && enet_in_flight(peer) < kInFlight) {
                int n = std::min(kBatch, total - written);
                enet_peer_send(peer, 0, enet_packet_create(packed, size_t(n) * kMessageSize, ENET_PACKET_FLAG_RELIABLE));
                written += n;
                wrote = true;
            } else if (c != kPacked) {
                for (; written < total && enet_in_flight(peer) < kInFlight; ++written) {
                    enet_peer_send(peer, 0, enet_packet_create(msg, sizeof msg, ENET_PACKET_FLAG_RELIABLE));
                    wrote = true;
                }
            }
            int wait = wrote ? 0 : 1;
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
        header_bytes += int64_t(host->totalSentData - base) + child_sent - int64_t(total) * kMessageSize;
        enet_peer_reset(peer);
        enet_host_destroy(host);
        finish(child);
    }
    report(state, total, header_bytes);
}
BENCHMARK(BM_ENet)->Arg(kPacked)->Arg(kPerMessage)->Arg(kLossy)->Iterations(2)->UseManualTime()->Unit(
    benchmark::kMillisecond);

#endif

}  // namespace
