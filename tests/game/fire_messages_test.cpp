// The firing and weapon messages of a joined player, through the dispatcher.
#include <string>
#include <vector>

#include "game_fixture.h"

#include "game/attack.h"
#include "lua/tile_grid.h"
#include "net/net.h"

namespace zk::gametest {
namespace {

class gameFireMessages : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        test::draw_grid(std::vector<std::string>(20, std::string(20, '.')));
        set_sv_recoil = {0, 0};
        set_sv_floodprot = 1;
        game_phase = 1;
        shooter = player(1, true);
        shooter->x = 40;
        shooter->y = 48;
        shooter->rot = 90;
        Titem::give(shooter->id, 30, -1, -1);
        shooter->setweapon(30, 0);
        watcher = player(2, true);
        watcher->x = 300;
        watcher->y = 300;
    }
    void TearDown() override {
        test::clear_grid();
        game_phase = 0;
        GameTest::TearDown();
    }
    // The shooter's datagram of messages, read by the server.
    void from_shooter(const Bytes& body) {
        peer_of(shooter).send(port, next_id, {}, body);
        next_id = static_cast<uint16_t>(next_id + 2);
        testpeer::readable(udp->fd(), 1000);
        game_net(0);
    }
    std::shared_ptr<Tpl> shooter, watcher;
    uint16_t next_id = 2;
};

TEST_F(gameFireMessages, FireWithIndexZeroIsIndexOne) {
    from_shooter({7, 0});
    EXPECT_EQ(shooter->weapon->ammoin, 29);
    EXPECT_EQ(shooter->random, 2);  // 1 used
    EXPECT_EQ(sent(watcher), (Bytes{7, 1, 1}));
}

TEST_F(gameFireMessages, AnAngleIsRelayedAsItCame) {
    from_shooter({68, 0x00, 0xC0});
    EXPECT_EQ(shooter->weapon->ammoin, 29);
    EXPECT_EQ(sent(watcher), (Bytes{68, 1, 0x00, 0xC0}));
}

TEST_F(gameFireMessages, SwitchReloadAndModeMessages) {
    Titem::give(shooter->id, 35, -1, -1);
    shooter->weapon->ammoin = 10;
    from_shooter({16, 1, 9, 35, 2, 8, 1, 9, 30, 255});
    EXPECT_EQ(shooter->weapon->typ, 30);
    EXPECT_EQ(shooter->getweapon(35)->mode, 1);
    EXPECT_EQ(shooter->reload, -3);  // the switch ended the reload
    EXPECT_EQ(sent(watcher), (Bytes{16, 1, 1, 9, 1, 35, 2, 8, 1, 1, 9, 1, 30, 0}));
}

TEST_F(gameFireMessages, TheGuardDropsTheFloodButReadsOn) {
    Bytes body;
    for (int i = 0; i < 31; ++i) body.insert(body.end(), {16, 3});
    body.insert(body.end(), {9, 30, 255});
    from_shooter(body);
    // Reload steps beyond the guard's 30 are dropped; the switch after them is read.
    EXPECT_LE(shooter->c_reload, 30);
    EXPECT_EQ(shooter->c_weaponswitch, 1);
}

TEST_F(gameFireMessages, ShortOrMisdirectedMessagesChangeNothing) {
    from_shooter({68, 0x00});
    from_shooter({61, 1, 30, 5, 0, 5, 0});
    EXPECT_EQ(shooter->weapon->ammoin, 30);
    EXPECT_TRUE(sent(watcher).empty());
}

}  // namespace
}  // namespace zk::gametest
