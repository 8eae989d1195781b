// The transport against an independent peer on 127.0.0.1: acknowledgements,
// resending, ordering, duplicates, id wrap, session reset, limits and the
// ignore list.
#include <gtest/gtest.h>

#include "net/udp/transport_fixture.h"

namespace zk::testpeer {
namespace {

using netTransport = TransportFixture;

TEST_F(netTransport, ReliableDatagramIsAcknowledgedAndDelivered) {
    peer.send(port, 2, {}, {7, 1, 2});
    update_on_arrival();
    auto ack = peer.recv();
    ASSERT_TRUE(ack);
    // An unreliable packet bears the next reliable id minus one. Nothing reliable has been sent
    // yet, so out_id is 2 and the acknowledgement leaves with id 1.
    EXPECT_EQ(ack->id, 1);
    EXPECT_EQ(ack->sys, (std::vector<SysEntry>{{1, 2}}));
    EXPECT_TRUE(ack->body.empty());

    auto p = Fudp_process();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->d, (Bytes{7, 1, 2}));
    EXPECT_EQ(udp_con->ip, kLoopback);
    EXPECT_EQ(udp_con->port, peer.port());
    // Fudp_process leaves the packet in the queue of udp_con. Whoever handles it takes it out
    // before asking for the next one.
    std::erase(udp_con->in, p);
    EXPECT_FALSE(Fudp_process());
}

TEST_F(netTransport, ResendGapsGrowBy500UpTo5000) {
    auto c = con_of(peer);
    c->Createpacket(1, 0)->wbyte(7);
    Fudp_update();
    auto first = peer.recv();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->id, 2);
    EXPECT_EQ(first->body, Bytes{7});

    // Send n follows send n - 1 by 500 * (n - 1) milliseconds until send 11 reaches 5000, where
    // the gap stays. The gap must be exceeded: at exactly 500 nothing leaves, at 501 the packet
    // does.
    int gap = 500;
    for (int send = 2; send <= 24; ++send) {
        clock.advance(gap);
        Fudp_update();
        EXPECT_FALSE(peer.recv(5)) << "send " << send << " came early";
        clock.advance(1);
        Fudp_update();
        auto again = peer.recv();
        ASSERT_TRUE(again) << "send " << send;
        EXPECT_EQ(again->id, 2);
        // The connection counts as failing from the 21st send on, but the packet is still sent
        // again after that.
        EXPECT_EQ(c->error, send > 20 ? 1 : 0) << "send " << send;
        EXPECT_EQ(c->failing(), send > 20) << "send " << send;
        gap = std::min(gap + 500, 5000);
    }

    // System entry type 1 acknowledges the reliable packet whose id is its value. That empties the
    // out queue, so even 10 seconds later nothing is sent again.
    peer.send(port, 1, {{1, 2}}, {});
    update_on_arrival();
    EXPECT_TRUE(c->out.empty());
    clock.advance(10000);
    Fudp_update();
    EXPECT_FALSE(peer.recv(5));
}

TEST_F(netTransport, EarlyPacketsWaitAndLeaveInOrder) {
    peer.send(port, 4, {}, {7});
    peer.send(port, 6, {}, {7});
    update_on_arrival();
    // A new connection awaits id 2. Packets 4 and 6 are held until it arrives, then all three
    // become due together.
    EXPECT_TRUE(delivered().empty());
    peer.send(port, 2, {}, {7});
    update_on_arrival();
    EXPECT_EQ(delivered(), (std::vector<int32_t>{2, 4, 6}));
}

TEST_F(netTransport, DuplicatesAreAcknowledgedAgainButDeliveredOnce) {
    peer.send(port, 8, {}, {7});
    peer.send(port, 8, {}, {7});
    update_on_arrival();
    int acks = 0;
    for (const auto& d : peer.drain())
        for (auto e : d.sys) acks += e == SysEntry{1, 8};
    // Each copy gets its own acknowledgement, because a peer whose first acknowledgement was lost
    // keeps resending until one arrives. Only one copy is queued.
    EXPECT_EQ(acks, 2);
    EXPECT_EQ(con_of(peer)->in.size(), 1u);

    for (uint16_t id : {2, 4, 6}) peer.send(port, id, {}, {7});
    update_on_arrival();
    EXPECT_EQ(delivered(), (std::vector<int32_t>{2, 4, 6, 8}));
    peer.drain();

    peer.send(port, 8, {}, {7});  // a late copy of a handled packet
    update_on_arrival();
    auto ack = peer.recv();
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->sys, (std::vector<SysEntry>{{1, 8}}));
    EXPECT_TRUE(delivered().empty());
}

