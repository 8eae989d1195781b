// The transport: socket, connections, numbering, acknowledgement, resending,
// in-order delivery and the ignore list.
#include "net/udp/udp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/clock.h"
#include "core/netaddr.h"

namespace zk {

// ---------------------------------------------------------------- socket

std::unique_ptr<TUDPStream> TUDPStream::Create() {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    return std::unique_ptr<TUDPStream>(new TUDPStream(fd));
}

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

void Fudp_initialize() { udp = TUDPStream::Create(); }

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
    for (int i = 0; i < kUdpMaxReceivePerUpdate && udp; ++i) {
        int32_t ip = 0;
        uint16_t port = 0;
        int size = udp->RecvFrom(g_buffer, kUdpDatagramSize, ip, port);
        if (size < 0) break;
        Fudp_receive(g_buffer, size, ip, port);
    }
    Fudp_send(now);
}

namespace {

uint64_t g_heard = 0;

bool is_held(const Tudp_con& con) { return udp_con_is_held && udp_con_is_held(con); }

// A full table makes room for a newcomer by giving up the connection without
// a player that has been silent longest; when every connection is held, the
// newcomer is refused.
bool make_room() {
    std::shared_ptr<Tudp_con> oldest;
    for (const auto& con : Tudp_con::list)
        if (!is_held(*con) && (!oldest || con->heard < oldest->heard)) oldest = con;
    if (!oldest) return false;
    Tudp_con::free(oldest);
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
        if (static_cast<int64_t>(Tudp_con::list.size()) >= udp_s_conLimit && !make_room()) return;
        con = Tudp_con::Create(ip, port);
    }
    std::vector<uint8_t> payload(data + 2, data + size);
    con->down += size;
    if (udp_on_receive) udp_on_receive(*con, size);
    con->heard = ++g_heard;
    con->timeout = con->kill < 0 ? 0 : con->kill;
    int system = is_system_byte(payload[0]) ? 1 : 0;
    con->inbuffer(id, std::move(payload), system);
}

void Fudp_send(int32_t now) {
    std::vector<Tudp_con*> busy;
    for (const auto& con : Tudp_con::list) {
        con->tmp.clear();
        con->fix_unsent();
        for (const auto& p : con->out) {
            if (!p->hasd) continue;
            if (p->id & 1) {
                p->done = 3;
                con->tmp.push_back(p);
            } else if (p->done == 0) {
                p->done = 1;
                p->rs_timer = now;
                p->rs_attempt = 1;
                p->rs_delay = udp_s_rsdelay;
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
    bool any = true;
    for (size_t turn = 0; any; ++turn) {
        any = false;
        for (Tudp_con* con : busy) {
            if (turn >= con->tmp.size()) continue;
            any = true;
            send_datagram(*con, *con->tmp[turn]);
        }
    }
    for (Tudp_con* con : busy) {
        bool finished = false;
        for (const auto& p : con->tmp)
            if (p->done == 3) {
                p->drop();
                finished = true;
            }
        con->tmp.clear();
        if (finished)
            std::erase_if(con->out, [](const std::shared_ptr<Tudp_p>& p) { return p->done == 3; });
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
    auto con = std::make_shared<Tudp_con>();
    con->ip = ip;
    con->port = port;
    list.add(con);
    return con;
}

void Tudp_con::free(const std::shared_ptr<Tudp_con>& con) {
    if (!con) return;
    con->in.clear();
    con->out.clear();
    con->tmp.clear();
    con->lp.reset();
    list.remove(con.get());
}

void Tudp_con::reset(int32_t session, int clear) {
    if (session == sessionid) return;
    if (clear == 1) {
        in.clear();
        out.clear();
        lp.reset();
    }
    in_id = 2;
    out_id = 2;
    sessionid = session;
    maybe_due = true;
}

std::shared_ptr<Tudp_con> Tudp_con::get(int32_t ip, uint16_t port, int create) {
    for (const auto& con : list)
        if (con->ip == ip && con->port == port) return con;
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
    return Createpacket(reliable, 0);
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

}  // namespace

std::shared_ptr<Tudp_p> Tudp_con::inbuffer(int32_t id, std::vector<uint8_t> payload, int system) {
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
        size_t pos = 0;
        while (payload.size() - pos > 2 && is_system_byte(payload[pos])) {
            uint8_t type = payload[pos];
            int32_t value = payload[pos + 1] | (payload[pos + 2] << 8);
            pos += 3;
            if (type == 1) clearoutbuffer(value);
            else if (type == 3) reset(value, 0);
            else if (type == 4) break;
        }
        payload.erase(payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(pos));
    }
    // A reliable packet that carried only system entries still takes its place
    // in the sequence (as an empty packet that is never handed out), else every
    // later reliable packet of this peer would wait for it for ever.
    if (payload.empty() && !reliable) return nullptr;
    Seq seq = sequence_of(id, in_id);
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
    p->d = std::move(payload);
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
    for (const auto& p : out)
        if (p->id == id && p->done == 1) {
            p->done = 2;
            p->drop();
        }
    std::erase_if(out, [](const std::shared_ptr<Tudp_p>& p) { return p->done >= 2; });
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

void Tudp_ignore::add(int32_t ip, uint16_t port, int32_t seconds) {
    for (const auto& e : list)
        if (e->ip == ip && (e->port == port || e->port == 0)) {
            if (seconds == 0) e->timeout = 0;
            else if (e->timeout != 0 && e->timeout < seconds) e->timeout = seconds;
            return;
        }
    auto e = std::make_shared<Tudp_ignore>();
    e->ip = ip;
    e->port = port;
    e->timeout = seconds;
    list.add(e);
    if (port != 0) Tudp_con::free(Tudp_con::get(ip, port, 0));
}

int Tudp_ignore::isIgnored(int32_t ip, uint16_t port) {
    for (const auto& e : list)
        if (e->ip == ip && (e->port == port || e->port == 0)) return 1;
    return 0;
}

void Tudp_ignore::update(int) {
    for (auto it = list.begin(); it != list.end(); ++it) {
        auto& e = *it;
        if (e->timeout >= 1) {
            --e->timeout;
            if (e->timeout == 0) list.remove(it.link());
        }
    }
}

}  // namespace zk
