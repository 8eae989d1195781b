// Reliable messages between two endpoints on 127.0.0.1, side by side with
// ENet 1.3 and with a bare datagram loop in one run: the sender in this
// process, the receiver in a forked child (the transport keeps one socket per
// process). Each iteration of a case runs every column once, one after the
// other, and the counters give each column's figures and the ratios.
//
// Cases (argument: 0 packed, 1 one message per packet, 2 the same with loss,
// 3 packed, one packet per turn):
// - packed: 64 messages of 16 bytes per reliable packet, the way the game
//   writes a frame's messages into the open packet (ENet gets the 64 messages
//   as one packet); in each turn a sender writes as many packets as its
//   window has room for, as in the one-per-packet case, and then lets its
//   transport send them;
// - one reliable packet per message;
// - lossy: as the last with kLossyMessages, every kLossEvery-th datagram
//   dropped in the receiving socket layer of both endpoints;
// - packed, one packet per turn: as packed, but a sender writes one packet a
//   turn, so that every datagram leaves with a system call of its own.
// Both senders hold at most kInFlight unacknowledged reliable packets (this
// transport's sender also keeps its newest packet fewer than kMaxAhead ids
// ahead of its oldest unacknowledged one: a receiver drops packets further
// ahead). Both senders and both receivers wait the same way: when they cannot
// go on they wait on their socket for at most a millisecond, then let their
// transport do all it can without waiting (a receiver goes on without a wait
// while its last turn took something). The receiving connection carries a
// player, as in the game.
//
// The floor columns move the same datagrams (the id bytes and the payload of
// one packet) with sendmmsg/recvmmsg and nothing else: one-way (the receiver
// answers once per batch it takes, so that the sender keeps kInFlight in
// flight) and answered (a 5-byte answer per datagram, as an acknowledgement).
//
// Figures per column: messages per second (from the first message written
// until the sender knows that all arrived), processor time per message of the
// sender and of the receiver (ns, each side's own time over the run) and
// header bytes per message (every UDP payload byte both endpoints sent, less
// the message bytes). Each side can be pinned to a core of its own:
// ZK_BENCH_TX_CPU and ZK_BENCH_RX_CPU (the same number: both on one core).
//
// BM_ZkPeers: one transport sending the game's reliable and unreliable stream
// to 1..32 peers; the cost per peer and step should stay flat.
// BM_FloorPeers: the same datagrams moved bare, the floor of that work.
#include <benchmark/benchmark.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/clock.h"
#include "net/udp/udp.h"

#ifdef ZK_BENCH_ENET
#include <enet/enet.h>
#endif

