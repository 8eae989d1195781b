// Hostages: using, walking behind the leader, rescuing, hurting and killing,
// with the money, the hooks, message 29 and the kick for killing too many.
#include "do_fixture.h"

#include "objects/hostage.h"

namespace zk::gametest {
namespace {

// Exercises the hostage rules through `use`, `draw`, `damage` and `apply_message`, checking the
// hostages' records, the players' money and the bytes sent. Every test starts with an empty
// hostage list, a penalty of zero and a fresh Lua state, because these outlive a single test. A
// test advances time by calling `draw`, so time is counted in calls. Reading `sent` empties a
// player's buffer, so a check covers just what came since the last one.
class objectsHostage : public DoTest {
protected:
    void SetUp() override {
        DoTest::SetUp();
        Thostage::freeall();
        set_sv_hostagepenalty = {0, 0};
        lua_reset();
    }
    void TearDown() override {
        Thostage::freeall();
        DoTest::TearDown();
    }

    std::shared_ptr<Tpl> at_tile(int tx, int ty, int team, bool joined = false) {
        auto p = player(team, joined);
        p->x = static_cast<float>(tx * 32 + 16);
        p->y = static_cast<float>(ty * 32 + 16);
        return p;
    }
    static ThostageRef hostage(int tx, int ty, int follow = 0) {
        auto h = Thostage::add();
        h->x = static_cast<float>(tx * 32 + 16);
        h->y = static_cast<float>(ty * 32 + 16);
        h->follow = follow;
        return h;
    }
    // Message 29 as bytes.
    static Bytes m29(int id, int subtype, int a, int b) {
        // Both values travel as 16 bits, low byte first, so a = 300 becomes 44, 1. The message is
        // always seven bytes long, which `walk` relies on.
        return msg({29, id, subtype, a & 0xFF, a >> 8 & 0xFF, b & 0xFF, b >> 8 & 0xFF});
    }
    // The step targets sent while the pass runs `frames` times.
    std::vector<std::pair<int, int>> walk(const std::shared_ptr<Tpl>& watcher, int frames) {
        std::vector<std::pair<int, int>> steps;
        for (int i = 0; i < frames; ++i) {
            Thostage::draw();
            Bytes b = sent(watcher);
            // Goes through the buffer in strides of seven, so a message of another length would
            // shift everything after it. Only the low bytes of the tile are read, enough for tiles
            // below 256.
            for (size_t k = 0; k + 6 < b.size(); k += 7)
                if (b[k] == 29 && b[k + 2] == 0) steps.emplace_back(b[k + 3], b[k + 5]);
        }
        return steps;
    }
};

// The first use by a CT pays him 150 directly in `money` and puts 100 for his team mate in
// `money_add`. Teams 1 and 3 are turned away without setting `used`, so they can't use up that
// first payment.
TEST_F(objectsHostage, UsingPaysTheFirstCTAndOnlyCTsLead) {
    auto ct = at_tile(1, 1, 2), other = at_tile(1, 2, 2), t = at_tile(1, 3, 1), vip = at_tile(1, 4, 3);
    for (auto& p : {ct, other, t, vip}) p->money = p->money_add = 0;
    auto h = hostage(2, 2);
    Thostage::use(t->id, h->id, 1);
    Thostage::use(vip->id, h->id, 1);
    EXPECT_EQ(h->follow, 0);
    EXPECT_EQ(h->used, 0);
    Thostage::use(ct->id, h->id, 1);
    EXPECT_EQ(h->follow, ct->id);
    EXPECT_EQ(h->used, 1);
    EXPECT_EQ(ct->money, 150);
    EXPECT_EQ(ct->money_add, 0);
    EXPECT_EQ(other->money_add, 100);
    EXPECT_EQ(t->money_add + vip->money_add + t->money + vip->money, 0);
    Thostage::use(other->id, h->id, 1);  // later uses pay nothing
    EXPECT_EQ(h->follow, other->id);
    EXPECT_EQ(other->money, 0);
    EXPECT_EQ(ct->money_add, 0);
    Thostage::use(other->id, h->id, 0);
    EXPECT_EQ(h->follow, 0);
    // 15950 + 150 would be 16100, so this shows the limit of 16000.
    ct->money = 15950;
    auto h2 = hostage(3, 3);
    Thostage::use(ct->id, h2->id, 1);
    EXPECT_EQ(ct->money, 16000);
    // Missing players and hostages, and the hook's refusal.
    Thostage::use(99, h2->id, 1);
    Thostage::use(ct->id, 99, 1);
    // Returning 1 from the hook stops the use: it is printed, yet `h2` stays with its former
    // leader.
    lua_pcmd(u"function u(p, h, m) print('use '..p..' '..h..' '..m) return 1 end addhook('hostageuse', 'u')", 0, 0);
    auto lines = printed([&] { Thostage::use(other->id, h2->id, 1); });
    EXPECT_EQ(lines.at(0), "use " + std::to_string(other->id) + " " + std::to_string(h2->id) + " 1");
    EXPECT_EQ(h2->follow, ct->id);
}

TEST_F(objectsHostage, AFollowingHostageStepsTileByTileAndStopsBesideItsLeader) {
    auto leader = at_tile(8, 2, 2);
    auto waiting = player(0, true);
    waiting->net_mode = 0;  // connected, not joined: still told
    auto h = hostage(2, 2, leader->id);
    Thostage::draw();
    EXPECT_EQ(sent(waiting), m29(h->id, 0, 3, 2));
    EXPECT_EQ(h->tx, 3);
    // The leader stands on tile 8 and the hostage is already heading for 3, so the remaining steps
    // are 4 to 7. The hundred frames leave time to spare, which shows that it stops there.
    auto steps = walk(waiting, 100);
    EXPECT_EQ(steps, (std::vector<std::pair<int, int>>{{4, 2}, {5, 2}, {6, 2}, {7, 2}}));
    EXPECT_EQ(static_cast<int>(h->x / 32), 7);
    EXPECT_EQ(h->tilex, 7);  // and waits beside the leader

    // A second hostage behind never takes the first one's tile.
    auto second = hostage(5, 2, leader->id);
    // From tile 5 the second hostage takes 6 and then finds 7 occupied, so the next 30 frames must
    // bring no step from either.
    walk(waiting, 3);
    EXPECT_EQ(second->tx, 6);
    auto steps2 = walk(waiting, 30);
    EXPECT_TRUE(steps2.empty());
    EXPECT_EQ(static_cast<int>(second->x / 32), 6);

    // A leader who dies is no longer followed.
    leader->health = 0;
    Thostage::draw();
    EXPECT_EQ(h->follow, 0);
    EXPECT_EQ(second->follow, 0);
}

TEST_F(objectsHostage, ArrivingInARescueZoneRescues) {
    test_entity(4, 6, 2);  // zone: tiles 5..7
    auto leader = at_tile(8, 2, 2, true), other = at_tile(1, 1, 2);
    leader->money = 15500;
    other->money_add = 0;
    lua_pcmd(u"function r(p, x, y) print('rescue '..p..' '..x..' '..y) end addhook('hostagerescue', 'r')", 0, 0);
    auto h = hostage(3, 2, leader->id);
    std::vector<std::string> lines;
    // `lines` is overwritten on each frame, so after the loop it holds the output of the frame
    // that rescued the hostage. The 40 frames are a bound in case no rescue happens.
    for (int i = 0; i < 40 && h->health > 0; ++i) lines = printed([] { Thostage::draw(); });
    EXPECT_EQ(h->health, 0);
    EXPECT_EQ(lines.at(0), "rescue " + std::to_string(leader->id) + " 5 2");
    EXPECT_EQ(leader->money, 16000);
    EXPECT_EQ(other->money_add, 150);
    EXPECT_EQ(leader->roundStats->GetValue(u"HostagesRescued"), 1);
    Bytes b = sent(leader);
    const Bytes rescued = m29(h->id, 2, 0, leader->id);
    EXPECT_NE(std::search(b.begin(), b.end(), rescued.begin(), rescued.end()), b.end());
    EXPECT_EQ(Thostage::livingcount(), 0);
    // Rescued hostages stay, passed over by the pass.
    EXPECT_EQ(Thostage::list.size(), 1u);
    const float x = h->x;
    walk(leader, 10);
    EXPECT_EQ(h->x, x);
}

TEST_F(objectsHostage, HurtingAndKilling) {
    auto shooter = player(1, true);
    shooter->money = 1000;
    auto h = hostage(2, 2);
    h->damage(shooter->id, 30);
    EXPECT_EQ(sent(shooter), m29(h->id, 3, 70, shooter->id));
    EXPECT_EQ(shooter->money, 850);
    // Down to exactly 0 is a death, not a rescue.
    h->damage(shooter->id, 70);
    EXPECT_EQ(sent(shooter), m29(h->id, 4, 0, shooter->id));
    // A dead hostage has health -1, since 0 stands for a rescued one. The fine stops at zero: 850
    // - 1500 would be negative.
    EXPECT_EQ(h->health, -1);
    EXPECT_EQ(Thostage::get(h->id), nullptr);
    EXPECT_EQ(shooter->money, 0);
    EXPECT_EQ(shooter->hostagekills, 1);
    // Nobody to blame: nobody pays.
    auto h2 = hostage(3, 3);
    h2->damage(0, 200);
    EXPECT_EQ(sent(shooter), m29(h2->id, 4, 0, 0));
}

// For the damage hook, 0 hurts and fines 150, 2 hurts without a fine, and 1 prevents the damage,
// even 500. For the kill hook, both 1 and 2 cancel the fine of 1500 and the kill count, but the
// hostage still dies.
TEST_F(objectsHostage, TheHooksDecideThePenalties) {
    lua_pcmd(u"dr = 0 kr = 0 function d(p, h, n) return dr end function k(p, h, n) return kr end "
             u"addhook('hostagedamage', 'd') addhook('hostagekill', 'k')",
             0, 0);
    auto shooter = player(1);
    struct Case {
        int damage_result, kill_result, amount;
        int money, kills, health;
    } cases[] = {
        {0, 0, 10, 5000 - 150, 0, 90}, {2, 0, 10, 5000, 0, 90},    {1, 0, 500, 5000, 0, 100},
        {0, 0, 500, 5000 - 1500, 1, -1}, {0, 2, 500, 5000, 0, -1}, {0, 1, 500, 5000, 0, -1},
    };
    for (const auto& c : cases) {
        // The hooks return these Lua globals, so changing them switches the results without adding
        // the hooks again.
        lua_pcmd(latin1("dr = " + std::to_string(c.damage_result) + " kr = " + std::to_string(c.kill_result)), 0, 0);
        shooter->money = 5000;
        shooter->hostagekills = 0;
        auto h = hostage(2, 2);
        h->damage(shooter->id, c.amount);
        EXPECT_EQ(shooter->money, c.money) << c.damage_result << c.kill_result << c.amount;
        EXPECT_EQ(shooter->hostagekills, c.kills) << c.damage_result << c.kill_result;
        EXPECT_EQ(h->health, c.health) << c.damage_result << c.kill_result;
        Thostage::freeall();
    }
}

TEST_F(objectsHostage, TheThirdKillKicksWithThePenaltyAtThree) {
    set_sv_hostagepenalty = {3, 3};
    auto killer = player(1, true), watcher = player(2, true);
    killer->name = u"Ann";
    const int id = killer->id;
    // A blow of 500 exceeds the 100 health, so these are two kills, one short of the limit, and
    // the killer must still be there.
    for (int i = 0; i < 2; ++i) hostage(2, 2)->damage(id, 500);
    ASSERT_TRUE(Tpl::get(id));
    sent(watcher);
    auto lines = printed([&] { hostage(2, 2)->damage(id, 500); });
    EXPECT_EQ(Tpl::get(id), nullptr);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Ann has been kicked for killing 3 hostages"), lines.end());
    const Bytes b = sent(watcher);
    const Bytes left = msg({253, id, 12});
    EXPECT_NE(std::search(b.begin(), b.end(), left.begin(), left.end()), b.end());
}

// The client works out the money itself, within the same bounds: 15500 rises to 16000, 100 falls
// to 0 and 2000 - 1500 leaves 500. For subtype 0 the two values are a tile, not a sum or a player.
// Subtype 4 leaves health 0 here, not -1 as on the server, and the unknown subtype 9 changes
// nothing.
TEST_F(objectsHostage, AClientAppliesTheServersMessages) {
    e_server = 0;
    auto p = player(2);
    struct Case {
        int subtype, a, money_before;
        int follow, tx, health, money;
    } cases[] = {
        {0, 7, 100, 1, 7, 100, 100}, {2, 0, 15500, 0, -1, 0, 16000}, {3, 60, 100, 0, -1, 60, 0},
        {4, 0, 2000, 0, -1, 0, 500}, {9, 5, 100, 0, -1, 100, 100},
    };
    for (const auto& c : cases) {
        auto h = hostage(2, 2);
        p->money = c.money_before;
        Thostage::apply_message(h->id, c.subtype, c.a, p->id);
        EXPECT_EQ(h->follow, c.follow) << c.subtype;
        EXPECT_EQ(h->tx, c.tx) << c.subtype;
        EXPECT_EQ(h->health, c.health) << c.subtype;
        EXPECT_EQ(p->money, c.money) << c.subtype;
        Thostage::freeall();
    }
    Thostage::apply_message(9, 3, 1, p->id);  // no such hostage
    EXPECT_EQ(p->money, 100);
}

TEST_F(objectsHostage, RoundStartPlacesTheMapsHostagesAndIdsRunOut) {
    test_entity(3, 4, 5, {90, 9});
    test_entity(3, 6, 1, {0, 2});
    Thostage::roundstart();
    ASSERT_EQ(Thostage::list.size(), 2u);
    auto a = Thostage::list.first();
    EXPECT_EQ(a->id, 1);
    EXPECT_EQ(a->x, 4 * 32 + 16);
    EXPECT_EQ(a->y, 5 * 32 + 16);
    EXPECT_EQ(a->tilex, 4);
    EXPECT_EQ(a->rot, 90);
    EXPECT_EQ(a->look, 7);
    EXPECT_EQ(a->tx, -1);
    EXPECT_EQ(Thostage::list.last()->look, 2);
    set_sv_gamemode = {1, 1};
    // In mode 1 the round start clears the old hostages and places none, which also gives the id
    // loop below an empty list.
    Thostage::roundstart();
    EXPECT_TRUE(Thostage::list.empty());

    for (int i = 1; i <= kHostageMaxId; ++i) ASSERT_EQ(Thostage::add()->id, i);
    // A dead hostage gives up its id although the list is full. The size at the end is still the
    // maximum, so the new one replaced the dead record instead of joining it.
    Thostage::get(7)->damage(0, 500);
    EXPECT_EQ(Thostage::add()->id, 7);
    auto lines = printed([] { EXPECT_EQ(Thostage::add(), nullptr); });
    EXPECT_EQ(lines.at(0), "Thostage.add - unable to get free id (too many hostages)");
    EXPECT_EQ(Thostage::list.size(), static_cast<size_t>(kHostageMaxId));
}

}  // namespace
}  // namespace zk::gametest
