// The common rules of the game message handlers (side, sender, length and
// flood guard) and the life, team, round and weapon messages of both sides.
#include <string>
#include <tuple>
#include <vector>

#include "game/game_fixture.h"

#include "core/frameclock.h"
#include "core/netaddr.h"
#include "game/game.h"
#include "game/modes.h"
#include "net/floodguard.h"
#include "net/handler_contract.h"
#include "net/handlers.h"
#include "net/net.h"
#include "client/gui/console_window.h"
#include "client/gui/hudtext.h"
#include "console/settings.h"
#include "net/rcon.h"
#include "net/restable.h"
#include "objects/dynobject.h"
#include "objects/hostage.h"
#include "objects/image.h"
#include "objects/item.h"
#include "objects/weapons.h"
#include "world/entity.h"

namespace zk::gametest {
namespace {

class netHandlers : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        do_setup();
        Tfloodguard::freeall();
        set_sv_floodprot = 1;
        set_sv_autoteambalance = {0, 0};
        game_roundend_mode_set = 0;
        me = player(0, true);
        me->health = 0;
    }
    void TearDown() override {
        // What the clients' setting messages changed.
        std::tie(set_sv_name, set_sv_fow, set_sv_supply, set_sv_buymenu, set_sv_hud, set_sv_offscreendamage,
                 set_sv_physics) = settings_;
        Tfloodguard::freeall();
        set_sv_autoteambalance = {1, 1};
        set_sv_respawndelay = {0, 0};
        e_server_ip = 0;
        e_server_port = 0;
        GameTest::TearDown();
    }
    // Runs the handler of `id` on a body sent by `from` and gives its result;
    // `read` is where it left the read position.
    int handle(int id, const Bytes& body, const Peer& from) {
        udp_con = con_of(from);
        udp_p = Tudp_p::Create();
        udp_p->d = body;
        const int r = game_net_routes[static_cast<size_t>(id)]();
        read = udp_p->readpos;
        return r;
    }
    // As a client joined to the server behind `peer`.
    void be_client() {
        e_server = 0;
        e_server_ip = con_of(peer)->ip;
        e_server_port = peer.port();
    }
    // A datagram of messages from the player, read by the server.
    void from_me(const Bytes& body) {
        peer_of(me).send(port, next_id, {}, body);
        next_id = static_cast<uint16_t>(next_id + 2);
        testpeer::readable(udp->fd(), 1000);
        game_net(0);
    }
    std::shared_ptr<Tpl> me;
    int read = 0;
    decltype(std::make_tuple(set_sv_name, set_sv_fow, set_sv_supply, set_sv_buymenu, set_sv_hud,
                             set_sv_offscreendamage, set_sv_physics)) settings_ =
        std::make_tuple(set_sv_name, set_sv_fow, set_sv_supply, set_sv_buymenu, set_sv_hud, set_sv_offscreendamage,
                        set_sv_physics);
    uint16_t next_id = 2;
};

// Each handler's least body on each side; -1: the message never arrives at
// that side (result 3 before anything is read).
struct Needs {
    int id, server, client;
};
constexpr Needs kNeeds[] = {
    {7, 0, 1},   {8, 1, 2},   {9, 2, 3},    {16, 1, 2},   {17, -1, 4},  {19, 0, 7},   {20, 2, 3},   {21, -1, 1},
    {22, -1, 0}, {27, 9, 10}, {39, 0, -1},  {60, 1, 2},   {64, -1, 4},  {68, 2, 3},   {69, -1, 0},  {226, -1, 0},
    {23, 2, 5},  {24, 6, 14}, {25, -1, 9},  {26, 9, 10},  {29, -1, 6},  {30, 1, 2},   {31, -1, 5},  {33, -1, 7},
    {34, 8, 14}, {35, -1, 2}, {36, -1, 3},  {37, -1, 3},  {40, -1, 2},  {49, -1, 12}, {41, -1, 2},
    {48, -1, 9}, {52, -1, 12}, {54, -1, 3}, {55, -1, 2},  {58, -1, 11}, {59, -1, 11}, {62, -1, 5},  {63, -1, 6},
    {65, -1, 4}, {66, -1, 1}, {42, -1, 3},  {238, 1, 3},  {239, 1, 1},  {240, 3, 4},  {243, -1, 2}, {237, -1, 2},
    {50, 9, 10}, {57, 1, 2},
    {10, 4, 5},  {11, 4, 5},  {12, 2, 3},   {13, 6, 7},   {14, 6, 7},   {15, -1, 5},  {44, 2, 3},   {45, 2, 3},
    {46, 4, 5},  {47, 4, 5},  {67, 0, -1},  {70, 3, 4},   {71, 7, 8},   {72, 7, 8},   {56, 1, 2},
};

