// The hit-scan walk and lag compensation: targets on a fixture floor, pings
// and histories set by hand.
#include <lua.hpp>

#include <string>
#include <vector>

#include "client/gui/lightning.h"
#include "core/language.h"
#include "core/random.h"
#include "game/game.h"
#include "game/game_fixture.h"
#include "lua/hooks.h"
#include "lua/lua_host.h"
#include "lua/tile_grid.h"
#include "objects/dynobject.h"
#include "objects/shoot.h"
#include "world/particles.h"

namespace zk::gametest {
namespace {

class objectsShoot : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // 20 x 20 floor with a wall column at tile x 10.
        std::vector<std::string> rows(20, std::string(20, '.'));
        for (auto& r : rows) r[10] = '#';
        test::draw_grid(rows);
        set_sv_damagefactor = 1.0f;
        set_sv_shotweakening = 30;
        set_sv_ff = {0, 0};
        set_sv_offscreendamage = {1, 1};
        set_sv_lagcompensation = 2;
        set_sv_lagcompensationdivisor = 16;
        set_sv_teamkillpenalty = {0, 0};
        Tshoot::c_usecustom = 0;
    }
    void TearDown() override {
        test::clear_grid();
        Tdo::freeall();
        Tshoot::c_usecustom = 0;
        set_sv_teamkillpenalty = {0, 0};
        set_sv_ff = {0, 0};
        GameTest::TearDown();
    }
    std::shared_ptr<Tpl> at(int team, float x, float y) {
        auto p = player(team);
        p->x = x;
        p->y = y;
        return p;
    }
    // A shot to the right (90 degrees) along y = 48 from x = 40.
    static void fire(Tpl& shooter, int damage, int mode = SHOT_BULLET, int typ = 30) {
        Tshoot::Shoot(&shooter, nullptr, shooter.x, shooter.y, 90, mode, damage, typ, 0, 0);
    }
    static std::string lua_text(const char* global) {
        lua_getglobal(lua, global);
        std::string s = lua_tostring(lua, -1) ? lua_tostring(lua, -1) : "";
        lua_pop(lua, 1);
        return s;
    }
    static void record_hook(const char16_t* hook) {
        lua_reset();
        lua_pcmd(u"args = '' function rec(...) args = args .. table.concat({...}, ',') .. ';' end", 0, 0);
        addhook(hook, u"rec", 0);
    }
};

TEST_F(objectsShoot, WeakeningRoundsUpExactly) {
    struct Case {
        int damage, weakening, want;
    } cases[] = {{40, 30, 28}, {28, 30, 20}, {40, 100, 0}, {40, 0, 40}, {1, 99, 1}, {-40, 30, -28},
                 {2147483647, 1, 2126008811}, {10, 150, 0}, {10, -5, 10}};
    for (const auto& c : cases) EXPECT_EQ(shot_weaken(c.damage, c.weakening), c.want) << c.damage << "/" << c.weakening;
}

TEST_F(objectsShoot, EachTargetWeakensTheRest) {
    struct Case {
        int weakening;
        int want[3];
    } cases[] = {{30, {40, 28, 20}}, {100, {40, 0, 0}}, {0, {40, 40, 40}}};
    for (const auto& c : cases) {
        set_sv_shotweakening = c.weakening;
        auto s = at(1, 40, 48);
        auto a = at(2, 100, 48), b = at(2, 150, 48), d = at(2, 200, 48);
        fire(*s, 40);
        EXPECT_EQ(100 - a->health, c.want[0]) << c.weakening;
        EXPECT_EQ(100 - b->health, c.want[1]) << c.weakening;
        EXPECT_EQ(100 - d->health, c.want[2]) << c.weakening;
        Tpl::freeall();
    }
}

TEST_F(objectsShoot, WallsStopTheShotAfterTheirStep) {
    // The wall tile x 10 starts at 320: the shot enters it at 320 and stops.
    auto s = at(1, 40, 48);
    auto near_wall = at(2, 331, 48), beyond = at(2, 333, 48), behind = at(2, 400, 48);
    fire(*s, 10);
    EXPECT_EQ(near_wall->health, 90);
    EXPECT_EQ(beyond->health, 100);
    EXPECT_EQ(behind->health, 100);
}

TEST_F(objectsShoot, OffTheGridNothingStopsAndPlayersAreHit) {
    auto s = at(1, -300, -40);
    auto v = at(2, -200, -40);
    fire(*s, 10);
    EXPECT_EQ(v->health, 90);
}

