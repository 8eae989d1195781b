// Particle effects on the server: one scratch particle, the shared random
// sequence, the counters, and layers that only lights and blood stains enter.
#include <array>
#include <tuple>
#include <vector>

#include "core/random.h"
#include "game/player.h"
#include "world/particles.h"
#include "world/trigger.h"
#include "world/world_tick.h"
#include "world_fixture.h"

namespace zk::worldtest {
namespace {

// Every test begins with fresh layers, a blank map of 30 by 20 tiles and both effect settings at
// 0; a test that needs more raises them itself. The layers and settings are global, so teardown
// resets them before the base class cleans up.
class Particles : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        particles_create();
        map_createblank(30, 20, u"fx_tiles.png", 0);
        // The sizes are the highest indexes, not counts, so the loops include them. With mode 0
        // everywhere, a test places a wall or water only where it wants one.
        for (int x = 0; x <= map_xsize; ++x)
            for (int y = 0; y <= map_ysize; ++y) map_mode(x, y) = 0;
        set_particles = 0;
        set_light = 0;
        fpsfac = 1;
    }
    void TearDown() override {
        particles_create();
        set_particles = 0;
        set_light = 0;
        WorldTest::TearDown();
    }

    // The scratch particle counts only if a call has put it into a layer, so 0 means that an
    // effect left nothing behind.
    static size_t in_layers() {
        size_t n = 0;
        for (const auto& layer : Tp::l) n += layer.size();
        return n;
    }
    // The next number of the shared generator, to compare two sequences.
    static int32_t next() { return Rand(0, 1000000000); }
    // Builds a separate particle by hand, since Tp::Create would hand back the shared one and
    // might draw random numbers. The level is used directly as an index, so it must name an
    // existing layer.
    static TpRef particle(int typ, float x, float y, int level) {
        auto p = std::make_shared<Tp>();
        p->typ = typ;
        p->x = x;
        p->y = y;
        p->level = level;
        Tp::l[static_cast<size_t>(level)].add(p);
        return p;
    }
};

TEST_F(Particles, OneScratchParticleFilledAnew) {
    auto a = Tp::Create(9, 10, 20, 5);
    // This leftover value must be gone after the second creation, which reuses the same object.
    a->fy = 7;
    auto b = Tp::Create(10, 30, 40, -1);
    EXPECT_EQ(a, b);
    EXPECT_EQ(b, Tp::dediInstance);
    EXPECT_EQ(b->typ, 10);
    EXPECT_EQ(b->level, -1);
    EXPECT_EQ(b->x, 30);
    EXPECT_EQ(b->fy, 0);
    EXPECT_EQ(b->a, 1);
    EXPECT_EQ(b->col, (std::array<float, 3>{255, 255, 255}));
    EXPECT_EQ(in_layers(), 0u);
}

TEST_F(Particles, CreationDrawsFromTheSharedGeneratorInOrder) {
    SeedRnd(11);
    auto p = Tp::Create(14, 0, 0, 5);
    // Taken right after the creation, this number marks how far the sequence has advanced. If the
    // creation drew one number more or less than the five repeated below, the last comparison
    // would fail.
    const int32_t after = next();
    SeedRnd(11);
    const int32_t red = Rand(200, 255);
    const int32_t green = Rand(0, red);
    // The vertical speed is drawn before the horizontal one. Both use the same range, so swapping
    // the two draws would swap the values without any other sign.
    const float fy = static_cast<float>(Rnd(-0.4, 0.4));
    const float fx = static_cast<float>(Rnd(-0.4, 0.4));
    const int32_t rot = Rand(360, 1);
    EXPECT_EQ(p->col, (std::array<float, 3>{static_cast<float>(red), static_cast<float>(green), 0}));
    EXPECT_EQ(p->fx, fx);
    EXPECT_EQ(p->fy, fy);
    EXPECT_EQ(p->rot, rot);
    EXPECT_EQ(next(), after);

    // A type without initial values draws nothing.
    SeedRnd(11);
    Tp::Create(10, 0, 0, 2);
    Tp::Create(1, 0, 0, 2);
    const int32_t untouched = next();
    SeedRnd(11);
    EXPECT_EQ(next(), untouched);
}