TEST_F(netHandlers, ShortBodiesWrongSidesAndFullBodies) {
    for (int side = 1; side >= 0; --side) {
        e_server = side;
        if (side == 0) be_client();
        const Peer& from = side ? peer_of(me) : peer;
        for (const auto& n : kNeeds) {
            SCOPED_TRACE("id " + std::to_string(n.id) + (side ? " at the server" : " at a client"));
            const int need = side ? n.server : n.client;
            // Player ids in these bodies name nobody who exists.
            const Bytes full(static_cast<size_t>(std::max(need, 0)), 9);
            if (need < 0) {
                EXPECT_EQ(handle(n.id, {9, 9, 9, 9, 9, 9, 9, 9, 9, 9}, from), kNetWrongSide);
                EXPECT_EQ(read, 0);
                continue;
            }
            if (need > 0) {
                EXPECT_EQ(handle(n.id, Bytes(full.begin(), full.end() - 1), from), kNetMalformed);
            }
            EXPECT_EQ(handle(n.id, full, from), kNetOk);
            EXPECT_GE(read, need);
        }
    }
}

TEST_F(netHandlers, SendersThatAreNoPlayerOrNotTheServer) {
    Peer stranger;
    for (int id : {7, 8, 9, 16, 19, 20, 27, 39, 60, 68, 23, 24, 26, 28, 34, 43, 232, 238, 239, 240})
        EXPECT_EQ(handle(id, id == 19 ? Bytes{} : Bytes(9, 1), stranger), kNetBadSender) << id;
    // The portal shot's body is measured before its sender is looked up.
    EXPECT_EQ(handle(50, Bytes(8, 1), stranger), kNetMalformed);
    EXPECT_EQ(handle(50, Bytes(9, 1), stranger), kNetBadSender);
    // A bomb or process message from no player is ignored, not refused.
    EXPECT_EQ(handle(30, {1}, stranger), kNetOk);
    be_client();
    for (int id : {7, 17, 19, 20, 21, 22, 64, 69, 226, 23, 29, 33, 48, 51, 54, 62, 234, 28, 42, 43, 237, 239, 240, 243})
        EXPECT_EQ(handle(id, Bytes(9, 1), stranger), kNetBadSender) << id;
}

// The living of a team turn and aim; the dead and spectators place a free
// camera that stands on no tile.
TEST_F(netHandlers, ViewsAimAndTheSpectatorCamera) {
    me->team = 1;
    me->health = 100;
    struct Case {
        Bytes body;
        float rot, mdist;
        int mx, my;
    } cases[] = {
        {{12, 0, 0}, 0.0f, 0.0f, 0, 0},
        {{12, 0, 64}, 90.0f, 0.0f, 0, 0},
        {{12, 255, 255}, 359.994506836f, 0.0f, 0, 0},
        {{70, 0, 64, 255}, 90.0f, 498.046875f, 850, 240},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.body[0]));
        me->mdist = 0;
        me->mx = me->my = 0;
        me->net_rotated = 0;
        me->net_idletimer = 7;
        EXPECT_EQ(handle(c.body[0], Bytes(c.body.begin() + 1, c.body.end()), peer_of(me)), kNetOk);
        EXPECT_FLOAT_EQ(me->rot, c.rot);
        EXPECT_FLOAT_EQ(me->mdist, c.mdist);
        EXPECT_EQ(me->mx, c.mx);
        EXPECT_EQ(me->my, c.my);
        EXPECT_EQ(me->net_rotated, 1);
        EXPECT_EQ(me->net_idletimer, 0);
    }
    EXPECT_EQ(me->net_mdist, 498);
    EXPECT_FLOAT_EQ(me->net_mspec, 360.0f);
    // The living of a team keep their place whatever camera they report.
    const float x = me->x;
    EXPECT_EQ(handle(32, {0x76, 0x7f, 0x10, 0x80}, peer_of(me)), kNetOk);
    EXPECT_FLOAT_EQ(me->x, x);
    EXPECT_NE(me->tilex, -1000);
    // The dead neither turn nor aim, but their camera goes anywhere, also left
    // of the map (coord16).
    me->health = 0;
    EXPECT_EQ(handle(70, {0, 0, 0}, peer_of(me)), kNetOk);
    EXPECT_EQ(handle(12, {0, 0}, peer_of(me)), kNetOk);
    EXPECT_FLOAT_EQ(me->rot, 90.0f);
    EXPECT_FLOAT_EQ(me->mdist, 498.046875f);
    EXPECT_EQ(handle(32, {0xf6, 0x7f, 0x10, 0x80}, peer_of(me)), kNetOk);
    EXPECT_FLOAT_EQ(me->x, -10.0f);
    EXPECT_FLOAT_EQ(me->y, 16.0f);
    EXPECT_EQ(me->tilex, -1000);
    EXPECT_EQ(me->tiley, -1000);
    // A camera from no player, or too short, is ignored without ending the
    // datagram; at a client it is the wrong side.
    Peer stranger;
    EXPECT_EQ(handle(32, {1, 2, 3, 4}, stranger), kNetOk);
    EXPECT_EQ(handle(32, {1, 2, 3}, peer_of(me)), kNetOk);
    EXPECT_FLOAT_EQ(me->x, -10.0f);
    be_client();
    EXPECT_EQ(handle(32, {1, 2, 3, 4}, peer), kNetWrongSide);
    EXPECT_EQ(read, 0);
}

