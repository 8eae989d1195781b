// The reliable-datagram transport: one UDP socket, one connection record per
// peer address and port, numbered packets that are acknowledged and resent
// (even ids) or sent once (odd ids), in-order delivery to the dispatcher, an
// ignore list and a limit on the number of connections. All work happens in
// Fudp_update and Fudp_process, called by the network step; no thread, no timer.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/bank.h"
#include "core/constants.h"
#include "core/list.h"
#include "core/text.h"

namespace zk {

// One datagram: the 16-bit id and the payload. Nothing larger is ever sent or
// parsed, so a payload holds at most kUdpMaxPayload bytes.
constexpr int kUdpDatagramSize = 2048;
constexpr int kUdpMaxPayload = kUdpDatagramSize - 2;

// System entry types at the start of a payload.
constexpr uint8_t kUdpSysAck = 1;
constexpr uint8_t kUdpSysReset = 3;

// One datagram's payload with a read position and the resend bookkeeping.
// Writers append little-endian fields; readers never fail: past the end
// numbers read 0, texts "" and byte blocks none.
struct Tudp_p {
    int32_t id = 0;
    // The payload; `hasd` is false once the packet is finished with.
    std::vector<uint8_t> d;
    bool hasd = true;
    int32_t readpos = 0;
    // 0 queued, never sent; 1 sent, awaiting its acknowledgement (received: handed
    // out); 2 acknowledged; 3 unreliable, sent once.
    int32_t done = 0;
    int32_t rs_timer = 0;
    int32_t rs_delay = 0;
    int32_t rs_attempt = 0;

    // A new packet; its memory comes from the transport's store of freed
    // packets when there is one.
    static std::shared_ptr<Tudp_p> Create();
    Tudp_p() = default;
    Tudp_p(const Tudp_p&) = default;
    Tudp_p(Tudp_p&&) = default;
    Tudp_p& operator=(const Tudp_p&) = default;
    Tudp_p& operator=(Tudp_p&&) = default;
    // Gives the payload buffer back to the store.
    ~Tudp_p();

    int32_t size() const { return hasd ? static_cast<int32_t>(d.size()) : 0; }
    int32_t avail() const { return size() - readpos; }
    // Forgets the payload.
    void drop();

    // System entries: in front of everything, or behind the leading entries.
    int wsys(uint8_t type, uint16_t value);
    int wlastsys(uint8_t type, uint16_t value);

    // The fixed-width writers are inline: a frame writes many small fields.
    int wbyte(uint8_t v) {
        if (hasd) d.push_back(v);
        return 0;
    }
    int wshort(uint16_t v) { return put(v, 2); }
    int wint(int32_t v) { return put(static_cast<uint32_t>(v), 4); }
    int wlong(int64_t v) { return put(static_cast<uint64_t>(v), 8); }
    int wfloat(float v) {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        return put(u, 4);
    }
    int wdouble(double v) {
        uint64_t u;
        std::memcpy(&u, &v, 8);
        return put(u, 8);
    }
    // A ready block of bytes as it is, without a count: a message written
    // beforehand, or many fields at once.
    int wbytes(const void* bytes, size_t n) {
        append(bytes, n);
        return 0;
    }
    // Short text: u8 count (cut to 255 characters), one byte per character.
    int wsstr(StringView text);
    // Long text: u16 count (cut to 65535 characters), one byte per character.
    int wstr(StringView text);
    // Terminated text: one byte per character, then the terminator.
    int wtstr(StringView text, uint8_t term);
    // Byte block: u16 count, then the bytes; none writes the count 0.
    int wbank(const Bank* bank);
    int wbank(const Bank& bank) { return wbank(&bank); }

    uint8_t rbyte();
    uint16_t rshort();
    int32_t rint();
    int64_t rlong();
    float rfloat();
    double rdouble();
    void rbytes(int32_t n);
    String rsstr();
    String rstr();
    String rtstr(uint8_t term);
    std::optional<Bank> rbank();

private:
    void append(const void* bytes, size_t n);
    // Appends the n low bytes of v, least significant first.
    int put(uint64_t v, int n) {
        if (!hasd) return 0;
        uint8_t b[8];
        for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
        const size_t at = d.size();
        d.resize(at + static_cast<size_t>(n));
        std::memcpy(d.data() + at, b, static_cast<size_t>(n));
        return 0;
    }
    // Advances the read position by n and says where the n bytes start, or -1
    // when they are not all inside the payload.
    int64_t take(int n);
    uint64_t rfixed(int n);
};

// An empty payload buffer, from the store of freed ones when there is one, and
// the way back into that store.
std::vector<uint8_t> udp_take_buffer();
void udp_give_buffer(std::vector<uint8_t>&& buffer);

// End of the system entries at the start of a payload (0 when there are none).
size_t udp_system_end(const uint8_t* d, size_t size);

// The game socket: IPv4, datagrams, non-blocking.
class TUDPStream {
public:
    // A new socket, or null when the system refuses one.
    static std::unique_ptr<TUDPStream> Create();
    ~TUDPStream();
    TUDPStream(const TUDPStream&) = delete;
    TUDPStream& operator=(const TUDPStream&) = delete;

