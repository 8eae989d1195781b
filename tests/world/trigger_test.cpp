/*
 * Runs map events through Tee::run and checks what they do to entities, players, objects, the
 * event record and the bytes sent. An event acts on the entity of its tile, whose trigger list may
 * then fire the entities it names, and those may fire further ones. The server settles the event,
 * sends it to joined players and keeps it in Tee::list for later joins, while a client applies it
 * without recording it. Script hooks can watch or refuse these steps. Much of this state is
 * global, so it is set up and cleared around each test.
 */
#include <lua.hpp>

#include <array>
#include <tuple>

#include "core/declared_media.h"
#include "lua/hooks.h"
#include "lua/lua_host.h"
#include "net/udp/udp.h"
#include "objects/dynobject.h"
#include "objects/hostage.h"
#include "objects/item.h"
#include "world/trigger.h"
#include "world_fixture.h"

namespace zk::worldtest {
namespace {

// In the calls to Tee::run below, the first three arguments are the tile and the event, the fourth
// marks a replay, the sixth has the triggerentity hook asked first, and the seventh is the player
// id that the break hook receives.
class worldTriggers : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // A blank map clears the match, which ends hosting: host after it.
        map_createblank(16, 16, u"fx_tiles.png", 0);
        e_server = 1;
    }
    // Resets globals that the base fixture leaves alone, so that they do not reach the next test.
    // The base TearDown comes last because it empties Tpl::list, and the loop here needs that list
    // to find the connections it frees.
    void TearDown() override {
        e_server = 0;
        lua_reset();
        for (const auto& p : Tpl::list)
            if (p->con) Tudp_con::free(p->con);
        set_sv_luamap = 0;
        set_sv_map = {u"", u""};
        e_changemap = 0;
        gmode_timing = Array<int>();
        do_name = Array<String>();
        do_iname = Array<String>();
        do_type = Array<int>();
        WorldTest::TearDown();
    }
    // A joined player has a connection and net_mode 1, which makes him a receiver of events; one
    // who is not joined has no connection, and sent() answers empty for him. The port follows from
    // the id, so player 1 gets 40001 and no two ids share one.
    std::shared_ptr<Tpl> player(int id, int team, int tx, int ty, bool joined) {
        auto p = std::make_shared<Tpl>();
        p->id = id;
        p->team = team;
        p->health = 100;
        p->tilex = tx;
        p->tiley = ty;
        if (joined) {
            p->con = Tudp_con::Create(0x7F000001, static_cast<uint16_t>(40000 + id));
            p->net_mode = 1;
        }
        Tpl::list.add(p);
        return p;
    }
    // Returns the bytes gathered in the connection's current packet. They pile up over several
    // events until someone clears them, so a test comparing the whole vector must account for
    // every message since the player was made.
    static std::vector<uint8_t> sent(const std::shared_ptr<Tpl>& p) {
        if (!p->con || !p->con->lp) return {};
        return p->con->lp->d;
    }
    // A script state whose hook functions note every call in `calls`.
    void scripts() {
        // The fresh state also empties the call log, so a test may call scripts() again to start a
        // new one. The hooks are added after the reset because they belong to the new state.
        lua_reset();
        ASSERT_NE(lua, nullptr);
        // Two return values steer the tests: ontrigger refuses the name "stop", and onentity
        // refuses entities on column 15. Other calls return nothing and let the event go on.
        lua_pcmd(u"calls = ''\n"
                 u"function ontrigger(name, cmd) calls = calls .. 't:' .. name .. ':' .. tostring(cmd) .. ' '\n"
                 u"  if name == 'stop' then return 1 end end\n"
                 u"function onentity(x, y) calls = calls .. 'e:' .. x .. ',' .. y .. ' '\n"
                 u"  if x == 15 then return 1 end end\n"
                 u"function onbreak(x, y, p) calls = calls .. 'b:' .. x .. ',' .. y .. ',' .. p .. ' ' end\n",
                 0, -1);
        addhook(u"trigger", u"ontrigger", 0);
        addhook(u"triggerentity", u"onentity", 0);
        addhook(u"break", u"onbreak", 0);
    }
    std::string calls() {
        lua_getglobal(lua, "calls");
        std::string s = lua_tostring(lua, -1) ? lua_tostring(lua, -1) : "";
        lua_pop(lua, 1);
        return s;
    }
    // A tile without a record counts as event 0, so recorded(x, y, 0) asks that nothing is kept
    // there. The first record found for the tile decides.
    static bool recorded(int x, int y, int event) {
        for (const auto& r : Tee::list)
            if (r->x == x && r->y == y) return r->event == event;
        return event == 0;
    }
};

