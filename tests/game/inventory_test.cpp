// The inventory methods of the player record.
#include "game_fixture.h"

namespace zk::gametest {
namespace {

class gameInventory : public GameTest {};

TEST_F(gameInventory, SwitchingBackToAZoomWeaponResetsItsZoom) {
    auto p = player();
    auto awp = Titem::give(p->id, 35, -1, -1);
    Titem::give(p->id, 1, -1, -1);
    ASSERT_EQ(p->setweapon(35, 0), 1);
    awp->mode = 2;
    EXPECT_EQ(p->setweapon(35, 0), 1);  // the same type again keeps the zoom
    EXPECT_EQ(awp->mode, 2);
    EXPECT_EQ(p->setweapon(1, 0), 1);
    EXPECT_EQ(p->prevwpn, 35);
    EXPECT_EQ(p->setweapon(35, 0), 1);
    EXPECT_EQ(awp->mode, 0);
    EXPECT_EQ(p->prevwpn, 1);
    EXPECT_EQ(p->weapon, awp);
}

TEST_F(gameInventory, SelectingWhatIsNotOwned) {
    auto p = player();
    Titem::give(p->id, 1, -1, -1);
    p->setweapon(1, 0);
    auto held = p->weapon;
    const size_t items = Titem::list.size();
    struct Case {
        int typ, create, answer;
    } cases[] = {{30, 0, 0}, {7, 1, 0}, {0, 1, 0}, {-1, 1, 0}, {100, 1, 0}, {INT32_MAX, 1, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(p->setweapon(c.typ, c.create), c.answer) << c.typ;
        EXPECT_EQ(p->weapon, held);
        EXPECT_EQ(Titem::list.size(), items);
    }
    EXPECT_EQ(p->setweapon(30, 1), 1);
    ASSERT_TRUE(p->weapon);
    EXPECT_EQ(p->weapon->typ, 30);
    EXPECT_EQ(p->weapon->player, p->id);
    EXPECT_EQ(p->weapon->ammoin, 0);
    EXPECT_EQ(p->prevwpn, 1);
}

TEST_F(gameInventory, BestWeapon) {
    struct Case {
        int mode, team;
        std::vector<std::array<int, 3>> items;  // type, ammoin, ammo
        int infammo, want;
    } cases[] = {
        {0, 1, {{1, 12, 0}, {30, 0, 5}}, 0, 30},
        {0, 2, {{1, 12, 0}, {30, 0, 0}}, 0, 1},
        {0, 2, {{1, 0, 0}, {30, 0, 0}}, 0, 50},
        {0, 2, {{1, 0, 0}, {30, 0, 0}}, 1, 30},
        {4, 1, {{30, 0, 0}}, 0, 78},  // the zombies' Claw
        {4, 2, {}, 0, 50},
        {3, 1, {}, 0, 74},
    };
    for (const auto& c : cases) {
        Titem::freeall();
        set_sv_gamemode = {static_cast<uint8_t>(c.mode), static_cast<uint8_t>(c.mode)};
        set_sv_infammo = {static_cast<uint8_t>(c.infammo), static_cast<uint8_t>(c.infammo)};
        auto p = player(c.team);
        for (const auto& i : c.items) Titem::give(p->id, i[0], i[2], i[1]);
        p->bestweapon();
        ASSERT_TRUE(p->weapon);
        EXPECT_EQ(p->weapon->typ, c.want) << c.mode << "/" << c.team;
        EXPECT_EQ(p->getweapon(c.want), p->weapon);
        Tpl::free(p->id);
    }
}

TEST_F(gameInventory, GiveAndFreeWeapons) {
    auto p = player(), other = player();
    auto knife = p->giveweapon(50);
    EXPECT_EQ(p->giveweapon(50), knife);
    EXPECT_EQ(p->weapon, nullptr);  // giving does not put it in hand
    p->setweapon(50, 0);
    Titem::give(other->id, 50, -1, -1);
    Titem::add(-1, 50, 2, 2);
    p->freeweapons();
    EXPECT_EQ(p->weapon, nullptr);
    EXPECT_EQ(p->getweapon(50), nullptr);
    EXPECT_EQ(Titem::list.size(), 2u);  // the other player's and the ground item stay
    // The held item outlives its place in the list.
    auto o = other->getweapon(50);
    other->setweapon(50, 0);
    Titem::list.remove(o);
    ASSERT_TRUE(other->weapon);
    EXPECT_EQ(other->weapon->typ, 50);
    EXPECT_EQ(other->getweapon(50), nullptr);
}

}  // namespace
}  // namespace zk::gametest
