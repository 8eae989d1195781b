/*
 * Checks how Lua functions attached with addhook are ordered, called, switched and freed. Most
 * tests attach small functions that record their calls in a Lua global, fire the hook from C++
 * with hook_run, hook_int or lua_hook, and read the record back with eval. The hooks live in
 * shared globals (hook_list, hook_active, lua_activehooks) next to the Lua state, so tests that
 * loop over cases with the same function names call lua_reset first. Adding a hook prints a line
 * while set_debuglua is on, which is why output is often called once before the lines that matter.
 */
#include "lua_fixture.h"

namespace zk::test {
namespace {

using luaHooks = LuaTest;

// Defines four global functions that each append their own name to calls. Lua makes a new n for
// each turn of the loop, so each function keeps its own letter.
const char* kRecorders =
    "calls = {} "
    "for _, n in ipairs({'a', 'b', 'c', 'd'}) do _G[n] = function() calls[#calls + 1] = n end end";

bool has_line(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST_F(luaHooks, HooksCallTheirFunctionsByPriorityNewestFirstAmongEquals) {
    struct Case {
        const char* adds;
        const char* order;
    };
    // Lower numbers run first: with a at 5 and b at 1 the order is b, a, whichever was added
    // first. With equal priorities the later addition goes first.
    const Case cases[] = {
        {"addhook('say', 'a') addhook('say', 'b')", "b,a"},
        {"addhook('say', 'a', 5) addhook('say', 'b', 1)", "b,a"},
        {"addhook('say', 'b', 1) addhook('say', 'a', 5)", "b,a"},
        {"addhook('say', 'a', 1) addhook('say', 'b', 3) addhook('say', 'c', 2)", "a,c,b"},
        // Adding again moves the function and never doubles it.
        {"addhook('say', 'a') addhook('say', 'b', 1) addhook('say', 'a', 2)", "b,a"},
    };
    for (const auto& c : cases) {
        // Clears the functions and the record of the case before, which would otherwise mix with
        // this one.
        lua_reset();
        run(kRecorders);
        run(c.adds);
        hook_run(HOOK_SAY, 1, u"text");
        EXPECT_EQ(eval("table.concat(calls, ',')"), c.order) << c.adds;
    }
}

TEST_F(luaHooks, TheLastFunctionThatRanWithoutErrorGivesTheResult) {
    struct Case {
        const char* first;
        const char* second;
        int result;
    };
    // The last case shows that true counts as 0 and still replaces the '7' returned before it. An
    // error, in contrast, replaces nothing.
    const Case cases[] = {
        {"return 1", "", 0},             // nothing returned counts as 0
        {"return 1", "error('x')", 1},   // a failing function leaves the result
        {"", "return 2", 2},
        {"return '7'", "return true", 0},
    };
    for (const auto& c : cases) {
        lua_reset();
        run(std::string("function first() ") + c.first + " end function second() " + c.second + " end");
        // The priorities make second run after first, so second has the last word whenever it
        // finishes.
        run("addhook('hit', 'first', 1) addhook('hit', 'second', 2)");
        EXPECT_EQ(hook_int(HOOK_HIT, 1, 2, 3, 10, 5, 0), c.result) << c.first << " / " << c.second;
    }
    EXPECT_EQ(hook_int_from(3, HOOK_KILL, 1), 3);  // no function: the starting value
}

TEST_F(luaHooks, FreeingTheLastFunctionSwitchesAHookOffAndSwitchingLeavesTheCount) {
    run("function f() end addhook('say', 'f') addhook('hit', 'f')");
    // The count is of hooks that have functions, here say and hit, and not of functions.
    EXPECT_EQ(lua_activehooks, 2);
    run("freehook('say', 'f')");
    EXPECT_EQ(hook_active[HOOK_SAY], 0);
    EXPECT_EQ(lua_activehooks, 1);
    // "hook_hit" and "hit" name the same hook, since the prefix may be left out.
    run("sethookstate('hook_hit', 0)");
    EXPECT_EQ(hook_active[HOOK_HIT], 0);
    run("sethookstate('hit', 1)");
    EXPECT_EQ(hook_active[HOOK_HIT], 1);
    EXPECT_EQ(lua_activehooks, 1);
    // Switching the hook off and on again has kept f attached, so nothing needs to be added anew.
    EXPECT_EQ(hook_list[HOOK_HIT].size(), 1u);
    auto lines = output();
    EXPECT_TRUE(has_line(lines, "Lua: Adding function 'f' to hook 'hit'"));
    EXPECT_TRUE(has_line(lines, "Lua: Removing function 'f' from hook 'say'"));
    EXPECT_TRUE(has_line(lines, "Lua: Disabling hook 'hit'"));
    EXPECT_TRUE(has_line(lines, "Lua: Enabling hook 'hit'"));
}

TEST_F(luaHooks, UnknownHooksAndTheEmptySlotAreRefused) {
    // Names are case-sensitive, so "Say" is refused like an unknown one. No function f exists here
    // either, but the line complains about the hook.
    for (const char* hook : {"nothere", "- no hook -", "", "Say"}) {
        run(std::string("addhook('") + hook + "', 'f')");
        EXPECT_EQ(output(), std::vector<std::string>{std::string("LUA ERROR: Cannot add 'f' to hook '") + hook +
                                                     "' (hook does not exist)!"});
    }
    // Unlike addhook, these two pass over a name they do not know without printing anything.
    run("freehook('- no hook -', 'f') sethookstate('nothere', 1)");
    EXPECT_TRUE(output().empty());
    // Switching goes by name alone: "hook_" names the first unnamed number,
    // which has no functions to call.
    run("sethookstate('hook_', 1)");
    EXPECT_EQ(output(), std::vector<std::string>{"Lua: Enabling hook ''"});
    run("sethookstate('', 0)");
    EXPECT_EQ(output(), std::vector<std::string>{"Lua: Disabling hook ''"});
    // Slot 0 ends up inactive and without functions, and the refused additions have left nothing
    // in the count.
    EXPECT_EQ(hook_active[0], 0);
    EXPECT_TRUE(hook_list[0].empty());
    EXPECT_EQ(lua_activehooks, 0);
}

TEST_F(luaHooks, ADottedNameCallsAFunctionInsideTables) {
    run("my = {handlers = {}} function my.handlers.onsay(id, t) got = id .. t end");
    run("addhook('sayutf8', 'my.handlers.onsay')");
    // The arguments reach the function in the order given here, the number 3 first and then the
    // text, which the script joins to "3hey".
    hook_run(HOOK_SAYUTF8, 3, u"hey");
    EXPECT_EQ(eval("got"), "3hey");
}

TEST_F(luaHooks, ErrorLinesNameTheHookAndItsArgumentsWhileDebugluaIsOn) {
    run("function bad() error('no') end addhook('say', 'bad')");
    output();
    // One argument of each kind: the line shows numbers bare, texts in single quotes and booleans
    // as words.
    hook_run(HOOK_SAY, 1, 2.5f, u"x", true);
    auto lines = output();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), " -> in Lua hook 'say', params: 1, 2.5, 'x', true");
    // A text the script gets only as bytes is shown as given.
    hook_run(HOOK_SAY, u"\u0141x");
    EXPECT_EQ(output().back(), " -> in Lua hook 'say', params: '\u0141x'");
    // The last call made with debuglua on. Its arguments are the ones that the checks below expect
    // to find again.
    hook_run(HOOK_SAY, 1, 2.5f, u"x", true);
    output();

