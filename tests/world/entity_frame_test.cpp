#include <tuple>

#include "client/gui/flash.h"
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
    // The frame clock's periods; a frame of one is also a frame of the shorter ones.
    enum class Period { Frame, Fifty, Tenth, Second };
    void frame_of(Period period) {
        at(5000);
        t50_over = period >= Period::Fifty ? 1 : 0;
        t100_over = period >= Period::Tenth ? 1 : 0;
        sec_over = period >= Period::Second ? 1 : 0;
        dedicated_draw();
        sec_over = t50_over = 0;
        t100_over = 1;
    }
    // Steps of the shared random generator an entity takes in one frame of
    // that period: the sequence after the frame with it running, against the
    // same frame with it switched off. A whole number takes two steps, a real
    // number one.
    int generator_steps(Te& g, Period period) {
        const auto ints = g.ints;
        const auto run = [&](int state) {
            g.ints = ints;
            g.state = state;
            SeedRnd(7);
            frame_of(period);
        };
        run(0);
        const double next = Rnd();
        run(1);
        g.ints = ints;
        g.state = 0;
        for (int n = 0; n < 1000; ++n)
            if (Rnd() == next) return n;
        return -1;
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

// The items' pass comes before the entities' last pass: an item that fades
// in a second's tick leaves its spot empty for the spot's count of that same
// second.
TEST_F(worldEntityFrames, ItemsFadeBeforeTheirSpotCounts) {
    set_sv_gamemode = {1, 1};
    auto spot = entity(21, 4, 4);
    spot->ints[0] = 5;
    spot->ints[1] = 2;
    spot->ints[2] = 5;
    auto lying = Titem::add(-1, 5, 4, 4);
    lying->dropped = 1;
    lying->droptimer = set_sv_weaponfadeout - 1;
    frame(1000, true);
    EXPECT_EQ(Titem::countAtTile(4, 4, 5), 0);
    EXPECT_EQ(spot->ints[9], 1);
    set_sv_gamemode = {0, 0};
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

TEST_F(worldEntityFrames, GeneratorsDrawPerKindAndPeriod) {
    // Steps of one particle: its place and speeds as the rule draws them,
    // then the type's own starting values.
    constexpr int kJet = 2;           // Gen_Particles: two speeds, type 17 draws nothing
    constexpr int kSprite = 4 + 6;    // a place and two speeds, type 12
    constexpr int kDrop = 2 + 12;     // a place over the view, types 19 and 20 alike
    constexpr int kCloud = 2 + 11;    // a place by the tile, type 21
    constexpr int kGreyCloud = kCloud + 2, kDarkCloud = kCloud + 1;  // kinds 3 and 4 recolour it
    constexpr int kSmoke = 2 + 9 + 1; // Gen_FX 1: a place, type 3 and its grey
    struct Case {
        int typ, kind, intensity;
        Period period;
        int steps;
    };
    const Case table[] = {
        {50, 0, 0, Period::Frame, kJet},
        {51, 0, 0, Period::Frame, 0},
        {51, 0, 0, Period::Fifty, kSprite},
        {52, 0, 4, Period::Frame, 0},             // rain: every 50 ms, half the intensity
        {52, 0, 4, Period::Fifty, 2 * kDrop},
        {52, 0, 1, Period::Fifty, kDrop},         // at least one drop
        {52, 1, 3, Period::Fifty, 0},             // snow: every 100 ms, the intensity
        {52, 1, 3, Period::Tenth, 3 * kDrop},
        {52, 2, 2, Period::Tenth, 0},             // smoke: each second
        {52, 2, 2, Period::Second, 2 * kCloud},
        {52, 3, 1, Period::Second, kGreyCloud},
        {52, 4, 0, Period::Second, kDarkCloud},
        {52, 6, 3, Period::Second, 0},            // no such kind: nothing
        {52, -1, 3, Period::Second, 0},
        {52, 5, 0, Period::Tenth, 0},             // thunderstorm: its countdown starts
        {52, 5, 0, Period::Second, 2},
        {53, 1, 0, Period::Frame, kSmoke},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(testing::Message() << c.typ << " kind " << c.kind << " period " << static_cast<int>(c.period));
        Te::freeall();
        auto g = entity(c.typ, 3, 3);
        g->ints[0] = c.kind;
        g->ints[1] = c.intensity;
        g->ints[5] = 25;  // Gen_FX: every 25 ms, so due in the frame
        EXPECT_EQ(generator_steps(*g, c.period), c.steps);
    }
}

TEST_F(worldEntityFrames, TheThunderstormFlashesTheViewBeforeItsClap) {
    auto storm = entity(52, 3, 3);
    storm->ints[0] = 5;
    storm->ints[9] = 4;
    auto thunder = loaded_sound(*storm);
    e_flash = 0;
    frame(1000, true);
    EXPECT_EQ(e_flash, 0.0f);
    frame(2000, true);
    EXPECT_EQ(storm->ints[9], 2);
    EXPECT_GT(e_flash, 0.0f);
    EXPECT_LE(e_flash, 0.3f);
    EXPECT_EQ(thunder->cues, 0);
    frame(2500);
    frame(3000, true);
    EXPECT_EQ(storm->ints[9], 1);
    EXPECT_EQ(thunder->cues, 1);
    EXPECT_EQ(e_soundsPlayedThisFrame, 1);
    frame(4000, true);
    EXPECT_EQ(thunder->cues, 1);
    e_flash = 0;
}

// A turning light's cone angles grow by its speed each frame while the light
// option is on, and stay within one turn.
TEST_F(worldEntityFrames, TurningLightsTurnWhileTheLightOptionIsOn) {
    auto lamp = entity(33, 3, 3);
    lamp->ints[6] = 100;
    lamp->ints[7] = 300;
    lamp->ints[8] = 2147483600;
    const struct {
        int light, state, angle7, angle8;
    } table[] = {{0, 0, 300, 2147483600}, {1, 1, 300, 2147483600}, {1, 0, 40, 180}, {1, 0, 140, 280}};
    for (const auto& c : table) {
        set_light = static_cast<uint8_t>(c.light);
        lamp->state = c.state;
        frame(100);
        EXPECT_EQ(std::tuple(lamp->ints[7], lamp->ints[8]), std::tuple(c.angle7, c.angle8)) << c.light << c.state;
    }
    set_light = 0;
}

// A client's Env_Sound: continuous sounds play in their state and start again
// when they end, one-shot sounds start once, and nothing plays without map
// sounds or on the server.
TEST_F(worldEntityFrames, MapSoundsPlayOnAClientInTheirState) {
    e_server = 0;
    set_mapsounds = 1;
    auto hum = entity(23, 3, 3), shot = entity(23, 5, 5);
    hum->ints[2] = 1;  // heard everywhere
    hum->strs[1] = u"0.5";
    shot->ints[1] = 1;
    shot->strs[1] = u"1";
    auto hum_sound = loaded_sound(*hum), shot_sound = loaded_sound(*shot);

    frame(10);  // the continuous sound waits for the next tenth of a second
    EXPECT_EQ(hum_sound->cues, 0);
    EXPECT_EQ(shot_sound->cues, 1);
    frame(100, false, true);
    EXPECT_EQ(hum_sound->cues, 1);
    frame(200, false, true);
    EXPECT_EQ(hum_sound->cues, 1);  // still playing
    hum_sound->last->playing = 0;   // it ended
    frame(300, false, true);
    EXPECT_EQ(hum_sound->cues, 2);
    EXPECT_EQ(shot_sound->cues, 1);

    hum->state = 1;  // out of its state: stopped and forgotten
    auto playing = hum_sound->last;
    frame(400, false, true);
    EXPECT_EQ(playing->stops, 1);
    EXPECT_FALSE(hum->chan);

    hum->state = 0;
    set_mapsounds = 0;
    frame(500, false, true);
    EXPECT_EQ(hum_sound->cues, 2);
    EXPECT_FALSE(shot->chan);

    set_mapsounds = 1;
    e_server = 1;
    frame(600, false, true);
    EXPECT_EQ(hum_sound->cues, 2);
}

TEST_F(worldEntityFrames, AQuakeEntityKeepsTheViewShaking) {
    auto quake = entity(14, 3, 3);
    quake->ints[0] = 20;
    const struct {
        int state;
        float before, after;
    } table[] = {{0, 0, 20}, {0, 35, 35}, {1, 0, 0}};
    for (const auto& c : table) {
        quake->state = c.state;
        e_quake = c.before;
        frame(500);
        EXPECT_EQ(e_quake, c.after) << c.state << " " << c.before;
    }
    e_quake = 0;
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
