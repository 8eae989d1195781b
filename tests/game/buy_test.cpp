// Buying on the default map: buy zones, the buy menu and time, money, the
// unbuyable list, possession rules, the grenade rebuy limit and message 23.
#include <lua.hpp>

#include "game_fixture.h"

#include "console/above.h"
#include "core/frameclock.h"
#include "core/state.h"
#include "game/maplook.h"
#include "game/attack.h"
#include "game/game.h"
#include "game/modes.h"
#include "lua/hooks.h"
#include "testkit/server_process.h"
#include "world/entity.h"
#include "world/mapfile.h"
#include "world/tiles.h"
#include "world/world.h"

namespace zk::gametest {
namespace {

class gameBuy : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        e_server = 0;
        map_tables_create();
        world_tables_setup();
        const String maps = from_utf8(testkit::source_dir() + "/data/workdir/maps/");
        int loaded = 0;
        printed([&] { loaded = map_load(u"zk_outpost", maps); });
        ASSERT_EQ(loaded, 1);
        e_server = 1;
        set_sv_buymenu[1] = u"";
        set_sv_unbuyable = u"Tactical Shield";
        set_sv_grenaderebuy = 0;
        set_sv_buytime = {0.25f, 0.25f};
        game_roundstart = Ttimer::set(0);
        lua_reset();
    }
    void TearDown() override {
        set_sv_buymenu[1] = u"";
        set_sv_buytime = {0.0f, 0.0f};
        game_roundstart = Ttimer::free(game_roundstart);
        Te::list.clear();
        map_xsize = map_ysize = 0;
        map_mission_bombspots = 0;
        GameTest::TearDown();
    }
    // A joined player with money standing on a spawn point of his team
    // (`home` false: on one of the other team's, outside his buy zone).
    std::shared_ptr<Tpl> buyer(int team, bool home = true, int money = 16000) {
        auto p = player(team, true);
        p->money = money;
        const int spawn = (team == 1) == home ? 0 : 1;
        for (const auto& e : Te::list)
            if (e->typ == spawn) {
                p->x = static_cast<float>(e->x * 32 + 16);
                p->y = static_cast<float>(e->y * 32 + 16);
                break;
            }
        return p;
    }
    // The result code of message 23 about the player, or -1 for none; every
    // other message is passed over.
    static int answer_of(const std::shared_ptr<Tpl>& p, Bytes* rest = nullptr) {
        const Bytes out = sent(p);
        if (rest) *rest = out;
        for (size_t i = 0; i + 6 <= out.size(); ++i)
            if (out[i] == 23 && out[i + 1] == p->id) return out[i + 2];
        return -1;
    }
    static int buy(const std::shared_ptr<Tpl>& p, int typ) {
        game_buy(p->id, typ, 0, 1, 0);
        return answer_of(p);
    }
};

TEST_F(gameBuy, TheZoneComesBeforeTheHook) {
    lua_pcmd(u"function onbuy(id, typ) return 1 end", 0, 0);
    addhook(u"buy", u"onbuy", 0);
    EXPECT_EQ(buy(buyer(1, false), 30), 255);
    EXPECT_EQ(buy(buyer(1), 30), 242);
    EXPECT_EQ(buy(buyer(3), 1), 255);  // a VIP buys nothing
}

TEST_F(gameBuy, KevlarCostsWhatIsMissing) {
    auto ct = buyer(2, true, 500);
    ct->armor = 40;
    game_buy(ct->id, 57, 0, 1, 1);
    EXPECT_EQ(sent(ct), (Bytes{23, 1, 57, 250, 0, 1}));
    EXPECT_EQ(ct->armor, 65);
    ct->armor = 70;
    EXPECT_EQ(buy(ct, 57), 251);
}

TEST_F(gameBuy, ANewPrimaryDropsTheOldOneFirst) {
    auto ct = buyer(2, true, 5000);
    Titem::give(ct->id, 20, 90, 30);
    ct->setweapon(20, 0);
    game_buy(ct->id, 32, 0, 1, 0);
    const Bytes out = sent(ct);
    ASSERT_EQ(out.size(), 15u + 6u);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 3), (Bytes{24, 1, 20}));
    EXPECT_EQ(Bytes(out.begin() + 15, out.end()), (Bytes{23, 1, 32, 0x6C, 0x07, 0}));  // 5000 - 3100
    EXPECT_EQ(ct->weapon->typ, 32);
    EXPECT_EQ(ct->weapon->ammoin, 30);
    EXPECT_FALSE(ct->getweapon(20));
    EXPECT_EQ(Titem::countAtTile(static_cast<int>(ct->x / 32), static_cast<int>(ct->y / 32), 20), 1);
}