    // Binds to the port on every local address (0: the system chooses).
    bool Bind(int port);
    // The port the socket is bound to, 0 when it is not bound.
    int LocalPort() const;
    // The broadcast permission; 1 on success.
    int SetBroadcast(int on);
    // Takes the next waiting datagram: copies at most `cap` bytes and returns
    // its whole length (which may exceed `cap`), or -1 when none is waiting.
    int RecvFrom(uint8_t* buf, int cap, int32_t& ip, uint16_t& port);
    void SendTo(const uint8_t* buf, int n, int32_t ip, uint16_t port);
    int fd() const { return fd_; }

    // Several datagrams in one system call where the kernel offers one.
    // An outgoing datagram is two pieces sent as one: the id bytes and the payload.
    struct Outgoing {
        const uint8_t* head;
        int headlen;
        const uint8_t* body;
        int bodylen;
        int32_t ip;
        uint16_t port;
    };
    // Sends the datagrams in order; returns how many left (fewer when the
    // socket buffer is full: the rest did not leave).
    int SendMany(const Outgoing* list, int n);
    struct Incoming {
        int size;  // whole length, may exceed the slot
        int32_t ip;
        uint16_t port;
    };
    // Takes up to `n` waiting datagrams into consecutive slots of `stride`
    // bytes; returns how many (0 when none is waiting).
    int RecvMany(uint8_t* slots, int stride, Incoming* info, int n);
    // Test and benchmark aid: drops every `every`-th datagram received (0: none),
    // as a lossy network would.
    void SetReceiveLoss(int every) { loss_every_ = every; }

private:
    explicit TUDPStream(int fd);
    bool lose();
    // The receive headers, set up once for the slots last used; a call only
    // renews the entries the call before it filled.
    struct Receiving;
    std::unique_ptr<Receiving> recv_;
    int fd_;
    int loss_every_ = 0;
    int loss_count_ = 0;
};

// One peer.
struct Tudp_con {
    int32_t sessionid = 0;
    int32_t ip = 0;  // IPv4 address, a.b.c.d as (a << 24 | b << 16 | c << 8 | d)
    uint16_t port = 0;
    // Received packets not yet handled, sorted by id.
    std::vector<std::shared_ptr<Tudp_p>> in;
    int32_t in_id = 2;
    // Outgoing packets not yet finished, in creation order.
    std::vector<std::shared_ptr<Tudp_p>> out;
    int32_t out_id = 2;
    // The open packet senders write into.
    std::shared_ptr<Tudp_p> lp;
    int32_t timeout = 0;
    int32_t timeoutr = 0;
    int32_t kill = 0;
    int32_t error = 0;
    int32_t isReliable = 0;
    int64_t up = 0, down = 0;
    // Packets due in the current update.
    std::vector<std::shared_ptr<Tudp_p>> tmp;
    // When this peer was last heard from, as a count of received datagrams
    // (a newcomer to a full table replaces the stranger silent longest).
    uint64_t heard = 0;
    // A packet arrived or the sequence moved since the queue was last found
    // with nothing to hand out; delivery skips connections without it.
    bool maybe_due = false;
    // Its place in `list`, for removal in constant time.
    TList<Tudp_con>::Link link;
    // Sent reliable packets awaiting their acknowledgement, by id (a slot per
    // id modulo the table's size), so that an acknowledgement finds its
    // packet at once; `untracked` counts those that found no slot (the same
    // id twice in flight after a session reset): while there are any,
    // acknowledgements search `out`.
    std::vector<std::shared_ptr<Tudp_p>> sent;
    int32_t untracked = 0;
    // Acknowledged or sent packets that still stand in `out`; they are taken
    // out together once per update.
    int32_t finished = 0;
    // Whether the peer has proved that it receives at this address: it
    // acknowledged a reliable packet of ours or answered in sequence.
    bool proven = false;
    // Its sequences are remembered when it is freed, as those of a peer
    // given up for a newcomer are: the network layer sets it for a joiner it
    // gave up, whose next packet, however late, is then answered in turn.
    bool keep_sequences = false;

    static inline TList<Tudp_con> list;

