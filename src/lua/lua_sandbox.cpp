/*
 * Replaces Lua's loading functions with ones that take source text only and, for a map state,
 * builds the fenced environment map code runs in. lua_sandbox_setup registers the loaders, then
 * runs the embedded script, which captures them together with the library and script functions, so
 * those must already be in the globals. The environment it returns is kept in the registry for
 * lua_push_map_env. Map code's text is limited in length and compiled in pieces with a time check
 * before each. A counter shared by the parse functions records whether a console command comes
 * from map code.
 */
#include "lua/lua_sandbox.h"

#include <lua.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>

#include "console/con.h"
#include "console/parse.h"
#include "core/constants.h"
#include "lua/lua_budget.h"
#include "lua/lua_helper.h"
#include "lua/hooks.h"
#include "lua/lua_host.h"

namespace zk {

namespace {

const char* const kRefused = "precompiled chunks are not loaded";

// The registry key of the map environment.
char map_env_key;
// Console commands of map code that are running.
int map_code_depth = 0;

// The console words map code may run (`parse`): what a map needs to run its
// game. Everything else is refused: settings that hold passwords, files,
// addresses or the server's own limits, command files (`exec`), map changes,
// `luareset`, `lua`, `quit`, bans, aliases and the remote-control words.
constexpr std::u16string_view kMapWords[] = {
    // Messages and sounds
    u"say", u"sayteam", u"msg", u"sv_msg", u"sv_msg2", u"cmsg", u"echo", u"sv_sound", u"sv_sound2", u"sv_soundpos",
    u"sv_stopsound", u"hudtxt", u"hudtxt2", u"hudtxtclear", u"hudtxtcolorfade", u"hudtxtalphafade", u"hudtxtmove",
    // Players
    u"slap", u"deathslap", u"maket", u"makect", u"makespec", u"spawnplayer", u"setpos", u"setmoney", u"sethealth",
    u"setmaxhealth", u"setarmor", u"setmvp", u"setscore", u"setassists", u"setdeaths", u"equip", u"strip",
    u"speedmod", u"setname", u"setweapon", u"setammo", u"shake", u"customkill", u"flashplayer", u"killplayer",
    // The world
    u"trigger", u"triggerposition", u"spawnitem", u"removeitem", u"explosion", u"damageobject", u"upgradeobject",
    u"spawnobject", u"killobject", u"spawnnpc", u"flashposition", u"effect", u"endround", u"spawnprojectile",
    u"freeprojectile", u"shoot", u"settile", u"damagetile", u"setteamscores", u"setbackground",
    u"setbackgroundscroll", u"setbackgroundtiles", u"phys_spawnvehicle", u"restart", u"sv_restart", u"restartround",
    u"sv_restartround",
    // Bots
    u"bot_add", u"bot_add_t", u"bot_add_ct", u"bot_kill", u"bot_remove", u"bot_remove_t", u"bot_remove_ct",
    u"bot_remove_all", u"bot_freeze",
    // Rules of the game
    u"sv_fow", u"sv_friendlyfire", u"sv_forcelight", u"sv_daylighttime", u"sv_gamemode", u"sv_gm", u"sv_specmode",
    u"sv_offscreendamage", u"sv_physics", u"mp_assist", u"mp_autoteambalance", u"mp_buymenu", u"mp_buytime",
    u"mp_c4timer", u"mp_curtailedexplosions", u"mp_damagefactor", u"mp_deathdrop", u"mp_dispenser_health",
    u"mp_dispenser_money", u"mp_dmspawnmoney", u"mp_dropgrenades", u"mp_flashlight", u"mp_freezetime",
    u"mp_grenaderebuy", u"mp_hostagepenalty", u"mp_hovertext", u"mp_hud", u"mp_hudscale", u"mp_infammo", u"mp_kevlar",
    u"mp_killbuildingmoney", u"mp_killbuildings", u"mp_killinfo", u"mp_killteambuildings", u"mp_mapgoalscore",
    u"mp_mvp", u"mp_postspawn", u"mp_radar", u"mp_randomspawn", u"mp_recoil", u"mp_respawndelay", u"mp_roundlimit",
    u"mp_roundtime", u"mp_shotweakening", u"mp_smokeblock", u"mp_startmoney", u"mp_supply_items",
    u"mp_teamkillpenalty", u"mp_teleportreload", u"mp_timelimit", u"mp_tkpunish", u"mp_turretdamage",
    u"mp_unbuildable", u"mp_unbuyable", u"mp_vulnerablehostages", u"mp_weaponfadeout", u"mp_winlimit",
    u"mp_zombiedmg", u"mp_zombiekillequip", u"mp_zombiekillscore", u"mp_zombierecover", u"mp_zombiespeedmod",
    u"mp_wpndmg", u"mp_wpndmg_z1", u"mp_wpndmg_z2", u"mp_building_price", u"mp_building_limit", u"mp_building_health",
};

// Lua itself tells a precompiled chunk by this first byte, the escape character. Text such as
// "return 1" passes, and so does empty input.
bool is_precompiled(const char* data, size_t len) { return len > 0 && data[0] == LUA_SIGNATURE[0]; }

// Pushes one message. A name marked with @ or = is shown without its mark, so "@maps/a.lua" gives
// "maps/a.lua: " and the reason; an unmarked name may be the whole source text and is shown as
// "[string]".
void push_refusal(lua_State* L, const char* chunkname, const char* why = kRefused) {
    if (chunkname && (chunkname[0] == '@' || chunkname[0] == '=')) lua_pushfstring(L, "%s: %s", chunkname + 1, why);
    else lua_pushfstring(L, "[string]: %s", why);
}

// Map code compiles no longer text than this in one call: a compile cannot
// be stopped on its way.
bool sandbox_too_long_for_map(lua_State* L, size_t len) {
    // A text of exactly the limit still passes, and code that is not a map's has no limit here.
    return len > constants::kLuaMapSourceMaxBytes && lua_budget_is_map(L);
}

void sandbox_push_too_long(lua_State* L, const char* chunkname) {
    push_refusal(L, chunkname, lua_map_too_long_text());
}

// Hands map code's text to the compiler piece by piece with a look at the
// clock before each, so that the time hook's error stops a compile too.
// Plain C: that error jumps out of the compiler through this function.
struct SandboxPieces {
    // The text belongs to the caller and must stay in place until the load ends, since the
    // compiler reads straight from it.
    const char* data;
    size_t left;
};

const char* sandbox_next_piece(lua_State* L, SandboxPieces& p, size_t* size) {
    // A null piece of size 0 is how a Lua reader reports the end of the chunk.
    if (p.left == 0) {
        *size = 0;
        return nullptr;
    }
    // An error raised here is caught by lua_load, which runs the compiler protected and returns a
    // non-zero status with the message on the stack.
    lua_budget_check(L);
    const char* piece = p.data;
    *size = std::min(p.left, constants::kLuaMapCompilePieceBytes);
    // If a piece were 4 bytes, a text of 10 would go out as 4, 4 and 2, and the next call would
    // report the end.
    p.data += *size;
    p.left -= *size;
    return piece;
}

const char* sandbox_read_text(lua_State* L, void* data, size_t* size) {
    return sandbox_next_piece(L, *static_cast<SandboxPieces*>(data), size);
}

// The chunk, or nil and the message, as the base library's loaders answer.
int load_answer(lua_State* L, int status) {
    if (status == 0) return 1;
    lua_pushnil(L);
    // The message is already on the stack, so nil is moved below it to give the order nil,
    // message.
    lua_insert(L, -2);
    return 2;
}

// A file through the file layer: 0 and the chunk, or non-zero and the message
// on the stack. The message is pushed once nothing with a destructor lives.
int load_file(lua_State* L, const char* path, size_t len) {
    // The error text moves from the std::string into this array, cut to 1023 bytes and a final
    // zero. lua_pushstring can itself raise an error, so it must run after the string is
    // destroyed.
    char message[1024];
    int status = 0;
    try {
        std::string error;
        status = lua_load_script(L, lua_text(path, len), error);
        if (status != 0) std::snprintf(message, sizeof message, "%s", error.c_str());
    } catch (...) {
        // A C++ exception must not travel on through Lua's C frames, so it ends here and becomes
        // an ordinary load failure.
        status = LUA_ERRMEM;
        std::snprintf(message, sizeof message, "not enough memory");
    }
    if (status != 0) lua_pushstring(L, message);
    return status;
}

int safe_loadstring(lua_State* L) {
    size_t len = 0;
    const char* s = luaL_checklstring(L, 1, &len);
    // Without a second argument the text itself is the chunk name, as in the base library, so
    // error messages quote its beginning.
    const char* name = luaL_optstring(L, 2, s);
    return load_answer(L, lua_load_text(L, s, len, name));
}

// The state of one load call. It lives on the C stack of safe_load and holds plain data only, so a
// Lua error that jumps past it skips no destructor.
struct Reader {
    bool first = true;
    bool map = false;
    const char* name = nullptr;
    // Bytes received over all pieces: the length limit applies to the sum, so many short pieces
    // count like one long text.
    size_t total = 0;
    SandboxPieces rest{nullptr, 0};  // what map code's compile has not had yet of the last piece
};

const char* read_piece(lua_State* L, void* data, size_t* size);

// The pieces of `load`'s function; the first one decides whether the chunk
// is source. Map code's pieces go to the compiler as its text does. An error
// raised here ends the load, which then answers nil.
const char* read_load_piece(lua_State* L, void* data, size_t* size) {
    auto* r = static_cast<Reader*>(data);
    // What is left of the last piece goes out before the script's function is called again.
    // read_piece would replace the string in slot 3, and with it the text that rest points into.
    if (r->map && r->rest.left > 0) return sandbox_next_piece(L, r->rest, size);
    const char* piece = read_piece(L, data, size);
    // Other code gets its piece whole, and the end of the chunk is passed on as it is.
    if (!r->map || !piece || *size == 0) return piece;
    r->rest = {piece, *size};
    return sandbox_next_piece(L, r->rest, size);
}

// Calls the function given to load, at stack index 1, and returns the string it produced. nil ends
// the chunk; a result that is neither string nor number is an error.
const char* read_piece(lua_State* L, void* data, size_t* size) {
    auto* r = static_cast<Reader*>(data);
    // Room for the function and its result, since this runs inside the compiler with an unknown
    // amount of stack in use.
    luaL_checkstack(L, 2, "too many nested functions");
    lua_pushvalue(L, 1);
    lua_call(L, 0, 1);
    if (lua_isnil(L, -1)) {
        *size = 0;
        return nullptr;
    }
    if (!lua_isstring(L, -1)) luaL_error(L, "reader function must return a string");
    // Slot 3 keeps the string referenced, so the collector cannot free it while the compiler reads
    // it. The pointer is taken only afterwards because lua_tolstring turns a number into a string
    // in place, and that string must be the one in the slot.
    lua_replace(L, 3);
    const char* piece = lua_tolstring(L, 3, size);
    r->total += *size;
    // Checked before the piece is handed on, so the compiler gets nothing beyond the limit.
    if (sandbox_too_long_for_map(L, r->total)) {
        sandbox_push_too_long(L, r->name);
        lua_error(L);
    }
    // Only the first byte of the whole chunk tells source from precompiled code, so later pieces
    // need no test.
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
    r.map = lua_budget_is_map(L);
    luaL_checktype(L, 1, LUA_TFUNCTION);
    // Fixes the stack layout read_piece relies on and drops further arguments. The name stays at
    // index 2, which keeps r.name valid during the load.
    lua_settop(L, 3);  // the function, the name and a slot for the piece read last
    return load_answer(L, lua_load(L, read_load_piece, &r, r.name));
}

int safe_loadfile(lua_State* L) {
    size_t len = 0;
    // The base library reads standard input when no path is given; here that case answers nil and
    // a message instead.
    const char* path = luaL_optlstring(L, 1, nullptr, &len);
    if (!path) {
        lua_pushnil(L);
        lua_pushliteral(L, "standard input is not read");
        return 2;
    }
    return load_answer(L, load_file(L, path, len));
}

// Loads and runs a file and returns all its results. Unlike safe_loadfile it raises a load failure
// as an error, and errors of the running chunk reach the caller because lua_call does not catch
// them.
int safe_dofile(lua_State* L) {
    size_t len = 0;
    const char* path = luaL_optlstring(L, 1, nullptr, &len);
    if (!path) return luaL_error(L, "standard input is not read");
    const int base = lua_gettop(L);
    if (load_file(L, path, len) != 0) return lua_error(L);
    lua_call(L, 0, LUA_MULTRET);
    // What lies above the arguments are the results: with one argument base is 1, and if the chunk
    // returns two values the top is 3, so 2 is returned.
    return lua_gettop(L) - base;
}

// `parse` for map code: the console then refuses the `lua` command.
int map_parse(lua_State* L) {
    // The real parse function is kept as the closure's upvalue; it is put below the arguments,
    // where lua_pcall expects it.
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    ++map_code_depth;
    // The protected call makes sure the counter goes down again after an error too; the error is
    // then raised anew. Without this, one failing command would leave every later command marked
    // as map code's.
    const int status = lua_pcall(L, lua_gettop(L) - 1, LUA_MULTRET, 0);
    --map_code_depth;
    if (status != 0) return lua_error(L);
    // The call has consumed the function and its arguments, so everything left on the stack is a
    // result.
    return lua_gettop(L);
}

// Whether every function on the hook a name gives (as `sethookstate` reads
// it) is map code's: a hook's on-flag serves all its functions, so switching
// one that server scripts listen on would switch them too.
int map_may_switch(lua_State* L) {
    size_t n = 0;
    // This can raise a Lua error, so it comes before the first C++ object is made.
    const char* s = luaL_checklstring(L, 1, &n);
    bool mine = true;
    try {
        const int hook = hook_find(replace_all(lua_text(s, n), u"hook_", u""), true);
        const String prefix = latin1(kLuaMapGlobal) + u".";
        // An unknown hook, or one with no functions, leaves the answer true, so the call goes on
        // to sethookstate itself.
        if (hook >= 0)
            for (const auto& h : hook_list[static_cast<size_t>(hook)]) mine = mine && starts_with(h->name, prefix);
    } catch (...) {
        // If the check cannot be finished, the answer is no and the hook stays as it is.
        mine = false;
    }
    lua_pushboolean(L, mine);
    return 1;
}

// Run once per state with map_parse as its argument: sets require's Lua
// searcher to the loaders above and returns the map environment.
const char* const kSetup = R"lua(
local map_parse, map_may_switch, MAP = ...
local G = _G
local type, error, pairs, ipairs, tostring, select, rawset, setmetatable, getmetatable, setfenv, getfenv =
      type, error, pairs, ipairs, tostring, select, rawset, setmetatable, getmetatable, setfenv, getfenv
local loadstring, load, loadfile, collectgarbage = loadstring, load, loadfile, collectgarbage
local gsub, gmatch, match, find, sub, lower, concat =
      string.gsub, string.gmatch, string.match, string.find, string.sub, string.lower, table.concat
local io_open, io_lines, io_close = io.open, io.lines, io.close

-- The Lua searcher of require over the loaders that take source only; `env`
-- becomes the environment of what it loads, and `allowed` says which files
-- it may look at.
local function searcher(pkg, env, allowed)
  return function(name)
    local path = pkg.path
    if type(path) ~= "string" then error("'package.path' must be a string", 2) end
    local file, tried = gsub(gsub(name, "%.", "/"), "%%", "%%%%"), {}
    for template in gmatch(path, "[^;]+") do
      local candidate = gsub(template, "%?", file)
      local f = (not allowed or allowed(candidate)) and io_open(candidate, "r")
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
if not MAP then
  package.loaders[2] = searcher(package)
  return nil
end

-- This is the map state: map code runs in M, never in the state's own
-- globals G, whose functions reach files, commands and the collector. Reads
-- in M fall through to S: the base functions and the script interface as
-- the state was made, own copies of the libraries (a map's changes stay with
-- the map) and fenced io, os, debug, package and the functions that name
-- files or web addresses. The host finds the map's hooks and timers under
-- the global MAP, the only way from G to M.
local M, S = {}, {}
local map_envs = setmetatable({}, {__mode = "k"})
map_envs[M] = true
local function copy(t)
  local c = {}
  for k, v in pairs(t) do c[k] = v end
  return c
end
local function own(fn, err)
  if fn then setfenv(fn, M) end
  return fn, err
end

-- newproxy makes userdata with a metatable of their own, and so a
-- finalizer: finalizers run without the time hook.
for k, v in pairs(G) do
  if type(v) == "function" and k ~= "newproxy" then S[k] = v end
end
S._ZentrikVERSION = G._ZentrikVERSION
for _, name in ipairs({"string", "table", "math", "coroutine"}) do S[name] = copy(G[name]) end
S._G = M

-- Files: read only, and only below maps/.
local function in_maps(path)
  if type(path) ~= "string" or find(path, "[%z\\:]") then return false end
  path = gsub(path, "^%./", "")
  local l = lower(path)
  if l ~= "maps" and sub(l, 1, 5) ~= "maps/" then return false end
  for part in gmatch(path, "[^/]+") do
    if part == ".." then return false end
  end
  return true
end
local function check_path(path, level)
  if not in_maps(path) then
    error("'" .. tostring(path) .. "': map scripts may only read files in maps/", level + 1)
  end
end
local function confined(fn)
  return function(path, ...)
    check_path(path, 2)
    return fn(path, ...)
  end
end
-- Map code never holds a file handle: the handles' shared metatable is its
-- own __index, so a handle hands out the methods of every file and a place
-- for a finalizer. It gets a table whose functions call its handle.
local io_type = io.type
local handles = setmetatable({}, {__mode = "k"})
local function proxy(h)
  local p = {}
  local function method(name)
    local m = h[name]
    return function(self, ...)
      if handles[self] ~= h then error("bad argument #1 to '" .. name .. "' (file expected)", 2) end
      return m(h, ...)
    end
  end
  p.read, p.lines, p.seek, p.close = method("read"), method("lines"), method("seek"), method("close")
  handles[p] = h
  return setmetatable(p, {__tostring = function() return tostring(h) end, __metatable = false})
end
local function handle_of(f)
  return type(f) == "table" and handles[f]
end
S.io = {
  open = function(path, mode)
    check_path(path, 2)
    if mode ~= nil and mode ~= "r" and mode ~= "rb" then
      error("map scripts may only open files for reading", 2)
    end
    local h, err, code = io_open(path, mode or "r")
    if not h then return h, err, code end
    return proxy(h)
  end,
  lines = confined(io_lines),
  close = function(f)
    local h = handle_of(f)
    if not h then error("bad argument #1 to 'close' (file expected)", 2) end
    return io_close(h)
  end,
  type = function(f)
    local h = handle_of(f)
    if h then return io_type(h) end
    return nil
  end,
  enumdir = confined(io.enumdir),
  isdir = confined(io.isdir),
}
S.os = {clock = os.clock, time = os.time, date = os.date, difftime = os.difftime, millisecs = os.millisecs,
        info = os.info}
S.debug = {traceback = debug.traceback}
for _, name in ipairs({"checksumfile", "reqfiletransfer", "addfiletransfer", "removefiletransfer"}) do
  S[name] = confined(G[name])
end
local image = G.image
S.image = function(path, ...)
  if type(path) == "string" and find(path, "://", 1, true) then
    error("map scripts may not use web addresses", 2)
  end
  return image(path, ...)
end
S.reqhttp = function() error("map scripts may not use web addresses", 2) end

local mpackage = {path = "maps/?.lua;maps/?/init.lua", cpath = "", preload = {}, loaded = {}}
S.package = mpackage
for _, name in ipairs({"string", "table", "math", "coroutine", "os", "io", "debug"}) do
  mpackage.loaded[name] = S[name]
end
mpackage.loaded._G, mpackage.loaded.package = M, mpackage
S.module = function() error("module is not available to map scripts", 2) end

S.loadstring = function(...) return own(loadstring(...)) end
S.load = function(...) return own(load(...)) end
S.loadfile = function(path)
  check_path(path, 2)
  return own(loadfile(path))
end
S.dofile = function(path)
  check_path(path, 2)
  local fn, err = own(loadfile(path))
  if not fn then error(err, 0) end
  return fn()
end
local map_searcher = searcher(mpackage, M, in_maps)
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
-- The metatable of texts serves the host's own code in this state too.
S.getmetatable = function(v)
  local t = type(v)
  if t == "string" or t == "userdata" then return nil end
  return getmetatable(v)
end
-- Stopping the collector would let the whole state run out of memory.
local collect_options = {collect = true, count = true, step = true}
S.collectgarbage = function(option, ...)
  if option ~= nil and not collect_options[option] then
    error("collectgarbage('" .. tostring(option) .. "') is not available to map scripts", 2)
  end
  return collectgarbage(option, ...)
end

local secrets = {sv_rcon = true, sv_password = true}
local game = G.game
S.game = function(name, ...)
  if type(name) == "string" and secrets[lower(match(name, "^[^%z]*"))] then return "" end
  return game(name, ...)
end
S.parse = map_parse

-- Hooks and timers of map code name functions of M.
local function mapped(name)
  if type(name) == "string" or type(name) == "number" then return MAP .. "." .. name end
  return name
end
local addhook, freehook, timer, freetimer = G.addhook, G.freehook, G.timer, G.freetimer
-- These hooks see the operator's console and remote-control lines, passwords
-- included.
local private_hooks = {parse = true, rcon = true, log = true}
S.addhook = function(hook, fn, ...)
  if private_hooks[hook] then error("hook '" .. hook .. "' is not available to map scripts", 2) end
  return addhook(hook, mapped(fn), ...)
end
S.freehook = function(hook, fn, ...) return freehook(hook, mapped(fn), ...) end
local sethookstate = G.sethookstate
S.sethookstate = function(hook, ...)
  if type(hook) == "string" and not map_may_switch(hook) then
    error("hook '" .. hook .. "' has functions of the server's scripts; a map script cannot switch it", 2)
  end
  return sethookstate(hook, ...)
end
-- The timers map code made, so that freeing "every timer" frees only those.
local timers = {}
S.timer = function(ms, fn, ...)
  local param = select(1, ...)
  if type(fn) == "string" or type(fn) == "number" then
    timers[tostring(fn) .. "\0" .. tostring(param or "")] = {mapped(fn), param or ""}
  end
  return timer(ms, mapped(fn), ...)
end
S.freetimer = function(fn, ...)
  if fn == nil or fn == "" then
    for key, t in pairs(timers) do
      freetimer(t[1], t[2])
      timers[key] = nil
    end
    return
  end
  return freetimer(mapped(fn), ...)
end

setmetatable(M, {
  __index = S,
  -- The one global the host reads from map code: a Trigger_If condition's value.
  __newindex = function(t, k, v)
    if k == "_zentrik_trigger_if" then G[k] = v else rawset(t, k, v) end
  end,
  __metatable = false,
})
rawset(G, MAP, M)

-- The state's own globals keep nothing a map could use to leave its fence,
-- should a way to them be found: what M needs was taken above.
-- The host's error handler reads debug.traceback from G: a table of its own,
-- apart from the one map code may change.
G.io, G.newproxy, G.os, G.debug = nil, nil, nil, {traceback = debug.traceback}
G.package.loadlib, G.package.loaders = nil, {}
return M
)lua";

}  // namespace

