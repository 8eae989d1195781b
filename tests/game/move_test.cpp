// Moving players: the wall walk of `Tpl::move` and the rules of the tiles
// they enter, on a drawn tile grid with joined players watching.
#include <lua.hpp>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "game_fixture.h"

#include "core/language.h"
#include "game/game.h"
#include "game/move.h"
#include "game/round.h"
#include "lua/hooks.h"
#include "lua/tile_grid.h"
#include "objects/dynobject.h"
#include "world/entity.h"

namespace zk::gametest {
namespace {

// Ten by six tiles: a wall column at x = 5 with a gap in row 1, a wall tile
// at (2, 4).
const std::vector<std::string> kGrid = {
    "..........",
    "..........",
    ".....#....",
    ".....#....",
    "..#..#....",
    ".....#....",
};

// Sets up the entity types, the small grid and a round-end timer. The timer, the dynamic objects
// and the round-end mode are global, so TearDown clears them again before the base fixture ends.
class gameMove : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        entity_types_setup();
        test::draw_grid(kGrid);
        game_roundend = Ttimer::set(0);
        game_roundend_mode_set = 0;
        set_cp_roundend = 1;
        set_sv_physics = {0, 0};
        set_sv_mapgoalscore = 1;
        set_sv_teleportreload = 5;
        lua_reset();
    }
    void TearDown() override {
        game_roundend = Ttimer::free(game_roundend);
        game_roundend_mode_set = 0;
        Tdo::freeall();
        test::clear_grid();
        GameTest::TearDown();
    }
    // A joined player standing in the middle of tile (tx, ty).
    std::shared_ptr<Tpl> at(int tx, int ty, int team = 1) {
        auto p = player(team, true);
        p->x = tx * 32.0f + 16;
        // Tile (1, 1) gives (48, 48). The tile fields are set to match, because the rules of a
        // tile run only when a move changes them.
        p->y = ty * 32.0f + 16;
        p->tilex = tx;
        p->tiley = ty;
        return p;
    }
    // An object of team 1 and owner 5 standing on tile (tx, ty).
    static TdoRef object(int typ, int tx, int ty, int mode) {
        // Objects are placed by the corner of their tile, unlike players, who stand in its middle.
        auto o = Tdo::add(-1, typ, tx * 32, ty * 32);
        o->mode = mode;
        o->team = 1;
        o->player = 5;
        return o;
    }
    // Walks p one tile to the right (no walls in the way).
    static void step_right(const std::shared_ptr<Tpl>& p) { p->move(p->x + 32, p->y, 1, 0); }
    static std::string lua_text(const char* global) {
        lua_getglobal(lua, global);
        // lua_tostring gives null for a global that is neither a string nor a number, and a
        // std::string must not be built from null.
        std::string s = lua_tostring(lua, -1) ? lua_tostring(lua, -1) : "";
        lua_pop(lua, 1);
        return s;
    }
    // The round-end notice's winner (2) and type of message 226, -1 without one.
    static int roundend_type(const Bytes& all) {
        const Bytes head{226, 1, 2};
        auto at = std::search(all.begin(), all.end(), head.begin(), head.end());
        // Bytes 4 and 5 hold the length of the text, so at least 6 bytes must follow the head's
        // start before they are read.
        if (at == all.end() || all.end() - at < 6) return -1;
        const size_t text = static_cast<size_t>(at[4] | at[5] << 8);
        // The type comes right after the text: with a length of 10 it is byte 16 of the message.
        const auto type = at + 6 + static_cast<std::ptrdiff_t>(text);
        return type < all.end() ? *type : -1;
    }
    // Whether `message` starts anywhere in the bytes.
    static bool has(const Bytes& all, const Bytes& message) {
        return std::search(all.begin(), all.end(), message.begin(), message.end()) != all.end();
    }
};