TEST_F(netTransport, IdsWrapFrom65534To2) {
    auto c = con_of(peer);
    c->Createpacket(0, 1)->wbyte(6);  // made while out_id is 2: id 1
    c->out_id = 65534;
    c->Createpacket(1, 1)->wbyte(7);
    c->Createpacket(1, 1)->wbyte(8);
    c->Createpacket(0, 1)->wbyte(9);
    // The step from 65534 goes to 2, skipping 0, and the second reliable packet moves out_id on to
    // 4. The unreliable one made last therefore gets 4 - 1 = 3.
    EXPECT_EQ(c->out_id, 4);
    Fudp_update();
    std::vector<int> ids;
    for (const auto& d : peer.drain()) ids.push_back(d.id);
    EXPECT_EQ(ids, (std::vector<int>{1, 65534, 2, 3}));

    // The receiving side wraps the same way: 65534 arrives last but is the awaited id, so it
    // leaves first, then 2, then 3, which depends on 2.
    c->in_id = 65534;
    peer.send(port, 2, {}, {7});
    peer.send(port, 3, {}, {7});
    peer.send(port, 65534, {}, {7});
    update_on_arrival();
    EXPECT_EQ(delivered(), (std::vector<int32_t>{65534, 2, 3}));
}

TEST(netTransportWindow, DistanceCountsAcrossTheWrap) {
    struct Case {
        int32_t a, b;
        // The third argument is the largest distance that still counts as near. 65534 and 100 are
        // only about a hundred apart across the wrap, while 30000 and 65534 are more than 30000
        // apart either way round.
        int expected;
    } cases[] = {{4, 2, 1}, {600, 2, 0}, {1000, 2, 0}, {65534, 100, 1}, {100, 65534, 1}, {30000, 65534, 0}};
    for (auto c : cases) EXPECT_EQ(Fudp_window(c.a, c.b, 500), c.expected) << c.a << " " << c.b;
}

TEST_F(netTransport, FarAwayIdIsDroppedAtOnce) {
    peer.send(port, 1000, {}, {7});
    update_on_arrival();
    EXPECT_TRUE(delivered().empty());
    // Id 1000 is 998 ahead of the awaited 2. It is not kept for later, unlike the slightly early
    // packets 4 and 6 above.
    EXPECT_TRUE(con_of(peer)->in.empty());
}

TEST_F(netTransport, UnreliablePacketIsBoundToTheReliableOnesBeforeIt) {
    peer.send(port, 1, {}, {7});
    update_on_arrival();
    EXPECT_EQ(delivered(), (std::vector<int32_t>{1}));
    // Odd id 3 means "sent after reliable packet 2", so it waits until 2 has been handed out. Id 1
    // has no reliable packet before it and is due at once.
    peer.send(port, 3, {}, {7});
    update_on_arrival();
    EXPECT_TRUE(delivered().empty());
    peer.send(port, 2, {}, {7});
    update_on_arrival();
    EXPECT_EQ(delivered(), (std::vector<int32_t>{2, 3}));
}

// Unreliable packets sent after the same reliable one share its id: they
// are handed out in the order they came, whether due at once or waiting.
TEST_F(netTransport, UnreliablePacketsOfOneIdLeaveInArrivalOrder) {
    // Returns first payload bytes instead of ids, since packets that share an id could not be told
    // apart by delivered().
    const auto payloads = [] {
        std::vector<uint8_t> firsts;
        while (auto p = Fudp_process()) {
            firsts.push_back(p->d.at(0));
            std::erase(udp_con->in, p);
        }
        return firsts;
    };
    for (uint8_t b : {7, 8, 9}) peer.send(port, 1, {}, {b});
    update_on_arrival();
    EXPECT_EQ(payloads(), (std::vector<uint8_t>{7, 8, 9}));
    for (uint8_t b : {10, 11}) peer.send(port, 3, {}, {b});
    update_on_arrival();
    EXPECT_TRUE(payloads().empty());
    peer.send(port, 2, {}, {12});
    update_on_arrival();
    // Reliable packet 2 goes first because it is what the two waiting ones depend on. They then
    // follow in the order they came.
    EXPECT_EQ(payloads(), (std::vector<uint8_t>{12, 10, 11}));
}

