// The client's half of the join against a scripted server: datagrams from
// the joined server are fed to the transport's receive path, and what the
// client answers is read from its connection's outgoing packets.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "client/menus/menus.h"
#include "client/menus/screens.h"
#include "client/menus/windows.h"
#include "console/parse.h"
#include "console/settings.h"
#include "core/constants.h"
#include "core/language.h"
#include "core/media.h"
#include "core/mods.h"
#include "core/state.h"
#include "game/game.h"
#include "game/player.h"
#include "net/join.h"
#include "net/net.h"
#include "net/restable.h"
#include "net/server_start.h"
#include "net/udp/udp.h"
#include "objects/item.h"
#include "objects/projectile.h"
#include "objects/dynobject.h"
#include "objects/image.h"
#include "objects/weapons.h"
#include "physics/world/smartphysics.h"
#include "testkit/join_client.h"
#include "testkit/physics_reset.h"
#include "testkit/scratch.h"
#include "testkit/server_process.h"
#include "world/mapcycle.h"
#include "world/mapfile.h"
#include "world/tiles.h"

namespace zk {
namespace {

using testkit::Bytes;
using testkit::Reader;
using testkit::Writer;

constexpr int32_t kLocal = 0x7F000001;
constexpr uint16_t kServer = 40123;

class ClientJoin : public ::testing::Test {
protected:
    void SetUp() override {
        static const bool tables = [] {
            weapons_setup();
            do_setup();
            return true;
        }();
        (void)tables;
        language_load(u"EN-English");
        Tudp_con::list.clear();
        e_server_ip = kLocal;
        e_server_port = kServer;
        e_server_joinmode = 0;
        e_server_pw.clear();
        set_playername = u"Player";
        set_debug = 1;
        clear();
        men_w_l_join = Tgui_joinmen::Create(nullptr);
        // A loaded 20 x 20 map, as after the map answer.
        map_name = u"zk_outpost";
        map_loaderror.clear();
        map_xsize = map_ysize = 19;
        map_create_arrays(20, 20);
        ms = 1000;
    }
    void TearDown() override {
        clear();
        men_w_l_join.reset();
        Tudp_con::list.clear();
        set_debug = 0;
        e_state_set = 0;
        map_xsize = map_ysize = 0;
        map_create_arrays(0, 0);
        map_cycle_noDouble.clear();
    }
    Tgui_joinmen& js() { return *men_w_l_join; }
    // Feeds one message of the server; what the client printed.
    static std::string feed(const Bytes& body) {
        Bytes d(body.size() + 2, 0);
        d[0] = 1;  // an unreliable datagram
        std::copy(body.begin(), body.end(), d.begin() + 2);
        return testkit::capture_stdout([&] {
            Fudp_receive(d.data(), static_cast<int>(d.size()), kLocal, kServer);
            menu_net_process();
        });
    }
    // Everything the client wrote to the server since the last call.
    static Bytes sent() {
        Bytes all;
        auto c = Tudp_con::get(kLocal, kServer, 0);
        if (!c) return all;
        for (const auto& p : c->out) all.insert(all.end(), p->d.begin(), p->d.end());
        c->out.clear();
        c->lp.reset();
        return all;
    }
    // A join data message of a step with n records.
    static Writer step(uint8_t s, uint8_t n) { return std::move(Writer().u8(252).u8(7).u8(s).u8(n)); }
    // A player record of a living terrorist standing at (x, y).
    static Writer player(uint8_t id, uint16_t x = 64, uint16_t y = 64) {
        Writer w;
        w.u8(id).sstr("").sstr("").i32(0).u8(0).lstr("").i64(0).lstr("");
        w.u8(1).u8(0).u8(0).u16(1000).u16(0).u16(0).u16(0).u8(0).u16(x).u16(y).u16(0).u8(100).u8(0).u8(0).u8(0).u8(0);
        w.u8(0).u16(0);
        return w;
    }
};

TEST_F(ClientJoin, TheChallengeIsAnsweredWithTheJoinRequestInItsOrder) {
    set_playername = u"abcdefghijklmnopqrstuvwxyz";  // 26 characters
    e_server_pw = u"secret";
    feed(Writer().u8(252).u8(0).sstr("012345678"));
    Reader r(sent());
    EXPECT_EQ(r.u8(), 252);
    EXPECT_EQ(r.u8(), 1);
    EXPECT_EQ(r.sstr(), "abcdefghijklmnopqrstuvwxy");
    EXPECT_EQ(set_playername, u"abcdefghijklmnopqrstuvwxy");
    EXPECT_EQ(r.sstr(), testkit::add_cipher("secret", testkit::join_key(constants::kJoinPasswordKey), 0));
    EXPECT_EQ(r.sstr(), testkit::add_cipher("1.0.1.8", testkit::join_key(constants::kJoinVersionKey), 0));
    EXPECT_EQ(r.u16(), 1018);
    EXPECT_EQ(r.i32(), 0);       // account id
    EXPECT_EQ(r.lstr(), "");     // account name
    EXPECT_EQ(r.u8(), 0);        // platform kind
    EXPECT_EQ(r.lstr(), "");     // platform name
    EXPECT_EQ(r.i64(), 0);       // platform id
    r.sstr();                    // spray
    EXPECT_EQ(r.sstr(), testkit::nonce_answer("012345678"));  // the challenge's answer
    EXPECT_EQ(r.sstr(), testkit::join_key(constants::kJoinOpaque2));
    EXPECT_EQ(r.sstr(), "\xFA" "1");
    EXPECT_EQ(r.u8(), 0);  // join mode
    r.i32();
    r.i32();
    r.lstr();
    r.lstr();
    r.u8();
    EXPECT_EQ(r.u8(), 1);  // microphone
    r.u8();
    EXPECT_EQ(r.left(), 0u);
    // The password is on the wire only hidden, and never on the console.
    e_server_pw = u"secret";
    EXPECT_EQ(feed(Writer().u8(252).u8(2).u8(1)), "Password required\n");
}

// The password key is a setting, which must match the server's.
TEST_F(ClientJoin, TheJoinPasswordTravelsUnderTheKeySetting) {
    e_server_pw = u"secret";
    parse(u"join_pwkey otherkey");
    feed(Writer().u8(252).u8(0).sstr("012345678"));
    set_join_pwkey = String(constants::kJoinPasswordKey);
    Reader r(sent());
    EXPECT_EQ(r.u8(), 252);
    EXPECT_EQ(r.u8(), 1);
    r.sstr();
    EXPECT_EQ(r.sstr(), testkit::add_cipher("secret", "otherkey", 0));
}

TEST_F(ClientJoin, ChallengesOutOfPlaceOrShortAreRefused) {
    const std::string where = "127.0.0.1:" + std::to_string(kServer);
    EXPECT_EQ(feed({252, 0, 3, 'a', 'b', 'c'}), "NET: received incomplete join challenge (" + where + ")\n");
    js().menu = 3;
    EXPECT_EQ(feed(Writer().u8(252).u8(100).sstr("012345678")), "ERROR: unexpected join challenge (" + where + ")\n");
    EXPECT_EQ(e_competitive, 1);
    EXPECT_TRUE(sent().empty());
    e_competitive = 0;
}

// A server that answers with the competitive challenge makes the session
// competitive: the player's own retry, reconnect and connect are refused;
// the competitive server list's own connect is not, asks for the
// competitive stage and starts a session without the mark.
TEST_F(ClientJoin, ACompetitiveSessionRefusesJoinsOnThePlayersOwnWord) {
    feed(Writer().u8(252).u8(100).sstr("012345678"));
    ASSERT_EQ(e_competitive, 1);
    sent();
    const std::string refusal = "ERROR: Can't reconnect. Because Competitive Game Mode In Enabled.\n";
    for (const char16_t* word : {u"retry", u"reconnect", u"connect 127.0.0.1:40124 pw"})
        EXPECT_EQ(testkit::capture_stdout([&] { parse(word); }), refusal) << to_utf8(word);
    EXPECT_EQ(e_server_port, kServer);
    EXPECT_TRUE(sent().empty());

    e_competitive_join = 1;
    const std::string out = testkit::capture_stdout([] { parse(u"connect 127.0.0.1:40124"); });
    e_competitive_join = 0;
    EXPECT_NE(out.find("Connecting via 'connect' command. Address: '127.0.0.1:40124'"), std::string::npos) << out;
    EXPECT_EQ(out.find("Competitive"), std::string::npos) << out;
    EXPECT_EQ(e_competitive, 0);
    ASSERT_EQ(e_server_port, 40124);
    Bytes request;
    if (auto c = Tudp_con::get(kLocal, 40124, 0))
        for (const auto& p : c->out) request.insert(request.end(), p->d.begin(), p->d.end());
    const Bytes stage{252, 100};
    EXPECT_NE(std::search(request.begin(), request.end(), stage.begin(), stage.end()), request.end());
    Fudp_close(0);
}

TEST_F(ClientJoin, UnexpectedStepsAndSubMessagesChangeNothing) {
    js().joinstep = 1;
    js().menu = 3;
    EXPECT_EQ(feed(step(3, 0)), "ERROR: unexpected joindata 3 (step 1 expected)\n");
    EXPECT_EQ(js().joinstep, 1);
    EXPECT_EQ(js().menu, 3);
    EXPECT_EQ(feed({252, 9}), "M-NET: received unexpected join step (9, 127.0.0.1:" + std::to_string(kServer) + ")\n");
    js().joinstep = 0;
    EXPECT_EQ(feed(step(2, 0)), "ERROR: ignoring joindata 2 (an error occured in previous data / data unexpected)\n");
    EXPECT_EQ(js().menu, 3);
}

// A setting of the settings block, whatever its type.
struct JoinSetting {
    template <class T>
    JoinSetting(T& at, int value)
        : set([&at](int v) { at = static_cast<T>(v); }), get([&at] { return static_cast<int>(at); }), sent(value) {}
    std::function<void(int)> set;
    std::function<int()> get;
    int sent;
};

// The settings block through the server's own writer: every value lands in
// the setting it left, and the block opens the first join data step.
TEST_F(ClientJoin, TheSettingsBlockArrivesAsTheServerWroteIt) {
    const std::vector<JoinSetting> values = {
        {set_sv_maxplayers[1], 17},     {set_sv_fow[1], 2},          {set_sv_specmode[1], 1},
        {set_sv_gamemode[1], 3},        {set_sv_respawndelay[1], 7}, {set_sv_infammo[1], 1},
        {set_sv_radar[1], 1},           {set_sv_hud[1], 5},          {set_sv_flashlight[1], 1},
        {set_sv_smokeblock[1], 1},      {set_sv_hovertext[1], 1},    {set_sv_ff[1], 1},
        {set_sv_daylighttime[1], 90},   {set_sv_recoil[1], 1},       {set_sv_hudscale[1], 2},
        {set_sv_voicechat[1], 1},       {set_sv_lagcompensation, 6}, {set_sv_lagcompensationdivisor, 9},
        {set_sv_offscreendamage[1], 1}, {set_sv_roundtime[1], 4},    {set_sv_freezetime[1], 6},
        {set_sv_c4timer[1], 35},        {game_score_t, 3},           {game_score_ct, 12},
        {game_phase, 1},
    };
    std::vector<int> before;
    for (const auto& v : values) before.push_back(v.get());
    const String supply = set_sv_supply[1], buymenu = set_sv_buymenu[1];
    for (const auto& v : values) v.set(v.sent);
    e_server_name = u"zk joined";
    set_sv_supply[1] = u"64,65";
    set_sv_buymenu[1] = u"zk buy";
    set_random = 123456;
    auto server = Tudp_con::Create(kLocal, 5003);
    // The physics block goes into the packet of the connection in hand.
    const auto in_hand = udp_con;
    udp_con = server;
    join_send_snapshot(server, 1);
    udp_con = in_hand;
    std::vector<Bytes> written;
    for (const auto& p : server->out) written.push_back(p->d);
    Tudp_con::free(server);
    ASSERT_FALSE(written.empty());

    for (const auto& v : values) v.set(0);
    e_server_name.clear();
    set_sv_supply[1].clear();
    set_sv_buymenu[1].clear();
    set_random = 0;
    js().menu = 3;
    js().joinstep = 0;
    for (size_t i = 0; i < written.size() && js().joinstep == 0; ++i) {
        const std::string out = feed(written[i]);
        EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
    }
    EXPECT_EQ(js().joinstep, 1);
    EXPECT_EQ(js().menu, 3);
    EXPECT_EQ(e_state_set, 0);
    for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(values[i].get(), values[i].sent) << i;
    EXPECT_EQ(js().mapname, u"zk_outpost");
    EXPECT_EQ(e_server_name, u"zk joined");
    EXPECT_EQ(set_sv_name[1], u"zk joined");
    EXPECT_EQ(set_sv_supply[1], u"64,65");
    EXPECT_EQ(set_sv_buymenu[1], u"zk buy");
    EXPECT_EQ(set_random, 123456);
    for (size_t i = 0; i < values.size(); ++i) values[i].set(before[i]);
    e_server_name.clear();
    set_sv_supply[1] = supply;
    set_sv_buymenu[1] = buymenu;
}

// A block cut short names the first group it misses and abandons the join;
// a missing or wrong end marker does too.
TEST_F(ClientJoin, AShortSettingsBlockNamesWhatIsMissingAndAbandons) {
    // The block up to the end of the group of the 1005 line (the bind count
    // follows it), then the rest.
    Writer head;
    head.u8(252).u8(6).u8(0).sstr("zk_outpost").sstr("sv").u16(0).u16(0).u8(0).u8(0).u8(0).i32(0).u8(0).u8(0);
    head.u8(0).u8(0).u8(0).u8(0).u8(0).u8(0);        // 6
    head.u8(0).sstr("").sstr("");                     // 3
    head.u8(0).u8(0).u8(0).u8(0).u8(0);               // 2, 2, 1
    head.sstr("").i32(0).i32(0).i32(0).u8(0).u16(0);  // 15
    head.u8(0).u8(0).u8(0).u8(0).u8(0).u8(0);         // 2, 1, 3
    struct Case {
        const char* what;
        Bytes tail;
        const char* message;
    } cases[] = {
        {"divisor without the bind count", Writer().u8(16), "ERROR: failed to load server settings V > 1005\n"},
        {"no random seed", Writer().u8(16).u8(0).u8(1), "ERROR: failed to load server settings V > 1006\n"},
        {"wrong marker", Writer().u8(16).u8(0).i32(5).u8(0).u8(0).u8(0).sstr("NAK"),
         "ERROR: failed to load server settings (ACK failure)\n"},
    };
    for (const auto& c : cases) {
        map_name = u"zk_outpost";  // loaded again after the last abandon
        js().menu = 3;
        js().joinstep = 0;
        const std::string out = feed(Writer(head).raw(c.tail));
        EXPECT_NE(out.find(c.message), std::string::npos) << c.what << "\n" << out;
        EXPECT_EQ(js().menu, 2) << c.what;
        EXPECT_EQ(js().error, 201) << c.what;
        EXPECT_EQ(js().joinstep, 0) << c.what;
        EXPECT_EQ(e_state_set, 0) << c.what;
    }
}

// The answers that do not admit: a busy server is asked again after five
// seconds; a ban keeps its reason and lists the server once.
TEST_F(ClientJoin, JoinAnswersThatDoNotAdmit) {
    Tgui_qp::recentlyBanned.clear();
    feed(Writer().u8(252).u8(2).u8(8));
    EXPECT_EQ(js().menu, 5);
    EXPECT_EQ(js().retrytimer.time, ms + 5000);
    for (int i = 0; i < 2; ++i) {
        js().menu = 0;
        feed(Writer().u8(252).u8(2).u8(4).sstr("zk cheating"));
        EXPECT_EQ(js().banreason, u"zk cheating");
        EXPECT_EQ(js().menu, 2);
        EXPECT_EQ(js().error, 4);
    }
    EXPECT_EQ(Tgui_qp::recentlyBanned.size(), 1u);
    Tgui_qp::recentlyBanned.clear();
    // Outside phases 0, 4 and 10 an answer is not taken.
    js().menu = 3;
    feed(Writer().u8(252).u8(2).u8(8));
    EXPECT_EQ(js().menu, 3);
    EXPECT_TRUE(sent().empty());
}

TEST_F(ClientJoin, TheMapCheckProvesTheMapOrTellsWhatIsMissing) {
    testkit::ScratchFolder dir("clientjoin_map");
    const std::string src = testkit::source_dir() + "/data/workdir/";
    std::filesystem::create_directories("maps");
    std::filesystem::copy_file(src + "maps/zk_outpost.map", "maps/zk_outpost.map");
    const std::string checksum = testkit::map_checksum("maps/zk_outpost.map");
    auto check = [&](const std::string& map) {
        js().menu = 0;
        feed(Writer().u8(252).u8(2).u8(0).u8(4).sstr(map).sstr("nonce"));
        Reader r(sent());
        EXPECT_EQ(r.u8(), 252);
        EXPECT_EQ(r.u8(), 3);
        const std::string got = r.sstr();
        EXPECT_EQ(r.sstr(), testkit::nonce_answer("nonce"));
        return got;
    };
    EXPECT_EQ(check("zk_missing"), "");
    EXPECT_EQ(check("zk_outpost"), "tiles-missing");
    std::filesystem::create_directories("gfx/tiles");
    std::filesystem::copy_file(src + "gfx/tiles/zk_tiles.png", "gfx/tiles/zk_tiles.png");
    EXPECT_EQ(check("zk_outpost"), checksum);
    EXPECT_EQ(js().menu, 3);
    EXPECT_EQ(js().joinid, 4);
    // A map name that leads out of the maps folder abandons the join.
    js().menu = 0;
    const std::string out = feed(Writer().u8(252).u8(2).u8(0).u8(4).sstr("../../etc/x").sstr("nonce"));
    EXPECT_EQ(js().menu, 2);
    EXPECT_EQ(js().error, 201);
    EXPECT_NE(out.find("Not all server data arrived!"), std::string::npos) << out;
    EXPECT_TRUE(sent().empty());
}

TEST_F(ClientJoin, TheMapCycleComesAsSizeRecordsAndEnd) {
    js().joinstep = 12;
    EXPECT_EQ(feed(Writer().u8(252).u8(7).u8(12).u8(255).u16(3)), "receiving map cycle size: 3\n");
    EXPECT_EQ(js().joinstep, 12);
    Writer recs = step(12, 3);
    recs.u16(0).sstr("de_a").u16(2).sstr("de_c").u16(7).sstr("de_x");
    EXPECT_EQ(feed(recs), "receiving map cycle data (21 b, 3)\nERROR: invalid mapcycle map index 7 with map de_x\n");
    EXPECT_EQ(map_cycle_noDouble, (std::vector<String>{u"de_a", u"", u"de_c"}));
    feed(step(12, 0));
    EXPECT_EQ(js().joinstep, 13);
}

TEST_F(ClientJoin, FusedGrenadesAreReadAndLeaveNothing) {
    js().joinstep = 6;
    Writer w = step(6, 3);
    w.u8(1).u8(51).u8(1).u16(100).u16(100);
    w.u8(2).u8(52).u8(1).u16(100).u16(100);
    w.u8(3).u8(53).u8(1).u16(100).u16(100);
    feed(w);
    ASSERT_EQ(Tpro::glist.size(), 1u);
    EXPECT_EQ(Tpro::glist.first()->typ, 53);
    feed(step(6, 0));
    EXPECT_EQ(js().joinstep, 10);
    EXPECT_EQ(e_state_set, 0);
}

TEST_F(ClientJoin, ValuesOutOfRangeAbandonTheJoin) {
    struct Case {
        const char* what;
        int step;
        Bytes record;
    } cases[] = {
        {"hostage off the map", 2, Writer().u8(1).u8(100).u8(0).u8(0).u16(5000).u16(10)},
        {"hostage following player 40", 2, Writer().u8(1).u8(100).u8(0).u8(40).u16(10).u16(10)},
        {"item of no type", 3, Writer().u16(1).u8(250).u16(1).u16(1).u16(0).u16(0)},
        {"item off the map", 3, Writer().u16(1).u8(30).u16(20).u16(1).u16(0).u16(0)},
        {"entity off the map", 4, Writer().u16(1).u16(300).u8(1)},
        {"object of no type", 5, Writer().u16(1).u8(0).u8(1).u8(0).u16(32800).u16(32800).u8(1).u8(1).i32(0)},
        {"custom tile off the map", 9, Writer().u16(0xFFFF).u16(1).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0)},
        {"resource path out of the folder", 10, Writer().sstr("../secret.txt")},
    };
    for (const auto& c : cases) {
        js().menu = 3;
        js().joinstep = c.step;
        Writer w = step(static_cast<uint8_t>(c.step), 1);
        w.raw(c.record);
        feed(w);
        EXPECT_EQ(js().menu, 2) << c.what;
        EXPECT_EQ(js().error, 201) << c.what;
        EXPECT_EQ(js().joinstep, 0) << c.what;
        EXPECT_EQ(e_state_set, 0) << c.what;
    }
}

TEST_F(ClientJoin, PlayerRecordsNeedIdsOfThePlayerTable) {
    js().menu = 3;
    js().joinid = 2;
    js().joinstep = 1;
    feed(Writer(step(1, 1)).raw(player(2)));
    EXPECT_EQ(js().joinstep, 1);
    ASSERT_TRUE(Tpl::get(2));
    feed(step(1, 0));
    EXPECT_EQ(js().joinstep, 2);
    EXPECT_EQ(e_player, Tpl::get(2));
    for (uint8_t bad : {0, 33}) {
        js().joinstep = 1;
        js().menu = 3;
        feed(Writer(step(1, 1)).raw(player(bad)));
        EXPECT_EQ(js().error, 201) << int(bad);
    }
}

// Dead players and spectators look wherever their camera stands: beyond the
// map's last tile, or at a free camera (-1000, which travels as 0). Every
// position is taken, and with the physics world on each body stands there
// rather than where the world parks unused bodies.
TEST_F(ClientJoin, PlayersStandWhereverTheServerHasThemBodiesToo) {
    struct PhysicsOn {
        PhysicsOn() {
            test::physics_forget_all();
            set_sv_physics = {1, 1};
            SmartPhysics::enabled = 1;
            SmartPhysics::Initialize();
        }
        ~PhysicsOn() {
            test::physics_forget_all();
            SmartPhysics::enabled = 0;
            set_sv_physics = {0, 0};
        }
    } physics;
    const struct {
        uint16_t x, y;
    } places[] = {{64, 96}, {700, 64}, {64, 700}, {0, 0}, {65535, 65535}};
    js().menu = 3;
    js().joinid = 1;
    js().joinstep = 1;
    uint8_t id = 0;
    for (const auto& at : places) {
        ++id;
        const std::string out = feed(Writer(step(1, 1)).raw(player(id, at.x, at.y)));
        const std::string where = std::to_string(at.x) + "," + std::to_string(at.y);
        EXPECT_EQ(out.find("ERROR"), std::string::npos) << where << "\n" << out;
        EXPECT_EQ(js().joinstep, 1) << where;
        auto pl = Tpl::get(id);
        ASSERT_TRUE(pl) << where;
        EXPECT_EQ(pl->x, at.x) << where;
        EXPECT_EQ(pl->y, at.y) << where;
        PhysicsPlayer* body = PhysicsPlayer::GetByID(id);
        ASSERT_TRUE(body) << where;
        EXPECT_EQ(body->body->GetPosition().X, at.x) << where;
        EXPECT_EQ(body->body->GetPosition().Y, at.y) << where;
    }
    feed(step(1, 0));
    EXPECT_EQ(js().joinstep, 2);
    EXPECT_EQ(js().menu, 3);
}

// Script images through the server's own writer: every look arrives as it
// was, an image that can carry children brings its parent, and each image
// is set up from its path.
TEST_F(ClientJoin, ScriptImagesArriveAsTheServerWroteThem) {
    struct Image {
        int id, mode, parent;
        const char16_t* path;
        int phys_typ;
        bool box;
    } images[] = {
        {5, 0, 0, u"gfx/zk/a.png", 0, false},
        {6, 10, 5, u"gfx/zk/b.png", 2, true},
        {7, 11, 6, u"<avatar:3>", 0, false},
        {8, 9, 0, u"gfx/zk/c.png", 0, true},
    };
    Tdo::freeall();
    for (const auto& i : images) {
        auto o = Tdo::add(i.id, 40, 100, 100);
        o->mode = i.mode;
        o->parentId = i.parent;
        o->path = i.path;
        o->color = {200, 100, 50};
        o->alpha = 0.5f;
        o->scalex = 2;
        o->scaley = 3;
        o->blendmode = 1;
        o->frame = 4;
        o->shadow = 1;
        if (i.phys_typ) {
            o->phys_parent_typ = i.phys_typ;
            o->phys_parent_typid = 7;
            o->phys_parent_mode = 1;
        }
        if (i.box) Tdoc::add(o, -4, -4, 8, 16)->mode = 1;
    }
    auto server = Tudp_con::Create(kLocal, 5002);
    join_section_dynobjects(*server);
    join_section_images(*server);
    std::vector<Bytes> written;
    for (const auto& p : server->out) written.push_back(p->d);
    Tudp_con::free(server);
    Tdo::freeall();

    js().menu = 3;
    js().joinstep = 5;
    for (const auto& d : written) {
        if (d[2] == 7 && js().joinstep == 6) {
            feed(step(6, 0));
            feed(step(10, 0));
        }
        const std::string out = feed(d);
        EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
    }
    EXPECT_EQ(js().joinstep, 8);
    for (const auto& i : images) {
        const std::string what = "image " + std::to_string(i.id);
        auto o = Tdo::get(i.id);
        ASSERT_TRUE(o) << what;
        EXPECT_EQ(o->path, i.path) << what;
        EXPECT_EQ(o->color, (std::array<int, 3>{200, 100, 50})) << what;
        EXPECT_EQ(o->alpha, 0.5f) << what;
        EXPECT_EQ(o->scalex, 2.0f) << what;
        EXPECT_EQ(o->scaley, 3.0f) << what;
        EXPECT_EQ(o->blendmode, 1) << what;
        EXPECT_EQ(o->frame, 4) << what;
        EXPECT_EQ(o->parentId, i.parent) << what;
        EXPECT_EQ(o->parent, i.parent ? Tdo::get(i.parent) : nullptr) << what;
        EXPECT_EQ(o->phys_parent_typ, i.phys_typ) << what;
        EXPECT_EQ(o->phys_parent_typid, i.phys_typ ? 7 : 0) << what;
        EXPECT_EQ(o->shadow, 1) << what;
        ASSERT_EQ(o->col != nullptr, i.box) << what;
        if (i.box) {
            EXPECT_EQ(o->col->mode, 1) << what;
            EXPECT_EQ(o->col->xo, -4) << what;
            EXPECT_EQ(o->col->h, 16) << what;
        }
    }
    // The avatar image was set up: it shows player 3 at the avatar's size.
    EXPECT_EQ(Tdo::get(7)->img_avatar, 3);
    EXPECT_EQ(Tdo::get(7)->img_width, 64);
    Tdo::freeall();
}

// The resource paths a server sends number that server's short paths only:
// the next server's admission forgets the ones of the server before.
TEST_F(ClientJoin, ASecondServerNumbersResourcesByItsOwnList) {
    const auto resources = [&](std::initializer_list<const char*> paths) {
        js().menu = 3;
        js().joinstep = 10;
        Writer w = step(10, static_cast<uint8_t>(paths.size()));
        for (const char* path : paths) w.sstr(path);
        feed(w);
        feed(step(10, 0));
    };
    resources({"gfx/first_a.png", "gfx/first_b.png"});
    js().menu = 0;
    feed(Writer().u8(252).u8(2).u8(0).u8(1).sstr("zk_outpost").sstr("nonce"));
    ASSERT_EQ(js().menu, 3);
    resources({"gfx/second.png"});
    EXPECT_EQ(Trestable::table, std::vector<String>{u"gfx/second.png"});
    EXPECT_EQ(Trestable::longversion(String(u"?") + char16_t(0) + char16_t(0)), u"gfx/second.png");
}

// The server's mod folders become the client's list; names that would reach
// out of one folder under mods/ are dropped, and the loading screen counts
// the reload as a full one.
TEST_F(ClientJoin, TheServerModsBecomeTheClientsListAndAreLoaded) {
    const auto saved = set_clientModList;
    LoadScreen::PROCESS_MODS = 0;
    js().joinstep = 13;
    const std::string out = feed(Writer().u8(252).u8(7).u8(13).lstr(" zk_skins ,a/b,../up,,zk_sounds"));
    EXPECT_EQ(out, "receiving enabled server mods:  zk_skins ,a/b,../up,,zk_sounds\n");
    EXPECT_EQ(set_clientModList, (std::vector<String>{u"zk_skins", u"zk_sounds"}));
    EXPECT_EQ(LoadScreen::PROCESS_MODS, 1000);
    EXPECT_EQ(js().joinstep, 200);
    set_clientModList = saved;
    LoadScreen::PROCESS_MODS = 0;
}

}  // namespace
}  // namespace zk
