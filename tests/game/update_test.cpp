// The per-frame player update and the spectator's choice of whom to follow,
// with the frame flags and the clock set by hand.
#include <lua.hpp>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "game_fixture.h"

#include "client/gui/gamepad.h"
#include "client/gui/hud.h"
#include "client/gui/input.h"
#include "client/gui/keys.h"
#include "game/maplook.h"

#include "console/settings.h"
#include "core/commandline.h"
#include "core/frameclock.h"
#include "core/language.h"
#include "game/attack.h"
#include "game/game.h"
#include "game/round.h"
#include "game/stats.h"
#include "lua/hooks.h"
#include "lua/tile_grid.h"
#include "world/entity.h"
#include "world/fow.h"

namespace zk::gametest {
namespace {

class gameUpdate : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        test::draw_grid(std::vector<std::string>(20, std::string(20, '.')));
        Te::list.clear();
        language_patch();
        set_sv_recoil = {0, 0};
        set_sv_idlekick = {0, 0};
        set_sv_idletimer = 60;
        set_sv_idleaction = 0;
        set_sv_respawndelay = {0, 0};
        set_sv_autoteambalance = {0, 0};
        set_sv_lagcompensation = 2;
        game_phase = 1;
        fpsfac = 1.0f;
    }
    void TearDown() override {
        test::clear_grid();
        Te::list.clear();
        game_phase = 0;
        sec_over = 0;
        t100_over = 1;
        set_sv_autoteambalance = {1, 1};
        GameTest::TearDown();
    }
    // One frame; `second` makes it the frame in which a second passed.
    static void frame(bool second = false) {
        sec_over = second ? 1 : 0;
        t100_over = 0;
        Tpl::update();
        sec_over = 0;
    }
    static void seconds(int n) {
        for (int i = 0; i < n; ++i) frame(true);
    }
    std::shared_ptr<Tpl> armed(int typ) {
        auto p = player(1, true);
        p->x = 40;
        p->y = 48;
        p->rot = 90;
        Titem::give(p->id, typ, -1, -1);
        p->setweapon(typ, 0);
        return p;
    }
    static bool holds_text(const Bytes& b, const std::string& text) {
        std::string wide;
        for (char c : text) wide += {c, '\0'};
        return std::string(b.begin(), b.end()).find(wide) != std::string::npos;
    }
};

// A client's own living player: the view is put on him, his keys end a
// plant or a defuse, and a pending rebuy and the autobuy list buy one item
// a frame.
TEST_F(gameUpdate, AClientsLivingPlayerActsOnHisKeysEveryFrame) {
    auto me = armed(1);
    become_client(me);
    game_living = 1;
    game_bombtimer = std::make_shared<Ttimer>();
    const auto holds = [](const Bytes& b, const Bytes& part) {
        return std::search(b.begin(), b.end(), part.begin(), part.end()) != b.end();
    };
    game();
    EXPECT_EQ(std::make_pair(map_x, map_y), std::make_pair(40 - 425, 48 - 240));
    // The process, the attack and use keys, the bomb timer's stamp, and the
    // process afterwards.
    const struct {
        int proc, attack, use, stamp, after;
    } processes[] = {{1, 0, 0, 5, 0}, {2, 0, 1, 5, 2}, {3, 0, 0, 5, 0}, {2, 0, 1, 0, 0}};
    for (const auto& c : processes) {
        me->proc = c.proc;
        in_down_attack = c.attack;
        in_down_use = c.use;
        game_bombtimer->time = c.stamp;
        game();
        EXPECT_EQ(me->proc, c.after) << c.proc << " use " << c.use << " stamp " << c.stamp;
    }
    in_down_use = 0;
    me->money = 16000;
    to_server();
    // One rebuy item a frame, asked for as an automatic purchase.
    hud_rebuy_last = {0, 5, 0, 7};
    hud_rebuystate = 1;
    game();
    auto out = to_server();
    EXPECT_TRUE(holds(out, {23, 5, 1}));
    EXPECT_FALSE(holds(out, {23, 7, 1}));
    game();
    EXPECT_TRUE(holds(to_server(), {23, 7, 1}));
    game();
    EXPECT_EQ(hud_rebuystate, 0);
    // The autobuy list: the other side's rifle goes unbought, a one-letter
    // line is no line, and a line waits for the answer to the last request,
    // so a fallback for the slot that answer filled asks for nothing.
    hud_autobuy = {u"m4a1", u"x", u"ak47", u"mp5", u"deagle"};
    hud_autobuystate = 1;
    game();
    EXPECT_EQ(hud_autobuy, (std::vector<String>{u"x", u"ak47", u"mp5", u"deagle"}));
    EXPECT_FALSE(holds(to_server(), {23}));
    game();
    EXPECT_TRUE(holds(to_server(), {23, 30, 1}));
    game();
    EXPECT_FALSE(holds(to_server(), {23}));
    game_buy(me->id, 30, 13500, 0, 1);
    game();
    EXPECT_FALSE(holds(to_server(), {23}));
    game();
    EXPECT_TRUE(holds(to_server(), {23, 3, 1}));
    // A refusal is an answer too.
    game_buy(me->id, 253, 13500, 0, 1);
    game();
    EXPECT_EQ(hud_autobuystate, 0);
    hud_autobuy.clear();
    game_living = 0;
    game_bombtimer = nullptr;
}

