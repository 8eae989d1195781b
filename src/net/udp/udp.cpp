// The transport: socket, connections, numbering, acknowledgement, resending,
// in-order delivery and the ignore list.
#include "net/udp/udp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "core/clock.h"
#include "core/constants.h"
#include "core/netaddr.h"

namespace zk {

// ---------------------------------------------------------------- socket

std::unique_ptr<TUDPStream> TUDPStream::Create() {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    return std::unique_ptr<TUDPStream>(new TUDPStream(fd));
}

namespace {
constexpr int kBatch = 64;
}

struct TUDPStream::Receiving {
    uint8_t* slots = nullptr;
    int stride = 0;
    int used = 0;  // entries the last call may have written
#ifdef __linux__
    mmsghdr msgs[kBatch];
    iovec iov[kBatch];
    sockaddr_in from[kBatch];
#endif
};

TUDPStream::TUDPStream(int fd) : recv_(std::make_unique<Receiving>()), fd_(fd) {}

TUDPStream::~TUDPStream() {
    if (fd_ >= 0) ::close(fd_);
}

bool TUDPStream::Bind(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons(static_cast<uint16_t>(port));
    return ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
}

int TUDPStream::LocalPort() const {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
    return ntohs(a.sin_port);
}

int TUDPStream::SetBroadcast(int on) {
    int v = on ? 1 : 0;
    return ::setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &v, sizeof v) == 0 ? 1 : 0;
}

int TUDPStream::RecvFrom(uint8_t* buf, int cap, int32_t& ip, uint16_t& port) {
    for (;;) {
        sockaddr_in a{};
        socklen_t len = sizeof a;
        // MSG_TRUNC makes the call return the datagram's whole length, so an
        // oversized datagram is recognised instead of being read cut.
        ssize_t n = ::recvfrom(fd_, buf, static_cast<size_t>(cap), MSG_TRUNC, reinterpret_cast<sockaddr*>(&a), &len);
        if (n < 0) {
            if (errno == EINTR) continue;
            // ICMP errors queued on the socket say nothing about the next datagram.
            if (errno == ECONNREFUSED || errno == EHOSTUNREACH || errno == ENETUNREACH) continue;
            return -1;
        }
        ip = static_cast<int32_t>(ntohl(a.sin_addr.s_addr));
        port = ntohs(a.sin_port);
        return static_cast<int>(std::min<ssize_t>(n, 1 << 30));
    }
}

void TUDPStream::SendTo(const uint8_t* buf, int n, int32_t ip, uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(static_cast<uint32_t>(ip));
    a.sin_port = htons(port);
    ::sendto(fd_, buf, static_cast<size_t>(n), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&a), sizeof a);
}

bool TUDPStream::lose() {
    if (loss_every_ <= 0) return false;
    if (++loss_count_ < loss_every_) return false;
    loss_count_ = 0;
    return true;
}

int TUDPStream::SendMany(const Outgoing* list, int n) {
    int done = 0;
#ifdef __linux__
    while (done < n) {
        mmsghdr msgs[kBatch];
        iovec iov[kBatch][2];
        sockaddr_in to[kBatch];
        int k = std::min(kBatch, n - done);
        for (int i = 0; i < k; ++i) {
            const Outgoing& o = list[done + i];
            to[i] = sockaddr_in{};
            to[i].sin_family = AF_INET;
            to[i].sin_addr.s_addr = htonl(static_cast<uint32_t>(o.ip));
            to[i].sin_port = htons(o.port);
            iov[i][0] = iovec{const_cast<uint8_t*>(o.head), static_cast<size_t>(o.headlen)};
            iov[i][1] = iovec{const_cast<uint8_t*>(o.body), static_cast<size_t>(o.bodylen)};
            msgs[i] = mmsghdr{};
            msgs[i].msg_hdr.msg_name = &to[i];
            msgs[i].msg_hdr.msg_namelen = sizeof to[i];
            msgs[i].msg_hdr.msg_iov = iov[i];
            msgs[i].msg_hdr.msg_iovlen = o.bodylen > 0 ? 2 : 1;
        }
        int r = ::sendmmsg(fd_, msgs, static_cast<unsigned>(k), MSG_NOSIGNAL);
        if (r < 0) {
            if (errno == EINTR) continue;
            // A full socket buffer: the rest waits for the next update.
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS) return done;
            ++done;  // this one datagram failed (as a single send fails silently)
            continue;
        }
        done += r;
    }
#else
    for (; done < n; ++done) {
        uint8_t buf[kUdpDatagramSize];
        const Outgoing& o = list[done];
        std::memcpy(buf, o.head, static_cast<size_t>(o.headlen));
        if (o.bodylen > 0) std::memcpy(buf + o.headlen, o.body, static_cast<size_t>(o.bodylen));
        SendTo(buf, o.headlen + o.bodylen, o.ip, o.port);
    }
#endif
    return done;
}

