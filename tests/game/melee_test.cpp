// Melee strikes and their fire timer, portal shots with every reason a
// portal is not placed, and the detonation of a player's satchels.
#include <algorithm>
#include <string>

#include "objects/do_fixture.h"

#include "game/attack.h"
#include "objects/projectile.h"

namespace zk::gametest {
namespace {

// Fires melee, portal and satchel attacks from one player and reads what a second player is told,
// along with the timers and objects left behind. The shooter stands at 112, 112, the centre of
// tile 3, 3, and the watcher at tile 8, 8. The clock ms is set by hand, so a test decides when a
// fire timer has run out. Projectiles are freed before and after each test because their lists are
// static.
class gameMelee : public DoTest {
protected:
    void SetUp() override {
        DoTest::SetUp();
        Tpro::freeall();
        lua_reset();
        ms = 1000;
        shooter = player(1, true);
        shooter->x = shooter->y = 3 * 32 + 16;
        watcher = player(2, true);
        watcher->x = watcher->y = 8 * 32 + 16;
    }
    void TearDown() override {
        Tpro::freeall();
        DoTest::TearDown();
    }
    // Finds the bytes anywhere in the stream, since other messages may stand before or after them.
    static bool has(const Bytes& all, const Bytes& part) {
        return std::search(all.begin(), all.end(), part.begin(), part.end()) != all.end();
    }
    // Gives the position of the first byte with this value, wherever it stands in a message, or
    // the length if there is none.
    static size_t at(const Bytes& all, uint8_t id) { return static_cast<size_t>(std::find(all.begin(), all.end(), id) - all.begin()); }
    // Coordinates travel as 32 bits, low byte first. The cast to unsigned keeps negative ones well
    // defined: -32 becomes E0 FF FF FF.
    Bytes portal_msg(int action, int x, int y) const {
        Bytes b{50, static_cast<uint8_t>(shooter->id), static_cast<uint8_t>(action)};
        for (int v : {x, y})
            for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
        return b;
    }
    int portals(int typ) const {
        return static_cast<int>(std::count_if(Tdo::list.begin(), Tdo::list.end(), [&](const TdoRef& o) { return o->typ == typ; }));
    }
    std::shared_ptr<Tpl> shooter, watcher;
};

TEST_F(gameMelee, AStrikeWithinTheFireTimerOnlyEndsTheReload) {
    lua_pcmd(u"function onattack(id) print('attack '..id) end", 0, 0);
    addhook(u"attack", u"onattack", 0);
    Titem::give(shooter->id, 50, -1, -1);
    shooter->setweapon(50, 0);
    // A fixed value that must come back as the last byte of the strike message.
    shooter->net_random = 17;
    shooter->firetimer->reset(100);
    shooter->reload = 1;
    // The timer still has 100 ms to run, so neither the hook nor the message happens; the reload
    // is cancelled all the same.
    EXPECT_TRUE(printed([&] { game_weapon_melee(*shooter, 1, 1); }).empty());
    EXPECT_EQ(shooter->reload, 0);
    EXPECT_TRUE(sent(watcher).empty());
    ms += 100;
    EXPECT_EQ(printed([&] { game_weapon_melee(*shooter, 1, 1); }), std::vector<std::string>{"attack " + std::to_string(shooter->id)});
    EXPECT_EQ(sent(watcher), (Bytes{7, static_cast<uint8_t>(shooter->id), 17}));
    // The striker is not told of his own strike.
    EXPECT_TRUE(sent(shooter).empty());
    EXPECT_EQ(shooter->firetimer->time, ms + 8 * 39);  // the knife's delay
    EXPECT_EQ(shooter->knifeslash, 8.0f);
}

TEST_F(gameMelee, ANewPortalReplacesTheOldOneOfItsColour) {
    Titem::give(shooter->id, 88, -1, -1);
    // An x of 200 is in column 6 and the 240 of the second shot in column 7, so the tile checked
    // below tells the new portal from the old.
    game_weapon_portalgun(shooter->id, 1, 200, 112, 0);
    ASSERT_EQ(portals(22), 1);
    sent(watcher);
    game_weapon_portalgun(shooter->id, 1, 240, 112, 0);
    const Bytes out = sent(watcher);
    ASSERT_EQ(portals(22), 1);
    EXPECT_EQ(Tdo::list.first()->tilex(), 7);
    // The old portal's removal, 35, has to be announced before the new object, 49.
    EXPECT_LT(at(out, 35), at(out, 49));
    EXPECT_TRUE(has(out, portal_msg(1, 240, 112)));
    // The blue portal is the other colour: the orange one stays.
    game_weapon_portalgun(shooter->id, 2, 112, 200, 0);
    EXPECT_EQ(portals(22), 1);
    EXPECT_EQ(portals(23), 1);
}

TEST_F(gameMelee, AShotThatPlacesNoPortalStillCostsTheOldOneAndIsAnnounced) {
    Titem::give(shooter->id, 88, -1, -1);
    building(1, 5, 3);
    struct Case {
        int x, y;
    } cases[] = {
        {16, 9 * 32 + 16},       // a wall tile
        {5 * 32 + 16, 112},      // a building's tile
        {112 + 458, 112},        // beyond the box
        {112, 112 + 273},        // beyond the box
        {-32, 112},              // left of column 0
    };
    for (const auto& c : cases) {
        // Each round starts with a portal that was placed, so the failing shot has an old one to
        // remove.
        game_weapon_portalgun(shooter->id, 2, 200, 200, 0);
        ASSERT_EQ(portals(23), 1);
        const int old = Tdo::list.last()->id;
        sent(watcher);
        game_weapon_portalgun(shooter->id, 2, c.x, c.y, 0);
        EXPECT_EQ(portals(23), 0) << c.x << " " << c.y;
        const Bytes out = sent(watcher);
        EXPECT_TRUE(has(out, {35, static_cast<uint8_t>(old), 0})) << c.x;
        EXPECT_TRUE(has(out, portal_msg(2, c.x, c.y))) << c.x;
    }
    // Just left of the map's edge is still column 0.
    game_weapon_portalgun(shooter->id, 2, -10, 112, 0);
    ASSERT_EQ(portals(23), 1);
    EXPECT_EQ(Tdo::list.last()->tilex(), 0);
    // Without a portal gun nothing happens.
    Titem::freeatplayer(shooter->id, 88);
    sent(watcher);
    game_weapon_portalgun(shooter->id, 2, 200, 200, 0);
    EXPECT_TRUE(sent(watcher).empty());
}

TEST_F(gameMelee, ADetonationEndsOnlyTheSendersSatchelsEvenWhenHeIsDead) {
    const Bytes alone{56, static_cast<uint8_t>(shooter->id), 89};
    // With no satchel on the ground the detonation is announced all the same.
    game_weapon_impulse(shooter->id, 89, 1);
    EXPECT_EQ(sent(watcher), alone);
    Tpro::addground(-1, 89, shooter->id, 64, 64);
    Tpro::addground(-1, 89, watcher->id, 288, 288);
    shooter->health = 0;
    game_weapon_impulse(shooter->id, 89, 1);
    ASSERT_EQ(Tpro::glist.size(), 1u);
    EXPECT_EQ((*Tpro::glist.begin())->player, watcher->id);
    const Bytes out = sent(watcher);
    // Compared from the end, because the explosion's own messages may come before the
    // announcement.
    EXPECT_TRUE(std::equal(alone.rbegin(), alone.rend(), out.rbegin()));
}

}  // namespace
}  // namespace zk::gametest
