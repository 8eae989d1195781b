// Many real joiners at once against the real server binary: a full house
// joining together from one address or from many, a long storm of short
// visits, forged join requests from a thousand addresses beside real
// joiners, and a joiner the server gives up on, which is told so.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <iostream>
#include <memory>
#include <set>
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
using zk::testpeer::Peer;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int32_t host(int b, int c, int d) { return 0x7F000000 | (b << 16) | (c << 8) | d; }

JoinFields named(const std::string& name) {
    JoinFields f;
    f.name = name;
    return f;
}

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

class Burst : public ::testing::Test {
protected:
    void start(const std::string& cfg) {
        dir.write("sys/server.cfg", "sv_name Burst\r\n" + cfg);
        port = server.host(dir.path(), "zk_outpost");
        ASSERT_NE(port, 0);
    }
    std::string map_file() const { return dir.file("maps/zk_outpost.map"); }
    // The player count the server gives a browser, asked by a joined client
    // (the answer is found by the server's name, "Burst").
    int players_counted(JoinClient& c) {
        c.send({251, 1}, false);
        const Bytes marker = {251, 1};
        const Bytes name = {5, 'B', 'u', 'r', 's', 't'};
        for (const auto& b : c.drain(1000)) {
            auto at = std::search(b.begin(), b.end(), name.begin(), name.end());
            if (at - b.begin() < 3 || !std::equal(marker.begin(), marker.end(), at - 3)) continue;
            zk::testkit::Reader r(b, static_cast<size_t>(at - b.begin()));
            r.sstr();
            r.sstr();
            return r.u8();
        }
        return -1;
    }

    WorkFolder dir{true};
    ServerProcess server;
    uint16_t port = 0;
};

// Thirty-one players start their joins together, each loading its map for a
// moment between its request and its map check.
TEST_F(Burst, ThirtyOnePlayersJoiningTogetherAllGetIn) {
    struct Case {
        const char* what;
        bool one_address;
    } cases[] = {{"one address", true}, {"31 addresses", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server.kill();
        start("sv_maxplayers 32\r\nmp_maxclientsip 32\r\n");
        constexpr int n = 31;
        std::vector<std::unique_ptr<JoinClient>> clients;
        for (int i = 0; i < n; ++i) {
            clients.push_back(std::make_unique<JoinClient>(port, c.one_address ? host(0, 0, 1) : host(0, 0, 2 + i)));
            clients.back()->mapcheck_delay_ms = 300;
        }
        std::vector<JoinClient::Joined> joined(n);
        std::vector<double> took(n);
        const auto t0 = Clock::now();
        std::vector<std::thread> threads;
        for (int i = 0; i < n; ++i)
            threads.emplace_back([&, i] {
                joined[static_cast<size_t>(i)] = clients[static_cast<size_t>(i)]->join(map_file(), named("P" + std::to_string(i)));
                took[static_cast<size_t>(i)] = seconds_since(t0);
            });
        for (auto& t : threads) t.join();
        std::set<int> ids;
        int in = 0;
        for (int i = 0; i < n; ++i) {
            in += joined[static_cast<size_t>(i)].code == 0 ? 1 : 0;
            ids.insert(joined[static_cast<size_t>(i)].id);
            EXPECT_LE(took[static_cast<size_t>(i)], 10.0) << i;
        }
        std::cout << c.what << ": " << in << " of " << n << " in, last after "
                  << *std::max_element(took.begin(), took.end()) << " s\n";
        EXPECT_EQ(in, n);
        EXPECT_EQ(ids.size(), static_cast<size_t>(n));
        EXPECT_EQ(players_counted(*clients[0]), n);
    }
}

// Sixteen headless clients started together on one host: every one enters
// the game, those without the map after downloading it.
TEST_F(Burst, SixteenHeadlessClientsStartedTogetherAllEnter) {
    start("sv_maxplayers 32\r\nmp_maxclientsip 32\r\nsv_maptransfer 1\r\n");
    constexpr int n = 16;
    std::vector<std::unique_ptr<WorkFolder>> folders;
    std::vector<std::unique_ptr<ServerProcess>> clients;
    for (int i = 0; i < n; ++i) {
        folders.push_back(std::make_unique<WorkFolder>(true));
        if (i % 2 == 1) folders.back()->remove("maps/zk_outpost.map");
        clients.push_back(std::make_unique<ServerProcess>());
    }
    for (int i = 0; i < n; ++i) {
        clients[static_cast<size_t>(i)]->start(folders[static_cast<size_t>(i)]->path(),
                                               {"-offline", "-join", "127.0.0.1:" + std::to_string(port)});
        clients[static_cast<size_t>(i)]->close_input();
    }
    int entered = 0;
    const auto deadline = Clock::now() + 40s;
    for (auto& c : clients) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        entered += c->wait_for("----- Server joined -----", std::max(left, std::chrono::milliseconds(1))) ? 1 : 0;
    }
    EXPECT_EQ(entered, n);
    for (int i = 1; i < n; i += 2)
        EXPECT_EQ(folders[static_cast<size_t>(i)]->read("maps/zk_outpost.map"), dir.read("maps/zk_outpost.map")) << i;
    JoinClient last(port, host(0, 0, 2));
    auto j = last.join(map_file(), named("Last"));
    ASSERT_EQ(j.code, 0);
    EXPECT_EQ(j.snapshot.players.size(), static_cast<size_t>(n + 1));
}