TEST_F(gameBuy, TheMenuDecides) {
    struct Case {
        const char16_t* menu;
        int team, typ, want;
    } cases[] = {
        {u"", 1, 30, 30},   {u"", 2, 30, 252},  {u"", 1, 32, 252},  {u"", 2, 32, 32},  {u"", 1, 90, 252},
        {u"", 1, 150, 252}, {u"1,2|30,-32", 1, 32, 32}, {u"1,2|30,-32", 2, 30, 30},
        {u"1,2|30,-32", 2, 31, 252}, {u"7,150", 1, 150, -1}, {u"7,150", 1, 7, -1}, {u"-", 1, 1, -1},
    };
    for (const auto& c : cases) {
        set_sv_buymenu[1] = c.menu;
        auto p = buyer(c.team);
        EXPECT_EQ(buy(p, c.typ), c.want) << to_utf8(c.menu) << " " << c.typ;
        Tpl::free(p->id);
        p->freeweapons();
    }
}

TEST_F(gameBuy, TheShieldIsUnbuyableEvenWithMoney) {
    auto ct = buyer(2);
    EXPECT_EQ(buy(ct, 41), 244);
    set_sv_unbuyable = u" m4_A1,awp";
    EXPECT_EQ(buy(ct, 35), 244);
    EXPECT_EQ(buy(ct, 32), 244);
    set_sv_unbuyable = u"all";
    EXPECT_EQ(buy(ct, 1), 250);
    set_sv_unbuyable = u"";
    EXPECT_EQ(buy(ct, 41), 41);
}

TEST_F(gameBuy, GrenadesHaveLimits) {
    auto t = buyer(1, true, 5000);
    ASSERT_EQ(buy(t, 51), 51);
    EXPECT_EQ(t->weapon->typ, 51);
    EXPECT_EQ(t->grenrebuy, u"HE,");
    game_weapon_grenade_net(*t, 51, static_cast<int>(t->x), static_cast<int>(t->y), 100, 1, 0);
    EXPECT_FALSE(t->getweapon(51));
    EXPECT_EQ(buy(t, 51), 243);
    EXPECT_EQ(buy(t, 52), 52);
    EXPECT_EQ(buy(t, 52), 52);
    EXPECT_EQ(t->getweapon(52)->ammoin, 2);
    EXPECT_EQ(buy(t, 52), 246);
    set_sv_grenaderebuy = 1;
    t->grenrebuy.clear();
    EXPECT_EQ(buy(t, 51), 51);
    EXPECT_EQ(t->grenrebuy, u"");
}

// A map without buying, and the zombies of Zombies mode, refuse every
// purchase; the survivors may buy unless the map forbids it. An earlier
// refusal keeps its code, also for a type outside the table.
TEST_F(gameBuy, NoBuyingAndZombies) {
    struct Case {
        int mode, nobuying, team, typ;
        bool home;
        int want;
    } cases[] = {
        {0, 1, 1, 1, true, 250},  {0, 1, 2, 1, true, 250},  {4, 1, 1, 1, true, 249},
        {4, 1, 2, 1, true, 250},  {4, 0, 1, 1, true, 249},  {4, 0, 2, 1, true, 1},
        {0, 0, 1, 1, true, 1},    {0, 0, 1, 150, false, 255},
    };
    for (const auto& c : cases) {
        set_sv_gamemode = {static_cast<uint8_t>(c.mode), static_cast<uint8_t>(c.mode)};
        map_nobuying = c.nobuying;
        auto p = buyer(c.team, c.home);
        EXPECT_EQ(buy(p, c.typ), c.want) << c.mode << " " << c.nobuying << " " << c.team << " " << c.typ;
        Tpl::free(p->id);
        p->freeweapons();
    }
    map_nobuying = 0;
}

// A client applies the server's answer without charging: the money as sent,
// the item given and held; its own purchases fill the rebuy list once each
// (a flashbang twice); a refusal changes nothing.
TEST_F(gameBuy, AClientAppliesTheAnswer) {
    auto me = buyer(2);
    become_client(me);
    hud_rebuy_now.fill(0);
    game_buy(me->id, 32, 12900, 0, 0);
    ASSERT_TRUE(me->weapon);
    EXPECT_EQ(std::make_pair(me->weapon->typ, me->money), std::make_pair(32, 12900));
    game_buy(me->id, 58, 11900, 0, 0);
    EXPECT_EQ(std::make_pair(me->armor, me->money), std::make_pair(100, 11900));
    for (int i = 0; i < 3; ++i) game_buy(me->id, 52, 11000, 0, 0);
    game_buy(me->id, 32, 11000, 0, 0);
    EXPECT_EQ(std::vector<int>(hud_rebuy_now.begin(), hud_rebuy_now.begin() + 5), (std::vector<int>{32, 58, 52, 52, 0}));
    game_buy(me->id, 253, 5, 0, 0);
    EXPECT_EQ(me->money, 11000);
    EXPECT_EQ(hud_rebuy_now[4], 0);
    EXPECT_TRUE(to_server().empty());
    hud_rebuy_now.fill(0);
    hud_autobuy_primary = 0;
}

