// Sprays and the flashlight: the spray rest, where a received spray lands,
// its colour, the zombies' healing blood, and message 57 with the setting.
#include <algorithm>
#include <string>
#include <vector>

#include "game_fixture.h"

#include "game/game.h"
#include "game/modes.h"
#include "world/particles.h"

namespace zk::gametest {
namespace {

// Checks game_spray and game_flashlight on a server and on a client, mostly by comparing the exact
// bytes sent. For a spray, 1 as the last argument means the player's own spray, placed by his
// position and spraycol, and 0 a received one that brings its own place and colour. On a client, 1
// sends a request to the server, and for the flashlight 0 applies the server's answer. Lua is
// reset before each test so that hooks of an earlier one do not run, and the flashlight setting, a
// global, is put back afterwards.
class gameSpray : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        lua_reset();
        set_sv_flashlight = {1, 1};
    }
    void TearDown() override {
        set_sv_flashlight = {1, 1};
        GameTest::TearDown();
    }
    std::shared_ptr<Tpl> at(int team, float x, float y) {
        auto p = player(team, true);
        p->x = x;
        p->y = y;
        return p;
    }
    // Builds the message as the server sends it, low byte first: x 300 is 0x012C and becomes 44,
    // 1. The high byte of the id is fixed at 0, so this holds for ids up to 255.
    static Bytes spray_msg(int id, int x, int y, int colour) {
        return {28, static_cast<uint8_t>(id), 0, static_cast<uint8_t>(x & 0xFF), static_cast<uint8_t>(x >> 8),
                static_cast<uint8_t>(y & 0xFF), static_cast<uint8_t>(y >> 8), static_cast<uint8_t>(colour)};
    }
};

TEST_F(gameSpray, ASprayRestsTwentySeconds) {
    auto p = at(1, 100, 150);
    p->spraycol = 4;
    game_spray(p->id, 0, 0, 0, 1);
    // This call falls into the rest started by the first, so one message is expected, not two. It
    // names the corner of his tile: 100 / 32 is 3 and 3 * 32 is 96, and 150 gives 128 in the same
    // way.
    game_spray(p->id, 0, 0, 0, 1);
    EXPECT_EQ(sent(p), spray_msg(p->id, 96, 128, 4));
    EXPECT_EQ(p->spraytimer, 20);
    p->spraytimer = 0;
    game_spray(p->id, 0, 0, 0, 1);
    // Eight bytes are one spray message, so a timer of 0 is enough to let him spray again.
    EXPECT_EQ(sent(p).size(), 8u);
}

TEST_F(gameSpray, TheSprayHookCannotCancelTheSprayButALeaverSpraysNothing) {
    // The hook reads the global cmd, which each case sets anew, and runs that console command
    // against the sprayer.
    lua_pcmd(u"function onspray(id) parse(cmd .. ' ' .. id) end", 0, 0);
    addhook(u"spray", u"onspray", 0);
    struct Case {
        const char16_t* cmd;
        bool sprayed;
    } cases[] = {{u"killplayer", true}, {u"makespec", true}, {u"kick", false}};
    for (const auto& c : cases) {
        lua_pcmd(u"cmd = '" + String(c.cmd) + u"'", 0, 0);
        auto p = at(1, 100, 150);
        auto other = at(2, 300, 300);
        p->spraycol = 4;
        // Copied before the call, because the kick removes him while game_spray is still running.
        const int id = p->id;
        game_spray(id, 0, 0, 0, 1);
        Bytes out = sent(other);
        const Bytes spray = spray_msg(id, 96, 128, 4);
        // The spray is searched for instead of comparing all bytes, since the commands may send
        // messages of their own.
        const bool found = std::search(out.begin(), out.end(), spray.begin(), spray.end()) != out.end();
        EXPECT_EQ(found, c.sprayed) << to_utf8(c.cmd);
        if (c.sprayed) {
            EXPECT_EQ(p->spraytimer, 20) << to_utf8(c.cmd);
        }
        Tpl::freeall();
    }
}

TEST_F(gameSpray, AReceivedSprayStaysNearTheSprayerWithItsColourClamped) {
    struct Case {
        int x, y, colour;
        Bytes expected;
    } cases[] = {
        {164, 86, 2, {}},    // 64 units on both axes: kept
        {200, 150, 9, {}},   // 100 units away: his tile's corner
        {100, 150, -3, {}},  // a colour below the table
    };
    // 164 - 100 and 150 - 86 are both 64, which is still kept, while 200 - 100 = 100 is too far.
    // Colour 9 is cut to 7 and -3 is raised to 0.
    cases[0].expected = spray_msg(0, 164, 86, 2);
    cases[1].expected = spray_msg(0, 96, 128, 7);
    cases[2].expected = spray_msg(0, 100, 150, 0);
    for (auto& c : cases) {
        auto p = at(2, 100, 150);
        // The id is known once the player exists, so it is filled in here, right behind the
        // message number.
        c.expected[1] = static_cast<uint8_t>(p->id);
        game_spray(p->id, c.x, c.y, c.colour, 0);
        EXPECT_EQ(sent(p), c.expected) << c.x;
        Tpl::free(p->id);
    }
}

