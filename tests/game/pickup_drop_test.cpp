// Picking up ground items and dropping carried ones: who may take what,
// stacks, the script hooks and messages 24 and 25.
#include <lua.hpp>

#include "game_fixture.h"

#include "core/state.h"
#include "game/game.h"
#include "lua/hooks.h"
#include "world/entity.h"

namespace zk::gametest {
namespace {

// Calls game_collect and game_drop directly and compares both sides of the result: the item and
// player records left behind, and the bytes queued for a joined player. The helpers put player and
// item on the same tile (3, 4), so a test needs no movement step first. sent() empties what it
// returns, so a bare call to it throws away the messages of the set-up. Hooks report through
// printed lines or Lua globals, and the player, item and entity lists are shared state that has to
// be emptied between cases.
class gameItems : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // An item entity left on tile (3, 4) would lay a new item under the player after a pick-up
        // and spoil the counts at that tile.
        Te::list.clear();
        set_sv_dropgrenades = 1;
        set_sv_weaponfadeout = 15;
        lua_reset();
    }
    void TearDown() override {
        Te::list.clear();
        sec_over = 0;
        GameTest::TearDown();
    }
    // A player standing in the middle of tile (3, 4).
    std::shared_ptr<Tpl> standing(int team, bool joined = false) {
        auto p = player(team, joined);
        p->x = 3 * 32 + 16;
        p->y = 4 * 32 + 16;
        p->tilex = 3;
        p->tiley = 4;
        return p;
    }
    static TitemRef ground(int typ, int ammoin = 0, int ammo = 0, int mode = 0) {
        auto i = Titem::add(-1, typ, 3, 4);
        i->ammoin = ammoin;
        i->ammo = ammo;
        i->mode = mode;
        return i;
    }
    static void carry(const std::shared_ptr<Tpl>& p, int typ, int ammoin = 1, int ammo = 0) {
        // Titem::give takes ammo before ammoin, the reverse of this helper. Selecting the weapon
        // right after means that the last one carried is the one in hand.
        Titem::give(p->id, typ, ammo, ammoin);
        p->setweapon(typ, 0);
    }
    // One script function on a hook that prints its arguments and returns
    // the global `answer`.
    static void hook_prints(const char16_t* hook) {
        // The function returns a Lua global rather than a fixed value, so a test can change the
        // reply between calls without adding the hook again. With u"drop" the source defines
        // on_drop.
        lua_pcmd(String(u"answer = 0 function on_") + hook + u"(...) print('" + hook +
                     u" ' .. table.concat({...}, ' ')) return answer end",
                 0, 0);
        addhook(hook, String(u"on_") + hook, 0);
    }
    static void answer(int value) { lua_pcmd(u"answer = " + str(int32_t(value)), 0, 0); }
    static std::string lua_text(const char* global) {
        lua_getglobal(lua, global);
        // lua_tostring gives null for nil, which becomes an empty string here. The text is copied
        // before the pop, because Lua owns the buffer and may free it once the value leaves the
        // stack.
        std::string s = lua_tostring(lua, -1) ? lua_tostring(lua, -1) : "";
        lua_pop(lua, 1);
        return s;
    }
    // Seconds of the world tick's item fade in a mode that fades.
    static void seconds(int n) {
        sec_over = 1;
        for (int i = 0; i < n; ++i) Titem::draw();
        sec_over = 0;
    }
};

TEST_F(gameItems, WhoMayPickUpWhat) {
    struct Case {
        const char* what;
        int team, armour, carried, typ;
        bool taken;
    } cases[] = {
        {"a primary over another primary", 1, 0, 20, 30, false},
        {"a primary with only a pistol", 1, 0, 1, 30, true},
        {"Kevlar below 65", 2, 64, 0, 57, true},
        {"Kevlar at 65", 2, 65, 0, 57, false},
        {"a VIP and an AK-47", 3, 0, 0, 30, false},
        {"a VIP and Kevlar", 3, 0, 0, 57, true},
        {"the bomb for a CT", 2, 0, 0, 55, false},
        {"the bomb for a T", 1, 0, 0, 55, true},
        {"a defuse kit for a T", 1, 0, 0, 56, false},
        {"the planted bomb", 1, 0, 0, 63, false},
        {"a second HE", 1, 0, 51, 51, false},
    };
    auto watcher = player(2, true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = standing(c.team);
        p->armor = c.armour;
        if (c.carried) carry(p, c.carried);
        auto g = ground(c.typ, 1);
        sent(watcher);
        game_collect(p->id, g->id, 0, 0, 0, 0);
        EXPECT_EQ(Titem::get(g->id) == nullptr, c.taken);
        EXPECT_EQ(!sent(watcher).empty(), c.taken);
        // Armour is set to 65, not raised by it: the row that starts at 64 would otherwise end at
        // 129.
        if (c.taken && c.typ == 57) { EXPECT_EQ(p->armor, 65); }
        if (c.taken && c.typ == 55) { EXPECT_EQ(p->bomb, 1); }
        // A refused item still lies on the tile and would be there for the next row, so player,
        // weapons and ground items go before it starts. The local pointer keeps p usable after
        // Tpl::free.
        Tpl::free(p->id);
        p->freeweapons();
        Titem::freedropped(-1);
    }
}

