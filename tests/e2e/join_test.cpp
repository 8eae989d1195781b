// Joining the real server binary with the test client: the handshake, the
// snapshot in its order, the hooks, and the refusals with their codes and
// console lines.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "net/udp/test_peer.h"
#include "testkit/join_client.h"
#include "testkit/server_process.h"

using zk::testkit::Bytes;
using zk::testkit::JoinClient;
using zk::testkit::JoinFields;
using zk::testkit::ServerProcess;
using zk::testkit::WorkFolder;

namespace {

class Join : public ::testing::Test {
protected:
    void start(const std::string& cfg = "") {
        dir.write("sys/server.cfg", "sv_maxplayers 12\r\nmp_luaserver server.lua\r\n" + cfg);
        dir.write("sys/lua/server.lua",
                  "function c(id) print('connected '..id) end\naddhook('connect', 'c')\n"
                  "function j(id) print('joined '..id) end\naddhook('join', 'j')\n");
        port = server.host(dir.path(), "zk_outpost");
        ASSERT_NE(port, 0);
    }
    std::string map_file() const { return dir.file("maps/zk_outpost.map"); }
    std::string from(const JoinClient& c) const { return "(127.0.0.1:" + std::to_string(c.port()) + ")"; }

    WorkFolder dir{true};
    ServerProcess server;
    uint16_t port = 0;
};

TEST_F(Join, AJoinerReceivesTheWholeGameStateInOrder) {
    start();
    JoinClient a(port);
    auto joined = a.join(map_file());
    ASSERT_EQ(joined.code, 0);
    EXPECT_EQ(joined.id, 1);
    EXPECT_EQ(joined.map, "zk_outpost");
    const auto& s = joined.snapshot;
    EXPECT_EQ(s.text.at("map"), "zk_outpost");
    EXPECT_EQ(s.text.at("end"), "ACK");
    EXPECT_EQ(s.num.at("daylight"), 0);  // the map's own
    EXPECT_EQ(s.section_order, (std::vector<int>{1, 2, 3, 4, 5, 6, 10, 7, 8, 9, 11, 12, 13, 200}));
    EXPECT_EQ(s.chunks.at(1), (std::vector<int>{1, 0}));
    ASSERT_EQ(s.players.size(), 1u);
    EXPECT_EQ(s.players[0].name, "Tester");
    EXPECT_EQ(s.text.at("closing"), "ACK");
    EXPECT_TRUE(server.wait_for("Tester is using IP 127.0.0.1:" + std::to_string(a.port()) +
                                ", no K.O.R.B. ID and no Steam"));
    EXPECT_TRUE(server.wait_for("connected 1"));
    // Every chunked section ends with a count of 0.
    for (const auto& [section, counts] : s.chunks) EXPECT_EQ(counts.back(), 0) << section;
    // The spray request follows the closing section.
    EXPECT_TRUE(a.await({28, 0, 1}));

    // "join" runs once, however often the client repeats its ready step.
    a.ready();
    EXPECT_TRUE(server.wait_for("joined 1"));
    server.drain();
    for (const auto& l : server.lines()) EXPECT_EQ(l.find("joined 1"), l.rfind("joined 1"));
    size_t joins = 0;
    for (const auto& l : server.lines()) joins += l.find("joined 1") != std::string::npos;
    EXPECT_EQ(joins, 1u);

    // A second joiner sees both players; the first hears of him.
    JoinClient b(port);
    JoinFields f;
    f.name = "Second";
    auto second = b.join(map_file(), f);
    ASSERT_EQ(second.code, 0);
    EXPECT_EQ(second.id, 2);
    ASSERT_EQ(second.snapshot.players.size(), 2u);
    EXPECT_EQ(second.snapshot.players[1].name, "Second");
    EXPECT_TRUE(a.await({248}, 3000, true));
}

TEST_F(Join, RefusalsAnswerTheirCodeAndLine) {
    start("sv_password secret\r\nmp_maxclientsip 2\r\n");
    JoinFields good;
    good.password = "secret";

    JoinClient longname(port);
    longname.challenge();
    JoinFields f = good;
    f.name = std::string(26, 'n');
    auto r = longname.request(f);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->u8(), 22);
    EXPECT_TRUE(server.wait_for("JOIN FAILURE: " + f.name + " " + from(longname) +
                                " can't join (illegal name length)"));

