// The world commands that act on map entities, tiles, the supply list and
// the bot script, run through the interpreter on a hosting server.
#include <lua.hpp>

#include "world/world_fixture.h"

#include "console/parse.h"
#include "lua/bots.h"
#include "lua/hooks.h"
#include "lua/lua_host.h"
#include "objects/dynobject.h"
#include "world/trigger.h"

namespace zk::worldtest {
namespace {

// The server flags, Lua state, supply list and dynamic object tables are globals that outlive a
// test, so TearDown puts back what SetUp and the tests assign before the base class takes the
// world down.
class WorldCommands : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        map_createblank(16, 16, u"fx_tiles.png", 0);
        e_server = 1;
        e_state_set = 2;
        lua_reset();
    }
    void TearDown() override {
        lua_reset();
        e_server = 0;
        e_state_set = 0;
        bot_freeze = 0;
        do_name = Array<String>();
        do_iname = Array<String>();
        do_type = Array<int>();
        do_health = Array<int>();
        // Slot 0 is the list that mp_supply_items writes, so it is refilled from slot 2 and does
        // not carry one test's items into the next.
        set_sv_supply[0] = set_sv_supply[2];
        WorldTest::TearDown();
    }
    std::vector<std::string> run(const String& line) {
        return lines_of([&] { parse(line); });
    }
    static std::vector<std::string> none() { return {}; }
    std::string global(const char* name) {
        lua_getglobal(lua, name);
        // lua_tostring gives null for nil, so a global that was not yet set reads as an empty
        // string. The text is copied before the pop because Lua only guarantees the pointer while
        // the value is on the stack.
        std::string s = lua_tostring(lua, -1) ? lua_tostring(lua, -1) : "";
        lua_pop(lua, 1);
        return s;
    }
};

TEST_F(WorldCommands, TriggerFiresEveryNamedEntityInTurn) {
    auto a1 = entity(6, 1, 1, u"a"), a2 = entity(6, 2, 1, u"a"), b = entity(6, 3, 1, u"b");
    auto unnamed = entity(6, 4, 1);
    lua_pcmd(u"seen = '' function ontrigger(name, cmd) seen = seen .. name .. tostring(cmd) .. ' ' end", 0, 0);
    addhook(u"trigger", u"ontrigger", 0);
    EXPECT_EQ(run(u"trigger \"a, b,\""), none());
    EXPECT_EQ(a1->state + a2->state + b->state, 3);
    EXPECT_EQ(unnamed->state, 0);
    // The hook runs once per name in the list, not once per entity, so two entities named "a" add
    // a single entry. The trailing comma yields an empty third name that reaches the hook, yet the
    // unnamed entity stays at 0.
    EXPECT_EQ(global("seen"), "atrue btrue true ");
}

TEST_F(WorldCommands, ATriggerHookAnsweringOneStopsTheWholeCommand) {
    auto a = entity(6, 1, 1, u"a"), b = entity(6, 2, 1, u"b");
    lua_pcmd(u"function ontrigger(name) if name == 'a' then return 1 end end", 0, 0);
    addhook(u"trigger", u"ontrigger", 0);
    run(u"trigger a,b");
    EXPECT_EQ(a->state + b->state, 0);
    // Firing b alone shows that its earlier 0 came from the hook's answer for a, as the hook
    // returns nothing for b.
    run(u"trigger b");
    EXPECT_EQ(b->state, 1);
}

TEST_F(WorldCommands, TriggerPositionFiresTheEntityOnThatTile) {
    auto e = entity(6, 5, 6, u"x");
    run(u"triggerposition 5 6");
    EXPECT_EQ(e->state, 1);
    // A tile without an entity leaves no event behind.
    const size_t events = Tee::list.size();
    run(u"triggerposition 6 5");
    EXPECT_EQ(Tee::list.size(), events);
}

