// Buildings at work, frame by frame on an injected clock: construction sites
// and teleporters, turrets, dispensers, supplies and laser mines.
#include "do_fixture.h"

#include "objects/buildings.h"
#include "objects/item.h"

namespace zk::gametest {
namespace {

// An open map 20 tiles wide and 12 high, 32 units to a tile, with the clock at 10000. Tests place
// buildings and players, run frames with wall_frame(), seconds() or draw_ground(), then look at
// the building's fields, the printed lines and the bytes from sent().
class objectsBuildings : public DoTest {
protected:
    void SetUp() override {
        DoTest::SetUp();
        grid(std::vector<std::string>(12, std::string(20, '.')));
        set_sv_gamemode = {2, 2};
        set_sv_turretdamage = 5;
        set_sv_dispenserhealth = 10;
        set_sv_dispensermoney = 500;
        set_sv_supply = {kDefaultSupplyItems, kDefaultSupplyItems, kDefaultSupplyItems};
        ms = 10000;
        fpsfac = 1;
        sec_over = 0;
        lua_reset();
    }
    void TearDown() override {
        sec_over = 0;
        DoTest::TearDown();
    }

    // One frame of the wall pass `dt` ms after the last; the lines printed.
    std::vector<std::string> wall_frame(int dt = 20) {
        ms += dt;
        auto lines = printed([] { Tdo::draw_wall(); });
        // Empty strings are dropped so that tests can count the lines and read lines[0].
        lines.erase(std::remove(lines.begin(), lines.end(), std::string()), lines.end());
        return lines;
    }
    // `n` seconds of the wall pass, one frame with the second flag each.
    void seconds(int n) {
        // The flag stays on for all `n` frames, so work done once a second runs `n` times. It is
        // switched off afterwards, or the short frames of wall_frame() would count as seconds too.
        sec_over = 1;
        for (int i = 0; i < n; ++i) wall_frame(1000);
        sec_over = 0;
    }
    std::shared_ptr<Tpl> at(float x, float y, int team, bool joined = false) {
        auto p = player(team, joined);
        p->x = x;
        p->y = y;
        // The tile has to follow the position by hand: x = 376 gives tile 11.
        p->tilex = static_cast<int>(x / 32);
        p->tiley = static_cast<int>(y / 32);
        return p;
    }
    static std::vector<int> ground_types() {
        std::vector<int> v;
        // An item with player 0 lies on the ground. The types come in list order, which the
        // comparisons in the tests depend on.
        for (const auto& i : Titem::list)
            if (i->player == 0) v.push_back(i->typ);
        return v;
    }
    static void set_tile(int x, int y, bool wall) {
        map(x, y) = wall ? 1 : 0;
        map_update(1, 1, 1, x, y, x, y);
    }
};

TEST_F(objectsBuildings, ConstructionSitesAndTeleportersFinishOnTheirFrame) {
    auto a = player(1, true);
    auto site = building(10, 3, 3);
    // A site's `mode` names the type it turns into, here 8. The id, team and rotation carry over
    // to the finished building.
    site->mode = 8;
    site->rot = 33;
    site->t1 = Ttimer::set(0);
    const int id = site->id;
    Tdo::draw_ground();  // the stamp equals the clock: not yet
    EXPECT_EQ(Tdo::get(id)->typ, 10);
    EXPECT_TRUE(sent(a).empty());
    ms += 1;
    Tdo::draw_ground();
    auto turret = Tdo::get(id);
    EXPECT_EQ(turret->typ, 8);
    EXPECT_EQ(turret->team, 1);
    EXPECT_EQ(turret->rot, 33);
    EXPECT_EQ(sent(a), msg_id(36, id, {1}));

    // With no reload time only the strict comparison is left: the entrance stays at mode 0 in a
    // frame with the same clock and opens 1 ms later.
    set_sv_teleportreload = 0;
    auto entrance = building(13, 6, 6);
    Tdo::draw_ground();
    EXPECT_EQ(entrance->mode, 0);
    ms += 1;
    Tdo::draw_ground();
    EXPECT_EQ(entrance->mode, 1);
    EXPECT_EQ(sent(a), msg_id(36, entrance->id, {5}));
}

TEST_F(objectsBuildings, ATurretFindsAnEnemyFiresFiveVolleysAndSearchesAgain) {
    set_sv_turretdamage = 7;
    watch_hits();
    auto turret = building(8, 5, 5);  // centre (176, 176)
    auto enemy = at(376, 176, 2, true);
    std::vector<std::pair<int, std::string>> events;
    const int start = ms;
    while (ms - start < 2700) {
        for (const auto& l : wall_frame()) events.emplace_back(ms - start, l);
        // sent() hands out the bytes and empties the buffer, so "target" is noted only in the
        // frame that sent it.
        if (auto b = sent(enemy); !b.empty()) {
            EXPECT_EQ(b, msg_id(36, turret->id, {0, enemy->id}));
            events.emplace_back(ms - start, "target");
        }
    }
    const std::string hit = hit_line(enemy->id, 0, 253, 7);
    // Frames are 20 ms apart, so a wait of 1000 ms that must be exceeded ends at 1020. Five
    // volleys follow 100 ms apart, and the next search succeeds 1000 ms after the last one. The
    // loop stops at 2700, before the second volley of the new round at 2720.
    const std::vector<std::pair<int, std::string>> expected{
        {1020, "target"}, {1120, hit}, {1220, hit}, {1320, hit}, {1420, hit}, {1520, hit}, {2520, "target"}, {2620, hit}};
    EXPECT_EQ(events, expected);
}

TEST_F(objectsBuildings, TurretSearchRules) {
    struct Case {
        const char* name;
        int gamemode, turret_team, owner_is_player, player_team;
        bool wall_between;
        bool found;
    } cases[] = {
        {"enemy", 2, 1, 0, 2, false, true},        {"teammate", 2, 1, 0, 1, false, false},
        {"VIP side", 2, 1, 0, 3, false, true},     {"CT turret, CT", 2, 2, 0, 3, false, false},
        {"neutral turret", 2, 0, 0, 1, false, true}, {"no teams, teammate", 1, 1, 0, 1, false, true},
        {"no teams, owner", 1, 1, 1, 2, false, false}, {"behind a wall", 2, 1, 0, 2, true, false},
        {"spectator", 1, 1, 0, 0, false, false},
    };
    for (const auto& c : cases) {
        const auto gm = static_cast<uint8_t>(c.gamemode);
        set_sv_gamemode = {gm, gm};
        // Tile (8, 5) starts at x = 256, between the turret at 176 and the player at 376. Setting
        // it in each row also removes the wall a former row built.
        set_tile(8, 5, c.wall_between);
        auto p = at(376, 176, c.player_team);
        auto t = building(8, 5, 5, c.turret_team, c.owner_is_player ? p->id : 0);
        // A stamp one second in the past makes the search due in the very next frame.
        t->t1 = Ttimer::set(-1000);
        wall_frame();
        EXPECT_EQ(t->target, c.found ? p->id : 0) << c.name;
        EXPECT_EQ(t->countdown, c.found ? 15 : 0) << c.name;
        Tdo::freeall();
        Tpl::freeall();
    }
    // Equal distances: the first in the list; a nearer one wins.
    auto left = at(76, 176, 2), right = at(276, 176, 2);
    auto t = building(8, 5, 5);
    t->t1 = Ttimer::set(-1000);
    wall_frame();
    EXPECT_EQ(t->target, left->id);
    // The first two players stand 100 units from the turret, this one 50.
    auto near = at(226, 176, 2);
    // A turret with a target does not search while its countdown runs, so the countdown and the
    // timer are both set back to force a new search.
    t->countdown = 0;
    t->t1 = Ttimer::set(-1000);
    wall_frame();
    EXPECT_EQ(t->target, near->id);
}

TEST_F(objectsBuildings, DualAndTripleTurretsFireOneShotPerBarrel) {
    watch_hits();
    for (int typ : {8, 11, 12}) {
        auto enemy = at(176, 76, 2);
        auto t = building(typ, 5, 5);
        t->t1 = Ttimer::set(-1000);
        wall_frame();
        ASSERT_EQ(t->target, enemy->id);
        // The first frame only finds the target; the volley comes 100 ms later, with one line for
        // each barrel that hit.
        auto lines = wall_frame(100);
        EXPECT_EQ(lines.size(), typ == 8 ? 1u : typ == 11 ? 2u : 3u) << typ;
        Tdo::freeall();
        Tpl::freeall();
    }
}

TEST_F(objectsBuildings, TheScanHookChoosesTheTarget) {
    lua_pcmd(u"answer = 0 function scan(id, team, x, y) print('scan '..id..' '..team..' '..x..' '..y) return answer end "
             u"addhook('turretscan', 'scan')",
             0, 0);
    auto enemy = at(376, 176, 2, true);
    // On the turret's own side and outside the map, which ends at x = 640 and y = 384, so the
    // turret's own search would not pick this player.
    auto far_mate = at(1000, 1000, 1);
    struct Case {
        const char* answer;
        int target;
    } cases[] = {{"-1", 0}, {"0", enemy->id}, {"99", 0}, {"1e12", 0}, {"0 / 0", enemy->id}, {"nil", enemy->id}};
    // 0, nil and 0 / 0 leave the choice to the turret's own search, which finds the enemy. -1
    // means no target, and so do 99 and 1e12, which name no player: the turret does not fall back
    // to its search for them.
    for (const auto& c : cases) {
        lua_pcmd(latin1(std::string("answer = ") + c.answer), 0, 0);
        auto t = building(8, 5, 5);
        t->t1 = Ttimer::set(-1000);
        auto lines = wall_frame();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], "scan " + std::to_string(t->id) + " 1 176 176") << c.answer;
        EXPECT_EQ(t->target, c.target) << c.answer;
        Bytes b = sent(enemy);
        EXPECT_EQ(b.empty(), c.target == 0) << c.answer;
        Tdo::freeall();
    }
    // A named player needs neither range, side, life nor a free line.
    lua_pcmd(latin1("answer = " + std::to_string(far_mate->id)), 0, 0);
    auto t = building(8, 5, 5);
    t->t1 = Ttimer::set(-1000);
    wall_frame();
    EXPECT_EQ(t->target, far_mate->id);
}

