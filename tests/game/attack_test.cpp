// Attacks, firearms, weapon switching, reloading and ammunition, in process
// on a fixture floor with the frame clock set by hand.
#include <lua.hpp>

#include <cmath>
#include <string>
#include <vector>

#include "game_fixture.h"

#include "client/gui/gamepad.h"
#include "client/gui/hud.h"
#include "client/gui/input.h"
#include "client/gui/keys.h"
#include "core/helpers.h"
#include "core/random_table.h"
#include "game/attack.h"
#include "game/game.h"
#include "lua/hooks.h"
#include "lua/tile_grid.h"
#include "net/bans.h"
#include "objects/shoot.h"

namespace zk::gametest {
namespace {

// Each test runs on an empty 20 by 20 floor with damage factor 1, recoil off and a fixed random
// seed, so that damage, spread and message bytes come out the same on every run. The ban list and
// these settings are globals, which is why both SetUp and TearDown put the list and the recoil
// back.
class gameAttack : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        test::draw_grid(std::vector<std::string>(20, std::string(20, '.')));
        set_sv_damagefactor = 1.0f;
        set_sv_shotweakening = 30;
        set_sv_ff = {0, 0};
        set_sv_offscreendamage = {1, 1};
        set_sv_recoil = {0, 0};
        set_sv_lagcompensation = 2;
        game_phase = 1;
        TRandom::GenerateSeed(4711);
        Tban::list.clear();
    }
    void TearDown() override {
        test::clear_grid();
        game_phase = 0;
        set_sv_recoil = {0, 0};
        Tban::list.clear();
        GameTest::TearDown();
    }
    // A shooter of team 1 at (40, 48) facing right, holding `typ` with a full
    // magazine, and a joined watcher of team 2.
    std::shared_ptr<Tpl> armed(int typ, bool joined = true) {
        // The first player made in a test gets id 1, and many expected byte strings below have
        // that id written into them. A test that makes its target first therefore has other ids.
        auto p = player(1, joined);
        p->x = 40;
        p->y = 48;
        p->rot = 90;
        Titem::give(p->id, typ, -1, -1);
        p->setweapon(typ, 0);
        return p;
    }
    std::shared_ptr<Tpl> target(float x, int team = 2) {
        auto p = player(team, true);
        p->x = x;
        p->y = 48;
        return p;
    }
    // The last n bytes sent to the player (after the damage messages of the hit).
    static Bytes last(const std::shared_ptr<Tpl>& p, size_t n) {
        // Reading with sent() also empties the player's queue, so a second look finds only newer
        // messages. When fewer than n bytes came, all of them are returned and the comparison
        // fails instead of reading before the start.
        Bytes all = sent(p);
        return all.size() < n ? all : Bytes(all.end() - static_cast<std::ptrdiff_t>(n), all.end());
    }
    // The timer holds the moment from which the weapon may fire again, not the moment of the last
    // shot.
    static int stamp(const std::shared_ptr<Tpl>& p) { return p->firetimer->time; }
    static int shots(const std::shared_ptr<Tpl>& p) { return p->roundStats->GetValue(u"Shoots"); }
    static std::string lua_text(const char* global) {
        lua_getglobal(lua, global);
        // A global that is nil or a table gives an empty string here, since lua_tostring returns
        // null for it. The pop keeps the Lua stack level across calls.
        std::string s = lua_tostring(lua, -1) ? lua_tostring(lua, -1) : "";
        lua_pop(lua, 1);
        return s;
    }
    // The state is reset first, so a test must call this before it adds Lua code of its own. Every
    // call of the hook appends its arguments joined by commas and closed by a semicolon: two calls
    // with (1, 1) and (1, 2) leave "1,1;1,2;". The function returns nothing, so it never refuses
    // the event.
    static void record_hook(const char16_t* hook) {
        lua_reset();
        lua_pcmd(u"args = '' function rec(...) args = args .. table.concat({...}, ',') .. ';' end", 0, 0);
        addhook(hook, u"rec", 0);
    }
};

