// The messages strangers and players send besides the game: server-browser
// queries, LAN discovery, pings and clock pings, the ping list, player joins
// and remote control, each handled in process with a manual clock.
#include <gtest/gtest.h>

#include <algorithm>

#include "client/menus/windows.h"
#include "console/con.h"
#include "console/parse.h"
#include "console/settings.h"
#include "core/constants.h"
#include "core/frameclock.h"
#include "core/state.h"
#include "core/transfer.h"
#include "game/player.h"
#include "lua/hooks.h"
#include "lua/lua_host.h"
#include "net/browser.h"
#include "net/crypt.h"
#include "net/floodguard.h"
#include "net/net.h"
#include "net/rcon.h"
#include "net/udp/transport_fixture.h"
#include "testkit/scratch.h"

namespace zk::testpeer {
namespace {

Bytes sstr(const String& s) {
    Bytes b{static_cast<uint8_t>(s.size())};
    for (char16_t c : s) b.push_back(static_cast<uint8_t>(c));
    return b;
}
Bytes lstr(const String& s) {
    Bytes b{static_cast<uint8_t>(s.size() & 0xFF), static_cast<uint8_t>(s.size() >> 8)};
    for (char16_t c : s) b.push_back(static_cast<uint8_t>(c));
    return b;
}
Bytes i32(int32_t v) {
    auto u = static_cast<uint32_t>(v);
    return {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
            static_cast<uint8_t>(u >> 24)};
}
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
bool holds(const Bytes& hay, const Bytes& needle) {
    return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}
size_t count_of(const Bytes& hay, const Bytes& needle) {
    size_t n = 0;
    for (auto it = hay.begin(); (it = std::search(it, hay.end(), needle.begin(), needle.end())) != hay.end(); ++it) ++n;
    return n;
}

class netQueries : public TransportFixture {
protected:
    void SetUp() override {
        TransportFixture::SetUp();
        Tpl::list.clear();
        Tfloodguard::freeall();
        Tfloodvio::freeall();
        Tnamedguard::freeall();
        Tsendledger::freeall();
        Trconfail::freeall();
        TSimpleProt::freeall();
        e_server = 1;
        e_state_set = 2;
        millisecs_start = 0;
        ms = 100000;
        // The peer has sent enough for its answers (the transport's ledger
        // is not attached here).
        Tsendledger::received(kLoopback, 1 << 20);
        sec_over = 0;
        set_sv_floodprot = 1;
        set_debug = 0;
        set_debuglog = 0;
        set_silent = 0;
        set_sv_rcon = {u"", u""};
        set_sv_password = {u"", u""};
        set_sv_rconusers.clear();
        set_sv_maxrconfails = 5;
        set_sv_localrconoutput = 1;
        set_sv_pinglimit = 0;
        set_sv_anticlock = 0;
        korb_ip = 0;
    }
    void TearDown() override {
        Tpl::list.clear();
        e_server = 0;
        e_state_set = 0;
        e_server_ip = 0;
        e_server_port = 0;
        set_silent = 1;
        p_rconmode = 0;
        // A command of a test may have set a join password; the tests after
        // it in the same program join without one.
        set_sv_password = {u"", u""};
        lua_reset();
        TransportFixture::TearDown();
    }

