// Strangers and forged source addresses against the real server binary, each
// host a loopback address of its own: what anyone can send without a proven
// join earns at most three times its bytes back (resends included) besides a
// server browser's allowance, a join nonce proves only the address it was
// sent to, and joins that are never followed up hold no slot.
#include <gtest/gtest.h>

#include <poll.h>

#include <chrono>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "net/udp/test_peer.h"
#include "testkit/join_client.h"
#include "testkit/server_process.h"

using zk::testkit::Bytes;
using zk::testkit::JoinClient;
using zk::testkit::JoinFields;
using zk::testkit::ServerProcess;
using zk::testkit::WorkFolder;
using zk::testkit::Writer;
using zk::testpeer::Datagram;
using zk::testpeer::Peer;

namespace {

constexpr int32_t host(int n) { return 0x7F000000 | n; }

class Strangers : public ::testing::Test {
protected:
    void start(const std::string& cfg) {
        dir.write("sys/server.cfg", cfg);
        port = server.host(dir.path(), "zk_outpost");
        ASSERT_NE(port, 0);
    }
    std::string map_file() const { return dir.file("maps/zk_outpost.map"); }

    WorkFolder dir{true};
    ServerProcess server;
    uint16_t port = 0;
};

// A stranger's datagrams, in order; each reliable one has its own id.
struct Script {
    std::string what;
    // A server browser's request: its first answer may exceed the 3x.
    bool browser = false;
    std::vector<Bytes> datagrams;
    int32_t address = 0;
    size_t in = 0, out = 0, received = 0;
    std::vector<Datagram> got;
};

Script script(std::string what, std::vector<Bytes> datagrams, bool browser = false) {
    Script s;
    s.what = std::move(what);
    s.datagrams = std::move(datagrams);
    s.browser = browser;
    return s;
}

Bytes reliable(uint16_t id, const Bytes& body) { return zk::testpeer::datagram(id, {}, body); }
Bytes unreliable(const Bytes& body) { return zk::testpeer::datagram(1, {}, body); }

JoinFields stranger_named(const std::string& name) {
    JoinFields f;
    f.name = name;
    return f;
}

// Everything every peer receives until all have been quiet for `quiet_ms`
// (at most `max_ms`).
void collect(std::vector<std::unique_ptr<Peer>>& peers, std::vector<Script>& scripts, int quiet_ms, int max_ms) {
    const auto start = std::chrono::steady_clock::now();
    auto last = start;
    std::vector<pollfd> fds;
    for (const auto& p : peers) fds.push_back({p->fd(), POLLIN, 0});
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        if (now - last > std::chrono::milliseconds(quiet_ms) || now - start > std::chrono::milliseconds(max_ms)) break;
        if (::poll(fds.data(), fds.size(), 100) <= 0) continue;
        for (size_t i = 0; i < peers.size(); ++i) {
            if (!(fds[i].revents & POLLIN)) continue;
            while (auto d = peers[i]->recv(0)) {
                scripts[i].out += d->size;
                ++scripts[i].received;
                scripts[i].got.push_back(*d);
                last = std::chrono::steady_clock::now();
            }
        }
    }
}

bool any_body(const Script& s, const Bytes& prefix) {
    for (const auto& d : s.got)
        if (d.body.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), d.body.begin())) return true;
    return false;
}