    JoinClient nopw(port);
    f = good;
    f.password.clear();
    r = nopw.request(f);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->u8(), 1);
    f.password = "wrong";
    JoinClient wrongpw(port);
    r = wrongpw.request(f);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->u8(), 1);
    EXPECT_TRUE(server.wait_for("can't join (wrong password)"));
    server.drain();
    size_t lines = 0;
    for (const auto& l : server.lines()) lines += l.find("wrong password") != std::string::npos;
    EXPECT_EQ(lines, 1u);  // the empty password printed none

    // A peer's control characters do not reach the console as they are.
    JoinClient oldversion(port);
    f = good;
    f.name = "old\nversion";
    f.version_number = 1017;
    r = oldversion.request(f);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->u8(), 5);
    EXPECT_TRUE(server.wait_for("JOIN FAILURE: old?version " + from(oldversion) + " can't join (wrong game version)"));

    // Two players from one address; the third is one too many.
    JoinClient p1(port), p2(port), p3(port);
    EXPECT_EQ(p1.join(map_file(), good).code, 0);

    // A failed map load removes the player; the others hear of it.
    JoinClient boom(port);
    good.name = "Boom";
    boom.challenge();
    r = boom.request(good);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->u8(), 0);
    const int id = r->u8();
    auto ml = boom.maploaded(":boom", std::nullopt);
    ASSERT_TRUE(ml);
    EXPECT_EQ(ml->u8(), 20);
    EXPECT_TRUE(server.wait_for("can't join (failed to load map: boom)"));
    EXPECT_TRUE(p1.await({253, static_cast<uint8_t>(id), 8}, 3000, true));

    good.name = "Other";
    EXPECT_EQ(p2.join(map_file(), good).code, 0);
    good.name = "Third";
    r = p3.request(good);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->u8(), 23);
    EXPECT_TRUE(server.wait_for("can't join (too many clients with this ip)"));

    // A repeated request on a joined connection.
    r = p1.request(good);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->u8(), 9);

    // The right checksum from a connection without a player: told that no
    // place is kept for it (never a go-ahead that leads nowhere).
    JoinClient stranger(port);
    const std::string nonce = stranger.challenge();
    ASSERT_EQ(nonce.size(), 10u);
    auto m = stranger.mapcheck("", zk::testkit::nonce_answer(nonce));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->u8(), 12);  // map transfer off
    m = stranger.mapcheck(zk::testkit::map_checksum(map_file()), zk::testkit::nonce_answer(nonce));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->u8(), 3);
    auto bad = stranger.mapcheck("x", "wrong");
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->u8(), 10);

    EXPECT_TRUE(server.running());
}

// A script's veto, and the refusals of the map check and the map-loaded
// step, each with its code and console line; with `debug` the challenge and
// the client's platform are told as well.
TEST_F(Join, ScriptVetoMapCheckAndMapLoadedRefusals) {
    dir.write("sys/lua/autorun/veto.lua",
              "function ca(name) if name == 'Vetoed' then return 'go away' end return '' end\n"
              "addhook('connect_attempt', 'ca')\n"
              "function ci(id) print('init '..id) end\naddhook('connect_initplayer', 'ci')\n");
    start("debug 1\r\n");
    JoinClient vetoed(port);
    vetoed.challenge();
    EXPECT_TRUE(server.wait_for("recv join attempt... " + from(vetoed)));
    JoinFields f;
    f.name = "Vetoed";
    auto r = vetoed.request(f);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->u8(), 4);
    EXPECT_EQ(r->sstr(), "go away");
    EXPECT_TRUE(server.wait_for("JOIN FAILURE: Vetoed " + from(vetoed) +
                                " can't join (Lua connect_attempt returned: go away)"));

    const std::string sum = zk::testkit::map_checksum(map_file());
    struct Case {
        const char* name;
        uint8_t joinmode;
        std::string checksum;               // of the map check
        std::optional<std::string> loaded;  // the map-loaded step, after a good map check
        std::optional<std::string> loaded_sum;
        int code;
        std::string reason;
    } cases[] = {
        {"Differs", 0, "x", std::nullopt, std::nullopt, 11, "map differs"},
        {"Unknown", 5, "x", std::nullopt, std::nullopt, 11, "map differs - unknown join mode: 5"},
        {"Wrong", 0, sum, "other", sum, 21, "loaded wrong map: 'other'"},
        {"NoSum", 0, sum, "zk_outpost", std::nullopt, 24, "post load checksum missing"},
        {"BadSum", 0, sum, "zk_outpost", "0000", 24, "post load checksum mismatch"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JoinClient joiner(port);
        const std::string nonce = joiner.challenge();
        f.name = c.name;
        f.joinmode = c.joinmode;
        r = joiner.request(f);
        ASSERT_TRUE(r);
        ASSERT_EQ(r->u8(), 0);
        const int id = r->u8();
        EXPECT_TRUE(server.wait_for(std::string(c.name) + " clientdata: LINUX {}"));
        EXPECT_TRUE(server.wait_for("init " + std::to_string(id)));
        auto m = joiner.mapcheck(c.checksum, zk::testkit::nonce_answer(nonce));
        ASSERT_TRUE(m);
        if (c.loaded) {
            ASSERT_EQ(m->u8(), 0);
            m = joiner.maploaded(*c.loaded, c.loaded_sum);
            ASSERT_TRUE(m);
        }
        EXPECT_EQ(m->u8(), c.code);
        EXPECT_TRUE(server.wait_for("JOIN FAILURE: " + std::string(c.name) + " " + from(joiner) + " can't join (" +
                                    c.reason + ")"));
    }
    EXPECT_TRUE(server.running());
}