int TUDPStream::RecvMany(uint8_t* slots, int stride, Incoming* info, int n) {
    n = std::min(n, kBatch);
#ifdef __linux__
    Receiving& rv = *recv_;
    mmsghdr* msgs = rv.msgs;
    sockaddr_in* from = rv.from;
    if (rv.slots != slots || rv.stride != stride) {
        rv.slots = slots;
        rv.stride = stride;
        rv.used = kBatch;
    }
    for (int i = 0; i < rv.used; ++i) {
        rv.iov[i] = iovec{slots + static_cast<size_t>(i) * static_cast<size_t>(stride), static_cast<size_t>(stride)};
        msgs[i] = mmsghdr{};
        msgs[i].msg_hdr.msg_name = &from[i];
        msgs[i].msg_hdr.msg_namelen = sizeof from[i];
        msgs[i].msg_hdr.msg_iov = &rv.iov[i];
        msgs[i].msg_hdr.msg_iovlen = 1;
    }
    // A failed call writes nothing; the first entry is renewed anyway.
    rv.used = 1;
    int r;
    for (;;) {
        // MSG_TRUNC: each length is the datagram's whole length, so an
        // oversized datagram is recognised instead of being read cut.
        r = ::recvmmsg(fd_, msgs, static_cast<unsigned>(n), MSG_TRUNC, nullptr);
        if (r >= 0) break;
        if (errno == EINTR) continue;
        // ICMP errors queued on the socket say nothing about the next datagram.
        if (errno == ECONNREFUSED || errno == EHOSTUNREACH || errno == ENETUNREACH) continue;
        return 0;
    }
    // The entry after the last one filled may have been written as well.
    rv.used = std::min(r + 1, n);
    for (int i = 0; i < r; ++i) {
        int64_t len = msgs[i].msg_len;
        if ((msgs[i].msg_hdr.msg_flags & MSG_TRUNC) && len <= stride) len = stride + 1;
        info[i].size = lose() ? -1 : static_cast<int>(std::min<int64_t>(len, 1 << 30));
        info[i].ip = static_cast<int32_t>(ntohl(from[i].sin_addr.s_addr));
        info[i].port = ntohs(from[i].sin_port);
    }
    return r;
#else
    int r = 0;
    for (; r < n; ++r) {
        int size = RecvFrom(slots + static_cast<size_t>(r) * static_cast<size_t>(stride), stride, info[r].ip, info[r].port);
        if (size < 0) break;
        info[r].size = lose() ? -1 : size;
    }
    return r;
#endif
}

String udp_dotted(int32_t ip) { return ip_to_dotted(ip); }

namespace {

uint8_t g_buffer[kUdpDatagramSize];

// Refusals are told after the update that found them: the console may write
// into open packets, which must not happen while the queues are walked.
std::vector<String> g_reports;

void report(const String& line) { g_reports.push_back(line); }

void flush_reports() {
    if (g_reports.empty()) return;
    std::vector<String> lines;
    lines.swap(g_reports);
    for (const auto& line : lines) {
        if (udp_report) {
            udp_report(line);
        } else {
            std::string s = to_utf8(line);
            std::fprintf(stderr, "%s\n", s.c_str());
        }
    }
}

int32_t next_reliable(int32_t id) { return id + 2 > 65535 ? 2 : id + 2; }
int32_t prev_reliable(int32_t id) { return id - 2 < 2 ? id - 2 + 65534 : id - 2; }

bool is_system_byte(uint8_t b) { return b >= 1 && b <= 4; }

// Whether an unreliable payload holds acknowledgements and nothing else: it
// needs no packet of its own, only the acknowledgements applied.
bool acknowledgements_only(int32_t id, const uint8_t* payload, int size) {
    if ((id & 1) == 0 || size % 3 != 0) return false;
    for (int pos = 0; pos < size; pos += 3)
        if (payload[pos] != kUdpSysAck) return false;
    return true;
}

void refuse_oversize(const Tudp_con& con, const Tudp_p& p) {
    report(u"\u00A9255000000ERROR: UDP packet of " + str(p.size()) + u" bytes to " + udp_dotted(con.ip) + u":" +
           str(int32_t(con.port)) + u" refused (at most " + str(kUdpMaxPayload) + u")");
}

// Writes [id][payload] into the datagram buffer and sends it. A payload that
// does not fit a datagram is refused and reported; nothing is sent.
void send_datagram(Tudp_con& con, const Tudp_p& p) {
    int n = p.size();
    if (n > kUdpMaxPayload) {
        refuse_oversize(con, p);
        return;
    }
    if (udp_may_send && !udp_may_send(con, n + 2)) return;
    g_buffer[0] = static_cast<uint8_t>(p.id);
    g_buffer[1] = static_cast<uint8_t>(p.id >> 8);
    if (n > 0) std::memcpy(g_buffer + 2, p.d.data(), static_cast<size_t>(n));
    if (udp) udp->SendTo(g_buffer, n + 2, con.ip, con.port);
    udp_up += n + 2;
    con.up += n + 2;
}

}  // namespace

