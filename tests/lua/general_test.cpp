/*
 * Runs short Lua snippets through the LuaTest fixture and compares what they print or evaluate to
 * with fixed answers. run executes code for its effects, eval gives an expression's value as text,
 * and output hands over the console lines gathered since it was last called, so a test calls it
 * once beforehand when earlier lines would be in the way. Several tests also set host globals
 * directly, such as lua_postparse or set_sv_physics. A clock or a player that a test installs is
 * taken out again before the test ends.
 */
#include <algorithm>
#include <regex>

#include "core/clock.h"
#include "game/player.h"
#include "lua/script_general.h"
#include "lua_fixture.h"

namespace zk::test {
namespace {

using luaGeneral = LuaTest;

TEST_F(luaGeneral, PrintJoinsTheTextFormsWithTabsOnTheConsole) {
    struct Case {
        const char* code;
        const char* line;  // a regular expression
    };
    // The expected lines are patterns because the addresses of tables and functions differ from
    // run to run. The dot in 1.5 is escaped so that it matches nothing but a dot. In the last case
    // the codes 48 and 69 after "UTF-8:" are the letters H and i.
    const Case cases[] = {
        {"print(1, nil, true)", "1\tnil\ttrue"},
        {"print(1.5, 'x', false)", "1\\.5\tx\tfalse"},
        {"print()", ""},
        {"print({})", "table: [0-9A-F]{8}"},
        {"print(print)", "function: [0-9A-F]{8}"},
        {"print(setmetatable({}, {__tostring = function() return 'obj' end}))", "obj"},
        {"print('UTF-8:x48x69')", "Hi"},
    };
    for (const auto& c : cases) {
        run(c.code);
        auto lines = output();
        // Even print() with no arguments must give one line, an empty one. The assertion also
        // stops the test before lines[0] is read from an empty list.
        ASSERT_EQ(lines.size(), 1u) << c.code;
        EXPECT_TRUE(std::regex_match(lines[0], std::regex(c.line))) << c.code << " printed " << lines[0];
    }
}

TEST_F(luaGeneral, ThousandsOfValuesAndGlobalsAreListedWhole) {
    run("local t = {} for i = 1, 3000 do t[i] = i end print(unpack(t))");
    auto lines = output();
    ASSERT_EQ(lines.size(), 1u);
    // 3000 values on one line have 2999 tabs between them. The end of the line is checked too, so
    // a list cut short cannot pass.
    EXPECT_EQ(std::count(lines[0].begin(), lines[0].end(), '\t'), 2999);
    EXPECT_EQ(lines[0].substr(lines[0].size() - 5), "\t3000");
    run("for i = 1, 5000 do _G['many' .. i] = i; _G['fn' .. i] = print end vars() funcs()");
    lines = output();
    // The loop alone gives 5000 numbers for vars() and 5000 functions for funcs(). The headings
    // and the standard globals come on top, so the total must exceed 10000.
    EXPECT_GT(lines.size(), 10000u);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "number: 'many4999' = '4999'"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "function: 'fn5000'"), lines.end());
}

TEST_F(luaGeneral, ParseRunsTheFirstCommandOnlyUnlessToldAndHoldsLinesDuringTheSpawnWalk) {
    run("seen = {} function onparse(t) seen[#seen + 1] = t return 1 end addhook('parse', 'onparse')");
    // The first call is cut at the ";" and "second b" is dropped. The 0 in the last call turns the
    // cutting off, so the hook gets "third; fourth" in one piece.
    run("parse('first a; second b') parse('third; fourth', 0)");
    EXPECT_EQ(eval("table.concat(seen, '|')"), "first a|third; fourth");
    // A ";" in the "UTF-8:" form is cut as well.
    run("parse('UTF-8:x78x3Bx79')");
    // The codes 78, 3B and 79 spell "x;y", of which "x" is left. table.remove also takes that
    // entry out of seen, which brings the list back to two entries for the counts below.
    EXPECT_EQ(eval("table.remove(seen)"), "x");

    // While this flag is set, parse keeps its lines back and the parse hook does not see them, so
    // seen stays at two entries.
    lua_postparse = 1;
    run("parse('held one') parse('held two')");
    EXPECT_EQ(eval("#seen"), "2");
    lua_postparse = 0;
    // Running the queue passes the held lines to the hook in the order they were given and leaves
    // the buffer empty.
    lua_runpostparse();
    EXPECT_EQ(eval("table.concat(seen, '|')"), "first a|third; fourth|held one|held two");
    EXPECT_TRUE(lua_parsebuffer.empty());
}

