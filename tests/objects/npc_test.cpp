// Characters step by step: finding players, striking, shooting, charging,
// picking goal tiles past corners, tile effects and the shared step rate.
#include "do_fixture.h"

#include <cmath>

#include "objects/npc.h"

namespace zk::gametest {
namespace {

class objectsNpc : public DoTest {
protected:
    void SetUp() override {
        DoTest::SetUp();
        grid(std::vector<std::string>(12, std::string(20, '.')));
        set_sv_gamemode = {1, 1};
        fpsfac = 1;
        Tdo::fpsframe = 0;
        lua_reset();
        watch_hits();
    }

    static TdoRef npc(int kind, float x, float y, float rot = 0) {
        return Tdo::spawn(-1, 30, static_cast<int>(x), static_cast<int>(y), rot, 0, 0, kind, 0);
    }
    std::shared_ptr<Tpl> at(float x, float y, int team = 1, bool joined = false) {
        auto p = player(team, joined);
        p->x = x;
        p->y = y;
        return p;
    }
    // `n` steps of the character; the hit lines printed.
    static std::vector<std::string> steps(Tdo& o, int n) {
        std::vector<std::string> hits;
        for (int i = 0; i < n; ++i)
            for (const auto& l : printed([&] { npc_update(o); }))
                if (!l.empty()) hits.push_back(l);
        return hits;
    }
};

TEST_F(objectsNpc, AZombieStrikesAPlayerBesideItAndWalksTowardsOneFarther) {
    auto z = npc(1, 176, 176, 90);
    auto p = at(200, 176, 1, true);
    EXPECT_TRUE(steps(*z, 10).empty());
    EXPECT_EQ(steps(*z, 1), std::vector<std::string>{hit_line(p->id, 0, 249, 10)});
    EXPECT_EQ(sent(p), msg_id(36, z->id, {9, p->id, 0}));
    EXPECT_EQ(z->countdown, -50);
    EXPECT_EQ(z->rotvar, 40);

    // Farther off: one goal tile towards him.
    auto far = Tdo::spawn(-1, 30, 48, 176, 90, 0, 0, 1, 0);
    p->x = 176 + 120;
    for (int i = 0; i < 11; ++i) npc_update(*far);
    EXPECT_EQ(far->m_x, 80);
    EXPECT_EQ(far->m_y, 176);
    EXPECT_EQ(sent(p), msg_id(36, far->id, {7, 80, 0, 176, 0, 90, 0}));
    // It comes to rest within 3 units of the goal.
    for (int i = 0; i < 40 && std::fabs(far->x - far->m_x) > 3; ++i) npc_update(*far);
    EXPECT_EQ(far->x, 77);
    EXPECT_EQ(far->y, 176);
}

TEST_F(objectsNpc, FindingPlayers) {
    auto z = npc(1, 500, 176);
    struct Case {
        float dx, dy;
        int team, health;
        bool found;
    } cases[] = {{404, 0, 1, 100, true},  {405, 0, 1, 100, false}, {-404, 0, 2, 100, true}, {0, 219, 1, 100, true},
                 {0, 220, 1, 100, false}, {10, 0, 0, 100, false},  {10, 0, 1, 0, false}};
    for (const auto& c : cases) {
        auto p = at(500 + c.dx, 176 + c.dy, c.team);
        p->health = c.health;
        EXPECT_EQ(npc_findplayer(*z) == p, c.found) << c.dx << " " << c.dy;
        Tpl::freeall();
    }
    // Equal distances: the later player; a wall hides a nearer one.
    auto first = at(400, 176), second = at(600, 176);
    EXPECT_EQ(npc_findplayer(*z), second);
    auto hidden = at(500, 126);
    map(15, 4) = 1;
    map_update(1, 1, 1, 15, 4, 15, 4);
    EXPECT_EQ(npc_findplayer(*z), second);
    map(15, 4) = 0;
    map_update(1, 1, 1, 15, 4, 15, 4);
    EXPECT_EQ(npc_findplayer(*z), hidden);
}

TEST_F(objectsNpc, ASoldierShootsFromWhereItStandsThenWalksToTheLastPoint) {
    auto s = npc(5, 176, 176);
    auto p = at(176, 76, 1, true);
    EXPECT_TRUE(steps(*s, 7).empty());
    EXPECT_EQ(steps(*s, 1), std::vector<std::string>{hit_line(p->id, 0, 248, 5)});
    EXPECT_EQ(sent(p), msg_id(36, s->id, {9, p->id, 0}));
    EXPECT_EQ(steps(*s, 8).size(), 1u);
    EXPECT_EQ(s->x, 176);
    EXPECT_EQ(s->y, 176);
    EXPECT_EQ(s->m_lk_x, 176);
    EXPECT_EQ(s->m_lk_y, 76);

    // Out of sight: it walks to the point of its last shot and forgets it.
    p->health = 0;
    for (int i = 0; i < 200 && s->m_lk_y != 0; ++i) npc_update(*s);
    EXPECT_EQ(s->m_lk_x, 0);
    EXPECT_EQ(s->x, 176);
    EXPECT_LE(std::abs(s->y - 76), 16);
}

TEST_F(objectsNpc, AVortigauntChargesABeamAtRangeAndStrikesClose) {
    auto v = npc(4, 176, 176);
    auto p = at(176, 76, 1, true);
    EXPECT_TRUE(steps(*v, 11).empty());
    EXPECT_EQ(sent(p), msg_id(36, v->id, {9, p->id, 1}));
    EXPECT_EQ(v->upgrade, 1);
    EXPECT_TRUE(steps(*v, 38).empty());
    EXPECT_EQ(steps(*v, 1), std::vector<std::string>{hit_line(p->id, 0, 249, 40)});
    EXPECT_EQ(v->upgrade, 0);
    EXPECT_EQ(sent(p), msg_id(36, v->id, {9, p->id, 2}));

    auto close = npc(4, 176, 300);
    auto q = at(176, 320);
    p->health = 0;
    close->m_rot = close->rot = 180;
    EXPECT_EQ(steps(*close, 11), std::vector<std::string>{hit_line(q->id, 0, 249, 15)});
    EXPECT_EQ(close->upgrade, 0);
}

TEST_F(objectsNpc, GoalTilesPastCorners) {
    // From tile (2, 2) towards a point down and to the right: the probe
    // lands on (3, 3); H is (3, 2), V is (2, 3).
    struct Case {
        bool h_wall, v_wall;
        int gx, gy;  // -1: the goal stays
    } cases[] = {{false, false, 3, 3}, {true, false, 2, 3}, {false, true, 3, 2}, {true, true, -1, -1}};
    for (const auto& c : cases) {
        map(3, 2) = c.h_wall ? 1 : 0;
        map(2, 3) = c.v_wall ? 1 : 0;
        map_update(1, 1, 1, 0, 0, 5, 5);
        auto n = npc(1, 80, 80);
        npc_straightmove(*n, 180, 180);
        if (c.gx < 0) {
            EXPECT_EQ(n->m_x, 80);
            EXPECT_EQ(n->m_y, 80);
        } else {
            EXPECT_EQ(n->m_x, c.gx * 32 + 16) << c.h_wall << c.v_wall;
            EXPECT_EQ(n->m_y, c.gy * 32 + 16) << c.h_wall << c.v_wall;
            EXPECT_NEAR(n->m_rot, 135, 0.01);
        }
        Tdo::freeall();
    }
    // Left: -90 degrees travels as 270; the last column is never a goal.
    auto a = player(1, true);
    auto n = npc(1, 176, 176);
    npc_straightmove(*n, 76, 176);
    EXPECT_EQ(sent(a), msg_id(36, n->id, {7, 144, 0, 176, 0, 0x0E, 0x01}));
    auto edge = npc(1, 592, 176);
    npc_straightmove(*edge, 620, 176);
    EXPECT_EQ(edge->m_x, 592);
    EXPECT_TRUE(sent(a).empty());
}

TEST_F(objectsNpc, StepsOntoWireGatesAndMines) {
    auto a = player(1, true);
    a->x = 600;  // out of the mines' blasts
    auto walk_onto = [](int health, int tx) {
        auto n = npc(1, 80, 80);
        n->health = health;
        n->m_x = static_cast<float>(tx * 32 + 16);
        n->m_rot = n->rot;
        for (int i = 0; i < 200 && n->alive() && std::fabs(n->x - n->m_x) > 3; ++i) npc_update(*n);
        return n;
    };
    auto mine = building(20, 3, 2, 2);
    auto laser = Tdo::spawn(-1, 21, 4 * 32, 2 * 32, 90, 0, 1, 0, 0);
    laser->target = 2;
    auto n = walk_onto(10000, 5);
    EXPECT_FALSE(mine->alive());  // whatever its team
    EXPECT_FALSE(laser->alive());

    auto wire = building(2, 3, 2), gate = building(6, 4, 2);
    n = walk_onto(150, 4);
    EXPECT_EQ(n->health, 110);
    EXPECT_EQ(wire->health, 300 - 60);
    EXPECT_EQ(wire->mode, 60);
    EXPECT_EQ(gate->health, do_health[6] - 100);

    // Killed by the first wire of two: one removal, the second wire untouched.
    Tdo::freeall();
    auto w1 = building(2, 3, 2), w2 = building(2, 3, 2);
    sent(a);
    n = walk_onto(20, 3);
    EXPECT_FALSE(n->alive());
    EXPECT_EQ(w1->health, 240);
    EXPECT_EQ(w2->health, 300);
    int removals = 0;
    const Bytes b = sent(a);
    for (size_t i = 0; i + 2 < b.size(); ++i)
        if (b[i] == 35 && (b[i + 1] | b[i + 2] << 8) == n->id) ++removals;
    EXPECT_EQ(removals, 1);
}

TEST_F(objectsNpc, TheStepRateIsSharedAndEveryCharacterStepsInTurn) {
    // Idle zombies count their idle steps in `countdown`.
    struct Case {
        int npcs;
        float fpsfac;
        std::vector<int> steps;  // per character after that many frames
        int frames;
    } cases[] = {{2, 1.0f, {4, 4}, 4},
                 {2, 0.5f, {2, 2}, 4},  // in alternation
                 {3, 0.5f, {3, 3, 3}, 6},
                 {1, 2.5f, {10}, 4},
                 // 16 ms frames: the shares are whole, yet everyone moves.
                 {5, 0.8f, {16, 16, 16, 16, 16}, 20}};
    for (const auto& c : cases) {
        Tdo::fpsframe = 0;
        fpsfac = c.fpsfac;
        std::vector<TdoRef> all;
        for (int i = 0; i < c.npcs; ++i) all.push_back(npc(1, 48 + 64.0f * static_cast<float>(i), 48));
        for (auto& o : all) o->countdown = -100;
        for (int f = 0; f < c.frames; ++f) Tdo::draw_ground();
        std::vector<int> got;
        for (auto& o : all) got.push_back(o->countdown + 100);
        EXPECT_EQ(got, c.steps) << c.npcs << " at " << c.fpsfac;
        Tdo::freeall();
    }
}

}  // namespace
}  // namespace zk::gametest