TEST_F(netHandlers, TheFloodGuardRefusesThe201stFireAndReadsOn) {
    auto fires = [](int n) {
        Bytes body;
        for (int i = 0; i < n; ++i) body.insert(body.end(), {7, static_cast<uint8_t>(i < 200 ? 5 : 9)});
        body.insert(body.end(), {20, 1, 1});
        return body;
    };
    // A spectator's fire sets only the spread index; the 201st sets nothing.
    from_me(fires(201));
    EXPECT_EQ(me->random, 5);
    EXPECT_EQ(me->team, 1);  // the message after the refused one was handled
    Tfloodguard::freeall();
    set_sv_floodprot = 0;
    me->team = 0;
    from_me(fires(201));
    EXPECT_EQ(me->random, 9);
    EXPECT_EQ(Tfloodguard::intcount(), 0u);
    // A fire without a body is index 0, stored as 1.
    from_me({7});
    EXPECT_EQ(me->random, 1);
}

// A message refused by its flood guard is still read whole: the message
// packed after it in the same datagram is handled.
TEST_F(netHandlers, TheMessageAfterARefusedOneIsHandled) {
    struct Case {
        const char* what;
        Bytes message;
        int limit;
    } cases[] = {
        {"flashlight switch", {57, 1}, 60},
        // The chunk's first byte would read as an id without a route.
        {"spray chunk", {28, 2, 3, 0, 3, 3, 3}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Tfloodguard::freeall();
        me->team = 0;
        Bytes body;
        for (int i = 0; i <= c.limit; ++i) body.insert(body.end(), c.message.begin(), c.message.end());
        body.insert(body.end(), {20, 1, 1});
        from_me(body);
        EXPECT_EQ(me->team, 1);
    }
}

TEST_F(netHandlers, TheServerStateIsTakenOnlyFromTheJoinedServer) {
    // No route leads to it: the id ends its datagram.
    EXPECT_EQ(game_net_routes[115], nullptr);
    auto state = [&](const Bytes& body, const Peer& from) {
        udp_con = con_of(from);
        udp_p = Tudp_p::Create();
        udp_p->d = body;
        return n115_serverstate();
    };
    EXPECT_EQ(state({3}, peer_of(me)), kNetWrongSide);
    be_client();
    Peer stranger;
    EXPECT_EQ(state({3}, peer), kNetOk);
    EXPECT_EQ(state({7}, stranger), kNetBadSender);
    EXPECT_EQ(state({}, peer), kNetMalformed);
    EXPECT_EQ(e_competitive_serverstate, 3);
    e_competitive_serverstate = 0;
}

TEST_F(netHandlers, RefusedThrowsAndRespawnsInStandardCostNoRate) {
    from_me({27, 51, 0, 1, 0, 1, 0, 0, 10, 0});  // dead
    set_sv_gamemode = {0, 0};
    from_me({39});
    EXPECT_EQ(Tfloodguard::intcount(), 0u);
    EXPECT_EQ(me->health, 0);
}

TEST_F(netHandlers, ARespawnWaitsForTheDelay) {
    set_sv_gamemode = {1, 1};
    set_sv_respawndelay = {5, 5};
    set_sv_randomspawn = 0;
    Te::list.clear();
    Te::add()->typ = 0;  // a spawn point of team 1
    me->team = 1;
    me->respawn->reset(0);
    struct Case {
        int after_ms, health;
    };
    for (const Case c : {Case{2000, 0}, Case{4999, 0}, Case{5000, 100}}) {
        ms = c.after_ms;
        from_me({39});
        EXPECT_EQ(me->health, c.health) << c.after_ms;
    }
    // The living ask in vain.
    me->health = 50;
    ms = 20000;
    from_me({39});
    EXPECT_EQ(me->health, 50);
    Te::list.clear();
}

TEST_F(netHandlers, OnlyTheLivingOfATeamKillThemselves) {
    lua_reset();
    lua_pcmd(u"function onsuicide(id) return cancel end", 0, 0);
    addhook(u"suicide", u"onsuicide", 0);
    const int deaths = me->deaths;
    from_me({19});  // a dead spectator
    me->health = 100;
    from_me({19});  // a living spectator
    EXPECT_EQ(me->deaths, deaths);
    me->team = 1;
    lua_pcmd(u"cancel = 1", 0, 0);
    from_me({19});
    EXPECT_EQ(me->health, 100);
    lua_pcmd(u"cancel = 0", 0, 0);
    from_me({19, 1, 20, 2, 1});  // trailing bytes: the server's form, the rest dropped
    EXPECT_EQ(me->health, 100);
    EXPECT_EQ(me->team, 1);
    from_me({19});
    EXPECT_EQ(me->health, 0);
    EXPECT_EQ(me->deaths, deaths + 1);
}

TEST_F(netHandlers, AClientAppliesItsServersWord) {
    auto other = player(2);
    be_client();
    EXPECT_EQ(handle(17, {static_cast<uint8_t>(other->id), 0, 42, 7}, peer), kNetOk);
    EXPECT_EQ(other->health, 42);
    EXPECT_EQ(other->armor, 7);
    EXPECT_EQ(handle(64, {3, 1, 9, 0}, peer), kNetOk);
    EXPECT_EQ(game_score_t, 259);
    EXPECT_EQ(game_score_ct, 9);
    EXPECT_EQ(handle(226, {2, 1, 1}, peer), kNetOk);
    EXPECT_EQ(read, 1);
    EXPECT_EQ(handle(39, {}, peer), kNetWrongSide);
    // A table of one byte is no table.
    weaponDataCompressed.reset();
    EXPECT_EQ(handle(69, {1}, peer), kNetOk);
    EXPECT_FALSE(weaponDataCompressed);
    EXPECT_EQ(handle(69, {2, 0, 1, 2}, peer), kNetOk);
    ASSERT_TRUE(weaponDataCompressed);
    EXPECT_EQ(weaponDataCompressed->size(), 2u);
    // A block that runs past the message's end is no block either.
    EXPECT_EQ(handle(69, {100, 0, 1, 2, 3}, peer), kNetOk);
    EXPECT_FALSE(weaponDataCompressed);
}

TEST_F(netHandlers, ASwitchWithMode255KeepsTheItemsMode) {
    me->team = 1;
    me->health = 100;
    Titem::give(me->id, 30, -1, -1);
    Titem::give(me->id, 2, -1, -1);
    me->setweapon(30, 0);
    me->getweapon(2)->mode = 1;
    from_me({9, 2, 255});
    EXPECT_EQ(me->weapon->typ, 2);
    EXPECT_EQ(me->weapon->mode, 1);
}

TEST_F(netHandlers, AClientAppliesKillsTeamsAndSpawns) {
    auto other = player(2);
    be_client();
    const auto id = static_cast<uint8_t>(other->id);
    EXPECT_EQ(handle(19, {id, 0, 0, 30, 100, 0, 100}, peer), kNetOk);  // the position's last byte missing
    EXPECT_EQ(other->health, 0);
    EXPECT_EQ(handle(20, {id, 1, 2}, peer), kNetOk);
    EXPECT_EQ(other->team, 1);
    EXPECT_EQ(other->look, 2);
    // The spawn rules read the rest: position, held weapon, special byte, money, items.
    EXPECT_EQ(handle(21, {id, 0x2C, 1, 0x20, 0, 50, 0, 0x20, 3, 1, 2}, peer), kNetOk);
    EXPECT_EQ(read, 11);
    EXPECT_EQ(other->health, 100);
    EXPECT_EQ(other->x, 300);
}

TEST_F(netHandlers, AClientReadsTheWholeRoundStart) {
    auto other = player(2);
    be_client();
    Tudp_p m;
    m.wbyte(1);
    m.wbyte(1);
    m.wbyte(static_cast<uint8_t>(other->id));
    m.wshort(300);
    m.wshort(200);
    m.wfloat(45);
    m.wbyte(30);
    m.wbyte(0);
    m.wbyte(0);
    m.wshort(800);
    m.wbyte(2);
    m.wbyte(51);
    m.wbyte(52);
    EXPECT_EQ(handle(22, m.d, peer), kNetOk);
    EXPECT_EQ(read, static_cast<int>(m.d.size()));
    EXPECT_EQ(other->x, 300);
    EXPECT_EQ(other->rot, 45);
}

// A body: bytes, then a wide text.
Bytes with_wide(Bytes body, std::u16string_view text) {
    body.push_back(static_cast<uint8_t>(text.size()));
    body.push_back(static_cast<uint8_t>(text.size() >> 8));
    for (char16_t c : text) {
        body.push_back(static_cast<uint8_t>(c));
        body.push_back(static_cast<uint8_t>(c >> 8));
    }
    return body;
}

Bytes n_bytes(Bytes head, size_t n, uint8_t fill = 1) {
    head.insert(head.end(), n, fill);
    return head;
}

// One message body, the result and how far it was read.
struct LengthCase {
    const char* what;
    int id;
    Bytes body;
    int result, read;
};

TEST_F(netHandlers, LengthRulesOfSubTypesAndOptionalParts) {
    be_client();
    const std::vector<LengthCase> cases = {
        // Effects: colour from type 100, a text from 200.
        {"fx below 100", 48, n_bytes({99}, 8), kNetOk, 9},
        {"fx from 100", 48, n_bytes({150}, 11), kNetOk, 12},
        {"fx from 100, no colour", 48, n_bytes({150}, 10), kNetMalformed, -1},
        {"fx from 200", 48, n_bytes(n_bytes(n_bytes({200}, 11), 1, 2), 2, 'a'), kNetOk, 15},
        {"fx from 200, no text", 48, n_bytes({200}, 11), kNetMalformed, -1},
        // Script images by sub-type; unknown ones are passed over.
        {"image create, no path", 51, {0}, kNetMalformed, -1},
        {"image create", 51, n_bytes({0, 1, 'a'}, 8), kNetOk, 11},
        {"image create, short", 51, n_bytes({0, 1, 'a'}, 7), kNetMalformed, -1},
        {"image colour", 51, n_bytes({1}, 5), kNetOk, 6},
        {"image colour, short", 51, n_bytes({1}, 4), kNetMalformed, -1},
        {"image alpha", 51, n_bytes({2}, 3), kNetOk, 4},
        {"image blend, short", 51, n_bytes({3}, 2), kNetMalformed, -1},
        {"image scale", 51, n_bytes({4}, 10), kNetOk, 11},
        {"image scale, short", 51, n_bytes({4}, 9), kNetMalformed, -1},
        {"image position", 51, n_bytes({5}, 8), kNetOk, 9},
        {"image position, short", 51, n_bytes({5}, 7), kNetMalformed, -1},
        {"image remove", 51, n_bytes({6}, 2), kNetOk, 3},
        {"image frame, short", 51, n_bytes({7}, 2), kNetMalformed, -1},
        {"image physics parent", 51, n_bytes({8}, 6), kNetOk, 7},
        {"image physics parent, short", 51, n_bytes({8}, 5), kNetMalformed, -1},
        {"image shadow", 51, n_bytes({9}, 3), kNetOk, 4},
        {"image sub-type 10", 51, n_bytes({10}, 9), kNetOk, 1},
        // HUD texts: each part only when enough follows.
        {"hud clear", 234, {255}, kNetOk, 1},
        {"hud no text", 234, n_bytes({5}, 4), kNetMalformed, -1},
        {"hud no position", 234, n_bytes(with_wide({5}, u"ab"), 3), kNetMalformed, -1},
        {"hud no alignment", 234, n_bytes(with_wide({5}, u"ab"), 4), kNetMalformed, -1},
        {"hud no size", 234, n_bytes(with_wide({5}, u"ab"), 6), kNetMalformed, -1},
        {"hud full", 234, n_bytes(with_wide({5}, u"ab"), 7), kNetOk, 14},
        // Object data: nothing sends it; a long enough body is passed over.
        {"object data", 38, {1, 2, 3}, kNetOk, 0},
        {"object data, short", 38, {1, 2}, kNetMalformed, -1},
        // Tiles: the look's six bytes are optional.
        {"tile plain", 62, n_bytes({}, 5), kNetOk, 5},
        {"tile look cut", 62, n_bytes({}, 10), kNetOk, 5},
        {"tile with look", 62, n_bytes({}, 11), kNetOk, 11},
        // Server settings: texts for 1, 11 and 12, int32 up to 25.
        {"setting 0", 237, {0, 1}, kNetBadSubtype, -1},
        {"setting 1", 237, {1, 2, 'a', 'b'}, kNetOk, 4},
        {"setting 2", 237, n_bytes({2}, 4), kNetOk, 5},
        {"setting 11", 237, {11, 1, 'a'}, kNetOk, 3},
        {"setting 12", 237, {12, 1, 'a'}, kNetOk, 3},
        {"setting 13", 237, n_bytes({13}, 4), kNetOk, 5},
        {"setting 24", 237, n_bytes({24}, 4), kNetOk, 5},
        {"setting 25", 237, {25, 0, 0, 0, 0}, kNetOk, 5},
        {"setting 26", 237, n_bytes({26}, 4), kNetBadSubtype, -1},
        // Sprays at a client; player 0 is the server asking for ours.
        {"spray placed", 28, n_bytes({2, 0}, 5), kNetOk, 7},
        {"spray placed, short", 28, n_bytes({2, 0}, 4), kNetOk, 2},
        {"spray asked for", 28, {0, 1}, kNetOk, 2},
        {"spray data", 28, {2, 2, 2, 0, 7, 7}, kNetOk, 6},
        {"spray sub-type 3", 28, n_bytes({2, 3}, 5), kNetBadSubtype, -1},
        // Votes at a client.
        {"vote kick", 43, {2, 1, 1, 0}, kNetOk, 4},
        {"vote map", 43, {2, 2, 1, 0}, kNetOk, 4},
        {"vote kind 3", 43, {2, 3, 1, 0}, kNetBadSubtype, -1},
        // The background: sub-bodies without length test.
        {"background image", 66, {1, 1, 'a'}, kNetOk, 3},
        {"background scroll", 66, n_bytes({2}, 8), kNetOk, 9},
        {"background tiling", 66, n_bytes({3}, 4), kNetOk, 5},
        {"background sub-type 4", 66, n_bytes({4}, 4), kNetOk, 1},
    };
    player(1);  // player 2 of the sprays and votes
    player(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(handle(c.id, c.body, peer), c.result);
        if (c.read >= 0) {
            EXPECT_EQ(read, c.read);
        }
    }
}

TEST_F(netHandlers, ServerSubTypesOfSpraysAndVotes) {
    me->team = 1;
    me->health = 100;
    const std::vector<LengthCase> cases = {
        {"spray placed, short", 28, n_bytes({0}, 4), kNetOk, 1},
        {"spray placed", 28, {0, 64, 0, 64, 0, 1}, kNetOk, 6},
        {"spray data", 28, {2, 2, 0, 7, 7}, kNetOk, 5},
        {"spray request is the server's", 28, {1}, kNetBadSubtype, -1},
        {"spray sub-type 3", 28, n_bytes({3}, 5), kNetBadSubtype, -1},
        {"vote kind 3", 43, {3, 1, 0}, kNetBadSubtype, -1},
        {"vote kick", 43, {1, 1, 0}, kNetOk, 3},
        {"screen size", 232, {1, 0, 4, 0, 3}, kNetOk, 5},
        {"4:3 screen", 232, {2, 1}, kNetOk, 2},
        {"window", 232, {3, 1}, kNetOk, 2},
        {"setting 4", 232, {4, 1}, kNetMalformed, -1},
        {"no setting", 232, {}, kNetMalformed, -1},
        {"map change ordered by a client", 239, {1}, kNetBadSubtype, -1},
        {"bomb completion is the server's", 30, {3}, kNetWrongSide, -1},
        {"process sub-type 9", 30, {9}, kNetOk, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(handle(c.id, c.body, peer_of(me)), c.result);
        if (c.read >= 0) {
            EXPECT_EQ(read, c.read);
        }
    }
    EXPECT_EQ(me->screenResX, 1024);
    EXPECT_EQ(me->screenResY, 768);
    ASSERT_TRUE(me->spraybank);
    EXPECT_EQ(me->spraybank->size(), 2u);
}

TEST_F(netHandlers, ClientSettingsRunTheHookAndTheGuardEndsTheDatagram) {
    lua_reset();
    lua_pcmd(u"function cs(id, s, a, b) print('cs '..id..' '..s..' '..tostring(a)..' '..tostring(b)) end", 0, 0);
    addhook(u"clientsetting", u"cs", 0);
    const auto lines = printed([&] {
        EXPECT_EQ(handle(232, {1, 0, 4, 0, 3}, peer_of(me)), kNetOk);
        EXPECT_EQ(handle(232, {3, 1}, peer_of(me)), kNetOk);
    });
    const std::string id = std::to_string(me->id);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "cs " + id + " 1 1024 768"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "cs " + id + " 3 1 nil"), lines.end());
    freehook(u"clientsetting", u"cs");
    for (int i = 2; i < 60; ++i) EXPECT_EQ(handle(232, {2, 0}, peer_of(me)), kNetOk);
    EXPECT_EQ(handle(232, {2, 0}, peer_of(me)), kNetBadSender);
}

