// Running Lua in the hosted game's script state from a game-fixture test.
#pragma once

#include <lua.hpp>

#include <string>

#include "core/text.h"
#include "lua/lua_host.h"

namespace zk::test {

// Runs Lua code in the server's state (errors print as the console's).
inline void script_run(const std::string& code) { lua_pcmd(latin1(code), 0, 0); }

// The value of a Lua expression through tostring, or "<error: ...>".
inline std::string script_eval(const std::string& expr) {
    const std::string code = "return tostring(" + expr + ")";
    if (luaL_loadstring(lua, code.c_str()) != 0 || lua_pcall(lua, 0, 1, 0) != 0) {
        std::string e = lua_tostring(lua, -1) ? lua_tostring(lua, -1) : "?";
        lua_pop(lua, 1);
        return "<error: " + e + ">";
    }
    std::string v = lua_tostring(lua, -1) ? lua_tostring(lua, -1) : "";
    lua_pop(lua, 1);
    return v;
}

// A list of numbers as "1 2 3", for comparing list results.
inline const char* kListText =
    "function listtext(t) local s = {} for i, v in ipairs(t) do s[i] = tostring(v) end "
    "return table.concat(s, ' ') end";

}  // namespace zk::test
