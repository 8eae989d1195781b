// Scripts on a hosted server fetch documents from the test kit's HTTP server
// while the game goes on.
#include <gtest/gtest.h>

#include <algorithm>

#include "testkit/http_server.h"
#include "testkit/server_process.h"

using zk::testkit::HttpServer;
using zk::testkit::ServerProcess;
using zk::testkit::WorkFolder;

namespace {

// Runs Lua scripts in the real server against a local web server and judges them by the lines the
// server prints. A script asks with reqhttp, gets the request's number back at once, and later
// receives that number, a success flag and the body through the httpdata hook. The tests wait for
// a marker line and then search the collected output, so a line's position stands for its time.
const char* kStarted = "----- Server started -----";

// Only whole lines match; an absent line gives -1, which the tests use to show that something was
// not printed.
int index_of(const std::vector<std::string>& lines, const std::string& text) {
    auto it = std::find(lines.begin(), lines.end(), text);
    return it == lines.end() ? -1 : static_cast<int>(it - lines.begin());
}

void start(ServerProcess& p, const WorkFolder& dir) {
    p.start(dir.path(), {"-offline", "-map", "zk_outpost", "-port", std::to_string(zk::testkit::free_udp_port())});
}

}  // namespace

TEST(HttpScript, AnswersFailuresAndNumbersThatGoOnAfterAMapChange) {
    HttpServer web;
    web.body("/hello", "hello");
    web.body("/abc", "ABC");
    web.body("/empty", "");
    const std::string closed = "http://127.0.0.1:" + std::to_string(HttpServer::closed_port());
    WorkFolder dir(true);
    // Answers are counted, so requests 1 and 2 may finish in either order before request 3 goes to
    // the closed port; its failure sends 4, whose failure changes the map. The script then loads
    // again, gets number 5, prints it and returns before adding hooks. Had the numbering begun
    // again, n would be 1 and the line awaited below would not come.
    dir.write("sys/lua/autorun/http.lua",
              "base = '" + web.url() + "'\n"
              "local n = reqhttp(base, '/hello')\n"
              "if n ~= 1 then print('after map change ' .. n) return end\n"
              "print('numbers ' .. n .. ' ' .. reqhttp(base, '/abc', 1))\n"
              "answers = 0\n"
              "function show(tag, n, ok, body)\n"
              "  if type(body) == 'table' then body = '{' .. table.concat(body, ',') .. '}' end\n"
              "  print(tag .. ' ' .. n .. ' ' .. ok .. ' [' .. body .. ']')\n"
              "end\n"
              "function second(n, ok, body) show('second', n, ok, body) end\n"
              "function first(n, ok, body)\n"
              "  show('first', n, ok, body)\n"
              "  answers = answers + 1\n"
              "  if answers == 2 then reqhttp('" + closed + "', '/') end\n"
              "  if answers == 3 then reqhttp(base, '/empty') end\n"
              "  if answers == 4 then parse('map zk_outpost') end\n"
              "end\n"
              "addhook('httpdata', 'second')\n"
              "addhook('httpdata', 'first')\n");
    ServerProcess p;
    start(p, dir);
    ASSERT_TRUE(p.wait_for(kStarted));
    ASSERT_TRUE(p.wait_for("after map change 5", std::chrono::seconds(30)));
    const auto& lines = p.lines();
    EXPECT_GE(index_of(lines, "numbers 1 2"), 0);
    EXPECT_GE(index_of(lines, "first 1 1 [hello]"), 0);
    EXPECT_GE(index_of(lines, "first 2 1 [{65,66,67}]"), 0);
    // second is added before first, yet a successful answer reaches only first; the failed
    // requests 3 and 4 reach both.
    EXPECT_EQ(index_of(lines, "second 1 1 [hello]"), -1);
    EXPECT_EQ(index_of(lines, "second 2 1 [{65,66,67}]"), -1);
    EXPECT_GE(index_of(lines, "first 3 0 []"), 0);
    EXPECT_GE(index_of(lines, "second 3 0 []"), 0);
    int empty = index_of(lines, "TSocket: '" + web.url() + "' Result is empty");
    // Without this check a missing line, at -1, would let the order test below pass.
    EXPECT_GE(empty, 0);
    EXPECT_GT(index_of(lines, "first 4 0 []"), empty);
    EXPECT_GE(index_of(lines, "second 4 0 []"), 0);
}

TEST(HttpScript, ARequestThatNeverAnswersFailsWhileFramesGoOn) {
    HttpServer web;
    web.hang("/never");
    WorkFolder dir(true);
    dir.write("sys/lua/autorun/http.lua",
              "function got(n, ok, body) print('got ' .. n .. ' ' .. ok .. ' [' .. body .. ']') end\n"
              "addhook('httpdata', 'got')\n"
              "reqhttp('" + web.url() + "', '/never')\n"
              "function tick() print('tick') end\n"
              "timer(500, 'tick', '', 0)\n");
    ServerProcess p;
    start(p, dir);
    ASSERT_TRUE(p.wait_for(kStarted));
    ASSERT_TRUE(p.wait_for("got 1 0 []", std::chrono::seconds(60)));
    int reported = static_cast<int>(p.lines().size()) - 1;
    const std::string timeout = "TSocket: '" + web.url() + "' Time Out (stage: 1)";
    ASSERT_TRUE(p.wait_for(timeout, std::chrono::seconds(60)));
    int timed_out = static_cast<int>(p.lines().size()) - 1;
    ASSERT_TRUE(p.wait_for("tick"));
    const auto& lines = p.lines();
    // The script timer kept printing while the request waited.
    EXPECT_GE(std::count(lines.begin(), lines.begin() + reported, "tick"), 2);
    // A tick between the two lines shows that the script hears of the failure before the socket's
    // own time-out is printed.
    EXPECT_GE(std::count(lines.begin() + reported, lines.begin() + timed_out, "tick"), 1);
    EXPECT_TRUE(p.running());
}