TEST_F(objectsShoot, OffScreenDamageSparesBuildingsUnlessItIsOne) {
    // A player 464 units and a wall 528 units to the right of the shooter:
    // both lie off his screen.
    test::draw_grid(std::vector<std::string>(5, std::string(30, '.')));
    language_load(u"EN-English");
    do_setup();
    entity_types_setup();
    struct Case {
        uint8_t setting;
        bool player_hit, wall_hit;
    } cases[] = {{0, false, false}, {1, true, true}, {2, true, false}};
    for (const auto& c : cases) {
        Tpl::freeall();
        Tdo::freeall();
        set_sv_offscreendamage = {c.setting, c.setting};
        auto s = at(2, 16, 48);
        auto v = at(1, 480, 48);
        auto wall = Tdo::spawn(-1, 3, 17 * 32, 32, 0, 0, 1, 0, 0);
        ASSERT_TRUE(wall);
        const int full = wall->health;
        fire(*s, 10);
        EXPECT_EQ(v->health < 100, c.player_hit) << int(c.setting);
        EXPECT_EQ(wall->health < full, c.wall_hit) << int(c.setting);
    }
}

TEST_F(objectsShoot, AFirearmsShotLightsItsStartEvenOnTheServer) {
    struct Case {
        int mode, offset;
        bool light;
    } cases[] = {{SHOT_BULLET, 0, true}, {SHOT_TMP, 0, true}, {SHOT_BULLET, 4, false}, {SHOT_MELEE, 0, false}};
    for (const auto& c : cases) {
        Tp::freeall();
        auto s = at(1, 40, 48);
        Tshoot::Shoot(s.get(), nullptr, s->x, s->y, 90, c.mode, 10, 30, 0, c.offset);
        ASSERT_EQ(Tp::l[0].size(), c.light ? 1u : 0u) << c.mode << "/" << c.offset;
        if (c.light) {
            const auto& light = *Tp::l[0].begin();
            EXPECT_EQ(light->typ, 31);
            EXPECT_EQ(light->x, 40 + weapon_offset[30]);
            EXPECT_EQ(light->y, 48);
            EXPECT_EQ(light->fx, 100);
            EXPECT_EQ(light->fy, 25);
        }
        Tpl::freeall();
    }
    Tp::freeall();
}

TEST_F(objectsShoot, ABreakableHitDrawsItsSoundOnTheServerToo) {
    // The breakable stands in the wall column the shot ends in. Its sound
    // slot is one draw for a known material and none for another.
    auto shoot_at = [this](int material) {
        auto wall = test::place_entity(25, 10, 1);
        wall->ints[1] = 1000;
        wall->ints[2] = material;
        auto s = at(1, 40, 48);
        SeedRnd(77);
        fire(*s, 10);
        const int next = Rand(0, 1 << 30);
        EXPECT_EQ(wall->ints[1], 990);
        Te::freeall();
        Tpl::freeall();
        return next;
    };
    const int wood = shoot_at(0);
    auto s = at(1, 40, 48);
    SeedRnd(77);
    fire(*s, 10);
    Rand(0, 2);
    EXPECT_EQ(wood, Rand(0, 1 << 30));
    Tpl::freeall();
    EXPECT_NE(shoot_at(5), wood);
}

TEST_F(objectsShoot, BloodFollowsTheGoreOptionAndMarksTheNextWall) {
    // The wall column starts at 320; a player hit 20 units before it leaves
    // a blood trail that reaches it, one hit 220 units before does not. The
    // last particle made (the server's scratch particle) tells which.
    struct Case {
        uint8_t gore;
        float victim_x;
        bool sprays, wall_blood;
    } cases[] = {{1, 300, true, true}, {1, 100, true, false}, {0, 300, false, false}};
    for (const auto& c : cases) {
        set_gore = c.gore;
        auto s = at(1, 40, 48);
        at(2, c.victim_x, 48);
        const int sprays = Tp::sprayblood_count;
        fire(*s, 10);
        EXPECT_EQ(Tp::sprayblood_count > sprays, c.sprays) << int(c.gore) << "/" << c.victim_x;
        // 2..3 droplets and half as many slow ones at gore 1.
        if (c.sprays) {
            EXPECT_LE(Tp::sprayblood_count - sprays, 4);
        }
        // Wall blood on the tile's left face; the impact mark otherwise.
        EXPECT_EQ(Tp::dediInstance->typ, c.wall_blood ? 10 : 5) << int(c.gore) << "/" << c.victim_x;
        if (c.wall_blood) {
            EXPECT_EQ(Tp::dediInstance->rot, 90);
        }
        Tpl::freeall();
    }
    set_gore = 0;
    Tp::freeall();
}

TEST_F(objectsShoot, TwoPlayersOnOneStepAreBothHit) {
    auto s = at(1, 40, 48);
    auto a = at(2, 100, 40), b = at(2, 100, 56);
    fire(*s, 40);
    EXPECT_EQ(a->health, 60);
    EXPECT_EQ(b->health, 72);
}