// Compiles text without running it. As with luaL_loadbuffer, 0 means the chunk is on the stack and
// any other status means a message is there instead, and the refusals keep to that too.
int lua_load_text(lua_State* L, const char* data, size_t len, const char* chunkname) {
    if (is_precompiled(data, len)) {
        push_refusal(L, chunkname);
        return LUA_ERRSYNTAX;
    }
    // Text that is not map code's goes to the compiler whole, with no length limit.
    if (!lua_budget_is_map(L)) return luaL_loadbuffer(L, data, len, chunkname);
    if (len > constants::kLuaMapSourceMaxBytes) {
        sandbox_push_too_long(L, chunkname);
        return LUA_ERRSYNTAX;
    }
    // A local is enough here, since lua_load has finished with its reader by the time it returns.
    SandboxPieces pieces{data, len};
    return lua_load(L, sandbox_read_text, &pieces, chunkname);
}

const char* lua_map_too_long_text() {
    // Built on the first call and kept, so the returned pointer stays valid and callers that raise
    // Lua errors need hold no string of their own.
    static const std::string text = "map scripts compile at most " +
                                    std::to_string(constants::kLuaMapSourceMaxBytes) + " bytes of text at once";
    return text.c_str();
}

void lua_sandbox_setup(lua_State* L, bool map) {
    // The loaders must be registered before the script below runs, since it takes them from the
    // globals into locals for require and the map environment.
    lua_register(L, "loadstring", safe_loadstring);
    lua_register(L, "load", safe_load);
    lua_register(L, "loadfile", safe_loadfile);
    lua_register(L, "dofile", safe_dofile);
    // This is the program's own text, so it skips lua_load_text and the limits for map code.
    int status = luaL_loadbuffer(L, kSetup, std::strlen(kSetup), "=sandbox");
    if (status == 0) {
        // Wraps the parse function found in the globals at this moment; one registered later would
        // not be the one map code calls.
        lua_getglobal(L, "parse");
        lua_pushcclosure(L, map_parse, 1);
        lua_pushcfunction(L, map_may_switch);
        // The name makes the script build the map environment and store it under that global. With
        // nil it only sets the searcher of require and returns nil.
        if (map) lua_pushstring(L, kLuaMapGlobal);
        else lua_pushnil(L);
        status = lua_pcall(L, 3, 1, 0);
    }
    if (status != 0) {
        size_t n = 0;
        const char* s = lua_tolstring(L, -1, &n);
        // Copied before the pop, because the Lua string may be collected once it is off the stack.
        String message = s ? lua_text(s, n) : String(u"sandbox");
        lua_pop(L, 1);
        lua_error_line(message);
        return;
    }
    // The address of map_env_key serves as the key, so no string key in the registry can clash
    // with it. lua_rawset wants the key below the value, hence the insert; storing a nil result
    // leaves no entry.
    lua_pushlightuserdata(L, &map_env_key);
    lua_insert(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// Pushes exactly one value: the map environment, or nil if setup stored none, so callers must test
// it before use.
void lua_push_map_env(lua_State* L) {
    lua_pushlightuserdata(L, &map_env_key);
    lua_rawget(L, LUA_REGISTRYINDEX);
}

namespace {

// What the map environment puts in front of the names map code gives.
const String& map_name_prefix() {
    static const String prefix = latin1(kLuaMapGlobal) + u".";
    return prefix;
}

}  // namespace

bool lua_map_name(StringView name) { return starts_with(name, map_name_prefix()); }

// Removes the prefix the map environment added, so with a global named X, "X.f" becomes "f". A
// name without the prefix comes back unchanged.
String lua_map_own_name(StringView name) {
    return String(lua_map_name(name) ? name.substr(map_name_prefix().size()) : name);
}

bool lua_map_code_running() { return map_code_depth > 0; }

// Clears the mark, so that lua_map_code_running answers false, and returns the former depth. The
// caller must hand that value to lua_map_code_resume afterwards, or the commands still running
// lose their mark.
int lua_map_code_suspend() {
    const int depth = map_code_depth;
    map_code_depth = 0;
    return depth;
}

// Sets the depth instead of adding to it, so pairs of suspend and resume must be nested properly.
void lua_map_code_resume(int depth) { map_code_depth = depth; }

void lua_parse_as_map_code(StringView text) {
    // The destructor lowers the counter even if parse throws. Copying is forbidden because a copy
    // would lower it a second time without having raised it.
    struct Mark {
        Mark() { ++map_code_depth; }
        ~Mark() { --map_code_depth; }
        Mark(const Mark&) = delete;
        Mark& operator=(const Mark&) = delete;
    } mark;
    parse(text);
}

bool lua_map_word_allowed(StringView word) {
    // The set is built from kMapWords on the first call and then reused.
    static const std::unordered_set<String> words = [] {
        std::unordered_set<String> set;
        for (std::u16string_view w : kMapWords) set.emplace(w);
        return set;
    }();
    // Only the word asked for is lowered, so "SAY" matches "say", but an entry of kMapWords with a
    // capital letter would never match. The whole word must be equal; a common beginning is not
    // enough.
    return words.count(lower(word)) > 0;
}

}  // namespace zk