TEST_F(gameUpdate, IdleActionsAfterTheIdleTime) {
    struct Case {
        int action;
        const char* text;
        int team, health;  // of the idle player afterwards
    };
    const Case cases[] = {
        {1, "Ann is now a spectator for being idle", 0, 0},
        {2, "Ann has been slapped for being idle", 1, 90},
        {3, "Ann has been killed for being idle", 1, 0},
        {4, "Ann is idle", 1, 100},
    };
    for (const auto& c : cases) {
        Tpl::freeall();
        Titem::freeall();
        set_sv_idlekick = {1, 1};
        set_sv_idleaction = c.action;
        auto p = player(1, true);
        p->name = u"Ann";
        auto other = player(2, true);
        other->net_idletimer = -1000;
        auto bot = player(1);
        bot->bot = 1;
        seconds(60);
        EXPECT_EQ(p->net_idletimer, 60);
        EXPECT_FALSE(holds_text(sent(other), c.text)) << c.action;
        seconds(1);
        EXPECT_TRUE(holds_text(sent(other), c.text)) << c.action;
        EXPECT_EQ(p->net_idletimer, 0);
        EXPECT_EQ(p->team, c.team) << c.action;
        EXPECT_EQ(p->health, c.health) << c.action;
        // A bot's counter goes back to 0; nothing happens to it.
        EXPECT_EQ(bot->net_idletimer, 0);
        EXPECT_EQ(bot->team, 1);
        EXPECT_EQ(bot->health, 100);
    }
}

TEST_F(gameUpdate, AnIdleKickStillUpdatesTheOthers) {
    set_sv_idlekick = {1, 1};
    set_sv_idletimer = 10;
    auto first = player(1, true);
    auto kicked = player(1, true);
    auto last = player(2, true);
    first->net_idletimer = 5;
    kicked->net_idletimer = 10;
    last->net_idletimer = 5;
    last->lastspawnmoney = 7;
    frame(true);
    EXPECT_FALSE(Tpl::get(kicked->id));
    EXPECT_EQ(first->net_idletimer, 6);
    EXPECT_EQ(last->net_idletimer, 6);
    EXPECT_EQ(last->lastspawnmoney, 8);
    EXPECT_TRUE(holds_text(sent(first), "has been kicked for being idle"));
}

