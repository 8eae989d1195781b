/*
 * Converts between Lua values and the program's texts: both text readers take their bytes from
 * `lua_tobytes_safe` and widen them with `latin1`, while the argument checkers leave by a Lua
 * error on a wrong type.
 */
#include "lua/lua_helper.h"

#include <lua.hpp>

#include <cstdio>

namespace zk {

const char* zentrik_lua_tolstring(lua_State* L, int index, size_t* len) { return lua_tolstring(L, index, len); }

const char* zentrik_luaL_checklstring(lua_State* L, int index, size_t* len) {
    return luaL_checklstring(L, index, len);
}

const char* zentrik_luaL_optlstring(lua_State* L, int index, const char* def, size_t* len) {
    return luaL_optlstring(L, index, def, len);
}

bool luaL_checkboolean(lua_State* L, int index) {
    // luaL_typerror does not return, so the conversion below sees only real booleans; 0 or "false"
    // is refused, not read as true.
    if (lua_type(L, index) != LUA_TBOOLEAN) luaL_typerror(L, index, "boolean");
    return lua_toboolean(L, index) != 0;
}

bool luaL_optboolean(lua_State* L, int index, bool def) {
    if (lua_isnoneornil(L, index)) return def;
    return luaL_checkboolean(L, index);
}

bool lua_tobytes_safe(lua_State* L, int index, std::string& out) {
    switch (lua_type(L, index)) {
    case LUA_TSTRING: {
        size_t len = 0;
        const char* s = lua_tolstring(L, index, &len);  // a string is never converted
        // Assigned with its length, so zero bytes inside the string are kept.
        out.assign(s, len);
        return true;
    }
    case LUA_TNUMBER: {
        char buf[64];
        // lua_tolstring would turn the number in its stack slot into a string, which can allocate
        // and confuses lua_next when the slot holds a key. 3.0 comes out as "3".
        int n = std::snprintf(buf, sizeof buf, LUA_NUMBER_FMT, static_cast<double>(lua_tonumber(L, index)));
        out.assign(buf, n > 0 ? static_cast<size_t>(n) : 0);
        return true;
    }
    default:
        out.clear();
        return false;
    }
}

String lua_tostring_safe(lua_State* L, int index) {
    std::string bytes;
    lua_tobytes_safe(L, index, bytes);
    return latin1(bytes);
}

String lua_error_text(lua_State* L, int index) {
    std::string bytes;
    if (!lua_tobytes_safe(L, index, bytes)) bytes = lua_isnil(L, index) ? "nil" : "(error object is not a string)";
    return latin1(bytes);
}

std::string lua_bytes(StringView text) {
    // "ab", a character 0, then "cd" gives "ab".
    size_t end = text.find(u'\0');
    return to_latin1(end == StringView::npos ? text : text.substr(0, end));
}

}  // namespace zk