TEST_F(Particles, PuffsFadeFasterAfterManyCreations) {
    // The fade step grows with the number of puffs already counted: 0.008 at 0, 0.016 at 500 and
    // 0.04 at 1000. The count goes up by one with each creation, so 500 becomes 501.
    for (const auto& [count, sy] : {std::tuple{0, 0.008f}, {500, 0.016f}, {1000, 0.04f}}) {
        Tp::gsnow_count = count;
        EXPECT_FLOAT_EQ(Tp::Create(11, 0, 0, -1)->sy, sy) << count;
        EXPECT_EQ(Tp::gsnow_count, count + 1);
    }
}

TEST_F(Particles, GetOrCreateFindsOnlyTheExactPlace) {
    auto decal = particle(10, 100, 100, 2);
    SeedRnd(5);
    EXPECT_EQ(Tp::getOrCreate(10, 100, 100, 2), decal);
    // Half a pixel or another layer is enough to miss. A miss gives the scratch particle instead
    // of null, so the result can be written to either way.
    EXPECT_EQ(Tp::getOrCreate(10, 100.5f, 100, 2), Tp::dediInstance);
    EXPECT_EQ(Tp::getOrCreate(10, 100, 100, 3), Tp::dediInstance);
    EXPECT_EQ(Tp::getOrCreate(10, 100, 100, 40), Tp::dediInstance);  // no such layer
    auto light = particle(31, 5, 5, 0);
    EXPECT_EQ(Tp::getOrCreate(31, 5, 5, -1), light);  // a negative level reads layer 0
}

TEST_F(Particles, FreeOnWallTakesTheDecalsOfOneTile) {
    // Tile (2, 2) covers pixels 64 to 95 in both directions. Types 10 and 5 there are removed from
    // layers 5 and 6, while type 12, the decal in layer 2 and the one at x 110, which is column 3,
    // must survive.
    auto keep_floor = particle(10, 70, 70, 2);
    auto keep_type = particle(12, 70, 70, 5);
    auto keep_other_tile = particle(5, 110, 70, 5);
    particle(10, 70, 70, 5);
    particle(5, 64, 95, 6);
    Tp::freeonwall(2, 2);
    EXPECT_EQ(Tp::l[2].size(), 1u);
    EXPECT_EQ(Tp::l[5].size(), 2u);
    EXPECT_TRUE(Tp::l[5].contains(keep_type.get()));
    EXPECT_TRUE(Tp::l[5].contains(keep_other_tile.get()));
    EXPECT_TRUE(Tp::l[6].empty());
}

TEST_F(Particles, ExplosionScorchesOnlyWhenLargeAndOnTheMap) {
    // The mark lies exactly at the centre of the blast, so a scorch reuses it and shows up as a
    // changed alpha. Size 20 leaves it alone and size 33 changes it.
    auto mark = particle(10, 320, 320, 2);
    mark->a = 0.25f;
    Tp::explosion(320, 320, 20, 0.9f);
    EXPECT_EQ(mark->a, 0.25f);
    Tp::explosion(320, 320, 33, 0.9f);
    EXPECT_FLOAT_EQ(mark->a, 0.9f);
    EXPECT_FLOAT_EQ(mark->sx, 1.3f);
    EXPECT_GE(mark->col[0], 25);
    EXPECT_LE(mark->col[0], 75);
    mark->a = 0.25f;
    // Pixel 1600 is column 50 of a map with 30 columns. Size 64 is large enough to scorch, so only
    // the position can hold it back.
    Tp::explosion(320 + 40 * 32, 320, 64, 0.9f);  // off the map
    EXPECT_EQ(mark->a, 0.25f);
    EXPECT_EQ(in_layers(), 1u);
}

