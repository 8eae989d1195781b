// Planting, defusing and the explosion of the bomb, through the functions and
// through message 30 of a joined player.
#include <algorithm>
#include <string>
#include <vector>

#include "game_fixture.h"

#include "game/attack.h"
#include "game/bomb.h"
#include "game/game.h"
#include "game/round.h"
#include "lua/tile_grid.h"
#include "net/net.h"
#include "world/entity.h"
#include "world/particles.h"

namespace zk::gametest {
namespace {

// The planter stands within reach of a spot at tile (10, 10) with the bomb in his hands, and a
// joined watcher of the other team far away receives what is announced. Flood protection is on,
// and the clock starts at 1000.
class gameBomb : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        entity_types_setup();
        test::draw_grid(std::vector<std::string>(40, std::string(40, '.')));
        // The three timers are globals that the round code reads through pointers, so they must
        // exist before any bomb function runs. TearDown frees them and stores what free returns,
        // so that no old pointer stays behind.
        for (auto* t : {&game_roundend, &game_bombtimer, &game_bombsubtimer}) *t = Ttimer::set(0);
        game_bombtimer->time = 0;
        game_roundend_mode_set = 0;
        game_planter = 0;
        set_sv_c4timer = {35, 35};
        set_sv_mapgoalscore = 1;
        set_cp_roundend = 0;
        set_sv_floodprot = 1;
        set_sv_curtailedexplosions = 1;
        ms = 1000;
        bombspot = test::place_entity(5, 10, 10);
        planter = player(1, true);
        place(planter, 12, 12);  // two tiles diagonally from the spot
        Titem::give(planter->id, 55, -1, -1);
        planter->setweapon(55, 0);
        planter->bomb = 1;
        watcher = player(2, true);
        place(watcher, 30, 30);
    }
    void TearDown() override {
        for (auto* t : {&game_roundend, &game_bombtimer, &game_bombsubtimer}) *t = Ttimer::free(*t);
        game_roundend_mode_set = 0;
        set_cp_roundend = 1;
        test::clear_grid();
        GameTest::TearDown();
    }
    static void place(const std::shared_ptr<Tpl>& p, int tx, int ty) {
        // The centre of the tile: tile 12 becomes 12 x 32 + 16 = 400.
        p->x = tx * 32.0f + 16;
        p->y = ty * 32.0f + 16;
    }
    // The planter's datagram of messages, read by the server.
    void from_planter(const Bytes& body) {
        // Each datagram gets a new id. The wait before game_net matters, since the server reads
        // only what has already arrived at its socket.
        peer_of(planter).send(port, next_id, {}, body);
        next_id = static_cast<uint16_t>(next_id + 2);
        testpeer::readable(udp->fd(), 1000);
        game_net(0);
    }
    uint8_t pid() const { return static_cast<uint8_t>(planter->id); }

    TeRef bombspot;
    std::shared_ptr<Tpl> planter, watcher;
    uint16_t next_id = 2;
};

// The time must be exceeded, not just reached: after exactly 3000 ms the plant is still under way
// and nothing is sent, one millisecond later it is done.
TEST_F(gameBomb, APlantStartsInASpotAndCompletesAfterThreeSeconds) {
    game_weapon_bomb(*planter, 1, 1, 0, 0, 0, 0);
    EXPECT_EQ(planter->proc, 1);
    EXPECT_EQ(sent(watcher), (Bytes{30, pid(), 1}));
    ms += 3000;
    game_process_step(*planter);
    EXPECT_TRUE(sent(watcher).empty());
    ms += 1;
    game_process_step(*planter);
    ASSERT_EQ(planter->proc, 0);
    auto bomb = Titem::gettype(63);
    ASSERT_TRUE(bomb);
    // Owner 0 means that the planted bomb belongs to no player's inventory. The message names tile
    // (12, 12), where the planter stands, and not the spot's own tile (10, 10). After the item's
    // id, low byte first, comes the bomb time of 35.
    EXPECT_EQ(bomb->player, 0);
    // Then the planter takes his best weapon, here the knife.
    EXPECT_EQ(sent(watcher), (Bytes{30, pid(), 3, 12, 0, 12, 0, static_cast<uint8_t>(bomb->id), 0, 35, 9, pid(), 50, 0}));
    EXPECT_EQ(Titem::counttypeatplayer(planter->id, 55), 0);
    EXPECT_EQ(planter->bomb, 0);
    EXPECT_EQ(game_planter, planter->id);
    EXPECT_EQ(game_bombtimer->time, ms);
}

