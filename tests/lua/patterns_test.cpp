// The string library's pattern functions in the server's state: the same
// answers as the library's own, and a call that backtracks for ever in them
// is stopped like any long call.
#include "lua_fixture.h"

namespace zk::test {
namespace {

using luaPatterns = LuaTest;

// The value of a Lua expression in a state with only the standard libraries.
std::string library_eval(const std::string& expr) {
    // This state keeps the library's own pattern functions and serves as the reference for the
    // server's state. A new one for each expression keeps the cases from affecting each other.
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    std::string code = "return tostring(" + expr + ")";
    std::string v;
    // Errors take the same form as in LuaTest::eval, so two failing expressions compare equal only
    // if their messages agree. The null checks are needed because lua_tostring gives null for a
    // value that is neither string nor number.
    if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0)
        v = std::string("<error: ") + (lua_tostring(L, -1) ? lua_tostring(L, -1) : "?") + ">";
    else
        v = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
    // Closing the state frees its strings, so the result has to be copied into v before this.
    lua_close(L);
    return v;
}

// No expected value is written down: both states evaluate the same text and must agree. tostring
// looks only at its first argument, so an expression without table.concat compares just the first
// result. That is why the gsub count has a case of its own with select(2, ...), and why error
// cases pick the message out of pcall's results the same way.
TEST_F(luaPatterns, AnswerAsTheLibraryDoes) {
    // Each expression joins all the values the calls give.
    const char* cases[] = {
        "table.concat({('hello world'):find('o w')}, ',')",
        "table.concat({('hello world'):find('o', 6)}, ',')",
        "table.concat({('hello world'):find('l+', -4)}, ',')",
        "table.concat({('a.b'):find('.', 1, true)}, ',')",
        "table.concat({('abc'):find('', 10)}, ',')",
        "table.concat({('abc'):find('b', -10)}, ',')",
        "('abc'):find('x')",
        "table.concat({('key = value'):match('^(%w+)%s*=%s*(%w+)$')}, ',')",
        "table.concat({('  trim me  '):match('^%s*(.-)%s*$')}, ',')",
        "table.concat({('f(a(b)c)d'):match('%b()')}, ',')",
        "table.concat({('THE (quick) fox'):find('%f[%a]%a+%f[%A]', 5)}, ',')",
        "table.concat({('hello'):match('()ll()')}, ',')",
        "table.concat({('abcabc'):match('(a)(b)c%1%2')}, ',')",
        "table.concat({('x=1, y=22'):match('[%w_]+=(%d+)', 4)}, ',')",
        "table.concat({('a-b_c'):match('[^%-_]+$')}, ',')",
        "table.concat({('[x]'):match('[]x[]+')}, ',')",
        "('aaa'):match('a-b')",
        "('aaab'):match('a-b')",
        "table.concat({('2024-12-17'):match('(%d+)-(%d+)-(%d+)')}, '|')",
        "('\\0a\\0'):find('%z', 2)",
        "('ab$'):match('b$')",
        "('ab$'):match('b%$')",
        "('a^b'):match('a^b')",
        "select(2, ('hello world'):gsub('o', '0'))",
        "('hello world'):gsub('(o)', '[%1%0%%]')",
        "('hello world'):gsub('%w+', '<%0>', 1)",
        "('abc'):gsub('', '-')",
        "('abc'):gsub('^', '>')",
        "('hello world'):gsub('%w+', function(w) return w:upper() end)",
        "('hello world'):gsub('%w+', function(w) if w == 'world' then return false end return 'x' end)",
        "('$name is $age'):gsub('%$(%w+)', {name = 'ann', age = 7})",
        "('abc'):gsub('%w', '%x')",
        "('abc'):gsub('b', 5)",
        "select(2, pcall(string.gsub, 'abc', 'b', true))",
        "select(2, pcall(string.gsub, 'abc', '(b)', '%2'))",
        "select(2, pcall(string.gsub, 'abc', 'b', function() return {} end))",
        "select(2, pcall(string.find, 'abc', '%'))",
        "select(2, pcall(string.find, 'abc', '[a'))",
        "select(2, pcall(string.find, 'abc', '(a'))",
        "select(2, pcall(string.find, 'abc', 'a)'))",
        "select(2, pcall(string.find, 'abc', '%b'))",
        "select(2, pcall(string.find, 'abc', '%fa'))",
        "select(2, pcall(string.match, 'abc', '%1'))",
        "(function() local t = {} for k, v in ('a=1, b=2'):gmatch('(%w+)=(%w+)') do t[#t + 1] = k .. v end "
        "return table.concat(t, ',') end)()",
        "(function() local t = {} for w in ('one two  three'):gmatch('%a*') do t[#t + 1] = '<' .. w .. '>' end "
        "return table.concat(t) end)()",
        "(function() local t = {} for p in ('abc'):gmatch('()') do t[#t + 1] = p end return table.concat(t, ',') end)()",
        "(function() local t = {} for w in ('^a^a'):gmatch('^a') do t[#t + 1] = w end return #t end)()",
        "(function() local t = {} for w in string.gfind('a1b2', '%d') do t[#t + 1] = w end return table.concat(t) end)()",
    };
    for (const char* expr : cases) EXPECT_EQ(eval(expr), library_eval(expr)) << expr;
}

TEST_F(luaPatterns, ABacktrackingPatternIsStoppedAndTheStateGoesOn) {
    // The text has no 'b', so every way of sharing the letters among the 26 stars is tried before
    // the match fails. From the first position alone that is about 5 * 10^14 ways.
    const std::string bomb = "string.rep('a', 26):find(string.rep('a*', 26) .. 'b')";
    // This one needs no deep backtracking: from each of the 400000 starts '.-' runs on to the end
    // of the text, about 8 * 10^10 steps in all.
    const std::string quadratic = "string.rep('a', 400000):find('.-b')";
    // The last two forms put the slow call in parentheses and inside a replacement function that
    // gsub itself calls, so the limit must also act while one pattern function runs within
    // another.
    for (const std::string& call : {bomb, quadratic, "(" + bomb + ")", "'x' .. select(2, ('y'):gsub('y', function() "
                                                                        "return " + bomb + " end))"})
        expect_stopped_in_time("answer = " + call);
    // A pattern nested too deeply is an error, not a crash.
    EXPECT_EQ(eval("select(2, pcall(string.match, string.rep('a', 100000), string.rep('a?', 100000)))"),
              "pattern too complex");
    // The state must still give right answers after four stopped scripts and one error. The greedy
    // %a+ first takes all 13 letters, then gives back three for "ing".
    EXPECT_EQ(eval("('still' .. 'matching'):match('(%a+)ing')"), "stillmatch");
}

}  // namespace
}  // namespace zk::test