// ---------------------------------------------------------------- module functions

void Fudp_initialize() {
    udp = TUDPStream::Create();
    if (!udp) return;
    // Room for bursts in both directions (the system caps the sizes it allows).
    int bytes = 1 << 20;
    ::setsockopt(udp->fd(), SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
    ::setsockopt(udp->fd(), SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
}

void Fudp_port(int port) {
    if (udp) udp->Bind(port);
}

void Fudp_close(int keep) {
    if (keep == 0) udp.reset();
    for (const auto& con : Tudp_con::list) {
        con->in.clear();
        con->out.clear();
        con->tmp.clear();
        con->lp.reset();
        con->sent.clear();
        con->untracked = 0;
        con->finished = 0;
    }
}

int Fudp_window(int32_t a, int32_t b, int32_t width) {
    if (std::abs(a - b) < width) return 1;
    if (a < width) return b > a - width + 65535 ? 1 : 0;
    if (b < width) return a > b - width + 65535 ? 1 : 0;
    return 0;
}

int32_t Ntohl(int32_t value) {
    uint32_t u = static_cast<uint32_t>(value);
    return static_cast<int32_t>((u >> 24) | ((u >> 8) & 0xFF00u) | ((u << 8) & 0xFF0000u) | (u << 24));
}

void Fudp_update() {
    if (!udp) return;
    int32_t now = platform_clock().millisecs();
    static std::vector<uint8_t> slots(static_cast<size_t>(kBatch) * kUdpDatagramSize);
    TUDPStream::Incoming info[kBatch];
    for (int taken = 0; taken < kUdpMaxReceivePerUpdate && udp;) {
        int want = std::min(kBatch, kUdpMaxReceivePerUpdate - taken);
        int n = udp->RecvMany(slots.data(), kUdpDatagramSize, info, want);
        for (int i = 0; i < n; ++i)
            if (info[i].size >= 0)
                Fudp_receive(slots.data() + static_cast<size_t>(i) * kUdpDatagramSize, info[i].size, info[i].ip,
                             info[i].port);
        taken += n;
        if (n < want) break;
    }
    Fudp_send(now);
}

namespace {

uint64_t g_heard = 0;

bool is_held(const Tudp_con& con) { return udp_con_is_held && udp_con_is_held(con); }

// The connections by address and port, and how many each address holds. They
// follow `Tudp_con::list` through Create and free; a list emptied some other
// way (tests do) is noticed by its size and the tables are built again.
std::unordered_map<uint64_t, std::shared_ptr<Tudp_con>> g_cons;
std::unordered_map<int32_t, int> g_per_address;
size_t g_tracked = 0;

uint64_t peer_key(int32_t ip, uint16_t port) { return (uint64_t(uint32_t(ip)) << 16) | port; }

void sync_index() {
    if (Tudp_con::list.size() == g_tracked && g_cons.size() == g_tracked) return;
    g_cons.clear();
    g_per_address.clear();
    for (const auto& c : Tudp_con::list) {
        g_cons.emplace(peer_key(c->ip, c->port), c);  // the first of a pair, as a walk would find
        ++g_per_address[c->ip];
    }
    g_tracked = Tudp_con::list.size();
}

// Where the sequences of a connection given up for a newcomer stood: a peer
// in the middle of an exchange (a joiner late between two steps) goes on
// with its numbering, and its next packet would otherwise wait for ever on a
// new connection behind an id it handed out long ago, while our answers,
// numbered afresh, would be old news to it.
struct GivenUp {
    int32_t sessionid = 0;
    int32_t in_id = 2;
    int32_t out_id = 2;
    int32_t stamp = 0;
};
std::unordered_map<uint64_t, GivenUp> g_given_up;
std::deque<std::pair<uint64_t, int32_t>> g_given_up_order;  // key and stamp, oldest first

void remember_given_up(const Tudp_con& con) {
    // A peer that never showed it receives at its address has no exchange
    // to go on with (and forged traffic must not fill the memory).
    if (!con.proven) return;
    GivenUp g;
    g.sessionid = con.sessionid;
    g.in_id = con.in_id;
    // What it never acknowledged is lost with the connection: our numbering
    // goes on from the first such packet, the one the peer awaits.
    g.out_id = con.out_id;
    for (const auto& p : con.out)
        if ((p->id & 1) == 0 && p->hasd && p->done <= 1) {
            g.out_id = p->id;
            break;
        }
    g.stamp = platform_clock().millisecs();
    const uint64_t key = peer_key(con.ip, con.port);
    g_given_up[key] = g;
    g_given_up_order.emplace_back(key, g.stamp);
    while (g_given_up_order.size() > constants::kUdpGivenUpMax) {
        auto [old, stamp] = g_given_up_order.front();
        g_given_up_order.pop_front();
        auto at = g_given_up.find(old);
        if (at != g_given_up.end() && at->second.stamp == stamp) g_given_up.erase(at);
    }
}

// Whether a datagram can start a connection's exchange: it starts a new
// session, or it is the first packet of a fresh numbering (reliable id 2 or
// the unreliable id 1 before it).
bool starts_exchange(int32_t id, const uint8_t* payload, int size) {
    if (id == 1 || id == 2) return true;
    for (int pos = 0; pos + 3 <= size && is_system_byte(payload[pos]); pos += 3)
        if (payload[pos] == kUdpSysReset) return true;
    return false;
}

// A new connection of a peer that was given up: when its first datagram goes
// on with an exchange, the connection takes up the sequences where they stood.
bool recall_given_up(Tudp_con& con, int32_t id, const uint8_t* payload, int size) {
    if (g_given_up.empty()) return false;
    auto at = g_given_up.find(peer_key(con.ip, con.port));
    if (at == g_given_up.end()) return false;
    // A datagram that starts a numbering is no news of the given-up peer,
    // and anyone can send it in that peer's name: the entry stays for the
    // peer's own next packet.
    if (starts_exchange(id, payload, size)) return false;
    const GivenUp g = at->second;
    g_given_up.erase(at);
    const int32_t age = static_cast<int32_t>(static_cast<uint32_t>(platform_clock().millisecs()) -
                                             static_cast<uint32_t>(g.stamp));
    if (age < 0 || age > constants::kUdpGivenUpMs) return false;
    con.sessionid = g.sessionid;
    con.in_id = g.in_id;
    con.out_id = g.out_id;
    con.proven = true;
    return true;
}

// Whether a connection without a player has had no reliable packet of its
// peer yet: its peer's numbering is still open.
bool awaits_first_packet(const Tudp_con& con) {
    if (con.in_id != 2 || is_held(con)) return false;
    for (const auto& p : con.in)
        if ((p->id & 1) == 0) return false;
    return true;
}

// Makes room for a newcomer from `ip` by giving up a connection without a
// player: only one of that address's own when `own` is set. Peers that have
// not proved they receive at their address go first, then the one silent
// longest, so a joiner in the middle of its handshake goes last. When every
// candidate is held, there is no room.
bool make_room(int32_t ip, bool own) {
    std::shared_ptr<Tudp_con> victim;
    for (const auto& con : Tudp_con::list) {
        if (is_held(*con) || (own && con->ip != ip)) continue;
        if (!victim || (con->proven != victim->proven ? !con->proven : con->heard < victim->heard)) victim = con;
    }
    if (!victim) return false;
    victim->keep_sequences = true;
    Tudp_con::free(victim);
    return true;
}

}  // namespace

void Fudp_receive(const uint8_t* data, int size, int32_t ip, uint16_t port) {
    udp_down += size;
    // A datagram larger than the buffer would only be seen cut: it is dropped.
    if (size <= 1 || size > udp_s_recvLimit || size > kUdpDatagramSize) return;
    if (!Tudp_ignore::list.empty() && Tudp_ignore::isIgnored(ip, port)) return;
    int32_t id = data[0] | (data[1] << 8);
    if (size == 2) return;
    auto con = Tudp_con::get(ip, port, 0);
    if (!con) {
        // One address cycling source ports only replaces its own connections.
        auto held = g_per_address.find(ip);
        if (held != g_per_address.end() && held->second >= udp_s_strangersPerAddress) {
            if (!make_room(ip, true)) return;
        } else if (static_cast<int64_t>(Tudp_con::list.size()) >= udp_s_conLimit && !make_room(ip, false)) {
            return;
        }
        con = Tudp_con::Create(ip, port);
        recall_given_up(*con, id, data + 2, size - 2);
    } else if (!g_given_up.empty() && awaits_first_packet(*con) && recall_given_up(*con, id, data + 2, size - 2)) {
        // The connection was made by a datagram that started a numbering
        // (sent in the given-up peer's name, perhaps) and has had nothing of
        // one since: what it queued answers that datagram, not the peer.
        con->out.clear();
        con->sent.clear();
        con->lp.reset();
        con->untracked = 0;
        con->finished = 0;
    }
    con->down += size;
    if (udp_on_receive) udp_on_receive(*con, size);
    con->heard = ++g_heard;
    con->timeout = con->kill < 0 ? 0 : con->kill;
    if (acknowledgements_only(id, data + 2, size - 2)) {
        // The most common datagram of a busy connection: handled in place.
        for (int pos = 2; pos < size; pos += 3) con->clearoutbuffer(data[pos + 1] | (data[pos + 2] << 8));
        return;
    }
    std::vector<uint8_t> payload = udp_take_buffer();
    payload.assign(data + 2, data + size);
    int system = is_system_byte(payload[0]) ? 1 : 0;
    con->inbuffer(id, std::move(payload), system);
}

void Fudp_forget_given_up() {
    g_given_up.clear();
    g_given_up_order.clear();
}

void Fudp_send(int32_t now) {
    static std::vector<Tudp_con*> busy;
    busy.clear();
    for (const auto& con : Tudp_con::list) {
        con->tmp.clear();
        con->compact();
        con->fix_unsent();
        int first_sends = 0;
        for (const auto& p : con->out) {
            if (!p->hasd) continue;
            if ((p->id & 1) || p->done == 0) {
                if (first_sends == kUdpPaceFirstSends) continue;
                ++first_sends;
                if ((p->id & 1) == 0) {
                    p->done = 1;
                    p->rs_timer = now;
                    p->rs_attempt = 1;
                    p->rs_delay = udp_s_rsdelay;
                }
                con->tmp.push_back(p);
            } else if (p->done == 1) {
                int32_t since = static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(p->rs_timer));
                if (since > p->rs_delay || since < 0) {
                    p->rs_timer = now;
                    ++p->rs_attempt;
                    p->rs_delay = std::min(p->rs_delay + udp_s_rsdelay, udp_s_rsdelaym);
                    if (p->rs_attempt > udp_s_rsmax) con->error = 1;
                    con->tmp.push_back(p);
                }
            }
        }
        con->lp.reset();
        if (!con->tmp.empty()) busy.push_back(con.get());
    }
    if (busy.empty()) {
        flush_reports();
        return;
    }
    // Round robin: every connection sends one datagram per turn, so that one
    // busy peer does not hold back the others.
    struct Due {
        Tudp_con* con;
        Tudp_p* p;
        // What the send budget withholds is handled as sent but never leaves.
        bool withheld;
    };
    static std::vector<Due> order;
    static std::vector<TUDPStream::Outgoing> wire;
    static std::vector<std::array<uint8_t, 2>> ids;
    order.clear();
    wire.clear();
    bool any = true;
    for (size_t turn = 0; any; ++turn) {
        any = false;
        for (Tudp_con* con : busy) {
            if (turn >= con->tmp.size()) continue;
            any = true;
            Tudp_p* p = con->tmp[turn].get();
            if (p->size() > kUdpMaxPayload) {
                refuse_oversize(*con, *p);
                if (p->id & 1) {
                    p->done = 3;
                    p->drop();
                    ++con->finished;
                }
                continue;
            }
            order.push_back(Due{con, p, udp_may_send && !udp_may_send(*con, p->size() + 2)});
        }
    }
    ids.resize(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        Tudp_p* p = order[i].p;
        if (order[i].withheld) continue;
        ids[i] = {static_cast<uint8_t>(p->id), static_cast<uint8_t>(p->id >> 8)};
        wire.push_back(TUDPStream::Outgoing{ids[i].data(), 2, p->d.data(), p->size(), order[i].con->ip,
                                            order[i].con->port});
    }
    size_t left = udp ? static_cast<size_t>(udp->SendMany(wire.data(), static_cast<int>(wire.size()))) : wire.size();
    size_t on_wire = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        Tudp_con& con = *order[i].con;
        Tudp_p* p = order[i].p;
        const bool withheld = order[i].withheld;
        if (!withheld && on_wire++ >= left) {
            // The socket buffer is full: what did not leave goes with a later
            // update, a first send as a first send.
            if ((p->id & 1) == 0 && p->rs_attempt == 1) {
                p->done = 0;
                p->rs_attempt = 0;
            }
            continue;
        }
        if (!withheld) {
            udp_up += p->size() + 2;
            con.up += p->size() + 2;
        }
        if (p->id & 1) {
            p->done = 3;
            p->drop();
            ++con.finished;
        }
    }
    for (Tudp_con* con : busy) {
        for (const auto& p : con->tmp)
            if (p->done == 1 && p->rs_attempt == 1) con->track_sent(p);
        con->tmp.clear();
        con->compact();
    }
    flush_reports();
}

