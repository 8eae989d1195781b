// Time limits of script calls around error handlers.
#include "lua_fixture.h"

namespace zk::test {
namespace {

using luaBudget = LuaTest;

TEST_F(luaBudget, AnErrorHandlerDoesNotOutliveTheCallsTime) {
    const char* calls[] = {
        "xpcall(function() while true do end end, function() while true do end end)",
        "xpcall(function() error('x') end, function() while true do end end)",
        "while true do xpcall(function() while true do end end, function(e) return e end) end",
    };
    for (const char* call : calls) expect_stopped_in_time(call);
    // Within the time, handlers run as ever.
    run("a, b = xpcall(function() error('boom', 0) end, function(e) return 'handled ' .. e end)");
    EXPECT_EQ(eval("tostring(a) .. ' ' .. b"), "false handled boom");
    run("c, d = xpcall(function(...) return select('#', ...) end, print)");
    EXPECT_EQ(eval("tostring(c) .. ' ' .. d"), "true 0");
}

}  // namespace
}  // namespace zk::test

namespace zk::test {
namespace {

// The map state's sort and rep look at the clock while they run; for honest
// maps they answer as the stock library does (the server's state has it).
TEST_F(luaBudget, TheMapStatesCheckedSortAndRepAnswerAsTheStockOnes) {
    const char* exprs[] = {
        "(function() local t = {5, 3, 9, 1, 7, 3} table.sort(t) return table.concat(t, ',') end)()",
        "(function() local t = {'b', 'a', 'c'} table.sort(t, function(a, b) return a > b end) return table.concat(t, ',') end)()",
        "(function() local t = {} for i = 1, 500 do t[i] = (i * 37) % 101 end table.sort(t) return t[1] .. t[250] .. t[500] end)()",
        "select(2, pcall(table.sort, {3, 1, 2, 5, 4}, function() return true end))",
        "select(2, pcall(table.sort, {1, 'x'}))",
        "select(2, pcall(table.sort))",
        "string.rep('ab', 3) .. '|' .. string.rep('', 5) .. '|' .. string.rep('x', 0) .. '|' .. ('y'):rep(-1)",
        "select(2, pcall(string.rep, 'x'))",
    };
    for (const char* expr : exprs) {
        const std::string stock = eval(expr);
        output();
        lua_pmapcmd(latin1(std::string("print('map: ' .. tostring(") + expr + "))"));
        auto lines = output();
        ASSERT_FALSE(lines.empty()) << expr;
        EXPECT_EQ(lines[0], "map: " + stock) << expr;
    }
}

}  // namespace
}  // namespace zk::test

namespace zk::test {
namespace {

// A compile cannot be stopped on its way: map code compiles no longer text
// than its bound in one call, by any loader; the server's scripts have none.
TEST_F(luaBudget, MapCodeCompilesTextsUpToItsBound) {
    const std::string over = "'return 1 --' .. string.rep('x', 1048576)";
    const std::string within = "'return 1 --' .. string.rep('x', 65536)";
    const std::string pieces = "(function() local n = 0 return function() n = n + 1 "
                               "if n <= 17 then return string.rep('-', 65536) end end end)()";
    const struct {
        std::string expr, map_answer;
    } cases[] = {
        {"select(2, loadstring(" + over + "))", "[string]: map scripts compile at most 1048576 bytes of text at once"},
        {"select(2, load(" + pieces + "))", "(load): map scripts compile at most 1048576 bytes of text at once"},
        {"type(loadstring(" + within + "))", "function"},
    };
    for (const auto& c : cases) {
        output();
        lua_budget_map_reset();  // each case with the whole allowance of map code
        lua_pmapcmd(latin1("print('map: ' .. tostring(" + c.expr + "))"));
        auto lines = output();
        ASSERT_FALSE(lines.empty()) << c.expr;
        EXPECT_EQ(lines[0], "map: " + c.map_answer) << c.expr;
    }
    EXPECT_EQ(eval("type(loadstring(" + over + "))"), "function");
}

}  // namespace
}  // namespace zk::test