TEST_F(gameAttack, RefusedAttacksDoNothing) {
    // Each row spoils one condition and keeps the others good: the phase, the health, then a team
    // below and a team above the playing ones.
    struct Case {
        int phase, health, team;
    } cases[] = {{0, 100, 1}, {1, 0, 1}, {1, 100, 0}, {1, 100, 4}};
    for (const auto& c : cases) {
        auto p = armed(30, false);
        game_phase = c.phase;
        p->health = c.health;
        p->team = c.team;
        // 9 is only a marker: finding it again shows that the refusal came before anything was
        // written to the timer.
        p->net_idletimer = 9;
        game_attack(p->id, 1);
        game_attack_recoil(p->id, 1, 10);
        EXPECT_EQ(p->weapon->ammoin, 30) << c.phase << c.health << c.team;
        EXPECT_EQ(p->net_idletimer, 9);
        Tpl::freeall();
        Titem::freeall();
    }
    // A held type outside the table does nothing either.
    game_phase = 1;
    auto p = armed(30, false);
    p->weapon->typ = 97;
    game_attack(p->id, 1);
    game_attack2(p->id, 200, 0);
    EXPECT_EQ(p->net_idletimer, 0);
}

// The target stands at the shooter's own height and he faces right, so the bullet meets it without
// any spread. The damage message carries the victim, the source and the health left, low byte
// first: 100 - 22 = 78.
TEST_F(gameAttack, AShotIsRelayedToEveryoneButTheShooter) {
    record_hook(u"attack");
    auto p = armed(30);
    auto v = target(200);
    p->random = 17;
    game_attack(p->id, 1);
    // The shooter hears only the damage he did.
    EXPECT_EQ(sent(p), (Bytes{17, 2, 1, 78, 0}));
    // The relay ends with the random index the shot used, 17, so that a receiver can work out the
    // same spread. Only afterwards does the shooter's index move on to 18.
    EXPECT_EQ(last(v, 3), (Bytes{7, 1, 17}));
    EXPECT_EQ(p->random, 18);
    EXPECT_EQ(p->weapon->ammoin, 29);
    EXPECT_EQ(v->health, 78);
    EXPECT_EQ(stamp(p), 117);
    EXPECT_EQ(lua_text("args"), "1;");
}

TEST_F(gameAttack, RecoilShotsTravelAsAnExactAngle) {
    set_sv_recoil = {1, 1};
    auto p = armed(30);
    auto v = target(200);
    // 49152 of 65536 steps is three quarters of a turn, 270 degrees. It is 0xC000, sent low byte
    // first as 0x00, 0xC0. Starting from the short keeps rounding out of the comparison.
    const float angle = RotationFromShortToFloat(49152);
    game_attack_recoil(p->id, 1, angle);
    EXPECT_EQ(sent(v), (Bytes{68, 1, 0x00, 0xC0}));
    EXPECT_TRUE(sent(p).empty());
    // 270 degrees is to the left: the target on the right is missed.
    EXPECT_EQ(v->health, 100);
    // A bot aims with his rotation.
    p->bot = 1;
    // 200 is past the shooter's fire timer, so the second shot is not held back. The bot's
    // rotation of 90 degrees is a quarter turn, 16384 or 0x4000, and replaces the 270 degrees that
    // are passed again.
    ms = 200;
    game_attack_recoil(p->id, 1, angle);
    EXPECT_EQ(v->health, 78);
    EXPECT_EQ(last(v, 4), (Bytes{68, 1, 0x00, 0x40}));
}

TEST_F(gameAttack, BufferedShotsFireAtTheLastAngleSent) {
    set_sv_recoil = {1, 1};
    auto p = armed(30);
    auto v = target(200);
    // Never sent one: his rotation.
    ms = 0;
    game_attack_buffered(p->id);
    EXPECT_EQ(last(v, 4), (Bytes{68, 1, 0x00, 0x40}));
    ms = 200;
    game_attack_recoil(p->id, 1, RotationFromShortToFloat(100));
    // Empties the watcher's queue, so that the last check sees the buffered shot alone.
    sent(v);
    ms = 400;
    game_attack_buffered(p->id);
    EXPECT_EQ(sent(v), (Bytes{68, 1, 100, 0}));
}