TEST_F(luaGeneral, VarsAndFuncsListTheGlobals) {
    run("myvar = 5 mystr = 'x' myflag = true function myfn() end");
    // Drops whatever the set-up printed, so that the heading is the first line of the next output.
    output();
    run("vars()");
    auto vars = output();
    ASSERT_FALSE(vars.empty());
    EXPECT_EQ(vars[0], "----- List of LUA Vars -----");
    // The number and the string are listed with their values. The boolean shows empty quotes
    // although it is true, and so does the table.
    for (const char* line : {"number: 'myvar' = '5'", "string: 'mystr' = 'x'", "boolean: 'myflag' = ''",
                             "table: 'string' = ''"})
        EXPECT_NE(std::find(vars.begin(), vars.end(), line), vars.end()) << line;
    EXPECT_EQ(std::find(vars.begin(), vars.end(), "function: 'myfn'"), vars.end());
    run("funcs()");
    auto funcs = output();
    ASSERT_FALSE(funcs.empty());
    EXPECT_EQ(funcs[0], "----- List of LUA Funcs -----");
    EXPECT_NE(std::find(funcs.begin(), funcs.end(), "function: 'myfn'"), funcs.end());
}

TEST_F(luaGeneral, ChecksumsAreSha256InLowerCaseHexadecimal) {
    const std::string abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    // As long as a SHA-256 in hexadecimal, this is the answer for the missing file and for the
    // path that starts with "..". A script gets a string of the usual length and no error.
    const std::string zeros(64, '0');
    write("data/abc.txt", "abc");
    EXPECT_EQ(eval("checksumstring('abc')"), abc);
    EXPECT_EQ(eval("checksumstring('')"), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(eval("checksumfile('data/abc.txt')"), abc);
    EXPECT_EQ(eval("checksumfile('data/missing.txt')"), zeros);
    EXPECT_EQ(eval("checksumfile('../abc.txt')"), zeros);
}

TEST_F(luaGeneral, FoldersAreListedSortedAndTested) {
    write("maps/b.txt", "");
    write("maps/A.map", "");
    std::filesystem::create_directories(folder_ / "empty");
    run("function names(f, skip) local t = {} for n in io.enumdir(f, skip) do t[#t + 1] = n end "
        "return table.concat(t, ',') end");
    EXPECT_EQ(eval("names('maps', true)"), "A.map,b.txt");
    // Without the second argument the entries "." and ".." are listed as well, ahead of the names.
    // The trailing slash makes no difference.
    EXPECT_EQ(eval("names('maps/')"), ".,..,A.map,b.txt");
    // At the end the iterator returns no value at all, which select('#') tells apart from
    // returning nil.
    EXPECT_EQ(eval("select('#', io.enumdir('empty', true)())"), "0");
    EXPECT_EQ(eval("names('/')"), "");
    EXPECT_EQ(eval("try(function() return io.enumdir('maps', 'x') end)"),
              "bad argument #2 to 'enumdir' (boolean expected, got string)");

    // The four backslashes are two in the Lua source and one in the string itself, so a trailing
    // separator of either kind is accepted. "../" answers false although a parent folder exists.
    const std::pair<const char*, const char*> isdir[] = {
        {"maps", "true"}, {"maps/", "true"}, {"maps\\\\", "true"}, {"maps/b.txt", "false"},
        {"nothing", "false"}, {"", "false"}, {"../", "false"},
    };
    for (const auto& [path, answer] : isdir)
        EXPECT_EQ(eval(std::string("io.isdir('") + path + "')"), answer) << path;
}

TEST_F(luaGeneral, OsKnowsTheClockAndThePlatform) {
    ManualClock clock(12345);
    set_platform_clock(&clock);
    // os.millisecs counts from this start: 12345 - 345 = 12000, and 12005 once the clock has moved
    // on by 5.
    millisecs_start = 345;
    ms = 7;  // the frame's clock is not what os.millisecs reads
    EXPECT_EQ(eval("os.millisecs()"), "12000");
    clock.advance(5);
    EXPECT_EQ(eval("os.millisecs()"), "12005");
    // The host was given the address of a local object, so it must let go of it before the test
    // returns. The start value goes back to 0 for the tests that follow.
    set_platform_clock(nullptr);
    millisecs_start = 0;
    EXPECT_EQ(eval("os.info().family"), "linux");
}

TEST_F(luaGeneral, ArgumentsFollowTheRulesAndMissingRecordsHaveFixedAnswers) {
    struct Case {
        const char* expr;
        const char* answer;
    };
    // try answers with the error's text, or "ok" when nothing was raised. A string that reads as a
    // number passes for one, as '7' does and 'abc' does not, and surplus arguments are ignored.
    // Infinite values and 0/0 raise an error, while 1e300 is finite and simply names no player.
    const Case cases[] = {
        {"try(function() return item(1) end)", "bad argument #2 to 'item' (string expected, got no value)"},
        {"item(1, 'x', 3)", "false"},
        {"tileproperty(-1)", "0"},
        {"try(function() return playerammo(1, 2, 'abc') end)",
         "bad argument #3 to 'playerammo' (number expected, got string)"},
        {"playerammo(1, 2, '7')", "false"},
        {"next(entitylist())", "nil"},
        {"select('#', randomentity(1))", "2"},
        {"randomentity(1)", "-100"},
        {"try(function() addhook('say') end)", "bad argument #2 to 'addhook' (string expected, got no value)"},
        {"try(function() sethookstate('say', 'on') end)",
         "bad argument #2 to 'sethookstate' (number expected, got string)"},
        {"try(function() timer('soon', 'f') end)", "bad argument #1 to 'timer' (number expected, got string)"},
        {"try(function() freetimer({}) end)", "bad argument #1 to 'freetimer' (string expected, got table)"},
        {"try(function() print(1, {}, nil) end)", "ok"},
        {"player(1, 'health')", "false"},
        {"select('#', msg('hello'))", "0"},
        {"game('sv_name')", ""},
        {"try(function() return player(0/0, 'table') end)",
         "bad argument #1 to 'player' (whole number expected, got a number that is not finite)"},
        {"try(function() msg2(math.huge, 'x') end)",
         "bad argument #1 to 'msg2' (whole number expected, got a number that is not finite)"},
        {"try(function() timer(-math.huge, 'f') end)",
         "bad argument #1 to 'timer' (whole number expected, got a number that is not finite)"},
        {"player(1e300, 'exists')", "false"},
    };
    for (const auto& c : cases) EXPECT_EQ(eval(c.expr), c.answer) << c.expr;
}

TEST_F(luaGeneral, PhysicsFunctionsAnswerFalseWhileThePhysicsSettingIsOff) {
    set_sv_physics = {0, 0};
    EXPECT_EQ(eval("physics_platform_rectangle(1, 2, 0, 32, 32)"), "false");
    EXPECT_EQ(output(), std::vector<std::string>{"Lua Physics Error: API call without initialization"});
    // The arguments are checked before the setting: a missing one raises an error even while
    // physics is off.
    EXPECT_EQ(eval("try(function() return physics_destroy() end)"),
              "bad argument #1 to 'physics_destroy' (number expected, got no value)");
}

TEST_F(luaGeneral, FogQuestionAnswersNoForAMissingPlayerAndWhileTheFogIsOff) {
    auto player = std::make_shared<Tpl>();
    player->id = 3;
    Tpl::list.add(player);
    set_sv_fow = {0, 0};
    // Player 3 exists, so this 0 comes from the fog being off. Players 33 and 7 were never added.
    EXPECT_EQ(eval("fow_in(3, 100, 100)"), "0");
    EXPECT_EQ(eval("fow_in(33, 100, 100)"), "0");
    EXPECT_EQ(eval("fow_in(7, 100, 100)"), "0");
    // The list is shared by the whole program, so a player left in it would turn up in later
    // tests.
    Tpl::list.clear();
}

}  // namespace
}  // namespace zk::test
