// Damage, armour, assists and kills.
#include <lua.hpp>

#include <algorithm>
#include <tuple>

#include "game_fixture.h"

#include "client/gui/hud.h"

#include "core/language.h"
#include "game/game.h"
#include "game/maplook.h"
#include "lua/hooks.h"
#include "objects/hostage.h"
#include "world/above.h"
#include "world/particles.h"
#include "world/tiles.h"

namespace zk::gametest {
namespace {

// Exercises damage and death from the hit to its consequences. game_damage works out the loss,
// runs the hit hook and, when health runs out, leads to the kill, while other tests call game_kill
// directly to fix the cause. The checks read player fields, round statistics, Lua globals and the
// bytes queued for each client. Ids follow the order in which players are made, and the expected
// bytes depend on that order. Kevlar strength, assists, death drops and the team kill penalty are
// global settings, so SetUp fixes them before each test.
class gameCombat : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        set_sv_kevlar = 0.3f;
        set_sv_assist = 1;
        set_sv_deathdrop = 0;
        set_sv_teamkillpenalty = {0, 0};
        l[693] = u"$1 has been kicked for killing $2 teammates";
    }
    void TearDown() override {
        set_sv_teamkillpenalty = {0, 0};
        set_sv_deathdrop = 0;
        GameTest::TearDown();
    }
    // Reads a Lua global as text, or "" when it has no string form, and pops it so that the Lua
    // stack stays level.
    std::string lua_text(const char* global) {
        lua_getglobal(lua, global);
        std::string s = lua_tostring(lua, -1) ? lua_tostring(lua, -1) : "";
        lua_pop(lua, 1);
        return s;
    }
};

// Damages a fresh player per row, with no attacker and no weapon, so that armour, mode and team
// alone decide the result.
TEST_F(gameCombat, HealthAndArmour) {
    struct Case {
        // With sv_kevlar at 0.3, armour of 100 takes 9 of 30 damage, leaving 79 health and 70
        // armour. Armour of 20 covers just 20 of 50 points and takes 6, so 44 get through. Values
        // above 200 are special armours that do not wear down: 201 lets 7 of 10 through and 202
        // lets 5 of 11. The INT32 limits check that the sums do not overflow.
        int health, armour, damage, mode, team, ignore;
        int want_health, want_armour;
    } cases[] = {
        {100, 100, 30, 0, 1, 0, 79, 70},
        {100, 20, 50, 0, 1, 0, 56, 0},
        {100, 205, 3, 0, 1, 0, 99, 205},    // Super Armor still takes 1
        {100, 201, 10, 0, 1, 0, 93, 201},
        {100, 202, 11, 0, 1, 0, 95, 202},
        {100, 203, 11, 0, 1, 0, 98, 203},
        {100, 206, 11, 0, 1, 0, 89, 206},
        {90, 50, -20, 0, 1, 0, 100, 50},    // healing stops at the maximum
        {100, 100, 30, 0, 1, 1, 70, 100},   // armour ignored
        {100, 0, 1, 4, 1, 0, 99, 0},        // a zombie takes at least 1
        {100, 0, 30, 4, 1, 0, 85, 0},
        {100, 0, 30, 4, 2, 0, 70, 0},
        {100, 100, INT32_MAX, 0, 1, 0, 0, 0},
        {100, 100, INT32_MIN, 0, 1, 0, 100, 100},
        {100, 150, INT32_MAX, 0, 1, 0, 0, 0},
    };
    auto watcher = player(2, true);
    for (const auto& c : cases) {
        set_sv_gamemode = {static_cast<uint8_t>(c.mode), static_cast<uint8_t>(c.mode)};
        auto p = player(c.team);
        p->health = c.health;
        p->armor = c.armour;
        game_damage(p->id, 0, c.damage, 0, 0, c.ignore, 0);
        EXPECT_EQ(p->health, c.want_health) << c.damage << " vs " << c.armour;
        // Armour is compared for survivors alone, as dying takes the equipment away whatever the
        // hit left of it.
        if (c.want_health > 0) {
            EXPECT_EQ(p->armor, c.want_armour) << c.damage << " vs " << c.armour;
        }
        Tpl::free(p->id);
    }
    sent(watcher);
}