TEST_F(worldTriggers, EventOnATileWithoutEntityIsSentAndRecorded) {
    auto joined = player(1, 1, 0, 0, true);
    auto bot = player(2, 2, 0, 0, false);
    auto joining = player(3, 1, 0, 0, true);
    // A connection alone is not enough: with net_mode 0 the player is still joining and gets no
    // event.
    joining->net_mode = 0;
    Tee::run(3, 300, 1, 0, 1, 0, 0);
    // The message is 31, then x and y as two bytes each with the low byte first, then the event:
    // 300 is 44 + 1 * 256.
    EXPECT_EQ(sent(joined), (std::vector<uint8_t>{31, 3, 0, 44, 1, 1}));
    EXPECT_TRUE(sent(joining).empty());
    ASSERT_EQ(Tee::list.size(), 1u);
    EXPECT_TRUE(recorded(3, 300, 1));
    // Event 0 is the state a tile has without a record, so it takes the old record away instead of
    // storing a new one.
    Tee::run(3, 300, 0, 0, 0, 0, 0);
    EXPECT_TRUE(Tee::list.empty());
}

TEST_F(worldTriggers, ClientsTakeTheEventOnly) {
    e_server = 0;
    auto e = entity(6, 2, 2);
    Tee::run(2, 2, 5, 0, 1, 0, 0);
    EXPECT_EQ(e->state, 5);
    Tee::run(4, 4, 1, 0, 1, 0, 0);
    EXPECT_TRUE(Tee::list.empty());
    e->trigger = u"x";
    entity(6, 3, 3, u"x");
    e->triggerentities(1);  // a client never fires with broadcast
    EXPECT_EQ(Te::get(3, 3)->state, 0);
}

// The sounds of events, on the server and on a client alike: an Env_Sound
// that plays once per event, heard everywhere or at its tile (out of earshot
// there), and the capture of a domination point, which a join's replay and
// an event 0 leave silent.
TEST_F(worldTriggers, EventsPlayTheirSounds) {
    auto far = entity(23, 40, 40), everywhere = entity(23, 41, 41), near = entity(23, 3, 3);
    auto point = entity(17, 5, 5);
    for (const auto& e : {far, everywhere, near}) {
        e->ints[1] = 1;
        e->strs[1] = u"0.8";
    }
    everywhere->ints[2] = 1;
    auto far_sound = loaded_sound(*far), everywhere_sound = loaded_sound(*everywhere);
    auto near_sound = loaded_sound(*near);
    // The sound is a global shared with the rest of the program, so it is kept here and put back
    // after the loop.
    const auto declared = sfx_dominate;
    auto capture = std::make_shared<CountedSound>();
    sfx_dominate = std::make_shared<TResSfx>();
    sfx_dominate->r = capture;
    // Both roles run the same events, so a cue count of 2 below means one start as server and one
    // as client.
    for (int server : {1, 0}) {
        e_server = server;
        for (const auto& e : {far, everywhere, near}) Tee::run(e->x, e->y, 1, 0, 1, 0, 0);
        Tee::run(5, 5, 2, 0, 1, 0, 0);
        Tee::run(5, 5, 2, 1, 1, 0, 0);
        Tee::run(5, 5, 0, 0, 1, 0, 0);
        // The entity holds on to the channel of its latest start, which is the one this pass has
        // just made.
        EXPECT_EQ(near->chan, near_sound->last) << server;
    }
    sfx_dominate = declared;
    EXPECT_EQ(far_sound->cues, 0);
    EXPECT_EQ(everywhere_sound->cues, 2);
    EXPECT_EQ(near_sound->cues, 2);
    EXPECT_EQ(capture->cues, 2);
    EXPECT_EQ(point->ints[0], 0);
}

TEST_F(worldTriggers, FlagFiredTwice) {
    scripts();
    auto flag = entity(15, 2, 2, u"flag", u"alarm");
    Tee::run(2, 2, 1, 0, 1, 0, 0);
    EXPECT_EQ(flag->state, 1);
    EXPECT_TRUE(recorded(2, 2, 1));
    // Event 1 on a flag toggles it, so the second one settles as 0 and removes the record. Its
    // list fires both times, whichever way the flag turns.
    Tee::run(2, 2, 1, 0, 1, 0, 0);
    EXPECT_EQ(flag->state, 0);
    EXPECT_TRUE(Tee::list.empty());
    EXPECT_EQ(calls(), "t:alarm:false t:alarm:false ");
}

