// The scripts' reader of the physics world.
#include "lua/lua_fixture.h"
#include "world_fixture.h"

namespace zk::test {
namespace {

// Runs Lua calls of physics() against a freshly built world and compares the answers as text.
// Set-up empties the world, switches both settings on and then initializes, which leaves 32 player
// bodies in place, so the first item gets id 33. Tear-down clears the items and the world and
// zeroes the settings, so that nothing of them reaches a later test.
class PhysicsScript : public LuaTest {
protected:
    void SetUp() override {
        LuaTest::SetUp();
        set_silent = 0;  // a game test before may have silenced the console
        physics_forget_all();
        set_sv_physics = {1, 1};
        SmartPhysics::enabled = 1;
        SmartPhysics::Initialize();
    }
    void TearDown() override {
        Titem::list.clear();
        physics_forget_all();
        set_sv_physics = {0, 0};
        LuaTest::TearDown();
    }
};

TEST_F(PhysicsScript, ListsLiveThingsAndReadsTheirBodies) {
    // Switched-off bodies are not listed, so with player 3 alone enabled, 'players' answers just 3
    // and 'table' answers 3 and the item's 33.
    for (int id = 1; id <= 32; ++id) PhysicsPlayer::GetByID(id)->Disable();
    PhysicsPlayer::GetByID(3)->Enable();
    auto it = std::make_shared<Titem>();
    it->id = 7;
    Titem::list.add(it);
    PhysicsItem::Set(it, 100, 120);
    PhysicsItem::GetByID(7)->body->SetLinearVelocity(Vector2(4, -2));

    const struct {
        const char* expr;
        const char* answer;
    } cases[] = {
        {"table.concat(physics(0, 'players'), ',')", "3"},
        {"table.concat(physics(0, 'items'), ',')", "33"},
        {"table.concat(physics(0, 'table'), ',')", "3,33"},
        {"#physics(0, 'objects')", "0"},
        {"physics(0, 'type')", "false"},
        {"physics(3, 'typename')", "player"},
        {"physics(33, 'type')", "2"},
        {"physics(3, 'posx')", "-96"},
        {"physics(33, 'posy')", "120"},
        {"physics(33, 'velx')", "4"},
        {"physics(33, 'mass')", "1"},
        {"physics(33, 'static')", "0"},
        {"physics(33, 'colour')", "false"},
        {"physics(34, 'type')", "false"},
    };
    for (const auto& c : cases) EXPECT_EQ(eval(c.expr), c.answer) << c.expr;
}

TEST_F(PhysicsScript, AnswersFalseWithTheErrorLineWhileTheSettingIsOff) {
    // Drops earlier output, so the comparison below sees only the line of this call.
    output();
    set_sv_physics = {0, 1};
    EXPECT_EQ(eval("physics(1, 'typename')"), "false");
    EXPECT_EQ(output(), std::vector<std::string>{"Lua Physics Error: API call without initialization"});
}

}  // namespace
}  // namespace zk::test
