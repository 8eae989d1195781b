// Map code's text of arbitrary bytes through the map state's compile, as map
// code meets it: the text at once (a script file, `loadstring`) and through
// `load` with a function that hands it out in pieces of sizes the input
// chooses. Never a crash, the stack as it was, and the compile held to the
// call's time like a call.
#include <lua.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "lua/lua_budget.h"
#include "lua/lua_host.h"
#include "lua/lua_sandbox.h"

namespace {

struct Input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
};

// `load`'s reader: the next piece, its length from the byte before it.
int fuzz_map_piece(lua_State* L) {
    auto* in = static_cast<Input*>(lua_touserdata(L, lua_upvalueindex(1)));
    if (in->at >= in->size) return 0;
    const size_t n = std::min<size_t>(in->data[in->at] + 1u, in->size - in->at - 1);
    lua_pushlstring(L, reinterpret_cast<const char*>(in->data + in->at + 1), n);
    in->at += n + 1;
    return 1;
}

lua_State* fuzz_map_state() {
    lua_State* L = zk::lua_budget_newstate(true);
    if (!L) std::abort();
    luaL_openlibs(L);
    zk::lua_sandbox_setup(L, true);
    lua_settop(L, 0);
    return L;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static lua_State* L = fuzz_map_state();
    if (size == 0) return 0;
    const char* text = reinterpret_cast<const char*>(data + 1);
    zk::lua_budget_map_reset();
    zk::lua_budget_map_enter();
    if (data[0] & 1) {
        Input in{data + 1, size - 1};
        lua_getglobal(L, "load");
        lua_pushlightuserdata(L, &in);
        lua_pushcclosure(L, fuzz_map_piece, 1);
        lua_pushliteral(L, "=fuzz");
        lua_pcall(L, 2, 2, 0);
    } else {
        const int status = zk::lua_load_text(L, text, size - 1, "=fuzz");
        if (size > 1 && text[0] == 0x1b && status == 0) std::abort();
    }
    zk::lua_budget_map_leave();
    lua_settop(L, 0);
    return 0;
}