// The settings block carries the settings in force, each in its own place.
TEST_F(Join, TheSettingsBlockCarriesTheSettingsInForce) {
    start("sv_name Block Test\r\nmp_roundtime 7\r\nmp_freezetime 3\r\nmp_c4timer 40\r\nsv_fow 2\r\n"
          "sv_specmode 1\r\nmp_respawndelay 4\r\nmp_infammo 1\r\nmp_radar 0\r\nmp_hud 100\r\n"
          "mp_flashlight 0\r\nmp_smokeblock 0\r\nmp_hovertext 9\r\nsv_friendlyfire 1\r\nsv_forcelight 1\r\n"
          "sv_daylighttime 360\r\nmp_recoil 6\r\nmp_hudscale 2\r\nsv_voicechat 2\r\nmp_lagcompensation 3\r\n"
          "mp_lagcompensationdivisor 20\r\nsv_offscreendamage 0\r\nstats_leaderboard 0\r\n");
    JoinClient c(port);
    auto joined = c.join(map_file());
    ASSERT_EQ(joined.code, 0);
    const auto& s = joined.snapshot;
    EXPECT_EQ(s.text.at("server"), "Block Test");
    EXPECT_EQ(s.text.at("end"), "ACK");
    const std::map<std::string, int64_t> expected = {
        {"score_t", 0},      {"score_ct", 0},      {"roundtime", 7},   {"freezetime", 3},  {"c4timer", 40},
        {"bombclock", 0},    {"maxplayers", 12},   {"fow", 2},         {"specmode", 1},    {"gamemode", 0},
        {"respawndelay", 4}, {"infammo", 1},       {"radar", 0},       {"hud", 100},       {"flashlight", 0},
        {"smokeblock", 0},   {"hovertext", 9},     {"friendlyfire", 1}, {"forcelight", 1}, {"daylight", 361},
        {"recoil", 6},       {"hudscale", 2},      {"voicechat", 2},   {"steamos", 0},     {"lagcomp", 3},
        {"hooks", 1},        {"lagcompdiv", 20},   {"offscreendamage", 0}, {"leaderboard", 0}, {"physics", 0},
    };
    for (const auto& [name, value] : expected) EXPECT_EQ(s.num.at(name), value) << name;
    EXPECT_GE(s.num.at("seed"), 1);
    EXPECT_LE(s.num.at("seed"), 99999);
    EXPECT_TRUE(s.bind_keys.empty());
}

