#include "lua/script_general.h"

#include <lua.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "console/con.h"
#include "console/parse.h"
#include "console/settings.h"
#include "core/clock.h"
#include "core/frameclock.h"
#include "core/digest.h"
#include "core/files.h"
#include "core/state.h"
#include "core/utf8.h"
#include "game/game.h"
#include "game/player.h"
#include "lua/hooks.h"
#include "lua/lua_helper.h"
#include "lua/lua_sandbox.h"
#include "lua/timers.h"
#include "world/fow.h"

namespace zk {

namespace {

// Pushes the text form of the value at idx without metamethods: strings
// and numbers as Lua writes them, booleans and nil by name, anything else as
// its type name and the low 32 bits of its address.
void push_plain_text(lua_State* L, int idx) {
    switch (lua_type(L, idx)) {
    case LUA_TNUMBER:
    case LUA_TSTRING:
        lua_pushvalue(L, idx);
        lua_tolstring(L, -1, nullptr);
        break;
    case LUA_TBOOLEAN: lua_pushstring(L, lua_toboolean(L, idx) ? "true" : "false"); break;
    case LUA_TNIL: lua_pushliteral(L, "nil"); break;
    default: {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%s: %08X", luaL_typename(L, idx),
                      static_cast<unsigned>(reinterpret_cast<uintptr_t>(lua_topointer(L, idx)) & 0xFFFFFFFFu));
        lua_pushstring(L, buf);
    }
    }
}

// The text of a value as `print` shows it: a __tostring metamethod's result
// (itself in its plain text form), else the plain text form.
void push_print_text(lua_State* L, int idx) {
    if (luaL_callmeta(L, idx, "__tostring")) {
        int result = lua_gettop(L);
        push_plain_text(L, result);
        lua_remove(L, result);
        return;
    }
    push_plain_text(L, idx);
}

// The argument slot of a text the prepare step left on top of the stack.
void take_top_text(lua_State* L, ScriptArgs& a) {
    a.count = 1;
    a.a[0] = ScriptArg{ScriptArgType::Text, true, 0, 0, nullptr, 0, false};
    a.a[0].bytes = lua_tolstring(L, -1, &a.a[0].len);
}

// Pushes the text form of a listing entry, or "" without one.
void push_listing_text(lua_State* L, int idx) {
    int t = lua_type(L, idx);
    if (t == LUA_TSTRING || t == LUA_TNUMBER) {
        lua_pushvalue(L, idx);
        lua_tolstring(L, -1, nullptr);  // converts the copy, never the key lua_next reads
    } else {
        lua_pushliteral(L, "");
    }
}

// Builds the listing of the globals as one text of lines.
void listing_prepare(lua_State* L, ScriptArgs& a, bool functions) {
    lua_settop(L, 0);
    lua_newtable(L);  // 1: the lines
    int n = 0;
    lua_pushstring(L, functions ? "----- List of LUA Funcs -----" : "----- List of LUA Vars -----");
    lua_rawseti(L, 1, ++n);
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX) != 0) {
        const int key = lua_gettop(L) - 1, value = lua_gettop(L);
        const int t = lua_type(L, value);
        const char* prefix = nullptr;
        if (functions) {
            if (t == LUA_TFUNCTION) prefix = "function: '";
        } else if (t == LUA_TNUMBER) {
            prefix = "number: '";
        } else if (t == LUA_TSTRING) {
            prefix = "string: '";
        } else if (t == LUA_TBOOLEAN) {
            prefix = "boolean: '";
        } else if (t == LUA_TTABLE) {
            prefix = "table: '";
        }
        if (prefix) {
            lua_pushstring(L, prefix);
            push_listing_text(L, key);
            if (functions) {
                lua_pushliteral(L, "'");
                lua_concat(L, 3);
            } else {
                lua_pushliteral(L, "' = '");
                push_listing_text(L, value);
                lua_pushliteral(L, "'");
                lua_concat(L, 5);
            }
            lua_rawseti(L, 1, ++n);
        }
        lua_pop(L, 1);
    }
    // Joined through a buffer: a few stack slots whatever the number of lines.
    luaL_Buffer text;
    luaL_buffinit(L, &text);
    for (int k = 1; k <= n; ++k) {
        lua_rawgeti(L, 1, k);
        luaL_addvalue(&text);
        if (k < n) luaL_addchar(&text, '\n');
    }
    luaL_pushresult(&text);
    take_top_text(L, a);
}

int enumdir_next(lua_State* L) {
    lua_Integer i = lua_tointeger(L, lua_upvalueindex(2));
    if (i > static_cast<lua_Integer>(lua_objlen(L, lua_upvalueindex(1)))) return 0;
    lua_rawgeti(L, lua_upvalueindex(1), static_cast<int>(i));
    lua_pushinteger(L, i + 1);
    lua_replace(L, lua_upvalueindex(2));
    return 1;
}

String without_final_slash(StringView path) {
    if (!path.empty() && (path.back() == u'/' || path.back() == u'\\')) path.remove_suffix(1);
    return String(path);
}

}  // namespace

void lua_runpostparse() {
    // Lines held while these run are appended and run in the same pass.
    for (size_t k = 0; k < lua_parsebuffer.size(); ++k) {
        HeldLine line = lua_parsebuffer[k];
        if (line.map_code) lua_parse_as_map_code(line.text);
        else parse(line.text);
    }
    lua_parsebuffer.clear();
}

