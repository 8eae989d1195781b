#include "objects/item.h"
#include "core/random.h"
#include "world/fow.h"
#include "world/particles.h"
#include "world/trigger.h"
#include "world/world_tick.h"
#include "world_fixture.h"

namespace zk::worldtest {
namespace {

class worldEntityFrames : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // A blank map clears the match, which ends hosting: host after it.
        map_createblank(16, 16, u"fx_tiles.png", 0);
        e_server = 1;
    }
    void TearDown() override {
        e_server = 0;
        sec_over = 0;
        t100_over = 1;
        WorldTest::TearDown();
    }
    std::shared_ptr<Tpl> player(int id, int team, int tx, int ty) {
        auto p = std::make_shared<Tpl>();
        p->id = id;
        p->team = team;
        p->health = 100;
        p->tilex = tx;
        p->tiley = ty;
        Tpl::list.add(p);
        return p;
    }
    // One world tick at `t` ms; `second` when the frame clock's second passed.
    void frame(int32_t t, bool second = false, bool tenth = false) {
        at(t);
        sec_over = second ? 1 : 0;
        t100_over = tenth ? 1 : 0;
        dedicated_draw();
        sec_over = 0;
    }
    // Ticks whole seconds from `from` on; returns the second in which `done` first held, or 0.
    int seconds_until(int from, int count, const std::function<bool()>& done) {
        for (int s = 1; s <= count; ++s) {
            frame((from + s) * 1000, true);
            if (done()) return s;
        }
        return 0;
    }
};

TEST_F(worldEntityFrames, DroppedFlagReturnsInTheTenthSecond) {
    auto flag = entity(15, 5, 5);
    flag->state = 1;  // taken, then dropped
    Titem::add(-1, 70, 9, 9);
    Titem::add(-1, 71, 9, 9);
    frame(500);  // frames between the seconds count nothing
    EXPECT_EQ(seconds_until(0, 12, [&] { return flag->state == 0; }), 10);
    ASSERT_EQ(Titem::list.size(), 1u);  // the T flag item faded out
    EXPECT_EQ(Titem::list.first()->typ, 71);
    EXPECT_EQ(flag->ints[5], 0);
    EXPECT_TRUE(Tee::list.empty());

    // An enemy carrying a flag holds the count at 0.
    flag->state = 1;
    auto carrier = player(1, 2, 0, 0);
    carrier->flag = 1;
    EXPECT_EQ(seconds_until(20, 12, [&] { return flag->state == 0; }), 0);
    carrier->flag = 0;
    EXPECT_EQ(seconds_until(40, 12, [&] { return flag->state == 0; }), 10);
}

TEST_F(worldEntityFrames, ItemSpotReplacesItsItem) {
    auto spot = entity(21, 4, 4);
    spot->ints[0] = 5;
    spot->ints[1] = 2;
    spot->ints[2] = 5;
    auto lying = Titem::add(-1, 5, 4, 4);
    EXPECT_EQ(seconds_until(0, 3, [] { return false; }), 0);
    EXPECT_EQ(spot->ints[9], 0);  // an item lies there
    Titem::list.remove(lying);
    EXPECT_EQ(seconds_until(3, 10, [] { return Titem::countAtTile(4, 4, 5) == 1; }), 5);
    EXPECT_EQ(spot->ints[9], 0);
    spot->state = 1;
    Titem::list.clear();
    EXPECT_EQ(seconds_until(20, 10, [] { return !Titem::list.empty(); }), 0);
}

TEST_F(worldEntityFrames, HurtZones) {
    auto hurt = entity(27, 2, 2);
    hurt->ints[0] = 10;
    hurt->ints[2] = 3;
    hurt->ints[3] = 0;  // one row
    auto edge = player(1, 1, 4, 2);
    auto outside = player(2, 2, 5, 2);
    auto spectator = player(3, 0, 2, 2);
    frame(1000, true);
    EXPECT_EQ(edge->health, 90);
    EXPECT_EQ(outside->health, 100);
    EXPECT_EQ(spectator->health, 100);
    frame(1500);
    EXPECT_EQ(edge->health, 90);  // once a second only

    hurt->ints[1] = 1;
    frame(2000, true);
    hurt->ints[1] = 0;
    hurt->state = 1;
    frame(3000, true);
    EXPECT_EQ(edge->health, 90);
}