TEST_F(Particles, RecentExplosionsHoldBackDebris) {
    // With no particles wanted the last particle of an explosion is its
    // debris smoke while debris is made, else its fireball.
    for (int i = 1; i <= 6; ++i) {
        Tp::explosion(100, 100, 20, 1);
        EXPECT_EQ(Tp::dediInstance->typ, i <= 5 ? 3 : 9) << i;
    }
    // Thirty after six equal explosions is five apiece, so the sixth began at 25 and got no
    // debris.
    EXPECT_EQ(Tp::explosion_count, 30);
    // The flash comes whatever the count, with any amount of particles.
    set_particles = 1;
    Tp::explosion(100, 100, 60, 1);
    EXPECT_EQ(Tp::dediInstance->typ, 29);
    EXPECT_FLOAT_EQ(Tp::dediInstance->sx, 2.0f);
    // The world tick resets the count with the layers.
    Tp::freeall();
    EXPECT_EQ(Tp::explosion_count, 0);
}

TEST_F(Particles, BreakableMaterials) {
    set_particles = 0;
    SeedRnd(3);
    Tp::breakable(50, 50, 5, 90);  // no such material: nothing at all
    const int32_t after_unknown = next();
    SeedRnd(3);
    EXPECT_EQ(next(), after_unknown);

    SeedRnd(3);
    Tp::breakable(50, 50, 3, 90);  // a flesh sound, no debris
    const int32_t after_flesh = next();
    SeedRnd(3);
    // Stands for the one draw that the flesh material makes. Any further draw, for debris perhaps,
    // would shift the sequence and fail the next check.
    Rand(0, 2);
    EXPECT_EQ(next(), after_flesh);

    // Debris needs a particle setting above 0; the scratch particle then shows the last piece
    // made.
    set_particles = 4;
    Tp::breakable(50, 50, 4, 90);
    EXPECT_EQ(Tp::dediInstance->typ, 12);
    EXPECT_EQ(Tp::dediInstance->col[2], 255);  // glass
    EXPECT_EQ(in_layers(), 0u);
}

TEST_F(Particles, WallBloodOnTheFaceNextToThePoint) {
    struct Case {
        float x, y;
        bool made;
        float rot;
    };
    // The points are offsets into the tile whose top left pixel is (64, 96). Being near exactly
    // one edge gives a stain turned to that edge; near two edges, or near none, gives nothing.
    const std::vector<Case> cases = {
        {64 + 10, 96 + 2, true, 180},   // below the top edge
        {64 + 10, 96 + 30, true, 0},    // above the bottom edge
        {64 + 2, 96 + 12, true, 90},    // right of the left edge
        {64 + 30, 96 + 12, true, -90},  // left of the right edge
        {64 + 10, 96 + 10, false, 0},   // inside the tile
        {64 + 2, 96 + 2, false, 0},     // a corner
        {64 + 29, 96 + 30, false, 0},   // another corner
    };
    for (const auto& c : cases) {
        // Sets the scratch particle back to type 0. Without this, the stain of an earlier case
        // would still be there and a case that makes nothing could not be told apart.
        Tp::Create(0, 0, 0, 0);
        Tp::wallblood(c.x, c.y);
        const Tp& p = *Tp::dediInstance;
        EXPECT_EQ(p.typ, c.made ? 10 : 0) << c.x << "," << c.y;
        if (!c.made) continue;
        EXPECT_EQ(p.rot, c.rot);
        // The stain goes to the centre of the tile, (80, 112), wherever in it the blood hit.
        EXPECT_EQ(p.x, 64 + 16);
        EXPECT_EQ(p.y, 96 + 16);
        EXPECT_EQ(p.level, 5);
        EXPECT_GE(p.frame, 8);
        EXPECT_LE(p.frame, 11);
    }
}

TEST_F(Particles, LightsOnlyOnTheFloorOfTheMap) {
    EXPECT_EQ(Tp::CreateLight(0, 10, 255, 255, 255, 100, 25), nullptr);
    // Pixel 1280 is column 40, beyond the 30 columns of the map.
    EXPECT_EQ(Tp::CreateLight(40 * 32, 10, 255, 255, 255, 100, 25), nullptr);
    map_mode(3, 3) = 1;
    EXPECT_EQ(Tp::CreateLight(3 * 32 + 16, 3 * 32 + 16, 255, 255, 255, 100, 25), nullptr);
    // A light is a particle of its own in layer 0, not the scratch one. Its colour channels are
    // raised to at least 35, so 10 and 0 both come back as 35, and the last two arguments end up
    // in fx and fy.
    auto light = Tp::CreateLight(5 * 32 + 16, 5 * 32 + 16, 255, 10, 0, 180, 5);
    ASSERT_NE(light, nullptr);
    EXPECT_NE(light, Tp::dediInstance);
    EXPECT_EQ(light->typ, 31);
    EXPECT_EQ(light->col, (std::array<float, 3>{255, 35, 35}));
    EXPECT_EQ(light->fx, 180);
    EXPECT_EQ(light->fy, 5);
    ASSERT_EQ(Tp::l[0].size(), 1u);
    EXPECT_EQ(Tp::l[0].first(), light);
}