TEST_F(gameMove, WallsStopTheBoxOneUnitBack) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The box reaches 12 units from the player's middle and halts one unit before a wall. The
    // column starts at 5 * 32 = 160, which gives 147, and the tile (2, 4) starts at y = 128, which
    // gives 115. In the two-axis case x = 170 is reached along open row 0, then y stops at 64 - 13
    // = 51 above the wall in row 2.
    struct Case {
        const char* what;
        float x, y, tx, ty;
        int collide;
        float ex, ey;
    } cases[] = {
        {"a free move ends on its target", 40, 48, 100.5f, 48, 1, 100.5f, 48},
        {"the box stops before the wall column", 100, 80, 170, 80, 1, 147, 80},
        {"a short move whose probe hits the wall stays", 147, 80, 147.5f, 80, 1, 147, 80},
        {"without collide the move goes into the wall", 147, 80, 176, 80, 0, 176, 80},
        {"the box may not reach below 0", 13, 48, 11.5f, 48, 1, 12, 48},
        {"x walks first along the open row, then y with the new x", 100, 16, 170, 100, 1, 170, 51},
        {"downwards onto the wall tile stops above it", 80, 100, 80, 140, 1, 80, 115},
        {"a target that is not a number is ignored", 40, 48, nan, 48, 0, 40, 48},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = player(1);
        p->x = c.x;
        p->y = c.y;
        p->move(c.tx, c.ty, 1, c.collide);
        EXPECT_FLOAT_EQ(p->x, c.ex);
        EXPECT_FLOAT_EQ(p->y, c.ey);
        Tpl::free(p->id);
    }
}

TEST_F(gameMove, AMoveKeepsTheTileAndTheLegs) {
    auto p = at(1, 1);
    lua_pcmd(u"tiles = '' function mt(id, x, y) tiles = tiles .. x .. ',' .. y .. ';' end", 0, 0);
    addhook(u"movetile", u"mt", 0);
    // Set beforehand so that the test can see the move clear it.
    p->proc = 1;
    // Collision has to be off here, or the box would stop at x = 12. Division rounds towards zero,
    // so -10 / 32 is tile 0 and not -1.
    p->move(p->x - 58, p->y, 1, 0);  // to x = -10, still tile 0
    EXPECT_EQ(p->proc, 0);
    EXPECT_EQ(p->tilex, 0);
    EXPECT_EQ(p->feetrot, 90);
    EXPECT_EQ(p->lastmove, 6);
    EXPECT_EQ(p->movedframe, 1);
    EXPECT_EQ(p->moved_x, -58);
    p->move(p->x + 64, p->y, 1, 0);
    p->move(p->x + 1, p->y, 1, 0);  // the same tile: its rules ran once
    // Three moves give two entries: into tile 0, back to tile 1 at x = 54, and then one unit
    // further without a change of tile.
    EXPECT_EQ(lua_text("tiles"), "0,1;1,1;");
}

TEST_F(gameMove, ADeadlyTileKillsAndDoesNothingElse) {
    map_mode(2, 1) = 53;  // "Deadly - Abyss"
    auto p = at(1, 1);
    auto watcher = at(8, 0, 2);
    Titem::add(-1, 30, 2, 1);
    // Empties the watcher's messages so far, so that the kill message is the first one read below.
    sent(watcher);
    step_right(p);
    EXPECT_EQ(p->health, 0);
    const Bytes got = sent(watcher);
    ASSERT_GE(got.size(), 5u);
    EXPECT_EQ(Bytes(got.begin(), got.begin() + 5), (Bytes{19, uint8_t(p->id), 0, 0, 243}));
    // The item is still on the tile: after the death the rules that follow, such as picking up,
    // are skipped.
    EXPECT_EQ(Titem::countAtTile(2, 1, 30), 1);
}

TEST_F(gameMove, CarryingTheEnemyFlagHomeWinsUnlessTheOtherSideHoldsOne) {
    auto base = test::place_entity(15, 2, 1);
    base->ints[0] = 1;  // the CT base
    // The blocked case runs first, with the round still open. The carrier is at his own base both
    // times, so only the flag held by the T decides.
    for (bool t_carries : {true, false}) {
        SCOPED_TRACE(t_carries ? "a T carries the CT flag" : "no T carries a flag");
        auto ct = at(1, 1, 2);
        auto t = at(8, 5, 1);
        t->flag = t_carries ? 1 : 0;
        ct->flag = 1;
        ct->money = 800;
        sent(ct);
        step_right(ct);
        const Bytes got = sent(ct);
        if (t_carries) {
            // No message at all goes to the carrier, so neither money nor a notice was given.
            EXPECT_TRUE(got.empty());
            EXPECT_EQ(game_roundend_mode_set, 0);
        } else {
            EXPECT_EQ(game_roundend_mode_set, 2);
            EXPECT_EQ(roundend_type(got), 41);
            EXPECT_TRUE(has(got, {42, uint8_t(ct->id), 2, 0x08, 0x07}));  // 800 + 1000
        }
        Tpl::free(ct->id);
        Tpl::free(t->id);
        // The mode stays set after a win and has to be cleared by hand for the next round of a
        // test.
        game_roundend_mode_set = 0;
    }
}

