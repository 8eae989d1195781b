// What scripts may load, and the environment map scripts run in.
//
// Lua 5.1 loads precompiled chunks (they begin with ESC "Lua") without
// checking their bytes, so a damaged or crafted one can corrupt the process.
// Every loader of the script host, and the ones scripts call (`loadstring`,
// `load`, `loadfile`, `dofile`, `require`), takes source text only.
//
// Maps come from third parties and the server hands them to every client, so
// the code a map brings (its script and its Trigger_If conditions) runs in a
// Lua state of its own (`lua_map`, lua_host.h), which shares nothing with the
// server scripts' state: no globals, no metatables, no memory, no files. In
// it, map code runs in an environment of its own with the base functions and
// the script interface as the state was made, own copies of the libraries,
// files read only and only below maps/ (through tables that call the file,
// never the file handle itself), no `newproxy` (so no userdata, and no
// finalizer, that map code could make or reach), `os` only for clocks,
// dates and the system's family, no web addresses, no passwords (`game`), a
// `parse` that runs only the game's words (`lua_map_word_allowed`) and a
// `sethookstate` for hooks that hold no function of the server scripts.
// Functions a map script loads or defines keep that environment wherever
// they are called from; its hooks and timers are named "_zentrik_map.<name>" and found in it.
#pragma once

#include <cstddef>

#include "console/above.h"
#include "core/text.h"

struct lua_State;

namespace zk {

// Loads Lua source as a chunk: 0 and the function on the stack, or a non-zero
// Lua status and the error message on the stack. A precompiled chunk is
// refused with "<chunk>: precompiled chunks are not loaded". In the map
// state the text is held to its bound and the compile to the running call's
// time, as the time hook holds a call (its error, status LUA_ERRRUN).
int lua_load_text(lua_State* L, const char* data, size_t len, const char* chunkname);
// Why map code's text is refused when it passes its bound.
const char* lua_map_too_long_text();

// The global of the map state that holds the map environment: the first
// part of the names of map code's hooks and timers.
inline constexpr char kLuaMapGlobal[] = "_zentrik_map";
// A hook's or timer's name as map code gave it: without the "_zentrik_map."
// the map environment put in front.
String lua_map_own_name(StringView name);
// Whether a hook's or timer's name is map code's ("_zentrik_map.<name>").
bool lua_map_name(StringView name);

// Replaces the loaders of the base library and of `require` by ones that
// refuse precompiled chunks and, for the map state (`map`), builds the map
// environment. Called for every new state once the script interface is
// registered.
void lua_sandbox_setup(lua_State* L, bool map);

// Pushes the map environment of the state (nil when it has none).
void lua_push_map_env(lua_State* L);

// While a console command that map code gave runs (`lua_map_code_running`,
// console/above.h), a call the program makes into Lua (a hook) is not map
// code: it puts the mark aside (`suspend`, which returns what `resume` takes
// back) while it runs.
int lua_map_code_suspend();
void lua_map_code_resume(int depth);

// Runs a command text that map code gave earlier (a line held back while the
// spawn hooks ran) with the map's fence, as it would have run at once.
void lua_parse_as_map_code(StringView text);

}  // namespace zk