TEST_F(gameAttack, EarlyRequestsAreBufferedUpToFive) {
    auto p = armed(30);
    game_attack(p->id, 1);
    // Two of the seven early requests are lost at the cap of 5, and none of them costs a round.
    for (int i = 0; i < 7; ++i) game_attack(p->id, 1);
    EXPECT_EQ(p->firebuffer, 5);
    EXPECT_EQ(p->weapon->ammoin, 29);
    // One millisecond before the timer ends is still early.
    ms = 116;
    game_attack(p->id, 1);
    EXPECT_EQ(p->weapon->ammoin, 29);
    ms = 117;
    // The timer's own value already counts as due. This call takes a single round, although five
    // requests are still stored.
    game_attack(p->id, 1);
    EXPECT_EQ(p->weapon->ammoin, 28);
}

// A click with no rounds sets the timer a full second ahead instead of by the weapon's own delay:
// 0 gives 1000 and 1001 gives 2001. The request at 500 must not push it further, or holding the
// trigger would delay the click for good.
TEST_F(gameAttack, AnEmptyWeaponClicksOnceASecond) {
    auto p = armed(30);
    p->weapon->ammoin = 0;
    game_attack(p->id, 1);
    EXPECT_EQ(stamp(p), 1000);
    ms = 500;
    game_attack(p->id, 1);
    EXPECT_EQ(stamp(p), 1000);
    ms = 1001;
    game_attack(p->id, 1);
    EXPECT_EQ(stamp(p), 2001);
    // While it is being reloaded it does not even click.
    ms = 2001;
    // The timer has just run out at 2001, so without the reload this request would move it to
    // 3001.
    p->reload = 1;
    game_attack(p->id, 1);
    EXPECT_EQ(stamp(p), 2001);
}

// In mode 1 this type fires three rounds at a time, or as many as are left: 5 rounds leave 2,
// while 2 rounds give a burst of two. Fresh players for each row keep the shot statistics from
// adding up.
TEST_F(gameAttack, BurstsTakeTheRoundsThereAre) {
    struct Case {
        int rounds, want_left, want_shots;
    } cases[] = {{1, 0, 1}, {2, 0, 2}, {5, 2, 3}};
    for (const auto& c : cases) {
        auto p = armed(2, false);
        p->weapon->mode = 1;
        p->weapon->ammoin = c.rounds;
        game_attack(p->id, 1);
        EXPECT_EQ(p->weapon->ammoin, c.want_left) << c.rounds;
        EXPECT_EQ(shots(p), c.want_shots) << c.rounds;
        Tpl::freeall();
        Titem::freeall();
    }
}

TEST_F(gameAttack, AVolleyTakesOneRoundForFivePellets) {
    auto p = armed(10, false);
    // Starting at 198 makes the index run over the end of the table in the middle of the volley.
    // Every pellet moves it on and counts as a shot, though the magazine loses just one round.
    p->random = 198;
    game_attack(p->id, 1);
    EXPECT_EQ(p->weapon->ammoin, 7);
    EXPECT_EQ(shots(p), 5);
    // 198, 199, then 0 raised to 1, 2, 3: the next shot uses 4.
    EXPECT_EQ(p->random, 4);
}

