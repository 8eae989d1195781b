// The delayed bullets of recoil bursts, timed on the real-time clock.
#include <cmath>
#include <string>
#include <vector>

#include "game/game_fixture.h"

#include "game/attack.h"
#include "lua/tile_grid.h"
#include "objects/burstfire.h"

namespace zk::gametest {
namespace {

class objectsBurst : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        test::draw_grid(std::vector<std::string>(20, std::string(20, '.')));
        set_sv_recoil = {1, 1};
        game_phase = 1;
        burstFire::list.clear();
    }
    void TearDown() override {
        burstFire::list.clear();
        test::clear_grid();
        set_sv_recoil = {0, 0};
        game_phase = 0;
        GameTest::TearDown();
    }
    // A shooter holding `typ` in burst mode who just fired one burst.
    std::shared_ptr<Tpl> burst(int typ) {
        auto p = player(1);
        p->x = 40;
        p->y = 48;
        Titem::give(p->id, typ, -1, -1);
        p->setweapon(typ, 0);
        p->weapon->mode = 1;
        p->weapon->ammoin = 10;
        game_attack_recoil(p->id, 1, 90);
        return p;
    }
    int rounds_after(int ms_later) {
        clock.advance(ms_later);
        burstFire::Update();
        return static_cast<int>(burstFire::list.size());
    }
};

TEST_F(objectsBurst, DelayedBulletsFireOnTheRealTimeClock) {
    struct Case {
        int typ, first, second;
    } cases[] = {{2, 100, 200}, {39, 75, 150}};
    for (const auto& c : cases) {
        auto p = burst(c.typ);
        EXPECT_EQ(p->weapon->ammoin, 9);
        EXPECT_EQ(rounds_after(c.first), 2) << c.typ;  // due once the delay has passed
        EXPECT_EQ(rounds_after(1), 1) << c.typ;
        EXPECT_EQ(p->weapon->ammoin, 8);
        EXPECT_EQ(rounds_after(c.second - c.first - 1), 1) << c.typ;
        EXPECT_EQ(rounds_after(1), 0) << c.typ;
        EXPECT_EQ(p->weapon->ammoin, 7);
        Tpl::freeall();
        Titem::freeall();
    }
    // The frame clock plays no part; a late update fires both.
    auto p = burst(2);
    ms += 100000;
    EXPECT_EQ(rounds_after(0), 2);
    EXPECT_EQ(rounds_after(500), 0);
    EXPECT_EQ(p->weapon->ammoin, 7);
}

TEST_F(objectsBurst, PendingBulletsFollowTheHeldType) {
    // Switching weapons, an empty magazine or leaving drops them.
    auto p = burst(2);
    Titem::give(p->id, 30, -1, -1);
    p->setweapon(30, 0);
    EXPECT_EQ(rounds_after(0), 0);
    p = burst(2);
    p->weapon->ammoin = 0;
    EXPECT_EQ(rounds_after(500), 0);
    EXPECT_EQ(p->weapon->ammoin, 0);
    p = burst(2);
    Tpl::freeall();
    EXPECT_EQ(rounds_after(500), 0);
    // A newcomer who takes the departed shooter's id with the same type
    // before the bullets are due does not fire them.
    p = burst(2);
    const int id = p->id;
    Tpl::free(id);
    p = player(1);
    ASSERT_EQ(p->id, id);
    Titem::give(p->id, 2, -1, -1);
    p->setweapon(2, 0);
    p->weapon->ammoin = 10;
    EXPECT_EQ(rounds_after(500), 0);
    EXPECT_EQ(p->weapon->ammoin, 10);
    // Another item of the same type keeps them, even for a dead shooter.
    p = burst(2);
    auto other = std::make_shared<Titem>();
    other->typ = 2;
    other->ammoin = 5;
    p->weapon = other;
    p->health = 0;
    EXPECT_EQ(rounds_after(500), 0);
    EXPECT_EQ(other->ammoin, 3);
}

TEST_F(objectsBurst, DelayedBulletsFlyWithinTenDegreesOfTheAim) {
    // Two far-from-dying probes 20 degrees either side of the aim (to the
    // right, 150 units off) lie beyond the delayed bullets' reach of 10
    // degrees: many bursts never touch them.
    const float off = 150.0f * std::sin(20.0f * 3.14159265f / 180.0f);
    const float ahead = 150.0f * std::cos(20.0f * 3.14159265f / 180.0f);
    for (int i = 0; i < 40; ++i) {
        auto p = burst(2);
        p->x = 40;
        p->y = 300;
        auto left = probe(40 + ahead, 300 - off), right = probe(40 + ahead, 300 + off);
        EXPECT_EQ(rounds_after(500), 0);
        EXPECT_EQ(p->weapon->ammoin, 7);
        EXPECT_EQ(left->health, 100000) << i;
        EXPECT_EQ(right->health, 100000) << i;
        Tpl::freeall();
        Titem::freeall();
    }
}

}  // namespace
}  // namespace zk::gametest
