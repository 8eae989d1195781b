// Spawning players: position, equipment, spawn money and message 21.
#include <lua.hpp>

#include "game_fixture.h"

#include "core/language.h"
#include "game/game.h"
#include "game/maplook.h"
#include "net/udp/udp.h"
#include "world/particles.h"
#include "lua/hooks.h"
#include "lua/bots.h"
#include "world/entity.h"
#include "world/tiles.h"

namespace zk::gametest {
namespace {

// Checks what game_spawnplayer does to a player, to the bytes sent and to a client's own screen
// state. A test usually puts spawn points into Te::list, calls the spawn and then reads the
// player, sent() or the printed lines. With 1 as the third argument the spawn hands out equipment
// and money and announces itself; with 0 and no message it places him and restores his health.
// Settings, list and e_state_set are globals shared between tests, so they are set up after the
// base class and put back before it cleans up.
class gameSpawn : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        Te::list.clear();
        set_sv_startmoney = {800, 800};
        set_sv_dmspawnmoney = 2000;
        set_sv_randomspawn = 0;
        set_sv_autoteambalance = {0, 0};
    }
    void TearDown() override {
        Te::list.clear();
        set_sv_autoteambalance = {1, 1};
        e_state_set = 0;
        GameTest::TearDown();
    }
    // x and y are tile numbers, and the player lands in the middle of the tile: tile 3 gives 3 *
    // 32 + 16 = 112. In these tests team 1 spawns at typ 0 and team 2 at typ 1.
    TeRef spot(int typ, int x, int y) {
        auto e = Te::add();
        e->typ = typ;
        e->x = x;
        e->y = y;
        return e;
    }
};

TEST_F(gameSpawn, AFirstDeathmatchSpawn) {
    set_sv_gamemode = {1, 1};
    spot(0, 3, 4);
    auto p = player(1, true);
    p->health = 0;
    p->armor = 50;
    game_spawnplayer(p->id, nullptr, 1, -1, -1);
    // After 21 and the player's id come x 112 and y 144 as two bytes each, low byte first, then
    // the held item 2, a 0 for no special, the money 0x07D0 = 2000, the number of items and their
    // types.
    EXPECT_EQ(sent(p), (Bytes{21, 1, 112, 0, 144, 0, 2, 0, 0xD0, 0x07, 2, 2, 50}));
    EXPECT_EQ(p->health, 100);
    EXPECT_EQ(p->armor, 0);
    EXPECT_EQ(p->rsarmor, 15);
    EXPECT_EQ(p->money, 2000);
    EXPECT_EQ(p->givestuff, (std::vector<int>{2, 50}));
    EXPECT_EQ(p->firetimer->elapsed(), -1000);
}

TEST_F(gameSpawn, AClientsOwnPlayerStartsWithoutARebuyOrAFlash) {
    auto me = player(1), other = player(2);
    become_client(me);
    for (const auto& p : {other, me}) {
        hud_rebuystate = 1;
        e_flash = 0.5f;
        hud_rebuy_now = {30, 52};
        hud_rebuy_last = {32};
        // x 64, y 96, held 50, no special, 900 money, one item: the Knife.
        auto m = Tudp_p::Create();
        // The 21 and the id are not part of these bytes; the player is passed as an argument. No
        // spawn point exists in this test, so the position has to come from here.
        m->d = {64, 0, 96, 0, 50, 0, 0x84, 0x03, 1, 50};
        game_spawnplayer(p->id, m.get(), 0, -1, -1);
        EXPECT_EQ(p->money, 900);
        EXPECT_EQ(p->x, 64);
        const bool own = p == me;
        EXPECT_EQ(hud_rebuystate, own ? 0 : 1);
        EXPECT_EQ(e_flash, own ? 0.0f : 0.5f);
        // His purchases of the last life are the list to buy again.
        EXPECT_EQ(hud_rebuy_last[0], own ? 30 : 32);
        EXPECT_EQ(hud_rebuy_now[0], own ? 0 : 30);
    }
    // The TearDown of this class does not reset these globals, so the test does it itself.
    hud_rebuystate = 0;
    e_flash = 0;
    hud_rebuy_now.fill(0);
    hud_rebuy_last.fill(0);
}

TEST_F(gameSpawn, TheSpawnHookChoosesTheEquipment) {
    spot(1, 2, 2);
    lua_reset();
    lua_pcmd(u"answer = 'x' function onspawn(id) return answer end", 0, 0);
    addhook(u"spawn", u"onspawn", 0);
    auto p = player(2);
    game_spawnplayer(p->id, nullptr, 1, -1, -1);
    // 'x' holds no usable item number, so he is left with the Knife alone.
    EXPECT_EQ(p->givestuff, std::vector<int>{50});
    ASSERT_TRUE(p->weapon);
    EXPECT_EQ(p->weapon->typ, 50);
    // The hook reads this global on each call, so changing it is enough. Of the list, 1 and 2 are
    // given, 0 and -3 are dropped, and the Knife (50) is added at the end; he holds 2, not the
    // Knife.
    lua_pcmd(u"answer = '1,2,0,-3'", 0, 0);
    game_spawnplayer(p->id, nullptr, 1, -1, -1);
    EXPECT_EQ(p->givestuff, (std::vector<int>{1, 2, 50}));
    EXPECT_EQ(p->weapon->typ, 2);
}

