#include "lua/lua_sandbox.h"

#include <lua.hpp>

#include <cstdio>
#include <cstring>
#include <string>

#include "console/con.h"
#include "lua/lua_helper.h"
#include "lua/lua_host.h"

namespace zk {

namespace {

const char* const kRefused = "precompiled chunks are not loaded";

// The registry key of the map environment.
char map_env_key;
// Console commands of map code that are running.
int map_code_depth = 0;

bool is_precompiled(const char* data, size_t len) { return len > 0 && data[0] == LUA_SIGNATURE[0]; }

void push_refusal(lua_State* L, const char* chunkname) {
    if (chunkname && (chunkname[0] == '@' || chunkname[0] == '=')) lua_pushfstring(L, "%s: %s", chunkname + 1, kRefused);
    else lua_pushfstring(L, "[string]: %s", kRefused);
}

// The chunk, or nil and the message, as the base library's loaders answer.
int load_answer(lua_State* L, int status) {
    if (status == 0) return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

// A file through the file layer: 0 and the chunk, or non-zero and the message
// on the stack. The message is pushed once nothing with a destructor lives.
int load_file(lua_State* L, const char* path, size_t len) {
    char message[1024];
    int status = 0;
    try {
        std::string error;
        status = lua_load_script(L, lua_text(path, len), error);
        if (status != 0) std::snprintf(message, sizeof message, "%s", error.c_str());
    } catch (...) {
        status = LUA_ERRMEM;
        std::snprintf(message, sizeof message, "not enough memory");
    }
    if (status != 0) lua_pushstring(L, message);
    return status;
}

int safe_loadstring(lua_State* L) {
    size_t len = 0;
    const char* s = luaL_checklstring(L, 1, &len);
    const char* name = luaL_optstring(L, 2, s);
    return load_answer(L, lua_load_text(L, s, len, name));
}

struct Reader {
    bool first = true;
    const char* name = nullptr;
};

// The pieces of `load`'s function; the first one decides whether the chunk
// is source. An error raised here ends the load, which then answers nil.
const char* read_piece(lua_State* L, void* data, size_t* size) {
    auto* r = static_cast<Reader*>(data);
    luaL_checkstack(L, 2, "too many nested functions");
    lua_pushvalue(L, 1);
    lua_call(L, 0, 1);
    if (lua_isnil(L, -1)) {
        *size = 0;
        return nullptr;
    }
    if (!lua_isstring(L, -1)) luaL_error(L, "reader function must return a string");
    lua_replace(L, 3);
    const char* piece = lua_tolstring(L, 3, size);
    if (r->first && *size > 0) {
        r->first = false;
        if (is_precompiled(piece, *size)) {
            push_refusal(L, r->name);
            lua_error(L);
        }
    }
    return piece;
}

int safe_load(lua_State* L) {
    Reader r;
    r.name = luaL_optstring(L, 2, "=(load)");
    luaL_checktype(L, 1, LUA_TFUNCTION);
    lua_settop(L, 3);  // the function, the name and a slot for the piece read last
    return load_answer(L, lua_load(L, read_piece, &r, r.name));
}

int safe_loadfile(lua_State* L) {
    size_t len = 0;
    const char* path = luaL_optlstring(L, 1, nullptr, &len);
    if (!path) {
        lua_pushnil(L);
        lua_pushliteral(L, "standard input is not read");
        return 2;
    }
    return load_answer(L, load_file(L, path, len));
}

int safe_dofile(lua_State* L) {
    size_t len = 0;
    const char* path = luaL_optlstring(L, 1, nullptr, &len);
    if (!path) return luaL_error(L, "standard input is not read");
    const int base = lua_gettop(L);
    if (load_file(L, path, len) != 0) return lua_error(L);
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L) - base;
}

// `parse` for map code: the console then refuses the `lua` command.
int map_parse(lua_State* L) {
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    ++map_code_depth;
    const int status = lua_pcall(L, lua_gettop(L) - 1, LUA_MULTRET, 0);
    --map_code_depth;
    if (status != 0) return lua_error(L);
    return lua_gettop(L);
}

// Run once per state with map_parse as its argument: sets require's Lua
// searcher to the loaders above and returns the map environment.
const char* const kSetup = R"lua(
local map_parse = ...
local G = _G
local type, error, pairs, ipairs, tostring, setmetatable, setfenv, getfenv =
      type, error, pairs, ipairs, tostring, setmetatable, setfenv, getfenv
local loadstring, load, loadfile = loadstring, load, loadfile
local addhook, timer, game = addhook, timer, game
local gsub, gmatch, match, lower, concat = string.gsub, string.gmatch, string.match, string.lower, table.concat
local io_open = io.open

-- The Lua searcher of require over the loaders that take source only; `env`
-- becomes the environment of what it loads.
local function searcher(pkg, env)
  return function(name)
    local path = pkg.path
    if type(path) ~= "string" then error("'package.path' must be a string", 2) end
    local file, tried = gsub(gsub(name, "%.", "/"), "%%", "%%%%"), {}
    for template in gmatch(path, "[^;]+") do
      local candidate = gsub(template, "%?", file)
      local f = io_open(candidate, "r")
      if f then
        f:close()
        local fn, err = loadfile(candidate)
        if not fn then
          error("error loading module '" .. name .. "' from file '" .. candidate .. "':\n\t" .. err, 2)
        end
        if env then setfenv(fn, env) end
        return fn
      end
      tried[#tried + 1] = "\n\tno file '" .. candidate .. "'"
    end
    return concat(tried)
  end
end
package.loaders[2] = searcher(package)

-- M stays empty: reads go to S (what M shows instead of the globals), then to
-- the globals; new globals go to the globals.
local M, S = {}, {}
local map_envs = setmetatable({}, {__mode = "k"})
map_envs[M] = true
local function without(t, name)
  local c = {}
  for k, v in pairs(t) do c[k] = v end
  c[name] = nil
  return c
end
local function own(fn, err)
  if fn then setfenv(fn, M) end
  return fn, err
end

S._G = M
S.os = without(os, "execute")
S.io = without(io, "popen")
S.debug = {traceback = debug.traceback}
local mpackage = {path = package.path, cpath = "", preload = {}, loaded = {}}
S.package = mpackage
for _, name in ipairs({"string", "table", "math", "coroutine"}) do mpackage.loaded[name] = G[name] end
mpackage.loaded._G, mpackage.loaded.os, mpackage.loaded.io = M, S.os, S.io
mpackage.loaded.debug, mpackage.loaded.package = S.debug, mpackage
S.module = function() error("module is not available to map scripts", 2) end

S.loadstring = function(...) return own(loadstring(...)) end
S.load = function(...) return own(load(...)) end
S.loadfile = function(...) return own(loadfile(...)) end
S.dofile = function(file)
  local fn, err = own(loadfile(file))
  if not fn then error(err, 0) end
  return fn()
end
local map_searcher = searcher(mpackage, M)
S.require = function(name)
  name = tostring(name)
  local loaded = mpackage.loaded
  if loaded[name] then return loaded[name] end
  local loader = mpackage.preload[name]
  if type(loader) ~= "function" then
    loader = map_searcher(name)
    if type(loader) ~= "function" then
      error("module '" .. name .. "' not found:\n\tno field package.preload['" .. name .. "']" .. loader, 2)
    end
  end
  local result = loader(name)
  if result ~= nil then loaded[name] = result end
  if loaded[name] == nil then loaded[name] = true end
  return loaded[name]
end

-- Environments map code made; any other one reads as M.
S.getfenv = function(f)
  if f == nil then f = 1 end
  if type(f) == "number" then
    if f == 0 then return M end
    f = f + 1
  end
  local env = getfenv(f)
  if map_envs[env] then return env end
  return M
end
S.setfenv = function(f, t)
  if type(t) ~= "table" then error("bad argument #2 to 'setfenv' (table expected, got " .. type(t) .. ")", 2) end
  if type(f) == "number" then
    if f == 0 then error("'setfenv' cannot change the global environment in a map script", 2) end
    f = f + 1
  end
  if not map_envs[getfenv(f)] then error("'setfenv' cannot change the environment of that function", 2) end
  map_envs[t] = true
  local result = setfenv(f, t)
  return result
end

local secrets = {sv_rcon = true, sv_password = true}
S.game = function(name, ...)
  if type(name) == "string" and secrets[lower(match(name, "^[^%z]*"))] then return "" end
  return game(name, ...)
end
S.parse = map_parse

-- What the host calls by name later is looked up in the globals: such a name
-- may not start with one that means something else to map code.
local hidden = {addhook = true, timer = true}
for k in pairs(S) do hidden[k] = true end
local function check_name(name)
  if type(name) == "string" and hidden[match(name, "^[^.%z]*")] then
    error("'" .. name .. "' cannot be called by name from a map script", 3)
  end
end
S.addhook = function(hook, fn, ...)
  check_name(fn)
  return addhook(hook, fn, ...)
end
S.timer = function(ms, fn, ...)
  check_name(fn)
  return timer(ms, fn, ...)
end

setmetatable(S, {__index = G})
setmetatable(M, {
  __index = S,
  __newindex = function(_, k, v)
    if hidden[k] then
      if v == nil then v = false end
      S[k] = v
    else
      G[k] = v
    end
  end,
  __metatable = false,
})
return M
)lua";

}  // namespace

int lua_load_text(lua_State* L, const char* data, size_t len, const char* chunkname) {
    if (is_precompiled(data, len)) {
        push_refusal(L, chunkname);
        return LUA_ERRSYNTAX;
    }
    return luaL_loadbuffer(L, data, len, chunkname);
}

void lua_sandbox_setup(lua_State* L) {
    lua_register(L, "loadstring", safe_loadstring);
    lua_register(L, "load", safe_load);
    lua_register(L, "loadfile", safe_loadfile);
    lua_register(L, "dofile", safe_dofile);
    int status = luaL_loadbuffer(L, kSetup, std::strlen(kSetup), "=sandbox");
    if (status == 0) {
        lua_getglobal(L, "parse");
        lua_pushcclosure(L, map_parse, 1);
        status = lua_pcall(L, 1, 1, 0);
    }
    if (status != 0) {
        size_t n = 0;
        const char* s = lua_tolstring(L, -1, &n);
        String message = s ? lua_text(s, n) : String(u"sandbox");
        lua_pop(L, 1);
        lua_error_line(message);
        return;
    }
    lua_pushlightuserdata(L, &map_env_key);
    lua_insert(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

void lua_push_map_env(lua_State* L) {
    lua_pushlightuserdata(L, &map_env_key);
    lua_rawget(L, LUA_REGISTRYINDEX);
}

bool lua_map_code_running() { return map_code_depth > 0; }

}  // namespace zk