namespace {

constexpr int kMessages = 100000;
constexpr int kMessageSize = 16;  // an id byte and 15 bytes of fields
constexpr int kBatch = 64;        // messages per packet in the packed case
constexpr size_t kInFlight = 64;  // unacknowledged packets each sender allows itself
constexpr size_t kMaxAhead = 240;
constexpr int kLossEvery = 100;  // lossy case: 1 % of the datagrams received
constexpr int kLossyMessages = 2000;
constexpr int32_t kLoopback = 0x7F000001;
constexpr int kAnswerSize = 5;

enum Case { kPacked = 0, kPerMessage = 1, kLossy = 2, kPackedOnePerTurn = 3 };

bool packed(Case c) { return c == kPacked || c == kPackedOnePerTurn; }

int messages_of(Case c) { return c == kLossy ? kLossyMessages : kMessages; }
int per_packet(Case c) { return packed(c) ? kBatch : 1; }
// Packets a sender writes in one turn when its window has room: as many as
// the room allows, as a frame's messages fill its packets before one network
// step sends them all; one in kPackedOnePerTurn.
size_t turn_packets(Case c, size_t room) { return c == kPackedOnePerTurn ? std::min<size_t>(room, 1) : room; }

using Clock = std::chrono::steady_clock;

// ------------------------------------------------------------------ plumbing

double cpu_seconds(clockid_t which) {
    timespec t{};
    clock_gettime(which, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Pins the calling process to the core named by the environment variable.
void pin(const char* variable) {
    const char* v = std::getenv(variable);
    if (!v || !*v) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(std::atoi(v), &set);
    sched_setaffinity(0, sizeof set, &set);
}

struct Child {
    pid_t pid = -1;
    int from_child = -1;  // the child's port, then its figures
};

// What the receiver tells the sender once everything arrived.
struct Received {
    int64_t sent_bytes = 0;  // UDP payload bytes the receiver sent
    double cpu = 0;          // the receiver's processor time, seconds
};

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

// Forks `body(write_end)` on the receiver's core; the child exits when it returns.
template <class F>
Child spawn(F body) {
    int fds[2];
    if (::pipe(fds) != 0) std::abort();
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        pin("ZK_BENCH_RX_CPU");
        body(fds[1]);
        ::_exit(0);
    }
    ::close(fds[1]);
    return Child{pid, fds[0]};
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

// One run of one column.
struct Run {
    double secs = 0;
    double tx_cpu = 0, rx_cpu = 0;
    int64_t header_bytes = 0;
};

// Runs of one column summed over the iterations.
struct Column {
    const char* name;
    double secs = 0, tx_cpu = 0, rx_cpu = 0;
    int64_t header_bytes = 0, messages = 0;
    void add(const Run& r, int messages_run) {
        secs += r.secs;
        tx_cpu += r.tx_cpu;
        rx_cpu += r.rx_cpu;
        header_bytes += r.header_bytes;
        messages += messages_run;
    }
    double rate() const { return secs > 0 ? double(messages) / secs : 0; }
    double cpu_ns() const { return messages ? (tx_cpu + rx_cpu) * 1e9 / double(messages) : 0; }
    void report(benchmark::State& state) const {
        if (messages == 0) return;
        const std::string n = name;
        state.counters[n + "_msgs_s"] = rate();
        state.counters[n + "_tx_ns"] = tx_cpu * 1e9 / double(messages);
        state.counters[n + "_rx_ns"] = rx_cpu * 1e9 / double(messages);
        state.counters[n + "_cpu_ns"] = cpu_ns();
        state.counters[n + "_hdr_B"] = double(header_bytes) / double(messages);
    }
};

// ------------------------------------------------------------------ this transport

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
    const double cpu0 = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID);
    int64_t bytes = 0;
    bool told = false;
    std::shared_ptr<zk::Tudp_con> sender;
    bool took = false;
    for (;;) {
        // As ENet's receiver goes on servicing while events come, and as the
        // server's frame limiter follows a step that received at once: it
        // waits only when its last update took nothing.
        if (!took) wait_readable(zk::udp->fd(), 1);
        const int64_t down = zk::udp_down;
        zk::Fudp_update();
        took = zk::udp_down != down;
        while (auto p = zk::Fudp_process()) {
            bytes += p->size();
            sender = zk::udp_con;
            std::erase(zk::udp_con->in, p);
        }
        if (!told && bytes >= int64_t(messages) * kMessageSize) {
            told = true;
            sender->Createpacket(1, 1)->wbyte(9);  // "all arrived"
            zk::Fudp_update();
            write_value(to_parent, Received{zk::udp_up, cpu_seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0});
        }
    }
}

Run run_zk(Case c) {
    const int loss = c == kLossy ? kLossEvery : 0;
    const int total = messages_of(c);
    uint8_t msg[kMessageSize];
    std::memset(msg, 7, sizeof msg);
    Child child = spawn([loss, total](int fd) { zk_receiver(fd, loss, total); });
    uint16_t port = read_value<uint16_t>(child.from_child);
    zk_open(loss);
    auto con = zk::Tudp_con::get(kLoopback, port, 1);
    const double cpu0 = cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
    auto start = Clock::now();
    int written = 0;
    bool done = false;
    while (!done) {
        const size_t room = written < total ? zk_room(*con) : 0;
        if (packed(c) && room > 0) {
            for (size_t k = turn_packets(c, room); k > 0 && written < total; --k) {
                // A packet of its own for each kBatch messages; the messages
                // after the first go into it as a list's do.
                con->Createpacket(1, 1)->wbytes(msg, sizeof msg);
                ++written;
                for (int i = 1; i < kBatch && written < total; ++i, ++written)
                    con->Createpacket_fit(1, kMessageSize)->wbytes(msg, sizeof msg);
            }
        } else if (!packed(c) && room > 0) {
            for (size_t i = 0; i < room && written < total; ++i, ++written)
                con->Createpacket(1, 1)->wbytes(msg, sizeof msg);
        } else {
            wait_readable(zk::udp->fd(), 1);
        }
        zk::Fudp_update();
        while (auto p = zk::Fudp_process()) {
            done = true;
            std::erase(zk::udp_con->in, p);
        }
    }
    Run r;
    r.secs = std::chrono::duration<double>(Clock::now() - start).count();
    r.tx_cpu = cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - cpu0;
    auto got = read_value<Received>(child.from_child);
    r.rx_cpu = got.cpu;
    r.header_bytes = zk::udp_up + got.sent_bytes - int64_t(total) * kMessageSize;
    finish(child);
    return r;
}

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
    double cpu0 = 0;
    bool told = false;
    ENetEvent ev;
    for (;;) {
        wait_readable(host->socket, 1);
        while (enet_host_service(host, &ev, 0) > 0) {
            if (ev.type == ENET_EVENT_TYPE_CONNECT) {
                base = host->totalSentData;
                cpu0 = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID);
            }
            if (ev.type != ENET_EVENT_TYPE_RECEIVE) continue;
            bytes += int64_t(ev.packet->dataLength);
            enet_packet_destroy(ev.packet);
            if (!told && bytes >= int64_t(messages) * kMessageSize) {
                told = true;
                uint8_t done = 9;
                enet_peer_send(ev.peer, 0, enet_packet_create(&done, 1, ENET_PACKET_FLAG_RELIABLE));
                enet_host_flush(host);
                write_value(to_parent, Received{int64_t(host->totalSentData) - base,
                                                cpu_seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0});
            }
        }
    }
}