    // One unreliable datagram from the address, dispatched at once.
    void inject(int32_t ip, uint16_t from, const Bytes& body) {
        Bytes d = datagram(1, {}, body);
        Fudp_receive(d.data(), static_cast<int>(d.size()), ip, from);
        game_net_process();
    }
    void inject(const Bytes& body) { inject(kLoopback, peer.port(), body); }
    // What waits unsent for the address, all packets together.
    Bytes written(int32_t ip, uint16_t to) {
        Bytes all;
        if (auto c = Tudp_con::get(ip, to, 0))
            for (const auto& p : c->out)
                if (p->hasd && p->done == 0) all.insert(all.end(), p->d.begin(), p->d.end());
        return all;
    }
    Bytes written() { return written(kLoopback, peer.port()); }
    void forget_written() {
        for (const auto& c : Tudp_con::list) c->out.clear(), c->lp.reset();
    }
    std::shared_ptr<Tpl> joined(int id, const String& name) {
        auto p = Tpl::add(0, id);
        p->name = name;
        p->ip = kLoopback;
        p->port = peer.port();
        p->con = con_of(peer);
        p->net_mode = 1;
        return p;
    }
    std::string out(const std::function<void()>& f) { return testkit::capture_stdout(f); }
};

TEST_F(netQueries, ListPingIsEchoedUpToThirtyInTenSeconds) {
    inject({250, 0x78, 0x56, 0x34, 0x12});
    auto d = peer.recv();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->id, 1);
    EXPECT_EQ(d->body, (Bytes{250, 0x78, 0x56, 0x34, 0x12}));
    for (int i = 0; i < 30; ++i) inject({250, 1, 2, 3, 4});
    EXPECT_EQ(peer.drain().size(), 29u);
    // Too short: the rest of the datagram goes too.
    inject({250, 1, 2, 250, 1, 2, 3, 4});
    EXPECT_FALSE(peer.recv(50));
}

TEST_F(netQueries, InformationAnswerCarriesFlagsAndGameMode) {
    set_sv_password[1] = u"pw";
    set_sv_fow[1] = 1;
    set_sv_gamemode[1] = 2;
    set_sv_name[1] = u"srv";
    set_sv_map[1] = u"de_x";
    set_sv_maxplayers[1] = 12;
    lua_reset();
    lua_pcmd(u"function f() end addhook('join', 'f')", 0, 0);
    auto bot = Tpl::add(0, 4);
    bot->bot = 1;
    inject({251, 1});
    EXPECT_EQ(written(), cat({{251, 1, 101}, sstr(u"srv"), sstr(u"de_x"), {1, 12, 2, 1, 0}}));
    forget_written();
    set_sv_gamemode[1] = 0;
    ms += 1000;
    inject({251, 2, 0xFA, 0x03});  // the LAN marker 1018
    EXPECT_EQ(written(), cat({{251, 2, 1 + 4 + 16 + 64}, sstr(u"srv"), sstr(u"de_x"), {1, 12, 1, 0}}));
    forget_written();
    for (uint8_t mode : {0, 6}) {
        inject({251, mode, 250, 1, 2, 3, 4});
        EXPECT_TRUE(written().empty());
        EXPECT_FALSE(peer.recv(20));
    }
    set_sv_password[1].clear();
    set_sv_fow[1] = 0;

    // The other flags and the more-flags byte.
    lua_reset();
    const int offscreen = set_sv_offscreendamage[1];
    set_sv_korbonly[1] = 1;
    set_sv_ff[1] = 1;
    set_sv_forcelight[1] = 1;
    set_sv_recoil[1] = 1;
    set_sv_offscreendamage[1] = 1;
    e_server_files = {u"gfx/a.bmp"};
    ms += 1000;
    inject({251, 1});
    EXPECT_EQ(written(), cat({{251, 1, 2 + 8 + 128}, sstr(u"srv"), sstr(u"de_x"), {1, 12, 1, 1 + 2 + 4}}));
    forget_written();
    set_sv_korbonly[1] = 0;
    set_sv_ff[1] = 0;
    set_sv_forcelight[1] = 0;
    set_sv_recoil[1] = 0;
    set_sv_offscreendamage[1] = offscreen;
    e_server_files.clear();

    // The detailed player list: id, name, team, score and deaths of each.
    bot->name = u"Bot";
    bot->team = 2;
    bot->score = 7;
    bot->deaths = -1;
    inject({251, 5});
    EXPECT_EQ(written(), cat({{251, 5, 1, 4}, sstr(u"Bot"), {2}, i32(7), i32(-1)}));
}

TEST_F(netQueries, InformationGuardsPerAddressAndPerSecond) {
    // Six requests 400 ms apart from one address: four answers.
    for (int i = 0; i < 6; ++i) {
        inject({251, 1});
        ms += 400;
    }
    EXPECT_EQ(count_of(written(), {251, 1}), 4u);
    // From 41 addresses within one second the 41st gets nothing.
    TSimpleProt::UpdateSec();
    for (int32_t n = 1; n <= 41; ++n) {
        Tsendledger::received(kLoopback + 0x100 + n, 4);
        inject(kLoopback + 0x100 + n, 5000, {251, 3});
    }
    EXPECT_EQ(written(kLoopback + 0x100 + 40, 5000), (Bytes{251, 3}));
    EXPECT_TRUE(written(kLoopback + 0x100 + 41, 5000).empty());
    EXPECT_EQ(out([] { TSimpleProt::UpdateSec(); }),
              "Info req. limit (40) exceeded (41 reqs). Some requests were ignored. Caused by many players or "
              "attack.\n");
}

// Sixty requests a second from addresses that asked before take at most 30 of
// the second's 40 answers: a browser asking for the first time after them is
// answered, whatever the moment of the second.
TEST_F(netQueries, BrowsersAtNewAddressesAreAnsweredUnderAFlood) {
    auto flooder = [](int n) { return kLoopback + 0x10000 + n; };
    for (int n = 0; n < 60; ++n) {
        Tsendledger::received(flooder(n), 1 << 12);
        inject(flooder(n), 5000, {251, 1});
    }
    for (int second = 0; second < 3; ++second) {
        ms += 1000;
        out([] { TSimpleProt::UpdateSec(); });
        forget_written();
        for (int n = 0; n < 60; ++n) inject(flooder(n), 5000, {251, 1});
        const int32_t browser = kLoopback + 0x20000 + second;
        Tsendledger::received(browser, 1 << 12);
        inject(browser, 6000, {251, 1});
        EXPECT_EQ(count_of(written(browser, 6000), {251, 1}), 1u) << second;
        int flood_answers = 0;
        for (int n = 0; n < 60; ++n) flood_answers += written(flooder(n), 5000).empty() ? 0 : 1;
        EXPECT_EQ(flood_answers, 30) << second;
    }
}

TEST_F(netQueries, PlayerListsAndTheLedgerOfAFloodingAddress) {
    set_sv_floodprot = 0;
    for (int id = 1; id <= 32; ++id) {
        auto p = Tpl::add(0, id);
        p->name = String(25, u'a' + (id % 26));
        p->team = 1;
        p->score = id;
    }
    inject({251, 4});
    Bytes names = written();
    ASSERT_EQ(names.size(), 3u + 32u * 26u);
    EXPECT_EQ(Bytes(names.begin(), names.begin() + 3), (Bytes{251, 4, 32}));
    forget_written();
    // An address that sent nothing but its requests (4 bytes each, every
    // 1.6 s, past the named guard's quiet period) earns no detailed list of
    // about 1157 bytes beyond the browser allowance: one list every 4 s
    // (at 1.6, 6.4, 11.2 and 16 s); the others are not even written.
    Tsendledger::freeall();
    int answers = 0;
    for (int i = 0; i < 12; ++i) {
        ms += 1600;
        Tsendledger::received(kLoopback, 4);
        inject({251, 5});
        if (!written().empty()) {
            ++answers;
            // The transport spends the credit as the answer leaves.
            EXPECT_TRUE(Tsendledger::allow(kLoopback, static_cast<int64_t>(written().size()) + 2));
        }
        forget_written();
    }
    EXPECT_EQ(answers, 4);
}

TEST_F(netQueries, AnswersToPassingPeersLeaveBeforeTheirConnectionGoes) {
    inject({251, 3});
    ASSERT_EQ(written(), (Bytes{251, 3}));
    game_net_connection_timeouts();
    EXPECT_FALSE(Tudp_con::get(kLoopback, peer.port(), 0));
    auto d = peer.recv();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->body, (Bytes{251, 3}));
}