TEST_F(gameUpdate, OnceASecond) {
    set_sv_gamemode = {4, 4};
    set_sv_zombierecover = 3;
    auto armour = player(2, true);
    armour->armor = 204;
    armour->health = 95;
    auto zombie = player(1, true);
    zombie->health = 50;
    auto renamed = player(2, true);
    renamed->name = u"Old";
    renamed->namechangeto = u"New";
    renamed->namechanges = 2;
    renamed->c_weaponswitch = 25;
    frame();
    EXPECT_EQ(renamed->name, u"Old");
    EXPECT_EQ(renamed->c_weaponswitch, 25);
    frame(true);
    EXPECT_EQ(armour->health, 100);  // held to the maximum
    EXPECT_EQ(zombie->health, 53);
    EXPECT_EQ(renamed->name, u"New");
    EXPECT_EQ(renamed->namechangeto, u"");
    EXPECT_EQ(renamed->namechanges, 0);
    EXPECT_EQ(renamed->c_weaponswitch, 0);
}

// The counters that run by the second and by the tenth of a second: spraying,
// voting, chatting and the spawn protection wait on them.
TEST_F(gameUpdate, CountersOfTheSecondAndOfTheTenth) {
    auto p = player(1, true);
    auto spectator = player(0, true);
    for (auto& q : {p, spectator}) q->userstats = std::make_shared<Tstats_user>();
    p->spraytimer = 2;
    p->lastvote = 1;
    p->net_msgactiontimer = 3;
    p->ai_flash = 0;
    p->chatpersecond = 4;
    p->c_reload = 3;
    p->lastspawnmoney = 500;
    p->rsarmor = 2;
    frame();
    EXPECT_EQ(std::make_tuple(p->spraytimer, p->chatpersecond, p->userstats->secs), std::make_tuple(2, 4, 0));
    EXPECT_EQ(p->rsarmor, 2);
    frame(true);
    EXPECT_EQ(std::make_tuple(p->spraytimer, p->lastvote, p->net_msgactiontimer, p->ai_flash), std::make_tuple(1, 0, 2, 0));
    EXPECT_EQ(std::make_tuple(p->chatpersecond, p->c_reload, p->lastspawnmoney), std::make_tuple(0, 0, 500));
    EXPECT_EQ(p->userstats->secs, 1);
    EXPECT_EQ(spectator->userstats->secs, 0);  // only players in a team
    sec_over = 0;
    t100_over = 1;
    Tpl::update();
    t100_over = 0;
    EXPECT_EQ(p->rsarmor, 1);
}

// A bot whose strike ended with nothing in hand takes his best weapon and
// says so; a client's player (with a connection) is left to his client.
TEST_F(gameUpdate, AStrikeThatEndsEmptyHandedTakesTheBestWeapon) {
    auto watcher = player(2, true);
    for (bool bot : {true, false}) {
        auto p = player(1, !bot);
        Titem::give(p->id, 30, -1, -1);
        p->weapon = nullptr;
        p->knifeslash = 1.5f;
        sent(watcher);
        frame();
        EXPECT_FALSE(p->weapon) << bot;
        frame();
        EXPECT_EQ(p->weapon ? p->weapon->typ : 0, bot ? 30 : 0);
        const Bytes out = sent(watcher), told{9, static_cast<uint8_t>(p->id), 30};
        EXPECT_EQ(std::search(out.begin(), out.end(), told.begin(), told.end()) != out.end(), bot);
    }
}

// A client whose server did not answer a round-by-round reload within one and
// a half pings loads the round itself and tells the server.
TEST_F(gameUpdate, AClientLoadsAShellItselfWhenTheServerIsLate) {
    auto me = armed(10);
    become_client(me);
    me->weapon->ammoin = 3;
    me->reload = 1;
    me->ping = 100;
    me->reloadtimer->reset(0);
    set_debug = 1;
    ms = 150;
    frame();
    EXPECT_EQ(me->weapon->ammoin, 3);
    EXPECT_EQ(to_server(), Bytes{});
    ms = 151;
    const auto lines = printed([] { frame(); });
    EXPECT_EQ(me->weapon->ammoin, 4);
    EXPECT_EQ(to_server(), (Bytes{16, 101}));
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "NET: Still reloading, but no reload packet received. Compensating clientside..."),
              lines.end());
    set_debug = 0;
}