    static std::shared_ptr<Tudp_con> Create(int32_t ip, uint16_t port);
    static void free(const std::shared_ptr<Tudp_con>& con);
    void reset(int32_t session, int clear);
    static std::shared_ptr<Tudp_con> get(int32_t ip, uint16_t port, int create);
    // The packet to write the next messages into.
    std::shared_ptr<Tudp_p> Createpacket(int reliable, int isnew);
    // The open packet when `need` more bytes still fit in it, else a new one:
    // senders of long lists use it so that no packet outgrows a datagram.
    std::shared_ptr<Tudp_p> Createpacket_fit(int reliable, int need);
    // Moves what `p` holds from byte `from` on into a new packet, which is
    // then the open one: the last message written went past a datagram.
    void move_into_new_packet(Tudp_p& p, int32_t from, int reliable);
    std::shared_ptr<Tudp_p> inbuffer(int32_t id, std::vector<uint8_t> payload, int system);
    // The next received packet to hand out, or null when the next one in the
    // sequence has not arrived yet.
    std::shared_ptr<Tudp_p> next_due();
    void clearoutbuffer(int32_t id);
    // Sends an unreliable packet at once.
    void sendnow(const std::shared_ptr<Tudp_p>& p);
    // Before the packets written since the last update leave: drops or
    // renumbers the ones that must not go out as they are.
    void fix_unsent();
    // Whether a reliable packet of this connection went unacknowledged for
    // `udp_s_rsmax` sends: the peer is most likely gone or cannot receive.
    bool failing() const { return error != 0; }
    // Takes acknowledged and sent packets out of `out`.
    void compact();
    // Notes a reliable packet that has just left for the first time.
    void track_sent(const std::shared_ptr<Tudp_p>& p);
};

// One ignored peer; port 0 stands for every port of the address.
struct Tudp_ignore {
    int32_t ip = 0;
    uint16_t port = 0;
    int32_t timeout = 0;  // seconds left, 0 = for ever

    static inline TList<Tudp_ignore> list;
    // The entries by address and port (port 0: the whole address), with their
    // place in `list`: looking up a datagram's sender takes constant time.
    static inline std::unordered_map<uint64_t, TList<Tudp_ignore>::Link> index;

    static void add(int32_t ip, uint16_t port, int32_t seconds);
    static int isIgnored(int32_t ip, uint16_t port);
    static int check(int32_t ip, uint16_t port) { return isIgnored(ip, port) ? 0 : 1; }
    // Once a second: counts the timed entries down and removes the expired
    // (the argument is not used).
    static void update(int n = 0);
};

// Module state.
inline std::unique_ptr<TUDPStream> udp;
inline std::shared_ptr<Tudp_con> udp_con;
inline std::shared_ptr<Tudp_p> udp_p;
// Bytes sent and received, the two id bytes included; the frame code takes
// them every frame and sets them back to 0.
inline int64_t udp_up = 0, udp_down = 0;
inline int32_t udp_s_conLimit = 256;
// Most connections without a player one address may hold (the network layer
// raises it to the number of players an address may have).
inline int32_t udp_s_strangersPerAddress = constants::kUdpStrangersPerAddress;
inline int32_t udp_s_recvLimit = 5000;
inline int32_t udp_s_rsdelay = 500;
inline int32_t udp_s_rsdelaym = 5000;
inline int32_t udp_s_rsmax = 20;
// Whether the network layer holds a connection (it carries a player, or it is
// the server a client plays on). Held connections are never given up for a
// newcomer and may queue more packets. Null: no connection is held.
inline bool (*udp_con_is_held)(const Tudp_con& con) = nullptr;
// Told of every datagram taken from a connection (its whole size), and asked
// before every datagram goes to one, resends included: false holds it back as
// if it were lost. The network layer keeps what strangers get in proportion
// to what they send with them. Null: nothing is told, everything goes.
inline void (*udp_on_receive)(const Tudp_con& con, int bytes) = nullptr;
inline bool (*udp_may_send)(const Tudp_con& con, int bytes) = nullptr;
// Where the transport tells the operator about a packet it refused; the
// network layer points it at the console. Null: standard error.
inline void (*udp_report)(const String& line) = nullptr;

// Most unreliable packets one connection holds back while they wait for an
// earlier reliable packet; later ones are dropped, as a lost datagram would be.
constexpr size_t kUdpMaxWaitingUnreliable = 512;
// A connection that is not held (no player yet) waits for at most this many
// early reliable and this many unreliable packets: a stranger cannot make the
// server hold much memory. Early reliable packets beyond it are not
// acknowledged, so the peer sends them again.
constexpr size_t kUdpStrangerMaxWaiting = 32;
// Most datagrams taken from the socket in one update, so that a flood cannot
// hold the frame; the rest wait for the next update.
constexpr int kUdpMaxReceivePerUpdate = 4096;
// Most datagrams one connection sends for the first time in one update; the
// rest leave with the next update (the network step runs about every
// millisecond), so that a long burst does not overflow the receiver's socket
// buffer and then wait out a resend delay. Resends are not held back.
constexpr int kUdpPaceFirstSends = 64;

void Fudp_initialize();
void Fudp_port(int port);
void Fudp_close(int keep);
void Fudp_update();
std::shared_ptr<Tudp_p> Fudp_process();
int Fudp_window(int32_t a, int32_t b, int32_t width);
int32_t Ntohl(int32_t value);

// The two halves of Fudp_update: one received datagram (`size` is its whole
// length, of which `data` holds the first min(size, kUdpDatagramSize) bytes),
// and the sending of everything due at `now`.
void Fudp_receive(const uint8_t* data, int size, int32_t ip, uint16_t port);
void Fudp_send(int32_t now);
// Forgets the sequences of every given-up peer (a transport started afresh).
void Fudp_forget_given_up();

// Dotted text of an address ("127.0.0.1").
String udp_dotted(int32_t ip);

}  // namespace zk