size_t enet_in_flight(ENetPeer* peer) {
    return enet_list_size(&peer->sentReliableCommands) + enet_list_size(&peer->outgoingCommands);
}

Run run_enet(Case c) {
    const int loss = c == kLossy ? kLossEvery : 0;
    const int total = messages_of(c);
    enet_initialize();
    uint8_t msg[kMessageSize];
    std::memset(msg, 7, sizeof msg);
    uint8_t block[kBatch * kMessageSize];
    std::memset(block, 7, sizeof block);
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
    const double cpu0 = cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
    auto start = Clock::now();
    int written = 0;
    bool done = false;
    while (!done) {
        const size_t in_flight = written < total ? enet_in_flight(peer) : kInFlight;
        if (packed(c) && in_flight < kInFlight) {
            for (size_t k = turn_packets(c, kInFlight - in_flight); k > 0 && written < total; --k) {
                int n = std::min(kBatch, total - written);
                enet_peer_send(peer, 0, enet_packet_create(block, size_t(n) * kMessageSize, ENET_PACKET_FLAG_RELIABLE));
                written += n;
            }
        } else if (!packed(c) && in_flight < kInFlight) {
            for (size_t i = in_flight; i < kInFlight && written < total; ++i, ++written)
                enet_peer_send(peer, 0, enet_packet_create(msg, sizeof msg, ENET_PACKET_FLAG_RELIABLE));
        } else {
            wait_readable(host->socket, 1);
        }
        while (enet_host_service(host, &ev, 0) > 0) {
            if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                done = true;
                enet_packet_destroy(ev.packet);
            }
        }
    }
    Run r;
    r.secs = std::chrono::duration<double>(Clock::now() - start).count();
    r.tx_cpu = cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - cpu0;
    auto got = read_value<Received>(child.from_child);
    r.rx_cpu = got.cpu;
    r.header_bytes = int64_t(host->totalSentData - base) + got.sent_bytes - int64_t(total) * kMessageSize;
    enet_peer_reset(peer);
    enet_host_destroy(host);
    finish(child);
    return r;
}

#endif

// ------------------------------------------------------------------ the datagram floor