TEST_F(gameUpdate, ZombiesRespawnSurvivorsAfterFiveSecondsAtLeast) {
    set_sv_gamemode = {4, 4};
    set_sv_respawndelay = {2, 2};
    set_sv_randomspawn = 0;
    auto spot = Te::add();
    spot->typ = 1;
    spot->x = 3;
    spot->y = 3;
    auto survivor = player(2, true);
    auto zombie = player(1, true);
    for (auto& p : {survivor, zombie}) {
        p->health = 0;
        p->respawn->reset(0);
    }
    ms = 4999;
    frame(true);
    EXPECT_EQ(survivor->health, 0);
    ms = 5000;
    frame(true);
    EXPECT_EQ(survivor->health, 100);
    EXPECT_EQ(zombie->health, 0);  // zombies are not respawned here
}

TEST_F(gameUpdate, BufferedShotsFireOnePerExpiredTimer) {
    auto p = armed(30);
    auto watcher = player(2, true);
    p->firetimer->reset(100);
    p->firebuffer = 3;
    frame();
    EXPECT_EQ(p->weapon->ammoin, 30);
    ms = 100;
    frame();
    EXPECT_EQ(p->weapon->ammoin, 29);
    EXPECT_EQ(p->firebuffer, 2);
    frame();  // the shot started the timer again
    EXPECT_EQ(p->firebuffer, 2);
    ms += weapon_freq[30] * 39;
    frame();
    EXPECT_EQ(p->firebuffer, 1);
    EXPECT_EQ(p->weapon->ammoin, 28);
    Bytes relayed = sent(watcher);
    EXPECT_EQ(relayed.size(), 6u);  // two shots as 7

    // A reload, a running process or an empty weapon discards the rest.
    struct Stop {
        const char* what;
        int reload, proc, ammoin;
    };
    for (const Stop& s : {Stop{"reload", 1, 0, 5}, Stop{"process", 0, 1, 5}, Stop{"empty", 0, 0, 0}}) {
        p->firebuffer = 3;
        p->reload = s.reload;
        p->proc = s.proc;
        p->weapon->ammoin = s.ammoin;
        ms += 10000;
        p->reloadtimer->reset(100000);
        frame();
        EXPECT_EQ(p->firebuffer, 0) << s.what;
        EXPECT_EQ(p->weapon->ammoin, s.ammoin) << s.what;
    }
}

TEST_F(gameUpdate, AReloadRequestDropsTheBufferedShotsEvenWhenRefused) {
    struct Case {
        const char* what;
        int ammo, c_reload;
    } cases[] = {{"refused: no reserve", 0, 0}, {"ignored: flooded", 90, 20}};
    for (const auto& c : cases) {
        auto p = armed(30);
        p->weapon->ammo = c.ammo;
        p->c_reload = c.c_reload;
        p->firebuffer = 3;
        game_reload(p->id, 1, 1);
        EXPECT_EQ(p->reload, 0) << c.what;
        ms += 10000;
        frame();
        EXPECT_EQ(p->weapon->ammoin, 30) << c.what;  // nothing fired
        Tpl::freeall();
    }
}

TEST_F(gameUpdate, BufferedShotsOfARoundByRoundWeaponAreSpentNeverBelowEmpty) {
    auto p = armed(10);
    for (int ammoin : {7, 2}) {
        p->weapon->ammoin = ammoin;
        p->firebuffer = 5;
        frame();
        EXPECT_EQ(p->weapon->ammoin, std::max(0, ammoin - 5));
        EXPECT_EQ(p->firebuffer, 0);
    }
}