TEST_F(netQueries, LanBroadcastAddressAndRequest) {
    EXPECT_EQ(lan_broadcast_address({u"192.168.1.23", u"10.0.0.1"}), u"192.168.1.255");
    EXPECT_EQ(lan_broadcast_address({u"127.0.0.1"}), u"255.255.255.255");
    EXPECT_EQ(lan_broadcast_address({}), u"255.255.255.255");
    EXPECT_EQ(lan_broadcast_address({u"host"}), u"255.255.255.255");
    // The request is written but never sent here: no update runs.
    lan_host_addresses = [] { return std::vector<String>{u"192.168.1.23"}; };
    e_server = 0;
    sec_over = 1;
    korb_lanserverlist_mode = 0;
    korb_lanserverlist_update = 1;
    // Every connection starts its numbering again under the broadcast's session.
    auto known = con_of(peer);
    known->in_id = known->out_id = 40;
    lan_findservers();
    lan_host_addresses = nullptr;
    sec_over = 0;
    EXPECT_EQ(korb_lanserverlist_update, 5);
    Bytes req = written(int32_t(0xC0A801FF), 36963);
    ASSERT_EQ(req.size(), 7u);
    EXPECT_EQ(req[0], 3);
    EXPECT_EQ(Bytes(req.begin() + 3, req.end()), (Bytes{251, 2, 0xFA, 0x03}));
    EXPECT_EQ(known->sessionid, req[1] | (req[2] << 8));
    EXPECT_EQ(known->in_id, 2);
    EXPECT_EQ(known->out_id, 2);
}