// Fifteen joins a second for ten seconds, each from an address of its own
// and each player leaving a second after it entered; one more joiner comes
// in the middle of it.
TEST_F(Burst, AStormOfShortVisitsCompletesEveryJoin) {
    start("sv_maxplayers 32\r\n");
    constexpr int rate = 15, seconds = 10, n = rate * seconds;
    std::atomic<int> done{0};
    bool probe_in = false;
    std::vector<std::thread> threads;
    const auto t0 = Clock::now();
    for (int i = 0; i < n; ++i) {
        std::this_thread::sleep_until(t0 + std::chrono::milliseconds(i * 1000 / rate));
        threads.emplace_back([&, i] {
            JoinClient c(port, host(2, i / 250, 1 + i % 250));
            if (c.join(map_file(), named("S" + std::to_string(i))).code != 0) return;
            ++done;
            c.stay(1000);
            c.send({253, 0});
            c.stay(200);
        });
        if (i == n / 2)
            threads.emplace_back([&] {
                JoinClient probe(port, host(3, 0, 1));
                probe_in = probe.join(map_file(), named("Probe")).code == 0;
            });
    }
    for (auto& t : threads) t.join();
    std::cout << done << " of " << n << " joins completed in " << seconds_since(t0) << " s\n";
    EXPECT_EQ(done, n);
    EXPECT_TRUE(probe_in);
}

// Forged join requests, a hundred a second from a thousand addresses that
// never read, while six real joiners come, each checking its map half a
// second after its request.
TEST_F(Burst, ForgedRequestsCannotKeepRealJoinersOut) {
    start("sv_maxplayers 32\r\n");
    std::vector<std::unique_ptr<Peer>> forgers;
    for (int i = 0; i < 1000; ++i) forgers.push_back(std::make_unique<Peer>(host(1, i / 250, 1 + i % 250)));
    std::atomic<bool> stop{false};
    std::thread forging([&] {
        const auto t0 = Clock::now();
        for (int k = 0; !stop; ++k) {
            std::this_thread::sleep_until(t0 + std::chrono::milliseconds(k * 10));
            const Bytes request = named("Forged" + std::to_string(k % 100)).encode();
            forgers[static_cast<size_t>(k) % forgers.size()]->send_raw(zk::testpeer::datagram(2, {}, request), port);
        }
    });
    std::this_thread::sleep_for(1s);  // the waiting places are full of forgeries
    std::atomic<int> in{0};
    std::vector<std::thread> real;
    for (int i = 0; i < 6; ++i)
        real.emplace_back([&, i] {
            JoinClient c(port, host(0, 1, 1 + i));
            c.mapcheck_delay_ms = 500;
            if (c.join(map_file(), named("Real" + std::to_string(i))).code == 0) ++in;
        });
    for (auto& t : real) t.join();
    stop = true;
    forging.join();
    EXPECT_EQ(in, 6);
    // The forgeries did reach the join code: they were given up one by one.
    EXPECT_TRUE(server.wait_for("can't join (no map check before the next joiner)"));
}

