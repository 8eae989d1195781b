// Script text of arbitrary bytes through the script host's loader: never a
// crash, and a precompiled chunk (first byte ESC) never reaches Lua's own
// loader for them, which trusts its input.
#include <lua.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "lua/lua_sandbox.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static lua_State* L = luaL_newstate();
    const int status = zk::lua_load_text(L, reinterpret_cast<const char*>(data), size, "=fuzz");
    if (size > 0 && data[0] == 0x1b) {
        const char* message = lua_tostring(L, -1);
        if (status == 0 || !message || !std::strstr(message, "precompiled chunks are not loaded")) std::abort();
    }
    lua_settop(L, 0);
    return 0;
}
