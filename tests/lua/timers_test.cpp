/*
 * Creates timers from Lua, moves the clock by hand and checks which functions ran and in what
 * order. The Lua functions f and g, the second also reachable as t.g, add their letter and
 * parameter to the table calls, which the tests read back as one text. Timers run when a test
 * calls frame, which sets ms and then walks the timer list.
 */
#include "lua_fixture.h"

namespace zk::test {
namespace {

class luaTimers : public LuaTest {
protected:
    // One frame at `at` ms: the frame clock runs the timers.
    void frame(int32_t at) {
        // The clock is set before the walk because whether a timer is due is judged against ms.
        ms = at;
        if (Tluatimer::count > 0) Tluatimer::update();
    }
    std::string calls() { return eval("table.concat(calls, ',')"); }

    void SetUp() override {
        LuaTest::SetUp();
        run("calls = {} function f(p) calls[#calls + 1] = 'f' .. p end function g(p) calls[#calls + 1] = 'g' .. p end "
            "t = {g = g}");
    }
};

TEST_F(luaTimers, AOneShotTimerCallsOnceWithAnEmptyTextAndIsGone) {
    // Without a parameter f must still get a text: joining nil with .. would be a Lua error.
    run("timer(1000, 'f')");
    EXPECT_EQ(Tluatimer::count, 1);
    frame(999);
    EXPECT_EQ(calls(), "");
    frame(1000);
    EXPECT_EQ(calls(), "f");
    EXPECT_EQ(Tluatimer::count, 0);
    frame(5000);
    EXPECT_EQ(calls(), "f");
}

TEST_F(luaTimers, AnEndlessTimerFiresEveryIntervalUntilFreed) {
    run("timer(500, 'f', 'x', 0)");
    // Fires at 500, not at 700, then at 1000 and at 1600. Had the interval counted from fixed
    // marks, the third call would have been due at 1500.
    for (int32_t t : {500, 700, 1000, 1600}) frame(t);
    EXPECT_EQ(calls(), "fx,fx,fx");  // intervals count from the frame that fired
    run("freetimer('f', 'x')");
    frame(5000);
    EXPECT_EQ(calls(), "fx,fx,fx");
    EXPECT_EQ(Tluatimer::count, 0);
}

TEST_F(luaTimers, ADottedNameWithACountRunsThatOften) {
    run("timer(10, 't.g', 'p', 3)");
    // Ten frames pass, but the count of 3 is used up at 30 and the timer is gone.
    for (int32_t t = 10; t <= 100; t += 10) frame(t);
    EXPECT_EQ(calls(), "gp,gp,gp");
    EXPECT_EQ(Tluatimer::count, 0);
}

// Numbers beyond the 32-bit range are clamped, not wrapped: a huge time is
// the longest time and a huge count the largest count (neither "at once" nor
// "without end"); infinities and NaN count as 0.
TEST_F(luaTimers, HugeNumbersAreClampedToTheIntegerRange) {
    struct Case {
        const char* args;
        int32_t time, count;
    } cases[] = {{"1e300, 'f'", INT32_MAX, 1},
                 {"-1e300, 'f'", INT32_MIN, 1},
                 {"10, 'f', '', 1e300", 10, INT32_MAX},
                 {"10, 'f', '', 2^32 + 5", 10, INT32_MAX},
                 {"7.9, 'f', '', -2.5", 7, -2}};
    for (const auto& c : cases) {
        run(std::string("freetimer() timer(") + c.args + ")");
        // Stops the test here if there is no timer, as the next line reads the first element.
        ASSERT_EQ(Tluatimer::list.size(), 1u) << c.args;
        const auto& t = *Tluatimer::list.begin();
        EXPECT_EQ(t->time, c.time) << c.args;
        EXPECT_EQ(t->c, c.count) << c.args;
    }
    // No whole number is infinite or NaN: such a call is an argument error.
    for (const char* args : {"1/0, 'f'", "10, 'f', '', 0/0"}) {
        run(std::string("freetimer() timer(") + args + ")");
        EXPECT_TRUE(Tluatimer::list.empty()) << args;
    }
}

TEST_F(luaTimers, FreetimerMatchesNameAndParameterOrEverything) {
    run("timer(10, 'f') timer(10, 'f', 'x') timer(10, 'g')");
    // Without a parameter it matches the timer whose parameter is empty, so the one with 'x'
    // survives.
    run("freetimer('f')");
    frame(10);
    EXPECT_EQ(calls(), "fx,g");
    run("timer(10, 'f', 'y', 0) freetimer()");
    EXPECT_EQ(Tluatimer::count, 0);
}

TEST_F(luaTimers, ATimeOfZeroOrLessFiresEveryFrame) {
    run("timer(0, 'f', 'a', 0) timer(-5, 'g', 'b', 0)");
    frame(0);
    frame(1);
    EXPECT_EQ(calls(), "fa,gb,fa,gb");
}

TEST_F(luaTimers, ATimerFreedDuringTheWalkIsNotCalled) {
    // The killer runs first as it was made first. It removes a timer the walk hasn't reached and
    // then itself, and the walk must still go on to the third timer.
    run("function killer() calls[#calls + 1] = 'k' freetimer('g', 'later') freetimer('killer') end");
    run("timer(10, 'killer', '', 0) timer(10, 'g', 'later') timer(10, 'f', 'after')");
    frame(10);
    frame(20);
    EXPECT_EQ(calls(), "k,fafter");
    EXPECT_EQ(Tluatimer::count, 0);
}

TEST_F(luaTimers, ATimerMadeDuringTheWalkWaitsForTheNextFrame) {
    // The new timer is due at once; were it run in the same walk, each call would add another and
    // the frame would never end.
    run("function again(p) calls[#calls + 1] = 'a' timer(0, 'again') end timer(0, 'again')");
    frame(0);
    EXPECT_EQ(calls(), "a");
    frame(1);
    EXPECT_EQ(calls(), "a,a");
    EXPECT_EQ(Tluatimer::count, 1);
}

TEST_F(luaTimers, AnUnknownFunctionIsAScriptErrorThatStillCounts) {
    run("timer(10, 'nothing', '', 2)");
    // Empties the collected messages, so the one line expected below comes from the frame.
    output();
    frame(10);
    auto lines = output();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "LUA ERROR: attempt to call a nil value");
    // The failed first call has used up one of the two, so the second frame ends the timer.
    frame(20);
    EXPECT_EQ(Tluatimer::count, 0);
}

TEST_F(luaTimers, AClockSetBackMakesATimerDue) {
    ms = 1000;
    run("timer(500, 'f')");
    // The clock is now before the moment the timer was made; waiting for 1500 could hold it up for
    // a long time.
    frame(10);
    EXPECT_EQ(calls(), "f");
}

}  // namespace
}  // namespace zk::test
