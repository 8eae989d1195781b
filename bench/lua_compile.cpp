// The compile of an ordinary map script (functions, tables, hooks and plain
// statements, about 1 MiB) in the map state as map code meets it: its text
// handed to the compiler in pieces with a look at the clock before each, in
// a window of map code's time; beside it, the same text compiled at once
// with Lua's own buffer loader, as the map state did before its compile was
// held to the call's time.
#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <string>

#include "lua/lua_budget.h"
#include "lua/lua_host.h"
#include "lua/lua_sandbox.h"

namespace {

const std::string& map_script() {
    static const std::string text = [] {
        std::string s;
        for (int i = 0; s.size() < 1000000; ++i) {
            const std::string n = std::to_string(i);
            s += "t" + n + " = {x = " + n + ", y = 'point " + n + "', z = {1, 2, 3}}\n";
            s += "function on_hit" + n + "(id, source, weapon, hp)\n"
                 "  if hp > 50 and weapon ~= 0 or source == id then\n"
                 "    msg('hit ' .. id .. ' by ' .. source)\n"
                 "  elseif hp < 10 then return 1 end\n"
                 "  for k = 1, 3 do t" + n + ".z[k] = t" + n + ".z[k] + hp end\n"
                 "end\n";
        }
        return s;
    }();
    return text;
}

lua_State* bench_map_state() {
    static lua_State* L = [] {
        lua_State* s = zk::lua_budget_newstate(true);
        luaL_openlibs(s);
        return s;
    }();
    return L;
}

void compile_in_pieces(benchmark::State& state) {
    lua_State* L = bench_map_state();
    const std::string& text = map_script();
    for (auto _ : state) {
        zk::lua_budget_map_reset();
        zk::lua_budget_map_enter();
        const int status = zk::lua_load_text(L, text.data(), text.size(), "=map");
        zk::lua_budget_map_leave();
        if (status != 0) state.SkipWithError(lua_tostring(L, -1));
        lua_settop(L, 0);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void compile_at_once(benchmark::State& state) {
    lua_State* L = bench_map_state();
    const std::string& text = map_script();
    for (auto _ : state) {
        zk::lua_enter();
        const int status = luaL_loadbuffer(L, text.data(), text.size(), "=map");
        zk::lua_leave();
        if (status != 0) state.SkipWithError(lua_tostring(L, -1));
        lua_settop(L, 0);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

}  // namespace

BENCHMARK(compile_in_pieces)->Unit(benchmark::kMillisecond);
BENCHMARK(compile_at_once)->Unit(benchmark::kMillisecond);