TEST_F(netHandlers, AClientAppliesObjectsItemsAndHostages) {
    auto other = player(2);
    be_client();
    auto object = Tdo::add(-1, 3, 64, 64);
    object->health = 50;
    const auto oid = static_cast<uint8_t>(object->id);
    EXPECT_EQ(handle(37, {oid, 0, 201}, peer), kNetOk);
    EXPECT_EQ(object->health, 50);
    EXPECT_EQ(handle(37, {oid, 0, 200}, peer), kNetOk);
    EXPECT_EQ(object->health, 200);

    // Amounts 0 on the wire stand for the type's defaults.
    EXPECT_EQ(handle(33, {30, 9, 0, 3, 0, 4, 0, 0, 0, 0, 0}, peer), kNetOk);
    auto item = Titem::get(9);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->ammoin, weapon_ammoin[30]);
    EXPECT_EQ(item->ammo, weapon_ammo[30]);
    EXPECT_EQ(handle(33, {30, 10, 0, 3, 0, 4, 0, 6, 0, 11, 0}, peer), kNetOk);
    EXPECT_EQ(Titem::get(10)->ammoin, 5);
    EXPECT_EQ(Titem::get(10)->ammo, 10);

    // A rescue pays 1000 up to 16000; a killed hostage costs 1500 down to 0.
    auto hostage = Thostage::add();
    const auto hid = static_cast<uint8_t>(hostage->id);
    const auto pid = static_cast<uint8_t>(other->id);
    other->money = 15500;
    EXPECT_EQ(handle(29, {hid, 2, 0, 0, pid, 0}, peer), kNetOk);
    EXPECT_EQ(other->money, 16000);
    EXPECT_EQ(hostage->health, 0);
    other->money = 1000;
    EXPECT_EQ(handle(29, {hid, 4, 0, 0, pid, 0}, peer), kNetOk);
    EXPECT_EQ(other->money, 0);
}