TEST_F(worldTriggers, TriggerListPieces) {
    scripts();
    auto a1 = entity(6, 1, 1, u"a");
    auto b = entity(6, 2, 1, u"b");
    auto a2 = entity(6, 3, 1, u"a");
    // An entity without a name must not answer to an empty piece of a trigger list; the second
    // half, with "a,,a", would otherwise note e:4,1.
    entity(6, 4, 1, u"");
    auto src = entity(72, 5, 5, u"src", u" a , b");
    src->triggerentities(1);
    // Blanks around a piece are dropped. The trigger hook runs once for each piece, before the
    // entities of that name, which follow in the order they were added.
    EXPECT_EQ(calls(), "t:a:false e:1,1 e:3,1 t:b:false e:2,1 ");
    EXPECT_EQ(a1->state + a2->state + b->state, 3);

    scripts();
    src->trigger = u"a,,a";
    src->triggerentities(1);
    // The empty piece still reaches the trigger hook, as "t::false", but fires no entity. The name
    // a is worked through twice because it stands in the list twice.
    EXPECT_EQ(calls(), "t:a:false e:1,1 e:3,1 t::false t:a:false e:1,1 e:3,1 ");
    EXPECT_EQ(a1->state, 1);  // toggled twice more
}

TEST_F(worldTriggers, HooksCancel) {
    scripts();
    auto a = entity(6, 1, 1, u"a");
    auto src = entity(72, 5, 5, u"src", u"stop,a");
    src->triggerentities(1);
    EXPECT_EQ(a->state, 0);  // the hook stopped the whole list
    EXPECT_EQ(calls(), "t:stop:false ");

    auto joined = player(1, 1, 0, 0, true);
    auto refused = entity(6, 15, 2);
    // The sixth argument is 1 here, so onentity is asked about column 15 and refuses. A refused
    // event leaves no trace: no change of state, no message and no record.
    Tee::run(15, 2, 1, 0, 1, 1, 0);
    EXPECT_EQ(refused->state, 0);
    EXPECT_TRUE(sent(joined).empty());
    EXPECT_TRUE(Tee::list.empty());
}

TEST_F(worldTriggers, OnceFiresOncePerRound) {
    auto once = entity(95, 1, 1, u"once", u"t");
    auto target = entity(6, 2, 2, u"t");
    for (int i = 0; i < 3; ++i) Tee::run(1, 1, 1, 0, 1, 0, 0);
    EXPECT_EQ(once->state, 1);
    EXPECT_EQ(target->state, 1);
}

TEST_F(worldTriggers, DelayRestartsWhenFiredWhileWaiting) {
    auto delay = entity(94, 1, 1);
    at(1000);
    Tee::run(1, 1, 1, 0, 1, 0, 0);
    ASSERT_NE(delay->timer, nullptr);
    EXPECT_EQ(delay->timer->time, 1000);
    EXPECT_EQ(delay->state, 1);
    at(1700);
    // The second event does not add a timer. It moves the start of the running one from 1000 to
    // 1700, so the wait begins anew.
    Tee::run(1, 1, 1, 0, 1, 0, 0);
    EXPECT_EQ(delay->timer->time, 1700);
    EXPECT_EQ(Ttimer::list.size(), 1u);
}

