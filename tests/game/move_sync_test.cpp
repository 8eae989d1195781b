// The position and view messages: what the server forwards each frame to
// whom, teleports, and what a client reports at its connection setting.
#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "game_fixture.h"

#include "game/move.h"
#include "game/round.h"
#include "lua/tile_grid.h"
#include "net/net.h"

namespace zk::gametest {
namespace {

class gameMoveSync : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // An open map of 1920 by 960 units, so no wall has a part in these tests.
        test::draw_grid(std::vector<std::string>(30, std::string(60, '.')));
        set_sv_spectatemouse = 1;
    }
    void TearDown() override {
        test::clear_grid();
        // The client test puts its player into this global; the reference is dropped before the
        // base fixture cleans up.
        e_player.reset();
        GameTest::TearDown();
    }
    std::shared_ptr<Tpl> standing(float x, float y, int team = 1) {
        auto p = player(team, true);
        p->x = x;
        p->y = y;
        return p;
    }
    // The message ids of every body sent to q since the last call, read by
    // their lengths.
    static std::vector<int> ids(const std::shared_ptr<Tpl>& q) {
        const Bytes all = sent(q);
        std::vector<int> out;
        for (size_t i = 0; i < all.size();) {
            const int id = all[i];
            out.push_back(id);
            // Bodies follow each other without a separator, so one wrong length would misread all
            // that come after it. The 6 covers 10, 11 and 15 (id, player, two shorts); the mouse
            // versions 70, 71 and 72 are one byte longer than 12, 13 and 14.
            i += id == 12 ? 4 : id == 70 ? 5 : id == 13 || id == 14 ? 8 : id == 71 || id == 72 ? 9 : 6;
        }
        return out;
    }
};

TEST_F(gameMoveSync, PositionsAndViewsTravelAsUnsignedShorts) {
    // Negative positions become 0 and large ones wrap: 70000 - 65536 = 4464, which is 0x1170. A
    // full turn is 65536 steps, so -90 degrees is 270 / 360 * 65536 = 0xC000, and -360090 is the
    // same angle after 1000 turns. A view that is not a number is sent as 0.
    struct Case {
        float x, rot;
        Bytes body;
    } cases[] = {
        {-5, 0, {13, 1, 0, 0, 48, 0, 0, 0}},
        {70000.9f, 360, {13, 1, 0x70, 0x11, 48, 0, 0, 0}},
        {100.7f, -90, {13, 1, 100, 0, 48, 0, 0x00, 0xC0}},
        {100, -360090, {13, 1, 100, 0, 48, 0, 0x00, 0xC0}},
        {100, std::numeric_limits<float>::quiet_NaN(), {13, 1, 100, 0, 48, 0, 0, 0}},
    };
    auto p = standing(0, 48);
    auto watcher = standing(100, 48, 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        p->x = c.x;
        p->rot = c.rot;
        p->net_moved = 1;
        p->net_rotated = 1;
        // Set anew in each round because the sync moves the frame count on. Without it the watcher
        // at x = 100 could miss the case at 70000.9, which is far out of his near range.
        p->net_fwd = 2;  // a frame that reaches every receiver
        game_player_sync_server();
        EXPECT_EQ(sent(watcher), c.body);
    }
}

