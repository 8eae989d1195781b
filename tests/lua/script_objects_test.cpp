// The script functions that read items, dynamic objects, projectiles and
// hostages, and their type tables.
#include <string>
#include <utility>
#include <vector>

#include "objects/do_fixture.h"
#include "objects/hostage.h"
#include "objects/projectile.h"
#include "script_eval.h"

namespace zk::gametest {
namespace {

using test::script_eval;
using test::script_run;

// Fixture for scripts that read live game objects. Projectiles and hostages sit in global lists,
// so both are emptied before and after each test. The Lua state is reset before the list helper
// script is run, since the helper has to exist in the state that the cases use.
class luaScriptObjects : public DoTest {
protected:
    void SetUp() override {
        DoTest::SetUp();
        Tpro::freeall();
        Thostage::list.clear();
        lua_reset();
        script_run(test::kListText);
    }
    void TearDown() override {
        Tpro::freeall();
        Thostage::list.clear();
        DoTest::TearDown();
    }
    // Evaluates the pairs in order and goes on after a mismatch, printing the expression that
    // failed. Expected values are the text form of the Lua result.
    static void expect_all(const std::vector<std::pair<std::string, std::string>>& cases) {
        for (const auto& [expr, want] : cases) EXPECT_EQ(script_eval(expr), want) << expr;
    }
    // Puts a hostage straight into the global list and derives its tile from the pixel position at
    // 32 pixels per tile: x = 640 gives tile 20, y = 64 gives tile 2. The returned reference
    // shares the listed object, so changes made through it are seen by scripts.
    static ThostageRef hostage(int id, float x, float y, int follow = 0) {
        auto h = std::make_shared<Thostage>();
        h->id = id;
        h->x = x;
        h->y = y;
        h->tilex = static_cast<int>(x / 32);
        h->tiley = static_cast<int>(y / 32);
        h->follow = follow;
        Thostage::list.add(h);
        return h;
    }
};

TEST_F(luaScriptObjects, ItemsAndItemTypes) {
    auto p = player(1);
    // Only item 5 is marked as dropped, so the 'dropped' case can check a true and a false answer
    // in one expression; in Lua, == binds tighter than "and".
    Titem::add(5, 30, 4, 6)->dropped = 1;
    Titem::add(6, 32, 1, 1);
    expect_all({
        {"listtext(item(0, 'table'))", "5 6"},
        {"item(0, 'exists')", "false"},
        {"item(5, 'name') .. ' ' .. item(5, 'type') .. ' ' .. item(5, 'x') .. ',' .. item(5, 'y')", "AK-47 30 4,6"},
        {"item(5, 'dropped') and item(6, 'dropped') == false", "true"},
        {"item(5, 'player') .. item(5, 'physicsid')", "00"},
        {"item(5, 'Name')", "false"},
        {"item(7, 'exists')", "false"},
        {"itemtype(100, 'name')", "false"},
        {"itemtype(-1, 'price')", "false"},
        {"itemtype(30, 'name') .. ' ' .. itemtype(30, 'price') .. ' ' .. itemtype(30, 'slot')", "AK-47 2500 1"},
        {"itemtype(30, 'dmg') == " + std::to_string(weapon_damage[30]), "true"},
        {"itemtype(30, 'cost')", "false"},
    });
    // Carried items have id 0: item 0 then answers for the first of them.
    Titem::give(p->id, 1, -1, -1);
    // The table still lists only 5 and 6, so the carried item is reachable through id 0 but not
    // listed. tostring is needed because Lua cannot join a boolean with "..".
    expect_all({
        {"listtext(item(0, 'table'))", "5 6"},
        {"tostring(item(0, 'exists')) .. ' ' .. item(0, 'type') .. ' ' .. item(0, 'player')", "true 1 1"},
    });
}

TEST_F(luaScriptObjects, EachValueNameReadsItsOwnField) {
    // Fields of one object get different numbers, so a name wired to the wrong field gives a
    // visibly wrong answer.
    auto item = Titem::add(5, 30, 4, 6);
    item->ammo = 11;
    item->ammoin = 12;
    item->mode = 2;
    item->droptimer = 13;
    // The last two arguments are the team, 2, and the owning player, 7, as the 'team' and 'player'
    // cases confirm.
    auto o = building(3, 2, 2, 2, 7);
    o->health = 21;
    o->mode = 1;
    o->x = 22.5f;
    o->y = 23.5f;
    o->rot = 24.5f;
    o->countdown = 25;
    o->rrot = 26.5f;
    o->idle = 27;
    o->rotvar = 28.5f;
    o->target = 29;
    o->upgrade = 30;
    o->alpha = 0.5f;
    // Arguments are id, type and owner. Scripts look a projectile up by id and owner, hence
    // projectile(7, 3, ...) below.
    auto pro = Tpro::add(7, 51, 3);
    pro->y = 31.5f;
    pro->rot = 32.5f;
    pro->flydist = 33.5f;
    pro->time = 34.5f;
    auto h = hostage(1, 35.5f, 36.5f);
    h->health = 37;
    h->rot = 38.5f;
    // The id is handed out when the object is built, so the expressions are assembled from it
    // instead of using a fixed number.
    const std::string d = std::to_string(o->id);
    std::vector<std::pair<std::string, std::string>> cases = {
        {"item(5, 'ammo')", "11"}, {"item(5, 'ammoin')", "12"}, {"item(5, 'mode')", "2"},
        {"item(5, 'droptimer')", "13"},
        {"object(" + d + ", 'health')", "21"}, {"object(" + d + ", 'mode')", "1"},
        {"object(" + d + ", 'team')", "2"}, {"object(" + d + ", 'player')", "7"},
        {"object(" + d + ", 'x')", "22.5"}, {"object(" + d + ", 'y')", "23.5"},
        {"object(" + d + ", 'rot')", "24.5"}, {"object(" + d + ", 'countdown')", "25"},
        {"object(" + d + ", 'rootrot')", "26.5"}, {"object(" + d + ", 'idle')", "27"},
        {"object(" + d + ", 'rotvar')", "28.5"}, {"object(" + d + ", 'target')", "29"},
        {"object(" + d + ", 'upgrade')", "30"}, {"object(" + d + ", 'alpha')", "0.5"},
        {"projectile(7, 3, 'y')", "31.5"}, {"projectile(7, 3, 'rot')", "32.5"},
        {"projectile(7, 3, 'flydist')", "33.5"}, {"projectile(7, 3, 'time')", "34.5"},
        {"hostage(1, 'health')", "37"}, {"hostage(1, 'x')", "35.5"}, {"hostage(1, 'y')", "36.5"},
        {"hostage(1, 'rot')", "38.5"},
    };
    // The type tables, against the arrays they are read from.
    const std::vector<std::pair<const char*, const Array<int>*>> weapon_tables = {
        {"dmg", &weapon_damage},   {"dmg_z1", &weapon_damage_z1}, {"dmg_z2", &weapon_damage_z2},
        {"rate", &weapon_freq},    {"reload", &weapon_reload},    {"ammo", &weapon_ammo},
        {"ammoin", &weapon_ammoin}, {"price", &weapon_price},     {"range", &weapon_range},
        {"dispersion", &weapon_disp}, {"slot", &weapon_slot},     {"recoil", &weapon_recoil},
    };
    // Expected values are taken from the arrays at run time, so changing a weapon's numbers does
    // not break the test; only reading from the wrong array or index does.
    for (const auto& [name, table] : weapon_tables)
        cases.push_back({"itemtype(30, '" + std::string(name) + "')", std::to_string((*table)[30])});
    const std::vector<std::pair<const char*, const Array<int>*>> object_tables = {
        {"type", &do_type},       {"price", &do_price}, {"health", &do_health},
        {"killmoney", &do_killmoney}, {"limit", &do_limit},
    };
    for (const auto& [name, table] : object_tables)
        cases.push_back({"objecttype(3, '" + std::string(name) + "')", std::to_string((*table)[3])});
    // Names are stored as wide text and need converting to UTF-8 before they can be compared with
    // the script's answer.
    cases.push_back({"objecttype(3, 'name')", to_utf8(do_name[3])});
    expect_all(cases);
}

TEST_F(luaScriptObjects, CloseItemsNearestFirstInListOrder) {
    auto p = player(1);
    // closeitems measures from the player's tile, so these two fields fix the centre for all
    // distances below.
    p->tilex = 20;
    p->tiley = 20;
    // id: tile distance (larger of the two directions).
    Titem::add(1, 30, 27, 20);  // 7
    Titem::add(2, 30, 20, 20);  // 0
    // With range 10 this item is expected after item 1, although 5 is less than 7 by the larger
    // direction. The straight-line distances do fit that order: 7 for item 1, about 7.07 for this
    // one.
    Titem::add(3, 30, 25, 15);  // 5
    // One step diagonally still counts as distance 1, so a range of 1 must include it.
    Titem::add(4, 30, 21, 19);  // 1
    Titem::add(5, 30, 20, 31);  // 11: out of range 10
    Titem::add(6, 30, 20, 24);  // 4
    // Shares the player's tile with item 2 but must not appear in closeitems or itemsat, because
    // it is being carried.
    Titem::add(7, 30, 20, 20)->player = p->id;  // carried
    // A negative range behaves like 0 and still finds the item on the player's own tile. An
    // unknown player, 9, gives an empty list rather than an error.
    expect_all({
        {"listtext(closeitems(1, -3))", "2"},
        {"listtext(closeitems(1, 0))", "2"},
        {"listtext(closeitems(1, 1))", "2 4"},
        {"listtext(closeitems(1, 10))", "2 4 6 1 3"},
        {"listtext(closeitems(9, 10))", ""},
        {"listtext(itemsat(20, 20))", "2"},
        {"listtext(itemsat(20, 20, 32))", ""},
    });
}

TEST_F(luaScriptObjects, ObjectsAndObjectTypes) {
    auto wall = building(3, 2, 2);
    // Pixel 80 is the middle of tile 2 (2 * 32 + 16). From (80, 100) the wall is exactly 20 away,
    // so closeobjects with radius 20 checks that the limit is inclusive.
    wall->x = wall->y = 80;
    auto edge = building(1, 5, 5);
    // Half a pixel short of tile 1: objectat must find it on tile 0, while 'tilex' answers 1. Both
    // follow the pixel position, not the tile 5 it was built on.
    edge->x = 31.5f;
    edge->y = 200;
    // The second and third values are the tile of the linked entity, read back as 'entityx' 7 and
    // 'entityy' 9. The wall has no such link and answers false.
    edge->entity = {1, 7, 9};
    const std::string w = std::to_string(wall->id), e = std::to_string(edge->id);
    do_upgrade[3] = 4;
    // The optional last argument filters by type: the wall has type 3, so asking for type 1 on its
    // tile gives 0. In Lua 0/0 is NaN, and such a radius must match nothing.
    expect_all({
        {"objectat(2, 2)", w},
        {"objectat(2, 2, 1)", "0"},
        {"objectat(0, 6)", e},
        {"object(" + w + ", 'tilex') .. object(" + w + ", 'tiley')", "22"},
        {"object(" + e + ", 'tilex')", "1"},
        {"object(" + w + ", 'typename') .. ' ' .. object(" + w + ", 'type')", "Wall I 3"},
        {"object(" + e + ", 'entity') and object(" + e + ", 'entityx') .. object(" + e + ", 'entityy')", "79"},
        {"object(" + w + ", 'entity')", "false"},
        {"listtext(object(0, 'table'))", w + " " + e},
        {"object(0, 'exists')", "false"},
        {"object(999, 'exists')", "false"},
        {"listtext(closeobjects(80, 100, 20))", w},
        {"listtext(closeobjects(80, 100, 200))", w + " " + e},
        {"listtext(closeobjects(80, 100, 200, 1))", e},
        {"listtext(closeobjects(80, 100, 0/0))", ""},
        {"objecttype(3, 'upgradeprice') .. ' ' .. objecttype(3, 'upgradepoints')", "200 4"},
        {"objecttype(3, 'internalname') .. ' ' .. objecttype(3, 'upgradeto')", "Wall I 4"},
        {"objecttype(50, 'name')", "false"},
        {"objecttype(-1, 'name')", "false"},
        {"objecttype(3, 'Name')", "false"},
    });
}

TEST_F(luaScriptObjects, Projectiles) {
    auto flying = Tpro::add(7, 51, 3);
    flying->x = 100;
    flying->dir = 90;
    // Owned by player 4, so it must be absent from the list for player 3 and present when
    // projectilelist is called without arguments.
    Tpro::add(2, 51, 4);
    // Ground projectiles are listed with a first argument of 1, flying ones with 0. projectile()
    // itself finds both kinds. List keys have the form "id|player", here "9|3".
    Tpro::addground(9, 53, 3, 40, 50);
    Tpro::addground(1, 53, 4, 40, 50);
    expect_all({
        {"projectile(7, 3, 'x') .. ' ' .. projectile(7, 3, 'dir') .. ' ' .. projectile(7, 3, 'type')", "100 90 51"},
        {"projectile(9, 3, 'y')", "50"},
        {"projectile(7, 4, 'exists')", "false"},
        {"projectile(7, 3, 'physicsid')", "0"},
        {"projectilelist(0, 3)['7|3'].id .. ',' .. projectilelist(0, 3)['7|3'].player", "7,3"},
        {"projectilelist(0, 3)['2|4']", "nil"},
        {"projectilelist()['2|4'].player", "4"},
        {"projectilelist(1, 3)['9|3'].id", "9"},
        {"projectilelist(1, 3)['7|3']", "nil"},
        {"projectilelist(1, 3)['1|4']", "nil"},
    });
}

TEST_F(luaScriptObjects, Hostages) {
    // The argument is not the player's id: the 'follow' case expects 1, which is why closehostage
    // is called with 1.
    auto p = player(2);
    p->x = 0;
    p->y = 0;
    hostage(1, 320, 320, p->id)->used = 1;
    // At 200 pixels this is the nearest hostage, but it already follows the player. closehostage
    // must pass it over and answer tile 20 2, where hostage 3 stands.
    hostage(2, 200, 0, p->id);
    // The only hostage that follows nobody, so randomhostage has a single candidate and its answer
    // is predictable.
    hostage(3, 640, 64)->look = 5;
    expect_all({
        {"listtext(hostage(0, 'table'))", "1 2 3"},
        {"tostring(hostage(1, 'used')) .. ' ' .. tostring(hostage(3, 'used')) .. ' ' .. hostage(3, 'look')", "true false 5"},
        {"hostage(3, 'tilex') .. ',' .. hostage(3, 'tiley') .. ' ' .. hostage(1, 'follow')", "20,2 1"},
        {"hostage(4, 'exists')", "false"},
        {"hostage(3, 'Health')", "false"},
        {"table.concat({randomhostage(1)}, ' ')", "20 2"},
        {"table.concat({closehostage(1)}, ' ')", "20 2"},
        {"table.concat({closehostage(9)}, ' ')", "-100 -100"},
    });
    // Now all three follow the player, so no candidate remains and both functions answer -100
    // -100. The select('#') case checks that randomhostage returns two values.
    Thostage::get(3)->follow = p->id;
    expect_all({
        {"table.concat({randomhostage(1)}, ' ')", "-100 -100"},
        {"table.concat({closehostage(1)}, ' ')", "-100 -100"},
        {"select('#', randomhostage(0))", "2"},
    });
}

}  // namespace
}  // namespace zk::gametest