TEST_F(worldEntityFrames, DelayTrigger) {
    auto target = entity(6, 1, 1, u"t");
    struct Case {
        int seconds, ms, fires_after;
    };
    for (const Case& c : std::vector<Case>{{2, 0, 2000}, {9, 500, 500}}) {
        SCOPED_TRACE(c.fires_after);
        auto delay = entity(94, 3, 3, u"", u"t");
        delay->ints[0] = c.seconds;
        delay->ints[1] = c.ms;
        target->state = 0;
        at(10000);
        Tee::run(3, 3, 1, 0, 1, 0, 0);
        frame(10000 + c.fires_after);
        EXPECT_EQ(target->state, 0);
        EXPECT_EQ(delay->state, 1);
        frame(10000 + c.fires_after + 1);
        EXPECT_EQ(target->state, 1);
        EXPECT_EQ(delay->state, 0);
        Te::list.remove(delay);
    }
}

TEST_F(worldEntityFrames, EffectClockAndObjectAge) {
    auto fx = entity(53, 1, 1);
    fx->ints[5] = 25;
    auto object = entity(29, 2, 2);
    fpsfac = 1.5f;
    std::vector<int> stamps;
    for (int t : {0, 10, 25, 30, 49, 50}) {
        frame(t);
        stamps.push_back(fx->ints[9]);
    }
    EXPECT_EQ(stamps, (std::vector<int>{0, 0, 25, 25, 25, 50}));
    EXPECT_FLOAT_EQ(object->age, 6 * 3.0f);
    fpsfac = 1.0f;
}

TEST_F(worldEntityFrames, NoFogZonesRevealTheirTilesWhileTheFogIsOn) {
    auto zone = entity(13, 4, 3);
    Te::updatelevels();
    fow_reset();
    set_sv_fow = {1, 0};
    frame(10);
    EXPECT_EQ(map_fow(5, 4), 0);  // the fog in force is off
    set_sv_fow = {1, 1};
    frame(20);
    // The grid starts one tile left of and above the view origin (0, 0).
    int visible = 0;
    for (int c = 0; c < kFowColumns; ++c)
        for (int r = 0; r < kFowRows; ++r) visible += map_fow(c, r) == 1;
    EXPECT_EQ(visible, 9);
    EXPECT_EQ(map_fow(4, 3), 1);
    EXPECT_EQ(map_fow(6, 5), 1);
    fow_reset();
    zone->state = 1;
    frame(30);
    EXPECT_EQ(map_fow(5, 4), 0);
    set_sv_fow = {0, 0};
}

TEST_F(worldEntityFrames, GeneratorsDrawFromTheSharedRandomSequence) {
    // Each generator on screen draws numbers in its frames; the sequence then
    // differs from one the frames left alone.
    const int kinds[][2] = {{50, 0}, {51, 0}, {52, 0}, {52, 3}, {53, 1}};
    for (const auto& kind : kinds) {
        Te::freeall();
        SeedRnd(7);
        frame(1000, true, true);
        const int32_t alone = Rand(0, 1000000000);
        auto g = entity(kind[0], 3, 3);
        g->ints[0] = kind[1];
        g->ints[5] = 25;
        SeedRnd(7);
        frame(2000, true, true);
        EXPECT_NE(Rand(0, 1000000000), alone) << kind[0] << " " << kind[1];
    }
}

TEST_F(worldEntityFrames, ParticlesLastUntilTheNextTenthOfASecond) {
    Tp::l[3].add(std::make_shared<Tp>());
    frame(10);
    EXPECT_EQ(Tp::l[3].size(), 1u);
    frame(100, false, true);
    EXPECT_TRUE(Tp::l[3].empty());
}

}  // namespace
}  // namespace zk::worldtest
