// What scripts may load, and the environment map scripts run in.
//
// Lua 5.1 loads precompiled chunks (they begin with ESC "Lua") without
// checking their bytes, so a damaged or crafted one can corrupt the process.
// Every loader of the script host, and the ones scripts call (`loadstring`,
// `load`, `loadfile`, `dofile`, `require`), takes source text only.
//
// Maps come from third parties and the server hands them to every client, so
// the code a map brings (its script and its Trigger_If conditions) runs in an
// environment of its own: a table whose reads fall through to the globals and
// whose new globals are stored there (hooks and timers find them by name), but
// in which `os.execute`, `io.popen`, C modules, the debug library, `module`,
// the real global table and the server's passwords (`game`) are out of reach.
// Functions a map script loads or defines keep that environment wherever they
// are called from. Names the host later calls by name (`addhook`, `timer`) may
// not name what the environment hides, and a console command run by map code
// (`parse`) may not be the `lua` command.
#pragma once

#include <cstddef>

#include "core/text.h"

struct lua_State;

namespace zk {

// Loads Lua source as a chunk: 0 and the function on the stack, or a non-zero
// Lua status and the error message on the stack. A precompiled chunk is
// refused with "<chunk>: precompiled chunks are not loaded".
int lua_load_text(lua_State* L, const char* data, size_t len, const char* chunkname);

// Replaces the loaders of the base library and of `require` by ones that
// refuse precompiled chunks, and builds the map environment. Called for every
// new state once the script interface is registered.
void lua_sandbox_setup(lua_State* L);

// Pushes the map environment of the state (nil when it has none).
void lua_push_map_env(lua_State* L);

// True while a console command that map code gave (`parse`) runs.
bool lua_map_code_running();

}  // namespace zk