TEST_F(gameUpdate, ReloadsFinishWhenTheirTimeIsUp) {
    struct Case {
        int typ, ammoin, ammo;
        Bytes finish;
    };
    // A magazine fills at once; a shotgun loads one round per step.
    for (const Case& c : {Case{30, 10, 50, {16, 1, 2}}, Case{10, 5, 10, {16, 1, 4}}}) {
        Tpl::freeall();
        Titem::freeall();
        ms = 0;
        auto p = armed(c.typ);
        p->weapon->ammoin = c.ammoin;
        p->weapon->ammo = c.ammo;
        game_reload(p->id, 1, 1);
        EXPECT_EQ(sent(p), (Bytes{16, 1, 1}));
        ms = p->reloadtimer->time;
        frame();
        EXPECT_EQ(sent(p), Bytes{}) << c.typ;
        ++ms;
        frame();
        EXPECT_EQ(sent(p), c.finish) << c.typ;
    }
}

TEST_F(gameUpdate, TimedActionsCompleteAfterTheirTime) {
    for (auto* t : {&game_mapstart, &game_roundstart, &game_bombtimer, &game_bombsubtimer, &game_roundend})
        *t = Ttimer::set(0);
    game_bombtimer->time = game_bombsubtimer->time = 0;
    game_roundend_mode_set = 0;
    struct Case {
        const char* what;
        int proc, duration;
    };
    for (const Case& c : {Case{"planting", 1, 3000}, Case{"defusing", 2, 10000}, Case{"defusing with a kit", 3, 5000}}) {
        Tpl::freeall();
        game_roundend_mode_set = 0;
        ms = 0;
        auto p = player(c.proc == 1 ? 1 : 2, true);
        p->proc = c.proc;
        p->proctimer->reset(0);
        ms = c.duration;
        frame();
        EXPECT_EQ(p->proc, c.proc) << c.what;
        ++ms;
        frame();
        EXPECT_EQ(p->proc, 0) << c.what;
    }
}

TEST_F(gameUpdate, LivingTeamPlayersLeaveATrail) {
    set_sv_lagcompensation = 1;
    auto living = player(1);
    auto dead = player(2);
    dead->health = 0;
    auto spectator = player(0);
    for (int i = 0; i < 8; ++i) {
        living->x = static_cast<float>(i);
        frame();
    }
    EXPECT_EQ(living->nodes.size(), 6u);
    EXPECT_EQ(living->nodes.first()->x, 7);
    EXPECT_TRUE(dead->nodes.empty());
    EXPECT_TRUE(spectator->nodes.empty());
}

TEST_F(gameUpdate, OnlyTheDeadAndSpectatorsSwitchWhomTheyFollow) {
    lua_reset();
    lua_pcmd(u"calls = '' function s(p, t) calls = calls .. p .. '>' .. t .. ';' end", 0, 0);
    addhook(u"specswitch", u"s", 0);
    auto alive = player(1);
    auto dead = player(2);
    dead->health = 0;
    auto spectator = player(0);
    game_syncspec(alive->id, 3);
    game_syncspec(dead->id, 1);
    game_syncspec(dead->id, 1);  // already following him: no hook
    game_syncspec(spectator->id, 1);
    game_syncspec(9, 1);
    EXPECT_EQ(alive->specpl, 0);
    EXPECT_EQ(dead->specpl, 1);
    EXPECT_EQ(spectator->specpl, 1);
    lua_getglobal(lua, "calls");
    EXPECT_STREQ(lua_tostring(lua, -1), "2>1;3>1;");
    lua_pop(lua, 1);
}

// A client told to mute everybody mutes each other player once, in his
// twelfth update; a later unmute sticks. Its own player is never muted.
TEST_F(gameUpdate, AClientMutesEveryoneOnceWhenAskedTo) {
    auto me = player(1), other = player(2);
    become_client(me);
    set_voicechat_muteall = 1;
    for (int i = 0; i < 11; ++i) frame();
    EXPECT_EQ(other->voiceMute, 0);
    frame();
    EXPECT_EQ(std::make_pair(other->voiceMute, me->voiceMute), std::make_pair(1, 0));
    other->voiceMute = 0;
    for (int i = 0; i < 20; ++i) frame();
    EXPECT_EQ(other->voiceMute, 0);
    set_voicechat_muteall = 0;
}