int loopback_socket(uint16_t* port) {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    int bytes = 1 << 20;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(kLoopback);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    if (port) *port = ntohs(a.sin_port);
    return fd;
}

void connect_to(int fd, uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(kLoopback);
    a.sin_port = htons(port);
    ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
}

// Sends `n` datagrams of `size` bytes from `data` in one call; returns how many left.
int send_batch(int fd, const uint8_t* data, int size, int n) {
    mmsghdr msgs[kBatch];
    iovec iov[kBatch];
    n = std::min(n, kBatch);
    for (int i = 0; i < n; ++i) {
        iov[i] = iovec{const_cast<uint8_t*>(data), static_cast<size_t>(size)};
        msgs[i] = mmsghdr{};
        msgs[i].msg_hdr.msg_iov = &iov[i];
        msgs[i].msg_hdr.msg_iovlen = 1;
    }
    int r = ::sendmmsg(fd, msgs, static_cast<unsigned>(n), 0);
    return r < 0 ? 0 : r;
}

// Takes up to kBatch waiting datagrams into `slots` (kBatch of `stride`
// bytes); `from` gets the sender of the first one.
int recv_batch(int fd, uint8_t* slots, int stride, sockaddr_in* from = nullptr) {
    mmsghdr msgs[kBatch];
    iovec iov[kBatch];
    for (int i = 0; i < kBatch; ++i) {
        iov[i] = iovec{slots + size_t(i) * size_t(stride), static_cast<size_t>(stride)};
        msgs[i] = mmsghdr{};
        msgs[i].msg_hdr.msg_iov = &iov[i];
        msgs[i].msg_hdr.msg_iovlen = 1;
    }
    if (from) {
        msgs[0].msg_hdr.msg_name = from;
        msgs[0].msg_hdr.msg_namelen = sizeof *from;
    }
    int r = ::recvmmsg(fd, msgs, kBatch, 0, nullptr);
    return r < 0 ? 0 : r;
}

// The receiver answers each datagram with kAnswerSize bytes (answered) or
// once per batch it takes with the count taken so far (one-way).
void floor_receiver(int to_parent, int datagrams, int size, bool answered) {
    uint16_t port = 0;
    int fd = loopback_socket(&port);
    write_value(to_parent, port);
    std::vector<uint8_t> slots(size_t(kBatch) * size_t(size));
    uint8_t answer[kAnswerSize] = {1, 0, 0, 0, 0};
    const double cpu0 = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID);
    int64_t sent_bytes = 0;
    int got = 0;
    bool connected = false;
    for (;;) {
        wait_readable(fd, 1);
        sockaddr_in from{};
        for (int n; (n = recv_batch(fd, slots.data(), size, connected ? nullptr : &from)) > 0;) {
            if (!connected) {
                ::connect(fd, reinterpret_cast<sockaddr*>(&from), sizeof from);
                connected = true;
            }
            got += n;
            if (answered) {
                sent_bytes += int64_t(send_batch(fd, answer, kAnswerSize, n)) * kAnswerSize;
            } else {
                std::memcpy(answer + 1, &got, 4);
                sent_bytes += ::send(fd, answer, kAnswerSize, 0) > 0 ? kAnswerSize : 0;
            }
            if (got == datagrams) write_value(to_parent, Received{sent_bytes, cpu_seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0});
        }
    }
}