TEST_F(netHandlers, AClientAppliesSettingsImagesAndHudTexts) {
    be_client();
    EXPECT_EQ(handle(237, {11, 2, 'a', 'b'}, peer), kNetOk);
    EXPECT_EQ(set_sv_supply[1], u"ab");
    EXPECT_EQ(handle(237, {13, 2, 0, 0, 0}, peer), kNetOk);
    EXPECT_EQ(set_sv_hud[1], 2);
    // The physics switch travels like the other numbers.
    EXPECT_EQ(handle(237, {25, 1, 0, 0, 0, 240, 1, 0}, peer), kNetOk);
    EXPECT_EQ(set_sv_physics[1], 1);

    // A short resource form is expanded; "?" and one character stays.
    Trestable::table = {u"gfx/a.png", u"gfx/b.png"};
    const String two = Trestable::shorten(u"gfx/b.png");
    ASSERT_EQ(two.size(), 3u);
    auto create = [&](const String& path, uint8_t id) {
        Bytes body{0, static_cast<uint8_t>(path.size())};
        for (char16_t c : path) body.push_back(static_cast<uint8_t>(c));
        body.insert(body.end(), {id, 0, 0, 0x80, 0, 0x80, 0, 0});
        EXPECT_EQ(handle(51, body, peer), kNetOk);
        return Tdo::get(id);
    };
    auto expanded = create(two, 1);
    ASSERT_TRUE(expanded);
    EXPECT_EQ(expanded->path, u"gfx/b.png");
    auto kept = create(u"?a", 2);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->path, u"?a");
    Trestable::table.clear();

    // HUD texts: stored up to id 199; 255 clears them all.
    EXPECT_EQ(handle(234, n_bytes(with_wide({5}, u"hi"), 0), peer), kNetMalformed);
    const Bytes tail{0x10, 0x40, 0x14, 0x40, 1, 2, 13};  // x 16, y 20
    Bytes five = with_wide({5}, u"hi");
    five.insert(five.end(), tail.begin(), tail.end());
    EXPECT_EQ(handle(234, five, peer), kNetOk);
    EXPECT_EQ(hud_pxm_txt[5], u"hi");
    EXPECT_EQ(hud_pxm_x[5], 16);
    EXPECT_EQ(hud_pxm_y[5], 20);
    EXPECT_EQ(hud_pxm_size[5], 13);
    EXPECT_EQ(hud_pxm, 1);
    EXPECT_EQ(hud_pxm_peak, 5);
    Bytes beyond = with_wide({200}, u"no");
    beyond.insert(beyond.end(), tail.begin(), tail.end());
    EXPECT_EQ(handle(234, beyond, peer), kNetOk);
    EXPECT_EQ(hud_pxm, 1);
    EXPECT_EQ(handle(234, {255}, peer), kNetOk);
    EXPECT_TRUE(hud_pxm_txt[5].empty());
    EXPECT_EQ(hud_pxm, 0);
    EXPECT_EQ(hud_pxm_peak, 0);
}