TEST_F(netQueries, PingsMeasureAndLimit) {
    auto p = joined(3, u"Slow");
    joined(5, u"Other")->port = 1;  // another player on another port
    clock.now = 200000;
    inject(cat({{249}, i32(200000 - 150)}));
    EXPECT_EQ(p->ping, 150);
    inject(cat({{249}, i32(200000 + 50)}));  // from the future: no change
    EXPECT_EQ(p->ping, 150);
    inject(cat({{249}, i32(INT32_MIN)}));    // no overflow, no change
    EXPECT_EQ(p->ping, 150);

    set_sv_pinglimit = 200;
    for (int i = 0; i < 9; ++i) inject(cat({{249}, i32(200000 - 250)}));
    EXPECT_TRUE(Tpl::get(3));
    const std::string told = out([&] { inject(cat({{249}, i32(200000 - 250)})); });
    EXPECT_FALSE(Tpl::get(3));
    EXPECT_TRUE(holds(written(), {253, 3, 10}));
    // Everyone is told why, as a server message (wide text to the clients).
    const String notice = u"Slow has been kicked. Ping too high (250).";
    EXPECT_NE(told.find(to_utf8(notice)), std::string::npos) << told;
    Bytes wide;
    for (char16_t ch : notice) wide.insert(wide.end(), {static_cast<uint8_t>(ch), 0});
    EXPECT_TRUE(holds(written(), wide));

    // Over-limit answers that alternate with good ones, and a bot's, never remove the player.
    struct Case {
        const char* name;
        bool bot;
        bool alternate;
    } cases[] = {{"alternating answers", false, true}, {"a bot", true, false}};
    for (const auto& c : cases) {
        auto q = joined(4, u"Q");
        q->bot = c.bot ? 1 : 0;
        for (int i = 0; i < 30; ++i) inject(cat({{249}, i32(200000 - (c.alternate && i % 2 ? 100 : 250))}));
        EXPECT_TRUE(Tpl::get(4)) << c.name;
        Tpl::list.clear();
    }
}

TEST_F(netQueries, RunawayClockIsKickedAtTheFourthAnswer) {
    auto p = joined(2, u"Fast");
    set_sv_anticlock = 3;
    clock.now = 50000;
    int32_t client = 1000;
    for (int answer = 1; answer <= 3; ++answer) {
        inject(cat({{229}, i32(50000 - 20), i32(client)}));
        client += 3000;  // 1.5 times the server's two seconds
    }
    EXPECT_TRUE(Tpl::get(2));
    EXPECT_EQ(p->clock_highRatio, 2);
    inject(cat({{229}, i32(50000 - 20), i32(client)}));
    EXPECT_FALSE(Tpl::get(2));
    EXPECT_TRUE(holds(written(), cat({{253, 2, 16}, sstr(u"Speedhack Detected")})));
}