// Type -1 means the weapon in the attacker's hand, here the grenade 51, while a type of 30 names
// the weapon outright.
TEST_F(gameCombat, Message17AndTheHitHook) {
    auto victim = player(1, true), attacker = player(2, true);
    Titem::give(attacker->id, 51, 0, 1);
    attacker->setweapon(51, 0);
    game_damage(victim->id, attacker->id, 10, 0, -1, 0, 0);
    // A grenade's damage has no source.
    EXPECT_EQ(sent(attacker), (Bytes{17, 1, 0, 90, 0}));
    game_damage(victim->id, attacker->id, 10, 0, 30, 0, 0);
    // The victim's queue was not read after the first hit, so both messages are in it. They differ
    // in the source byte, 0 for the grenade and 2 for weapon 30, and in the health left, 90 and
    // 80.
    EXPECT_EQ(sent(victim), (Bytes{17, 1, 0, 90, 0, 17, 1, 2, 80, 0}));
    lua_reset();
    lua_pcmd(u"args = '' function onhit(...) args = table.concat({...}, ',') return 1 end", 0, 0);
    addhook(u"hit", u"onhit", 0);
    game_damage(victim->id, attacker->id, 25, 0, -1, 0, 7);
    EXPECT_EQ(victim->health, 80);  // cancelled ...
    // The hook gets victim, attacker, weapon, health damage, armour damage, raw damage and the
    // last argument of game_damage. The -1 has already become 51 here.
    EXPECT_EQ(lua_text("args"), "1,2,51,25,0,25,7");
    // 10, 10 and the cancelled 25 make 45.
    EXPECT_EQ(victim->roundStats->GetValue(u"DamageTaken"), 45);  // ... after the bookkeeping
    EXPECT_EQ(attacker->roundStats->GetValue(u"DamageGiven"), 45);
    EXPECT_EQ(victim->DamageFrom[2], 45);
    EXPECT_TRUE(sent(victim).empty());
}

// getAssist picks the player other than the killer who did the most damage, or 0 when nobody did
// enough.
TEST_F(gameCombat, Assists) {
    auto v = player(1);
    struct Case {
        // 42 points are enough and 41 are not. At 50 each the lower id wins, and the 90 of player
        // 3 count for nothing when he is the killer himself.
        int a3, a4, killer, want;
    } cases[] = {{41, 42, 2, 4}, {50, 50, 2, 3}, {41, 41, 2, 0}, {90, 0, 3, 0}};
    for (const auto& c : cases) {
        v->resetDamageFrom();
        v->DamageFrom[3] = c.a3;
        v->DamageFrom[4] = c.a4;
        EXPECT_EQ(v->getAssist(c.killer), c.want) << c.a3 << "/" << c.a4;
    }
    set_sv_assist = 0;
    // Player 3 still has 90 points from the last row, which would earn him the assist if the
    // setting were on.
    EXPECT_EQ(v->getAssist(2), 0);
    v->resetDamageTaken();
    EXPECT_EQ(v->DamageFrom[3], 90);
    EXPECT_EQ(Tpl::assistsExist(), 0);
}

