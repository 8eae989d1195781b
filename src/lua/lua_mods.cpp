/*
 * Lets the mods' start scripts set globals, read and change package.path and run a file in the
 * server's Lua state. Text is converted to bytes first, and the two C functions get only pointers
 * to it through lua_protected, so the converted strings must live until that call returns.
 * run_file makes its own protected call between lua_enter and lua_leave and restores the stack
 * itself.
 */
#include "lua/lua_mods.h"

#include <lua.hpp>

#include <string>
#include <utility>
#include <vector>

#include "core/files.h"
#include "lua/lua_helper.h"
#include "lua/lua_host.h"
#include "lua/lua_sandbox.h"

namespace zk {

namespace {

// Plain data handed to the protected C functions below, so that a Lua error
// raised inside them never jumps over a C++ object.
struct TableAssignment {
    const char* name;
    const std::vector<std::pair<std::string, std::string>>* fields;
};

int assign_table(lua_State* L) {
    auto* a = static_cast<TableAssignment*>(lua_touserdata(L, 1));
    lua_newtable(L);
    for (const auto& [key, value] : *a->fields) {
        // Passing the lengths keeps zero bytes inside a key or value; the global's name goes as a
        // C string and would end at the first one.
        lua_pushlstring(L, key.data(), key.size());
        lua_pushlstring(L, value.data(), value.size());
        lua_settable(L, -3);
    }
    // The table is stored only once it is filled. An empty list still replaces the old value with
    // an empty table, and of two equal keys the later one wins.
    lua_setglobal(L, a->name);
    return 0;
}

// Reads (value null) or writes package.path. The reader copies into a string
// the caller owns; this function itself holds nothing with a destructor.
struct PathAccess {
    const char* value;
    size_t len;
    std::string* out;
};

int access_package_path(lua_State* L) {
    auto* a = static_cast<PathAccess*>(lua_touserdata(L, 1));
    lua_getglobal(L, "package");
    // Without a package table a write is dropped and a read leaves the caller's string empty.
    if (!lua_istable(L, -1)) return 0;
    if (a->value) {
        lua_pushlstring(L, a->value, a->len);
        lua_setfield(L, -2, "path");
        return 0;
    }
    lua_getfield(L, -1, "path");
    size_t n = 0;
    const char* text = lua_isstring(L, -1) ? lua_tolstring(L, -1, &n) : nullptr;
    if (text) a->out->assign(text, n);
    return 0;
}

class LuaModHost : public ModScriptHost {
public:
    void set_global_string(const String& name, const String& value) override {
        lua_set_global_string(lua_bytes(name).c_str(), value);
    }
    void set_global_table(const String& name, const std::vector<std::pair<String, String>>& fields) override {
        std::vector<std::pair<std::string, std::string>> bytes;
        for (const auto& [k, v] : fields) bytes.emplace_back(lua_bytes(k), lua_bytes(v));
        std::string global = lua_bytes(name);
        TableAssignment a{global.c_str(), &bytes};
        lua_protected(assign_table, &a);
    }
    void set_global_nil(const String& name) override { lua_set_global_nil(lua_bytes(name).c_str()); }
    String package_path() override {
        std::string out;
        PathAccess a{nullptr, 0, &out};
        lua_protected(access_package_path, &a);
        return latin1(out);
    }
    void set_package_path(const String& path) override {
        std::string bytes = lua_bytes(path);
        // c_str() is not null even for an empty path, so access_package_path still takes this as a
        // write.
        PathAccess a{bytes.c_str(), bytes.size(), nullptr};
        lua_protected(access_package_path, &a);
    }
    bool run_file(const String& path, String& error) override {
        lua_State* L = lua;
        if (!L) {
            error = u"no script state";
            return false;
        }
        auto bytes = load_bytes(path);
        if (!bytes) {
            error = u"cannot open " + path;
            return false;
        }
        int top = lua_gettop(L);
        std::string chunk = "@" + lua_bytes(path);
        lua_enter();
        int status = lua_load_text(L, bytes->data(), bytes->size(), chunk.c_str());
        // A failed load and a failed run both leave their message on top of the stack, so one
        // branch below serves both.
        if (status == 0) status = lua_pcall(L, 0, 0, 0);
        if (status != 0) {
            size_t n = 0;
            const char* msg = lua_tolstring(L, -1, &n);
            error = msg ? lua_text(msg, n) : String(u"error");
        }
        // Drops the message, if there is one; its text was copied into error before this, since
        // msg points into the Lua string.
        lua_settop(L, top);
        lua_leave();
        return status == 0;
    }
};

LuaModHost host;

}  // namespace

ModScriptHost* lua_mod_host() { return &host; }

}  // namespace zk
