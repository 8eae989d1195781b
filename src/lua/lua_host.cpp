#include "lua/lua_host.h"

#include <lua.hpp>

#include <algorithm>
#include <exception>
#include <vector>

#include "console/con.h"
#include "console/settings.h"
#include "core/constants.h"
#include "core/files.h"
#include "core/helpers.h"
#include "core/state.h"
#include "lua/hooks.h"
#include "lua/lua_budget.h"
#include "lua/lua_call.h"
#include "lua/lua_helper.h"
#include "lua/lua_patterns.h"
#include "lua/lua_sandbox.h"
#include "lua/script_api.h"
#include "lua/timers.h"
#include "world/above.h"

namespace zk {

namespace {

const String kErrorPrefix = u"\u00A9255000000LUA ERROR: ";
const String kTracePrefix = u"\u00A9255000000 -> ";

// States replaced by a reset while a call was running on them.
std::vector<lua_State*> lua_retired;

// Prints from inside a function that Lua called: nothing may be thrown back.
void print_error_guarded(const char* bytes, size_t len) noexcept {
    try {
        PRINT_ERROR_TO_Zentrik_CONSOLE(lua_text(bytes, len));
    } catch (...) {
    }
}

String error_text(lua_State* L) { return lua_error_text(L, -1); }

// Extends package.path by the script folders, with the separator the path
// already uses.
void extend_package_path(lua_State* L) {
    lua_getglobal(L, "package");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_getfield(L, -1, "path");
    std::string path;
    lua_tobytes_safe(L, -1, path);
    lua_pop(L, 1);
    const char* s = path.find('\\') != std::string::npos ? "\\" : "/";
    std::string S(s);
    path += ";." + S + "sys" + S + "lua" + S + "?.lua";
    path += ";." + S + "sys" + S + "lua" + S + "?" + S + "init.lua";
    path += ";." + S + "mods" + S + "?.lua";
    path += ";." + S + "mods" + S + "?" + S + "init.lua";
    lua_pushlstring(L, path.data(), path.size());
    lua_setfield(L, -2, "path");
    lua_pop(L, 1);
}

lua_State* make_state(bool map) {
    lua_State* L = lua_budget_newstate(map);
    if (!L) return nullptr;
    // Set up in a window of its own: a reset from inside a long script call
    // must not find the time of that call spent.
    lua_enter();
    luaL_openlibs(L);
    lua_budget_register(L);
    if (map) lua_budget_register_map(L);
    lua_patterns_register(L);
    lua_call_setup(L);
    script_register_all(L);
    std::string version = lua_bytes(constants::kVersion);
    lua_pushlstring(L, version.data(), version.size());
    lua_setglobal(L, "_ZentrikVERSION");
    if (!map) extend_package_path(L);
    lua_sandbox_setup(L, map);
    lua_settop(L, 0);
    lua_leave();
    return L;
}

// Closes a state, or keeps it for `lua_collect_retired` while calls run.
void retire(lua_State*& L) {
    if (!L) return;
    if (lua_running > 0) lua_retired.push_back(L);
    else lua_budget_close(L);
    L = nullptr;
}

// Global assignments from the program run inside a protected call.
struct GlobalAssignment {
    const char* name;
    int type;  // LUA_TNIL, LUA_TBOOLEAN or LUA_TSTRING
    bool boolean;
    const char* bytes;
    size_t len;
};

int assign_global(lua_State* L) {
    auto* a = static_cast<const GlobalAssignment*>(lua_touserdata(L, 1));
    if (a->type == LUA_TBOOLEAN) lua_pushboolean(L, a->boolean ? 1 : 0);
    else if (a->type == LUA_TSTRING) lua_pushlstring(L, a->bytes, a->len);
    else lua_pushnil(L);
    lua_setglobal(L, a->name);
    return 0;
}

bool set_global(const GlobalAssignment& a) {
    String message;
    if (lua_protected(assign_global, const_cast<GlobalAssignment*>(&a), &message)) return true;
    if (!message.empty()) lua_error_line(message);
    return false;
}

bool has_lua_extension(StringView name) {
    size_t dot = name.rfind(u'.');
    return dot != StringView::npos && lower(name.substr(dot + 1)) == u"lua";
}

}  // namespace

bool lua_protected(LuaCFunction fn, void* data, String* error) {
    lua_State* L = lua;
    if (!L) return false;
    int top = lua_gettop(L);
    lua_enter();
    int status = lua_cpcall(L, fn, data);
    if (status != 0 && error) *error = error_text(L);
    lua_settop(L, top);
    lua_leave();
    return status == 0;
}

void lua_collect_retired() {
    if (lua_running > 0) return;
    std::vector<lua_State*> old;
    old.swap(lua_retired);
    for (lua_State* L : old) lua_budget_close(L);
}

void lua_reset() {
    lua_activehooks = 0;
    hooks_clear();
    Tluatimer::freeall();
    retire(lua_map);
    retire(lua);
    lua_collect_retired();
    lua_budget_map_reset();
    if (e_server != 1) return;
    // The server's state is made last: the call helper keeps a quicker way
    // into the state set up last, and the server's hooks are the many.
    lua_map = make_state(true);
    lua = make_state(false);
}

void lua_close() {
    retire(lua_map);
    retire(lua);
    lua_collect_retired();
}

int lua_enabled() { return lua_activehooks > 0 ? 1 : 0; }

void lua_error_line(StringView text) { con(kErrorPrefix + String(text)); }

void PRINT_ERROR_TO_Zentrik_CONSOLE(StringView text) {
    if (text.find(u'\n') == StringView::npos) {
        lua_error_line(text);
        return;
    }
    std::vector<String> lines = split(text, u"\n");
    lua_error_line(lines[0]);
    for (size_t i = 1; i < lines.size(); ++i) {
        if (lines[i] == u"stack traceback:") continue;
        con(kTracePrefix + trim_controls(lines[i]));
    }
}

int lua_traceback(lua_State* L) {
    if (!lua_isstring(L, 1)) return 1;  // a table or other value prints nothing
    lua_settop(L, 1);
    lua_getglobal(L, "debug");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "traceback");
        // A script's own traceback function would run without hooks after
        // the time hook stopped the call.
        if (lua_isfunction(L, -1) && (lua_iscfunction(L, -1) || !lua_budget_time_up())) {
            lua_pushvalue(L, 1);
            lua_pushinteger(L, 2);
            lua_call(L, 2, 1);
            size_t len = 0;
            const char* s = lua_tolstring(L, -1, &len);
            if (s) print_error_guarded(s, len);
            lua_settop(L, 1);
            return 1;
        }
    }
    size_t len = 0;
    const char* s = lua_tolstring(L, 1, &len);
    print_error_guarded(s, len);
    lua_settop(L, 1);
    return 1;
}

