/*
 * Checks how mods are enabled, redirect media paths, reach joining clients and run their Lua start
 * scripts. The tests lay out files in a scratch folder and use paths relative to it, so it has to
 * be the working folder while they run. The code under test shares global state such as
 * set_serverModList, set_clientModList, e_server and TModLoader::loadedMods, which the fixture
 * resets around every test. LuaHost connects the script tests to a real Lua state; they install it
 * in mod_script_host only for the call to mods_load_lua.
 */
#include "core/mods.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include <lua.hpp>
#include <unistd.h>

#include "console/con.h"
#include "console/settings.h"
#include "core/state.h"
#include "core/transfer.h"
#include "testkit/scratch.h"

namespace zk {
namespace {

namespace fs = std::filesystem;

class Mods : public ::testing::Test {
protected:
    void SetUp() override {
        scratch_.emplace("mods");
        dir_ = scratch_->path();
        // The tests compare captured output exactly, so the settings that affect messages get
        // fixed values.
        set_debuglog = 0;
        set_silent = 0;
        set_debug = 0;
        // 0 means not hosting; tests that need the server side set it to 1.
        e_server = 0;
        set_serverModList.clear();
        set_clientModList.clear();
        // Empty means that nothing has been loaded yet, which differs from a loaded list without
        // mods.
        TModLoader::loadedMods.reset();
    }
    void TearDown() override {
        set_serverModList.clear();
        set_clientModList.clear();
        TModLoader::loadedMods.reset();
        // A test stores a lambda here that refers to its own local counter, so it must not outlive
        // the test.
        TModLoader::reloadMedia = nullptr;
        Tres::freeall();
        e_server_files.clear();
        e_server = 0;
        scratch_.reset();
    }
    void put(const std::string& rel, const std::string& content = "x") { scratch_->put(rel, content); }
    std::string output(const std::function<void()>& f) { return testkit::capture_stdout(f); }
    // Optional, so that the folder is made in SetUp and removed as the last step of TearDown.
    std::optional<testkit::ScratchFolder> scratch_;
    fs::path dir_;
};

TEST_F(Mods, ListFileEnablesExistingFoldersWithFlagOne) {
    fs::create_directories("mods/m1");
    fs::create_directories("mods/m2");
    struct Case { std::string lines; std::vector<String> want; };
    // A mod counts only with a name, the flag 1 and an existing folder. Blanks around the fields
    // and further fields are ignored, and repeated names are kept in file order.
    const Case cases[] = {
        {"m1,1", {u"m1"}},
        {"m1,0", {}},
        {"m1", {}},
        {"gone,1", {}},
        {"  m1\t, 1 ,extra\r\n", {u"m1"}},
        {"m2,1\nm1,1\nm2,1", {u"m2", u"m1", u"m2"}},
        {",1", {}},
    };
    for (const auto& c : cases) {
        put("sys/mods_server.lst", c.lines);
        // The old entry shows that loading replaces the list and does not add to it.
        set_serverModList = {u"stale"};
        modsLoadServerList();
        EXPECT_EQ(set_serverModList, c.want) << c.lines;
    }
    fs::remove("sys/mods_server.lst");
    // A missing list file is no error: nothing is printed and the list ends up empty.
    EXPECT_EQ(output([] { modsLoadServerList(); }), "");
    EXPECT_TRUE(set_serverModList.empty());
}

TEST_F(Mods, LaterModWinsAndAlternativesAreFound) {
    const std::vector<String> alts{u"bmp", u"jpg"};
    put("gfx/x.png");
    EXPECT_EQ(FindMediaPath(u"gfx/x.png", alts, 1), u"gfx/x.png");  // no mod enabled

    put("mods/a/gfx/x.png");
    put("mods/b/gfx/x.png");
    put("mods/c/gfx/y.bmp");
    set_clientModList = {u"a", u"b"};
    // Both mods have the picture, and the one later in the list wins. Swapping the names below
    // swaps the result.
    EXPECT_EQ(FindMediaPath(u"gfx/x.png", alts, 1), u"mods/b/gfx/x.png");
    set_clientModList = {u"b", u"a"};
    EXPECT_EQ(FindMediaPath(u"gfx/x.png", alts, 1), u"mods/a/gfx/x.png");

    set_clientModList = {u"c"};
    // The mod has no y.png, so the other extensions are tried and "bmp" matches.
    EXPECT_EQ(FindMediaPath(u"gfx/y.png", alts, 1), u"mods/c/gfx/y.bmp");
    // The last argument decides what a failed search returns: an empty text for 1, the path as it
    // was given for 0.
    EXPECT_EQ(FindMediaPath(u"gfx/none.png", alts, 1), u"");
    EXPECT_EQ(FindMediaPath(u"gfx/none.png", alts, 0), u"gfx/none.png");
    EXPECT_EQ(FindMediaPath(u"incbin::gfx/x.png", alts, 1), u"incbin::gfx/x.png");

    // The cached copy of a server's mod wins over the mod folder's alternative.
    put("sys/cache/mods/c/gfx/y.png");
    EXPECT_EQ(FindMediaPath(u"gfx/y.png", alts, 1), u"sys/cache/mods/c/gfx/y.png");
    // A path below the cache is never redirected.
    put("mods/c/sys/cache/z.png");
    put("sys/cache/z.png");
    // The enabled mod does have a file of that name, yet the path stays as it is.
    EXPECT_EQ(FindMediaPath(u"sys/cache/z.png", alts, 1), u"sys/cache/z.png");
}

TEST_F(Mods, ModDescription) {
    auto plain = GetModInfo(u"m");
    // The order is folder, name, description, author, version. Without a mod.txt the folder name
    // also serves as the name.
    EXPECT_EQ(plain, (std::array<String, 5>{u"m", u"m", u"No description available", u"", u"1.0"}));
    put("mods/m/mod.txt", "name=My Mod\nversion=2.0=beta\nauthor=someone\nauthor=else\nnot a pair\n");
    auto info = GetModInfo(u"m");
    // Lines are split at the first "=", so the version keeps its second one. The later author
    // wins, and the line without "=" adds nothing.
    EXPECT_EQ(info, (std::array<String, 5>{u"m", u"My Mod", u"No description available", u"else", u"2.0=beta"}));
}

TEST_F(Mods, ReloadOnlyWhenTheClientListChanged) {
    int reloads = 0;
    TModLoader::reloadMedia = [&] { ++reloads; };
    // The first call reloads although the list is empty, because nothing was loaded before; the
    // second finds no change.
    TModLoader::ReloadMods(0);
    TModLoader::ReloadMods(0);
    EXPECT_EQ(reloads, 1);

    fs::create_directories("mods/a");
    put("sys/mods_client.lst", "a,1\n");
    // This call takes in the list file just written, so the list changes from empty to "a" and the
    // media are reloaded.
    TModLoader::ReloadMods(1);
    EXPECT_EQ(reloads, 2);
    EXPECT_EQ(*TModLoader::loadedMods, std::vector<String>{u"a"});
    TModLoader::ReloadMods(1);
    EXPECT_EQ(reloads, 2);
}

TEST_F(Mods, ServerPathsBecomeCachePathsOnAClient) {
    EXPECT_EQ(mods_fix_resource_path(u"mods/a/gfx/x.png"), u"sys/cache/mods/a/gfx/x.png");
    EXPECT_EQ(mods_fix_resource_path(u"gfx/x.png"), u"gfx/x.png");
    // Paths that climb upwards, start at the root or name a drive give an empty text.
    for (auto bad : {u"mods/../../etc/passwd", u"mods/a/../../../x", u"/etc/passwd", u"..\\x", u"C:/x"})
        EXPECT_EQ(mods_fix_resource_path(bad), u"") << to_utf8(bad);
    // While hosting, the mod folder itself is the source, so the path is not redirected.
    e_server = 1;
    EXPECT_EQ(mods_fix_resource_path(u"mods/a/gfx/x.png"), u"mods/a/gfx/x.png");
}

TEST_F(Mods, ModFilesAreOfferedToJoiningClients) {
    put("mods/m/gfx/gui_icons.png");  // the mod's copy of an interface picture
    put("mods/m/gfx/weapons/ak.png");
    put("mods/m/sfx/shot.wav");
    set_serverModList = {u"m"};
    EXPECT_EQ(output([] { mods_loadServerTransfer(); }), "adding files of mod 'm' to transfer list...\n");
    // Folder order is not fixed, so the files are sorted before they are compared.
    std::sort(e_server_files.begin(), e_server_files.end());
    EXPECT_EQ(e_server_files, (std::vector<String>{u"mods/m/gfx/weapons/ak.png", u"mods/m/sfx/shot.wav"}));
}

TEST_F(Mods, CacheAgesAndFolders) {
    // Indexed by the setting: 2 to 6 stand for 1, 3, 7, 14 and 30 days in seconds, for example 3 *
    // 86400 = 259200. 0 and the out-of-range 7 give -1.
    const int32_t want[] = {-1, 0, 86400, 259200, 604800, 1209600, 2592000, -1};
    for (int v = 0; v <= 7; ++v) {
        set_cachetimeout = v;
        EXPECT_EQ(get_mod_cache_timeout(), want[v]) << v;
    }
    set_cachetimeout = 0;

    fs::create_directories("empty");
    EXPECT_EQ(isdirempty(u"empty"), 1);
    put("full/a");
    EXPECT_EQ(isdirempty(u"full"), 0);
    // A missing folder does not count as empty.
    EXPECT_EQ(isdirempty(u"missing"), 0);
    // An upper limit and not an exact age, so that a slow run still passes.
    EXPECT_LE(get_file_age(u"full/a"), 5);

    put("count/a");
    put("count/sub/b");
    put("count/incbindata/c");
    // The counter is static and adds up over calls, so it has to start at zero.
    TModFileCounter::g_files = 0;
    TModFileCounter::CountFilesInDir(u"count");
    // Subfolders are counted too, but the file below incbindata is left out.
    EXPECT_EQ(TModFileCounter::g_files, 2);
}

// The mods' start scripts through a script host over a real Lua state.
class LuaHost : public ModScriptHost {
public:
    LuaHost() : L(luaL_newstate()) { luaL_openlibs(L); }
    ~LuaHost() override { lua_close(L); }
    void set_global_string(const String& name, const String& value) override {
        std::string v = to_latin1(value);
        // Passing the length keeps zero bytes inside the text, at which a plain C string would
        // end.
        lua_pushlstring(L, v.data(), v.size());
        lua_setglobal(L, to_latin1(name).c_str());
    }
    void set_global_table(const String& name, const std::vector<std::pair<String, String>>& fields) override {
        lua_newtable(L);
        for (const auto& [k, v] : fields) {
            std::string key = to_latin1(k), value = to_latin1(v);
            lua_pushlstring(L, key.data(), key.size());
            lua_pushlstring(L, value.data(), value.size());
            // Key and value lie above the table, which puts it at -3. The call pops both and
            // leaves the table on top for the next field.
            lua_settable(L, -3);
        }
        lua_setglobal(L, to_latin1(name).c_str());
    }
    void set_global_nil(const String& name) override {
        lua_pushnil(L);
        lua_setglobal(L, to_latin1(name).c_str());
    }
    // eval empties the whole Lua stack, so this must not be called while another method has values
    // on it.
    String package_path() override { return latin1(eval("return package.path")); }
    void set_package_path(const String& path) override {
        lua_getglobal(L, "package");
        std::string p = to_latin1(path);
        lua_pushlstring(L, p.data(), p.size());
        lua_setfield(L, -2, "path");
        // lua_setfield has already popped the value, and this removes the package table.
        lua_pop(L, 1);
    }
    bool run_file(const String& path, String& error) override {
        if (luaL_dofile(L, to_latin1(path).c_str()) == 0) return true;
        // The message is copied before it is popped, because Lua may free the string afterwards.
        error = latin1(lua_tostring(L, -1));
        lua_pop(L, 1);
        return false;
    }
    std::string eval(const char* code) {
        // The result is not checked: if the code fails, its error message is on top of the stack
        // and is returned like a value.
        luaL_dostring(L, code);
        std::string out = lua_isstring(L, -1) ? lua_tostring(L, -1) : "<nil>";
        lua_settop(L, 0);
        return out;
    }
    lua_State* L;
};

TEST_F(Mods, StartScriptsSeeTheirFolderAndDescription) {
    put("mods/m1/mod.txt", "name=First\nversion=1.2=rc\nflag\n");
    // The script joins all it can see into one text. The bare "flag" line of mod.txt must arrive
    // as an empty string, and require must find helper.lua in the mod's own lua folder.
    put("mods/m1/lua/main.lua", "seen = MOD_DIR .. '|' .. MOD_INFO.name .. '|' .. MOD_INFO.version .. '|' .. "
                                "tostring(MOD_INFO.flag == '') .. '|' .. require('helper')");
    put("mods/m1/lua/helper.lua", "return 'helped'");
    put("mods/m2/lua/main.lua", "error('broken mod')");
    put("mods/m3/mod.txt", "name=No script");
    set_serverModList = {u"m1", u"m2", u"m3"};

    LuaHost host;
    host.set_package_path(u"./?.lua");
    mod_script_host = &host;
    e_server = 1;
    std::string out = output([] { mods_load_lua(); });
    // The host is a local object, so the global pointer must be cleared before it goes out of
    // scope.
    mod_script_host = nullptr;

    EXPECT_EQ(host.eval("return seen"), "mods/m1/|First|1.2=rc|true|helped");
    EXPECT_EQ(out, "LUA ERROR: mods/m2/lua/main.lua:1: broken mod\n");
    // Both globals are removed again after the scripts, so each type is "nil" and the two join to
    // "nilnil".
    EXPECT_EQ(host.eval("return type(MOD_DIR) .. type(MOD_INFO)"), "nilnil");
    // Each mod with a start script adds two patterns, which stay after the run; m3 has no script
    // and adds none.
    EXPECT_EQ(host.eval("return package.path"),
              "./?.lua;./mods/m1/lua/?.lua;./mods/m1/lua/?/init.lua;./mods/m2/lua/?.lua;./mods/m2/lua/?/init.lua");
}

TEST_F(Mods, StartScriptsRunOnlyWhileHosting) {
    put("mods/m1/lua/main.lua", "ran = true");
    set_serverModList = {u"m1"};
    LuaHost host;
    // A search path written with backslashes makes the added patterns use them as well.
    host.set_package_path(u"a\\?.lua");
    mod_script_host = &host;
    set_debug = 1;
    std::string out = output([] { mods_load_lua(); });
    set_debug = 0;
    mod_script_host = nullptr;
    EXPECT_EQ(out, "parsing Lua mod script for mod 'm1'...\n");
    // e_server is still 0 from SetUp, so the script is announced and its folder joins the search
    // path, but it does not run.
    EXPECT_EQ(host.eval("return tostring(ran)"), "nil");
    EXPECT_EQ(host.eval("return package.path"), "a\\?.lua;.\\mods\\m1\\lua\\?.lua;.\\mods\\m1\\lua\\?\\init.lua");
}

}  // namespace
}  // namespace zk