TEST_F(objectsShoot, SpawnProtectionPassesTheShotOn) {
    auto s = at(1, 40, 48);
    auto safe = at(2, 100, 48), next = at(2, 150, 48);
    safe->rsarmor = 5;
    fire(*s, 40);
    EXPECT_EQ(safe->health, 100);
    EXPECT_EQ(next->health, 60);
}

TEST_F(objectsShoot, ShieldsBlockFromTheFrontAndForTeammates) {
    record_hook(u"shieldhit");
    struct Case {
        int shooter_team, bearer_team;
        float bearer_rot;
        bool blocked;
        const char* args;
    } cases[] = {
        {1, 2, 270, true, "2,1,30,1,0,40;"},  // faces the shooter
        {1, 2, 320, true, "2,1,30,1,0,40;"},  // 50 degrees off
        {1, 2, 330, false, ""},               // 60 degrees off
        {1, 2, 90, false, ""},                // turned away
        {1, 1, 90, true, "2,1,30,2,0,40;"},   // a teammate's shot
    };
    for (const auto& c : cases) {
        lua_pcmd(u"args = ''", 0, 0);
        auto s = at(c.shooter_team, 40, 48);
        auto bearer = at(c.bearer_team, 100, 48), behind = at(2, 150, 48);
        bearer->rot = c.bearer_rot;
        Titem::give(bearer->id, 41, 0, 1);
        bearer->setweapon(41, 0);
        set_sv_ff = {1, 1};
        fire(*s, 40);
        EXPECT_EQ(bearer->health == 100, c.blocked || c.shooter_team == c.bearer_team) << c.bearer_rot;
        EXPECT_EQ(behind->health == 100, c.blocked) << c.bearer_rot;
        EXPECT_EQ(lua_text("args"), c.args) << c.bearer_rot;
        if (c.blocked) {
            EXPECT_GE(bearer->recoil, 1);
        }
        Tpl::freeall();
        Titem::freeall();
    }
}

TEST_F(objectsShoot, FriendlyFireRulesAndTheHitHook) {
    record_hook(u"hit");
    struct Case {
        int mode, ff, shooter_team, victim_team;
        bool hurt;
    } cases[] = {
        {0, 0, 1, 2, true}, {0, 0, 1, 1, false}, {0, 0, 2, 3, false}, {0, 1, 1, 1, true},
        {1, 0, 1, 1, true},  // no teams in Deathmatch
        {4, 1, 1, 1, false}, {4, 1, 2, 2, true},
    };
    for (const auto& c : cases) {
        lua_pcmd(u"args = ''", 0, 0);
        set_sv_gamemode = {static_cast<uint8_t>(c.mode), static_cast<uint8_t>(c.mode)};
        set_sv_ff = {static_cast<uint8_t>(c.ff), static_cast<uint8_t>(c.ff)};
        auto s = at(c.shooter_team, 40, 48);
        auto v = at(c.victim_team, 100, 48);
        fire(*s, 10);
        EXPECT_EQ(v->health < 100, c.hurt) << c.mode << "/" << c.ff << "/" << c.victim_team;
        // An unhurt hit runs the hook with victim, shooter, weapon type and
        // zeros; a hurt one runs it inside the damage (held item, damage).
        EXPECT_EQ(lua_text("args"), c.hurt ? "2,1,0,10,0,10,0;" : "2,1,30,0,0,0,0;") << c.mode << "/" << c.ff;
        Tpl::freeall();
    }
}

TEST_F(objectsShoot, TurretShotsIgnoreTheirOwnWallAndSpareTheirOwner) {
    Tshoot::c_usecustom = 1;
    Tshoot::c_dist = 400;
    Tshoot::c_offset = 15;
    Tshoot::c_dmg = 20;
    // The turret stands on the wall column; its owner and an enemy to its right.
    auto owner = at(2, 352, 48), enemy = at(1, 420, 48), mate = at(2, 460, 48);
    Tdo turret;
    turret.id = 7;
    turret.x = 336;
    turret.y = 48;
    Tshoot::Shoot(owner.get(), &turret, turret.x, turret.y, 90, SHOT_BULLET, -1, 8, 0, 0);
    EXPECT_EQ(owner->health, 100);
    EXPECT_EQ(enemy->health, 80);
    EXPECT_EQ(mate->health, 100);
    // Without an owner everybody is a target.
    Tshoot::Shoot(nullptr, &turret, turret.x, turret.y, 90, SHOT_BULLET, -1, 8, 0, 0);
    EXPECT_EQ(owner->health, 80);
    // With friendly fire the owner can be hit by his own turret.
    set_sv_ff = {1, 1};
    set_sv_gamemode = {1, 1};
    Tshoot::Shoot(owner.get(), &turret, turret.x, turret.y, 90, SHOT_BULLET, -1, 8, 0, 0);
    EXPECT_EQ(owner->health, 60);
}