TEST_F(netTransport, SessionResetStartsBothSequencesAgain) {
    peer.send(port, 2, {}, {7});
    peer.send(port, 4, {}, {7});
    update_on_arrival();
    EXPECT_EQ(delivered(), (std::vector<int32_t>{2, 4}));
    auto c = con_of(peer);
    c->Createpacket(1, 1)->wbyte(7);
    Fudp_update();
    EXPECT_EQ(c->out_id, 4);

    // System entry type 3 carries a session number. 77 is new to this connection, so both
    // numberings return to 2. Without that, id 2 would be taken for a late copy, as the connection
    // already awaited 6.
    peer.send(port, 2, {{3, 77}}, {7});
    update_on_arrival();
    EXPECT_EQ(delivered(), (std::vector<int32_t>{2}));
    EXPECT_EQ(c->sessionid, 77);
    EXPECT_EQ(c->out_id, 2);

    peer.send(port, 4, {{3, 77}}, {7});  // the same session again changes nothing
    update_on_arrival();
    EXPECT_EQ(delivered(), (std::vector<int32_t>{4}));
    EXPECT_EQ(c->in_id, 6);
}

// A datagram from 127.0.0.<host>:<port> straight into the transport.
void receive_from(int host, uint16_t port, const Bytes& bytes) {
    // Hands the bytes over without a socket, so a test can use any sender host and port without
    // binding them. Answers sent to such an address reach a test peer only if its port is used.
    Fudp_receive(bytes.data(), static_cast<int>(bytes.size()), 0x7F000000 | host, port);
}

std::vector<int> table_hosts() {
    std::vector<int> hosts;
    for (const auto& c : Tudp_con::list) hosts.push_back(c->ip & 0xFF);
    return hosts;
}

// One host opening many connections must not lock players out: a newcomer to
// a full table takes the slot of the connection without a player that has
// been silent longest; only players are never given up.
TEST_F(netTransport, FullTableGivesTheSlotOfTheStrangerSilentLongestToANewcomer) {
    udp_s_conLimit = 3;
    udp_con_is_held = [](const Tudp_con& c) { return (c.ip & 0xFF) == 1; };  // host 1 is a player
    for (int host : {1, 2, 3}) receive_from(host, 9000, datagram(2, {}, {7}));
    // The manual clock stands still during this test, so the choice of the longest silent
    // connection has to follow the order of arrival and cannot rest on milliseconds alone.
    receive_from(2, 9000, datagram(1, {}, {7}));  // host 3 is now the stranger silent longest
    receive_from(4, 9000, datagram(2, {}, {7}));
    EXPECT_EQ(table_hosts(), (std::vector<int>{1, 2, 4}));
    // The strangers are now 2 and 4. Host 2 was last heard before 4 arrived, so it gives up its
    // slot, and the newcomer is added at the end of the list.
    receive_from(5, 9000, datagram(2, {}, {7}));
    EXPECT_EQ(table_hosts(), (std::vector<int>{1, 4, 5}));

    udp_con_is_held = [](const Tudp_con&) { return true; };
    receive_from(6, 9000, datagram(2, {}, {7}));
    // With every connection held there is no slot to take, so the datagram of host 6 changes
    // nothing.
    EXPECT_EQ(table_hosts(), (std::vector<int>{1, 4, 5}));
}