TEST_F(Particles, SpawnSparkleColours) {
    const auto saved = gmode_teams;
    gmode_teams = Array<int>(5);
    // Only mode 1 has teams in this table. The previous table is kept and restored at the end,
    // since other code shares it.
    gmode_teams[1] = 1;
    set_particles = 2;
    // Returns the colour of the last sparkle, read from the scratch particle. That works only
    // while the particle setting is above 0, because otherwise the colour of an earlier effect
    // would be read.
    auto colour_of = [](int mode, int team, int player) {
        set_sv_gamemode = {static_cast<uint8_t>(mode), static_cast<uint8_t>(mode)};
        Tp::spawnfx(100, 100, team, player);
        return Tp::dediInstance->col;
    };
    EXPECT_EQ(colour_of(1, 1, 3), (std::array<float, 3>{255, 0, 0}));
    EXPECT_EQ(colour_of(1, 2, 3), (std::array<float, 3>{0, 0, 255}));
    // Without teams: the server has no local player, so always green.
    EXPECT_EQ(colour_of(0, 1, 3), (std::array<float, 3>{0, 255, 0}));
    EXPECT_EQ(colour_of(0, 1, 0), (std::array<float, 3>{0, 255, 0}));
    // A client's own spawn sparkles yellow, and an explosion near him shakes
    // his view.
    e_player = std::make_shared<Tpl>();
    e_player->id = 3;
    e_player->health = 100;
    e_player->x = e_player->y = 100;
    EXPECT_EQ(colour_of(0, 1, 3), (std::array<float, 3>{255, 255, 0}));
    EXPECT_EQ(colour_of(0, 1, 4), (std::array<float, 3>{0, 255, 0}));
    // Cleared first so that the 24 comes from this one explosion, 30 pixels away from the player.
    e_quake = 0;
    Tp::explosion(130, 100, 20, 0.9f);
    EXPECT_FLOAT_EQ(e_quake, 24.0f);
    e_quake = 0;
    // Without a local player the tests that follow run as a server again.
    e_player.reset();
    gmode_teams = saved;
    set_sv_gamemode = {0, 0};
}

TEST_F(Particles, BloodSpraysAndStains) {
    for (int i = 0; i < 60; ++i) {
        // The three colour arguments are treated differently: -1 for red means a random value from
        // 80 to 180, -5 for green becomes 0, and 300 for blue is kept as it is.
        auto p = Tp::sprayblood(10, 10, 45, -1, -5, 300);
        EXPECT_EQ(p, Tp::dediInstance);
        EXPECT_GE(p->col[0], 80);
        EXPECT_LE(p->col[0], 180);
        EXPECT_EQ(p->col[1], 0);
        EXPECT_EQ(p->col[2], 300);
    }
    EXPECT_EQ(Tp::sprayblood_count, 60);
    // About one spray in three leaves a stain: the scratch particle in layer 3.
    EXPECT_GT(Tp::l[3].size(), 5u);
    EXPECT_LT(Tp::l[3].size(), 40u);
    // The same object is added again and again, so the layer's size counts stains although its
    // entries are all one particle.
    for (const auto& p : Tp::l[3]) EXPECT_EQ(p, Tp::dediInstance);
    EXPECT_EQ(in_layers(), Tp::l[3].size());
}