TEST_F(netHandlers, ChatAndConsoleLinesAtAClient) {
    be_client();
    Peer rc_server;
    // Chat from the remote-control window's server is read like the joined
    // server's; from anyone else it is refused.
    const Bytes chat = with_wide({0, 1}, u"hi");
    EXPECT_EQ(handle(240, chat, rc_server), kNetBadSender);
    men_w_rc_svip = con_of(rc_server)->ip;
    men_w_rc_svport = rc_server.port();
    EXPECT_EQ(handle(240, chat, rc_server), kNetOk);
    EXPECT_EQ(read, static_cast<int>(chat.size()));
    men_w_rc_svip = 0;
    men_w_rc_svport = 0;
    // A console line without debug is read and dropped.
    const Bytes line{3, 0, 'a', 'b', 'c'};
    set_debug = 0;
    EXPECT_EQ(handle(243, line, peer), kNetOk);
    EXPECT_EQ(read, 5);
    EXPECT_EQ(handle(243, line, Peer()), kNetBadSender);
}

// A remote command's output reaches a client as the server's radio kind: each
// line is shown, and a `players` listing teaches the players' addresses.
TEST_F(netHandlers, RemoteOutputLinesAtAClientAreShownAndReadForPlayerAddresses) {
    be_client();
    auto other = player(1);
    const std::u16string entry =
        u"\u00A9255025000# " + std::u16string(str(int32_t(other->id))) + u", Bob, IP 10.1.2.3:4567, KORB #77, T";
    std::vector<std::string> lines = printed([&] {
        for (std::u16string_view line : {std::u16string_view(u"----- List of Players -----"), std::u16string_view(entry)})
            EXPECT_EQ(handle(240, with_wide({0, 3}, line), peer), kNetOk);
    });
    const std::string shown = "# " + std::to_string(other->id) + ", Bob, IP 10.1.2.3:4567, KORB #77, T";
    EXPECT_EQ(lines, (std::vector<std::string>{"----- List of Players -----", shown}));
    EXPECT_EQ(other->ip, dotted_to_ip(u"10.1.2.3"));
    EXPECT_EQ(other->port, 4567);
    EXPECT_EQ(other->korbid, 77);
    Tconhandleremote::mode = 0;
    // A line is cut to 255 characters like every message text.
    lines = printed([&] { EXPECT_EQ(handle(240, with_wide({0, 3}, std::u16string(300, u'x')), peer), kNetOk); });
    EXPECT_EQ(lines, std::vector<std::string>{std::string(255, 'x')});
}

}  // namespace
}  // namespace zk::gametest