void script_print_prepare(lua_State* L, ScriptArgs& a) {
    const int n = lua_gettop(L);
    // Joined through a buffer, so any number of values fits the stack.
    luaL_Buffer text;
    luaL_buffinit(L, &text);
    for (int k = 1; k <= n; ++k) {
        push_print_text(L, k);
        luaL_addvalue(&text);
        if (k < n) luaL_addchar(&text, '\t');
    }
    luaL_pushresult(&text);
    take_top_text(L, a);
}

void script_print(const ScriptArgs& a, ScriptResults&) { con(UTF8ToNative::StringToUTF8(a.text(1))); }

void script_msg(const ScriptArgs& a, ScriptResults&) {
    if (e_server == 1 && (e_state_set == 1 || e_state_set == 2))
        game_message(0, 1, UTF8ToNative::StringToUTF8(a.text(1)), 1, 0);
}

void script_msg2(const ScriptArgs& a, ScriptResults&) {
    if (e_server == 1 && (e_state_set == 1 || e_state_set == 2))
        game_message(0, 1, UTF8ToNative::StringToUTF8(a.text(2)), 1, a.integer(1));
}

void script_parse(const ScriptArgs& a, ScriptResults&) {
    // Decoded before the cut: a ";" written in the "UTF-8:" form must not
    // smuggle a second command past it.
    String text = UTF8ToNative::StringToUTF8(a.text(1));
    if (a.integer(2) == 1) {
        size_t semicolon = text.find(u';');
        if (semicolon != String::npos) text.resize(semicolon);
    }
    if (lua_postparse == 1) lua_parsebuffer.push_back({text, lua_map_code_running()});
    else parse(text);
}

void script_vars_prepare(lua_State* L, ScriptArgs& a) { listing_prepare(L, a, false); }
void script_funcs_prepare(lua_State* L, ScriptArgs& a) { listing_prepare(L, a, true); }

void script_print_lines(const ScriptArgs& a, ScriptResults&) {
    for (const auto& line : split(a.text(1), u"\n")) con(line);
}

void script_addhook(const ScriptArgs& a, ScriptResults&) {
    if (!addhook(a.text(1), a.text(2), a.integer(3)))
        throw ScriptError("addhook: not enough memory for map scripts: the function is not added");
}
void script_freehook(const ScriptArgs& a, ScriptResults&) { freehook(a.text(1), a.text(2)); }
void script_sethookstate(const ScriptArgs& a, ScriptResults&) { sethookstate(a.text(1), a.integer(2)); }

void script_checksumstring(const ScriptArgs& a, ScriptResults& out) {
    out.text(SHA256String(ChecksumString(a.text(1))));
}

void script_checksumfile(const ScriptArgs& a, ScriptResults& out) {
    String path = a.text(1);
    DigestWords words = path_is_safe(path) ? Checksum(path) : DigestWords(8, 0);
    out.text(SHA256String(words));
}

void script_fow_in(const ScriptArgs& a, ScriptResults& out) {
    int id = a.integer(1);
    auto player = id >= 1 && id <= 32 ? Tpl::get(id) : nullptr;
    if (!player) {
        out.integer(0);
        return;
    }
    fow_calc(*player, 60);
    out.integer(fow_in(a.integer(2), a.integer(3)));
}

void script_timer(const ScriptArgs& a, ScriptResults&) {
    if (!Tluatimer::addtimer(a.integer(1), a.text(2), a.text(3), a.integer(4)))
        throw ScriptError("timer: not enough memory for map scripts: the timer is not made");
}

void script_freetimer(const ScriptArgs& a, ScriptResults&) { Tluatimer::freetimer(a.text(1), a.text(2)); }

void script_io_enumdir(const ScriptArgs& a, ScriptResults& out) {
    String folder = a.text(1);
    std::vector<String> names;
    if (path_is_safe(folder) && file_type(without_final_slash(folder)) == FILETYPE_DIR) {
        names = read_dir(folder);
        if (!a.boolean(2)) {
            names.push_back(u".");
            names.push_back(u"..");
        }
    }
    std::sort(names.begin(), names.end());
    out.table(static_cast<int>(names.size()), 0);
    for (size_t k = 0; k < names.size(); ++k) {
        out.text(names[k]);
        out.set_index(static_cast<int>(k + 1));
    }
    out.number(1);
    out.closure(enumdir_next, 2);
}

void script_io_isdir(const ScriptArgs& a, ScriptResults& out) {
    String path = without_final_slash(a.text(1));
    out.boolean(path_is_safe(path) && file_type(path) == FILETYPE_DIR);
}

void script_os_millisecs(const ScriptArgs&, ScriptResults& out) {
    out.number(MilliSecs());
}

void script_os_info(const ScriptArgs&, ScriptResults& out) {
    out.table(0, 1);
    out.bytes("linux");
    out.set_field("family");
}

bool script_physics_open(ScriptResults& out) {
    if (set_sv_physics[0] != 0) return true;
    con(u"\u00A9255000000Lua Physics Error: API call without initialization");
    out.boolean(false);
    return false;
}

}  // namespace zk
