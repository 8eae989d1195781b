// The physics ids that the script readers of players, items and projectiles
// answer: the id of the thing's own body, 0 once its body went to another.
#include "lua/lua_fixture.h"
#include "world_fixture.h"

namespace zk::test {
namespace {

class PhysicsHandles : public LuaTest {
protected:
    void SetUp() override {
        LuaTest::SetUp();
        physics_forget_all();
        set_sv_physics = {1, 1};
        SmartPhysics::enabled = 1;
        SmartPhysics::Initialize();
    }
    void TearDown() override {
        Tpl::freeall();
        Titem::list.clear();
        Tpro::glist.clear();
        physics_forget_all();
        set_sv_physics = {0, 0};
        LuaTest::TearDown();
    }
};

TEST_F(PhysicsHandles, ScriptsReadTheBodyOfEachThing) {
    Tpl::add(1, 3);
    auto it = std::make_shared<Titem>();
    it->id = 7;
    Titem::list.add(it);
    PhysicsItem::Set(it, 100, 120);
    auto pro = Tpro::addground(4, 53, 3, 40, 50);
    PhysicsProjectile::Set(pro, 40, 50);
    EXPECT_EQ(eval("player(3, 'physicsid')"), "3");
    EXPECT_EQ(eval("item(7, 'physicsid')"), "33");
    EXPECT_EQ(eval("projectile(4, 3, 'physicsid')"), "34");
    // A switched-off body belongs to nobody, even under the old id.
    PhysicsItem::GetByID(7)->Disable();
    EXPECT_EQ(eval("item(7, 'physicsid')"), "0");
}

TEST_F(PhysicsHandles, AnImageParentNamesTheIdWhenNoThingHasIt) {
    Tpl::add(1, 3);
    run("id = image('<light>', 0, 0, 0) p = physics_platform_rectangle(100, 100, 0, 32, 32) physics_destroy(p)");
    output();
    // Slot 7 has a body but no player; 999 names nothing; the platform was
    // found and has gone.
    run("imagephysicsparent(id, 7, 0) imagephysicsparent(id, 999, 0) imagephysicsparent(id, p, 0)");
    EXPECT_EQ(output(), (std::vector<std::string>{"Physics Error: Physics Object (7) does not exist",
                                                  "Physics Error: Physics Object (999) does not exist",
                                                  "Physics Error: Physics Object (platform, 1) does not exist"}));
}

}  // namespace
}  // namespace zk::test