TEST_F(worldTriggers, Conditions) {
    gmode_timing = Array<int>(5);
    do_type = Array<int>(20);
    do_type[3] = 1;
    auto target = entity(6, 0, 0, u"t");
    auto on = entity(6, 9, 9);
    on->state = 1;
    player(1, 1, 4, 4, false);
    player(2, 2, 4, 5, false);
    player(3, 3, 9, 2, false)->health = 0;
    Titem::add(-1, 5, 7, 7);
    // Objects are placed in pixels, unlike items and entities: 8 * 32 = 256 is where tile 8
    // begins, which conditions 13 and 14 look at.
    Tdo::add(-1, 3, 8 * 32, 8 * 32);
    struct Case {
        // The first number picks the condition and the rest are its operands. Shorter rows are
        // filled up with zeros, so {3, 9, 9} is tested as {3, 9, 9, 0, 0, 0}.
        std::array<int, 6> ints;
        bool fires;
    };
    // For example, condition 1 counts players in an area given by tile, width and height: 4, 4, 1,
    // 2 covers the tiles (4, 4) and (4, 5) with one player each, so asking for 2 fires and asking
    // for 3 does not. The unknown condition 99 does not fire.
    const std::vector<Case> cases = {
        {{1, 2, 4, 4, 1, 2}, true},  {{1, 3, 4, 4, 1, 2}, false}, {{2, 1, 4, 4, 1, 1}, true},
        {{3, 9, 9}, false},          {{4, 9, 9}, true},           {{3, 1, 1}, false},
        {{5, 1}, true},              {{6, 2}, false},             {{7, 0}, false},
        {{8, 1}, true},              {{9, 1000}, true},           {{10, 1000}, false},
        {{11, 1, 7, 7}, true},       {{12, 0, 7, 7}, false},      {{13, 8, 8}, true},
        {{14, 8, 8}, false},         {{99}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "condition " << c.ints[0] << " operand " << c.ints[1]);
        auto cond = entity(96, 12, 12, u"", u"t");
        for (int i = 0; i < 6; ++i) cond->ints[i] = c.ints[i];
        // The target toggles when fired, so it must start at 0 for its state to show whether the
        // condition held.
        target->state = 0;
        Tee::run(12, 12, 1, 0, 1, 0, 0);
        EXPECT_EQ(target->state, c.fires ? 1 : 0);
        // The cases share one tile, and Tee::run finds its entity by tile; the old condition has
        // to go before the next is added.
        Te::list.remove(cond);
    }
}

TEST_F(worldTriggers, RoundTimeConditions) {
    gmode_timing = Array<int>(5);
    gmode_timing[0] = 1;
    set_sv_gamemode = {0, 0};
    set_sv_roundtime = {2, 2};
    game_roundstart = Ttimer::set(0);  // the round began at 0
    auto target = entity(6, 0, 0, u"t");
    auto cond = entity(96, 12, 12, u"", u"t");
    // Two minutes less 30500 ms leave 89500 ms, which count as 90 seconds.
    at(30500);  // 90 seconds left
    struct Case {
        int condition, seconds;
        bool fires;
    };
    // Condition 9 holds while at least that many seconds are left, condition 10 while at most that
    // many are. Both include the limit itself, hence 90 fires for either.
    for (const Case& c : std::vector<Case>{{9, 90, true}, {9, 91, false}, {10, 90, true}, {10, 89, false}}) {
        SCOPED_TRACE(testing::Message() << c.condition << " " << c.seconds);
        cond->ints[0] = c.condition;
        cond->ints[1] = c.seconds;
        target->state = 0;
        Tee::run(12, 12, 1, 0, 1, 0, 0);
        EXPECT_EQ(target->state, c.fires ? 1 : 0);
    }
    // Other tests count on there being no round timer, which decides how conditions 9 and 10 come
    // out.
    game_roundstart = nullptr;
    set_sv_roundtime = {5, 5};
}

TEST_F(worldTriggers, ScriptCondition) {
    auto target = entity(6, 0, 0, u"t");
    auto cond = entity(96, 12, 12, u"", u"t");
    auto fire = [&] {
        target->state = 0;
        auto out = lines_of([] { Tee::run(12, 12, 1, 0, 1, 0, 0); });
        return std::make_pair(target->state, out);
    };
    // The checks run in order: an empty condition is reported first, then a missing script engine.
    // Map scripts being switched off comes after that and prints nothing.
    EXPECT_EQ(fire().second, std::vector<std::string>{"TRIGGER ERROR: Trigger_If @ tile 12|12 has no condition!"});
    cond->strs[0] = u"1 == 1";
    EXPECT_EQ(fire().second,
              std::vector<std::string>{"TRIGGER ERROR: Failed to check Trigger_If condition. Lua engine not initialized."});
    lua_reset();
    EXPECT_EQ(fire(), std::make_pair(0, std::vector<std::string>{}));  // map scripts are off
    set_sv_luamap = 1;
    EXPECT_EQ(fire().first, 1);
    // The text is evaluated as an expression, and nil counts as false, so the target stays at 0
    // without an error being expected.
    cond->strs[0] = u"nil";
    EXPECT_EQ(fire().first, 0);
    cond->strs[0] = u"1 ==";
    auto [state, out] = fire();
    EXPECT_EQ(state, 0);
    ASSERT_FALSE(out.empty());
    // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
    // rest of the message to Lua.
    EXPECT_EQ(out[0].rfind("LUA ERROR: ", 0), 0u);
}

