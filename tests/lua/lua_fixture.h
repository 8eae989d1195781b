// A hosted game's script state in a temporary working folder, with the
// console output captured.
#pragma once

#include <gtest/gtest.h>
#include <lua.hpp>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/con.h"
#include "console/settings.h"
#include "core/files.h"
#include "core/state.h"
#include "lua/hooks.h"
#include "lua/lua_host.h"
#include "lua/timers.h"

namespace zk::test {

class LuaTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zk-lua-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        folder_ = tmpl;
        old_dir_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);
        e_server = 1;
        e_state_set = 2;
        set_debuglog = 0;
        set_debuglua = 1;
        set_debug = 0;
        set_silent = 0;
        set_sysfolder = u"sys";
        set_sv_luaserver = u"server.lua";
        set_sv_luamap = 0;
        set_sv_map = {u"", u""};
        ms = 0;
        lua_reset();
        // try(f): "ok", or f's error message without its position.
        run("function try(f) local ok, e = pcall(f) return ok and 'ok' or (e:gsub('^[^:]*:%d+: ', '')) end");
        ::testing::internal::CaptureStdout();
    }

    void TearDown() override {
        std::fputs(::testing::internal::GetCapturedStdout().c_str(), stderr);
        e_server = 0;
        lua_reset();
        e_state_set = 0;
        std::filesystem::current_path(old_dir_);
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }

    void write(const std::string& rel, const std::string& content) {
        std::filesystem::path p = folder_ / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
    }

    // Runs Lua code in the server's state (errors print as the console's).
    void run(const std::string& code) { lua_pcmd(latin1(code), 0, 0); }

    // The value of a Lua expression through tostring, or "<error: ...>".
    std::string eval(const std::string& expr) {
        lua_State* L = lua;
        std::string code = "return tostring(" + expr + ")";
        if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
            std::string e = std::string("<error: ") + (lua_tostring(L, -1) ? lua_tostring(L, -1) : "?") + ">";
            lua_pop(L, 1);
            return e;
        }
        std::string v = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        return v;
    }

    // Runs `code`, which a time limit must stop: it ends within 5 s and the
    // console says it was stopped after the server scripts' 1000 ms.
    void expect_stopped_in_time(const std::string& code) {
        const auto t = std::chrono::steady_clock::now();
        run(code);
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t).count();
        EXPECT_LT(ms, 5000) << code;
        bool stopped = false;
        for (const auto& line : output())
            stopped |= line.find("script stopped after running longer than 1000 ms") != std::string::npos;
        EXPECT_TRUE(stopped) << code;
    }

    // The console lines since the last call (colour codes removed).
    std::vector<std::string> output() {
        std::string text = ::testing::internal::GetCapturedStdout();
        // Captured text holds the test's own failure messages too: pass it on.
        std::fputs(text.c_str(), stderr);
        ::testing::internal::CaptureStdout();
        std::vector<std::string> lines;
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return lines;
    }

    std::filesystem::path folder_;
    std::filesystem::path old_dir_;
};

}  // namespace zk::test