    // With debuglua off the argument text is no longer kept: an earlier
    // call's text stays.
    set_debuglua = 0;
    // The 9 appears nowhere, because the argument text is not renewed while debuglua is off.
    hook_run(HOOK_SAY, 9);
    EXPECT_EQ(output().back(), " -> in Lua hook 'say', params: 1, 2.5, 'x', true");
    lua_reset();
    run("function bad() error('no') end addhook('hit', 'bad')");
    auto quiet = output();
    EXPECT_TRUE(quiet.empty());  // no "Lua:" line
    // The kept text even outlives the Lua state: after lua_reset, another hook called without
    // arguments still shows it.
    hook_run(HOOK_HIT);
    EXPECT_EQ(output().back(), " -> in Lua hook 'hit', params: 1, 2.5, 'x', true");
}

TEST_F(luaHooks, AFailingHookPrintsItsErrorAndWholeTraceback) {
    run("my = {t = {}}");
    run("function my.t.bad() local x; return x.y end");
    run("function bad() error('no') end");
    run("addhook('say', 'bad') addhook('hit', 'my.t.bad')");
    output();
    struct Case {
        int hook;
        std::vector<std::string> lines;
    };
    // The first case has one line more because error is a function with its own place on the call
    // stack, while indexing nil fails inside bad itself. The whole output is compared, so an extra
    // or missing traceback line fails the test.
    const Case cases[] = {
        {HOOK_SAY,
         {"LUA ERROR: [string \"function bad() error('no') end\"]:1: no", " -> [C]: in function 'error'",
          " -> [string \"function bad() error('no') end\"]:1: in function <[string \"function bad() error('no') end\"]:1>",
          " -> [C]: ?", " -> in Lua hook 'say', params: 7, 'x'"}},
        {HOOK_HIT,
         {"LUA ERROR: [string \"function my.t.bad() local x; return x.y end\"]:1: attempt to index local 'x' (a nil "
          "value)",
          " -> [string \"function my.t.bad() local x; return x.y end\"]:1: in function <[string \"function "
          "my.t.bad() local x; return x.y end\"]:1>",
          " -> [C]: ?", " -> in Lua hook 'hit', params: 7, 'x'"}},
    };
    for (const auto& c : cases) {
        hook_run(c.hook, 7, u"x");
        EXPECT_EQ(output(), c.lines) << c.hook;
    }
}

TEST_F(luaHooks, ScriptsGetTextsAsTheirLowBytesUpToTheFirstNul) {
    run("function onsay(a, b, c, d) got = table.concat({string.byte(a, 1, -1)}, ' ') .. '|' .. b .. '|' .. "
        "tostring(c) .. '|' .. d end addhook('say', 'onsay')");
    // The length must be given, as the text would otherwise end at its first NUL before the hook
    // ever saw it.
    const String with_nul(u"ab\0cd", 5);
    // Both settings are tried because debuglua also keeps a text form of the arguments, which must
    // not change what the script gets. "97 98" shows that the first text ends before the NUL, and
    // U+0141 arrives as its low byte 41, the letter A.
    for (int debug : {1, 0}) {
        set_debuglua = debug;
        hook_run(HOOK_SAY, with_nul, 2.5f, true, u"\u0141x");
        EXPECT_EQ(eval("got"), "97 98|2.5|true|Ax") << debug;
    }
}

TEST_F(luaHooks, ALongDottedNameReachesItsFunction) {
    // A thousand tables deep: resolving the name must not need a stack slot per part.
    run("t = {} local c = t for i = 1, 1000 do c.n = {} c = c.n end function c.f(x) got = x end");
    // With t in front and f at the end the name has 1002 parts.
    std::string name = "t";
    for (int i = 0; i < 1000; ++i) name += ".n";
    run("addhook('hit', '" + name + ".f')");
    hook_run(HOOK_HIT, 5);
    EXPECT_EQ(eval("got"), "5");
}

TEST_F(luaHooks, TimeHookErrorsShowOnlyTheTraceback) {
    run("function bad() error('no') end addhook('second', 'bad')");
    output();
    lua_hook(HOOK_SECOND);
    // A time hook gets no line that names the hook and its arguments, in contrast to the hooks run
    // with hook_run above.
    for (const auto& line : output()) EXPECT_EQ(line.find("in Lua hook"), std::string::npos) << line;
}

TEST_F(luaHooks, WalksSurviveFunctionsAddedAndRemovedWhileTheyRun) {
    run(kRecorders);
    // Replaces the recorder a. While the hook is being walked it removes itself and b, which has
    // not had its turn yet, and adds d at the end.
    run("function a() calls[#calls + 1] = 'a' freehook('say', 'a') freehook('say', 'b') addhook('say', 'd', 9) end");
    run("addhook('say', 'a', 1) addhook('say', 'b', 2) addhook('say', 'c', 3)");
    hook_run(HOOK_SAY);
    // The running walk already follows the changes: b is skipped, c keeps its turn and the new d
    // is called.
    EXPECT_EQ(eval("table.concat(calls, ',')"), "a,c,d");
    run("calls = {}");
    hook_run(HOOK_SAY);
    EXPECT_EQ(eval("table.concat(calls, ',')"), "c,d");
}

TEST_F(luaHooks, TheLogHookKeepsLinesOutOfTheLogAndMayPrint) {
    run("function onlog(l) if l == 'secret' then return 1 end if l == 'plain' then print('seen ' .. l) end end");
    run("addhook('log', 'onlog')");
    // 0 keeps the line out of the log and 1 lets it in. A hook that returns nothing, as for
    // "other", lets it in.
    EXPECT_EQ(con_runLogHook(u"secret"), 0);
    EXPECT_EQ(con_runLogHook(u"other"), 1);
    output();
    set_debuglog = 1;
    set_sysfolder = u"sys";
    con(u"plain");  // the hook prints while the log asks it about "plain"
    set_debuglog = 0;
    // The line itself reaches the console before the hook's own print, and the print made in the
    // middle of logging is not lost.
    EXPECT_EQ(output(), (std::vector<std::string>{"plain", "seen plain"}));
    e_server = 0;
    // With e_server at 0 the hook has no say: the line it refused above is now let in.
    EXPECT_EQ(con_runLogHook(u"secret"), 1);
    e_server = 1;
}

TEST_F(luaHooks, TimeHooksRunInTheirOrderThenTheTimers) {
    // rec makes a function that records n, followed by its argument if that is a number. Two
    // decimals keep 0.02f from showing the digits a float adds when it is widened to a double.
    run("calls = {} function rec(n) return function(s) calls[#calls + 1] = n .. (type(s) == 'number' and string.format('%.2f', s) or '') "
        "end end");
    run("ms100 = rec('ms100') second = rec('second') minute = rec('minute') always = rec('always') "
        "frame = rec('frame') tick = rec('timer')");
    run("for _, h in ipairs({'ms100', 'second', 'minute', 'always', 'frame'}) do addhook(h, h) end");
    run("timer(0, 'tick')");
    // The second flag is 0, so second is missing from the record although its function is
    // attached. The timer with a delay of 0 is due within the same call and comes last.
    lua_time_hooks(1, 0, 1, 1, 0.02f);
    EXPECT_EQ(eval("table.concat(calls, ',')"), "ms100,minute,always,frame0.02,timer");
}

}  // namespace
}  // namespace zk::test