TEST_F(gameAttack, SpreadFromTheSharedTable) {
    // Seed 4711 gives the table 38, 76, 29, ...
    EXPECT_EQ(TRandom::SeedTable[1], 76);
    EXPECT_EQ(TRandom::SeedTable[2], 29);
    // The left spread is subtracted and the right one added, each as the table value's remainder
    // by its own width. For {2, 10, 0, 15}: 29 rem 20 is 9, less 10 gives -1, and 29 rem 15 adds
    // 14, which makes 13.
    struct Case {
        int index, disp, left, right, want;
    } cases[] = {
        {1, 3, 0, 0, 1},        // 76 rem 6 - 3
        {2, 3, 0, 0, 2},        // 29 rem 6 - 3
        {1, 0, 0, 0, 0},        // no spread
        {1, 3, 5, 5, 1},        // equal left and right cancel out
        {2, 10, 15, 0, -15},    // 9 - 10 - 14
        {2, 10, 0, 15, 13},     // 9 - 10 + 14
        {1000, 3, 0, 0, -4},    // beyond the table every term is -1
        {1000, 3, 5, 7, -4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shot_spread(c.index, c.disp, c.left, c.right), c.want) << c.index << "/" << c.disp;
}

// The burst's hold is 3.3 times the single delay: 9 x 39 = 351, and 351 x 3.3 = 1158.3, cut to
// 1158. Fired singly at exactly that moment, the weapon adds the plain 351.
TEST_F(gameAttack, ARecoilBurstHoldsTheNextShotForThreeDelays) {
    set_sv_recoil = {1, 1};
    auto p = armed(2, false);
    p->weapon->mode = 1;
    game_attack_recoil(p->id, 1, 90);
    EXPECT_EQ(p->weapon->ammoin, 19);
    EXPECT_EQ(stamp(p), 1158);  // 9 x 39 x 3.3
    p->weapon->mode = 0;
    ms = 1158;
    game_attack_recoil(p->id, 1, 90);
    EXPECT_EQ(stamp(p), 1158 + 351);
}

TEST_F(gameAttack, TheSecondaryFunctionIsAnnouncedToAll) {
    record_hook(u"attack2");
    auto p = armed(35);
    auto v = target(300);
    // With a last argument of 1 the function steps the mode itself, 0 to 1 to 2 and back to 0. The
    // messages and the hook both carry the mode after the step, and unlike a shot it goes to the
    // player himself too.
    game_attack2(p->id, 0, 1);
    game_attack2(p->id, 0, 1);
    game_attack2(p->id, 0, 1);
    EXPECT_EQ(sent(p), (Bytes{8, 1, 1, 8, 1, 2, 8, 1, 0}));
    EXPECT_EQ(sent(v), (Bytes{8, 1, 1, 8, 1, 2, 8, 1, 0}));
    EXPECT_EQ(lua_text("args"), "1,1;1,2;1,0;");
    // A peer's announcement: any mode byte is taken as it comes.
    game_attack2(p->id, 255, 0);
    EXPECT_EQ(p->weapon->mode, 255);
    EXPECT_EQ(sent(v), (Bytes{8, 1, 255}));
    // A zoomed shot takes the zoom's damage only for levels 1 and 2.
    game_attack(p->id, 1);
    EXPECT_EQ(v->health, 50);
}

TEST_F(gameAttack, TheLocalPlayersSecondaryKeySwitchesOncePerPress) {
    auto v = target(60);
    auto scope = armed(35);
    // The rules for the key apply to the local player, so the global has to point to the tested
    // one before each part.
    e_player = scope;
    // The clock, the key (1 pressed, 2 held) and the zoom level afterwards.
    const struct {
        // A switch is held back for 500 ms and the limit itself counts as over: 499 is refused,
        // 500 accepted. The held key at 1000 changes nothing and uses up no time, since a press at
        // the same moment still switches.
        int at, key, mode;
    } presses[] = {{0, 1, 1}, {499, 1, 1}, {500, 1, 2}, {1000, 2, 2}, {1000, 1, 0}};
    for (const auto& c : presses) {
        ms = c.at;
        in_down_attack2 = c.key;
        game_attack2(scope->id, 0, 1);
        EXPECT_EQ(scope->weapon->mode, c.mode) << c.at << " key " << c.key;
    }
    // A held key keeps striking with the knife.
    auto knife = armed(50);
    e_player = knife;
    ms = 5000;
    in_down_attack2 = 2;
    game_attack2(knife->id, 0, 1);
    EXPECT_LT(v->health, 100);
}

TEST_F(gameAttack, AClientsSwitchHoldsTheNewWeaponsSecondaryForASecond) {
    auto me = armed(30);
    Titem::give(me->id, 35, -1, -1);
    become_client(me);
    // The key stays at pressed for both tries, so only the clock decides between them.
    in_down_attack2 = 1;
    // Switched at 2000: the zoom answers again from 3000 on.
    ms = 2000;
    game_selectweapon(me->id, 35, 255, 1);
    const struct {
        int at, mode;
    } presses[] = {{2999, 0}, {3000, 1}};
    for (const auto& c : presses) {
        ms = c.at;
        game_attack2(me->id, 0, 1);
        EXPECT_EQ(me->weapon->mode, c.mode) << c.at;
    }
    // What a client sends has no player id in it: the switch is 9, type, mode. One 8 follows,
    // since the try at 2999 sent nothing.
    EXPECT_EQ(to_server(), (Bytes{9, 35, 0, 8, 1}));
}

TEST_F(gameAttack, TheClientsPortalGunAimsAtTheMapPositionUnderTheMouse) {
    auto me = armed(88);
    become_client(me);
    map_x = 1000;
    map_y = 2000;
    in_gmx = 425.7f;
    in_gmy = 240.2f;
    // The mouse position is added to the map position and cut to a whole number, then sent as four
    // bytes, low byte first. 1000 + 425.7 gives 1425, which is 0x0591.
    const Bytes aim{0x91, 0x05, 0, 0, 0xC0, 0x08, 0, 0};  // 1425, 2240
    game_attack(me->id, 1);
    Bytes orange{50, 1};
    orange.insert(orange.end(), aim.begin(), aim.end());
    EXPECT_EQ(to_server(), orange);
    ms = 500;
    game_attack2(me->id, 0, 1);
    Bytes blue{50, 2};
    blue.insert(blue.end(), aim.begin(), aim.end());
    EXPECT_EQ(to_server(), blue);
    // These globals outlive the test, so they are set back for the ones that follow.
    map_x = map_y = 0;
    in_gmx = in_gmy = 0;
}

TEST_F(gameAttack, WithRecoilAClientsPistolFiresOnlyOnAFreshPress) {
    keynames_setup();
    Tbind::Create(u"mouse1", u"attack");
    set_sv_recoil = {1, 1};
    // The held type, the button hit in this frame or only held, and whether
    // a shot goes out.
    const struct {
        // The button is down in every row. The second row shows that holding it is not enough for
        // type 1, the third that type 30 goes on firing.
        int typ, hit;
        bool fires;
    } cases[] = {{1, 1, true}, {1, 0, false}, {30, 0, true}};
    for (const auto& c : cases) {
        ms += 1000;
        auto me = armed(c.typ);
        become_client(me);
        in_mhit[1] = c.hit;
        in_mdown[1] = 1;
        game_attack_recoil(me->id, 1, 0.0f);
        const Bytes out = to_server();
        EXPECT_EQ(!out.empty() && out[0] == 68, c.fires) << c.typ << " hit " << c.hit;
        Tpl::freeall();
        Titem::freeall();
    }
    in_mhit.fill(0);
    in_mdown.fill(0);
    Tbind::unbindall();
}

TEST_F(gameAttack, AnAttackWithTheWeaponMenuOpenOnlyClosesIt) {
    // Both ways of firing have their own entry function, so each must look at the menu by itself.
    for (const bool recoil : {false, true}) {
        ms += 1000;
        set_sv_recoil = {recoil ? 1 : 0, recoil ? 1 : 0};
        auto me = armed(30);
        become_client(me);
        hud_slot = 2;
        hud_subslot = 1;
        const auto attack = [&] {
            if (recoil) game_attack_recoil(me->id, 1, 0.0f);
            else game_attack(me->id, 1);
        };
        attack();
        EXPECT_TRUE(to_server().empty()) << recoil;
        EXPECT_EQ(me->reload, -1);
        EXPECT_EQ(hud_slot, 0);
        EXPECT_EQ(hud_subslot, 0);
        // The swallowed attack costs no round and starts no fire delay, for the next one goes out
        // without the clock moving. The -1 it leaves in reload does not block that shot either.
        EXPECT_EQ(me->weapon->ammoin, 30);
        // The menu closed, the next attack fires.
        attack();
        const Bytes out = to_server();
        ASSERT_FALSE(out.empty()) << recoil;
        EXPECT_EQ(out[0], recoil ? 68 : 7);
        Tpl::freeall();
        Titem::freeall();
    }
}

// A stab takes 90 health here, so the second one would lead to -80 and is held at 0. The limit is
// exact: 1199 does nothing and sends nothing, 1200 strikes.
TEST_F(gameAttack, AKnifeStrikesOnceIn1200ms) {
    auto p = armed(50);
    auto v = target(60);
    game_attack2(p->id, 0, 0);
    EXPECT_EQ(v->health, 10);
    EXPECT_EQ(last(v, 3), (Bytes{8, 1, 0}));
    ms = 1199;
    game_attack2(p->id, 0, 0);
    EXPECT_EQ(v->health, 10);
    EXPECT_TRUE(sent(v).empty());
    ms = 1200;
    game_attack2(p->id, 0, 0);
    EXPECT_EQ(v->health, 0);
}

TEST_F(gameAttack, SwitchingAnnouncesAndResetsTheZoom) {
    record_hook(u"select");
    auto p = armed(35);
    auto v = target(300);
    Titem::give(p->id, 30, -1, -1);
    // The zoom is set on the weapon that is put away. Coming back to it later must find mode 0,
    // and requests stored for the old weapon must not fire from the new one.
    p->weapon->mode = 2;
    p->firebuffer = 3;
    game_selectweapon(p->id, 30, 255, 2);
    EXPECT_EQ(p->firebuffer, 0);
    EXPECT_EQ(p->reload, -3);
    game_selectweapon(p->id, 35, 255, 2);
    EXPECT_EQ(p->weapon->typ, 35);
    EXPECT_EQ(p->weapon->mode, 0);
    // His own message is not echoed to him; the others learn of it.
    EXPECT_TRUE(sent(p).empty());
    EXPECT_EQ(sent(v), (Bytes{9, 1, 30, 0, 9, 1, 35, 0}));
    EXPECT_EQ(lua_text("args"), "1,30,0;1,35,0;");
    // A switch made on this side reaches him too.
    game_selectweapon(p->id, 30, 255, 1);
    EXPECT_EQ(sent(p), (Bytes{9, 1, 30, 0}));
}

TEST_F(gameAttack, AnUnownedWeaponGivesTheMeleeItem) {
    auto p = armed(30);
    p->name = u"Bo";
    std::vector<std::string> lines;
    lines = printed([&] {
        game_selectweapon(p->id, 35, 255, 2);
        game_selectweapon(p->id, 35, 255, 2);
    });
    EXPECT_EQ(p->weapon->typ, 50);
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "Error: player Bo (#1) tries to select weapon which he does not own (wpn id 35)"),
              1);
    // Refused requests weigh on the switch counter: two of them already bring it to 12.
    EXPECT_EQ(p->c_weaponswitch, 12);
    EXPECT_TRUE(sent(p).empty());
}