Run run_floor(Case c, bool answered) {
    const int total = messages_of(c);
    const int datagrams = total / per_packet(c);
    const int size = 2 + per_packet(c) * kMessageSize;
    Child child = spawn([=](int fd) { floor_receiver(fd, datagrams, size, answered); });
    uint16_t port = read_value<uint16_t>(child.from_child);
    int fd = loopback_socket(nullptr);
    connect_to(fd, port);
    std::vector<uint8_t> datagram(size_t(size), 7);
    uint8_t answers[kBatch * kAnswerSize];
    const double cpu0 = cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
    auto start = Clock::now();
    int sent = 0, arrived = 0;
    int64_t sent_bytes = 0;
    while (arrived < datagrams) {
        const int room = std::min(int(kInFlight) - (sent - arrived), datagrams - sent);
        if (room > 0) {
            const int n = send_batch(fd, datagram.data(), size, room);
            sent += n;
            sent_bytes += int64_t(n) * size;
        } else {
            wait_readable(fd, 1);
        }
        for (int n; (n = recv_batch(fd, answers, kAnswerSize)) > 0;) {
            if (answered) {
                arrived += n;
            } else {
                int count = 0;
                std::memcpy(&count, answers + size_t(n - 1) * kAnswerSize + 1, 4);
                arrived = std::max(arrived, count);
            }
        }
    }
    Run r;
    r.secs = std::chrono::duration<double>(Clock::now() - start).count();
    r.tx_cpu = cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - cpu0;
    auto got = read_value<Received>(child.from_child);
    r.rx_cpu = got.cpu;
    r.header_bytes = sent_bytes + got.sent_bytes - int64_t(total) * kMessageSize;
    ::close(fd);
    finish(child);
    return r;
}

// ------------------------------------------------------------------ the cases

// Every column once per iteration, one after the other; the iteration's
// time is this transport's.
void BM_Transport(benchmark::State& state) {
    const Case c = static_cast<Case>(state.range(0));
    pin("ZK_BENCH_TX_CPU");
    // ZK_BENCH_ONLY=zk|enet|floor runs one column alone (for a profile).
    const char* only_env = std::getenv("ZK_BENCH_ONLY");
    const std::string only = only_env ? only_env : "";
    auto wanted = [&only](const char* column) { return only.empty() || only == column; };
    Column zk{"zk"}, enet{"enet"}, oneway{"floor"}, answered{"floor_answered"};
    for (auto _ : state) {
        if (wanted("zk")) {
            Run r = run_zk(c);
            zk.add(r, messages_of(c));
            state.SetIterationTime(r.secs);
        } else {
            state.SetIterationTime(1);
        }
#ifdef ZK_BENCH_ENET
        if (wanted("enet")) enet.add(run_enet(c), messages_of(c));
#endif
        if (c != kLossy && wanted("floor")) {
            oneway.add(run_floor(c, false), messages_of(c));
            answered.add(run_floor(c, true), messages_of(c));
        }
    }
    for (const Column* col : {&zk, &enet, &oneway, &answered}) col->report(state);
    if (zk.messages && enet.messages) {
        state.counters["zk/enet_msgs_s"] = zk.rate() / enet.rate();
        state.counters["zk/enet_cpu"] = zk.cpu_ns() / enet.cpu_ns();
    }
    if (oneway.messages) {
        if (zk.messages) state.counters["zk/floor_cpu"] = zk.cpu_ns() / oneway.cpu_ns();
        if (enet.messages) state.counters["enet/floor_cpu"] = enet.cpu_ns() / oneway.cpu_ns();
    }
}
BENCHMARK(BM_Transport)
    ->ArgName("case")
    ->Arg(kPacked)
    ->Arg(kPerMessage)
    ->Arg(kLossy)
    ->Arg(kPackedOnePerTurn)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// ------------------------------------------------------------------ many peers

// `peers` plain sockets in this process that take what they get and answer
// each reliable datagram with an acknowledgement; each step sends every peer
// a reliable and an unreliable message.
struct Peers {
    std::vector<int> fds;
    uint16_t server_port = 0;
    explicit Peers(int n) {
        for (int i = 0; i < n; ++i) fds.push_back(loopback_socket(nullptr));
    }
    ~Peers() {
        for (int fd : fds) ::close(fd);
    }
    uint16_t port(size_t i) const {
        sockaddr_in a{};
        socklen_t len = sizeof a;
        ::getsockname(fds[i], reinterpret_cast<sockaddr*>(&a), &len);
        return ntohs(a.sin_port);
    }
    // Takes every waiting datagram and acknowledges the reliable ones.
    void answer() const {
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_addr.s_addr = htonl(kLoopback);
        server.sin_port = htons(server_port);
        uint8_t buf[zk::kUdpDatagramSize];
        for (int fd : fds)
            for (;;) {
                ssize_t n = ::recv(fd, buf, sizeof buf, 0);
                if (n < 2) break;
                if ((buf[0] & 1) != 0) continue;
                uint8_t ack[kAnswerSize] = {1, 0, 1, buf[0], buf[1]};
                ::sendto(fd, ack, sizeof ack, 0, reinterpret_cast<sockaddr*>(&server), sizeof server);
            }
    }
};