TEST_F(gameItems, AWeaponTakesTheGroundItemsAmmunition) {
    auto p = standing(2, true);
    hook_prints(u"collect");
    auto awp = ground(35, 7, 20, 2);
    const int id = awp->id;
    auto lines = printed([&] { game_collect(p->id, id, 0, 0, 0, 0); });
    // A scope is never kept on through a pick-up.
    EXPECT_EQ(sent(p), (Bytes{25, 1, uint8_t(id), 0, 35, 7, 0, 20, 0, 0}));
    EXPECT_EQ(lines[0], "collect 1 " + std::to_string(id) + " 35 7 20 0");
    auto carried = p->getweapon(35);
    ASSERT_TRUE(carried);
    EXPECT_EQ(carried->ammoin, 7);
    EXPECT_EQ(carried->ammo, 20);
    EXPECT_EQ(carried->mode, 0);
    EXPECT_FALSE(Titem::get(id));
}

// One carried flashbang plus two on the ground exceed the limit of two, so one moves over and one
// stays.
TEST_F(gameItems, AStackTakesWhatFitsAndLeavesTheRest) {
    auto p = standing(1, true);
    carry(p, 52, 1);
    auto flashbangs = ground(52, 2);
    game_collect(p->id, flashbangs->id, 0, 0, 0, 0);
    // The 2 in the message is not the number moved, which is 1.
    EXPECT_EQ(sent(p), (Bytes{25, 1, uint8_t(flashbangs->id), 0, 52, 2, 0, 0, 0, 0}));
    EXPECT_EQ(p->getweapon(52)->ammoin, 2);
    EXPECT_EQ(Titem::get(flashbangs->id), flashbangs);
    EXPECT_EQ(flashbangs->ammoin, 1);
}

TEST_F(gameItems, TheWalkoverHookRefusesOrRemovesEitherSide) {
    auto p = standing(1, true);
    auto watcher = player(2, true);
    // The Lua global mode picks what the hook does, so one registration serves the three steps
    // below. The function returns nothing except when refusing. parse runs its command inside the
    // hook, so the item or player is already gone when game_collect carries on.
    lua_pcmd(u"mode = 'refuse' function walk(id, item, typ, a, b, m)\n"
             u"  seen = table.concat({id, item, typ, a, b, m}, ' ')\n"
             u"  if mode == 'refuse' then return 1 end\n"
             u"  if mode == 'item' then parse('removeitem ' .. item) end\n"
             u"  if mode == 'player' then parse('kick ' .. id) end\n"
             u"end",
             0, 0);
    addhook(u"walkover", u"walk", 0);
    auto ak = ground(30, 30, 90, 1);
    game_collect(p->id, ak->id, 0, 0, 0, 0);
    EXPECT_EQ(lua_text("seen"), "1 " + std::to_string(ak->id) + " 30 30 90 1");
    EXPECT_TRUE(Titem::get(ak->id));
    EXPECT_TRUE(sent(watcher).empty());

    lua_pcmd(u"mode = 'item'", 0, 0);
    // The refused item is still there and is used again. Once the hook has removed it, nothing may
    // be given from it.
    game_collect(p->id, ak->id, 0, 0, 0, 0);
    EXPECT_EQ(sent(watcher), (Bytes{40, uint8_t(ak->id), 0}));  // only the fade the hook caused
    EXPECT_FALSE(p->getweapon(30));

    lua_pcmd(u"mode = 'player'", 0, 0);
    auto m4 = ground(32, 30, 90);
    game_collect(p->id, m4->id, 0, 0, 0, 0);
    EXPECT_FALSE(Tpl::get(1));
    const Bytes told = sent(watcher);  // the leave, then what the round makes of it
    ASSERT_GE(told.size(), 3u);
    EXPECT_EQ(Bytes(told.begin(), told.begin() + 3), (Bytes{253, 1, 2}));
    EXPECT_TRUE(Titem::get(m4->id));
}