TEST_F(gameMove, TakingTheEnemyFlagAtItsBase) {
    auto base = test::place_entity(15, 2, 1);
    base->ints[0] = 1;
    auto t = at(1, 1, 1);
    step_right(t);
    EXPECT_EQ(t->flag, 1);
    // The base remembers that its flag is away, besides the mark on the player.
    EXPECT_EQ(base->state, 1);
}

TEST_F(gameMove, ADominationPointIsTakenByEnoughPlayersOfASide) {
    // A number of players above the needed one takes the point at once. Exactly the needed number
    // is enough only when no living mate is elsewhere: one player alone succeeds with 1 needed,
    // but fails with hint 2 while a mate stands at (9, 5). An enemy nearby blocks in any event,
    // with hint 1.
    struct Case {
        const char* what;
        int needed;                 // ints[1]
        int mate_near, mate_far, enemy_near;
        bool taken;
        const char* hint;
    } cases[] = {
        {"the side's only living player takes it alone", 1, 0, 0, 0, true, ""},
        {"an enemy near stops him", 1, 0, 0, 1, false, "1"},
        {"a living mate elsewhere must come along", 1, 0, 1, 0, false, "2"},
        {"two needed and a mate far away", 2, 0, 1, 0, false, "3"},
        {"more than needed take it at once", 1, 1, 0, 0, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto point = test::place_entity(17, 2, 1);
        point->ints[1] = c.needed;
        auto p = at(1, 1, 2);
        p->money = 0;
        std::vector<std::shared_ptr<Tpl>> others;
        if (c.mate_near) others.push_back(at(1, 2, 2));
        if (c.mate_far) others.push_back(at(9, 5, 2));
        if (c.enemy_near) others.push_back(at(2, 2, 1));
        step_right(p);
        const Bytes got = sent(p);
        // ints[0] holds the owning side, 0 while nobody has the point. Money is paid only with the
        // capture.
        EXPECT_EQ(point->ints[0], c.taken ? 2 : 0);
        EXPECT_EQ(p->money, c.taken ? 300 : 0);
        if (*c.hint) {
            EXPECT_TRUE(has(got, {240, 0, 30, 1, 0, uint8_t(c.hint[0])}));
        }
        // The only point of the map is his side's: the round is won.
        EXPECT_EQ(game_roundend_mode_set, c.taken ? 2 : 0);
        game_roundend_mode_set = 0;
        for (const auto& o : others) Tpl::free(o->id);
        Tpl::free(p->id);
        Te::freeall();
    }
}

TEST_F(gameMove, TeleportEntitiesCheckTheirDestination) {
    // The grid has ten columns, so x = 12 is outside, and (5, 3) belongs to the wall column. A
    // refused teleport leaves the player at x = 80, where his step ended.
    struct Case {
        const char* what;
        int dx, dy;
        const char* line;
        float ex;
    } cases[] = {
        {"off the map", 12, 1, "Error: entity func_teleport destination is out of map bounds", 80},
        {"onto a wall", 5, 3, "Error: entity func_teleport destination is a wall/obstacle", 80},
        {"onto the floor", 8, 1, "", 8 * 32 + 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto tp = test::place_entity(70, 2, 1);
        tp->ints[0] = c.dx;
        tp->ints[1] = c.dy;
        auto p = at(1, 1);
        auto lines = printed([&] { step_right(p); });
        EXPECT_FLOAT_EQ(p->x, c.ex);
        const bool said = std::any_of(lines.begin(), lines.end(),
                                      [&](const std::string& l) { return *c.line && l.find(c.line) != std::string::npos; });
        EXPECT_EQ(said, *c.line != 0);
        // 8 * 32 + 16 = 272 is 0x0110, sent low byte first. The position message may appear only
        // when the teleport took place.
        EXPECT_EQ(has(sent(p), {15, uint8_t(p->id), 0x10, 0x01, 48, 0}), *c.line == 0);
        Tpl::free(p->id);
        Te::freeall();
    }
}

TEST_F(gameMove, TeamGatesKillWhomTheyNameUnlessExempt) {
    // The gate numbers the sides the other way round from the players: in ints[2] a 1 names the
    // CTs and a 2 the Ts, while team 1 is T and 2 is CT. A gate for the CTs also applies to the
    // VIP, team 3, unless ints[6] lets him pass.
    struct Case {
        const char* what;
        int named, team;
        int exception;  // index of ints that is 1, 0 for none
        bool killed;
    } cases[] = {
        {"a gate for everyone", 0, 1, 0, true},
        {"a CT gate and a T", 1, 1, 0, false},
        {"a CT gate and the VIP", 1, 3, 0, true},
        {"a CT gate and the VIP where VIPs pass", 1, 3, 6, false},
        {"a T gate and a bomb carrier where bombs pass", 2, 1, 4, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto gate = test::place_entity(20, 2, 0);
        gate->ints[0] = 1;  // covers (2, 0) .. (2, 2)
        gate->ints[1] = 3;
        // The gate stands at (2, 0) but the player enters (2, 1), so the covered tile is marked as
        // well.
        if (map_entity.valid(2, 1)) map_entity(2, 1) = 1;
        gate->ints[2] = c.named;
        if (c.exception) gate->ints[static_cast<size_t>(c.exception)] = 1;
        auto p = at(1, 1, c.team);
        // The bomb is carried in every case. The first and third still kill, so it protects only
        // where ints[4] allows it.
        p->bomb = 1;
        step_right(p);
        EXPECT_EQ(p->health == 0, c.killed);
        Tpl::free(p->id);
        Te::freeall();
    }
}

TEST_F(gameMove, ATeleporterWithoutExitSaysSo) {
    l[806] = u"No exit!";
    auto entrance = object(13, 2, 1, 1);
    auto p = at(1, 1);
    step_right(p);
    // Kind 1 with "@C" is shown centred: kind 2 without the mark.
    EXPECT_TRUE(has(sent(p), {240, 0, 2, 8, 0, 'N', 0, 'o', 0}));
    EXPECT_FLOAT_EQ(p->x, 80);

    object(14, 8, 4, 0);
    // Standing on the entrance does nothing by itself, so the player steps back to tile 1 and
    // enters again now that an exit exists.
    p->move(p->x - 32, p->y, 1, 0);
    step_right(p);
    EXPECT_FLOAT_EQ(p->x, 256 + 16);
    EXPECT_FLOAT_EQ(p->y, 128 + 16);
    // Using the entrance switches it from mode 1 to 0, with the reload setting at 5. The failed
    // try before did not use it up.
    EXPECT_EQ(entrance->mode, 0);  // reloading
}

TEST_F(gameMove, MinesGoOffUnderTheirVictims) {
    // An ordinary mine spares its own side, but a laser mine does not: the armed one has the
    // player's team and still goes off. Being unarmed (mode 0) is what holds the last one back.
    struct Case {
        const char* what;
        int typ, tx, mode, team;
        bool goes_off;
    } cases[] = {
        {"a mine of the other side", 20, 2, 0, 2, true},
        {"a mine of his own side", 20, 2, 0, 1, false},
        {"an armed laser mine whose beam reaches the tile", 21, 0, 1, 1, true},
        {"an unarmed laser mine", 21, 0, 0, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto mine = object(c.typ, c.tx, 1, c.mode);
        mine->team = c.team;
        mine->rot = 3;     // a beam to the right
        // From tile 0 a length of 3 covers tiles 0, 1 and 2, so the tile the player enters is the
        // last one the beam reaches.
        mine->target = 3;  // over tiles 0 to 2
        auto p = at(1, 1);
        step_right(p);
        EXPECT_EQ(Tdo::get(mine->id) == nullptr, c.goes_off);
        Tdo::freeall();
        Tpl::free(p->id);
    }
}

TEST_F(gameMove, WalkingOverItemsPicksThemUp) {
    auto p = at(1, 1);
    auto kevlar = Titem::add(-1, 57, 2, 1);
    auto medikit = Titem::add(-1, 64, 2, 1);
    // Below full health, so that the medikit has something to restore. Both items lie on one tile
    // and a single step must take them both.
    p->health = 50;
    step_right(p);
    EXPECT_EQ(p->armor, 65);
    EXPECT_EQ(p->health, 100);
    EXPECT_FALSE(Titem::get(kevlar->id));
    EXPECT_FALSE(Titem::get(medikit->id));
}

TEST_F(gameMove, ARuleThatRemovesThePlayerEndsHisMove) {
    auto p = at(1, 1);
    const int id = p->id;
    Titem::add(-1, 57, 2, 1);
    lua_pcmd(u"function mt(id) parse('kick ' .. id) end", 0, 0);
    addhook(u"movetile", u"mt", 0);
    p->move(p->x + 32, p->y, 1, 0);
    EXPECT_FALSE(Tpl::get(id));
    EXPECT_EQ(Titem::countAtTile(2, 1, 57), 1);
    // The local pointer keeps the removed record readable. A completed move would have set
    // lastmove to 6, so the 0 shows that the move broke off after the hook, as does the kevlar
    // left on its tile.
    EXPECT_EQ(p->lastmove, 0);  // nothing more happened to the freed record
}

}  // namespace
}  // namespace zk::gametest