TEST_F(objectsBuildings, DispensersHealPayAndDropAmmunition) {
    auto d = building(7, 5, 5);  // centre (176, 176)
    // The first two stand within reach on the dispenser's side. Money stops at 16000, so `almost`
    // gains 1 of the 500, and his health rises from 50 to 60.
    auto rich = at(180, 170, 1), almost = at(170, 180, 1), enemy = at(176, 176, 2), away = at(224, 176, 1);
    rich->money = 16000;
    almost->money = 15999;
    almost->health = 50;
    enemy->money = away->money = 0;
    seconds(1);
    EXPECT_EQ(rich->money, 16000);
    EXPECT_EQ(almost->money, 16000);
    EXPECT_EQ(almost->health, 60);
    EXPECT_EQ(enemy->money, 0);  // the other side is not served
    EXPECT_EQ(away->money, 0);   // 48 units off

    // Secondary ammunition at second 5, primary at 10, each kept off when
    // one of its type lies beside the dispenser.
    seconds(3);
    EXPECT_TRUE(ground_types().empty());
    seconds(1);
    EXPECT_EQ(ground_types(), std::vector<int>{62});
    seconds(5);
    EXPECT_EQ(ground_types(), (std::vector<int>{62, 61}));
    // Seconds 15 and 20 would bring one of each type again, but both still lie there.
    seconds(10);
    EXPECT_EQ(ground_types(), (std::vector<int>{62, 61}));
    for (const auto& i : Titem::list) {
        EXPECT_LE(std::abs(i->x - 5), 1);
        EXPECT_LE(std::abs(i->y - 5), 1);
    }
    Titem::freeall();
    set_sv_infammo = {1, 1};
    seconds(10);
    EXPECT_TRUE(ground_types().empty());

    // Walled in: nothing is dropped, the count goes on.
    set_sv_infammo = {0, 0};
    // The eight tiles around the dispenser become walls; its own tile stays open and still
    // receives nothing.
    for (int x = 4; x <= 6; ++x)
        for (int y = 4; y <= 6; ++y)
            if (x != 5 || y != 5) set_tile(x, y, true);
    seconds(10);
    EXPECT_TRUE(ground_types().empty());
    // The count runs from 0 to 10 and starts over. Forty seconds have passed by now, so it is back
    // at 0 although the last rounds dropped nothing.
    EXPECT_EQ(d->countdown, 0);
}