TEST_F(gameAttack, SwitchFloodsAreIgnoredThenBanned) {
    auto p = armed(30);
    p->ip = 0x7F000001;
    Titem::give(p->id, 35, -1, -1);
    // The last of these has i = 24, which is even and asks for 35. All 25 are obeyed, so a later
    // 35 in his hands shows that the 26th request, for 30, was ignored.
    for (int i = 0; i < 25; ++i) game_selectweapon(p->id, i % 2 ? 30 : 35, 255, 2);
    EXPECT_EQ(p->weapon->typ, 35);
    game_selectweapon(p->id, 30, 255, 2);  // the 26th
    EXPECT_EQ(p->weapon->typ, 35);
    // These bring the count to exactly 100, the last one that is merely ignored. The next call
    // removes the player and puts his address on the ban list.
    for (int i = 26; i < 100; ++i) game_selectweapon(p->id, 35, 255, 2);
    EXPECT_NE(Tpl::get(1), nullptr);
    printed([&] { game_selectweapon(p->id, 35, 255, 2); });
    EXPECT_EQ(Tpl::get(1), nullptr);
    ASSERT_EQ(Tban::list.size(), 1u);
    EXPECT_EQ(Tban::list.first()->data, u"127.0.0.1");
}

TEST_F(gameAttack, AMagazineReloadTakesItsTime) {
    record_hook(u"reload");
    auto p = armed(30);
    auto v = target(300);
    p->weapon->ammoin = 10;
    p->weapon->ammo = 50;
    p->weapon->mode = 1;
    game_reload(p->id, 1, 1);
    EXPECT_EQ(p->reload, 1);
    EXPECT_EQ(p->reloadtimer->time, 1375);
    // The clock has not moved since step 1: game_reload does not wait for the timer, its caller
    // has to. Twenty rounds go over, 10 + 20 = 30 in the magazine and 50 - 20 = 30 in reserve.
    game_reload(p->id, 2, 1);
    EXPECT_EQ(p->reload, 0);
    EXPECT_EQ(p->weapon->ammoin, 30);
    EXPECT_EQ(p->weapon->ammo, 30);
    EXPECT_EQ(sent(p), (Bytes{16, 1, 1, 16, 1, 2}));
    EXPECT_EQ(sent(v), (Bytes{16, 1, 1, 16, 1, 2}));
    EXPECT_EQ(lua_text("args"), "1,1;1,2;");
    // Nothing to reload from: refused as step 3.
    p->weapon->ammo = 0;
    game_reload(p->id, 1, 1);
    EXPECT_EQ(sent(p), (Bytes{16, 1, 3}));
    EXPECT_EQ(p->reload, 0);
}

