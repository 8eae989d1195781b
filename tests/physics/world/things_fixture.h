// A hosted game with the physics world on, a script state and players that
// may have connections, for script platforms, objects and controllers.
#pragma once

#include <lua.hpp>

#include <string>

#include "game/game_fixture.h"
#include "physics/world/physics_ops.h"
#include "world_fixture.h"

namespace zk::test {

class PhysicsThings : public gametest::GameTest {
protected:
    using Bytes = gametest::Bytes;

    void SetUp() override {
        GameTest::SetUp();
        physics_forget_all();
        set_sv_physics = {1, 1};
        SmartPhysics::enabled = 1;
        SmartPhysics::Initialize();
        lua_reset();
        // try(f): "ok", or f's error message without its position.
        run("function try(f) local ok, e = pcall(f) return ok and 'ok' or (e:gsub('^[^:]*:%d+: ', '')) end");
    }
    void TearDown() override {
        physics_forget_all();
        clear_grid();
        set_sv_physics = {0, 0};
        GameTest::TearDown();
    }

    // The value of a Lua expression through tostring, or "<error: ...>".
    static std::string eval(const std::string& expr) {
        const std::string code = "return tostring(" + expr + ")";
        if (luaL_loadstring(lua, code.c_str()) != 0 || lua_pcall(lua, 0, 1, 0) != 0) {
            std::string e = std::string("<error: ") + (lua_tostring(lua, -1) ? lua_tostring(lua, -1) : "?") + ">";
            lua_pop(lua, 1);
            return e;
        }
        std::string v = lua_tostring(lua, -1) ? lua_tostring(lua, -1) : "";
        lua_pop(lua, 1);
        return v;
    }
    static void run(const std::string& code) { lua_pcmd(latin1(code), 0, 0); }

    // A living player standing at the pixel, body included.
    std::shared_ptr<Tpl> standing(float x, float y, bool joined = false) {
        auto p = player(1, joined);
        p->x = x;
        p->y = y;
        PhysicsPlayer::SetPosition(p->id, static_cast<int>(x), static_cast<int>(y));
        PhysicsPlayer::GetByID(p->id)->Enable();
        return p;
    }
    static Vector2 body_of(const std::shared_ptr<Tpl>& p) { return PhysicsPlayer::GetByID(p->id)->body->GetPosition(); }
};

}  // namespace zk::test