// A peer given up for a newcomer in the middle of its exchange (it had
// acknowledged our packet 2) goes on with its numbering: its next packet is
// handed out on a new connection and our next packet bears the id it awaits,
// also after a datagram in its name started a numbering first. A peer that
// starts a new session starts from 2 as ever.
TEST_F(netTransport, APeerGivenUpForANewcomerGoesOnInSequence) {
    struct Case {
        const char* what;
        std::optional<Bytes> forged_start;
        Bytes next;
        int32_t handed_out, our_next;
    } cases[] = {{"goes on", {}, datagram(4, {}, {8}), 4, 4},
                 {"goes on after a fresh start in its name", datagram(1, {}, {252, 0}), datagram(4, {}, {8}), 4, 4},
                 {"new session", {}, datagram(2, {{3, 9}}, {8}), 2, 2}};
    // With room for a single connection, each datagram from the other host pushes out the one
    // before it.
    udp_s_conLimit = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        receive_from(1, 9000, datagram(2, {{3, 5}}, {7}));
        EXPECT_EQ(delivered(), (std::vector<int32_t>{2}));
        Tudp_con::get(0x7F000001, 9000, 0)->Createpacket(1, 1)->wbyte(7);
        Fudp_update();
        // At this point host 1 has delivered packet 2 and acknowledged ours, so both sides stand
        // at 4. These are the numbers that have to survive the loss of the connection.
        receive_from(1, 9000, datagram(1, {{1, 2}}, {}));
        receive_from(2, 9000, datagram(2, {}, {7}));  // the newcomer takes the only place
        EXPECT_EQ(table_hosts(), (std::vector<int>{2}));
        if (c.forged_start) {
            // Id 1 fits a fresh numbering, so it is handed out and the answer to it would start
            // from 2. The real peer's id 4 must still bring back the earlier numbers, for both
            // directions.
            receive_from(1, 9000, *c.forged_start);
            EXPECT_EQ(delivered(), (std::vector<int32_t>{1}));
            Tudp_con::get(0x7F000001, 9000, 0)->Createpacket(1, 0)->wbyte(252);  // its answer
        }
        receive_from(1, 9000, c.next);
        EXPECT_EQ(table_hosts(), (std::vector<int>{1}));
        EXPECT_EQ(delivered(), (std::vector<int32_t>{c.handed_out}));
        // A packet gets its id when it is created, so the next number can be checked without
        // sending anything.
        EXPECT_EQ(Tudp_con::get(0x7F000001, 9000, 0)->Createpacket(1, 1)->id, c.our_next);
        Tudp_con::list.clear();
    }
}

TEST_F(netTransport, NewPeersBeyondAFullTableOfPlayersAreDropped) {
    udp_s_conLimit = 1;
    udp_con_is_held = [](const Tudp_con&) { return true; };
    Peer other;
    peer.send(port, 2, {}, {7});
    update_on_arrival();
    EXPECT_TRUE(peer.recv());
    other.send(port, 2, {}, {7});
    update_on_arrival();
    EXPECT_FALSE(other.recv(20));
    EXPECT_EQ(Tudp_con::list.size(), 1u);
    // The limit applies to new connections only: a peer already in the table is still served when
    // it is full. Both peers share one address here, so they are told apart by port.
    peer.send(port, 4, {}, {7});
    update_on_arrival();
    EXPECT_TRUE(peer.recv());
}

TEST(netTransportIgnore, EntriesMergeByAddress) {
    Tudp_ignore::list.clear();
    const int32_t ip = 0x0A000001;
    Tudp_ignore::add(ip, 0, 60);
    // Port 0 stands for all ports of the address. The narrower entry with the shorter time is
    // absorbed, leaving port 0 and 60. A timeout of 0 means permanent, and 90 does not replace it.
    Tudp_ignore::add(ip, 36963, 10);
    ASSERT_EQ(Tudp_ignore::list.size(), 1u);
    EXPECT_EQ(Tudp_ignore::list.first()->port, 0);
    EXPECT_EQ(Tudp_ignore::list.first()->timeout, 60);
    Tudp_ignore::add(ip, 0, 0);
    EXPECT_EQ(Tudp_ignore::list.first()->timeout, 0);
    Tudp_ignore::add(ip, 0, 90);  // a permanent entry stays permanent
    EXPECT_EQ(Tudp_ignore::list.first()->timeout, 0);
    EXPECT_EQ(Tudp_ignore::isIgnored(ip, 1234), 1);
    // check answers the opposite question to isIgnored: 1 here means that the neighbouring
    // address, which has no entry, may pass.
    EXPECT_EQ(Tudp_ignore::check(ip + 1, 1234), 1);
    Tudp_ignore::list.clear();
}

TEST_F(netTransport, IgnoredPeerIsNotServedUntilItsEntryRunsOut) {
    peer.send(port, 2, {}, {7});
    update_on_arrival();
    ASSERT_TRUE(peer.recv());
    Tudp_ignore::add(kLoopback, peer.port(), 2);
    EXPECT_TRUE(Tudp_con::list.empty());  // its connection went with it

    peer.send(port, 2, {}, {7});
    update_on_arrival();
    EXPECT_FALSE(peer.recv(20));
    EXPECT_TRUE(Tudp_con::list.empty());

    // Each update takes its argument off the remaining time: 2 becomes 1, and then the entry is
    // removed. Running down to zero ends an entry, whereas adding one with 0 makes it permanent.
    Tudp_ignore::update(1);
    EXPECT_EQ(Tudp_ignore::list.size(), 1u);
    Tudp_ignore::update(1);
    EXPECT_TRUE(Tudp_ignore::list.empty());
    peer.send(port, 2, {}, {7});
    update_on_arrival();
    EXPECT_TRUE(peer.recv());
}

