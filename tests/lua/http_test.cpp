// Script HTTP requests against the test kit's HTTP server on 127.0.0.1.
#include <chrono>
#include <thread>

#include "game/game.h"
#include "lua/lua_http.h"
#include "lua_fixture.h"
#include "net/smartsocket.h"
#include "testkit/http_server.h"

namespace zk::test {
namespace {

// Every test starts with no request or socket left over and the id counter at 0, so its first
// reqhttp answers 1 and the expected texts can name ids outright.
class luaHttp : public LuaTest {
protected:
    void SetUp() override {
        LuaTest::SetUp();
        lua_http::list.clear();
        TSmartSocket::list.clear();
        lua_http::count = 0;
        // on(tag) makes a hook function that adds "tag n ok body" to got. A table body is joined
        // as {65,66,67}, so byte answers can be told from text. Both functions are globals because
        // addhook is given their names.
        run("got = {} function on(tag) return function(n, ok, body) "
            "if type(body) == 'table' then body = '{' .. table.concat(body, ',') .. '}' end "
            "got[#got + 1] = tag .. ' ' .. n .. ' ' .. ok .. ' ' .. body end end "
            "first, second = on('first'), on('second') "
            // Among equal priorities the function added last is called first.
            "addhook('httpdata', 'second') addhook('httpdata', 'first')");
        base = "'" + server.url() + "'";
    }
    void TearDown() override {
        lua_http::list.clear();
        TSmartSocket::list.clear();
        LuaTest::TearDown();
    }
    // Frame-loop turns, in the loop's order, until no request is pending.
    void settle() {
        // A request leaves the list once it is answered or has failed, so a silent server ends the
        // loop only through the request's turn limit. The sleep gives the server real time to
        // answer within those turns.
        while (!lua_http::list.empty()) {
            lua_http::UpdateAll();
            TSmartSocket::UpdateAll();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    std::string got() { return eval("table.concat(got, '; ')"); }

    testkit::HttpServer server;
    std::string base;
};

TEST_F(luaHttp, AnswersReachTheFirstFunctionAndFailuresReachEvery) {
    server.body("/hello", "hello");
    server.body("/abc", "ABC");
    server.body("/empty", "");
    EXPECT_EQ(eval("reqhttp(" + base + ", '/hello')"), "1");
    settle();
    EXPECT_EQ(got(), "first 1 1 hello");
    run("got = {}");
    // The third argument 1 asks for byte values: "ABC" reaches the hook as a table of 65, 66 and
    // 67.
    EXPECT_EQ(eval("reqhttp(" + base + ", '/abc', 1)"), "2");
    settle();
    EXPECT_EQ(got(), "first 2 1 {65,66,67}");
    run("got = {}");
    EXPECT_EQ(eval("reqhttp(" + base + ", '/empty', 1)"), "3");
    settle();
    // An empty body counts as a failure, with ok 0. A success stops at the first function, a
    // failure goes on to the second.
    EXPECT_EQ(got(), "first 3 0 ; second 3 0 ");
}

TEST_F(luaHttp, AWaitOfMoreThan600TurnsFailsAndTheTransferTimesOutLater) {
    server.hang("/never");
    run("reqhttp(" + base + ", '/never')");
    // These turns run without settle()'s sleep. 601 of them report nothing, and the 602nd
    // UpdateAll reports the failure.
    for (int turn = 1; turn <= 601; ++turn) {
        lua_http::UpdateAll();
        TSmartSocket::UpdateAll();
    }
    EXPECT_EQ(got(), "");
    lua_http::UpdateAll();
    EXPECT_EQ(got(), "first 1 0 ; second 1 0 ");
    EXPECT_TRUE(lua_http::list.empty());
    EXPECT_EQ(TSmartSocket::list.size(), 1u);  // its own limit is 900 turns
}

TEST_F(luaHttp, AScriptResetKeepsTheRequestsAndTheGameClearEmptiesThem) {
    run("reqhttp(" + base + ", '/a') reqhttp(" + base + ", '/b')");
    lua_reset();
    EXPECT_EQ(lua_http::list.size(), 2u);
    clear();
    EXPECT_TRUE(lua_http::list.empty());
    // clear() empties the list but leaves the id counter alone: after ids 1 and 2 the next request
    // is 3.
    EXPECT_EQ(eval("reqhttp(" + base + ", '/c')"), "3");
}

TEST_F(luaHttp, ARequestWithTheHookOffStillRunsAndIsDropped) {
    server.body("/hello", "hello");
    run("sethookstate('httpdata', 0)");
    run("reqhttp(" + base + ", '/hello')");
    settle();
    EXPECT_EQ(got(), "");
    // The server saw the request, so the hook state suppresses only the call into the script.
    EXPECT_EQ(server.requests().size(), 1u);
}

}  // namespace
}  // namespace zk::test