// Ids are 1 for the victim, 2 for the killer and 3 for the helper, whose 60 points are written
// straight into DamageFrom.
TEST_F(gameCombat, KillScoresAndAnnounces) {
    auto v = player(2, true), k = player(1, true), helper = player(1, true);
    player(2, true);  // a CT lives on, so the kill does not end the round
    k->money = 15900;
    k->name = u"Ann";
    v->x = 100.7f;
    v->y = 50.2f;
    v->DamageFrom[3] = 60;
    game_damage(v->id, k->id, 500, 0, 30, 0, 0);
    EXPECT_EQ(v->health, 0);
    EXPECT_EQ(v->deaths, 1);
    // The reward of 300 would make 16200, so the money stops at its limit of 16000.
    EXPECT_EQ(k->money, 16000);
    EXPECT_EQ(k->score, 1);
    EXPECT_EQ(helper->roundStats->GetValue(u"Assists"), 1);
    EXPECT_EQ(helper->assists, 1);
    EXPECT_EQ(k->roundStats->GetValue(u"Kills"), 1);
    EXPECT_EQ(v->roundStats->GetValue(u"Deaths"), 1);
    // Victim, killer, helper and weapon come first, then the position as two 16-bit numbers with
    // the fraction cut off: 100.7 becomes 100 and 50.2 becomes 50.
    const Bytes kill{19, 1, 2, 3, 30, 100, 0, 50, 0};
    const Bytes assist{42, 3, 9, 1, 0};
    auto cat = [](Bytes a, const Bytes& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // The helper's new assist count goes out before the kill, and the deadly hit sends no message
    // 17.
    EXPECT_EQ(sent(k), cat(assist, kill));
    // The victim alone hears how his killer stood.
    Bytes info{240, 0, 1};
    // The parts after the name are the killer's health of 100 and his armour of 0.
    const std::u16string text = u"k\u00A6Ann\u00A6100\u00A60";
    info.push_back(static_cast<uint8_t>(text.size()));
    info.push_back(0);
    for (char16_t c : text) {
        info.push_back(static_cast<uint8_t>(c & 0xFF));
        info.push_back(static_cast<uint8_t>(c >> 8));
    }
    EXPECT_EQ(sent(v), cat(cat(assist, kill), info));
    EXPECT_EQ(Titem::countatplayer(v->id, -1), 0);
}

TEST_F(gameCombat, AClientAsksItsServerForTheSuicide) {
    auto me = player(1);
    become_client(me);
    // Victim 255 stands for the local player. On a client this becomes a single byte of request
    // and changes nothing locally.
    game_kill(255, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(to_server(), Bytes{19});
    EXPECT_EQ(me->health, 100);  // the server's message 19 decides
    // A server without a local player has nobody to kill.
    e_server = 1;
    e_player = nullptr;
    game_kill(255, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(me->health, 100);
}

TEST_F(gameCombat, AClientsOwnDeathEndsItsFlashAndAutomaticBuying) {
    auto me = player(1), other = player(2);
    become_client(me);
    // The other player dies first, to show that his death leaves this client's flash and buying
    // alone. Both are set again for each victim.
    for (const auto& victim : {other, me}) {
        e_flash = 0.5f;
        hud_autobuystate = 1;
        game_kill(victim->id, 0, 0, 30, 0, 0, 0);
        EXPECT_EQ(victim->health, 0);
        const bool own = victim == me;
        EXPECT_EQ(e_flash, own ? 0.0f : 0.5f);
        EXPECT_EQ(hud_autobuystate, own ? 0 : 1);
    }
    // Leaving the match ends them too, with the rebuy.
    e_flash = 0.5f;
    hud_autobuystate = hud_rebuystate = 1;
    clear();
    EXPECT_EQ(std::make_tuple(e_flash, hud_autobuystate, hud_rebuystate), std::make_tuple(0.0f, 0, 0));
}

TEST_F(gameCombat, ScoringRules) {
    struct Case {
        // An ordinary kill pays 300 and one point. A team kill costs the whole 1000 and a point,
        // except with causes 73 and 255. A zombie's kill with 78 gives 3 points, and cause 252
        // rewards the killer without counting a death.
        int mode, killer_team, victim_team, cause, money;
        int want_money, want_score, want_deaths;
    } cases[] = {
        {0, 1, 2, 30, 1000, 1300, 1, 1},   // regular
        {0, 1, 1, 30, 1000, 0, -1, 1},     // team kill
        {0, 2, 3, 73, 1000, 1000, 0, 1},   // a Molotov never costs
        {0, 1, 1, 255, 1000, 1000, 0, 1},
        {1, 1, 1, 30, 1000, 1300, 1, 1},   // Deathmatch: everybody is an enemy
        {4, 1, 2, 78, 0, 300, 3, 1},       // a zombie's kill
        {4, 2, 1, 30, 0, 300, 1, 1},
        {0, 1, 2, 252, 0, 300, 1, 0},      // a team change counts no death
    };
    for (const auto& c : cases) {
        set_sv_gamemode = {static_cast<uint8_t>(c.mode), static_cast<uint8_t>(c.mode)};
        auto k = player(c.killer_team, true), v = player(c.victim_team);
        k->money = c.money;
        game_kill(v->id, k->id, 0, c.cause, 0, 0, 0);
        EXPECT_EQ(k->money, c.want_money) << c.mode << "/" << c.cause;
        EXPECT_EQ(k->score, c.want_score) << c.mode << "/" << c.cause;
        EXPECT_EQ(v->deaths, c.want_deaths) << c.mode << "/" << c.cause;
        // Only a score other than the standard one is announced.
        const Bytes bytes = sent(k);
        // The test looks at the start of the stream, so a score message, 42 with kind 1 in its
        // third byte, has to come before the kill message.
        const bool announced = bytes.size() >= 5 && bytes[0] == 42 && bytes[2] == 1;
        EXPECT_EQ(announced, c.want_score == 3) << c.mode << "/" << c.cause;
        Tpl::freeall();
    }
    // A suicide scores nothing.
    set_sv_gamemode = {0, 0};
    auto s = player(1);
    s->money = 500;
    game_kill(s->id, s->id, 0, 0, 0, 0, 0);
    EXPECT_EQ(s->money, 500);
    EXPECT_EQ(s->score, 0);
    EXPECT_EQ(s->teamkills, 0);
}

// The killer has id 1, the watcher 2 and the victims 3, 4 and 5. The third kill removes the
// attacker while game_damage is still working for him, so that call must not rely on him
// afterwards.
TEST_F(gameCombat, TheThirdTeamKillKicksInsideTheDamageCall) {
    set_sv_teamkillpenalty = {3, 3};
    auto k = player(1, true), watcher = player(2, true);
    k->name = u"Tk";
    for (int i = 0; i < 3; ++i) {
        auto v = player(1);
        game_damage(v->id, k->id, 200, 0, 30, 0, 0);
        EXPECT_EQ(v->health, 0);
    }
    EXPECT_EQ(Tpl::get(1), nullptr);
    const Bytes bytes = sent(watcher);
    const Bytes leave{253, 1, 11};
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), leave.begin(), leave.end()), bytes.end());
    // Damage to a kicked attacker's victims and from him goes nowhere.
    game_damage(5, 1, 10, 0, -1, 0, 0);
}

