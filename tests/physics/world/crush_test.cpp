// A living player whose body ends up inside a wall tile dies on the server.
#include <lua.hpp>

#include "game/game_fixture.h"
#include "world_fixture.h"

namespace zk::test {
namespace {

// Sets up a map of 4 by 3 tiles of 32 pixels with physics on, and a Lua hook that notes the id of
// whoever dies. The wall is centred on (48, 48) and the obstacle on (80, 48).
class PhysicsCrush : public gametest::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        physics_forget_all();
        set_sv_physics = {1, 1};
        SmartPhysics::enabled = 1;
        SmartPhysics::Initialize();
        draw_grid({"....", ".#o.", "...."});
        lua_reset();
        // Must follow the reset, which would drop the hook. Each death appends an id and a space,
        // so a double call would show.
        lua_pcmd(u"dead = '' function ondie(id) dead = dead .. id .. ' ' end addhook('die', 'ondie')");
    }
    void TearDown() override {
        physics_forget_all();
        clear_grid();
        set_sv_physics = {0, 0};
        GameTest::TearDown();
    }
    static std::string dead() {
        lua_getglobal(lua, "dead");
        std::string s = lua_tostring(lua, -1) ? lua_tostring(lua, -1) : "?";
        // The text is copied before the pop, since Lua may free the string once it leaves the
        // stack.
        lua_pop(lua, 1);
        return s;
    }
    // A living player whose body stands at the pixel.
    std::shared_ptr<Tpl> placed(int x, int y) {
        auto p = player(1);
        p->x = static_cast<float>(x);
        p->y = static_cast<float>(y);
        // The body is placed as well as the player, because the crush check goes by the body.
        PhysicsPlayer::SetPosition(p->id, x, y);
        return p;
    }
};

TEST_F(PhysicsCrush, APlayerOnAWallTileCentreDiesAndOneOnAnObstacleDoesNot) {
    auto walled = placed(48, 48);
    auto blocked = placed(80, 48);
    auto free = placed(112, 80);
    PhysicsPlayer::UpdateAll();
    EXPECT_EQ(walled->health, 0);
    EXPECT_EQ(blocked->health, 100);
    EXPECT_EQ(free->health, 100);
    EXPECT_EQ(dead(), std::to_string(walled->id) + " ");
    // The dead player's body is parked at the next pass.
    PhysicsPlayer::UpdateAll();
    // Death and parking are two steps: the first pass takes the health, and the second marks the
    // body destroyed and stops its collisions.
    EXPECT_EQ(PhysicsPlayer::GetByID(walled->id)->physId->destroyed, 1);
    EXPECT_FALSE(PhysicsPlayer::GetByID(walled->id)->geom->GetCollisionEnabled());
}

TEST_F(PhysicsCrush, APlayerInsideASolidObjectDiesAndOneInsideAPassableObjectDoesNot) {
    PhysicsObject::SetServer(112, 80, 0, PhysicsShape::Rectangle(20, 20), 0, 0);
    PhysicsObject::SetServer(80, 80, 0, PhysicsShape::Rectangle(20, 20), 0, 0)->property = 1;
    // The object reaches from 102 to 122 and from 70 to 90, so (115, 78) is inside but off its
    // centre. Both objects lie on open tiles, so no wall can be the cause.
    auto inside = placed(115, 78);
    auto passing = placed(80, 80);
    PhysicsPlayer::UpdateAll();
    EXPECT_EQ(inside->health, 0);
    EXPECT_EQ(passing->health, 100);
}

TEST_F(PhysicsCrush, AClientKillsNobody) {
    e_server = 0;
    // The same spot kills on the server, so only the server flag makes the difference.
    auto walled = placed(48, 48);
    PhysicsPlayer::UpdateAll();
    EXPECT_EQ(walled->health, 100);
    EXPECT_EQ(dead(), "");
}

TEST_F(PhysicsCrush, AKillHookThatRemovesTheNextPlayerEndsNoPass) {
    auto walled = placed(48, 48);
    auto next = placed(112, 80);
    // Added beside the first hook, this one removes a player while UpdateAll is still going
    // through them.
    lua_pcmd(u"function ondie2(id) parse('kick " + str(next->id) + u"') end addhook('die', 'ondie2')");
    PhysicsPlayer::UpdateAll();
    EXPECT_EQ(walled->health, 0);
    EXPECT_EQ(Tpl::get(next->id), nullptr);
    // The physics record outlives the kicked player, and the same pass already parks its body.
    EXPECT_EQ(PhysicsPlayer::GetByID(next->id)->physId->destroyed, 1);
}

}  // namespace
}  // namespace zk::test
