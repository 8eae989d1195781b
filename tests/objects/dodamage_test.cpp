// Object damage and repair, upgrades, destruction with kill money and
// blasts, the objects of a leaving player, collision boxes and the entity
// trigger queue.
#include "do_fixture.h"

#include <algorithm>

#include "lua/lua_host.h"
#include "objects/weapons.h"
#include "world/world_tick.h"

namespace zk::gametest {
namespace {

class objectsDoDamage : public DoTest {};

TEST_F(objectsDoDamage, DamageAndState) {
    auto a = player(1, true);
    run("spawnobject 3 2 2 0 0 1 0");
    auto wall = Tdo::list.last();
    sent(a);
    run("damageobject " + std::to_string(wall->id) + " 75 0");
    EXPECT_EQ(wall->health, 425);
    EXPECT_EQ(sent(a), msg_id(37, wall->id, {85}));
    // Repairs never go above full health.
    run("damageobject " + std::to_string(wall->id) + " -200 0");
    EXPECT_EQ(wall->health, 500);
    EXPECT_EQ(sent(a), msg_id(37, wall->id, {100}));
    // Damage to 0 destroys it.
    run("damageobject " + std::to_string(wall->id) + " 10000 0");
    EXPECT_FALSE(wall->alive());
    EXPECT_EQ(sent(a), msg_id(35, wall->id, {}));
    EXPECT_EQ(map_mode(2, 2), 0);  // the tile is floor again
    // Characters are not capped at a full health; images and portals only
    // take forced damage.
    auto npc = Tdo::spawn(-1, 30, 100, 100, 0, 0, 0, 1, 0);
    EXPECT_EQ(npc->damage(-50, 0, 0), 1);
    EXPECT_EQ(npc->health, 200);
    auto portal = Tdo::spawn(-1, 22, 96, 96, 0, 0, 0, 0, 0);
    EXPECT_EQ(portal->damage(10, 0, 0), 0);
    EXPECT_EQ(portal->health, 1000000);
    EXPECT_EQ(portal->damage(10, 0, 1), 1);
    // A client decides nothing.
    e_server = 0;
    EXPECT_EQ(npc->damage(10, 0, 1), 0);
}

TEST_F(objectsDoDamage, Upgrades) {
    auto a = player(1, true);
    run("spawnobject 8 4 4 0 0 1 0");
    auto t = Tdo::list.last();
    const std::string id = std::to_string(t->id);
    sent(a);
    run("upgradeobject " + id + " 30 0");
    EXPECT_EQ(t->upgrade, 30);
    EXPECT_EQ(sent(a), msg_id(37, t->id, {140}));
    run("upgradeobject " + id + " 45 0");
    Bytes want = msg_id(37, t->id, {200});
    Bytes up = msg_id(36, t->id, {4, 11});
    want.insert(want.end(), up.begin(), up.end());
    EXPECT_EQ(sent(a), want);
    EXPECT_EQ(t->typ, 11);
    EXPECT_EQ(t->health, 750);
    EXPECT_EQ(t->upgrade, 0);

    // The progress survives only a health of exactly full afterwards: a
    // repair that lands on full keeps it; any damage, and a repair past full,
    // lose it. An NPC's charge counter follows the same rule, so a hit
    // cancels a charging beam.
    auto npc = Tdo::spawn(-1, 30, 160, 160, 0, 4, 0, 1, 0);
    struct Case {
        Tdo* o;
        int health, damage, want;
    } cases[] = {{t.get(), 735, -15, 40}, {t.get(), 750, -10, 0}, {t.get(), 750, 1, 0}, {npc.get(), 200, 15, 0}};
    for (const auto& c : cases) {
        c.o->health = c.health;
        c.o->upgrade = 40;
        c.o->damage(c.damage, 0, 1);
        EXPECT_EQ(c.o->upgrade, c.want) << c.o->typ << " " << c.health << " " << c.damage;
    }

    // Without a next type nothing changes.
    run("spawnobject 5 6 6 0 0 1 0");
    auto w3 = Tdo::list.last();
    sent(a);
    EXPECT_EQ(w3->doupgrade(0, 500), 0);
    EXPECT_EQ(w3->typ, 5);
    EXPECT_EQ(w3->upgrade, 0);
    EXPECT_TRUE(sent(a).empty());
}

TEST_F(objectsDoDamage, TeamBuildingRules) {
    auto owner = player(1), mate = player(1), enemy = player(2);
    struct Case {
        int setting, kills, damage;
        std::shared_ptr<Tpl>* who;
        int want_health;
    } cases[] = {
        {0, 0, 10, &mate, 500},  {0, 0, 10, &owner, 490}, {0, 0, 10, &enemy, 490}, {0, 0, -10, &mate, 500},
        {1, 9, 10, &mate, 490},  {2, 4, 10, &mate, 490},  {2, 5, 10, &mate, 500},  {2, 5, 10, &owner, 490},
    };
    for (const auto& c : cases) {
        set_sv_killteambuildings = c.setting;
        mate->teambuildingkills = owner->teambuildingkills = c.kills;
        auto w = building(3, 3, 3, 1, owner->id);
        w->health = c.damage < 0 ? 495 : 500;
        auto watcher = player(1, true);
        EXPECT_EQ(w->damage(c.damage, (*c.who)->id, 0), 1);
        EXPECT_EQ(w->health, c.want_health) << c.setting << " " << c.kills;
        EXPECT_EQ(sent(watcher).size(), 4u);  // message 37 also for a refused damage
        Tpl::free(watcher->id);
        Tdo::freeall();
    }
}

TEST_F(objectsDoDamage, KillMoney) {
    auto p = player(1, true), enemy_owner = player(2);
    const Bytes notice{240, 0, 30, 2, 0, '1', 0, '0', 0};
    auto told = [&] {
        Bytes b = sent(p);
        return std::search(b.begin(), b.end(), notice.begin(), notice.end()) != b.end();
    };
    p->money = 1000;
    // Enemy and neutral objects pay their kill money.
    Tdo::kill(building(8, 1, 1, 2, enemy_owner->id)->id, p->id);
    EXPECT_EQ(p->money, 2000);
    Tdo::kill(building(3, 1, 1, 0)->id, p->id);
    EXPECT_EQ(p->money, 2100);
    // One's own pay nothing, the own side's cost twice, the fifth brings the notice.
    Tdo::kill(building(8, 1, 1, 1, p->id)->id, p->id);
    EXPECT_EQ(p->money, 2100);
    sent(p);
    for (int i = 1; i <= 6; ++i) {
        Tdo::kill(building(3, 1, 1, 1)->id, p->id);
        EXPECT_EQ(p->teambuildingkills, i);
        EXPECT_EQ(told(), i == 5) << i;
    }
    EXPECT_EQ(p->money, 900);
    // Without the money setting only the penalty is left.
    set_sv_killbuildingmoney = 0;
    Tdo::kill(building(8, 1, 1, 2)->id, p->id);
    Tdo::kill(building(3, 1, 1, 1)->id, p->id);
    EXPECT_EQ(p->money, 700);
    // Other rules: everything pays.
    set_sv_killbuildingmoney = 1;
    set_sv_killteambuildings = 1;
    Tdo::kill(building(3, 1, 1, 1)->id, p->id);
    EXPECT_EQ(p->money, 800);
    EXPECT_EQ(p->teambuildingkills, 7);
}

TEST_F(objectsDoDamage, BlastsOfMinesAndSnarks) {
    set_sv_ff = {1, 1};  // the owners are not playing: their blasts still reach everybody
    lua_reset();
    watch_hits();
    struct Case {
        int typ, x, y, owner;
        int cx, cy, source, weapon, damage;  // the blast's centre, source, weapon and full damage
    } cases[] = {
        {20, 96, 128, 4, 112, 144, 4, 77, weapon_damage[77]},
        {21, 32, 32, 5, 48, 48, 5, 87, weapon_damage[87]},
        {30, 100, 120, 3, 100, 120, 0, 249, 30},  // the snark, radius 75
        {30, 100, 120, 1, 0, 0, 0, 0, 0},         // a zombie leaves no blast
    };
    for (const auto& c : cases) {
        auto centre = probe(static_cast<float>(c.cx), static_cast<float>(c.cy));
        auto o = Tdo::spawn(-1, c.typ, c.x, c.y, 0, 0, c.typ == 30 ? 0 : 1, c.owner, 0);
        auto lines = printed([&] { Tdo::kill(o->id, 0); });
        std::vector<std::string> expected;
        if (c.weapon) expected.push_back(hit_line(centre->id, c.source, c.weapon, c.damage));
        EXPECT_EQ(lines, expected) << c.typ;
        Tpl::free(centre->id);
    }
    // The snark's blast ends 75 units away.
    auto edge = probe(175, 120);
    probe(176, 120);
    auto snark = Tdo::spawn(-1, 30, 100, 120, 0, 0, 0, 3, 0);
    EXPECT_EQ(printed([&] { Tdo::kill(snark->id, 0); }), std::vector<std::string>{hit_line(edge->id, 0, 249, 0)});
}

TEST_F(objectsDoDamage, ObjectsOfALeavingPlayer) {
    auto p = player(1), other = player(1);
    struct Case {
        int setting;
        std::vector<int> kept;  // types left standing
    } cases[] = {
        {0, {30}},
        {1, {1, 3, 30}},
        {2, {1, 2, 3, 6, 13, 20, 30}},
        {3, {1, 2, 3, 6, 7, 8, 13, 20, 30}},
        {4, {1, 2, 3, 6, 7, 8, 13, 20, 30}},
    };
    for (const auto& c : cases) {
        set_sv_killbuildings = static_cast<uint8_t>(c.setting);
        int x = 0;
        for (int typ : {1, 2, 3, 6, 7, 8, 10, 13, 20, 22}) building(typ, x++, 1, 1, p->id);
        Tdo::spawn(-1, 30, 100, 100, 0, 0, 0, p->id, 0);  // a character of kind p
        Tdo::spawn(-1, 40, 10, 10, 0, 0, 0, p->id, 0);
        auto foreign = building(3, 0, 2, 1, other->id);
        Tdo::killfromplayer(p->id, 1, 1);
        std::vector<int> kept;
        for (const auto& o : Tdo::list)
            if (o != foreign) {
                kept.push_back(o->typ);
                if (o->typ == 1 || o->typ == 3) { EXPECT_EQ(o->team, c.setting == 4 ? 1 : 0); }
                if (o->typ != 30) { EXPECT_EQ(o->player, 0); }
            }
        EXPECT_EQ(kept, c.kept) << c.setting;
        EXPECT_TRUE(foreign->alive());
        Tdo::freeall();
    }
    // Mode 0 keeps the owner; images go only when asked.
    set_sv_killbuildings = 3;
    auto img = Tdo::spawn(-1, 40, 10, 10, 0, 0, 0, p->id, 0);
    auto disp = building(7, 1, 1, 1, p->id);
    Tdo::killfromplayer(p->id, 0, 0);
    EXPECT_TRUE(img->alive());
    EXPECT_EQ(disp->player, p->id);
}

TEST_F(objectsDoDamage, KillInsideTheKillHookHappensOnce) {
    auto a = player(1, true), killer = player(2);
    lua_reset();
    lua_pcmd(u"function k(id, p) parse('killobject '..id) parse('killobject '..id) end addhook('objectkill', 'k')");
    watch_hits();
    auto centre = probe(80, 80);
    auto mine = Tdo::spawn(-1, 20, 64, 64, 0, 0, 1, 0, 0);
    killer->money = 0;
    auto tur = building(8, 8, 8, 1);  // out of the mine's reach
    sent(a);
    std::vector<std::string> lines = printed([&] {
        Tdo::kill(mine->id, 0);
        tur->damage(100000, killer->id, 0);
    });
    EXPECT_EQ(sent(a), [&] {
        Bytes b = msg_id(35, mine->id, {});
        Bytes c = msg_id(35, tur->id, {});
        b.insert(b.end(), c.begin(), c.end());
        return b;
    }());
    EXPECT_EQ(std::count(lines.begin(), lines.end(), hit_line(centre->id, 0, 77, weapon_damage[77])), 1);
    EXPECT_EQ(killer->money, 1000);
    EXPECT_TRUE(Tdo::list.empty());
}

TEST_F(objectsDoDamage, HooksCanRefuse) {
    lua_reset();
    lua_pcmd(u"function d(id, dmg, p) last = id..' '..dmg..' '..p return 1 end addhook('objectdamage', 'd') "
             u"function u(id, p, sum, need) lastu = id..' '..p..' '..sum..' '..need return 1 end "
             u"addhook('objectupgrade', 'u')");
    auto t = building(8, 2, 2, 1);
    EXPECT_EQ(t->damage(10000, 0, 1), 0);
    EXPECT_TRUE(t->alive());
    EXPECT_EQ(t->doupgrade(3, 30), 0);
    EXPECT_EQ(t->upgrade, 0);
}

TEST_F(objectsDoDamage, CollisionBoxes) {
    auto npc = Tdo::spawn(-1, 30, 100, 100, 0, 0, 0, 1, 0);
    struct Case {
        int x, y, want;
    } cases[] = {{84, 84, 1}, {116, 116, 1}, {117, 100, 0}, {100, 83, 0}};
    for (const auto& c : cases) EXPECT_EQ(Tdoc::checkpointcollision(c.x, c.y), c.want) << c.x << "," << c.y;
    // A miss leaves the last hit in the list.
    ASSERT_EQ(Tdoc::clist.size(), 1u);
    EXPECT_EQ(Tdoc::clist.first(), npc);

    auto box_of = [](int mode, int x, int y) {
        auto img = Tdo::spawn(-1, 40, x, y, 0, mode, 0, 0, 0);
        Tdoc::add(img, 0, 0, 10, 10)->mode = mode;
        return img;
    };
    box_of(2, 300, 300);
    auto b150 = box_of(150, 400, 300);
    box_of(200, 500, 300);
    EXPECT_EQ(Tdoc::checkpointcollision(305, 305), 0);
    EXPECT_EQ(Tdoc::checkpointcollision(405, 305), 1);
    EXPECT_EQ(Tdoc::clist.first(), b150);
    EXPECT_EQ(Tdoc::checkwallcollision(405, 305), 0);
    EXPECT_EQ(Tdoc::checkwallcollision(505, 305), 1);

    // Mode 203 follows player 3 while he exists.
    auto follower = box_of(203, 600, 600);
    EXPECT_EQ(Tdoc::checkwallcollision(605, 605), 1);
    player();
    player();
    auto p3 = player();
    ASSERT_EQ(p3->id, 3);
    p3->x = 50;
    p3->y = 60;
    EXPECT_EQ(Tdoc::checkwallcollision(605, 605), 0);
    EXPECT_EQ(Tdoc::checkwallcollision(55, 65), 1);
    // Boxes go with their objects.
    Tdo::kill(follower->id, 0);
    Tdo::free(npc->id, -1);
    EXPECT_EQ(Tdoc::list.size(), 3u);
}

TEST_F(objectsDoDamage, DestroyedEntityObjectFiresItsEntityNextTick) {
    auto source = test_entity(93, 1, 1);
    source->trigger = u"spawner";
    auto spawner = test_entity(30, 6, 6, {3, 1, 0});
    spawner->name = u"spawner";
    auto w = building(3, 2, 2, 1);
    w->entity = {1, 1, 1};
    auto loose = building(3, 4, 4, 1);
    loose->entity = {1, 8, 8};  // no entity stands there
    Tdo::kill(w->id, 0);
    Tdo::kill(loose->id, 0);
    EXPECT_EQ(Ted::list.size(), 1u);
    EXPECT_EQ(Tdo::getatpos(6, 6, 1), nullptr);
    dedicated_draw();
    EXPECT_TRUE(Ted::list.empty());
    ASSERT_TRUE(Tdo::getatpos(6, 6, 1));
    EXPECT_EQ(Tdo::getatpos(6, 6, 1)->typ, 3);
    // Clearing the match empties the queue.
    Ted::add(1, 1);
    clear();
    EXPECT_TRUE(Ted::list.empty());
}

TEST_F(objectsDoDamage, ClientReadsModeChanges) {
    auto t = building(8, 2, 2, 1);
    e_server = 0;
    auto body = [](Bytes b) {
        auto p = Tudp_p::Create();
        p->d = std::move(b);
        return p;
    };
    Tdo::getdata(t->id, 4, body({}).get(), 0);  // too short
    Tdo::getdata(t->id, 4, body({77}).get(), 0);  // no such type
    Tdo::getdata(t->id, 4, body({99}).get(), 0);
    EXPECT_EQ(t->typ, 8);
    Tdo::getdata(t->id, 4, body({11}).get(), 0);
    EXPECT_EQ(t->typ, 11);
    EXPECT_EQ(t->health, 100);
    Tdo::getdata(t->id, 2, body({0x40, 0x00, 0x60}).get(), 0);  // one byte short
    EXPECT_EQ(t->x, 64);
    Tdo::getdata(t->id, 2, body({0x40, 0x01, 0x60, 0x00}).get(), 0);
    EXPECT_EQ(t->x, 320);
    EXPECT_EQ(Tdo::getatpos(10, 3, 1), t);
    Tdo::getdata(t->id, 8, body({0}).get(), 0);
    EXPECT_EQ(t->team, 0);
    Tdo::getdata(999, 8, body({0}).get(), 0);  // no such object

    // The turret's target, turn and an NPC's goal.
    Tdo::getdata(t->id, 0, body({5}).get(), 0);
    EXPECT_EQ(t->target, 5);
    EXPECT_EQ(t->countdown, 15);
    Tdo::getdata(t->id, 3, body({0x00, 0x00, 0xB4, 0x42}).get(), 0);
    EXPECT_EQ(t->rot, 90.0f);
    auto npc = Tdo::spawn(-1, 30, 100, 100, 0, 0, 0, 1, 0);
    Tdo::getdata(npc->id, 7, body({0x20, 0x00, 0x40, 0x00, 0x5A}).get(), 0);  // one byte short
    EXPECT_EQ(npc->m_x, 100);
    Tdo::getdata(npc->id, 7, body({0x20, 0x00, 0x40, 0x00, 0x5A, 0x00}).get(), 0);
    EXPECT_EQ(npc->m_x, 32);
    EXPECT_EQ(npc->m_y, 64);
    EXPECT_EQ(npc->m_rot, 90);
    // A finished site becomes its building under the same id, keeping side
    // and turn; arming and a used teleporter.
    auto site = building(10, 4, 4, 2);
    site->mode = 3;
    site->rot = 90;
    const int site_id = site->id;
    Tdo::getdata(site_id, 1, body({}).get(), 0);
    auto wall = Tdo::get(site_id);
    ASSERT_TRUE(wall);
    EXPECT_EQ(wall->typ, 3);
    EXPECT_EQ(wall->team, 2);
    EXPECT_EQ(wall->rot, 90);
    EXPECT_EQ(wall->health, 100);
    auto mine = building(21, 6, 6, 1), tele = building(13, 7, 7, 1);
    mine->mode = tele->mode = 0;
    Tdo::getdata(mine->id, 5, body({}).get(), 0);
    Tdo::getdata(tele->id, 5, body({}).get(), 0);
    EXPECT_EQ(mine->mode, 1);
    EXPECT_EQ(tele->mode, 1);
    set_sv_teleportreload = 5;
    Tdo::getdata(tele->id, 6, body({}).get(), 0);
    EXPECT_EQ(tele->mode, 0);
    ASSERT_TRUE(tele->t1);
    EXPECT_EQ(tele->t1->time, ms + 5000);
}

}  // namespace
}  // namespace zk::gametest