TEST_F(objectsBuildings, SuppliesHandOutTheirItemEverySevenSeconds) {
    auto s = building(9, 5, 5);
    // `mode` picks the entry of the supply list, counted from 1: mode 1 gives the first entry, 51,
    // and mode 2 the second, 58.
    s->mode = 1;
    seconds(6);
    EXPECT_TRUE(ground_types().empty());
    seconds(1);
    EXPECT_EQ(ground_types(), std::vector<int>{51});
    s->mode = 2;
    seconds(7);
    EXPECT_EQ(ground_types(), (std::vector<int>{51, 58}));
    seconds(7);
    EXPECT_EQ(ground_types().size(), 3u);  // two lay around: a third
    seconds(7);
    EXPECT_EQ(ground_types().size(), 3u);  // three: nothing more

    // Entries past the list's end or not naming an item type hand out nothing.
    Titem::freeall();
    // Each character of the list is one item type, so \x20 hands out type 32. The zero entry is
    // built with a count because a plain literal would end at the zero and give an empty list.
    struct Case {
        std::u16string list;
        int mode;
        int handed;
    } cases[] = {{u"\x20", 1, 32}, {u"\x20", 2, 0}, {u"\x20", 0, 0}, {std::u16string(1, u'\0'), 1, 0},
                 {u"\x64", 1, 0},  {u"\x10", 1, 0}, {u"\xFFFF", 1, 0}};
    for (const auto& c : cases) {
        set_sv_supply[1] = String(c.list.begin(), c.list.end());
        s->mode = c.mode;
        // Exactly seven seconds per row keep the supply's count in step, so each row sees one
        // handing out.
        seconds(7);
        EXPECT_EQ(ground_types(), c.handed ? std::vector<int>{c.handed} : std::vector<int>{}) << c.mode;
        Titem::freeall();
    }
}