TEST_F(gameItems, AnItemEntityHandsOutItsItemAgain) {
    auto p = standing(1, true);
    auto e = Te::add();
    e->typ = 21;
    e->x = 3;
    e->y = 4;
    e->ints[0] = 64;
    e->ints[1] = 1;
    p->health = 50;
    auto kit = ground(64);
    game_collect(p->id, kit->id, 0, 0, 0, 0);
    EXPECT_EQ(p->health, 100);
    // Message 25 for the kit comes first, then 33 with type 64 and tile (3, 4) for the item that
    // replaces it.
    EXPECT_EQ(sent(p), (Bytes{25, 1, uint8_t(kit->id), 0, 64, 0, 0, 0, 0, 0, 33, 64, 1, 0, 3, 0, 4, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Titem::countAtTile(3, 4, 64), 1);
}

TEST_F(gameItems, ADropBecomesAGroundItem) {
    auto p = standing(2, true);
    carry(p, 1, 12, 100);
    carry(p, 30, 10, 50);
    p->getweapon(30)->mode = 1;
    // A client may ask for less than he carries, never for more.
    game_drop(p->id, 30, 5, 500, 0, 0, 0, 0, 0, 0);
    const int id = 1;
    // The request for 5 of 10 loaded is honoured, while 500 is cut to the 50 he has. Both amounts
    // go out in two bytes, low byte first.
    EXPECT_EQ(sent(p), (Bytes{24, 1, 30, 5, 0, 50, 0, 1, id, 0, 3, 0, 4, 0, 1}));
    auto g = Titem::get(id);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->player, 0);
    EXPECT_EQ(g->ammoin, 5);
    EXPECT_EQ(g->dropped, 1);
    EXPECT_FALSE(p->getweapon(30));
    EXPECT_EQ(p->weapon->typ, 1);
    EXPECT_EQ(p->reload, -1);
}

// Type 50 is carried yet cannot be dropped, 52 is held back by the setting, and 59 and 89 are not
// carried at all.
TEST_F(gameItems, RefusedDropsStillAskTheHook) {
    auto p = standing(2, true);
    hook_prints(u"drop");
    carry(p, 50, 0);
    carry(p, 52, 2);
    struct Case {
        int typ, dropgrenades;
    } cases[] = {{50, 1}, {52, 0}, {59, 1}, {89, 1}};
    for (const auto& c : cases) {
        set_sv_dropgrenades = static_cast<uint8_t>(c.dropgrenades);
        auto lines = printed([&] { game_drop(p->id, c.typ, 0, 0, 0, 0, 0, 0, 0, 1); });
        EXPECT_EQ(lines[0], "drop 1 0 " + std::to_string(c.typ) + (c.typ == 52 ? " 2" : " 0") + " 0 0 3 4");
        EXPECT_TRUE(sent(p).empty()) << c.typ;
    }
    // Types beyond the table end the drop before anything else.
    EXPECT_TRUE(printed([&] { game_drop(p->id, 100, 0, 0, 0, 0, 0, 0, 0, 1); }).empty());
}

TEST_F(gameItems, TheDropHookDecidesWhetherTheItemFades) {
    set_sv_gamemode = {1, 1};
    auto p = standing(1, true);
    hook_prints(u"drop");
    // A reply of 0 lets a dropped type 30 fade, 2 drops it for good and 1 refuses the drop. Types
    // 55 and 71 stay on the ground even with 0.
    struct Case {
        int typ, answer;
        bool dropped, fades;
    } cases[] = {
        {30, 0, true, true}, {30, 2, true, false}, {30, 1, false, false},
        {55, 0, true, false}, {71, 0, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typ * 10 + c.answer);
        // The flag is a mark on the player without a carried item, whereas the bomb needs both the
        // item and the mark.
        if (c.typ == 71) p->flag = 1;
        else carry(p, c.typ);
        if (c.typ == 55) p->bomb = 1;
        answer(c.answer);
        printed([&] { game_drop(p->id, c.typ, 0, 0, 0, 0, 0, 0, 0, 1); });
        Bytes out = sent(p);
        EXPECT_EQ(!out.empty() && out[0] == 24, c.dropped);
        if (c.typ != 30) { EXPECT_EQ(p->bomb + p->flag, 0); }
        seconds(15);
        out = sent(p);
        EXPECT_EQ(!out.empty() && out[0] == 40, c.fades);
        Titem::freedropped(-1);
        p->freeweapons();
    }
}

TEST_F(gameItems, AHookThatRemovesThePlayerEndsTheStep) {
    auto watcher = player(2, true);
    lua_pcmd(u"function gone(id) parse('kick ' .. id) end", 0, 0);
    addhook(u"drop", u"gone", 0);
    addhook(u"collect", u"gone", 0);
    // The drop hook runs before anything is dropped: nothing lies on the tile.
    auto dropper = standing(1, true);
    carry(dropper, 30, 30, 90);
    game_drop(dropper->id, 30, 0, 0, 0, 0, 0, 0, 0, 1);
    EXPECT_FALSE(Tpl::get(dropper->id));
    Bytes told = sent(watcher);
    ASSERT_FALSE(told.empty());
    // Message 253 comes first, so no message 24 went out before the player left.
    EXPECT_EQ(told[0], 253);
    EXPECT_EQ(Titem::countAtTile(3, 4, 30), 0);
    // The collect hook runs after message 25: a bot gone then selects nothing
    // and the item entity under him hands out nothing.
    auto e = Te::add();
    e->typ = 21;
    e->x = 3;
    e->y = 4;
    e->ints[0] = 64;
    e->ints[1] = 1;
    auto bot = standing(1, true);
    bot->bot = 1;
    auto usp = ground(1, 12, 100);
    game_collect(bot->id, usp->id, 0, 0, 0, 0);
    EXPECT_FALSE(Tpl::get(bot->id));
    told = sent(watcher);
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told[0], 25);
    EXPECT_EQ(Titem::countAtTile(3, 4, 64), 0);
}

}  // namespace
}  // namespace zk::gametest