int lua_pcall2(lua_State* L, int nargs, int nresults) {
    int func = lua_gettop(L) - nargs;
    if (func < 1) return LUA_ERRRUN;
    for (int i = 1; i < func; ++i) lua_remove(L, 1);
    lua_call_push_traceback(L);
    lua_insert(L, 1);
    lua_enter();
    int status = lua_pcall(L, nargs, nresults, 1);
    lua_leave();
    lua_remove(L, 1);
    if (status != 0) lua_pop(L, 1);
    return status;
}

int lua_load_script(lua_State* L, StringView path, std::string& error) {
    // Map code compiles no more text at once than its bound: a longer file is
    // refused before it is read, so a map cannot make the server hold or read
    // a file of any size.
    const bool map = lua_budget_is_map(L);
    bool too_long = false;
    auto bytes = map ? load_bytes(path, static_cast<int64_t>(constants::kLuaMapSourceMaxBytes), &too_long)
                     : load_bytes(path);
    if (too_long) {
        error = lua_bytes(path) + ": " + lua_map_too_long_text();
        return LUA_ERRSYNTAX;
    }
    if (!bytes) {
        error = "cannot open " + lua_bytes(path);
        return LUA_ERRFILE;
    }
    std::string& code = *bytes;
    // A first line starting with "#" is skipped, as Lua's own file loader
    // does; its line break stays so that line numbers are right.
    if (!code.empty() && code[0] == '#') code.erase(0, std::min(code.find('\n'), code.size()));
    std::string chunkname = "@" + lua_bytes(path);
    int status = lua_load_text(L, code.data(), code.size(), chunkname.c_str());
    if (status != 0) {
        lua_tobytes_safe(L, -1, error);
        lua_pop(L, 1);
    }
    return status;
}

namespace {

const String kNoMapEnv = u"map scripts cannot run: their environment is missing";

// Gives the function on top of the stack the map environment; false (and
// the function stays as it was) when the state has none: map code never
// runs with the server's rights.
bool put_in_map_env(lua_State* L) {
    lua_push_map_env(L);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    lua_setfenv(L, -2);
    return true;
}

// Runs the loaded function on top of the stack in the state it belongs to.
int call_chunk(lua_State* L, int nargs, int nresults, bool map_code) {
    if (!map_code) {
        lua_enter();
        const int status = lua_pcall(L, nargs, nresults, 0);
        lua_leave();
        return status;
    }
    if (!lua_budget_map_share_left()) return -1;
    lua_budget_map_enter();
    const int status = lua_pcall(L, nargs, nresults, 0);
    lua_budget_map_leave();
    return status;
}

// Compiles map code in a window of map code's time, as a call: the compile
// is stopped once that time is up, and what it took is taken from the share.
// -1 when the share has no time left for it.
template <class Load>
int load_map_code(Load&& load) {
    if (!lua_budget_map_share_left()) return -1;
    lua_budget_map_enter();
    const int status = load();
    lua_budget_map_leave();
    return status;
}

bool run_file(StringView path, bool map_code) {
    lua_State* L = map_code ? lua_map : lua;
    if (!L) return false;
    int top = lua_gettop(L);
    std::string error;
    int status = map_code ? load_map_code([&] { return lua_load_script(L, path, error); })
                          : lua_load_script(L, path, error);
    if (status < 0) return false;
    String message;
    if (status == 0 && map_code && !put_in_map_env(L)) {
        status = LUA_ERRRUN;
        message = kNoMapEnv;
    } else if (status == 0) {
        status = call_chunk(L, 0, 0, map_code);
        if (status > 0) message = error_text(L);
    } else {
        message = latin1(error);
        // A compile stopped for its time has no line of the file to name.
        if (message.find(path) == String::npos) message = String(path) + u": " + message;
    }
    lua_settop(L, top);
    if (status > 0) lua_error_line(message);
    return status == 0;
}

}  // namespace