TEST_F(gameSpray, AZombieSpraysBloodThatHealsCloseZombies) {
    set_sv_gamemode = {4, 4};
    auto z = at(1, 300, 300);
    // 74 units away is healed and 75 is not, so this pair marks the edge of the range. The
    // survivor stands closer, at 10 units, but is on team 2.
    auto near = at(1, 300 + 74, 300);
    auto far = at(1, 300, 300 + 75);
    auto survivor = at(2, 310, 300);
    for (const auto& p : {z, near, far, survivor}) p->health = 50;
    z->spraycol = 9;
    game_spray(z->id, 0, 0, 0, 1);
    // The sprayer gains 20 and another zombie in reach 10; his rest is 10, half that of an
    // ordinary spray.
    EXPECT_EQ(z->health, 70);
    EXPECT_EQ(near->health, 60);
    EXPECT_EQ(far->health, 50);
    EXPECT_EQ(survivor->health, 50);
    EXPECT_EQ(z->spraytimer, 10);
    const Bytes out = sent(survivor);
    // The health changes, then the spray at his own position, colour unclamped.
    const Bytes healed{42, static_cast<uint8_t>(z->id), 0, 70, 0, 42, static_cast<uint8_t>(near->id), 0, 60, 0};
    Bytes expected = healed;
    // 300 goes out as it is, not as the corner of his tile, which would be 9 * 32 = 288.
    const Bytes spray = spray_msg(z->id, 300, 300, 9);
    expected.insert(expected.end(), spray.begin(), spray.end());
    EXPECT_EQ(out, expected);
}

TEST_F(gameSpray, AZombiesSprayShowsBloodWhereGoreIsShown) {
    // The last particle made is the server's scratch particle.
    set_sv_gamemode = {4, 4};
    // Gore 0 has to come first: the loop resets typ but not x, so after the other case x would no
    // longer be 0.
    for (uint8_t gore : {0, 2}) {
        set_gore = gore;
        Tp::dediInstance->typ = 0;
        // The counter is static and keeps its value between cases, so its growth is checked, not
        // its value.
        const int sprays = Tp::sprayblood_count;
        auto z = at(1, 300, 300);
        game_spray(z->id, 0, 0, 0, 1);
        EXPECT_EQ(Tp::sprayblood_count > sprays, gore != 0) << int(gore);
        EXPECT_EQ(Tp::dediInstance->typ, gore ? 10 : 0) << int(gore);
        EXPECT_EQ(Tp::dediInstance->x, gore ? 300 : 0) << int(gore);
        Tpl::freeall();
    }
    set_gore = 0;
}

TEST_F(gameSpray, TheFlashlightIsAnnouncedEvenUnchangedAndNeverWhenOff) {
    lua_pcmd(u"function onlight(id, s) print('light '..id..' '..s) end", 0, 0);
    addhook(u"flashlight", u"onlight", 0);
    auto p = at(1, 50, 50);
    auto other = at(2, 80, 50);
    const Bytes on{57, static_cast<uint8_t>(p->id), 1};
    EXPECT_EQ(printed([&] { game_flashlight(p->id, 1, 0); }), std::vector<std::string>{"light " + std::to_string(p->id) + " 1"});
    EXPECT_EQ(p->flashlight, 1);
    game_flashlight(p->id, 1, 0);
    // The light was already on at the second call, yet the other player gets the same three bytes
    // again.
    Bytes twice = on;
    twice.insert(twice.end(), on.begin(), on.end());
    EXPECT_EQ(sent(other), twice);
    set_sv_flashlight = {0, 0};
    // With the setting off, even switching the light off is refused: it stays 1 and nothing is
    // sent.
    game_flashlight(p->id, 0, 0);
    EXPECT_EQ(p->flashlight, 1);
    EXPECT_TRUE(sent(other).empty());
    // Zombies have no flashlight.
    set_sv_flashlight = {1, 1};
    set_sv_gamemode = {4, 4};
    game_flashlight(p->id, 0, 0);
    EXPECT_TRUE(sent(other).empty());
}

// A client asks for its own spray and flashlight; the light changes only
// when the server announces it.
TEST_F(gameSpray, AClientAsksAndWaitsForTheServer) {
    auto me = at(1, 100, 150);
    me->spraycol = 5;
    become_client(me);
    // Empties what is already queued for the server, so that the next read holds the spray alone.
    to_server();
    game_spray(me->id, 0, 0, 0, 1);
    // A client's request carries no player id, so it is seven bytes long where the server's
    // message has eight.
    EXPECT_EQ(to_server(), (Bytes{28, 0, 96, 0, 128, 0, 5}));
    EXPECT_EQ(me->spraytimer, 20);
    // The request leaves his own light at 0. The later call with 0 plays the server's
    // announcement: it sets the light and sends nothing back.
    game_flashlight(me->id, 1, 1);
    EXPECT_EQ(to_server(), (Bytes{57, 1}));
    EXPECT_EQ(me->flashlight, 0);
    game_flashlight(me->id, 1, 0);
    EXPECT_EQ(me->flashlight, 1);
    EXPECT_TRUE(to_server().empty());
}

}  // namespace
}  // namespace zk::gametest