// Joins from four addresses that prove their address and never send their
// map check, each asking again (one such request every quarter second) when
// it is given up or refused, while six real joiners come one after another
// and stay. With eight slots and eight such joins per address, they hold
// every player id.
TEST_F(Burst, HalfOpenJoinsCannotKeepRealJoinersOut) {
    struct Case {
        const char* what;
        int slots, per_address;
    } cases[] = {{"16 slots, 5 per address", 16, 5}, {"8 slots, 8 per address", 8, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server.kill();
        start("sv_maxplayers " + std::to_string(c.slots) + "\r\nmp_maxclientsip " + std::to_string(c.per_address) +
              "\r\n");
        struct Half {
            std::unique_ptr<JoinClient> client;
            JoinFields fields;
        };
        std::vector<Half> half;
        for (int a = 0; a < 4; ++a)
            for (int k = 0; k < c.per_address; ++k) {
                Half h{std::make_unique<JoinClient>(port, host(4, 0, 1 + a)), named("Half" + std::to_string(half.size()))};
                h.fields.proof1 = zk::testkit::nonce_answer(h.client->challenge());
                ASSERT_EQ(h.fields.proof1.size(), 10u);
                h.client->send(h.fields.encode());
                half.push_back(std::move(h));
            }
        std::atomic<bool> stop{false};
        std::atomic<int> asked_again{0};
        std::thread again([&] {
            auto next_ask = Clock::now();
            while (!stop)
                for (auto& h : half) {
                    auto b = h.client->next(5);
                    if (!b || b->size() < 3 || (*b)[0] != 252 || ((*b)[1] != 2 && (*b)[1] != 4) || (*b)[2] == 0)
                        continue;
                    std::this_thread::sleep_until(next_ask);
                    next_ask = Clock::now() + 250ms;
                    h.client->send(h.fields.encode());
                    ++asked_again;
                }
        });
        std::vector<std::unique_ptr<JoinClient>> real;
        int in = 0;
        JoinClient::Joined last;
        for (int i = 0; i < 6; ++i) {
            real.push_back(std::make_unique<JoinClient>(port, host(4, 1, 1 + i)));
            real.back()->mapcheck_delay_ms = 300;
            last = real.back()->join(map_file(), named("Real" + std::to_string(i)));
            in += last.code == 0 ? 1 : 0;
        }
        stop = true;
        again.join();
        std::cout << c.what << ": " << in << " of 6 real joiners in, " << asked_again << " requests again\n";
        EXPECT_EQ(in, 6);
        // The half-open joins are nobody the players hear of.
        EXPECT_EQ(last.snapshot.players.size(), 6u);
    }
}

// Joins from four addresses that prove their address and never send their
// map check hold every player id and ask again whenever one is given up or
// refused, ten and then twenty requests a second, while real joiners come
// one a second from addresses of their own, each checking its map 2 to 5 s
// after its request (a download, a slow link): every real joiner gets in.
TEST_F(Burst, SquattersCannotPushOutSlowJoiners) {
    start("sv_maxplayers 32\r\nmp_maxclientsip 8\r\n");
    struct Squatter {
        std::unique_ptr<JoinClient> client;
        JoinFields fields;
    };
    std::vector<Squatter> squatters;
    for (int a = 0; a < 4; ++a)
        for (int k = 0; k < 8; ++k) {
            Squatter s{std::make_unique<JoinClient>(port, host(7, 0, 1 + a)),
                       named("Squat" + std::to_string(squatters.size()))};
            s.fields.proof1 = zk::testkit::nonce_answer(s.client->challenge());
            ASSERT_EQ(s.fields.proof1.size(), 10u);
            s.client->send(s.fields.encode());
            squatters.push_back(std::move(s));
        }
    std::atomic<int> gap_ms{100};
    std::atomic<bool> stop{false};
    std::atomic<int> asked_again{0};
    std::thread renewing([&] {
        std::deque<size_t> due;
        auto next_ask = Clock::now();
        while (!stop) {
            for (size_t i = 0; i < squatters.size(); ++i)
                while (auto b = squatters[i].client->poll())
                    if (b->size() >= 3 && (*b)[0] == 252 && ((*b)[1] == 2 || (*b)[1] == 4) && (*b)[2] != 0)
                        due.push_back(i);
            if (!due.empty() && Clock::now() >= next_ask) {
                squatters[due.front()].client->send(squatters[due.front()].fields.encode());
                due.pop_front();
                next_ask = Clock::now() + std::chrono::milliseconds(gap_ms.load());
                ++asked_again;
            }
            std::this_thread::sleep_for(2ms);
        }
    });
    struct Phase {
        const char* what;
        int gap_ms;
    } phases[] = {{"10 a second", 100}, {"20 a second", 50}};
    for (int ph = 0; ph < 2; ++ph) {
        SCOPED_TRACE(phases[ph].what);
        gap_ms = phases[ph].gap_ms;
        const int before = asked_again;
        std::atomic<int> in{0};
        std::vector<std::thread> real;
        for (int i = 0; i < 8; ++i) {
            real.emplace_back([&, ph, i] {
                JoinClient c(port, host(7, 1 + ph, 1 + i));
                c.mapcheck_delay_ms = 2000 + 1000 * (i % 4);
                if (c.join(map_file(), named("Slow" + std::to_string(ph * 8 + i))).code == 0) ++in;
            });
            std::this_thread::sleep_for(1s);
        }
        for (auto& t : real) t.join();
        std::cout << phases[ph].what << ": " << in << " of 8 slow joiners in, " << asked_again - before
                  << " squatters' requests again\n";
        EXPECT_EQ(in, 8);
    }
    stop = true;
    renewing.join();
}

// One proven join from each of 32 addresses holds every player id, each
// renewed (left and asked for again at once) before it could be called old,
// ten renewals a second; real joiners come one a second from addresses of
// their own, checking their maps 2 to 5 s after the request, one 9 s (a
// download): every real joiner gets in.
TEST_F(Burst, SquattersFromManyAddressesCannotKeepRealJoinersOut) {
    start("sv_maxplayers 16\r\nmp_maxclientsip 1\r\n");
    struct Squatter {
        std::unique_ptr<JoinClient> client;
        JoinFields fields;
    };
    std::vector<Squatter> squatters;
    for (int a = 0; a < 32; ++a) {
        Squatter s{std::make_unique<JoinClient>(port, host(8, 0, 1 + a)), named("Squat" + std::to_string(a))};
        s.fields.proof1 = zk::testkit::nonce_answer(s.client->challenge());
        ASSERT_EQ(s.fields.proof1.size(), 10u);
        s.client->send(s.fields.encode());
        squatters.push_back(std::move(s));
    }
    std::atomic<bool> stop{false};
    std::atomic<int> renewed{0};
    std::thread renewing([&] {
        size_t next = 0;
        auto next_ask = Clock::now();
        while (!stop) {
            for (auto& s : squatters)
                while (s.client->poll()) {
                }
            if (Clock::now() >= next_ask) {
                auto& s = squatters[next++ % squatters.size()];
                s.client->send({253, 0});
                s.client->send(s.fields.encode());
                next_ask = Clock::now() + 100ms;
                ++renewed;
            }
            std::this_thread::sleep_for(2ms);
        }
    });
    // Every squatter holds a join, and the first renewals have begun, before
    // the first real joiner comes.
    std::this_thread::sleep_for(2s);
    const int delays[] = {2000, 3000, 4000, 5000, 9000};
    std::atomic<int> in{0};
    std::vector<std::thread> real;
    for (int i = 0; i < 5; ++i) {
        real.emplace_back([&, i] {
            JoinClient c(port, host(8, 1, 1 + i));
            c.mapcheck_delay_ms = delays[i];
            if (c.join(map_file(), named("Real" + std::to_string(i))).code == 0) ++in;
        });
        std::this_thread::sleep_for(1s);
    }
    for (auto& t : real) t.join();
    stop = true;
    renewing.join();
    std::cout << in << " of 5 real joiners in, " << renewed << " renewals\n";
    EXPECT_EQ(in, 5);
}

// Sixteen players behind one address join, and join again after each of three
// map changes: rejoins are no flood, and the address is never ignored.
TEST_F(Burst, PlayersBehindOneAddressRejoinAfterEveryMapChange) {
    start("sv_maxplayers 16\r\nmp_maxclientsip 32\r\nsv_rcon pw\r\nmp_timelimit 0\r\n");
    std::vector<std::unique_ptr<JoinClient>> clients;
    for (int i = 0; i < 16; ++i) clients.push_back(std::make_unique<JoinClient>(port, host(0, 0, 1)));
    auto join_all = [&] {
        std::atomic<int> in{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < 16; ++i)
            threads.emplace_back([&, i] {
                if (clients[static_cast<size_t>(i)]->join(map_file(), named("P" + std::to_string(i))).code == 0) ++in;
            });
        for (auto& t : threads) t.join();
        return in.load();
    };
    EXPECT_EQ(join_all(), 16);
    for (int change = 1; change <= 3; ++change) {
        SCOPED_TRACE(change);
        JoinClient operator_(port, host(0, 0, 2));
        operator_.rcon("pw", "map zk_outpost");
        // Each client says it is ready, so the change goes ahead at once.
        for (auto& c : clients)
            if (c->await({239, 1}, 5000, true)) c->send({239, 2});
        ASSERT_TRUE(server.wait_for("----- Server started -----", 15s));
        for (auto& c : clients) c->new_session();
        EXPECT_EQ(join_all(), 16);
    }
    server.drain();
    for (const auto& l : server.lines()) EXPECT_EQ(l.find("seems to be a hacker"), std::string::npos) << l;
}

// Forged joins take the lowest player id again and again and fail their map
// checks, all counted for that id; the real joiner that gets the id next
// starts with its own counts and completes its join.
TEST_F(Burst, AReusedPlayerIdStartsWithFreshFloodCounts) {
    start("sv_maxplayers 32\r\n");
    const std::string checksum = zk::testkit::map_checksum(map_file());
    for (int i = 0; i < 40; ++i) {
        JoinClient forged(port, host(5, 0, 1 + i % 4));
        JoinFields f = named("Forged" + std::to_string(i));
        f.echo_challenge = false;
        auto r = forged.request(f);
        ASSERT_TRUE(r) << i;
        ASSERT_EQ(r->u8(), 0);
        ASSERT_EQ(r->u8(), 1);
        auto m = forged.mapcheck(checksum, "guessed");
        ASSERT_TRUE(m) << i;
        ASSERT_EQ(m->u8(), 10);
    }
    JoinClient real(port, host(5, 1, 1));
    auto j = real.join(map_file(), named("Real"));
    EXPECT_EQ(j.code, 0);
    EXPECT_EQ(j.id, 1);
}

// A joiner late between its challenge and its request, while newer peers
// took its place in the full connection table: its request, which goes on
// with its numbering, is answered in turn and the join completes.
TEST_F(Burst, AJoinerWhoseConnectionWasGivenUpIsServedInTurn) {
    start("sv_maxplayers 32\r\nmp_connectionlimit 32\r\n");
    JoinClient late(port, host(6, 0, 1));
    const std::string nonce = late.challenge();
    ASSERT_EQ(nonce.size(), 10u);
    std::vector<std::unique_ptr<JoinClient>> newer;
    for (int i = 0; i < 40; ++i) {
        newer.push_back(std::make_unique<JoinClient>(port, host(6, 1, 1 + i)));
        ASSERT_EQ(newer.back()->challenge().size(), 10u) << i;
    }
    auto r = late.request(named("Late"));
    ASSERT_TRUE(r);
    ASSERT_EQ(r->u8(), 0);
    const int id = r->u8();
    EXPECT_GE(id, 1);
    const std::string checksum = zk::testkit::map_checksum(map_file());
    auto m = late.mapcheck(checksum, zk::testkit::nonce_answer(nonce));
    ASSERT_TRUE(m);
    ASSERT_EQ(m->u8(), 0);
    auto loaded = late.maploaded("zk_outpost", checksum);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->u8(), 0);
}

