/*
 * Plays the master on a background thread that waits for datagrams, records the message in them
 * and sends back the oldest queued reply for its id. Test threads queue replies and read the
 * record while it runs, so both lists are guarded by one mutex. A reply is used up when sent; a
 * message without one is recorded and left unanswered.
 */
#include "testkit/fake_master.h"

namespace zk::testkit {

// The thread is the last member declared, so the socket, the mutex and the stop flag exist before
// run() touches them.
FakeMaster::FakeMaster() : thread_([this] { run(); }) {}

// run() looks at the flag at least every 20 ms when idle, and joining first keeps the members
// alive until it has left.
FakeMaster::~FakeMaster() {
    stop_ = true;
    thread_.join();
}

std::string FakeMaster::korb_dat(const std::string& stamp) const {
    return "127.0.0.1\r\n" + std::to_string(port()) + "\r\n" + stamp + "\r\n";
}

void FakeMaster::reply_to(uint8_t on, const Bytes& reply) {
    std::lock_guard<std::mutex> lock(mutex_);
    replies_.emplace_back(on, reply);
}

void FakeMaster::send(uint16_t to_port, const Bytes& message) const {
    // The master never sends reliable packets: every datagram is id 1, which
    // the receiver takes as "sent after its last reliable packet".
    peer_.send(to_port, 1, {}, message);
}

std::vector<FakeMaster::Message> FakeMaster::received() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

std::vector<FakeMaster::Message> FakeMaster::received(uint8_t id) const {
    std::vector<Message> out;
    // received() takes the lock itself, so this function must not hold it: the mutex is not
    // recursive.
    for (auto& m : received())
        if (!m.body.empty() && m.body[0] == id) out.push_back(m);
    return out;
}

bool FakeMaster::wait_for(uint8_t id, size_t count, std::chrono::milliseconds timeout) const {
    auto end = std::chrono::steady_clock::now() + timeout;
    // The time is checked before the record, so a timeout of zero returns false even if the
    // messages are there.
    while (std::chrono::steady_clock::now() < end) {
        if (received(id).size() >= count) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

void FakeMaster::u16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

void FakeMaster::i32(Bytes& b, int32_t v) {
    // Shifting the unsigned form gives the two's complement bytes: -2 becomes FE FF FF FF.
    auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

void FakeMaster::text(Bytes& b, const std::string& s) {
    // The length has one byte, so the text may be at most 255 bytes long.
    b.push_back(static_cast<uint8_t>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
}

void FakeMaster::long_text(Bytes& b, const std::string& s) {
    u16(b, static_cast<uint16_t>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
}

void FakeMaster::run() {
    while (!stop_) {
        if (!testpeer::readable(peer_.fd(), 20)) continue;
        Bytes buf(65536);
        sockaddr_in from{};
        socklen_t len = sizeof from;
        ssize_t n = ::recvfrom(peer_.fd(), buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (n < 0) continue;
        buf.resize(static_cast<size_t>(n));
        auto d = testpeer::parse(buf);
        // The id is read from body[0] below, so an empty body must be skipped here.
        if (d.body.empty()) continue;
        uint16_t sender = ntohs(from.sin_port);
        Bytes reply;
        bool answer = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            received_.push_back({sender, d.body});
            for (auto it = replies_.begin(); it != replies_.end(); ++it)
                if (it->first == d.body[0]) {
                    reply = it->second;
                    replies_.erase(it);
                    answer = true;
                    break;
                }
        }
        // Sent after the lock is released, with a flag of its own because a queued reply may be
        // empty.
        if (answer) send(sender, reply);
    }
}

}  // namespace zk::testkit
