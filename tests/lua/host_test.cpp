/*
 * Follows the Lua state through its life: the order of the start-up scripts, the package path,
 * resets, error printing, the refusal of precompiled chunks and the limits on map scripts. Tests
 * that start scripts put files into the fixture's folder, set the server settings as C++ globals,
 * call lua_run_scripts and then judge by console lines and by eval. eval sees the globals of the
 * server scripts, not those of a map script, so a map script shows its state by printing or
 * through the results of its hooks. Settings outlive a reset of the Lua state, whereas hooks,
 * timers and script globals do not.
 */
#include <filesystem>
#include <regex>

#include "lua/script_api.h"
#include "lua/script_general.h"
#include "lua_fixture.h"

namespace zk::test {
namespace {

using luaHost = LuaTest;

bool host_has_line(const std::vector<std::string>& lines, const std::string& line) {
    for (const auto& l : lines)
        if (l == line) return true;
    return false;
}

bool has_line_starting(const std::vector<std::string>& lines, const std::string& start) {
    // rfind limited to position 0 can match only at the start of the line, so this is a prefix
    // test that does not search the rest.
    for (const auto& l : lines)
        if (l.rfind(start, 0) == 0) return true;
    return false;
}

TEST_F(luaHost, ServerStartRunsTheScriptsInTheirOrder) {
    // The scripts come from the source tree and are copied, so the test works on its own folder.
    std::filesystem::copy(std::string(ZK_SOURCE_DIR) + "/tests/lua/fixtures/start", folder_,
                          std::filesystem::copy_options::recursive);
    set_sv_luamap = 1;
    set_sv_map[1] = u"de_test";
    // The "parsing Lua ..." lines checked below depend on this setting.
    set_debug = 1;
    // The callback has its turn after the autorun files: its note stands last in the order below.
    lua_run_scripts([this] { run("note('mod')"); });

    // Autorun files in byte order of their names, ".lua" in any case; a
    // failing file stops only itself; AUTORUN is set only around autorun files.
    EXPECT_EQ(eval("table.concat(order, ',')"), "server,A+,B+,b+,c+,mod-");
    EXPECT_EQ(eval("AUTORUN"), "nil");
    auto lines = output();
    EXPECT_TRUE(host_has_line(lines, "LUA ERROR: sys/lua/autorun/B_fails.lua:2: stop here"));
    EXPECT_TRUE(host_has_line(lines, "parsing Lua server script (mp_luaserver = 'server.lua')"));
    EXPECT_TRUE(host_has_line(lines, "parsing Lua autorun script 'sys/lua/autorun/c.LUA'"));
    EXPECT_FALSE(has_line_starting(lines, "parsing Lua autorun script 'sys/lua/autorun/d.txt'"));
    EXPECT_TRUE(host_has_line(lines, "parsing Lua map script 'maps/de_test.lua'"));
    // The map script has globals of its own: it does not see the server's.
    EXPECT_TRUE(host_has_line(lines, "map script nil"));
    EXPECT_TRUE(host_has_line(lines, "Warning: 'bots/Standard AI.lua' not found. Bots will not work properly."));
}

TEST_F(luaHost, AnEmptyServerScriptSettingSkipsTheServerScriptSilently) {
    // The script is there, so if ran stays nil, the setting is the reason and not a missing file.
    write("sys/lua/server.lua", "ran = true");
    set_sv_luaserver = u"";
    // With debug on, a server script that was run would announce itself, which gives the last
    // check its meaning.
    set_debug = 1;
    lua_run_scripts();
    EXPECT_EQ(eval("ran"), "nil");
    EXPECT_FALSE(has_line_starting(output(), "parsing Lua server script"));
}

TEST_F(luaHost, ANewStateHoldsTheInterfaceTheVersionAndTheScriptFolders) {
    EXPECT_EQ(eval("_ZentrikVERSION"), "1.0.1.8");
    std::string path = eval("package.path");
    const std::string tail = ";./sys/lua/?.lua;./sys/lua/?/init.lua;./mods/?.lua;./mods/?/init.lua";
    // What stands before the tail is Lua's own default path, which depends on how Lua was built,
    // so only the end is compared. The size is asserted first because the unsigned subtraction
    // below would wrap around for a shorter path.
    ASSERT_GE(path.size(), tail.size());
    EXPECT_EQ(path.substr(path.size() - tail.size()), tail);

    // A function added to or dropped from the interface must change this number too.
    ASSERT_EQ(script_functions().size(), 124u);
    for (const auto& fn : script_functions()) {
        // A function without a library is a plain global. The others are looked up by their dotted
        // name, library first.
        std::string name = fn.library ? std::string(fn.library) + "." + fn.name : fn.name;
        EXPECT_EQ(eval("type(" + name + ")"), "function") << name;
    }
}

TEST_F(luaHost, APackagePathWithBackslashesIsExtendedWithBackslashes) {
    // Lua reads this variable when the state opens its package library, so it must be set before
    // the reset. It is removed right after, so that later states get the usual path.
    setenv("LUA_PATH", ".\\?.lua", 1);
    lua_reset();
    unsetenv("LUA_PATH");
    EXPECT_EQ(eval("package.path"),
              ".\\?.lua;.\\sys\\lua\\?.lua;.\\sys\\lua\\?\\init.lua;.\\mods\\?.lua;.\\mods\\?\\init.lua");
}

TEST_F(luaHost, ResetLeavesAFreshStateWithoutHooksTimersOrScriptGlobals) {
    run("x = 5 function f() end addhook('say', 'f') timer(100, 'f')");
    // Makes sure that there is something to clear, as the checks after the reset would otherwise
    // pass without it.
    ASSERT_EQ(hook_active[HOOK_SAY], 1);
    lua_reset();
    EXPECT_EQ(eval("x"), "nil");
    EXPECT_EQ(eval("type(addhook)"), "function");
    EXPECT_EQ(eval("_ZentrikVERSION"), "1.0.1.8");
    EXPECT_EQ(hook_active[HOOK_SAY], 0);
    EXPECT_TRUE(hook_list[HOOK_SAY].empty());
    EXPECT_EQ(lua_activehooks, 0);
    EXPECT_EQ(Tluatimer::count, 0);
}

TEST_F(luaHost, AResetFromInsideARunningScriptDoesNotPullTheStateFromUnderIt) {
    // Gives scripts a way to reset the state they are running in. The closing must wait: tick goes
    // on after doreset returns, and freeing its state there would leave it running on released
    // memory.
    lua_register(lua, "doreset", [](lua_State*) -> int {
        lua_reset();
        return 0;
    });
    lua_State* before = lua;
    run("function tick() doreset() after = 1 print('still running', after) end addhook('second', 'tick')");
    lua_hook(HOOK_SECOND);
    EXPECT_TRUE(host_has_line(output(), "still running\t1"));
    // lua already points to the new state here, while the old one stayed open long enough for tick
    // to finish. The old pointer is compared and never used.
    EXPECT_NE(lua, before);
    // tick set after in the state it was running in, so the new one does not have it.
    EXPECT_EQ(eval("after"), "nil");
    lua_time_hooks(0, 0, 0, 0, 0.0f);  // the next frame closes the old state
}

TEST_F(luaHost, ConsoleCodeThatDoesNotCompileRunsNothing) {
    // The mistake is in the second statement, but the text is compiled as a whole before any of it
    // runs, so the first one has no effect either.
    run("ran = 1 x = = 1");
    EXPECT_EQ(eval("ran"), "nil");
    run("error('boom')");
    auto lines = output();
    ASSERT_EQ(lines.size(), 2u);
    // Only the beginning is compared, since the rest of a syntax error is Lua's own wording.
    EXPECT_EQ(lines[0].rfind("LUA ERROR: [string \"ran = 1 x = = 1\"]:1:", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "LUA ERROR: [string \"error('boom')\"]:1: boom");
}

TEST_F(luaHost, ErrorTextsPrintAsOneErrorLineAndTracebackLines) {
    struct Case {
        const char16_t* text;
        std::vector<std::string> lines;
    };
    // The first line gets the error prefix, the line "stack traceback:" is dropped and each line
    // after it gets an arrow. Tabs and blanks at both ends are trimmed, as the third case shows
    // with two leading and two trailing blanks.
    const Case cases[] = {
        {u"a", {"LUA ERROR: a"}},
        {u"a\nstack traceback:\n\tb", {"LUA ERROR: a", " -> b"}},
        {u"x:1: boom\nstack traceback:\n\t[C]: in function 'error'\n  y:2: in main chunk  ",
         {"LUA ERROR: x:1: boom", " -> [C]: in function 'error'", " -> y:2: in main chunk"}},
    };
    for (const auto& c : cases) {
        PRINT_ERROR_TO_Zentrik_CONSOLE(c.text);
        EXPECT_EQ(output(), c.lines);
    }
    PRINT_ERROR_TO_Zentrik_CONSOLE(u"a");
    // The last text is kept with the code in front of it, which the lines from output() above do
    // not show.
    EXPECT_EQ(con_lasttext, u"\u00A9255000000LUA ERROR: a");
}

TEST_F(luaHost, AnErrorInAHookShowsTheTracebackAndAnErrorValueThatIsATableNothing) {
    run("function fails() error('boom') end function silent() error({}) end");
    run("addhook('second', 'fails') addhook('minute', 'silent')");
    output();
    lua_hook(HOOK_SECOND);
    auto lines = output();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("LUA ERROR: [string \"function fails()", 0), 0u) << lines[0];
    // The last eight characters are ":1: boom". The chunk's name between the two checked ends
    // holds the source text and is not compared.
    EXPECT_EQ(lines[0].substr(lines[0].size() - 8), ":1: boom");
    EXPECT_EQ(lines[1].rfind(" -> ", 0), 0u);
    lua_hook(HOOK_MINUTE);
    // An error value that is a table has no text to print, so the failure leaves no line at all.
    EXPECT_TRUE(output().empty());
}

TEST_F(luaHost, ADottedNameThroughAMissingTableIsAnOrdinaryScriptError) {
    // Adding a name that leads nowhere is accepted, because the tables are looked up when the hook
    // is called. The failure then counts as that function's own error, and ok still has its turn.
    run("addhook('say', 'no.such.table') function ok() reached = 1 end addhook('say', 'ok', 1)");
    EXPECT_EQ(hook_int(HOOK_SAY, 1, u"hi"), 0);
    EXPECT_EQ(eval("reached"), "1");
    auto lines = output();
    EXPECT_TRUE(has_line_starting(lines, "LUA ERROR: attempt to index a nil value"));
    EXPECT_TRUE(host_has_line(lines, " -> in Lua hook 'say', params: 1, 'hi'"));
}


// A precompiled chunk: the signature, a header and bytes the loader would trust.
const std::string kPrecompiled = std::string("\x1bLua\x51\x00\x01\x04\x08\x04\x08\x00", 12) + std::string(200, '\xb1');

TEST_F(luaHost, PrecompiledChunksAreRefusedByEveryLoaderAndSourceStillLoads) {
    write("b.lua", kPrecompiled);
    write("s.lua", "return 'source'");
    // string.dump gives a genuine compiled function, so the first two cases do not depend on the
    // made-up bytes in b.lua. The loadstring case must stay ahead of the load case, whose reader
    // sets dumped to nil.
    run("dumped = string.dump(function() return 1 end)");
    const std::string refused = "precompiled chunks are not loaded";
    struct Case {
        const char* expr;
        std::string want;  // contained in the answer
    } cases[] = {
        {"select(2, loadstring(dumped))", refused},
        {"select(2, load(function() local d = dumped dumped = nil return d end))", refused},
        {"select(2, loadfile('b.lua'))", "b.lua: " + refused},
        {"select(2, pcall(dofile, 'b.lua'))", "b.lua: " + refused},
        {"select(2, pcall(require, 'b'))", "b.lua: " + refused},
        {"loadstring('return 1')()", "1"},
        {"load(function() local d = src src = nil return d end)()", "2"},
        {"loadfile('s.lua')()", "source"},
        {"dofile('s.lua')", "source"},
        {"require('s')", "source"},
    };
    for (const auto& c : cases) {
        // load calls its reader until it returns nil, so the reader hands out src once and then
        // clears it. The text must therefore be put back before each evaluation.
        run("src = 'return 2'");
        EXPECT_NE(eval(c.expr).find(c.want), std::string::npos) << c.expr << " -> " << eval(c.expr);
    }
    // The host's own loaders: script files and console text.
    output();
    // The file loader reports the refusal through its result as well as on the console.
    EXPECT_FALSE(lua_run_file(u"b.lua"));
    // The four bytes of the signature are enough for a refusal. No file is involved here, so the
    // line names the chunk as [string].
    run("\x1bLua");
    auto lines = output();
    EXPECT_TRUE(host_has_line(lines, "LUA ERROR: b.lua: " + refused));
    EXPECT_TRUE(host_has_line(lines, "LUA ERROR: [string]: " + refused));
}

// What a map script (mp_luamap 1) reaches; server scripts keep everything.
TEST_F(luaHost, AMapScriptRunsWithoutCommandsCModulesOrPasswords) {
    // Both entries get a text that is easy to recognise, so that a probe which got hold of one
    // would show it instead of the expected answer.
    set_sv_rcon[0] = set_sv_rcon[1] = u"secret-rcon";
    set_sv_password[0] = set_sv_password[1] = u"secret-pw";
    write("sys/server.cfg", "sv_rcon secret-rcon\n");
    // server_table holds the full os table, so a map script that could see it would reach
    // os.execute through it.
    write("sys/lua/autorun/s.lua", "function server_helper() return io.open end\nserver_table = {os = os}\n");
    // Many probes ask for the same thing by another way: os.execute directly, through _G, getfenv,
    // package.loaded, require and loadstring. The setting names are also tried in capitals and
    // with a NUL inside. A probe that calls pcall itself shows "false" when the call is refused.
    struct Case {
        const char* probe;  // evaluated inside the map script
        const char* want;
    } cases[] = {
        {"type(os.execute)", "nil"},
        {"type(io.popen)", "nil"},
        {"type(package.loadlib)", "nil"},
        {"game('sv_rcon') .. game('SV_PASSWORD') .. game('sv_password\\0x')", ""},
        {"game('korb_namekey') .. game('korb_oldkey1') .. game('korb_oldkey2') .. game('korb_pwkey')", ""},
        {"game('sv_map')", "m"},
        {"type(_G.os.execute)", "nil"},
        {"type(getfenv(0).os.execute)", "nil"},
        {"type(getfenv(print).os.execute)", "nil"},
        {"type(package.loaded.os.execute)", "nil"},
        {"type(require('os').execute)", "nil"},
        {"type(loadstring('return os.execute')())", "nil"},
        {"type(debug.getregistry)", "nil"},
        {"getmetatable(_G)", "false"},
        {"pcall(setfenv, 0, {})", "false"},
        {"pcall(module, 'x', package.seeall)", "false"},
        {"(function() os = nil return type(os.execute) end)()", "nil"},
        // Files: read only, below maps/ only.
        {"io.open('maps/m.lua'):read(6)", "probes"},
        {"select(2, pcall(io.open, 'sys/server.cfg')):match('may only read files in maps/') ~= nil", "true"},
        {"pcall(io.open, 'maps/../sys/server.cfg')", "false"},
        {"pcall(io.open, 'maps/new.txt', 'w')", "false"},
        {"pcall(io.lines, 'sys/server.cfg')", "false"},
        {"pcall(io.close)", "false"},
        {"type(io.output) .. type(io.read) .. type(io.stdin)", "nilnilnil"},
        {"pcall(loadfile, 'sys/lua/autorun/s.lua')", "false"},
        {"pcall(dofile, 'sys/server.cfg')", "false"},
        {"pcall(require, 'autorun.s')", "false"},
        {"pcall(io.enumdir, 'sys')", "false"},
        {"type(io.enumdir('maps'))", "function"},
        {"pcall(checksumfile, 'sys/server.cfg')", "false"},
        {"pcall(reqfiletransfer, 'sys/server.cfg', 1)", "false"},
        {"pcall(addfiletransfer, 'sys/server.cfg')", "false"},
        // os: clocks and dates only.
        {"type(os.exit) .. type(os.getenv) .. type(os.remove) .. type(os.rename) .. type(os.tmpname)", "nilnilnilnilnil"},
        {"type(os.clock) .. type(os.time) .. type(os.date) .. type(os.difftime)", "functionfunctionfunctionfunction"},
        {"os.info().family", "linux"},
        // No web addresses.
        {"pcall(image, 'http://127.0.0.1:9/x.png', 0, 0, 1)", "false"},
        {"pcall(reqhttp, '127.0.0.1', '/x')", "false"},
        // Nothing of the server scripts' globals, nor of their shared tables.
        {"type(server_helper) .. type(server_table)", "nilnil"},
        {"getmetatable('')", "nil"},
        {"pcall(collectgarbage, 'stop')", "false"},
        {"type(io.open) .. type(os.time) .. type(player)", "functionfunctionfunction"},
    };
    // probe gives the value as text, or "error" if the expression raises one. The script has to
    // begin with the word "probes", since one case reads the first six characters of maps/m.lua
    // and expects to find it.
    std::string script = "probes = {}\nlocal function probe(f) local ok, v = pcall(f) return ok and tostring(v) or 'error' end\n";
    // Each line carries the number of its case, which ties an answer to its probe when the results
    // are checked below.
    for (size_t i = 0; i < std::size(cases); ++i)
        script += "print('probe " + std::to_string(i) + " ' .. probe(function() return " + cases[i].probe + " end))\n";
    // Leaves a mark in the map's string table and among its globals. Both are looked for from the
    // server's side further down.
    script += "string.from_map = true\nmapvar = 1\n";
    script += "parse('lua escaped = 2')\nfunction from_map() return type(io.popen) end\naddhook('say', 'from_map')\n";
    write("maps/m.lua", script);
    set_sv_luamap = 1;
    set_sv_map = {u"m", u"m"};
    lua_run_scripts();
    auto lines = output();
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_TRUE(host_has_line(lines, "probe " + std::to_string(i) + " " + cases[i].want)) << cases[i].probe;
    EXPECT_EQ(eval("escaped"), "nil");
    EXPECT_TRUE(host_has_line(lines, "LUA ERROR: 'lua' cannot be run from a map script"));
    // Its functions keep their environment when the host calls them; what it
    // sets stays with it; server code keeps what it has.
    EXPECT_EQ(hook_string(HOOK_SAY, 1, u"hi"), u"nil");
    // The same names are nil here, so the map wrote to a string table of its own and not to the
    // one the server scripts use.
    EXPECT_EQ(eval("tostring(string.from_map) .. tostring(mapvar)"), "nilnil");
    // The limits belong to the map's environment: the same expressions outside it still find the
    // functions and the setting's value.
    EXPECT_EQ(eval("type(os.execute) .. type(io.popen) .. game('sv_rcon')"), "functionfunctionsecret-rcon");
    // The settings are program-wide and would stay set for the tests that follow.
    set_sv_rcon = {u"", u""};
    set_sv_password = {u"", u""};
}

// Hooks and timers of a map script name its own functions; freeing them,
// or switching hooks, leaves the server scripts' alone.
TEST_F(luaHost, AMapScriptsHooksAndTimersAreItsOwn) {
    // The server's side of the comparison: functions on say and rcon and one timer. The name said
    // is used again by the map script below, so the two can be told apart only by their owner.
    write("sys/lua/autorun/s.lua",
          "function said() return 'server' end\naddhook('say', 'said')\ntimer(1000, 'said', 'x')\n"
          "function told() end\naddhook('rcon', 'told')\n");
    // The map adds said, frees it and adds it again, and clears its timers with a bare
    // freetimer(). Had these calls gone by name alone, the server's function and timer would be
    // gone as well.
    write("maps/m.lua",
          "function said() return 'map' end\n"
          "function os.execute() return 'map os' end\n"
          "addhook('say', 'said', 1)\naddhook('second', 'os.execute')\n"
          "for _, h in ipairs({'parse', 'rcon', 'log'}) do print(h .. ' ' .. tostring(pcall(addhook, h, 'said'))) end\n"
          "timer(1000, 'said')\nfreehook('say', 'said')\nfreetimer()\n"
          "addhook('say', 'said', 1)\n"
          "for _, h in ipairs({'say', 'hook_rcon', 'second', 'minute', 'nohook'}) do\n"
          "  print('switch ' .. h .. ' ' .. tostring(pcall(sethookstate, h, 0)))\n"
          "end\n"
          "sethookstate('second', 1)\n");
    set_sv_luamap = 1;
    set_sv_map = {u"m", u"m"};
    lua_run_scripts();
    // Both functions named said are attached and run. The map's runs last, so its "map" replaces
    // the "server" returned before it.
    EXPECT_EQ(hook_string(HOOK_SAY, 1, u"hi"), u"map");
    EXPECT_EQ(hook_list[HOOK_SAY].size(), 2u);
    // Two timers were started and the map's freetimer() removed its own, which leaves the
    // server's.
    EXPECT_EQ(Tluatimer::count, 1);
    // The dotted name is resolved among the map's own tables, where os.execute is the function the
    // map defined. The hook is active because the script switched it back on at its end.
    EXPECT_EQ(hook_string(HOOK_SECOND), u"map os");
    auto lines = output();
    // Hooks that see the operator's lines are not for maps.
    for (const char* h : {"parse", "rcon", "log"}) EXPECT_TRUE(host_has_line(lines, std::string(h) + " false")) << h;
    // A hook's switch serves every function on it: a map switches only hooks
    // that hold none of the server scripts' functions.
    for (const char* h : {"say false", "hook_rcon false", "second true", "minute true", "nohook true"})
        EXPECT_TRUE(host_has_line(lines, std::string("switch ") + h)) << h;
    // The refused switches have changed nothing: say and rcon are still on. "minute" was allowed
    // because it holds no functions, and "nohook" because an unknown name is passed over without
    // an error.
    EXPECT_EQ(hook_active[HOOK_SAY], 1);
    EXPECT_EQ(hook_active[HOOK_RCON], 1);
}

// The commands a spawn hook gives wait for the end of the spawn walk; those
// of map code keep the map's fence when they run, those of server scripts
// run as before.
TEST_F(luaHost, AMapScriptsHeldCommandLinesRunFencedLater) {
    // The server script and the map script give the same bot_prefix command from the same hook, so
    // the difference in outcome can come only from who gave it.
    write("sys/lua/autorun/s.lua", "function server_spawn() parse('bot_prefix [server]') end\naddhook('spawn', 'server_spawn')\n");
    write("maps/m.lua",
          "function map_spawn() parse('bot_prefix [map]') parse('mp_startmoney 4321') parse('lua escaped = 1') end\n"
          "addhook('spawn', 'map_spawn')\n");
    set_sv_luamap = 1;
    set_sv_map = {u"m", u"m"};
    lua_run_scripts();
    // Known starting values, so that a command which ran too early or not at all can be seen.
    set_bot_prefix = u"[b] ";
    set_sv_startmoney = {800, 800};
    output();
    // Set by hand, this flag makes parse hold its lines as during a real spawn walk. It goes down
    // again before the queue is run.
    lua_postparse = 1;
    hook_string(HOOK_SPAWN, 1);
    lua_postparse = 0;
    EXPECT_EQ(set_bot_prefix, u"[b] ");  // nothing ran yet
    lua_runpostparse();
    // The server's line has taken effect. The error line for bot_prefix checked at the end shows
    // that the map's was refused, and not merely overwritten by the server's.
    EXPECT_EQ(set_bot_prefix, u"[server]");
    // A map may change the start money, so the same queue lets this line through: 800 becomes
    // 4321.
    EXPECT_EQ(set_sv_startmoney[0], 4321);
    EXPECT_EQ(eval("escaped"), "nil");
    auto lines = output();
    for (const char* word : {"bot_prefix", "lua"})
        EXPECT_TRUE(host_has_line(lines, std::string("LUA ERROR: '") + word + "' cannot be run from a map script")) << word;
}

}  // namespace
}  // namespace zk::test