TEST_F(objectsBuildings, LaserMinesWatchTheirBeamAndTheirWall) {
    auto a = player(1, true);
    // Mine on (4, 4) hanging on the wall at (4, 3), beam downwards, a wall
    // at (4, 8): the beam covers (4, 4) to (4, 7).
    set_tile(4, 3, true);
    set_tile(4, 8, true);
    // 128 / 32 puts the mine on tile 4 both ways; rotation 180 points the beam towards larger y.
    auto spawn_mine = [] { return Tdo::spawn(-1, 21, 128, 128, 180, 0, 1, 0, 0); };
    auto m = spawn_mine();
    wall_frame();
    ASSERT_TRUE(m->alive());
    // `target` holds the beam's length in tiles, the mine's own tile included: y = 4, 5, 6 and 7.
    EXPECT_EQ(m->target, 4);
    for (int y = 2; y <= 9; ++y) EXPECT_EQ(m->inlasermine(4, y), y >= 4 && y <= 7 ? 1 : 0) << y;
    EXPECT_EQ(m->inlasermine(5, 5), 0);

    struct Case {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"a wall built into the beam", [] { set_tile(4, 6, true); }},
        {"the beam's end wall removed", [] { set_tile(4, 8, false); }},
        {"the wall behind removed", [] { set_tile(4, 3, false); }},
    };
    for (const auto& c : cases) {
        auto mine = spawn_mine();
        // This frame measures the beam. Without it the change below would simply be part of the
        // first measurement and not a difference from it.
        wall_frame();
        ASSERT_TRUE(mine->alive()) << c.name;
        // Throws away the bytes sent so far, so the first byte read after the change is the 35 of
        // the mine's end.
        sent(a);
        c.change();
        wall_frame();
        EXPECT_FALSE(mine->alive()) << c.name;
        EXPECT_EQ(sent(a).at(0), 35) << c.name;
        set_tile(4, 6, false);
        set_tile(4, 3, true);
        set_tile(4, 8, true);
        Tdo::freeall();
    }

    // Anybody in the beam when it is first measured sets it off: a living
    // player, a character's box.
    auto p = at(144, 208, 2);
    auto mine = spawn_mine();
    wall_frame();
    EXPECT_FALSE(mine->alive());
    p->health = 0;
    mine = spawn_mine();
    wall_frame();
    EXPECT_TRUE(mine->alive());
    Tdo::free(mine->id, -1);
    // 140 / 32 and 230 / 32 give tile (4, 7), the last one of the beam. The dead player still lies
    // in it and does not count.
    Tdo::spawn(-1, 30, 140, 230, 0, 0, 0, 1, 0);
    mine = spawn_mine();
    wall_frame();
    EXPECT_FALSE(mine->alive());
    Tdo::freeall();

    // Arming: a new mine's timer runs out, then its beam is measured.
    mine = spawn_mine();
    mine->mode = 0;
    mine->target = 0;
    mine->t1 = Ttimer::set(0);
    sent(a);
    // wall_frame() adds these 20 ms back, so the clock equals the stamp and the mine is not armed
    // yet. The frame after that is 20 ms past it.
    ms -= 20;
    wall_frame();
    EXPECT_EQ(mine->mode, 0);
    wall_frame();
    EXPECT_EQ(mine->mode, 1);
    // -1 stands for a beam not measured yet; the next frame puts the length 4 in its place.
    EXPECT_EQ(mine->target, -1);
    EXPECT_FALSE(mine->t1);
    EXPECT_EQ(sent(a), msg_id(36, mine->id, {5}));
    wall_frame();
    EXPECT_EQ(mine->target, 4);

    // A mine whose own tile is a wall has no beam.
    set_tile(4, 4, true);
    EXPECT_EQ(lasermine_length(*mine), 0);
    mine->target = 0;
    EXPECT_EQ(mine->inlasermine(4, 4), 0);
}