TEST_F(worldTriggers, BreakableBreaksAndItsListFires) {
    scripts();
    auto joined = player(1, 1, 0, 0, true);
    auto wall = entity(25, 4, 4, u"wall", u"t");
    wall->ints[1] = 0;
    auto target = entity(6, 0, 0, u"t");
    // Rebuilds the tile modes with the wall in place. Mode 1 on its tile is what the break must
    // undo, and the next line makes sure of it.
    map_update(1, 1, 1, -1, -1, -1, -1);
    EXPECT_EQ(map_mode(4, 4), 1);
    Tee::run(4, 4, 1, 0, 1, 0, 7);
    EXPECT_EQ(Te::get(4, 4), nullptr);
    EXPECT_EQ(map_mode(4, 4), 13);
    EXPECT_EQ(target->state, 1);
    EXPECT_TRUE(recorded(4, 4, 1));
    // The break hook runs before the wall's trigger list, and it gets the 7 passed to Tee::run as
    // its player.
    EXPECT_EQ(calls(), "b:4,4,7 t:t:false e:0,0 ");
    // The wall's own event goes out before the one its list causes: first tile (4, 4), then tile
    // (0, 0).
    EXPECT_EQ(sent(joined), (std::vector<uint8_t>{31, 4, 0, 4, 0, 1, 31, 0, 0, 0, 0, 1}));
}

TEST_F(worldTriggers, ReplayedBreakIsRemovedWithoutEffects) {
    scripts();
    e_server = 0;  // a client replaying the events of the round at its join
    auto wall = entity(25, 4, 4, u"wall", u"t");
    auto target = entity(6, 0, 0, u"t");
    // With the replay mark the wall has already broken for the others, so it just disappears; its
    // break hook and its list belong to the first time.
    Tee::run(4, 4, 1, 1, 1, 0, 0);
    EXPECT_EQ(Te::get(4, 4), nullptr);
    EXPECT_EQ(target->state, 0);
    EXPECT_EQ(calls(), "");
}

TEST_F(worldTriggers, WalkGoesOnWhenAnEntityBreaksDuringIt) {
    auto wall = entity(25, 4, 4, u"x");
    auto after = entity(6, 5, 4, u"x");
    auto src = entity(72, 1, 1, u"", u"x");
    // The wall comes before the other entity and leaves Te::list while that list is being walked.
    // The walk must neither stop there nor skip the next entity.
    src->triggerentities(1);
    EXPECT_EQ(Te::get(4, 4), nullptr);
    EXPECT_EQ(after->state, 1);
}

TEST_F(worldTriggers, ChainsThatFireThemselvesStop) {
    gmode_timing = Array<int>(5);
    auto loop = entity(96, 1, 1, u"loop", u"loop");
    loop->ints[0] = 9;  // always true without a round timer
    auto a = entity(96, 2, 2, u"a", u"b,count");
    a->ints[0] = 9;
    auto b = entity(96, 3, 3, u"b", u"a,count");
    b->ints[0] = 9;
    auto flag = entity(15, 4, 4, u"flag", u"flag");
    auto count = entity(21, 5, 5, u"count");
    count->ints[1] = 3;
    count->ints[0] = 6;

    Tee::run(1, 1, 1, 0, 1, 0, 0);
    Tee::run(2, 2, 1, 0, 1, 0, 0);
    EXPECT_EQ(Titem::countAtTile(5, 5, 6), 1);  // a fired b once, and b's way back to a was cut
    Tee::run(4, 4, 1, 0, 1, 0, 0);
    EXPECT_EQ(flag->state, 0);  // toggled, then toggled back once by its own list
    // firing marks an entity whose list is being worked through. It has to be back at 0 after the
    // chain unwinds, also where a way back was cut.
    EXPECT_EQ(loop->firing + a->firing + b->firing + flag->firing, 0);
}

TEST_F(worldTriggers, LongChainsAreBounded) {
    gmode_timing = Array<int>(5);
    for (int i = 0; i < 500; ++i) {
        // Each entity gets its own tile and names the next: n17 stands on (1, 1) and fires n18.
        // The last one names n500, which no entity bears.
        auto e = entity(96, i % 16, i / 16, (u"n" + str(i)).c_str(), (u"n" + str(i + 1)).c_str());
        e->ints[0] = 9;
    }
    Tee::run(0, 0, 1, 0, 1, 0, 0);  // must return, not exhaust the stack
    SUCCEED();
}

