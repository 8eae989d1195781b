// Items: giving, counting, using up, fading and the look-up by name.
#include "game/game_fixture.h"

#include "lua/hooks.h"

namespace zk::gametest {
namespace {

// Checks how items pass between players and the ground, using the static methods of `Titem` and
// its shared `list`. `give` either returns a carried item or takes effect at once and returns
// null, while `add` with player -1 puts an item on the ground under an id of its own. Counting,
// removing and fading work on that same list, so many checks end with its size.
class objectsItems : public GameTest {};

TEST_F(objectsItems, GivingACarriedTypeRefreshesIt) {
    auto p = player();
    auto ak = Titem::give(p->id, 30, 5, 7);
    EXPECT_EQ(ak->ammo, 5);
    EXPECT_EQ(ak->ammoin, 7);
    // Here -1 asks for the full amounts, 90 and 30. The type is already carried, so the same item
    // is filled up and the list doesn't grow.
    EXPECT_EQ(Titem::give(p->id, 30, -1, -1), ak);
    EXPECT_EQ(ak->ammo, 90);
    EXPECT_EQ(ak->ammoin, 30);
    EXPECT_EQ(Titem::list.size(), 1u);
    EXPECT_EQ(Titem::give(0, 30, -1, -1), nullptr);  // nobody
    EXPECT_EQ(Titem::give(31, 30, -1, -1)->player, 31);  // not looked up
    Titem::freeatplayer(31, 30);
    EXPECT_EQ(Titem::give(p->id, 7, -1, -1), nullptr);
    EXPECT_EQ(Titem::give(p->id, 1000, -1, -1), nullptr);
    EXPECT_EQ(Titem::list.size(), 1u);
}

// The member pointer lets one table cover different player fields. Money and health are added up
// to a limit: type 67 takes 100 to 600, and type 65 adds 20 but stops at 100. Types 79 and 84 set
// the armour to the codes 201 and 206 instead of adding. Each row gets a new player, so nothing
// carries over.
TEST_F(objectsItems, TypesThatActAtOnce) {
    struct Case {
        int typ;
        int Tpl::*field;
        int before, after;
    } cases[] = {
        {66, &Tpl::money, 15950, 16000}, {67, &Tpl::money, 100, 600},    {68, &Tpl::money, 15500, 16000},
        {57, &Tpl::armor, 10, 65},       {58, &Tpl::armor, 10, 100},     {64, &Tpl::health, 3, 100},
        {65, &Tpl::health, 90, 100},     {65, &Tpl::health, 50, 70},     {56, &Tpl::defuse, 0, 1},
        {59, &Tpl::nv, 0, 1},            {60, &Tpl::gasmask, 0, 1},      {79, &Tpl::armor, 0, 201},
        {84, &Tpl::armor, 0, 206},       {63, &Tpl::armor, 5, 5},        {71, &Tpl::flag, 0, 1},
    };
    for (const auto& c : cases) {
        auto p = player(1);
        (*p).*c.field = c.before;
        EXPECT_EQ(Titem::give(p->id, c.typ, -1, -1), nullptr);
        EXPECT_EQ((*p).*c.field, c.after) << c.typ;
        Tpl::free(p->id);
    }
    EXPECT_TRUE(Titem::list.empty());
    // The enemy's flag is carried; one's own flag pays.
    auto ct = player(2);
    Titem::give(ct->id, 70, -1, -1);
    EXPECT_EQ(ct->flag, 1);
    Titem::give(ct->id, 71, -1, -1);
    EXPECT_EQ(ct->money, 1000);
}

TEST_F(objectsItems, AmmunitionRefill) {
    auto p = player();
    auto usp = Titem::give(p->id, 1, 3, 12);
    auto ak = Titem::give(p->id, 30, 90, 30);
    // With 1 as the last argument the call only asks whether slot 2 has room, and 3 of 100 leaves
    // plenty. Slot 1 already holds its full 90, so the answer there is 0.
    EXPECT_EQ(Titem::refillammo(p->id, 2, 1), 1);
    EXPECT_EQ(usp->ammo, 3);  // only tested
    EXPECT_EQ(Titem::refillammo(p->id, 1, 0), 0);
    Titem::give(p->id, 62, -1, -1);
    EXPECT_EQ(usp->ammo, 100);
    EXPECT_EQ(ak->ammo, 90);
}

TEST_F(objectsItems, SpecialArmourIsDroppedForANewOne) {
    auto p = player(1), watcher = player(2, true);
    p->armor = 203;
    p->tilex = 4;
    p->tiley = 5;
    // The armour code is the item type plus 122: type 80 gives 202, and the worn 203 turns back
    // into type 81. The old piece lands on the wearer's tile, which is why `tilex` and `tiley` are
    // set.
    Titem::give(p->id, 80, -1, -1);
    EXPECT_EQ(p->armor, 202);
    ASSERT_EQ(Titem::list.size(), 1u);
    auto old = Titem::list.first();
    EXPECT_EQ(old->typ, 81);
    EXPECT_EQ(old->x, 4);
    EXPECT_EQ(old->dropped, 1);
    EXPECT_EQ(sent(watcher), (Bytes{33, 81, 1, 0, 4, 0, 5, 0, 0, 0, 0, 0}));
    // 100 is ordinary armour and not an item's code, so nothing is dropped; a null player is
    // accepted too.
    p->armor = 100;
    Titem::dropoldarmor(p.get());
    Titem::dropoldarmor(nullptr);
    EXPECT_EQ(Titem::list.size(), 1u);
}

TEST_F(objectsItems, UsingUpOneUnit) {
    auto p = player();
    auto satchel = Titem::give(p->id, 89, 0, 1);
    auto he = Titem::give(p->id, 51, 0, 1);
    auto flash = Titem::give(p->id, 52, 0, 2);
    p->setweapon(89, 0);
    Titem::removeone(p->id, 89);
    EXPECT_EQ(satchel->ammoin, 0);
    EXPECT_EQ(p->getweapon(89), satchel);  // an empty satchel charge stays
    EXPECT_EQ(p->weapon, satchel);
    Titem::removeone(p->id, 52);
    EXPECT_EQ(flash->ammoin, 1);
    p->setweapon(51, 0);
    // Using the last unit takes the item from the player and clears `weapon`. The reference held
    // in `he` still lets its count be read.
    Titem::removeone(p->id, 51);
    EXPECT_EQ(p->getweapon(51), nullptr);
    EXPECT_EQ(p->weapon, nullptr);
    EXPECT_EQ(he->ammoin, 0);
    Titem::removeone(p->id, 51);  // none left: nothing
    Titem::removeone(0, 52);
    EXPECT_EQ(flash->ammoin, 1);
}

TEST_F(objectsItems, CountsAndRemovals) {
    auto p = player(), q = player();
    Titem::give(p->id, 30, -1, -1);
    Titem::give(p->id, 1, -1, -1);
    Titem::give(p->id, 51, -1, -1);
    Titem::give(q->id, 1, -1, -1);
    Titem::add(-1, 1, 3, 3);
    Titem::add(-1, 30, 3, 3);
    EXPECT_EQ(Titem::countatplayer(p->id, -1), 3);
    EXPECT_EQ(Titem::countatplayer(p->id, 2), 1);
    EXPECT_EQ(Titem::countatplayer(0, -1), 0);  // ground items are nobody's
    EXPECT_EQ(Titem::counttypeatplayer(p->id, 1), 1);
    EXPECT_EQ(Titem::counttypeammoinatplayer(p->id, 1), 12);
    EXPECT_EQ(Titem::counttypeammoinatplayer(p->id, 35), 0);
    EXPECT_EQ(Titem::countAtTile(3, 3, 0), 2);
    EXPECT_EQ(Titem::countAtTile(3, 3, 30), 1);
    EXPECT_EQ(Titem::getattile(3, 3, 51), 0);
    EXPECT_EQ(Titem::droppedcount(), 2);
    EXPECT_EQ(Titem::gettype(1)->id, 1);

    q->setweapon(1, 0);
    // Removes the type from both players and from the ground, so the dropped count goes from 2 to
    // 1 and the weapon `q` was holding is cleared.
    Titem::freealltype(1);
    EXPECT_EQ(q->weapon, nullptr);
    EXPECT_EQ(Titem::counttypeatplayer(p->id, 1), 0);
    EXPECT_EQ(Titem::droppedcount(), 1);
    Titem::freeatplayer(p->id, 30);
    EXPECT_EQ(Titem::countatplayer(p->id, -1), 1);
    // Id 2 is the second ground item, of type 30. The result tells whether something was freed, so
    // the repeat gives 0.
    EXPECT_EQ(Titem::free(2), 1);
    EXPECT_EQ(Titem::free(2), 0);
    EXPECT_EQ(Titem::droppedcount(), 0);
}

TEST_F(objectsItems, GroundIdsAreReused) {
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(Titem::add(-1, 1, 0, 0)->id, i);
    // Leaves a gap at 2, which is filled before the ids go on to 5.
    Titem::freedropped(2);
    EXPECT_EQ(Titem::getnextfreeid(), 2);
    EXPECT_EQ(Titem::add(-1, 1, 0, 0)->id, 2);
    EXPECT_EQ(Titem::add(-1, 1, 0, 0)->id, 5);
    Titem::freedropped(-1);
    EXPECT_TRUE(Titem::list.empty());
}

TEST_F(objectsItems, FadingOut) {
    auto joined = player(1, true);
    lua_reset();
    lua_pcmd(u"function keep(id, typ, x, y) if typ == 30 then return 1 end end", 0, 0);
    addhook(u"itemfadeout", u"keep", 0);
    auto ak = Titem::add(-1, 30, 1, 1);
    auto usp = Titem::add(-1, 1, 1, 1);
    // The hook's 1 keeps the item: its timer is set to 10000 and nobody is told.
    Titem::fadeout(ak->id);
    EXPECT_EQ(ak->droptimer, 10000);
    EXPECT_TRUE(Titem::list.contains(ak.get()));
    EXPECT_TRUE(sent(joined).empty());
    Titem::fadeout(usp->id);
    EXPECT_FALSE(Titem::list.contains(usp.get()));
    EXPECT_EQ(sent(joined), (Bytes{0x28, 0x02, 0x00}));
    // A carried item never fades, whatever its id.
    Titem::give(joined->id, 1, -1, -1);
    Titem::fadeout(0);
    EXPECT_EQ(Titem::countatplayer(joined->id, -1), 1);
}

TEST_F(objectsItems, DroppedItemsFadeByTimeOnlyInTheRespawningModes) {
    auto joined = player(1, true);
    struct Case {
        int mode, second;  // 0: never
    } cases[] = {{0, 0}, {1, 15}, {2, 15}, {3, 15}, {4, 0}};
    for (const auto& c : cases) {
        Titem::freeall();
        set_sv_gamemode = {static_cast<uint8_t>(c.mode), static_cast<uint8_t>(c.mode)};
        auto dropped = Titem::add(-1, 1, 2, 2);
        dropped->dropped = 1;
        Titem::add(-1, 30, 2, 2);  // placed, not dropped
        int faded = 0;
        for (int s = 1; s <= 30 && !faded; ++s) {
            // Only the pass with `sec_over` set may count a second. If the other counted too, the
            // fifteenth pass would come in second 8 and the item would fade then.
            sec_over = 1;
            Titem::draw();
            sec_over = 0;
            Titem::draw();
            if (!Titem::list.contains(dropped.get())) faded = s;
        }
        EXPECT_EQ(faded, c.second) << "mode " << c.mode;
        EXPECT_EQ(Titem::list.size(), c.second ? 1u : 2u);
        sent(joined);
    }
    sec_over = 0;
}

TEST_F(objectsItems, TypeByName) {
    struct Case {
        const char16_t* text;
        int typ;
    } cases[] = {{u"ak47", 30},        {u"AK-47", 30}, {u"7", 7},         {u"Kevlar+Helm", 58},
                 {u"kevlar+helm", 58}, {u"mac10", 23}, {u"Mac 10", 23},   {u"FIVE-SEVEN", 6},
                 {u"nosuch", 0},       {u"-2", -2},    {u"Tesla Coil", 92},
                 {u"", 7}};  // an empty text names the first unused id
    // Case, hyphens and spaces make no difference, so "Mac 10" and "mac10" are both 23. A number
    // is taken as it is, even -2, and an unknown name gives 0.
    for (const auto& c : cases) EXPECT_EQ(Titem::GetTypeID(c.text), c.typ) << to_latin1(c.text);
}

}  // namespace
}  // namespace zk::gametest
