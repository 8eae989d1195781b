#include "lua_fixture.h"
#include "tile_grid.h"

namespace zk::test {
namespace {

class ScriptWorld : public LuaTest {
protected:
    void TearDown() override {
        clear_grid();
        LuaTest::TearDown();
    }

    // A path as "x,y,cost" items joined by blanks.
    std::string path(const std::string& call) {
        run("local p = " + call +
            " local t = {} for i, n in ipairs(p) do t[i] = n.x .. ',' .. n.y .. ',' .. n.cost end"
            " result = table.concat(t, ' ')");
        return eval("result");
    }
};

TEST_F(ScriptWorld, FindpathListsTheNodesFromStartToGoalWithTheirNumbers) {
    draw_grid({"...", ".#.", "..."});
    EXPECT_EQ(path("findpath(0, 0, 2, 2)"), "0,0,5 1,0,4 2,0,3 2,1,2 2,2,1");
    EXPECT_EQ(path("findpath(0, 0, 0, 0)"), "0,0,1");
    EXPECT_EQ(path("findpath(1, 1, 1, 1)"), "");
    EXPECT_EQ(path("findpath(0, 0, 1, 1)"), "");
    EXPECT_EQ(path("findpath(0, 0, 5, 5, 3)"), "");
    EXPECT_EQ(eval("try(function() findpath(0, 0, 2) end)"),
              "bad argument #4 to 'findpath' (number expected, got no value)");
}

}  // namespace
}  // namespace zk::test