TEST_F(gameBomb, EachBeepOfThePlantedBombFlashesALightAtIt) {
    // The particle list is global, so it is emptied first. Otherwise older particles would spoil
    // the count and the first element might not be the light.
    Tp::freeall();
    game_plant_bomb(planter->id, 10, 10);
    // Both timers are set to the current time, which makes a beep due at once. The second call
    // below comes without the clock moving and must add no second light.
    game_bombtimer->reset(0);
    game_bombsubtimer->reset(0);
    game_roundsystem_bomb();
    ASSERT_EQ(Tp::l[0].size(), 1u);
    const Tp& light = **Tp::l[0].begin();
    EXPECT_EQ(light.typ, 31);
    EXPECT_EQ(light.x, 10 * 32 + 16);
    EXPECT_EQ(light.y, 10 * 32 + 16);
    EXPECT_EQ(light.col, (std::array<float, 3>{255, 35, 35}));
    EXPECT_EQ(light.fx, 80);
    EXPECT_EQ(light.fy, 20);
    game_roundsystem_bomb();  // the next beep is not due yet
    EXPECT_EQ(Tp::l[0].size(), 1u);
    Tp::freeall();
}

TEST_F(gameBomb, ThreeTilesAwayOrReloadingNothingStarts) {
    // Three tiles off on one axis is too far, while (12, 12), two tiles off on both axes, is
    // accepted.
    place(planter, 13, 10);
    game_weapon_bomb(*planter, 1, 1, 0, 0, 0, 0);
    EXPECT_EQ(planter->proc, 0);
    place(planter, 12, 12);
    planter->reload = 1;
    game_weapon_bomb(*planter, 1, 1, 0, 0, 0, 0);
    EXPECT_EQ(planter->proc, 0);
    EXPECT_TRUE(sent(watcher).empty());
    // The frames right after a weapon switch are no reload.
    planter->reload = -3;
    game_weapon_bomb(*planter, 1, 1, 0, 0, 0, 0);
    EXPECT_EQ(planter->proc, 1);
}

TEST_F(gameBomb, ACompletionOutsideASpotPlantsNothingButSendsTheBotsToTheSpot) {
    auto bot = player(2);
    bot->bot = 1;
    place(planter, 20, 20);
    // The plant is put under way by hand, as if he had started in the spot and walked off. Step 3
    // therefore has to look at his position again, and at ten tiles off it only gives the bot the
    // spot's tile as its goal.
    planter->proc = 1;
    game_weapon_bomb(*planter, 3, 1, 0, 0, 0, 0);
    EXPECT_FALSE(Titem::gettype(63));
    EXPECT_EQ(bot->ai_mgoal, 21);
    EXPECT_EQ(bot->ai_mgoal_x, 10);
    EXPECT_EQ(bot->ai_mgoal_y, 10);
    EXPECT_TRUE(sent(watcher).empty());
}

TEST_F(gameBomb, ADefusalWithAKitEndsTheRoundOnce) {
    game_plant_bomb(planter->id, 10, 10);
    game_bombtimer->reset(0);
    auto defuser = watcher;
    // State 3 is the faster defusal and needs more than 5000 ms: at exactly 5000 it goes on, at
    // 5001 it is finished.
    defuser->proc = 3;
    defuser->proctimer->reset(0);
    ms += 5000;
    game_process_step(*defuser);
    EXPECT_EQ(defuser->proc, 3);
    ms += 1;
    const int score = defuser->score;
    game_process_step(*defuser);
    EXPECT_EQ(game_roundend_mode_set, 21);
    EXPECT_EQ(defuser->score, score + 3);
    EXPECT_EQ(defuser->proc, 0);
    EXPECT_EQ(game_bombtimer->time, 0);
    // Only the end of the queue is compared, because the round end and the score may send messages
    // ahead of the defusal's.
    const Bytes out = sent(defuser);
    const Bytes tail{30, static_cast<uint8_t>(defuser->id), 5};
    ASSERT_GE(out.size(), tail.size());
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), out.end() - 3));
    // With a round end already pending, a defusal ends nothing more.
    game_roundend_mode_set = 3;
    game_bombtimer->reset(0);
    defuser->proc = 2;
    game_process(defuser.get(), 5, 1);
    EXPECT_EQ(game_roundend_mode_set, 3);
    EXPECT_EQ(game_bombtimer->time, 0);
    EXPECT_EQ(sent(defuser), (Bytes{30, static_cast<uint8_t>(defuser->id), 5}));
}

// Damage falls in a straight line from 500 at the centre to 0 at the radius. The first blast fits
// a radius of 400: (400 - 350) / 400 x 500 = 62.5, cut to 62, which leaves 38. At 550 the other
// player is out of reach.
TEST_F(gameBomb, TheExplosionHurtsByDistanceAndEndsTheRound) {
    game_plant_bomb(planter->id, 10, 10);  // centre (336, 336)
    auto victim = player(2, true);
    victim->x = 336 + 350;
    victim->y = 336;
    auto far = player(2, true);
    far->x = 336 + 550;
    far->y = 336;
    sent(watcher);
    game_bombtimer->time = -1;
    game_bomb_explode();
    EXPECT_EQ(game_roundend_mode_set, 20);
    EXPECT_FALSE(Titem::gettype(63));
    EXPECT_EQ(victim->health, 38);
    EXPECT_EQ(far->health, 100);
    const Bytes out = sent(victim);
    const Bytes damage{17, static_cast<uint8_t>(victim->id), 0, 38, 0}, exploded{30, 0, 6};
    EXPECT_NE(std::search(out.begin(), out.end(), damage.begin(), damage.end()), out.end());
    EXPECT_TRUE(std::equal(exploded.begin(), exploded.end(), out.end() - 3));
    // The spot's own radius reaches further.
    bombspot->ints[0] = 600;
    game_roundend_mode_set = 0;
    game_plant_bomb(planter->id, 10, 10);
    game_bomb_explode();
    EXPECT_EQ(far->health, 100 - static_cast<int>((600.0 - 550) / 600 * 500));
}