TEST_F(Particles, FrameUpdateOfShellsAndDebris) {
    // One shell lies on water at tile (2, 2), the other on a mode 50 tile at (3, 2). The first
    // sinks with a ring and fades, the second is gone after two frames.
    map_mode(2, 2) = 14;
    map_mode(3, 2) = 50;
    auto wet = particle(8, 2 * 32 + 5, 2 * 32 + 5, 1);
    wet->age = 0.5f;
    wet->a = 1;
    auto burnt = particle(8, 3 * 32 + 5, 2 * 32 + 5, 1);
    burnt->age = 0.5f;
    burnt->a = 1;
    Tp::draw(1, 0);
    EXPECT_FLOAT_EQ(wet->a, 0.4f);
    EXPECT_EQ(Tp::dediInstance->typ, 1);  // its water ring
    EXPECT_TRUE(Tp::l[1].contains(burnt.get()));
    Tp::draw(1, 0);
    EXPECT_FALSE(Tp::l[1].contains(burnt.get()));
    EXPECT_TRUE(Tp::l[1].contains(wet.get()));

    auto debris = particle(12, 200, 200, 5);
    // Nearly still in movement and turning, this piece counts as settled after one frame. It then
    // moves from layer 5 to layer 2 as the same object, not as a copy.
    debris->fx = debris->fy = 0.2f;
    debris->a = 1;
    debris->rots = 0.01f;
    Tp::draw(5, 0);
    EXPECT_TRUE(Tp::l[5].empty());
    ASSERT_EQ(Tp::l[2].size(), 1u);
    EXPECT_EQ(Tp::l[2].last(), debris);
}

TEST_F(Particles, EffectsOfCommandsAndEntitiesLeaveNothingBehind) {
    // The worst case for the layers: every burst at its largest, lighting on.
    set_particles = 4;
    set_light = 1;
    e_server = 1;
    auto blast = Te::add();
    blast->typ = 26;
    blast->x = blast->y = 3;
    blast->ints[0] = 96;
    auto sparkle = Te::add();
    sparkle->typ = 17;
    sparkle->x = sparkle->y = 5;
    size_t most = 0;
    auto lines = lines_of([&] {
        for (int i = 0; i < 100000; ++i) {
            // The points run from -100 to 1099 across and from -100 to 699 down, while the map is
            // 960 by 640 pixels, so effects are also asked for beyond each of its sides.
            const float x = static_cast<float>(i % 1200) - 100, y = static_cast<float>((i * 7) % 800) - 100;
            switch (i % 12) {
                case 0: Tp::explosion(x, y, 20 + i % 100, 1); break;
                case 1: Tp::spawnfx(x, y, i % 3, i % 33); break;
                case 2: Tp::killbreakable(i % 40 - 5, i % 25 - 5, i % 300, i % 7 - 1); break;
                case 3: Tp::breakable(x, y, i % 7 - 1, static_cast<float>(i % 360)); break;
                case 4: Tp::sprayblood(x, y, static_cast<float>(i % 360), -1, 0, 0); break;
                case 5: Tp::groundblood(x, y, -1, -1, -1); break;
                case 6: Tp::wallblood(x, y); break;
                case 7: Tp::matp(i % 6, x, y, i % 2 ? -1.0f : 30.0f, 3); break;
                case 8: Tp::CreateLight(static_cast<int>(x), static_cast<int>(y), 255, 200, 0, 100, 25); break;
                case 9: Tp::freeonwall(i % 30, i % 20); break;
                case 10: Tee::run(3, 3, 1, 0, 0, 0, 0); break;
                default: Tee::run(5, 5, 1 + i % 2, 0, 0, 0, 0); break;
            }
            // Measured before the tick empties the layers, so it catches the peak. At most six
            // calls run between two ticks, which is where the limit of 6 below comes from.
            most = std::max(most, in_layers());
            if (i % 6 == 5) {  // 100 ms of frames have passed: the world tick
                t100_over = 1;
                dedicated_draw();
            }
        }
        // The last tick in the loop comes at step 99995, so the four steps after it need one more
        // before the layers can be empty.
        t100_over = 1;
        dedicated_draw();
    });
    EXPECT_TRUE(lines.empty());
    EXPECT_LE(most, 6u);
    EXPECT_EQ(in_layers(), 0u);
}

}  // namespace
}  // namespace zk::worldtest
