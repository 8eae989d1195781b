// A fresh transport on an ephemeral port with a manual clock, and a test peer.
#pragma once

#include <gtest/gtest.h>

#include "core/clock.h"
#include "net/udp/test_peer.h"
#include "net/udp/udp.h"

namespace zk::testpeer {

inline void reset_transport() {
    Fudp_close(0);
    Tudp_con::list.clear();
    Tudp_ignore::list.clear();
    Fudp_forget_given_up();
    udp_con.reset();
    udp_p.reset();
    udp_up = udp_down = 0;
    udp_s_conLimit = 256;
    udp_s_recvLimit = 5000;
    udp_con_is_held = nullptr;
    udp_on_receive = nullptr;
    udp_may_send = nullptr;
}

class TransportFixture : public ::testing::Test {
protected:
    void SetUp() override {
        reset_transport();
        set_platform_clock(&clock);
        Fudp_initialize();
        Fudp_port(0);
        ASSERT_TRUE(udp);
        port = static_cast<uint16_t>(udp->LocalPort());
    }
    void TearDown() override {
        reset_transport();
        set_platform_clock(nullptr);
    }

    // One transport update once a datagram is waiting (a second at most).
    void update_on_arrival() {
        readable(udp->fd(), 1000);
        Fudp_update();
    }
    // The connection of peer `p` (made when missing).
    std::shared_ptr<Tudp_con> con_of(const Peer& p) { return Tudp_con::get(kLoopback, p.port(), 1); }
    // Every packet delivered now, as its id.
    std::vector<int32_t> delivered() {
        std::vector<int32_t> ids;
        while (auto p = Fudp_process()) {
            ids.push_back(p->id);
            std::erase(udp_con->in, p);
        }
        return ids;
    }

    ManualClock clock{100000};
    Peer peer;
    uint16_t port = 0;
};

}  // namespace zk::testpeer
