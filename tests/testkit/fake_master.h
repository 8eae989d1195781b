// A stand-in for the online network's master on 127.0.0.1: a UDP socket that
// speaks the datagram format directly (like the raw test peer, none of the
// program's transport code), records every message it receives and answers
// from a list of replies. Tests name it in sys/korb.dat.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/udp/test_peer.h"

namespace zk::testkit {

class FakeMaster {
public:
    using Bytes = testpeer::Bytes;
    // One message received: who sent it and its bytes (the id byte first).
    struct Message {
        uint16_t from = 0;
        Bytes body;
    };

    FakeMaster();
    ~FakeMaster();
    FakeMaster(const FakeMaster&) = delete;
    FakeMaster& operator=(const FakeMaster&) = delete;

    uint16_t port() const { return peer_.port(); }
    // The lines of sys/korb.dat that name this master (news stamp `stamp`).
    std::string korb_dat(const std::string& stamp = "") const;

    // Answers the next message whose id is `on` with `reply` (a whole
    // message, id first). Replies for one id go out in the order queued, one
    // per message received.
    void reply_to(uint8_t on, const Bytes& reply);
    // Sends a message to a port of 127.0.0.1 now, as an unreliable datagram.
    void send(uint16_t to_port, const Bytes& message) const;

    std::vector<Message> received() const;
    // The messages received with that id.
    std::vector<Message> received(uint8_t id) const;
    // Waits until `count` messages with that id arrived.
    bool wait_for(uint8_t id, size_t count = 1, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

    // Little-endian fields for building replies.
    static void u16(Bytes& b, uint16_t v);
    static void i32(Bytes& b, int32_t v);
    static void text(Bytes& b, const std::string& s);       // short text
    static void long_text(Bytes& b, const std::string& s);  // long text

private:
    void run();

    testpeer::Peer peer_;
    mutable std::mutex mutex_;
    std::vector<Message> received_;
    std::vector<std::pair<uint8_t, Bytes>> replies_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace zk::testkit
