// Every byte the transport puts on the wire during a short exchange with an
// independent peer: a reliable and an unreliable packet, the acknowledgement
// of the peer's reliable packet in front of a message already written, the
// first resend and the silence after the peer's acknowledgement. The bytes
// and the update that sends them must never change.
#include <gtest/gtest.h>

#include <string>

#include "net/udp/transport_fixture.h"

namespace zk::testpeer {
namespace {

using netTransportCapture = TransportFixture;

std::string hex(const Bytes& b) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (uint8_t v : b) {
        if (!s.empty()) s += ' ';
        s += digits[v >> 4];
        s += digits[v & 15];
    }
    return s;
}

TEST_F(netTransportCapture, ShortExchangeIsByteForByteTheSame) {
    std::vector<std::string> wire;
    const auto capture = [&](const char* step) {
        for (const auto& d : peer.drain()) wire.push_back(std::string(step) + ": " + hex(datagram(d.id, d.sys, d.body)));
    };
    auto c = con_of(peer);

    c->Createpacket(1, 0)->wbyte(0x10);
    c->Createpacket(1, 0)->wbyte(0x11);
    c->Createpacket(0, 1)->wbyte(0x20);
    Fudp_update();
    capture("send");

    c->Createpacket(0, 0)->wbyte(0x50);
    peer.send(port, 2, {}, {0x30, 0x31});
    peer.send(port, 3, {}, {0x40});
    update_on_arrival();
    Fudp_update();  // the second datagram may come a little later
    EXPECT_EQ(delivered(), (std::vector<int32_t>{2, 3}));
    capture("ack");

    clock.advance(500);
    Fudp_update();
    capture("at 500 ms");
    clock.advance(1);
    Fudp_update();
    capture("at 501 ms");

    peer.send(port, 1, {{1, 2}}, {});
    update_on_arrival();
    capture("acknowledged");
    clock.advance(10000);
    Fudp_update();
    capture("later");

    EXPECT_EQ(wire, (std::vector<std::string>{
                        "send: 02 00 10 11",
                        "send: 03 00 20",
                        "ack: 03 00 01 02 00 50",
                        "at 501 ms: 02 00 10 11",
                    }));
    EXPECT_TRUE(c->out.empty());
}

}  // namespace
}  // namespace zk::testpeer