TEST_F(gameBuy, TheBuyTimeRunsOnlyInTimedModes) {
    auto t = buyer(1);
    ms = 15999;
    EXPECT_EQ(buy(t, 1), 1);
    ms = 16000;
    EXPECT_EQ(buy(t, 2), 254);
    set_sv_gamemode = {1, 1};
    ms = 1000000;
    EXPECT_EQ(buy(t, 2), 2);
}

TEST_F(gameBuy, EquipmentRules) {
    auto ct = buyer(2);
    struct Case {
        int typ, want;
    } cases[] = {{56, 56}, {56, 251}, {59, 59}, {59, 251}, {60, 252}, {61, 248}, {58, 58}, {58, 251}};
    for (const auto& c : cases) EXPECT_EQ(buy(ct, c.typ), c.want) << c.typ;
    EXPECT_EQ(ct->defuse + ct->nv, 2);
    map_mission_bombspots = 0;
    ct->defuse = 0;
    EXPECT_EQ(buy(ct, 56), 245);
    Titem::give(ct->id, 32, 10, 30);
    const int money = ct->money;
    EXPECT_EQ(buy(ct, 61), 61);
    EXPECT_EQ(ct->getweapon(32)->ammo, 90);
    EXPECT_EQ(ct->money, money - 50);
    auto poor = buyer(2, true, 100);
    EXPECT_EQ(buy(poor, 1), 253);
}

TEST_F(gameBuy, NobodyIsAnsweredForTheDeadOrTheHookRemovingTheBuyer) {
    auto dead = buyer(1);
    dead->health = 0;
    EXPECT_EQ(game_buy(dead->id, 30, 0, 1, 0), 0);
    EXPECT_EQ(answer_of(dead), -1);
    auto t = buyer(1);
    lua_pcmd(u"function onbuy(id, typ) parse('kick ' .. id) end", 0, 0);
    addhook(u"buy", u"onbuy", 0);
    EXPECT_EQ(game_buy(t->id, 30, 0, 1, 0), 0);
    EXPECT_FALSE(Tpl::get(t->id));
    EXPECT_EQ(answer_of(t), -1);
}

// A client's automatic buying (flag 1) asks only for what its own player can
// use; a purchase by hand (flag 0) always goes out, and a bought weapon fills
// its slot.
TEST_F(gameBuy, AClientsAutomaticBuyingAsksOnlyForWhatItCanUse) {
    auto ct = buyer(2);
    Titem::give(ct->id, 32, -1, -1);  // M4A1
    Titem::give(ct->id, 1, -1, -1);   // USP
    become_client(ct);
    struct Case {
        int type, flag, money, armor, primary;  // the primary slot filled before
        bool asked;
        int primary_after, secondary_after;
    };
    const Case cases[] = {
        {32, 1, 16000, 0, 0, false, 1, 0},   // carried: the slot is filled
        {1, 1, 16000, 0, 0, false, 0, 1},
        {32, 0, 16000, 0, 0, true, 0, 0},    // by hand
        {20, 1, 16000, 0, 1, false, 1, 0},   // MP5 for a filled slot
        {20, 1, 16000, 0, 0, true, 0, 0},
        {3, 1, 100, 0, 0, false, 0, 0},      // Deagle without the money
        {57, 1, 16000, 66, 0, false, 0, 0},  // Kevlar
        {57, 1, 16000, 65, 0, true, 0, 0},
        {58, 1, 16000, 100, 0, true, 0, 0},  // Kevlar+Helm
        {58, 1, 16000, 101, 0, false, 0, 0},
    };
    for (const auto& c : cases) {
        ct->money = c.money;
        ct->armor = c.armor;
        hud_autobuy_primary = c.primary;
        hud_autobuy_secondary = 0;
        game_buy(ct->id, c.type, 0, 1, c.flag);
        const Bytes request{23, static_cast<uint8_t>(c.type), static_cast<uint8_t>(c.flag)};
        EXPECT_EQ(to_server() == request, c.asked) << c.type << " money " << c.money << " armour " << c.armor;
        EXPECT_EQ(hud_autobuy_primary, c.primary_after) << c.type;
        EXPECT_EQ(hud_autobuy_secondary, c.secondary_after) << c.type;
    }
    // The answer of a bought MP5 fills the primary slot.
    hud_autobuy_primary = 0;
    game_buy(ct->id, 20, 14500, 0, 1);
    EXPECT_EQ(hud_autobuy_primary, 1);
    // A new rebuy judges the slots afresh.
    hud_rebuy_arm();
    EXPECT_EQ(hud_autobuy_primary, 0);
    hud_rebuystate = 0;
    hud_autobuy_primary = hud_autobuy_secondary = 0;
    hud_rebuy_now.fill(0);
}

}  // namespace
}  // namespace zk::gametest