TEST_F(gameSpawn, AFreeSpawnPointIsPreferred) {
    spot(0, 1, 1);
    spot(0, 5, 5);
    auto blocker = player(1);
    // 163, 190 is off the centre of tile 5, 5 but inside it, so a point counts as taken without an
    // exact match of position.
    blocker->x = 5 * 32 + 3;
    blocker->y = 5 * 32 + 30;
    auto p = player(1);
    // One round would prove little: an even chance between the two points would pass 20 rounds
    // about once in a million.
    for (int i = 0; i < 20; ++i) {
        p->x = p->y = 0;  // he counts himself where he stands
        game_spawnplayer(p->id, nullptr, 0, -1, -1);
        EXPECT_EQ(p->x, 48);
    }
    // With one point, an occupied one is used all the same.
    Te::list.clear();
    spot(0, 5, 5);
    game_spawnplayer(p->id, nullptr, 0, -1, -1);
    EXPECT_EQ(p->x, 176);
}

TEST_F(gameSpawn, SpawnMoneyOfTheRespawningModes) {
    set_sv_gamemode = {1, 1};
    spot(0, 1, 1);
    auto p = player(1);
    p->score = 1;
    p->money = 100;
    struct Case {
        int since, want;
    } cases[] = {{10, 100}, {14, 100}, {15, 2100}, {30, 4100}};
    // The money is not reset between cases, so the sums build up: 10 and 14 leave 100, 15 adds
    // 2000 for 2100, and 30 adds 2000 once, not twice, for 4100.
    for (const auto& c : cases) {
        p->lastspawnmoney = c.since;
        game_spawnplayer(p->id, nullptr, 1, -1, -1);
        EXPECT_EQ(p->money, c.want) << c.since;
    }
}

TEST_F(gameSpawn, RoundStartSpawnPlacesOnly) {
    spot(0, 1, 1);
    auto p = player(1, true);
    p->armor = 80;
    p->money = 1234;
    Titem::give(p->id, 30, -1, -1);
    p->health = 0;
    game_spawnplayer(p->id, nullptr, 0, -1, -1);
    EXPECT_EQ(p->health, 100);
    EXPECT_EQ(p->armor, 80);
    EXPECT_EQ(p->money, 1234);
    EXPECT_EQ(Titem::countatplayer(p->id, -1), 1);
    EXPECT_TRUE(sent(p).empty());
}

TEST_F(gameSpawn, GivenCoordinates) {
    spot(0, 1, 1);
    map_xsize = map_ysize = 10;
    auto p = player(1);
    // -1, -1 stands for no given position, but another negative number is a real coordinate: -31
    // is used as it is and the spawn point is ignored.
    game_spawnplayer(p->id, nullptr, 1, -31, 100);
    EXPECT_EQ(p->x, -31);
    EXPECT_EQ(p->y, 100);
    map_xsize = map_ysize = 0;
}

TEST_F(gameSpawn, NoActiveSpawnPointEndsTheGame) {
    spot(0, 1, 1);
    auto closed = spot(1, 2, 2);
    // State 1 takes the point out of use. The open point of typ 0 is no substitute for team 2.
    closed->state = 1;
    auto t = player(1, true);
    game_spawnplayer(t->id, nullptr, 1, -1, -1);
    EXPECT_EQ(t->health, 100);
    // Checked before the failing spawn, so that the 0 expected below is known to come from that
    // call.
    EXPECT_EQ(e_state_set, 2);
    auto ct = player(2);
    // Reading sent() also empties it; otherwise the announcement of his own spawn would fail the
    // last check.
    sent(t);
    auto lines = printed([&] { game_spawnplayer(ct->id, nullptr, 1, -1, -1); });
    EXPECT_EQ(lines, (std::vector<std::string>{"FATAL ERROR: no active spawnpoints found!", "FATAL ERROR:",
                                               "THERE ARE NO ACTIVE SPAWNPOINTS ON THIS MAP"}));
    EXPECT_EQ(e_state_set, 0);
    EXPECT_TRUE(sent(t).empty());  // no spawn announced
}

TEST_F(gameSpawn, TheBotScriptHearsOfTheSpawn) {
    spot(0, 1, 1);
    auto bot = player(1);
    bot->bot = 1;
    lua_reset();
    // The id is appended before error() is raised, so the global shows that the function ran
    // although the call failed.
    lua_pcmd(u"spawned = '' function ai_onspawn(id) spawned = spawned .. id error('broken') end", 0, 0);
    auto lines = printed([&] { game_spawnplayer(bot->id, nullptr, 1, -1, -1); });
    EXPECT_NE(std::find(lines.begin(), lines.end(), "LUA ERROR (ai_onspawn)"), lines.end());
    EXPECT_EQ(bot_freeze, 1);
    game_spawnplayer(bot->id, nullptr, 0, -1, -1);
    // Two spawns, but one id: the second, made after the error and with 0 as third argument, added
    // nothing.
    lua_getglobal(lua, "spawned");
    EXPECT_STREQ(lua_tostring(lua, -1), "1");
    lua_pop(lua, 1);
    bot_freeze = 0;
}

}  // namespace
}  // namespace zk::gametest