TEST_F(Join, TheChallengeOnTheWire) {
    start();
    // As the game's client asks: a session-reset entry in front of step 0.
    zk::testpeer::Peer peer;
    peer.send(port, 2, {{3, 77}}, {252, 0});
    auto ack = peer.recv(3000);
    ASSERT_TRUE(ack);
    EXPECT_EQ(zk::testpeer::datagram(ack->id, ack->sys, ack->body), (Bytes{0x01, 0x00, 0x01, 0x02, 0x00}));
    auto answer = peer.recv(3000);
    ASSERT_TRUE(answer);
    const Bytes raw = zk::testpeer::datagram(answer->id, answer->sys, answer->body);
    ASSERT_EQ(raw.size(), 15u);
    EXPECT_EQ(Bytes(raw.begin(), raw.begin() + 5), (Bytes{0x02, 0x00, 0xFC, 0x00, 0x0A}));
    for (size_t i = 5; i < raw.size(); ++i) EXPECT_TRUE(std::isalnum(raw[i])) << i;
}

TEST_F(Join, NinePlayersFillTwoChunksOfPlayers) {
    start("mp_floodprot 0\r\nmp_maxclientsip 32\r\n");
    // The first one step by step: the accepted answer carries the challenge's nonce.
    JoinClient first(port);
    const std::string nonce = first.challenge();
    JoinFields f;
    f.korbname = std::string(300, 'k');
    f.steamname = std::string(300, 's');
    auto r = first.request(f);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->u8(), 0);
    EXPECT_EQ(r->u8(), 1);
    EXPECT_EQ(r->sstr(), "zk_outpost");
    EXPECT_EQ(r->sstr(), nonce);
    const std::string sum = zk::testkit::map_checksum(map_file());
    auto m = first.mapcheck(sum, zk::testkit::nonce_answer(nonce));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->u8(), 0);
    auto loaded = first.maploaded("zk_outpost", sum);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->u8(), 0);

    std::vector<std::unique_ptr<JoinClient>> others;
    JoinClient::Joined last;
    for (int i = 2; i <= 9; ++i) {
        others.push_back(std::make_unique<JoinClient>(port));
        f = JoinFields();
        f.name = "Player" + std::to_string(i);
        last = others.back()->join(map_file(), f);
        ASSERT_EQ(last.code, 0) << i;
    }
    EXPECT_EQ(last.snapshot.chunks.at(1), (std::vector<int>{8, 1, 0}));
    ASSERT_EQ(last.snapshot.players.size(), 9u);
    // Account and platform names longer than any later message carries arrive cut.
    EXPECT_EQ(last.snapshot.players[0].korbname, std::string(255, 'k'));
    EXPECT_EQ(last.snapshot.players[0].steamname, std::string(255, 's'));
}

// After the spray request: the server information, a line of 300 characters cut to 255.
TEST_F(Join, TheServerInformationFollowsTheSnapshot) {
    dir.write("sys/serverinfo.txt", "Welcome\n" + std::string(300, 'x') + "\n");
    start();
    JoinClient c(port);
    ASSERT_EQ(c.join(map_file()).code, 0);
    ASSERT_TRUE(c.await({28, 0, 1}));
    auto in = c.await({240, 0, 50});
    ASSERT_TRUE(in);
    EXPECT_EQ(in->wide(), u"1");
    // The lines follow, each [240][0][51] with a wide text, sharing packets.
    std::vector<std::u16string> lines;
    std::optional<std::u16string> end;
    while (!end) {
        if (in->left() == 0) {
            auto body = c.next(3000);
            ASSERT_TRUE(body);
            in = zk::testkit::Reader(*body);
        }
        while (!end && in->left() >= 3) {
            ASSERT_EQ(in->u8(), 240);
            ASSERT_EQ(in->u8(), 0);
            const int kind = in->u8();
            if (kind == 50) end = in->wide();
            else if (kind == 51) lines.push_back(in->wide());
            else FAIL() << kind;
        }
    }
    EXPECT_EQ(*end, u"2");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], u"Welcome");
    EXPECT_EQ(lines[1], std::u16string(255, u'x'));
}

TEST_F(Join, ABannedAddressIsRefusedWithTheBansReason) {
    dir.write("sys/bans.lst", "banip\t\t127.0.0.*\n");
    start();
    JoinClient banned(port);
    JoinFields f;
    f.name = "Banned";
    auto r = banned.request(f);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->u8(), 4);
    EXPECT_EQ(r->sstr(), "");
    EXPECT_TRUE(server.wait_for("JOIN FAILURE: Banned " + from(banned) + " can't join (banned: reason unknown)"));
}

}  // namespace
