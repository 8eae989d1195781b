// Blasts: falloff, reach, cover, the team rules and every kind of target;
// the free-line test.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "game_fixture.h"

#include "console/parse.h"
#include "game/game.h"
#include "lua/tile_grid.h"
#include "objects/dynobject.h"
#include "objects/hostage.h"
#include "world/entity.h"

namespace zk::gametest {
namespace {

class gameExplosion : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        entity_types_setup();
        do_setup();
        // A wall column at x 6, rows 0..9; open floor elsewhere.
        std::vector<std::string> rows(20, std::string(20, '.'));
        for (int y = 0; y < 10; ++y) rows[static_cast<size_t>(y)][6] = '#';
        test::draw_grid(rows);
        set_sv_curtailedexplosions = 1;
        set_sv_hostagedmg = {0, 0};
        Thostage::list.clear();
        Tdo::freeall();
        ms = 1000;
    }
    void TearDown() override {
        Thostage::list.clear();
        Tdo::freeall();
        test::clear_grid();
        GameTest::TearDown();
    }
    std::shared_ptr<Tpl> at(int team, float x, float y, bool joined = false) {
        auto p = player(team, joined);
        p->x = x;
        p->y = y;
        return p;
    }
};

TEST_F(gameExplosion, DamageFallsOffToTheEdgeOfTheRadius) {
    auto watcher = at(0, 0, 0, true);
    auto near = at(2, 160, 100), edge = at(2, 100, 200), outside = at(2, 201, 100);
    game_explosion(100, 100, 0, 251, 0, 0, 100, 80);
    EXPECT_EQ(near->health, 68);
    EXPECT_EQ(edge->health, 100);
    EXPECT_EQ(outside->health, 100);
    // The edge is still told of its (zero) damage; beyond it nothing.
    EXPECT_EQ(sent(watcher), (Bytes{17, static_cast<uint8_t>(near->id), 0, 68, 0, 17,
                                    static_cast<uint8_t>(edge->id), 0, 100, 0}));
}

