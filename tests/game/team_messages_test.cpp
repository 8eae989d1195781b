// A joined player's team choice (20) and whom he follows as a spectator (67),
// through the dispatcher.
#include <algorithm>

#include "game_fixture.h"

#include "game/modes.h"
#include "net/net.h"

namespace zk::gametest {
namespace {

class gameTeamMessages : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // With the balance off, the sizes of the teams cannot cause a refusal.
        set_sv_autoteambalance = {0, 0};
        set_sv_floodprot = 1;
        game_roundend_mode_set = 0;
        p = player(0, true);
        watcher = player(2, true);
    }
    void TearDown() override {
        set_sv_autoteambalance = {1, 1};
        GameTest::TearDown();
    }
    // Even packet ids are the reliable ones, so the id goes up by two, and the cast lets it wrap
    // at 16 bits. The wait is needed because the datagram crosses a real socket; game_net would
    // find nothing if it ran too early.
    void from_player(const Bytes& body) {
        peer_of(p).send(port, next_id, {}, body);
        next_id = static_cast<uint16_t>(next_id + 2);
        testpeer::readable(udp->fd(), 1000);
        game_net(0);
    }
    std::shared_ptr<Tpl> p, watcher;
    uint16_t next_id = 2;
};

TEST_F(gameTeamMessages, AChoiceIsCheckedByTheTeamRules) {
    from_player({20, 3, 1});  // no such team
    EXPECT_EQ(p->team, 0);
    from_player({20, 1, 2});
    EXPECT_EQ(p->team, 1);
    EXPECT_EQ(p->look, 2);
    // The announcement names player 1, team 1 and look 2. It is searched for, since the watcher
    // may have been sent other messages as well.
    Bytes seen = sent(watcher);
    const Bytes announce{20, 1, 1, 2};
    EXPECT_NE(std::search(seen.begin(), seen.end(), announce.begin(), announce.end()), seen.end());
}

TEST_F(gameTeamMessages, ASpectatorFollowsWhomHeAsks) {
    from_player({67});  // nothing follows: nothing changes
    EXPECT_EQ(p->specpl, 0);
    from_player({67, 2});
    EXPECT_EQ(p->specpl, 2);
}

}  // namespace
}  // namespace zk::gametest
