// Time limits of script calls around error handlers.
#include <chrono>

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
    for (const char* call : calls) {
        const auto t = std::chrono::steady_clock::now();
        run(call);
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t).count();
        EXPECT_LT(ms, 5000) << call;
        bool stopped = false;
        for (const auto& line : output())
            stopped |= line.find("script stopped after running longer than 1000 ms") != std::string::npos;
        EXPECT_TRUE(stopped) << call;
    }
    // Within the time, handlers run as ever.
    run("a, b = xpcall(function() error('boom', 0) end, function(e) return 'handled ' .. e end)");
    EXPECT_EQ(eval("tostring(a) .. ' ' .. b"), "false handled boom");
    run("c, d = xpcall(function(...) return select('#', ...) end, print)");
    EXPECT_EQ(eval("tostring(c) .. ' ' .. d"), "true 0");
}

}  // namespace
}  // namespace zk::test