TEST_F(gameBomb, AnExplodeHookReturningOneStopsEverything) {
    game_plant_bomb(planter->id, 10, 10);
    auto victim = player(2, true);
    // The victim stands in the very centre, so his full health can only come from the hook and not
    // from his distance.
    victim->x = 336;
    victim->y = 336;
    sent(watcher);
    lua_reset();
    lua_pcmd(u"function boom(p, x, y) print('boom '..p..' '..x..' '..y) return 1 end addhook('bombexplode', 'boom')", 0, 0);
    game_bombtimer->reset(0);
    auto lines = printed([] { game_bomb_explode(); });
    EXPECT_EQ(lines, std::vector<std::string>{"boom " + std::to_string(planter->id) + " 10 10"});
    // The bomb item stays on the map, and the timer is put to -1 instead of the time it was
    // started with.
    EXPECT_EQ(game_bombtimer->time, -1);
    EXPECT_EQ(game_roundend_mode_set, 0);
    EXPECT_EQ(victim->health, 100);
    EXPECT_TRUE(sent(watcher).empty());
    EXPECT_TRUE(Titem::gettype(63));
}

TEST_F(gameBomb, APeerMayOnlyStartAbortOrCancel) {
    from_planter({30, 1});
    EXPECT_EQ(planter->proc, 1);
    EXPECT_EQ(sent(watcher), (Bytes{30, pid(), 1}));
    // Completions and explosions are the server's own.
    for (uint8_t action : {3, 5, 6, 9}) {
        // Each of these would have an effect if it were obeyed. An unchanged state, no planted
        // bomb and a silent watcher show that the server drops them.
        from_planter({30, action});
        EXPECT_EQ(planter->proc, 1) << int(action);
    }
    EXPECT_FALSE(Titem::gettype(63));
    EXPECT_TRUE(sent(watcher).empty());
    from_planter({30, 2});
    EXPECT_EQ(planter->proc, 0);
    EXPECT_EQ(sent(watcher), (Bytes{30, pid(), 2}));
    // The defusal is set by hand, since action 4 cancels that one as action 2 aborts a plant.
    planter->proc = 2;
    from_planter({30, 4});
    EXPECT_EQ(planter->proc, 0);
    EXPECT_EQ(sent(watcher), (Bytes{30, pid(), 4}));
}

TEST_F(gameBomb, HooksThatRemoveThePlanterEndThePlantCleanly) {
    lua_reset();
    lua_pcmd(u"function plant(p) parse('kick '..p) end addhook('bombplant', 'plant')", 0, 0);
    // The id is kept for the lookup after the kick. The fixture's own pointer keeps the player
    // object alive, so the reference passed in stays valid while the hook takes him off the list.
    // The hook returns nothing, and yet no bomb may appear.
    const int id = planter->id;
    planter->proc = 1;
    printed([&] { game_weapon_bomb(*planter, 3, 1, 0, 0, 0, 0); });
    EXPECT_FALSE(Tpl::get(id));
    EXPECT_FALSE(Titem::gettype(63));
}

TEST_F(gameBomb, ScriptsRefusePlantsAndDefusalsAndBotsHearThePlant) {
    lua_reset();
    lua_pcmd(u"function plant(p, x, y) print('plant '..p..' '..x..' '..y) return 1 end addhook('bombplant', 'plant')\n"
             u"function defuse(p) print('defuse '..p) return 1 end addhook('bombdefuse', 'defuse')\n"
             u"function ai_hear_radio(p, r) print('radio '..p..' '..r) end",
             0, 0);
    // The radio function is called by its global name, without addhook, and comes after the plant
    // hook even when that hook refuses. The refusal leaves the planter his bomb item.
    planter->proc = 1;
    const std::string id = std::to_string(planter->id);
    EXPECT_EQ(printed([&] { game_weapon_bomb(*planter, 3, 1, 0, 0, 0, 0); }),
              (std::vector<std::string>{"plant " + id + " 12 12", "radio " + id + " 4"}));
    EXPECT_FALSE(Titem::gettype(63));
    EXPECT_EQ(Titem::counttypeatplayer(planter->id, 55), 1);
    // A refused defusal stays under way, to be offered again.
    game_plant_bomb(planter->id, 10, 10);
    game_bombtimer->reset(0);
    watcher->proc = 3;
    // Drops what the plant announced, so that the empty queue below speaks for the defusal alone.
    sent(watcher);
    printed([&] { game_process(watcher.get(), 5, 1); });
    EXPECT_EQ(watcher->proc, 3);
    EXPECT_EQ(game_roundend_mode_set, 0);
    EXPECT_TRUE(sent(watcher).empty());
}

}  // namespace
}  // namespace zk::gametest