TEST_F(netTransport, DatagramLargerThanTheBufferIsDroppedWhole) {
    peer.send(port, 2, {}, Bytes(kUdpDatagramSize - 1, 7));  // 2049 bytes
    update_on_arrival();
    EXPECT_FALSE(peer.recv(20));
    EXPECT_TRUE(delivered().empty());
    // The dropped datagram still counts as received traffic, with its full 2 + 2047 = 2049 bytes.
    EXPECT_EQ(udp_down, kUdpDatagramSize + 1);

    peer.send(port, 2, {}, Bytes(kUdpMaxPayload, 7));  // exactly 2048 bytes
    update_on_arrival();
    EXPECT_TRUE(peer.recv());
    auto p = Fudp_process();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->size(), kUdpMaxPayload);
}

// A datagram of only its id, or shorter, carries nothing: it is neither
// acknowledged nor given a connection.
TEST_F(netTransport, DatagramsWithoutAPayloadAreDropped) {
    for (const Bytes& raw : {Bytes{2, 0}, Bytes{2}}) {
        peer.send_raw(raw, port);
        update_on_arrival();
        EXPECT_FALSE(peer.recv(20)) << raw.size();
        EXPECT_TRUE(Tudp_con::list.empty()) << raw.size();
    }
}

TEST_F(netTransport, AcknowledgementOnlyDatagramFreesItsPacket) {
    auto c = con_of(peer);
    c->Createpacket(1, 1)->wbyte(7);
    c->Createpacket(1, 1)->wbyte(8);
    Fudp_update();
    peer.drain();
    // Id 5, then an acknowledgement of packet 4, and no message. Acknowledgements apply to single
    // packets, so packet 2 stays in the out queue. The entry takes effect at once although id 5 is
    // ahead of the sequence.
    peer.send_raw({5, 0, 1, 4, 0}, port);
    update_on_arrival();
    ASSERT_EQ(c->out.size(), 1u);
    EXPECT_EQ(c->out.front()->id, 2);
    EXPECT_TRUE(c->in.empty());
}

TEST_F(netTransport, EmptyReliablePacketIsNeitherSentNorNumbered) {
    auto c = con_of(peer);
    c->Createpacket(1, 0);  // nothing written into it
    c->Createpacket(1, 1)->wbyte(7);
    Fudp_update();
    auto all = peer.drain();
    ASSERT_EQ(all.size(), 1u);
    // The empty packet was created first, yet the written one bears id 2. A number used up by a
    // packet that never leaves would make the peer wait for it forever.
    EXPECT_EQ(all[0].id, 2);
    EXPECT_EQ(all[0].body, Bytes{7});
    EXPECT_EQ(c->out_id, 4);

    // A reliable open packet that only gained an acknowledgement leaves unreliably.
    c->Createpacket(1, 1);
    peer.send(port, 2, {}, {7});
    update_on_arrival();
    all = peer.drain();
    ASSERT_EQ(all.size(), 1u);
    // Turned unreliable, it takes out_id - 1 = 3 and leaves out_id at 4, so no reliable number is
    // spent on an acknowledgement.
    EXPECT_EQ(all[0].id, 3);
    EXPECT_EQ(all[0].sys, (std::vector<SysEntry>{{1, 2}}));
    EXPECT_EQ(c->out_id, 4);
}

// Kept at namespace scope because the callback set in the test below captures nothing.
std::vector<String> reports;

TEST_F(netTransport, PayloadBeyondTheDatagramIsRefusedAndReported) {
    reports.clear();
    udp_report = [](const String& line) { reports.push_back(line); };
    auto c = con_of(peer);
    auto big = c->Createpacket(1, 0);
    for (int i = 0; i < kUdpMaxPayload + 1; ++i) big->wbyte(7);
    Fudp_update();
    EXPECT_FALSE(peer.recv(20));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find(u"2047 bytes"), String::npos);
    EXPECT_TRUE(c->out.empty());
    // The next packet can use 2 again, so the refusal leaves no gap in the sequence the peer
    // expects.
    EXPECT_EQ(c->out_id, 2);  // its number was given back

    auto full = c->Createpacket(1, 0);
    for (int i = 0; i < kUdpMaxPayload; ++i) full->wbyte(7);
    Fudp_update();
    auto d = peer.recv();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->id, 2);
    EXPECT_EQ(d->size, static_cast<size_t>(kUdpDatagramSize));
    // reset_transport does not touch this callback, so without this line later tests would go on
    // reporting into the list.
    udp_report = nullptr;
}