TEST_F(netQueries, ClientAnswersAndStoresOnlyFromItsServer) {
    e_server = 0;
    e_state_set = 1;
    e_server_ip = kLoopback;
    e_server_port = peer.port();
    Tpl::add(0, 4);
    inject(cat({{247, 2, 9, 16, 0, 8, 0}, {4, 0x2C, 0x01}, {7, 0xFE, 0xFF}}));
    EXPECT_EQ(Tpl::get(4)->ping, 300);
    EXPECT_EQ(e_server_ticks, 9);
    EXPECT_EQ(e_server_traffic_up, 128);
    inject(cat({{248, 6}, sstr(u"Neo"), sstr(u"logo.bmp"), i32(77)}));
    ASSERT_TRUE(Tpl::get(6));
    EXPECT_EQ(Tpl::get(6)->korbid, 77);
    EXPECT_EQ(Tpl::get(6)->korbname, u"");
    inject(cat({{249}, i32(1234)}));
    auto d = peer.recv();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->body, cat({{249}, i32(1234)}));
    // The clock ping's answer carries the client's own clock as well.
    inject(cat({{229}, i32(1234)}));
    d = peer.recv();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->body, cat({{229}, i32(1234), i32(MilliSecs())}));
    // Another sender is refused; an id beyond 32 is malformed.
    inject(kLoopback, 1, cat({{248, 8}, sstr(u"X"), sstr(u"y")}));
    inject(cat({{248, 40}, sstr(u"X"), sstr(u"y")}));
    EXPECT_FALSE(Tpl::get(8));
    EXPECT_FALSE(Tpl::get(40));
}

TEST_F(netQueries, RemoteControlDisabledAndRunningCommands) {
    const String from = u"127.0.0.1:" + str(int32_t(peer.port()));
    std::string lines = out([&] { inject(cat({{242}, sstr(u"x"), lstr(u"status\nforged")})); });
    EXPECT_EQ(lines, "WARNING: Failed RCon attempt from " + to_utf8(from) + ", rcon disabled (cmd: status?forged)\n");
    EXPECT_EQ(written(), cat({{242}, sstr(u"2"), {0, 0}}));
    forget_written();

    set_sv_rcon[1] = u"s3";
    lines = out([&] { inject(cat({{242}, sstr(u" s3 "), lstr(u"zzz")})); });
    EXPECT_EQ(lines.substr(0, lines.find('\n')), "Parse RCon ext. (" + to_utf8(from) + "): zzz");
    Bytes back = written();
    ASSERT_GE(back.size(), 5u);
    EXPECT_EQ(Bytes(back.begin(), back.begin() + 3), (Bytes{240, 0, 3}));
    forget_written();

    // A long output line arrives as its first 400 characters.
    out([&] { inject(cat({{242}, sstr(u"s3"), lstr(u"echo " + String(450, u'x'))})); });
    back = written();
    ASSERT_GE(back.size(), 5u);
    EXPECT_EQ(back[3] | (back[4] << 8), 400);
}

TEST_F(netQueries, RemoteControlLockout) {
    set_sv_rcon[1] = u"s3";
    std::string lines = out([&] {
        for (int i = 0; i < 5; ++i) inject(cat({{242}, sstr(u"bad"), lstr(u"status")}));
    });
    EXPECT_EQ(count_of(written(), cat({{242}, sstr(u"4")})), 5u);
    forget_written();
    lines = out([&] { inject(cat({{242}, sstr(u"s3"), lstr(u"status")})); });
    EXPECT_EQ(written(), cat({{242}, sstr(u"3"), {0, 0}}));
    EXPECT_EQ(lines,
              "WARNING: Too many failed RCon attempts (5) from 127.0.0.1!\n"
              "WARNING: All following RCon attempts from 127.0.0.1 will be ignored (mp_maxrconfails)\n");
    EXPECT_EQ(out([&] { inject(cat({{242}, sstr(u"s3"), lstr(u"status")})); }), "");
    // Forged addresses cannot push the refused one out of a full list.
    for (int32_t ip = 1; ip <= 5000; ++ip) Trconfail::addfail(ip);
    EXPECT_EQ(Trconfail::size(), 4096u);
    EXPECT_GE(Trconfail::attempts(kLoopback), 5);
    zk::parse(u"mp_maxrconfails 0");
    EXPECT_EQ(Trconfail::size(), 0u);
}