std::shared_ptr<Tudp_p> Fudp_process() {
    udp_con.reset();
    udp_p.reset();
    for (const auto& con : Tudp_con::list) {
        if (!con->maybe_due) continue;
        if (auto p = con->next_due()) {
            udp_con = con;
            udp_p = p;
            return p;
        }
        con->maybe_due = false;
    }
    return nullptr;
}

// ---------------------------------------------------------------- connections

std::shared_ptr<Tudp_con> Tudp_con::Create(int32_t ip, uint16_t port) {
    sync_index();
    auto con = std::make_shared<Tudp_con>();
    con->ip = ip;
    con->port = port;
    con->link = list.add(con);
    g_cons[peer_key(ip, port)] = con;
    ++g_per_address[ip];
    ++g_tracked;
    return con;
}

void Tudp_con::free(const std::shared_ptr<Tudp_con>& con) {
    if (!con) return;
    sync_index();
    if (con->keep_sequences && con->link.valid()) remember_given_up(*con);
    con->in.clear();
    con->out.clear();
    con->tmp.clear();
    con->lp.reset();
    con->sent.clear();
    con->untracked = 0;
    con->finished = 0;
    if (!con->link.valid()) return;
    list.remove(con->link);
    auto at = g_cons.find(peer_key(con->ip, con->port));
    if (at != g_cons.end() && at->second == con) g_cons.erase(at);
    auto count = g_per_address.find(con->ip);
    if (count != g_per_address.end() && --count->second <= 0) g_per_address.erase(count);
    --g_tracked;
}