// A joiner the server gives up on hears it, with the code its client shows,
// also when it comes back long after.
TEST_F(Burst, AJoinerGivenUpIsToldWhy) {
    start("sv_maxplayers 32\r\n");
    // A request that proves nothing waits among the unproven ones; eight
    // newer ones push it out, and it is told "server is full" (code 3)
    // without asking, and again when its map check comes.
    JoinClient slow(port, host(0, 2, 1));
    const std::string nonce = slow.challenge();
    JoinFields legacy = named("Slow");
    legacy.echo_challenge = false;
    auto r = slow.request(legacy);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->u8(), 0);
    std::vector<std::unique_ptr<Peer>> others;
    for (int i = 0; i < 8; ++i) {
        others.push_back(std::make_unique<Peer>(host(0, 2, 10 + i)));
        others.back()->send_raw(zk::testpeer::datagram(2, {}, named("Other" + std::to_string(i)).encode()), port);
    }
    auto told = slow.await({252, 4}, 3000);
    ASSERT_TRUE(told);
    EXPECT_EQ(told->u8(), 3);
    EXPECT_TRUE(server.wait_for("Slow (127.0.2.1:" + std::to_string(slow.port()) +
                                ") can't join (no map check before the next joiner)"));
    auto again = slow.mapcheck(zk::testkit::map_checksum(map_file()), zk::testkit::nonce_answer(nonce));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->u8(), 3);
    // Silent long after its connection has gone, it is told again.
    std::this_thread::sleep_for(4500ms);
    auto late = slow.mapcheck(zk::testkit::map_checksum(map_file()), zk::testkit::nonce_answer(nonce));
    ASSERT_TRUE(late);
    EXPECT_EQ(late->u8(), 3);

    // A headless client refused by a full server prints why and stops trying.
    ServerProcess full;
    WorkFolder full_dir{true}, client_dir{true};
    full_dir.write("sys/server.cfg", "sv_maxplayers 1\r\n");
    const uint16_t at = full.host(full_dir.path(), "zk_outpost");
    ASSERT_NE(at, 0);
    JoinClient first(at, host(0, 2, 30));
    ASSERT_EQ(first.join(full_dir.file("maps/zk_outpost.map")).code, 0);
    ServerProcess client;
    client.start(client_dir.path(), {"-offline", "-join", "127.0.0.1:" + std::to_string(at)});
    client.close_input();
    ASSERT_TRUE(client.wait_for("Failed to join 127.0.0.1:" + std::to_string(at), 20s));
    EXPECT_TRUE(client.wait_for("Server is full!", 2s));
    client.drain(6s);
    for (const auto& l : client.lines()) EXPECT_EQ(l.find("Server joined"), std::string::npos) << l;
    EXPECT_EQ(std::count_if(client.lines().begin(), client.lines().end(),
                            [](const std::string& l) { return l.find("Connecting to") != std::string::npos; }),
              1);
}

}  // namespace