bool lua_run_file(StringView path) { return run_file(path, false); }

bool lua_run_map_file(StringView path) { return run_file(path, true); }

void lua_pfile(StringView path) {
    if (e_server != 1) return;
    lua_run_file(path);
}

int luaL_dofile2(lua_State* L, StringView path) {
    std::string error;
    if (lua_load_script(L, path, error) != 0) {
        PRINT_ERROR_TO_Zentrik_CONSOLE(latin1(error));
        return 0;
    }
    int func = lua_gettop(L);
    for (int i = 1; i < func; ++i) lua_remove(L, 1);
    lua_call_push_traceback(L);
    lua_insert(L, 1);
    lua_enter();
    int status = lua_pcall(L, 0, 0, 1);
    lua_leave();
    lua_remove(L, 1);
    if (status != 0) lua_pop(L, 1);
    return 0;
}

namespace {

void pcmd(const String& text, int nargs, int nresults, bool map_code) {
    lua_State* L = map_code ? lua_map : lua;
    if (e_server != 1 || !L) return;
    int base = std::max(0, lua_gettop(L) - nargs);
    std::string code = lua_bytes(text);
    auto load = [&] { return lua_load_text(L, code.data(), code.size(), code.c_str()); };
    const int loaded = map_code ? load_map_code(load) : load();
    if (loaded < 0) {
        lua_settop(L, base);
        return;
    }
    if (loaded != 0) {
        String message = error_text(L);
        lua_settop(L, base);
        lua_error_line(message);
        return;
    }
    if (map_code && !put_in_map_env(L)) {
        lua_settop(L, base);
        lua_error_line(kNoMapEnv);
        return;
    }
    lua_insert(L, base + 1);
    const int status = call_chunk(L, nargs, nresults, map_code);
    String message = status > 0 ? error_text(L) : String();
    // Results are not kept: nothing reads them, and a console that keeps them
    // would grow the stack with every command.
    lua_settop(L, base);
    if (status > 0) lua_error_line(message);
}

}  // namespace

void lua_pcmd(const String& text, int nargs, int nresults) { pcmd(text, nargs, nresults, false); }

void lua_pmapcmd(const String& text) { pcmd(text, 0, -1, true); }

void lua_addtolib(lua_State* L, const char* library, const char* name, LuaCFunction fn) {
    lua_getglobal(L, library);
    lua_pushcfunction(L, fn);
    lua_setfield(L, -2, name);
    lua_pop(L, 1);
}

bool lua_set_global_nil(const char* name) { return set_global({name, LUA_TNIL, false, nullptr, 0}); }

bool lua_set_global_bool(const char* name, bool value) { return set_global({name, LUA_TBOOLEAN, value, nullptr, 0}); }

bool lua_set_global_string(const char* name, StringView value) {
    std::string bytes = lua_bytes(value);
    return set_global({name, LUA_TSTRING, false, bytes.data(), bytes.size()});
}

void lua_run_scripts(const std::function<void()>& mod_scripts) {
    if (!lua) return;
    const String folder = set_sysfolder + u"/lua/";

    if (!set_sv_luaserver.empty()) {
        String path = folder + set_sv_luaserver;
        if (is_readable_file(path)) {
            if (set_debug != 0) con(u"parsing Lua server script (mp_luaserver = '" + set_sv_luaserver + u"')");
            lua_run_file(path);
        }
    }

    std::vector<String> names = read_dir(folder + u"autorun");
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        if (!has_lua_extension(name)) continue;
        String path = folder + u"autorun/" + name;
        if (file_type(path) != FILETYPE_FILE) continue;
        if (set_debug != 0) con(u"parsing Lua autorun script '" + set_sysfolder + u"/lua/autorun/" + name + u"'");
        lua_set_global_bool("AUTORUN", true);
        lua_run_file(path);
        lua_set_global_nil("AUTORUN");
    }

    if (mod_scripts) mod_scripts();

    const String& map = set_sv_map[1];
    if (set_sv_luamap == 1 && is_readable_file(u"maps/" + map + u".lua")) {
        if (set_debug != 0) con(u"parsing Lua map script 'maps/" + map + u".lua'");
        lua_run_map_file(u"maps/" + map + u".lua");
    }

    const String bot_script = u"bots/Standard AI.lua";
    if (is_readable_file(bot_script)) lua_run_file(bot_script);
    else con(u"Warning: 'bots/Standard AI.lua' not found. Bots will not work properly.");
}

// Trigger_If conditions are map code: their value is read from the map's state.
lua_State* lua_state() { return lua_map; }

}  // namespace zk