void Tudp_con::reset(int32_t session, int clear) {
    if (session == sessionid) return;
    if (clear == 1) {
        in.clear();
        out.clear();
        lp.reset();
        sent.clear();
        untracked = 0;
        finished = 0;
    }
    in_id = 2;
    out_id = 2;
    sessionid = session;
    maybe_due = true;
}

std::shared_ptr<Tudp_con> Tudp_con::get(int32_t ip, uint16_t port, int create) {
    sync_index();
    auto at = g_cons.find(peer_key(ip, port));
    if (at != g_cons.end()) return at->second;
    return create == 1 ? Create(ip, port) : nullptr;
}

std::shared_ptr<Tudp_p> Tudp_con::Createpacket(int reliable, int isnew) {
    if (!lp || isnew == 1) {
        auto p = Tudp_p::Create();
        if (reliable == 1) {
            p->id = out_id;
            out_id = next_reliable(out_id);
            isReliable = 1;
        } else {
            p->id = out_id - 1;
        }
        out.push_back(p);
        lp = p;
        return p;
    }
    if (reliable == 1 && (lp->id & 1)) {
        lp->id = out_id;
        out_id = next_reliable(out_id);
        isReliable = 1;
    }
    return lp;
}

std::shared_ptr<Tudp_p> Tudp_con::Createpacket_fit(int reliable, int need) {
    if (lp && lp->size() + need > kUdpMaxPayload) return Createpacket(reliable, 1);
    // The common case of a long list: the open packet as it is.
    if (lp && (reliable != 1 || (lp->id & 1) == 0)) return lp;
    return Createpacket(reliable, 0);
}