// A lockout ends: the right password works again once it has run out, and
// each further lockout of the address lasts twice as long.
TEST_F(netQueries, RemoteControlLockoutExpiresWithGrowingBackOff) {
    set_sv_rcon[1] = u"s3";
    auto attempt = [&](const String& pw) {
        forget_written();
        Tsendledger::received(kLoopback, 20);
        out([&] { inject(cat({{242}, sstr(pw), lstr(u"echo ok")})); });
        const Bytes back = written();
        return back.size() >= 3 && back[0] == 242 ? std::string(1, static_cast<char>(back[2])) : std::string("run");
    };
    for (int i = 0; i < 5; ++i) EXPECT_EQ(attempt(u"bad"), "4");
    EXPECT_EQ(attempt(u"s3"), "3");
    ms += constants::kRconLockoutMs - 1000;
    EXPECT_EQ(attempt(u"s3"), "3");  // still running
    ms += 1001;
    EXPECT_EQ(attempt(u"bad"), "4");  // over: counting starts again
    for (int i = 0; i < 4; ++i) EXPECT_EQ(attempt(u"bad"), "4");
    EXPECT_EQ(attempt(u"s3"), "3");
    ms += 2 * constants::kRconLockoutMs - 1000;
    EXPECT_EQ(attempt(u"s3"), "3");  // the second lasts twice as long
    ms += 1001;
    // Then the right password runs the command and the address is forgotten.
    EXPECT_EQ(attempt(u"s3"), "run");
    EXPECT_EQ(Trconfail::attempts(kLoopback), 0);
}

// Passwords set or tried by remote control never reach the log in clear.
TEST_F(netQueries, PasswordsInRemoteCommandsAreMaskedInTheLog) {
    const std::string mask = to_utf8(String(constants::kSecretMask));
    struct Case {
        const char16_t* command;
        std::string shown;
    } cases[] = {
        {u"sv_rcon \"NewPw\"", "sv_rcon " + mask},
        {u"sv_password JoinPw; say hi", "sv_password " + mask + "; say hi"},
        {u"SV_PASSWORD \"a;b\";say x", "SV_PASSWORD " + mask + ";say x"},
        {u"rcon_password x", "rcon_password " + mask},
        {u"sv_password", "sv_password"},
        {u"echo sv_rcon", "echo sv_rcon"},
        {u"sv_name sv_rcon", "sv_name sv_rcon"},
    };
    for (const auto& c : cases) EXPECT_EQ(to_utf8(rcon_masked(c.command)), c.shown) << to_utf8(String(c.command));

    set_sv_rcon[1] = u"s3";
    const std::string from = "127.0.0.1:" + std::to_string(peer.port());
    std::string lines = out([&] { inject(cat({{242}, sstr(u"s3"), lstr(u"sv_password Hidden1")})); });
    EXPECT_EQ(lines.substr(0, lines.find('\n')), "Parse RCon ext. (" + from + "): sv_password " + mask);
    lines = out([&] { inject(cat({{242}, sstr(u"typo"), lstr(u"sv_rcon Hidden2")})); });
    EXPECT_EQ(lines, "WARNING: Failed RCon attempt from " + from + ", wrong PW (cmd: sv_rcon " + mask + ")\n");
    EXPECT_EQ(set_sv_password[1], u"Hidden1");
}

TEST_F(netQueries, RconHookTakesOverTheCommand) {
    set_sv_rcon[1] = u"s3";
    lua_reset();
    lua_pcmd(u"function h(cmd, id, ip, port) print('hook ' .. cmd .. ' ' .. id .. ' ' .. ip) return 1 end "
             u"addhook('rcon', 'h')",
             0, 0);
    std::string lines = out([&] { inject(cat({{242}, sstr(u"s3"), lstr(u"echo hidden")})); });
    EXPECT_EQ(lines.find("\nhidden\n"), std::string::npos);  // not run
    EXPECT_NE(lines.find("hook echo hidden 0 127.0.0.1"), std::string::npos);
    // The hook's own output goes back to the sender.
    EXPECT_TRUE(holds(written(), {240, 0, 3}));
}