TEST_F(worldTriggers, MapChangeAction) {
    use_map("fx_full");
    // An empty file exists but cannot be read as a map, which gives the third message below rather
    // than the first.
    folder().write("maps/damaged.map", "");
    // This file does exist, so the refusal of ../sys/evil comes from the name leading out of maps/
    // and not from a missing file.
    folder().write("sys/evil.map", "");
    set_sv_map = {u"current", u"current"};
    auto action = entity(73, 1, 1);
    action->ints[0] = 7;
    struct Case {
        const char16_t* name;
        std::string line;
    } refused[] = {{u"missing", "LOAD MAP: 'maps/missing.map' does not exist"},
                   {u"../sys/evil", "LOAD MAP: 'maps/../sys/evil.map' does not exist"},
                   {u"damaged", "LOAD MAP: 'maps/damaged.map' is no valid zentrik map file"}};
    for (const auto& c : refused) {
        action->strs[0] = c.name;
        auto out = lines_of([] { Tee::run(1, 1, 1, 0, 1, 0, 0); });
        EXPECT_EQ(out, std::vector<std::string>{c.line});
        // A refused name must leave both the configured map and the change request as they were,
        // so the running game goes on.
        EXPECT_EQ(set_sv_map[0], u"current");
        EXPECT_EQ(e_changemap, 0);
    }
    action->strs[0] = u"fx_full";
    Tee::run(1, 1, 1, 0, 1, 0, 0);
    EXPECT_EQ(e_changemap, 1);
    EXPECT_EQ(set_sv_map[0], u"fx_full");
    EXPECT_EQ(set_sv_map[1], u"fx_full");
    EXPECT_TRUE(Tee::list.empty());  // game actions are not sent or recorded
}

TEST_F(worldTriggers, KillActions) {
    auto t = player(1, 1, 0, 0, false);
    auto ct = player(2, 2, 0, 0, false);
    auto vip = player(3, 3, 0, 0, false);
    auto action = entity(73, 1, 1);
    // Action 5 kills teams 2 and 3 and spares team 1; action 6 below is its counterpart for team
    // 1.
    action->ints[0] = 5;
    Tee::run(1, 1, 1, 0, 1, 0, 0);
    EXPECT_EQ(t->health, 100);
    EXPECT_EQ(ct->health, 0);
    EXPECT_EQ(vip->health, 0);
    action->ints[0] = 6;
    Tee::run(1, 1, 1, 0, 1, 0, 0);
    EXPECT_EQ(t->health, 0);
}

TEST_F(worldTriggers, DynamicWallClosing) {
    auto joined = player(1, 1, 6, 6, true);
    auto wall = entity(71, 6, 6);
    wall->state = 1;  // open
    // With ints[2] at 1 the wall does not close on a living player. The event is dropped whole, so
    // clients and later joins never hear of a closing that did not happen.
    wall->ints[2] = 1;
    Tee::run(6, 6, 1, 0, 1, 0, 0);
    EXPECT_EQ(wall->state, 1);
    EXPECT_EQ(joined->health, 100);
    EXPECT_TRUE(sent(joined).empty());
    EXPECT_TRUE(Tee::list.empty());

    wall->ints[2] = 0;
    Tee::run(6, 6, 1, 0, 1, 0, 0);
    EXPECT_EQ(wall->state, 0);
    EXPECT_EQ(joined->health, 0);
    EXPECT_EQ(map_mode(6, 6), 1);
    EXPECT_FALSE(sent(joined).empty());
}