void Tudp_con::move_into_new_packet(Tudp_p& p, int32_t from, int reliable) {
    if (!p.hasd || from < 0 || from >= p.size()) return;
    const std::vector<uint8_t> tail(p.d.begin() + from, p.d.end());
    p.d.resize(static_cast<size_t>(from));
    Createpacket(reliable, 1)->wbytes(tail.data(), tail.size());
}

namespace {

enum class Seq { Due, Early, Behind, Far };

// Where a received id stands against the next reliable id expected: due now
// (the next reliable packet, or an unreliable one sent after the last reliable
// packet handed out), early (it waits), behind (a late copy of a handled
// packet) or far outside the window (stale or forged).
Seq sequence_of(int32_t id, int32_t in_id) {
    bool reliable = (id & 1) == 0;
    if (reliable ? id == in_id : id + 1 == in_id) return Seq::Due;
    if (!Fudp_window(id, in_id, 500)) return Seq::Far;
    // Steps ahead in the reliable sequence 2, 4, ..., 65534, 2, ...
    int32_t bound = reliable ? id : id + 1;
    int32_t ahead = ((bound - in_id) % 65534 + 65534) % 65534;
    return ahead > 0 && ahead < 32767 ? Seq::Early : Seq::Behind;
}

bool id_less(const std::shared_ptr<Tudp_p>& q, int32_t id) { return q->id < id; }

// Whether an early packet bound to the reliable id `bound` follows closely on
// the packet awaited or on a reliable packet already kept.
bool next_to_kept(const std::vector<std::shared_ptr<Tudp_p>>& in, int32_t in_id, int32_t bound) {
    int32_t before = bound;
    for (int step = 0; step < constants::kUdpEarlyReach; ++step) {
        before = prev_reliable(before);
        if (before == in_id) return true;
        auto at = std::lower_bound(in.begin(), in.end(), before, id_less);
        if (at != in.end() && (*at)->id == before) return true;
    }
    return false;
}

}  // namespace