TEST_F(objectsShoot, TheTeslaArcReachesPlayersNearItsLine) {
    auto s = at(1, 40, 48);
    auto on_line = at(2, 100, 48);        // the walk does not test players for the Tesla Coil
    auto near = at(2, 200, 148);          // 100 from the line
    auto far = at(2, 250, 220);           // 172 away
    auto walled = at(2, 340, 100);        // beyond the wall's column; its arc would cross the wall
    Tshoot::Shoot(s.get(), nullptr, 40, 48, 90, SHOT_LIGHTNING, 30, 92, 0, 0);
    EXPECT_EQ(on_line->health, 70);
    EXPECT_EQ(near->health, 79);
    EXPECT_EQ(far->health, 100);
    EXPECT_EQ(walled->health, 100);
    // The shooter's beam runs along the shot, relative to him; a second shot
    // refreshes it.
    ASSERT_EQ(TLightningParticle::list.size(), 1u);
    const auto beam = TLightningParticle::list.first();
    EXPECT_EQ(beam->pl, s);
    EXPECT_GT(beam->x1, beam->x0);
    EXPECT_EQ(beam->y0, 0);
    EXPECT_EQ(beam->y1, 0);
    Tshoot::Shoot(s.get(), nullptr, 40, 48, 90, SHOT_LIGHTNING, 30, 92, 0, 0);
    EXPECT_EQ(TLightningParticle::list.size(), 1u);
    TLightningParticle::list.clear();
}

TEST_F(objectsShoot, AShooterRemovedDuringHisShotEndsIt) {
    // Friendly fire with a team-kill kick at 2: his second team kill removes
    // him inside the damage call, and the walk goes no further.
    set_sv_ff = {1, 1};
    set_sv_teamkillpenalty = {2, 2};
    auto s = at(1, 40, 48);
    const int sid = s->id;
    auto a = at(1, 100, 48), b = at(1, 150, 48), c = at(1, 200, 48);
    a->health = b->health = 1;
    set_sv_shotweakening = 0;
    s->teamkills = 0;
    fire(*s, 50);
    EXPECT_EQ(a->health, 0);
    EXPECT_EQ(b->health, 0);
    EXPECT_EQ(Tpl::get(sid), nullptr);
    EXPECT_EQ(c->health, 100);
}

TEST_F(objectsShoot, LagCompensationPicksTheNodeOfThePing) {
    struct Case {
        int ping, setting, nodes;
        int want_x;
    } cases[] = {
        {10, 2, 12, 1000},     // too small: the current position
        {11, 2, 12, 0},        // the newest node
        {100, 2, 12, 6},       // ceil(100 / 16) = 7th newest
        {176, 2, 12, 10},      // 11th
        {177, 2, 12, 11},      // the 12th, the oldest kept
        {5000, 2, 12, 11},
        {65535, 2, 12, 1000},  // not measured
        {100, 2, 1, 0},        // just spawned: his one node
        {100, 0, 12, 1000},    // off
    };
    for (const auto& c : cases) {
        set_sv_lagcompensation = c.setting;
        auto s = at(1, 0, 0), t = at(2, 0, 0);
        s->ping = c.ping;
        // Positions 11, 10, ..., 0 recorded oldest first: node k (from 0,
        // newest) holds x = k.
        for (int i = c.nodes - 1; i >= 0; --i) {
            t->x = static_cast<float>(i) + 0.9f;
            Tmn::addPlayerNode(*t);
        }
        EXPECT_LE(static_cast<int>(t->nodes.size()), c.setting * 6);
        t->x = 1000.5f;
        Tmn::getCompensatedPlayerPosition(*s, *t);
        EXPECT_EQ(Tmn::xpos, c.want_x) << c.ping << "/" << c.setting << "/" << c.nodes;
        Tpl::freeall();
    }
}

TEST_F(objectsShoot, ShotsHitPlayersWhereTheShooterSawThem) {
    auto s = at(1, 40, 48), v = at(2, 100, 48);
    for (int i = 0; i < 12; ++i) Tmn::addPlayerNode(*v);
    v->y = 300;  // he has moved away since
    s->ping = 100;
    fire(*s, 10);
    EXPECT_EQ(v->health, 90);
    // Without a measured ping his current position counts.
    auto w = at(2, 150, 48);
    s->ping = 65535;
    v->health = 100;
    fire(*s, 10);
    EXPECT_EQ(v->health, 100);
    EXPECT_EQ(w->health, 90);
}

}  // namespace
}  // namespace zk::gametest