TEST_F(netQueries, PlayersCipheredCommandsPasswordCheckAndAccessList) {
    auto p = joined(1, u"Admin");
    p->steamid = 76561198000000001;
    set_sv_rcon[1] = u"s3";
    const String pk(constants::kRconPasswordKey), ck(constants::kRconCommandKey);
    // 241: wrong password answers "1", hidden.
    out([&] { inject(cat({{241}, sstr(korb_crypt(u"no", pk, 0)), lstr(korb_crypt(u"status", ck, 0))})); });
    EXPECT_TRUE(holds(written(), cat({{241}, sstr(korb_crypt(u"1", pk, 0))})));
    forget_written();
    // 236: exact comparison.
    inject(cat({{236}, sstr(korb_crypt(u" s3 ", pk, 0))}));
    EXPECT_TRUE(holds(written(), cat({{236}, sstr(korb_crypt(u" s3 ", pk, 0)), {0}})));
    EXPECT_EQ(p->validrconpw, 0);
    inject(cat({{236}, sstr(korb_crypt(u"s3", pk, 0))}));
    EXPECT_TRUE(holds(written(), cat({{236}, sstr(korb_crypt(u"s3", pk, 0)), {1}})));
    EXPECT_EQ(p->validrconpw, 1);
    forget_written();
    // The keys are settings: both ends change them together.
    zk::parse(u"rcon_pwkey other");
    inject(cat({{236}, sstr(korb_crypt(u"s3", u"other", 0))}));
    EXPECT_TRUE(holds(written(), cat({{236}, sstr(korb_crypt(u"s3", u"other", 0)), {1}})));
    set_rcon_pwkey = pk;
    forget_written();

    set_sv_rconusers = u"s76561198000000001, 77";
    EXPECT_EQ(rcon_hasAccess(*p), 1);
    p->steamid = 5;
    EXPECT_EQ(rcon_hasAccess(*p), 0);
    p->korbid = 77;
    EXPECT_EQ(rcon_hasAccess(*p), 1);
    // A 242 sender who is no player of the game is answered "5".
    std::string lines = out([&] { inject(kLoopback, 7, cat({{242}, sstr(u"s3"), lstr(u"status")})); });
    EXPECT_EQ(written(kLoopback, 7), cat({{242}, sstr(u"5"), {0, 0}}));
    EXPECT_EQ(lines, "WARNING: Failed RCon attempt from 127.0.0.1:7, no permission (cmd: status)\n");
}

TEST_F(netQueries, ClientReadsRemotePlayerListsAndAnswers) {
    e_server = 0;
    auto p = Tpl::add(0, 5);
    Tconhandleremote::handle(u"----- List of Players -----");
    Tconhandleremote::handle(u"\u00A9255025000# 5, Ann, IP 1.2.3.4:5000, KORB #77, T");
    EXPECT_EQ(p->ip, 0x01020304);
    EXPECT_EQ(p->port, 5000);
    EXPECT_EQ(p->korbid, 77);
    Tconhandleremote::handle(u"\u00A9255025000# 5, Ann, IP nowhere, KORB #78, T");
    EXPECT_EQ(p->ip, 0x01020304);
    EXPECT_EQ(p->korbid, 78);
    Tconhandleremote::handle(u"something else");
    EXPECT_EQ(Tconhandleremote::mode, 0);

    // Each answer code has its message; any other code shows the text that came with it.
    struct Answer {
        const char16_t* code;
        const char16_t* text;
        std::string shown;
    } answers[] = {
        {u"1", u"", "RCon: Wrong RCon password. Use rcon_password to change it.\n"},
        {u"2", u"", "RCon: Server does not allow remote control (no RCon password set).\n"},
        {u"3", u"", "RCon: Too many remote control attempts with wrong password!\n"},
        {u"4", u"", "RCon: Wrong rcon password.\n"},
        {u"5", u"", "RCon: Only certain K.O.R.B./Steam users are allowed to use RCon on this server.\n"},
        {u"x", u"hello", "hello\n"},
        {u"x", u"", ""},
    };
    for (const auto& a : answers) EXPECT_EQ(out([&] { game_rcon(a.code, a.text, 1); }), a.shown) << to_utf8(a.code);

    // The server's verdict on the current password; one for another password is old news.
    e_server_ip = kLoopback;
    e_server_port = peer.port();
    set_rcon_pw = u"pw";
    set_debug = 1;
    const String pk(constants::kRconPasswordKey);
    EXPECT_EQ(out([&] { inject(cat({{236}, sstr(korb_crypt(u"pw", pk, 0)), {1}})); }), "rcon pw is correct\n");
    EXPECT_EQ(set_rcon_authstate, 1);
    EXPECT_EQ(out([&] { inject(cat({{236}, sstr(korb_crypt(u"old", pk, 0)), {0}})); }), "");
    EXPECT_EQ(set_rcon_authstate, 1);
    EXPECT_EQ(out([&] { inject(cat({{236}, sstr(korb_crypt(u"pw", pk, 0)), {0}})); }), "rcon pw is wrong\n");
    EXPECT_EQ(set_rcon_authstate, 0);
    set_debug = 0;
    set_rcon_pw.clear();
    men_w_rc = Tgui_win::Create(u"", 215, 20, 380, 380);
    men_w_rc_console = Tgui_tb::Create(men_w_rc, 16, 132, 348, 232);
    men_w_rc->visible = 1;
    game_rconsend(u"127.0.0.1:0", u"pw", u"status");
    game_rconsend(u"127.0.0.1:x", u"pw", u"status");
    game_rconsend(u"127.0.0.1:5", u"", u"status");
    game_rconsend(u"127.0.0.1:5", u"pw", u"");
    // A command goes out at once in plain text, and the window notes it.
    game_rconsend(u"127.0.0.1:" + str(int32_t(peer.port())), u"pw", u"status");
    auto sent = peer.recv();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->body, cat({{242}, sstr(u"pw"), lstr(u"status")}));
    EXPECT_EQ(men_w_rc_svip, kLoopback);
    EXPECT_EQ(men_w_rc_svport, peer.port());
    men_w_rc->visible = 0;
    game_rconsend(u"127.0.0.1:5", u"", u"status");
    EXPECT_EQ(men_w_rc_console->lines, (std::vector<String>{u"\u00A9255000000ERROR: Invalid server address!",
                                                     u"\u00A9255000000ERROR: Invalid server address!",
                                                     u"\u00A9255000000ERROR: You have to enter a password!",
                                                     u"\u00A9255000000ERROR: You have to enter a command!",
                                                     u"\u00A9075075075> status"}));
}