// The round actions end or restart the round with their codes and delays,
// and do nothing while a round end is under way.
TEST_F(worldTriggers, RoundActions) {
    lua_reset();
    lua_pcmd(u"ends = '' function onend(t, d) ends = ends .. t .. ':' .. d .. ' ' end", 0, -1);
    addhook(u"endround", u"onend", 0);
    auto joined = player(1, 1, 0, 0, true);
    auto action = entity(73, 1, 1);
    struct Case {
        int action;
        const char16_t* arg;
        int pending;
        std::string ends, text;
    } cases[] = {
        {0, u"", 0, "3:3000 ", ""},  {1, u"", 0, "1:3000 ", ""},  {2, u"", 0, "2:3000 ", ""},
        {3, u"4", 0, "5:4000 ", "Round Restart in 4 sec"},        {3, u"", 0, "5:0 5:0 ", ""},  // the notice of kind 20 reports the end too
        {0, u"", 2, "", ""},         {3, u"4", 1, "", ""},
    };
    for (const auto& c : cases) {
        lua_pcmd(u"ends = ''", 0, -1);
        game_roundend_mode_set = c.pending;
        action->ints[0] = c.action;
        action->strs[0] = c.arg;
        // Messages gather in the packet, so the text of an earlier case would otherwise be found
        // again in a later one.
        if (joined->con->lp) joined->con->lp->d.clear();
        Tee::run(1, 1, 1, 0, 1, 0, 0);
        lua_getglobal(lua, "ends");
        EXPECT_EQ(std::string(lua_tostring(lua, -1)), c.ends) << c.action << " pending " << c.pending;
        lua_pop(lua, 1);
        const auto out = sent(joined);
        std::string wide;
        // The message carries its text in two bytes per character, low byte first, so each ASCII
        // letter is followed by a zero byte.
        for (char ch : c.text) wide += {ch, '\0'};
        if (!c.text.empty()) {
            EXPECT_NE(std::string(out.begin(), out.end()).find(wide), std::string::npos) << c.action;
        }
    }
    game_roundend_mode_set = 0;
    EXPECT_TRUE(Tee::list.empty());  // game actions are not sent or recorded
}

// An explosion entity hurts who stands near it, and its event goes out as 0.
TEST_F(worldTriggers, ExplosionEntity) {
    auto joined = player(1, 1, 5, 5, true);
    // The centre of tile 5 lies at 5 * 32 + 16 = 176, so the player stands at 196, 20 pixels to
    // the right of it.
    joined->x = 5 * 32 + 16 + 20;
    joined->y = 5 * 32 + 16;
    auto blast = entity(26, 5, 5);
    blast->ints[0] = 100;
    blast->ints[1] = 50;
    Tee::run(5, 5, 1, 0, 1, 0, 0);
    EXPECT_LT(joined->health, 100);
    const auto out = sent(joined);
    const std::vector<uint8_t> event{31, 5, 0, 5, 0, 0};
    // The event is searched for instead of comparing the whole packet, because the blast also
    // hurts the receiver and other messages may stand beside it.
    EXPECT_NE(std::search(out.begin(), out.end(), event.begin(), event.end()), out.end());
    EXPECT_TRUE(Tee::list.empty());
}

// A closing wall kills the hostages in it, or, when it spares the living,
// stays open for one; a wall of mode 4 makes the players on it step again.
TEST_F(worldTriggers, DynamicWallsAndHostages) {
    auto h = Thostage::add();
    h->health = 100;
    h->tilex = h->tiley = 6;
    auto wall = entity(71, 6, 6);
    wall->state = 1;
    wall->ints[2] = 1;
    Tee::run(6, 6, 1, 0, 1, 0, 0);
    EXPECT_EQ(std::make_pair(wall->state, h->health), std::make_pair(1, 100));
    wall->ints[2] = 0;
    Tee::run(6, 6, 1, 0, 1, 0, 0);
    EXPECT_EQ(wall->state, 0);
    EXPECT_LE(h->health, 0);
    Thostage::list.clear();

    auto inside = player(1, 1, 7, 7, false);
    auto door = entity(71, 7, 7);
    // player() sets a tile but no pixel position, so the step made again works out another tile
    // than the 7, 7 given above.
    door->ints[1] = 4;
    Tee::run(7, 7, 1, 0, 1, 0, 0);
    EXPECT_EQ(door->state, 1);
    EXPECT_EQ(std::make_pair(inside->tilex, inside->tiley), std::make_pair(0, 0));  // his real tile, found again

    // A client takes the server's state and rebuilds the tiles around.
    const int floor = map_mode(9, 9);
    auto copy = entity(71, 9, 9);
    map_update(1, 1, 1, 8, 8, 10, 10);
    ASSERT_EQ(map_mode(9, 9), 1);  // closed
    e_server = 0;
    Tee::run(9, 9, 1, 0, 1, 0, 0);
    EXPECT_EQ(copy->state, 1);
    EXPECT_EQ(map_mode(9, 9), floor);
}