TEST_F(netTransport, LongListsSplitAcrossPackets) {
    auto c = con_of(peer);
    for (int i = 0; i < 5; ++i) {
        auto p = c->Createpacket_fit(1, 700);
        for (int k = 0; k < 700; ++k) p->wbyte(7);
    }
    Fudp_update();
    std::vector<size_t> sizes;
    for (const auto& d : peer.drain()) sizes.push_back(d.size);
    // Two blocks of 700 share a packet: 2 + 1400 = 1402 bytes. A third would make 2102, more than
    // a datagram holds, so five blocks are split two, two and one.
    EXPECT_EQ(sizes, (std::vector<size_t>{1402, 1402, 702}));
}

TEST_F(netTransport, ReliablePacketWithOnlySystemEntriesDoesNotBlockTheSequence) {
    peer.send(port, 2, {{1, 50}}, {});
    peer.send(port, 4, {}, {7});
    update_on_arrival();
    // Packet 2 has no message to hand out, but the sequence must still step over it, or 4 would
    // wait forever.
    EXPECT_EQ(delivered(), (std::vector<int32_t>{4}));
}

TEST_F(netTransport, WaitingUnreliablePacketsAreBounded) {
    // Holding the connection as a player's lifts the lower limit for strangers. Id 5 depends on a
    // reliable packet 4 that never comes, so all 800 packets would otherwise pile up.
    udp_con_is_held = [](const Tudp_con&) { return true; };
    for (int batch = 0; batch < 8; ++batch) {
        for (int i = 0; i < 100; ++i) peer.send(port, 5, {}, {7});
        update_on_arrival();
        Fudp_update();
    }
    EXPECT_EQ(con_of(peer)->in.size(), kUdpMaxWaitingUnreliable);
}

// A connection without a player holds few early packets; early reliable ones
// beyond that are not acknowledged (the peer sends them again later).
TEST_F(netTransport, ConnectionWithoutAPlayerHoldsFewEarlyPackets) {
    auto c = con_of(peer);
    for (int i = 0; i < 100; ++i) receive_from(1, peer.port(), datagram(5, {}, {7}));
    for (int i = 0; i < 100; ++i) receive_from(1, peer.port(), datagram(static_cast<uint16_t>(4 + 2 * i), {}, {7}));
    // Reliable and unreliable packets are limited separately, hence twice the limit. The reliable
    // ids run from 4 to 202 without the awaited 2, so none of them can leave the queue.
    EXPECT_EQ(c->in.size(), 2 * kUdpStrangerMaxWaiting);
    Fudp_send(clock.millisecs());
    int acks = 0;
    for (const auto& d : peer.drain()) acks += static_cast<int>(d.sys.size());
    EXPECT_EQ(acks, static_cast<int>(kUdpStrangerMaxWaiting));
}

// Copies of handled packets and packets far outside the window are dropped
// on arrival instead of waiting in the queue.
TEST_F(netTransport, LateCopiesDoNotWait) {
    peer.send(port, 2, {}, {7});
    peer.send(port, 1, {}, {7});
    update_on_arrival();
    EXPECT_EQ(delivered(), (std::vector<int32_t>{1, 2}));
    // The connection awaits 4 by now. Ids 1 and 2 are behind it, 65534 is just behind it across
    // the wrap, and 30001 is too far off in either direction.
    for (uint16_t id : {1, 2, 65534, 30001}) receive_from(1, peer.port(), datagram(id, {}, {7}));
    EXPECT_TRUE(con_of(peer)->in.empty());
}

TEST_F(netTransport, CloseKeepingTheSocketDropsQueuedPacketsOnly) {
    auto c = con_of(peer);
    c->Createpacket(1, 0)->wbyte(7);
    // Argument 1 empties the out queue but keeps the socket and the connection, while 0 closes the
    // socket as well.
    Fudp_close(1);
    EXPECT_TRUE(udp);
    EXPECT_TRUE(c->out.empty());
    EXPECT_EQ(Tudp_con::list.size(), 1u);
    Fudp_close(0);
    EXPECT_FALSE(udp);
}

}  // namespace
}  // namespace zk::testpeer