TEST_F(gameMoveSync, FarPlayersGetEveryThirdFrame) {
    auto p = standing(1000, 400);
    // The near range reaches 524 units in x and 339 in y, both included. The far players each
    // exceed just one of the two by a single unit, which is enough to lose the full rate.
    auto near = standing(1000 + 524, 400 - 339, 2);
    auto far_x = standing(1000 - 525, 400, 2);
    auto far_y = standing(1000, 400 + 340, 2);
    std::vector<int> got_near, got_far;
    for (int frame = 0; frame < 6; ++frame) {
        // The sync clears the flag after each frame, so the move has to be reported again.
        p->net_moved = 2;
        game_player_sync_server();
        got_near.push_back(static_cast<int>(ids(near).size()));
        // The counts of both far players are added, so a 2 means that each of them got his message
        // in that frame.
        got_far.push_back(static_cast<int>(ids(far_x).size() + ids(far_y).size()));
    }
    EXPECT_EQ(got_near, (std::vector<int>{1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(got_far, (std::vector<int>{0, 0, 2, 0, 0, 2}));
    EXPECT_TRUE(ids(p).empty());
    EXPECT_EQ(p->net_moved, 0);
}

TEST_F(gameMoveSync, SpectatorsFollowingAHumanSeeHisMouse) {
    // The follower gets 71, 72 or 70 in place of 13, 14 or 12 when a human turns and the setting
    // is on. For turning alone he must also be dead; a mere move has no mouse version.
    struct Case {
        const char* what;
        int moved, rotated, bot, mouse, spectator_health;
        int expected;
    } cases[] = {
        {"a moving, turning human", 1, 1, 0, 1, 0, 71},
        {"the same walking", 2, 1, 0, 1, 0, 72},
        {"a bot", 1, 1, 1, 1, 0, 13},
        {"the setting off", 2, 1, 0, 0, 0, 14},
        {"only turning, to a dead follower", 0, 1, 0, 1, 0, 70},
        {"only turning, to a living follower", 0, 1, 0, 1, 100, 12},
        {"only moving", 1, 0, 0, 1, 0, 10},
    };
    auto p = standing(100, 100);
    auto spectator = standing(200, 100, 0);
    auto other = standing(300, 100, 2);
    spectator->specpl = p->id;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        p->net_moved = c.moved;
        p->net_rotated = c.rotated;
        p->bot = c.bot;
        set_sv_spectatemouse = c.mouse;
        spectator->health = c.spectator_health;
        game_player_sync_server();
        EXPECT_EQ(ids(spectator), std::vector<int>{c.expected});
        // A player who follows nobody gets the plain message in the same frame, so the expected id
        // is mapped back to it.
        const int plain = c.expected == 71 ? 13 : c.expected == 72 ? 14 : c.expected == 70 ? 12 : c.expected;
        EXPECT_EQ(ids(other), std::vector<int>{plain});
    }
}

TEST_F(gameMoveSync, ATeleportIsToldToEveryoneAndReplacesTheForward) {
    auto p = standing(100, 100);
    auto watcher = standing(200, 100, 2);
    // A forward is already waiting here. The teleport must cancel it, or the watcher would get the
    // position a second time from the sync below.
    p->net_moved = 1;
    p->net_trace->time = ms - 500;
    game_setpos(p->id, 500, 300, 0);
    // The trace clock restarts with the teleport, so the 500 ms before it grant no distance for
    // the next report.
    EXPECT_EQ(p->net_trace->elapsed(), 0);
    const Bytes told{15, uint8_t(p->id), 0xF4, 0x01, 0x2C, 0x01};
    EXPECT_EQ(sent(p), told);
    EXPECT_EQ(sent(watcher), told);
    EXPECT_EQ(p->tilex, 15);
    game_player_sync_server();
    EXPECT_TRUE(sent(watcher).empty());
}

TEST_F(gameMoveSync, AClientReportsAtItsConnectionRateAndMergesWhatWaits) {
    auto self = standing(100, 100);
    e_server = 0;
    e_player = self;
    e_server_ip = testpeer::kLoopback;
    e_server_port = peer.port();
    auto server = Tudp_con::get(e_server_ip, static_cast<uint16_t>(e_server_port), 1);
    // Returns what is queued for the server and empties the queue, so that each check sees only
    // the messages since the last one.
    auto reports = [&] {
        Bytes all;
        for (const auto& packet : server->out) all.insert(all.end(), packet->d.begin(), packet->d.end());
        server->out.clear();
        server->lp.reset();
        return all;
    };
    // At setting 0 two calls pass without a message and the third sends. The move from the first
    // call and the turn from the second go out merged as one message 71.
    set_connection = 0;
    self->rot = 90;
    self->mdist = 250;
    self->net_moved = 1;
    game_player_sync_client();
    self->net_rotated = 1;
    game_player_sync_client();
    EXPECT_TRUE(reports().empty());
    game_player_sync_client();
    // A client's message carries no player id. 90 degrees become 0x4000, low byte first, and the
    // mouse distance of 250 travels as the single byte 128.
    EXPECT_EQ(reports(), (Bytes{71, 100, 0, 100, 0, 0x00, 0x40, 128}));
    EXPECT_EQ(self->net_moved + self->net_rotated, 0);

    set_connection = 2;
    // At setting 2 the very first call sends, and a turn without a move takes the shorter message
    // 70.
    self->net_rotated = 1;
    game_player_sync_client();
    EXPECT_EQ(reports(), (Bytes{70, 0x00, 0x40, 128}));
    e_server_ip = 0;
    e_server_port = 0;
}

}  // namespace
}  // namespace zk::gametest