TEST_F(gameExplosion, OddRadiiAndAmounts) {
    lua_reset();
    watch_hits();
    auto centre = probe(100, 100), beside = probe(101, 100);
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float radius, damage;
        std::vector<std::string> hits;
    } cases[] = {
        {0, 80, {hit_line(centre->id, 0, 251, 80)}},  // a point blast hits its centre in full
        {-1, 80, {}},
        {nan, 80, {}},
        {inf, 80, {hit_line(centre->id, 0, 251, 80), hit_line(beside->id, 0, 251, 80)}},
        {10, 1e30f, {hit_line(centre->id, 0, 251, std::numeric_limits<int>::max()),
                     hit_line(beside->id, 0, 251, std::numeric_limits<int>::max())}},
        {10, nan, {hit_line(centre->id, 0, 251, 0), hit_line(beside->id, 0, 251, 0)}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(printed([&] { game_explosion(100, 100, 0, 251, 0, 0, c.radius, c.damage); }), c.hits) << c.radius;
    // Fixed blasts give the edge the full damage.
    auto edge = probe(150, 100);
    EXPECT_EQ(printed([&] { game_explosion(100, 100, 0, 251, 1, 0, 50, 30); }),
              (std::vector<std::string>{hit_line(centre->id, 0, 251, 30), hit_line(beside->id, 0, 251, 30),
                                        hit_line(edge->id, 0, 251, 30)}));
}

TEST_F(gameExplosion, WallsCoverPlayersOnlyWhenTheSettingAsks) {
    lua_reset();
    watch_hits();
    auto behind = probe(240, 100);  // the wall column 6 lies between
    struct Case {
        int setting, ignorewalls;
        bool hit;
    } cases[] = {{1, 0, false}, {0, 0, true}, {1, 1, true}};
    for (const auto& c : cases) {
        set_sv_curtailedexplosions = c.setting;
        auto lines = printed([&] { game_explosion(160, 100, 0, 251, 0, c.ignorewalls, 100, 100); });
        EXPECT_EQ(lines.size(), c.hit ? 1u : 0u) << c.setting << c.ignorewalls;
    }
}

TEST_F(gameExplosion, WhoABlastHurtsByTeamsAndFriendlyFire) {
    lua_reset();
    watch_hits();
    auto thrower = at(1, 100, 100), mate = at(1, 110, 100), enemy = at(2, 120, 100), vip = at(3, 130, 100);
    auto shielded = at(2, 140, 100);
    shielded->rsarmor = 1;
    for (const auto& p : {thrower, mate, enemy, vip}) p->health = p->maxhealth = 100000;
    struct Case {
        int gamemode, ff, source;
        std::vector<int> hurt;
    } cases[] = {
        {0, 0, 1, {enemy->id, vip->id}},                             // teams: only enemies
        {0, 1, 1, {thrower->id, mate->id, enemy->id, vip->id}},      // friendly fire: everybody
        {1, 0, 1, {thrower->id, mate->id, enemy->id, vip->id}},      // no teams: the thrower too
        {0, 0, 0, {thrower->id, mate->id, enemy->id, vip->id}},      // nobody's blast
        {0, 0, 20, {}},                                              // a source that is gone
    };
    for (const auto& c : cases) {
        set_sv_gamemode = {static_cast<uint8_t>(c.gamemode), static_cast<uint8_t>(c.gamemode)};
        set_sv_ff = {static_cast<uint8_t>(c.ff), static_cast<uint8_t>(c.ff)};
        std::vector<std::string> expected;
        for (int id : c.hurt) expected.push_back(hit_line(id, c.source, 49, 100));
        auto lines = printed([&] { game_explosion(100, 100, c.source, 49, 1, 0, 100, 100); });
        EXPECT_EQ(lines, expected) << c.gamemode << c.ff << c.source;
    }
}

TEST_F(gameExplosion, HostagesBreakablesAndObjects) {
    auto hostage = std::make_shared<Thostage>();
    hostage->id = 1;
    hostage->x = 130;
    hostage->y = 100;
    Thostage::list.add(hostage);
    // A breakable at tile (4, 3): centre (144, 112), 45.6 units away.
    auto wall = test::place_entity(25, 4, 3);
    wall->ints[1] = 30;
    auto object = Tdo::add(-1, 3, 64, 64);  // centre (80, 80)
    object->health = 1000;
    const int object_health = object->health;
    game_explosion(100, 100, 0, 251, 0, 0, 100, 80);
    EXPECT_EQ(hostage->health, 100);  // hostages are not vulnerable
    EXPECT_EQ(wall->ints[1], 30 - 43);
    EXPECT_LT(object->health, object_health);
    set_sv_hostagedmg = {1, 1};
    game_explosion(100, 100, 0, 251, 0, 0, 100, 80);
    EXPECT_EQ(hostage->health, 100 - 56);
    EXPECT_EQ(wall->ints[1], 30 - 43);  // a broken wall takes no more
}

TEST_F(gameExplosion, TheConsoleWordCountsOnlyASourceInATeam) {
    lua_reset();
    watch_hits();
    auto watcher = at(0, 0, 0, true), thrower = at(1, 0, 0);
    auto target = probe(120, 100);
    struct Case {
        int thrower_team, source;
    } cases[] = {{1, thrower->id}, {0, 0}};
    for (const auto& c : cases) {
        thrower->team = c.thrower_team;
        auto lines = printed([&] { parse(u"explosion 100 100 40 80 " + str(thrower->id)); });
        EXPECT_EQ(lines, std::vector<std::string>{hit_line(target->id, c.source, 251, 40)}) << c.thrower_team;
        EXPECT_EQ(sent(watcher), (Bytes{48, 1, 100, 0x80, 100, 0x80, 40, 0, 0, 0}));
    }
}

TEST_F(gameExplosion, AHookThatBlastsOnEveryHitEnds) {
    lua_reset();
    lua_pcmd(u"n = 0 function again(v) n = n + 1 parse('explosion 100 100 50 1 0') return 1 end addhook('hit', 'again')",
             0, 0);
    at(2, 110, 100);
    parse(u"explosion 100 100 50 1 0");
    EXPECT_EQ(printed([] { lua_pcmd(u"print('hits '..n)", 0, 0); }), std::vector<std::string>{"hits 16"});
}

TEST_F(gameExplosion, FreeLines) {
    auto breakable_wall = test::place_entity(25, 6, 3);
    struct Case {
        int buildings;
        float x1, y1, x2, y2, step;
        int free;
    } cases[] = {
        {0, 100, 100, 101, 100, 5, 1},   // inside one tile
        {0, 160, 50, 260, 50, 5, 0},     // through the wall column
        {1, 160, 50, 260, 50, 5, 0},     // a bare wall blocks buildings' lines too
        {0, 160, 112, 260, 112, 5, 0},   // the breakable's tile blocks plain lines
        {1, 160, 112, 260, 112, 5, 1},   // but lets buildings' lines through
        {0, 160, 400, 260, 400, 5, 1},   // below the wall
        {0, 100, 100, -200, -300, 5, 1},  // leaving the grid
        {0, 100, 100, std::nanf(""), 100, 5, 0},
        {0, 100, 100, 300, 100, 0, 0},   // no step never arrives
    };
    for (const auto& c : cases)
        EXPECT_EQ(game_freeline(c.buildings, c.x1, c.y1, c.x2, c.y2, c.step), c.free)
            << c.buildings << " " << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
}

}  // namespace
}  // namespace zk::gametest