// What the server settles and records for the types without an action of
// their own: a domination point takes the capturing side and fires its list
// only for a capture, a message settles 0, a light toggles, an item spot
// that only an event fills places nothing where its item still lies.
TEST_F(worldTriggers, ServerEventsByType) {
    struct Case {
        int typ, event;
        int recorded;  // the tile's recorded event afterwards, 0 for none
        bool fires;
    } cases[] = {{17, 2, 2, true}, {17, 0, 0, false}, {72, 1, 0, false}, {33, 1, 1, false}, {21, 1, 1, false}};
    auto target = entity(6, 0, 0, u"t");
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.typ << " event " << c.event);
        auto e = entity(c.typ, 8, 8, u"", u"t");
        if (c.typ == 21) {
            e->ints[0] = 6;
            e->ints[1] = 3;
            // The item is already there before the event, so the count of 1 checked below shows
            // that the spot added no second one.
            Titem::add(-1, 6, 8, 8);
        }
        target->state = 0;
        Tee::run(8, 8, c.event, 0, 1, 0, 0);
        EXPECT_TRUE(recorded(8, 8, c.recorded));
        EXPECT_EQ(target->state, c.fires ? 1 : 0);
        if (c.typ == 17) {
            EXPECT_EQ(e->ints[0], c.event);
        }
        if (c.typ == 21) {
            EXPECT_EQ(Titem::countAtTile(8, 8, 6), 1);
        }
        // The cases share tile (8, 8), so entity, record and item are removed before the next one
        // looks at that tile.
        Te::list.remove(e);
        Tee::list.clear();
        Titem::freeall();
    }
}

TEST_F(worldTriggers, BuildingFiredTwice) {
    do_name = Array<String>(20);
    do_iname = Array<String>(20);
    do_type = Array<int>(20);
    do_name[4] = u"Wall II";
    do_iname[4] = u"wall";
    do_type[4] = 1;
    auto b = entity(30, 3, 3);
    // ints[0] picks the object type, here the entry 4 filled in above, and ints[1] the team of the
    // new building.
    b->ints[0] = 4;
    b->ints[1] = 2;
    Tee::run(3, 3, 1, 0, 1, 0, 0);
    ASSERT_EQ(Tdo::list.size(), 1u);
    // Tile 3 begins at pixel 3 * 32 = 96.
    EXPECT_EQ(Tdo::list.first()->x, 96);
    EXPECT_EQ(Tdo::list.first()->team, 2);
    // For this type state 0 means that the building stands and 1 that it is gone. The second event
    // therefore removes the object and turns the state to 1.
    EXPECT_EQ(b->state, 0);
    Tee::run(3, 3, 1, 0, 1, 0, 0);
    EXPECT_TRUE(Tdo::list.empty());
    EXPECT_EQ(b->state, 1);
}

// A character entity places its character on the tile's centre with its
// health and a link back to the entity; a client places nothing itself.
TEST_F(worldTriggers, CharacterEntity) {
    do_setup();
    auto npc = entity(31, 3, 4);
    npc->ints[1] = 2;
    npc->ints[2] = 777;
    Tee::run(3, 4, 1, 0, 1, 0, 0);
    ASSERT_EQ(Tdo::list.size(), 1u);
    const auto& o = *Tdo::list.first();
    EXPECT_EQ(std::make_tuple(o.typ, o.player, o.health), std::make_tuple(30, 2, 777));
    // The last two numbers are the tile of the entity, by which the character can be traced back
    // to it.
    EXPECT_EQ(o.entity, (std::array<int, 3>{1, 3, 4}));
    EXPECT_TRUE(Tee::list.empty());  // the object's own message tells the clients
    e_server = 0;
    Tee::run(3, 4, 1, 0, 1, 0, 0);
    // The one object left is the server's from the first event; the client's event added none.
    EXPECT_EQ(Tdo::list.size(), 1u);
}

TEST_F(worldTriggers, StartTriggersFireWithoutMessages) {
    auto joined = player(1, 1, 0, 0, true);
    entity(90, 1, 1, u"", u"door");
    auto door = entity(71, 2, 2, u"door");
    // Fires the list of the type 90 entity, which opens the door although no event was run on any
    // tile by hand.
    Tee::triggerstart();
    EXPECT_EQ(door->state, 1);
    EXPECT_TRUE(sent(joined).empty());
    EXPECT_TRUE(recorded(2, 2, 1));  // kept for joining clients all the same
}

}  // namespace
}  // namespace zk::worldtest
