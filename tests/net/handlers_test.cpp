// The common rules of the game message handlers (side, sender, length and
// flood guard) and the life, team, round and weapon messages of both sides.
#include <string>
#include <vector>

#include "game/game_fixture.h"

#include "core/frameclock.h"
#include "game/game.h"
#include "game/modes.h"
#include "net/floodguard.h"
#include "net/handler_contract.h"
#include "net/net.h"
#include "objects/weapons.h"
#include "world/entity.h"

namespace zk::gametest {
namespace {

class netHandlers : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        Tfloodguard::freeall();
        set_sv_floodprot = 1;
        set_sv_autoteambalance = {0, 0};
        game_roundend_mode_set = 0;
        me = player(0, true);
        me->health = 0;
    }
    void TearDown() override {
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
    uint16_t next_id = 2;
};

// Each handler's least body on each side; -1: the message never arrives at
// that side (result 3 before anything is read).
struct Needs {
    int id, server, client;
};
constexpr Needs kNeeds[] = {
    {7, 0, 1},   {8, 1, 2},   {9, 2, 3},   {16, 1, 2},  {17, -1, 4}, {19, 0, 7},   {20, 2, 3},  {21, -1, 1},
    {22, -1, 0}, {27, 9, 10}, {39, 0, -1}, {60, 1, 2},  {64, -1, 4}, {68, 2, 3},   {69, -1, 0}, {226, -1, 0},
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
    for (int id : {7, 8, 9, 16, 19, 20, 27, 39, 60, 68})
        EXPECT_EQ(handle(id, id == 19 ? Bytes{} : Bytes(9, 1), stranger), kNetBadSender) << id;
    be_client();
    for (int id : {7, 17, 19, 20, 21, 22, 64, 69, 226}) EXPECT_EQ(handle(id, Bytes(9, 1), stranger), kNetBadSender) << id;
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

}  // namespace
}  // namespace zk::gametest