TEST_F(gameAttack, AClientsShotgunFiredEmptyWithTheTriggerHeldWaitsUntilItIsLetGo) {
    // The trigger held on the last shell or not, and when the next shot is
    // tried (the trigger let go, a shell loaded): whether it goes out.
    const struct {
        int held, at;
        bool fires;
    } cases[] = {
        {0, 975, true},    // only the fire delay
        {1, 975, true},    // let go a fire delay later: freed
        {1, 974, false},   // too early
        {1, 1881, false},  // too late: the hold runs its 2000 ms
    };
    // Every row starts 10000 ms later, so the stamp in reloadblock can't be taken for the 0 that
    // means no hold.
    int32_t start = 0;
    for (const auto& c : cases) {
        start += 10000;
        ms = start;
        auto me = armed(10);
        become_client(me);
        me->weapon->ammoin = 1;
        me->weapon->ammo = 5;
        in_mdown[1] = c.held;
        game_attack(me->id, 1);
        EXPECT_EQ(me->reloadblock, c.held ? start : 0) << c.held << "/" << c.at;
        to_server();
        in_mdown[1] = 0;
        ms = start + c.at;
        // The first shot emptied the magazine. Without a shell put in by hand the second try would
        // fail for that reason, and not because of the hold.
        me->weapon->ammoin = 1;
        game_attack(me->id, 1);
        const Bytes out = to_server();
        EXPECT_EQ(!out.empty() && out[0] == 7, c.fires) << c.held << "/" << c.at;
    }
}