TEST_F(objectsBuildings, BeamTilesByDirection) {
    struct Case {
        int code;
        std::vector<std::pair<int, int>> in, out;
    } cases[] = {
        {0, {{4, 4}, {4, 6}}, {{4, 3}, {4, 7}, {5, 4}}},
        {1, {{4, 4}, {2, 4}}, {{5, 4}, {1, 4}, {4, 5}}},
        {2, {{4, 4}, {4, 2}}, {{4, 5}, {4, 1}, {3, 4}}},
        {3, {{4, 4}, {6, 4}}, {{3, 4}, {7, 4}, {4, 3}}},
        {7, {}, {{4, 4}, {4, 5}}},
    };
    auto m = Tdo::add(-1, 21, 128, 128);
    // Three tiles counting the mine's own, so code 0 covers y = 4, 5 and 6 and stops before 7. The
    // length is set by hand, as no frame runs here to measure it.
    m->target = 3;
    for (const auto& c : cases) {
        m->rot = static_cast<float>(c.code);
        for (auto [x, y] : c.in) EXPECT_EQ(m->inlasermine(x, y), 1) << c.code << " " << x << "," << y;
        for (auto [x, y] : c.out) EXPECT_EQ(m->inlasermine(x, y), 0) << c.code << " " << x << "," << y;
    }
    m->rot = 90;  // a rotation names its code too
    EXPECT_EQ(m->inlasermine(3, 4), 1);
    // Tile (4, 4) was in the beam for code 0 with length 3, so the 0 expected below comes from the
    // unmeasured length alone.
    m->target = -1;
    m->rot = 0;
    EXPECT_EQ(m->inlasermine(4, 4), 0);
}

}  // namespace
}  // namespace zk::gametest