// Every request a stranger can send, each from a host of its own that never
// acknowledges anything; all that comes back is counted until the server has
// given up on every one of them. A browser's request gets one answer of its
// kind beyond the 3x, a second one nothing more.
TEST_F(Strangers, EveryStrangerRequestEarnsAtMostThreeTimesItsBytes) {
    start("sv_name " + std::string(30, 'S') + "\r\nbot_count 6\r\nsv_maxplayers 16\r\nsv_rcon s3\r\n");
    JoinClient player(port, host(2));
    JoinFields long_name = stranger_named(std::string(23, 'P'));
    ASSERT_EQ(player.join(map_file(), long_name).code, 0);
    player.send({20, 1, 0});
    std::this_thread::sleep_for(std::chrono::seconds(2));  // the bots are in

    // A nonce learnt from a host of one's own, tried for another.
    JoinClient asker(port, host(3));
    const std::string nonce = asker.challenge();
    ASSERT_EQ(nonce.size(), 10u);
    const std::string checksum = zk::testkit::map_checksum(map_file());
    const Bytes loaded = Writer().u8(252).u8(5).sstr("zk_outpost").sstr(checksum);
    const Bytes mapcheck = Writer().u8(252).u8(3).sstr(checksum).sstr(zk::testkit::nonce_answer(nonce)).u8(0);
    JoinFields bad_version = stranger_named("Old");
    bad_version.version = "1.0.0.0";

    std::vector<Script> scripts = {
        script("251 mode 1", {unreliable({251, 1})}, true),
        script("251 mode 2 + LAN marker", {unreliable({251, 2, 0xFA, 0x03})}, true),
        script("251 mode 3", {unreliable({251, 3})}),
        script("251 mode 4", {unreliable({251, 4})}, true),
        script("251 mode 5", {unreliable({251, 5})}, true),
        script("251 mode 1 twice", {unreliable({251, 1}), unreliable({251, 1})}, true),
        script("250 ping", {unreliable({250, 1, 2, 3, 4})}),
        script("252 step 0, reliable", {reliable(2, {252, 0})}),
        script("252 step 0, unreliable", {unreliable({252, 0})}),
        script("252 step 100", {reliable(2, {252, 100})}),
        script("252 step 3 without player", {reliable(2, mapcheck)}),
        script("252 step 5 without player", {reliable(2, loaded)}),
        script("252 step 1", {reliable(2, stranger_named("Ghost").encode())}),
        script("252 step 1, refused", {reliable(2, bad_version.encode())}),
        script("242 wrong password", {unreliable(Writer().u8(242).sstr("no").lstr("status"))}),
        script("242 empty", {unreliable({242, 0, 0, 0})}),
        script("forged 252 steps 1 + 5", {reliable(2, stranger_named("Forged").encode()), reliable(4, loaded)}),
        script("forged 252 steps 1 + 3 + 5 + files",
            {reliable(2, stranger_named("Forged2").encode()), reliable(4, mapcheck), reliable(6, loaded),
             reliable(8, Writer().u8(252).u8(50).u8(2).u16(1).sstr("maps/zk_outpost.map")),
             reliable(10, Writer().u8(252).u8(50).u8(2).u16(0))}),
    };
    std::vector<std::unique_ptr<Peer>> peers;
    for (size_t i = 0; i < scripts.size(); ++i) {
        scripts[i].address = host(static_cast<int>(20 + i));
        peers.push_back(std::make_unique<Peer>(scripts[i].address));
    }
    for (size_t i = 0; i < scripts.size(); ++i)
        for (const auto& d : scripts[i].datagrams) {
            peers[i]->send_raw(d, port);
            scripts[i].in += d.size();
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
    collect(peers, scripts, 4000, 40000);

    for (const auto& s : scripts) {
        std::cout << s.what << ": in " << s.in << " B, out " << s.received << " datagrams " << s.out << " B, "
                  << static_cast<double>(s.out) / static_cast<double>(s.in) << "x\n";
        const size_t allowance = s.browser && !s.got.empty() ? s.got.front().size : 0;
        EXPECT_LE(s.out - allowance, 3 * s.in) << s.what;
        if (s.browser) {
            EXPECT_EQ(s.received, 1u) << s.what;
        }
    }
    // Forged joins never reach the game state.
    EXPECT_FALSE(any_body(scripts[16], {252, 6, 0}));
    EXPECT_FALSE(any_body(scripts[17], {252, 6, 0}));
    EXPECT_FALSE(any_body(scripts[17], {252, 50, 5}));
}

// A nonce answers for the address and port it was sent to only: the answer
// learnt at one host fails the map check at another, and map-loaded without
// a passed map check gets nothing.
TEST_F(Strangers, AJoinNonceProvesOnlyItsOwnAddress) {
    start("sv_maxplayers 8\r\n");
    JoinClient a(port, host(4)), b(port, host(5));
    const std::string na = a.challenge(), nb = b.challenge();
    ASSERT_EQ(na.size(), 10u);
    ASSERT_EQ(nb.size(), 10u);
    EXPECT_NE(na, nb);
    // The same host asking again hears the same nonce.
    EXPECT_EQ(a.challenge(), na);

    auto r = b.request(stranger_named("Borrower"));
    ASSERT_TRUE(r);
    ASSERT_EQ(r->u8(), 0);
    r->u8();
    r->sstr();
    EXPECT_EQ(r->sstr(), nb);  // the accepted answer carries the joiner's own nonce
    const std::string checksum = zk::testkit::map_checksum(map_file());
    // Map-loaded before the map check: no answer, no snapshot.
    b.send(Writer().u8(252).u8(5).sstr("zk_outpost").sstr(checksum));
    EXPECT_FALSE(b.await({252, 6}, 1500));
    auto mc = b.mapcheck(checksum, zk::testkit::nonce_answer(na));
    ASSERT_TRUE(mc);
    EXPECT_EQ(mc->u8(), 10);
    EXPECT_TRUE(server.wait_for("can't join (client verification failed)"));

    // With its own answer the join goes through.
    JoinClient c(port, host(6));
    EXPECT_EQ(c.join(map_file(), stranger_named("Honest")).code, 0);
}

// Join requests that are never followed up neither fill the server nor stay:
// a real joiner is admitted among them, and they are gone a few seconds later.
TEST_F(Strangers, HalfJoinedPlayersNeverFillTheServer) {
    start("sv_maxplayers 4\r\nmp_maxclientsip 2\r\n");
    std::vector<std::unique_ptr<Peer>> ghosts;
    for (int i = 0; i < 12; ++i) {
        ghosts.push_back(std::make_unique<Peer>(host(40 + i)));
        ghosts.back()->send_raw(reliable(2, stranger_named("Ghost" + std::to_string(i)).encode()), port);
    }
    // A ghost forged with the real joiner's own address does not count
    // against its address either.
    Peer twin(host(60));
    twin.send_raw(reliable(2, stranger_named("Twin").encode()), port);
    Peer twin2(host(60));
    twin2.send_raw(reliable(2, stranger_named("Twin2").encode()), port);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    JoinClient real(port, host(60));
    auto joined = real.join(map_file(), stranger_named("Real"));
    ASSERT_EQ(joined.code, 0);

    std::this_thread::sleep_for(std::chrono::seconds(8));
    JoinClient late(port, host(61));
    auto second = late.join(map_file(), stranger_named("Late"));
    ASSERT_EQ(second.code, 0);
    std::vector<std::string> names;
    for (const auto& p : second.snapshot.players) names.push_back(p.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Real", "Late"}));
}

}  // namespace