// Under recoil a client's pistol fires on the frame its attack key was
// pressed, not while the key is held nor from the bare attack word.
TEST_F(gameUpdate, UnderRecoilAClientsPistolFiresOnlyOnAFreshPress) {
    auto me = armed(1);
    become_client(me);
    set_sv_recoil = {1, 1};
    keynames_setup();
    Tbind::unbindall();
    Tbind::Create(u"mouse1", u"attack");
    struct Case {
        int hit, down;
        bool fires;
    } cases[] = {{1, 1, true}, {0, 1, false}, {0, 0, false}};
    for (const auto& c : cases) {
        me->weapon->ammoin = 10;
        me->reload = 0;
        if (me->firetimer) me->firetimer->time = ms - 10000;
        in_down_attack = 1;
        in_mhit[1] = c.hit;
        in_mdown[1] = c.down;
        game();
        EXPECT_EQ(me->weapon->ammoin < 10, c.fires) << c.hit << " " << c.down;
    }
    in_down_attack = 0;
    in_mhit[1] = in_mdown[1] = 0;
    Tbind::unbindall();
    set_sv_recoil = {0, 0};
}

// With voice chat in force, that mute reaches the server, which then stops
// relaying the new player to this client.
TEST_F(gameUpdate, AClientsMuteOfANewPlayerReachesTheServer) {
    auto me = player(1), other = player(2);
    become_client(me);
    set_voicechat_muteall = 1;
    set_sv_voicechat[1] = 1;
    to_server();
    for (int i = 0; i < 12; ++i) frame();
    EXPECT_EQ(other->voiceMute, 1);
    const Bytes out = to_server(), mute{225, 2, 3, 1};
    EXPECT_NE(std::search(out.begin(), out.end(), mute.begin(), mute.end()), out.end());
    set_voicechat_muteall = 0;
    set_sv_voicechat[1] = 0;
}

// A client asks the server whom to follow only while his player is dead.
TEST_F(gameUpdate, AClientAsksToFollowOnlyWhileDead) {
    auto me = player(1, true);
    become_client(me);
    game_syncspec(me->id, 2);
    EXPECT_EQ(to_server(), Bytes{});
    me->health = 0;
    game_syncspec(me->id, 2);
    const auto c = Tudp_con::get(testpeer::kLoopback, peer.port(), 1);
    ASSERT_FALSE(c->out.empty());
    EXPECT_EQ(c->out.back()->id % 2, 0);  // reliable
    EXPECT_EQ(to_server(), (Bytes{67, 2}));
}

// A dead or spectating client's view by the spectator mode in force: parked
// far off (mode 0), following the watched player (mode 2, or mode 1 with
// following chosen), or flown with the movement keys (half speed walking,
// held still while the kill camera runs).
TEST_F(gameUpdate, ADeadClientsViewFollowsTheSpectatorMode) {
    auto me = player(0, true);
    auto watched = player(1, true);
    watched->x = 500;
    watched->y = 300;
    me->specpl = watched->id;
    become_client(me);
    game_living = 0;
    struct Case {
        int mode, chosen, walk, killcam;
        int x, y;  // the view origin after one frame from (0, 0)
    };
    const Case cases[] = {
        {0, 1, 0, 0, -100000, -100000}, {2, 1, 0, 0, 500 - 425, 300 - 240}, {1, 2, 0, 0, 500 - 425, 300 - 240},
        {1, 1, 0, 0, 10, -10},          {1, 1, 1, 0, 5, -5},                 {1, 1, 0, 1, 0, 0},
    };
    in_down_forward = in_down_right = 1;
    for (const auto& c : cases) {
        set_sv_specmode = {static_cast<uint8_t>(c.mode), static_cast<uint8_t>(c.mode)};
        hud_specmode = c.chosen;
        in_down_speed = c.walk;
        Thud_killCam::active = c.killcam;
        map_x = map_y = 0;
        game();
        EXPECT_EQ(std::make_pair(map_x, map_y), std::make_pair(c.x, c.y)) << c.mode << " " << c.chosen;
    }
    in_down_forward = in_down_right = in_down_speed = 0;
    Thud_killCam::active = 0;
    hud_specmode = 1;
    set_sv_specmode = {0, 0};
    map_x = map_y = 0;
}

