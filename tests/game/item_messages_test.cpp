// The drop, collect and projectile messages of a joined player through the
// dispatcher, and a client applying the server's buy, drop, collect and throw
// announcements.
#include "game_fixture.h"

#include "core/helpers.h"
#include "game/attack.h"
#include "game/game.h"
#include "game/maplook.h"
#include "net/net.h"
#include "objects/projectile.h"

namespace zk::gametest {
namespace {

class gameItemMessages : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        Tpro::freeall();
        set_sv_floodprot = 1;
        thrower = player(1, true);
        thrower->x = 100;
        thrower->y = 200;
        Titem::give(thrower->id, 30, 90, 30);
        Titem::give(thrower->id, 52, 0, 2);
        thrower->setweapon(30, 0);
        watcher = player(2, true);
    }
    void TearDown() override {
        Tpro::freeall();
        e_player.reset();
        hud_rebuy_now = {};
        GameTest::TearDown();
    }
    void from_thrower(const Bytes& body) {
        peer_of(thrower).send(port, next_id, {}, body);
        next_id = static_cast<uint16_t>(next_id + 2);
        testpeer::readable(udp->fd(), 1000);
        game_net(0);
    }
    // A flashbang thrown from the thrower's position, 300 units.
    static Bytes throw_flashbang() { return {27, 52, 100, 0, 200, 0, 0x00, 0x40, 0x2C, 0x01}; }

    std::shared_ptr<Tpl> thrower, watcher;
    uint16_t next_id = 2;
};

TEST_F(gameItemMessages, ADropAndAThrowInOneDatagram) {
    Bytes body{24, 30, 5, 0, 200, 0, 0};  // asks for more reserve than he has
    const Bytes fb = throw_flashbang();
    body.insert(body.end(), fb.begin(), fb.end());
    from_thrower(body);
    EXPECT_EQ(sent(watcher), (Bytes{24, 1, 30, 5, 0, 90, 0, 0, 1, 0, 3, 0, 6, 0, 50,    // the drop, the knife in hand
                                    27, 1, 52, 100, 0, 200, 0, 0x00, 0x40, 0x2C, 0x01}));  // the throw
    EXPECT_EQ(thrower->getweapon(52)->ammoin, 1);
}

TEST_F(gameItemMessages, TheDeadNeitherDropNorThrowNorSpendTheirRate) {
    thrower->health = 0;
    Bytes body{24, 30, 5, 0, 5, 0, 0};
    for (int i = 0; i < 61; ++i) {
        const Bytes fb = throw_flashbang();
        body.insert(body.end(), fb.begin(), fb.end());
    }
    from_thrower(body);
    EXPECT_TRUE(sent(watcher).empty());
    EXPECT_TRUE(thrower->getweapon(30));
    thrower->health = 100;
    from_thrower(throw_flashbang());
    EXPECT_EQ(sent(watcher).size(), 11u);
}

TEST_F(gameItemMessages, WhatTheServerLeavesUnread) {
    struct Case {
        const char* what;
        Bytes body;
    } cases[] = {
        {"a projectile one byte short", {27, 52, 100, 0, 200, 0, 0, 0, 44}},
        {"a drop one byte short", {24, 30, 5, 0, 5}},
        // Only servers send 25: it ends the datagram, the drop after it is lost.
        {"a collect", {25, 1, 1, 0, 30, 0, 0, 0, 0, 0, 24, 30, 5, 0, 5, 0, 0}},
    };
    for (const auto& c : cases) {
        from_thrower(c.body);
        EXPECT_TRUE(sent(watcher).empty()) << c.what;
        EXPECT_TRUE(thrower->getweapon(30)) << c.what;
    }
}

TEST_F(gameItemMessages, AClientAppliesWhatItsServerAnnounces) {
    e_server = 0;
    e_player = thrower;
    // A refusal changes nothing; a purchase sets the money, gives and selects.
    game_buy(thrower->id, 253, 100, 0, 0);
    EXPECT_EQ(thrower->money, 0);
    game_buy(thrower->id, 1, 700, 0, 0);
    EXPECT_EQ(thrower->money, 700);
    EXPECT_EQ(thrower->weapon->typ, 1);
    EXPECT_EQ(hud_rebuy_now[0], 1);
    // The rifle goes to the announced ground id and tile; the held type follows.
    game_drop(thrower->id, 30, 7, 60, 1, 9, 3, 6, 1, 0);
    EXPECT_FALSE(thrower->getweapon(30));
    auto rifle = Titem::get(9);
    ASSERT_TRUE(rifle);
    EXPECT_EQ(rifle->x * 100 + rifle->y, 306);
    EXPECT_EQ(rifle->ammoin * 1000 + rifle->ammo * 10 + rifle->mode, 7601);
    // The stack takes the announced count; what did not fit stays.
    auto flashbangs = Titem::add(12, 52, 3, 6);
    flashbangs->ammoin = 3;
    thrower->getweapon(52)->ammoin = 1;
    game_collect(thrower->id, 12, 52, 2, 0, 0);
    EXPECT_EQ(thrower->getweapon(52)->ammoin, 2);
    EXPECT_EQ(flashbangs->ammoin, 2);
    // A zoom weapon is taken unzoomed.
    game_collect(watcher->id, Titem::add(13, 35, 3, 6)->id, 35, 10, 20, 2);
    EXPECT_EQ(watcher->getweapon(35)->mode, 0);
    // Another player's throw becomes a projectile here, unchecked and untold.
    game_weapon_grenade_net(*watcher, 49, 300, 40, 200, 0, RotationFromShortToFloat(16384));
    ASSERT_EQ(Tpro::list.size(), 1u);
    EXPECT_EQ((*Tpro::list.begin())->dir, 90.0f);
    EXPECT_TRUE(sent(watcher).empty());
}

}  // namespace
}  // namespace zk::gametest