TEST_F(gameAttack, AShotgunLoadsRoundByRound) {
    auto p = armed(10);
    p->weapon->ammoin = 6;
    p->weapon->ammo = 1;
    game_reload(p->id, 1, 1);
    EXPECT_EQ(p->reloadtimer->time, 450);
    // Step 4 moves one round from the reserve. It ends the reload here because the reserve is used
    // up, although the magazine would hold one more.
    game_reload(p->id, 4, 1);
    EXPECT_EQ(p->weapon->ammoin, 7);
    EXPECT_EQ(p->weapon->ammo, 0);
    EXPECT_EQ(p->reload, 0);
    EXPECT_EQ(sent(p), (Bytes{16, 1, 1, 16, 1, 4}));
    // Shots requested while it reloads are taken, never below 0.
    p->weapon->ammoin = 2;
    p->firebuffer = 5;
    game_reload(p->id, 4, 1);
    EXPECT_EQ(p->weapon->ammoin, 0);
    EXPECT_EQ(p->firebuffer, 0);
}

// An empty reserve normally has step 1 refused as step 3. Here the reload starts, fills 3 up to 30
// and leaves the reserve at 0.
TEST_F(gameAttack, InfiniteAmmunitionFillsWithoutTheReserve) {
    set_sv_infammo = {1, 1};
    auto p = armed(30);
    p->weapon->ammoin = 3;
    p->weapon->ammo = 0;
    game_reload(p->id, 1, 1);
    game_reload(p->id, 2, 1);
    EXPECT_EQ(p->weapon->ammoin, 30);
    EXPECT_EQ(p->weapon->ammo, 0);
}

