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