std::shared_ptr<Tudp_p> Tudp_con::inbuffer(int32_t id, std::vector<uint8_t> payload, int system) {
    // The payload's buffer goes back to the store whatever becomes of it.
    struct GiveBack {
        std::vector<uint8_t>& buffer;
        ~GiveBack() { udp_give_buffer(std::move(buffer)); }
    } give_back{payload};
    bool reliable = (id & 1) == 0;
    // Reliable packets are acknowledged every time they are taken (the first
    // acknowledgement may have been lost), also when already handled.
    auto acknowledge = [&] { Createpacket_fit(0, 3)->wsys(kUdpSysAck, static_cast<uint16_t>(id)); };
    if (reliable) {
        auto at = std::lower_bound(in.begin(), in.end(), id, id_less);
        if (at != in.end() && (*at)->id == id) {
            acknowledge();
            return nullptr;
        }
    }
    if (system == 1) {
        // Anyone can send a datagram with a player's address and port: a
        // session reset is only taken from a connection without a player, or
        // in the packet that is next in the player's sequence.
        bool may_reset = !is_held(*this) || (reliable && id == in_id);
        size_t pos = 0;
        while (payload.size() - pos > 2 && is_system_byte(payload[pos])) {
            uint8_t type = payload[pos];
            int32_t value = payload[pos + 1] | (payload[pos + 2] << 8);
            pos += 3;
            if (type == 1) clearoutbuffer(value);
            else if (type == 3 && may_reset) reset(value, 0);
            else if (type == 4) break;
        }
        payload.erase(payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(pos));
    }
    // A reliable packet that carried only system entries still takes its place
    // in the sequence (as an empty packet that is never handed out), else every
    // later reliable packet of this peer would wait for it for ever.
    if (payload.empty() && !reliable) return nullptr;
    Seq seq = sequence_of(id, in_id);
    // Anyone can send a datagram with a player's address and port. A packet
    // kept ahead of its turn is handed out in place of the player's own packet
    // of that id, which then counts as a copy: so a player's early packet is
    // kept (and acknowledged) only in the run that follows the packet awaited,
    // as a lost datagram leaves it. Anything further ahead is dropped without
    // an acknowledgement; the player sends it again and it is taken in turn.
    if (seq == Seq::Early && is_held(*this) && !next_to_kept(in, in_id, reliable ? id : id + 1)) return nullptr;
    if (seq == Seq::Early || (!reliable && seq == Seq::Due)) {
        size_t waiting = 0;
        for (const auto& q : in)
            if ((q->id & 1) == (id & 1)) ++waiting;
        size_t cap = !is_held(*this) ? kUdpStrangerMaxWaiting
                     : reliable      ? SIZE_MAX  // the window bounds it
                                     : kUdpMaxWaitingUnreliable;
        // Refused without an acknowledgement: the peer sends it again.
        if (waiting >= cap) return nullptr;
    }
    if (reliable) acknowledge();
    if (seq == Seq::Far || seq == Seq::Behind) return nullptr;
    auto p = Tudp_p::Create();
    p->id = id;
    p->d.swap(payload);
    // After the packets of the same id: unreliable packets sent after one
    // reliable packet share its id and must leave in the order they came.
    auto at = std::upper_bound(in.begin(), in.end(), id,
                               [](int32_t want, const std::shared_ptr<Tudp_p>& q) { return want < q->id; });
    in.insert(at, p);
    maybe_due = true;
    return p;
}

std::shared_ptr<Tudp_p> Tudp_con::next_due() {
    for (;;) {
        // First the unreliable packets sent after the last reliable one handed
        // out, then the next reliable one.
        auto it = in.end();
        for (int32_t want : {in_id - 1, in_id}) {
            it = std::lower_bound(in.begin(), in.end(), want, id_less);
            while (it != in.end() && (*it)->id == want && (*it)->done != 0) it = in.erase(it);
            if (it != in.end() && (*it)->id == want) break;
            it = in.end();
        }
        if (it == in.end()) {
            // Nothing due: forget what was handed out or can never become due.
            std::erase_if(in, [this](const std::shared_ptr<Tudp_p>& q) {
                return q->done != 0 || sequence_of(q->id, in_id) != Seq::Early;
            });
            return nullptr;
        }
        auto p = *it;
        p->done = 1;
        if (p->id == in_id) {
            in_id = next_reliable(in_id);
            isReliable = 1;
        }
        if (p->size() > 0) return p;
        in.erase(it);  // only system entries: it only held its place
    }
}

void Tudp_con::clearoutbuffer(int32_t id) {
    // Only a packet that has been sent can be acknowledged: a late
    // acknowledgement from before a session reset must not finish a new packet
    // of the same id that has not left yet.
    if (untracked == 0) {
        if (sent.empty()) return;
        auto& slot = sent[(static_cast<uint32_t>(id) >> 1) & (sent.size() - 1)];
        if (slot && slot->id == id && slot->done == 1) {
            slot->done = 2;
            slot->drop();
            slot.reset();
            ++finished;
            proven = true;
        }
        return;
    }
    for (const auto& p : out)
        if (p->id == id && p->done == 1) {
            p->done = 2;
            p->drop();
            proven = true;
        }
    // Search once, then place what is still in flight in the table again.
    finished = 1;
    compact();
    untracked = 0;
    std::fill(sent.begin(), sent.end(), nullptr);
    for (const auto& p : out)
        if (p->done == 1 && p->hasd) track_sent(p);
}

void Tudp_con::compact() {
    if (finished == 0) return;
    finished = 0;
    std::erase_if(out, [](const std::shared_ptr<Tudp_p>& p) { return p->done >= 2; });
}

void Tudp_con::track_sent(const std::shared_ptr<Tudp_p>& p) {
    if (sent.empty()) sent.resize(64);
    for (;;) {
        auto& slot = sent[(static_cast<uint32_t>(p->id) >> 1) & (sent.size() - 1)];
        if (!slot || slot == p || slot->done != 1 || !slot->hasd) {
            slot = p;
            return;
        }
        if (slot->id == p->id) {
            ++untracked;
            return;
        }
        // Two ids in flight share a slot: a table twice the size parts them
        // (at 32768 slots every reliable id has its own).
        std::vector<std::shared_ptr<Tudp_p>> old(sent.size() * 2);
        old.swap(sent);
        for (const auto& q : old)
            if (q && q->done == 1 && q->hasd) track_sent(q);
    }
}