TEST_F(WorldCommands, DamagedTilesBreakBreakablesAndHurtObjects) {
    auto wall = entity(25, 4, 4, u"wall");
    wall->ints[1] = 30;
    auto strong = entity(25, 5, 4, u"strong");
    strong->ints[1] = 20000;
    auto edge = entity(25, map_xsize, 2, u"edge");
    edge->ints[1] = 1;
    map_update(1, 1, 1, -1, -1, -1, -1);
    run(u"damagetile 4 4 20");
    // ints[1] holds the remaining strength: 30 - 20 leaves 10, zero and negative damage change
    // nothing, and the last 10 removes the entity from its tile.
    EXPECT_EQ(wall->ints[1], 10);
    run(u"damagetile 4 4 0");
    run(u"damagetile 4 4 -5");
    EXPECT_EQ(wall->ints[1], 10);
    run(u"damagetile 4 4 10");
    EXPECT_EQ(Te::get(4, 4), nullptr);
    // Valid columns end at map_xsize - 1, so an entity standing on column map_xsize takes no
    // damage.
    run(u"damagetile " + str(map_xsize) + u" 2 100");
    EXPECT_EQ(edge->ints[1], 1);
    run(u"damagetile 5 4 999999");
    // One command takes off at most 16000, so 20000 falls to 4000 however large the number given.
    EXPECT_EQ(strong->ints[1], 4000);

    do_name = Array<String>(20);
    do_iname = Array<String>(20);
    do_type = Array<int>(20);
    do_health = Array<int>(20);
    do_name[4] = u"Wall II";
    do_iname[4] = u"wall";
    do_type[4] = 1;
    do_health[4] = 500;
    // The object is placed in pixels and the command takes tiles: 6 * 32 = 192 lies on tile 6. Its
    // type 4 indexes the tables above, which therefore need more than four entries.
    auto o = Tdo::add(-1, 4, 6 * 32, 6 * 32);
    o->health = 500;
    run(u"damagetile 6 6 30");
    EXPECT_EQ(o->health, 470);
}

TEST_F(WorldCommands, ShootChangesNothing) {
    EXPECT_EQ(run(u"shoot 1 2 3.5"), none());
}

TEST_F(WorldCommands, SupplyItemsKeepNineMatchedByNameOrNumber) {
    const String first = weapon_name[30];
    run(u"mp_supply_items \"" + upper(first) + u",1,2,3,4,5,6,10,11,20,21,22\"");
    const String& list = set_sv_supply[0];
    ASSERT_EQ(list.size(), 9u);
    // Each character of the list is an item number. The upper-case name resolves to 30, and of the
    // twelve entries the first nine stay: 30, 1 to 6, 10 and 11.
    EXPECT_EQ(static_cast<int>(list[0]), 30);
    EXPECT_EQ(static_cast<int>(list[8]), 11);
    run(u"mp_supply_items \"nonsense, 99999 ,7, 2\"");
    // An entry that matches no item keeps its place as a zero, so the 2 stays in fourth position.
    EXPECT_EQ(set_sv_supply[0], (String{u'\0', u'\0', u'\0', u'\2'}));
}

TEST_F(WorldCommands, UnfreezingRunsTheBotScriptAgain) {
    folder().write("bots/Standard AI.lua", "runs = (runs or 0) + 1");
    run(u"bot_freeze 1");
    EXPECT_EQ(global("runs"), "");
    run(u"bot_freeze 0");
    EXPECT_EQ(global("runs"), "1");
    folder().write("bots/Standard AI.lua", "error('broken bot')");
    // The bots are not frozen at this point, yet giving 0 again still reads the changed script
    // from disk and runs it, and the error reaches the console output.
    const auto out = run(u"bot_freeze 0");
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0].rfind("LUA ERROR: ", 0), 0u) << out[0];
    EXPECT_NE(out[0].find("broken bot"), std::string::npos) << out[0];
}

}  // namespace
}  // namespace zk::worldtest