constexpr int kPeerSteps = 2000;

void report_peers(benchmark::State& state, int peers, double cpu) {
    state.counters["ns_per_peer_step"] = cpu * 1e9 / (double(state.iterations()) * kPeerSteps * peers);
}

// One transport, the peers' stream through it. Processor time per peer and
// step stays flat from 1 to 32 peers when nothing walks the table per datagram.
void BM_ZkPeers(benchmark::State& state) {
    const int peers = static_cast<int>(state.range(0));
    zk_open(0);
    Peers p(peers);
    p.server_port = static_cast<uint16_t>(zk::udp->LocalPort());
    std::vector<std::shared_ptr<zk::Tudp_con>> cons;
    for (int i = 0; i < peers; ++i) cons.push_back(zk::Tudp_con::get(kLoopback, p.port(size_t(i)), 1));
    uint8_t msg[kMessageSize];
    std::memset(msg, 7, sizeof msg);
    const double cpu0 = cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
    for (auto _ : state) {
        for (int step = 0; step < kPeerSteps; ++step) {
            for (auto& con : cons) {
                con->Createpacket(1, 1)->wbytes(msg, sizeof msg);
                con->Createpacket(0, 1)->wbytes(msg, sizeof msg);
            }
            zk::Fudp_update();
            p.answer();
        }
        zk::Fudp_update();
    }
    report_peers(state, peers, cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - cpu0);
    cons.clear();
    zk::Tudp_con::list.clear();
}
BENCHMARK(BM_ZkPeers)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);

// The floor of the same work: the two datagrams per peer and step leave in one
// sendmmsg, the acknowledgements come back through recvmmsg, nothing else.
void BM_FloorPeers(benchmark::State& state) {
    const int peers = static_cast<int>(state.range(0));
    Peers p(peers);
    int fd = loopback_socket(&p.server_port);
    std::vector<sockaddr_in> to(static_cast<size_t>(peers));
    for (int i = 0; i < peers; ++i) {
        to[size_t(i)].sin_family = AF_INET;
        to[size_t(i)].sin_addr.s_addr = htonl(kLoopback);
        to[size_t(i)].sin_port = htons(p.port(size_t(i)));
    }
    uint8_t reliable[2 + kMessageSize], unreliable[2 + kMessageSize];
    std::memset(reliable, 7, sizeof reliable);
    std::memset(unreliable, 7, sizeof unreliable);
    reliable[0] = 2;
    unreliable[0] = 1;
    std::vector<uint8_t> slots(size_t(kBatch) * zk::kUdpDatagramSize);
    std::vector<mmsghdr> msgs(size_t(2 * peers));
    std::vector<iovec> iov(size_t(2 * peers));
    const double cpu0 = cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
    for (auto _ : state) {
        for (int step = 0; step < kPeerSteps; ++step) {
            while (recv_batch(fd, slots.data(), zk::kUdpDatagramSize) > 0) {
            }
            for (size_t i = 0; i < msgs.size(); ++i) {
                iov[i] = iovec{i % 2 ? unreliable : reliable, sizeof reliable};
                msgs[i] = mmsghdr{};
                msgs[i].msg_hdr.msg_name = &to[i / 2];
                msgs[i].msg_hdr.msg_namelen = sizeof to[i / 2];
                msgs[i].msg_hdr.msg_iov = &iov[i];
                msgs[i].msg_hdr.msg_iovlen = 1;
            }
            for (size_t at = 0; at < msgs.size();) {
                int r = ::sendmmsg(fd, msgs.data() + at, static_cast<unsigned>(std::min<size_t>(kBatch, msgs.size() - at)), 0);
                if (r <= 0) break;
                at += size_t(r);
            }
            p.answer();
        }
    }
    report_peers(state, peers, cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - cpu0);
    ::close(fd);
}
BENCHMARK(BM_FloorPeers)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);

}  // namespace