// Kills a fully equipped player without a killer and checks that nothing stays with him, including
// the hostage who followed him.
TEST_F(gameCombat, TheDeadLoseTheirEquipmentAndFollowers) {
    auto v = player(2);
    v->nv = v->defuse = v->gasmask = 1;
    v->armor = 100;
    v->speedmod = 20;
    Titem::give(v->id, 30, -1, -1);
    auto h = std::make_shared<Thostage>();
    h->follow = v->id;
    Thostage::list.add(h);
    lua_reset();
    lua_pcmd(u"calls = '' function onkill(...) calls = calls .. 'kill ' .. table.concat({...}, ',') .. ' ' end\n"
             u"function ondie(...) calls = calls .. 'die ' .. table.concat({...}, ',') end", 0, 0);
    addhook(u"kill", u"onkill", 0);
    addhook(u"die", u"ondie", 0);
    game_kill(v->id, 0, 0, 250, 0, 0, 0);
    EXPECT_EQ(v->nv + v->defuse + v->gasmask + v->armor + v->speedmod, 0);
    EXPECT_EQ(Titem::countatplayer(v->id, -1), 0);
    EXPECT_EQ(h->follow, 0);
    // With killer 0 the kill hook is not run at all and die alone is called, with victim 1, killer
    // 0 and cause 250 first.
    EXPECT_EQ(lua_text("calls"), "die 1,0,250,0,0,0");
    Thostage::list.clear();
}

}  // namespace
}  // namespace zk::gametest
