// Clearing the match and the map-change messages, in process.
#include "game/game_fixture.h"
#include "game/game.h"
#include "net/handlers.h"
#include "net/net.h"
#include "net/server_start.h"
#include "net/udp/udp.h"
#include "objects/dynobject.h"
#include "objects/hostage.h"
#include "objects/projectile.h"

namespace zk::gametest {
namespace {

// Checks that clear() empties the match state and that message 239 is treated differently by
// server and client. A server refuses sub-type 1, the order to change, and takes sub-type 2 as a
// player's ready answer; a client obeys the order and answers with sub-type 2. The deliver helper
// sets the globals udp_con and udp_p around the handler call, so no socket is involved.
class MapChangeTest : public GameTest {
protected:
    // Runs one message 239 as the dispatcher would, from `from`'s connection.
    int deliver(const std::shared_ptr<Tudp_con>& from, Bytes message) {
        udp_con = from;
        udp_p = Tudp_p::Create();
        udp_p->d = std::move(message);
        udp_p->readpos = 1;
        const int result = n239_changemap();
        udp_con = nullptr;
        udp_p = nullptr;
        return result;
    }
};

TEST_F(MapChangeTest, ClearLeavesNoMatchBehind) {
    player(1);
    player(2, true);
    Titem::add(-1, 30, 3, 3);
    // Round, score and change flag get values other than 0, so the zeros checked below can come
    // only from clear().
    game_round = 4;
    game_score_t = 2;
    e_changemap = 1;
    clear();
    EXPECT_TRUE(Tpl::list.empty());
    EXPECT_EQ(Tpl::count_t(), 0);
    EXPECT_EQ(Tpl::count_ct(), 0);
    EXPECT_TRUE(Titem::list.empty());
    EXPECT_TRUE(Tdo::list.empty());
    EXPECT_TRUE(Thostage::list.empty());
    EXPECT_EQ(game_round, 0);
    EXPECT_EQ(game_score_t, 0);
    EXPECT_EQ(e_server, 0);
    EXPECT_EQ(e_changemap, 0);
    // A second clear, as on a process that never hosted, changes nothing.
    clear();
    EXPECT_EQ(e_server, 0);
    EXPECT_TRUE(Tpl::list.empty());
}

TEST_F(MapChangeTest, ServerTakesReadyAnswersAndRefusesOrders) {
    auto p = player(1, true);
    EXPECT_EQ(deliver(p->con, {239, 1}), kNetBadSubtype);
    // A refused order must not mark the player as ready.
    EXPECT_EQ(p->net_changemap, 0);
    // The sub-type byte is missing, which counts as malformed and not as a bad sub-type.
    EXPECT_EQ(deliver(p->con, {239}), kNetMalformed);
    EXPECT_EQ(deliver(p->con, {239, 2}), kNetOk);
    EXPECT_EQ(p->net_changemap, 1);
}

TEST_F(MapChangeTest, ClientAnswersReadyAtOnce) {
    Peer server;
    auto con = con_of(server);
    e_server = 0;
    e_server_ip = con->ip;
    e_server_port = con->port;
    EXPECT_EQ(deliver(con, {239, 1}), kNetOk);
    EXPECT_EQ(e_changemap, 1);
    Bytes all;
    // Joins the bodies of the queued packets, so the check holds however the answer is split.
    for (const auto& packet : con->out) all.insert(all.end(), packet->d.begin(), packet->d.end());
    EXPECT_EQ(all, (Bytes{239, 2}));
    EXPECT_EQ(con->out.back()->id % 2, 0);  // reliable
    e_changemap = 0;
    e_server_ip = 0;
    e_server_port = 0;
}

}  // namespace
}  // namespace zk::gametest