// Each game step takes the configured screen size and times its stages.
TEST_F(gameUpdate, TheGameStepTakesTheScreenSizeAndTimesItsStages) {
    const auto watches = std::make_tuple(timer_physics, timer_update, timer_hud, timer_bots);
    for (auto* w : {&timer_physics, &timer_update, &timer_hud, &timer_bots}) {
        *w = TDebugTimer::Create();
        (*w)->start = -1;
    }
    const int cw = set_cw, ch = set_ch;
    set_cw = 1024;
    set_ch = 768;
    game();
    EXPECT_EQ(std::make_pair(scrw, scrh), std::make_pair(1024, 768));
    for (const auto& w : {timer_physics, timer_update, timer_hud, timer_bots}) EXPECT_NE(w->start, -1);
    std::tie(timer_physics, timer_update, timer_hud, timer_bots) = watches;
    set_cw = scrw = cw;
    set_ch = scrh = ch;
}

// A client draws a visible player at his view angle (wiggling, swung by a
// strike, the other way round left-handed) and lets a planter beep.
TEST_F(gameUpdate, AClientDrawsItsPlayersAndTheirPlanting) {
    auto p = player(1);
    p->rot = 90;
    become_client(player(2));
    struct Case {
        int wiggle, lefthand, rotoffset;
        float knifeslash;
        bool hidden;
        float wrot;
    };
    const Case cases[] = {
        {0, 0, 0, 0, false, 90}, {1, 0, 90, 0, false, 96}, {0, 0, 0, 2, false, 102},
        {0, 1, 0, 2, false, 78}, {1, 0, 90, 0, true, -1},
    };
    for (const auto& c : cases) {
        set_wiggle = static_cast<uint8_t>(c.wiggle);
        set_lefthand = static_cast<uint8_t>(c.lefthand);
        p->rotoffset = c.rotoffset;
        p->knifeslash = c.knifeslash;
        // Hidden: under the fog of war the client draws, far outside the view.
        set_sv_fow = {c.hidden ? 1 : 0, c.hidden ? 1 : 0};
        fow_render = c.hidden ? 1 : 0;
        p->x = c.hidden ? 100000.0f : 40.0f;
        p->wrot = -1;
        frame();
        EXPECT_EQ(p->fog, c.hidden ? 1 : 0);
        EXPECT_FLOAT_EQ(p->wrot, c.wrot) << c.wiggle << c.lefthand << " " << c.knifeslash;
    }
    set_wiggle = set_lefthand = 0;
    set_sv_fow = {0, 0};
    fow_render = 0;
    p->knifeslash = 0;

    // Planting: the first beep after 10 frames, the next after 5 to 30 more.
    p->proc = 1;
    if (!p->proctimer) p->proctimer = Ttimer::set(0);
    for (int i = 0; i < 9; ++i) frame();
    EXPECT_EQ(p->plantanimationstart, 1);
    EXPECT_EQ(p->plantanimationbeep, 4);
    frame();
    EXPECT_EQ(p->plantanimationbeep, 3);
    EXPECT_EQ(p->plantanimframe, 9);
    EXPECT_GE(p->plantanimation, 5);
    EXPECT_LE(p->plantanimation, 30);
    // A new planting starts the beeps again.
    p->proctimer->reset(500);
    frame();
    EXPECT_EQ(p->plantanimationbeep, 4);
    p->proc = 0;
    frame();
    EXPECT_EQ(p->plantanimationstart, 0);
}

}  // namespace
}  // namespace zk::gametest