// Fifteen requests are answered and the 16th gets silence. The second loop brings the count to 50,
// and the 51st call removes the player.
TEST_F(gameAttack, ReloadFloodsAreIgnoredThenBanned) {
    auto p = armed(30);
    p->weapon->ammoin = 10;
    for (int i = 0; i < 15; ++i) game_reload(p->id, 3, 1);
    sent(p);
    game_reload(p->id, 3, 1);
    EXPECT_TRUE(sent(p).empty());
    for (int i = 16; i < 50; ++i) game_reload(p->id, 3, 1);
    EXPECT_NE(Tpl::get(1), nullptr);
    printed([&] { game_reload(p->id, 3, 1); });
    EXPECT_EQ(Tpl::get(1), nullptr);
}

TEST_F(gameAttack, SetAmmoKeepsItsBounds) {
    auto p = armed(30);
    auto other = target(300);
    Titem::give(p->id, 51, -1, -1);
    struct Case {
        // The rows work on the same items one after the other, so their order matters: in the
        // second row the reserve of 5 is what the first row left.
        int typ, magazine, reserve, want_in, want_reserve;
    } cases[] = {
        {30, 1000, 5, 30, 5},     // above 999: unchanged
        {30, 12, 1000, 12, 5},
        {30, 99, 999, 30, 90},    // held to the type's sizes
        {30, -5, -1, 0, 0},       // negatives count as 0
        {51, 0, 0, 1, 0},         // a grenade stays at least 1
        {51, 1000, 0, 1, 0},
    };
    for (const auto& c : cases) {
        game_setammo(p->id, c.typ, c.magazine, c.reserve);
        auto item = p->getweapon(c.typ);
        EXPECT_EQ(item->ammoin, c.want_in) << c.typ << "/" << c.magazine;
        EXPECT_EQ(item->ammo, c.want_reserve) << c.typ << "/" << c.reserve;
    }
    // His own item is his business; a ground item everybody's.
    sent(p);
    sent(other);
    game_setammo(p->id, 30, 7, 8);
    EXPECT_EQ(sent(p), (Bytes{61, 1, 30, 7, 0, 8, 0}));
    EXPECT_TRUE(sent(other).empty());
    auto ground = Titem::add(-1, 30, 2, 2);
    // For an item on the ground the first argument is the item's id and the type is 0. The message
    // has the same form, with that 0 telling the two cases apart.
    game_setammo(ground->id, 0, 3, 4);
    EXPECT_EQ(ground->ammoin, 3);
    const Bytes msg{61, static_cast<uint8_t>(ground->id), 0, 3, 0, 4, 0};
    EXPECT_EQ(sent(p), msg);
    EXPECT_EQ(sent(other), msg);
}

}  // namespace
}  // namespace zk::gametest