// Failures count per address, whatever the port; the count is told at 5, 10,
// 50 and so on, also with the lockout switched off.
// Requests that anyone can send in an address's name, each flooded from
// other ports of a browser's address: they cost that address answers, but
// never put it on the ignore list, which would also shut out its joins.
TEST_F(netQueries, FloodsThatProveNoAddressNeverIgnoreIt) {
    constexpr int32_t kVictim = 0x7F001E01;  // 127.0.30.1
    struct Case {
        const char* what;
        Bytes body;
    } cases[] = {
        {"server information", {251, 1, 0, 0}},
        {"more information", {251, 3}},
        {"player list", {251, 4}},
        {"list ping", {250, 1, 2, 3, 4}},
        {"join challenge", {252, 0}},
        {"remote command in plain text", cat({{242}, sstr(u"guess"), lstr(u"status")})},
    };
    for (const auto& c : cases) {
        Tfloodguard::freeall();
        Tnamedguard::freeall();
        for (int i = 0; i < 200; ++i) inject(kVictim, static_cast<uint16_t>(40000 + i % 20), c.body);
        EXPECT_EQ(Tfloodvio::count(kVictim), 0) << c.what;
        EXPECT_EQ(Tudp_ignore::isIgnored(kVictim, 0), 0) << c.what;
    }
}

TEST_F(netQueries, RemoteControlFailuresCountPerAddress) {
    set_sv_rcon[1] = u"s3";
    set_sv_maxrconfails = 0;
    out([&] {
        inject(cat({{242}, sstr(u"bad"), lstr(u"status")}));
        inject(kLoopback, 7, cat({{242}, sstr(u"bad"), lstr(u"status")}));
    });
    EXPECT_EQ(Trconfail::attempts(kLoopback), 2);
    std::string lines = out([] {
        for (int i = 0; i < 48; ++i) Trconfail::addfail(kLoopback);
    });
    EXPECT_EQ(lines,
              "WARNING: 5 failed RCon attempts from 127.0.0.1 (maybe a brutefore attack)\n"
              "WARNING: 10 failed RCon attempts from 127.0.0.1 (maybe a brutefore attack)\n"
              "WARNING: 50 failed RCon attempts from 127.0.0.1 (maybe a brutefore attack)\n");
    // Blanks only: remote control is off.
    set_sv_rcon[1] = u"   ";
    forget_written();
    out([&] { inject(cat({{242}, sstr(u"   "), lstr(u"status")})); });
    EXPECT_EQ(written(), cat({{242}, sstr(u"2"), {0, 0}}));
}

}  // namespace
}  // namespace zk::testpeer
