// The use key on a small floor with a hostage, a planted bomb, a delayed use
// trigger filtered to one team and supplies: what each finds, the server's
// checks of received uses, message 26 and the "use" and "usebutton" hooks.
#include <algorithm>
#include <string>
#include <vector>

#include "objects/do_fixture.h"

#include "client/gui/hud.h"
#include "game/modes.h"
#include "objects/hostage.h"

namespace zk::gametest {
namespace {

class gameUse : public DoTest {
protected:
    void SetUp() override {
        DoTest::SetUp();
        ms = 1000;
        lua_reset();
        game_bombtimer = Ttimer::set(0);
        game_bombtimer->time = 0;
        lua_pcmd(u"function onuse(id, k, v, x, y) print('use '..id..' '..k..' '..v..' '..x..' '..y) end", 0, 0);
        lua_pcmd(u"function onbutton(id, x, y) print('button '..id..' '..x..' '..y) end", 0, 0);
        addhook(u"use", u"onuse", 0);
        addhook(u"usebutton", u"onbutton", 0);
    }
    void TearDown() override {
        Thostage::list.clear();
        game_bombtimer = Ttimer::free(game_bombtimer);
        DoTest::TearDown();
    }
    // A joined player in the middle of tile (tx, ty), facing up.
    std::shared_ptr<Tpl> at(int team, int tx, int ty) {
        auto p = player(team, true);
        p->x = tx * 32.0f + 16;
        p->y = ty * 32.0f + 16;
        return p;
    }
    static ThostageRef hostage(int id, float x, float y) {
        auto h = std::make_shared<Thostage>();
        h->id = id;
        h->x = x;
        h->y = y;
        Thostage::list.add(h);
        return h;
    }
    static Bytes use_msg(int id, int kind, int value, int x, int y) {
        Bytes b{26, static_cast<uint8_t>(id), static_cast<uint8_t>(kind)};
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
        for (int v : {x, y}) {
            b.push_back(static_cast<uint8_t>(v & 0xFF));
            b.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
        }
        return b;
    }
    // The hook lines printed while the use runs.
    template <class F>
    static std::vector<std::string> hooks(F&& f) {
        auto lines = printed(f);
        std::erase_if(lines, [](const std::string& l) { return l.rfind("use ", 0) != 0 && l.rfind("button ", 0) != 0; });
        return lines;
    }
    static std::string use_line(int id, int kind, int value, int x, int y) {
        return "use " + std::to_string(id) + " " + std::to_string(kind) + " " + std::to_string(value) + " " +
               std::to_string(x) + " " + std::to_string(y);
    }
};

TEST_F(gameUse, AReceivedHostageUseNeedsACtWithin64Units) {
    struct Case {
        int team;
        float dx;
        bool accepted;
    } cases[] = {{2, 64, true}, {2, 65, false}, {1, 10, false}};
    for (const auto& c : cases) {
        auto p = at(c.team, 3, 3);
        auto h = hostage(7, p->x + c.dx, p->y);
        const auto lines = hooks([&] { game_use(p->id, 1, 7, 0, 5, 0); });
        EXPECT_EQ(lines, std::vector<std::string>{use_line(p->id, 1, 7, 0, 5)}) << c.dx;
        EXPECT_EQ(h->follow, c.accepted ? p->id : 0) << c.dx;
        EXPECT_EQ(sent(p), c.accepted ? use_msg(p->id, 1, 7, 0, 5) : Bytes{}) << c.dx;
        Thostage::list.clear();
        Tpl::free(p->id);
    }
}

TEST_F(gameUse, TheUseKeyLeadsAHostageAndStopsItAgain) {
    auto ct = at(2, 2, 2);
    auto h = hostage(4, 2 * 32 + 10, 32 + 20);  // two points ahead, on tile (2, 1)
    game_use(ct->id, 0, 0, 0, 0, 1);
    EXPECT_EQ(h->follow, ct->id);
    EXPECT_EQ(sent(ct), use_msg(ct->id, 1, 4, 0, 0));  // x: not used before
    game_use(ct->id, 0, 0, 0, 0, 1);
    EXPECT_EQ(h->follow, 0);
    EXPECT_EQ(sent(ct), use_msg(ct->id, 2, 4, 0, 0));
    // A T finds nothing there.
    auto t = at(1, 2, 2);
    EXPECT_EQ(hooks([&] { game_use(t->id, 0, 0, 0, 0, 1); }), std::vector<std::string>{use_line(t->id, 0, 0, 0, 0)});
    EXPECT_EQ(h->follow, 0);
    EXPECT_EQ(sent(t), use_msg(t->id, 0, 0, 0, 0));
}

TEST_F(gameUse, DefusingNeedsACtThatIsNotReloading) {
    Titem::add(-1, 63, 5, 5);
    game_bombtimer->time = ms;
    auto ct = at(2, 5, 5);
    ct->reload = 1;
    game_use(ct->id, 0, 0, 0, 0, 1);
    EXPECT_EQ(ct->proc, 0);
    EXPECT_EQ(sent(ct), use_msg(ct->id, 0, 0, 0, 0));
    ct->reload = 0;
    ct->defuse = 1;
    game_use(ct->id, 0, 0, 0, 0, 1);
    EXPECT_EQ(ct->proc, 3);
    EXPECT_EQ(sent(ct), use_msg(ct->id, 3, 1, 5, 5));
    // A received defuse: the bomb's tile within 64 units on both axes.
    ct->proc = 0;
    ct->defuse = 0;
    ct->x += 63;
    game_use(ct->id, 3, 1, 5, 5, 0);
    EXPECT_EQ(ct->proc, 2);
    EXPECT_EQ(sent(ct), use_msg(ct->id, 3, 0, 5, 5));
    ct->proc = 0;
    ct->x += 1;
    game_use(ct->id, 3, 0, 5, 5, 0);
    EXPECT_EQ(ct->proc, 0);
    EXPECT_TRUE(sent(ct).empty());
}

TEST_F(gameUse, AReceivedTriggerUseMustBeCloserThan45Units) {
    auto e = test_entity(93, 5, 5, {0, 0, 2, 0});
    map_entity(5, 5) = 1;
    auto ct = at(2, 5, 5);
    ct->y += 45;
    EXPECT_EQ(hooks([&] { game_use(ct->id, 100, 0, 5, 5, 0); }), std::vector<std::string>{use_line(ct->id, 100, 0, 5, 5)});
    ct->y -= 1;
    EXPECT_EQ(hooks([&] { game_use(ct->id, 100, 0, 5, 5, 0); }),
              (std::vector<std::string>{"button " + std::to_string(ct->id) + " 5 5", use_line(ct->id, 100, 0, 5, 5)}));
    // The team filter admits CTs only; kind 100 sends nothing.
    auto t = at(1, 5, 5);
    EXPECT_EQ(hooks([&] { game_use(t->id, 100, 0, 5, 5, 0); }), std::vector<std::string>{use_line(t->id, 100, 0, 5, 5)});
    EXPECT_TRUE(sent(ct).empty());
    // Tiles outside the map and unknown kinds only run the hook.
    EXPECT_EQ(hooks([&] { game_use(t->id, 100, 0, 40000, 5, 0); }).size(), 1u);
    EXPECT_EQ(hooks([&] { game_use(t->id, 0, 0, 0, 0, 0); }), std::vector<std::string>{use_line(t->id, 0, 0, 0, 0)});
    EXPECT_EQ(hooks([&] { game_use(t->id, 77, 1, 2, 3, 0); }), std::vector<std::string>{use_line(t->id, 77, 1, 2, 3)});
    EXPECT_TRUE(sent(t).empty());
    EXPECT_TRUE(e->timer == nullptr);
}

TEST_F(gameUse, ATriggerInItsDelayPassesTheSearchOnToTheOwnSupply) {
    auto p = at(1, 2, 2);
    test_entity(93, 2, 1, {0, 0, 0, 2000});
    map_entity(2, 1) = 1;
    building(9, 2, 1, 1, p->id);
    const std::string button = "button " + std::to_string(p->id) + " 2 1";
    EXPECT_EQ(hooks([&] { game_use(p->id, 0, 0, 0, 0, 1); }),
              (std::vector<std::string>{button, use_line(p->id, 100, 0, 2, 1)}));
    EXPECT_EQ(sent(p), use_msg(p->id, 100, 0, 2, 1));
    // 1.5 s later the trigger rests: the supply's menu opens on the client,
    // the server says nothing.
    ms += 1500;
    EXPECT_TRUE(hooks([&] { game_use(p->id, 0, 0, 0, 0, 1); }).empty());
    EXPECT_TRUE(sent(p).empty());
    ms += 501;
    EXPECT_EQ(hooks([&] { game_use(p->id, 0, 0, 0, 0, 1); }),
              (std::vector<std::string>{button, use_line(p->id, 100, 0, 2, 1)}));
    // The trigger's timer leaves the timer list with the trigger.
    const auto timers = Ttimer::list.size();
    Te::freeall();
    EXPECT_EQ(Ttimer::list.size(), timers - 1);
}

TEST_F(gameUse, ASupplyTakesTheModesOfItsType) {
    auto p = at(1, 3, 3);
    auto supply = building(9, 4, 3, 1, p->id);
    auto super = building(15, 2, 3, 1, p->id);
    auto others = building(15, 3, 4, 1, 0);
    struct Case {
        TdoRef o;
        int mode;
        bool accepted;
    } cases[] = {{supply, 7, false}, {supply, 6, true}, {super, 7, true}, {super, 10, false}, {others, 2, false}};
    for (const auto& c : cases) {
        const int before = c.o->mode;
        const int tx = c.o->tilex(), ty = c.o->tiley();
        EXPECT_EQ(hooks([&] { game_use(p->id, 150, c.mode, tx, ty, 0); }),
                  std::vector<std::string>{use_line(p->id, 150, c.mode, tx, ty)});
        EXPECT_EQ(c.o->mode, c.accepted ? c.mode : before) << c.o->typ << " " << c.mode;
        EXPECT_EQ(sent(p), c.accepted ? use_msg(p->id, 150, c.mode, tx, ty) : Bytes{}) << c.o->typ << " " << c.mode;
    }
    // The supply's centre must be closer than 60 units.
    p->x = 4 * 32 + 16 - 60;
    game_use(p->id, 150, 3, 4, 3, 0);
    EXPECT_EQ(supply->mode, 6);
}

// A client's use key at its own supply opens the supply's menu there and asks
// the server nothing; the choice from that menu is only asked for.
TEST_F(gameUse, AClientsOwnSupplyOpensItsMenuAndOnlyTheChoiceIsSent) {
    auto p = at(1, 3, 3);
    auto supply = building(9, 3, 2, 1, p->id);
    become_client(p);
    in_usex = in_usey = 0;
    game_use(p->id, 0, 0, 0, 0, 1);
    EXPECT_TRUE(to_server().empty());
    EXPECT_EQ(std::make_pair(in_usex, in_usey), std::make_pair(3, 2));
    game_use(p->id, 150, 3, 3, 2, 1);
    EXPECT_EQ(to_server(), (Bytes{26, 150, 3, 0, 0, 0, 3, 0, 2, 0}));
    EXPECT_EQ(supply->mode, 0);  // until the server announces it
    in_usex = in_usey = 0;
}

// A client asks its server for what its player found (a use trigger, or
// nothing) and applies the uses the server announced: a hostage led with the
// server's `used` (paying the first-use reward only when it was 0), a defuse
// by the kit flag, a supply's mode from 1 to 9.
TEST_F(gameUse, AClientAsksForWhatItFindsAndAppliesWhatItIsTold) {
    auto p = at(2, 3, 3);
    test_entity(93, 3, 2, {0, 0, 0, 0});
    map_entity(3, 2) = 1;
    auto supply = building(15, 4, 3, 2, p->id);
    become_client(p);
    to_server();
    game_use(p->id, 0, 0, 0, 0, 1);
    EXPECT_EQ(to_server(), (Bytes{26, 100, 0, 0, 0, 0, 3, 0, 2, 0}));
    p->rot = 180;  // facing down, onto the empty floor
    game_use(p->id, 0, 0, 0, 0, 1);
    EXPECT_EQ(to_server(), (Bytes{26, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    struct Case {
        int kind, value, x, y;
        bool follow;
        int money, proc, mode;
    } cases[] = {
        {1, 7, 1, 0, true, 800, 0, 0},  // led, the reward already paid
        {2, 7, 0, 0, false, 800, 0, 0},  // stopped
        {1, 7, 0, 0, true, 950, 0, 0},  // the first use pays
        {3, 0, 5, 5, false, 800, 2, 0},  {3, 1, 5, 5, false, 800, 3, 0},
        {150, 9, 4, 3, false, 800, 0, 9}, {150, 10, 4, 3, false, 800, 0, 0},
    };
    for (const auto& c : cases) {
        auto h = hostage(7, 0, 0);
        h->follow = c.kind == 2 ? p->id : 0;
        supply->mode = 0;
        p->money = 800;
        p->proc = 0;
        game_use(p->id, c.kind, c.value, c.x, c.y, 0);
        EXPECT_EQ(h->follow, c.follow ? p->id : 0) << c.kind << " " << c.value;
        EXPECT_EQ(p->money, c.money) << c.kind << " " << c.x;
        EXPECT_EQ(p->proc, c.proc) << c.kind << " " << c.value;
        EXPECT_EQ(supply->mode, c.mode) << c.kind << " " << c.value;
        Thostage::list.clear();
    }
    EXPECT_TRUE(to_server().empty());
}

}  // namespace
}  // namespace zk::gametest