void Tudp_con::sendnow(const std::shared_ptr<Tudp_p>& p) {
    if (!p || (p->id & 1) == 0) return;
    send_datagram(*this, *p);
    p->done = 3;
    p->drop();
    std::erase(out, p);
    if (lp == p) lp.reset();
    flush_reports();
}

// Before the packets written since the last update leave: a reliable packet
// without messages must not take a number (the peer would wait for its
// contents), and a packet larger than a datagram cannot be sent at all. Such
// packets give their numbers back; the later unsent packets close the gap.
void Tudp_con::fix_unsent() {
    size_t first = out.size();
    bool needed = false;
    int unsent_reliable = 0;
    for (size_t i = out.size(); i-- > 0;) {
        const auto& p = out[i];
        if (p->done != 0) break;
        first = i;
        if (!p->hasd) continue;
        if ((p->id & 1) == 0) {
            ++unsent_reliable;
            if (udp_system_end(p->d.data(), p->d.size()) >= p->d.size()) needed = true;
        }
        if (p->size() > kUdpMaxPayload) needed = true;
    }
    if (!needed) return;
    int32_t next = out_id;
    for (int k = 0; k < unsent_reliable; ++k) next = prev_reliable(next);
    for (size_t i = first; i < out.size(); ++i) {
        auto& p = out[i];
        if (!p->hasd) continue;
        if (p->size() > kUdpMaxPayload) {
            refuse_oversize(*this, *p);
            p->drop();
            continue;
        }
        if ((p->id & 1) == 0) {
            if (udp_system_end(p->d.data(), p->d.size()) >= p->d.size()) {
                if (p->d.empty()) {
                    p->drop();
                    continue;
                }
                p->id = next - 1;  // only system entries: they travel unreliably
            } else {
                p->id = next;
                next = next_reliable(next);
            }
        } else {
            p->id = next - 1;
        }
    }
    out_id = next;
    std::erase_if(out, [](const std::shared_ptr<Tudp_p>& p) { return !p->hasd; });
}

// ---------------------------------------------------------------- ignore list

namespace {

// The index follows the list through add and update; a list emptied some
// other way (tests do) is noticed by its size and the index built again.
void sync_ignore_index() {
    if (Tudp_ignore::index.size() == Tudp_ignore::list.size()) return;
    Tudp_ignore::index.clear();
    for (auto it = Tudp_ignore::list.begin(); it != Tudp_ignore::list.end(); ++it)
        Tudp_ignore::index.emplace(peer_key((*it)->ip, (*it)->port), it.link());
}

std::shared_ptr<Tudp_ignore> find_ignored(int32_t ip, uint16_t port) {
    auto at = Tudp_ignore::index.find(peer_key(ip, port));
    return at == Tudp_ignore::index.end() ? nullptr : at->second.value();
}

void remove_ignored(const TList<Tudp_ignore>::Link& link) {
    auto e = link.value();
    if (!e) return;
    Tudp_ignore::index.erase(peer_key(e->ip, e->port));
    Tudp_ignore::list.remove(link);
}

}  // namespace

void Tudp_ignore::add(int32_t ip, uint16_t port, int32_t seconds) {
    sync_ignore_index();
    auto e = find_ignored(ip, 0);
    if (!e && port != 0) e = find_ignored(ip, port);
    if (e) {
        // A count of 0 means for ever: a later timed entry for the same peer
        // must not turn a permanent one into one that runs out.
        if (seconds == 0) e->timeout = 0;
        else if (e->timeout != 0 && e->timeout < seconds) e->timeout = seconds;
        return;
    }
    // Bounded: the oldest entry makes way for a new one.
    if (list.size() >= constants::kUdpIgnoreMax) remove_ignored(list.begin().link());
    e = std::make_shared<Tudp_ignore>();
    e->ip = ip;
    e->port = port;
    e->timeout = seconds;
    index[peer_key(ip, port)] = list.add(e);
    if (port != 0) Tudp_con::free(Tudp_con::get(ip, port, 0));
}

int Tudp_ignore::isIgnored(int32_t ip, uint16_t port) {
    if (list.empty()) return 0;
    sync_ignore_index();
    return index.count(peer_key(ip, 0)) != 0 || (port != 0 && index.count(peer_key(ip, port)) != 0) ? 1 : 0;
}

void Tudp_ignore::update(int) {
    sync_ignore_index();
    for (auto it = list.begin(); it != list.end(); ++it) {
        auto& e = *it;
        if (e->timeout >= 1) {
            --e->timeout;
            if (e->timeout == 0) remove_ignored(it.link());
        }
    }
}

}  // namespace zk
