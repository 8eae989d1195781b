// The script functions of the physics world: its reader, the creators of
// platforms, objects and controllers, and the changers of parents, textures,
// materials, forces and attributes.
#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "lua/above.h"
#include "lua/script_general.h"
#include "lua/script_physics.h"
#include "physics/engine/body.h"
#include "physics/engine/vertices.h"

namespace zk {

void script_physics(const ScriptArgs& a, ScriptResults& out) {
    if (!script_physics_open(out)) return;
    const int id = a.integer(1);
    const std::string_view value = a.bytes(2);
    if (id == 0) {
        if (std::vector<int32_t> ids; physics_list(value, ids)) {
            out.list(ids);
            return;
        }
    }
    const int typ = physics_type(id);
    if (typ < 0) {
        out.boolean(false);
        return;
    }
    if (value == "type") {
        out.number(typ);
        return;
    }
    if (value == "typename") {
        out.text(physics_type_name(id));
        return;
    }
    const TBody* body = physics_body(id);
    if (!body) {
        out.boolean(false);
        return;
    }
    if (value == "posx") out.number(body->_position.X);
    else if (value == "posy") out.number(body->_position.Y);
    else if (value == "rot") out.number(body->_rotation);
    else if (value == "velx") out.number(body->_linearVelocity.X);
    else if (value == "vely") out.number(body->_linearVelocity.Y);
    else if (value == "angularvel") out.number(body->_angularVelocity);
    else if (value == "static") out.number(body->_isStatic);
    else if (value == "torque") out.number(body->_torque);
    else if (value == "mass") out.number(body->_mass);
    else out.boolean(false);
}

namespace {

// Creators answer the new thing's physics id; nothing made answers 0 or
// false as the function's row says.
template <class T>
void answer_made(ScriptResults& out, const T* thing, bool zero) {
    if (thing) out.number(physics_id(*thing));
    else if (zero) out.number(0);
    else out.boolean(false);
}

// A vertex text: numbers separated by ",", an even count of at least six,
// taken in pairs; a part that is no number counts as 0. Empty for any other
// count.
TVertices vertex_text(const ScriptArgs& a, int k) {
    TVertices v;
    const std::vector<String> parts = split(a.text(k), u",");
    if (parts.size() <= 5 || parts.size() % 2 != 0) return v;
    for (size_t i = 0; i + 1 < parts.size(); i += 2) v.Add(Vector2(to_float(parts[i]), to_float(parts[i + 1])));
    return v;
}

void answer_done(ScriptResults& out, int done) { out.boolean(done == 1); }

}  // namespace

void script_physics_platform_rectangle(const ScriptArgs& a, ScriptResults& out) {
    if (!script_physics_open(out)) return;
    answer_made(out, phys_platform_rectangle(a.real(1), a.real(2), a.real(3), a.real(4), a.real(5)), true);
}

void script_physics_platform_circle(const ScriptArgs& a, ScriptResults& out) {
    if (!script_physics_open(out)) return;
    answer_made(out, phys_platform_circle(a.real(1), a.real(2), a.real(3), a.real(4), a.real(5)), true);
}

void script_physics_platform_polygon(const ScriptArgs& a, ScriptResults& out) {
    if (!script_physics_open(out)) return;
    const TVertices v = vertex_text(a, 4);
    answer_made(out, v.Count() > 0 ? phys_platform_polygon(v, a.real(1), a.real(2), a.real(3)) : nullptr, true);
}

void script_physics_object_polygon(const ScriptArgs& a, ScriptResults& out) {
    if (!script_physics_open(out)) return;
    const TVertices v = vertex_text(a, 4);
    answer_made(out, v.Count() > 0 ? phys_object_polygon(v, a.real(1), a.real(2), a.real(3)) : nullptr, false);
}

void script_physics_object_tile(const ScriptArgs& a, ScriptResults& out) {
    if (!script_physics_open(out)) return;
    answer_made(out, phys_object_tile(a.integer(4), a.real(1), a.real(2), a.real(3)), false);
}

void script_physics_object_rectangle(const ScriptArgs& a, ScriptResults& out) {
    if (!script_physics_open(out)) return;
    answer_made(out, phys_object_rectangle(a.real(1), a.real(2), a.real(3), a.real(4), a.real(5)), false);
}

void script_physics_object_tire(const ScriptArgs& a, ScriptResults& out) {
    if (!script_physics_open(out)) return;
    answer_made(out, phys_object_tire(a.real(1), a.real(2), a.real(3), a.real(4), a.real(5)), false);
}

void script_physics_object_circle(const ScriptArgs& a, ScriptResults& out) {
    if (!script_physics_open(out)) return;
    answer_made(out, phys_object_circle(a.real(1), a.real(2), a.real(3), a.real(4), a.real(5)), false);
}

void script_physics_controller(const ScriptArgs& a, ScriptResults& out) {
    if (!script_physics_open(out)) return;
    answer_made(out, phys_controller(a.integer(4), a.integer(5), a.real(1), a.real(2), a.real(3)), true);
}

void script_physics_destroy(const ScriptArgs& a, ScriptResults& out) {
    if (script_physics_open(out)) answer_done(out, phys_destroy(a.integer(1)));
}

void script_physics_setparent(const ScriptArgs& a, ScriptResults& out) {
    if (!script_physics_open(out)) return;
    answer_done(out, a.integer(1) == a.integer(2) ? 0 : phys_setparent(a.integer(1), a.integer(2)));
}

void script_physics_settexture(const ScriptArgs& a, ScriptResults& out) {
    if (script_physics_open(out)) answer_done(out, phys_settexture(a.integer(1), a.text(2)));
}

// The changers that take the physics id and one or two numbers.
void script_physics_setbounciness(const ScriptArgs& a, ScriptResults& out) {
    if (script_physics_open(out)) answer_done(out, phys_setbounciness(a.integer(1), a.real(2)));
}
void script_physics_setfriction(const ScriptArgs& a, ScriptResults& out) {
    if (script_physics_open(out)) answer_done(out, phys_setfriction(a.integer(1), a.real(2)));
}
void script_physics_setlineardrag(const ScriptArgs& a, ScriptResults& out) {
    if (script_physics_open(out)) answer_done(out, phys_setlineardrag(a.integer(1), a.real(2)));
}
void script_physics_setrotationaldrag(const ScriptArgs& a, ScriptResults& out) {
    if (script_physics_open(out)) answer_done(out, phys_setrotationaldrag(a.integer(1), a.real(2)));
}
void script_physics_setmass(const ScriptArgs& a, ScriptResults& out) {
    if (script_physics_open(out)) answer_done(out, phys_setmass(a.integer(1), a.real(2)));
}
void script_physics_setforce(const ScriptArgs& a, ScriptResults& out) {
    if (script_physics_open(out)) answer_done(out, phys_setforce(a.integer(1), a.real(2), a.real(3)));
}
void script_physics_settorque(const ScriptArgs& a, ScriptResults& out) {
    if (script_physics_open(out)) answer_done(out, phys_settorque(a.integer(1), a.real(2)));
}
void script_physics_addforce(const ScriptArgs& a, ScriptResults& out) {
    if (script_physics_open(out)) answer_done(out, phys_addforce(a.integer(1), a.real(2), a.real(3)));
}
void script_physics_addtorque(const ScriptArgs& a, ScriptResults& out) {
    if (script_physics_open(out)) answer_done(out, phys_addtorque(a.integer(1), a.real(2)));
}
void script_physics_clearforce(const ScriptArgs& a, ScriptResults& out) {
    if (script_physics_open(out)) answer_done(out, phys_clearforce(a.integer(1)));
}
void script_physics_cleartorque(const ScriptArgs& a, ScriptResults& out) {
    if (script_physics_open(out)) answer_done(out, phys_clearTorque(a.integer(1)));
}

// The value may be anything: it is read as a number only by an attribute of
// a live record that needs one. For that case the argument error is made
// here, where the Lua stack is at hand, with the caller's place in front as
// Lua's own argument errors have it, and kept on the stack for the body.
void script_physics_setattribute_prepare(lua_State* L, ScriptArgs& args) {
    ScriptArg& value = args.a[2];
    if (lua_isnumber(L, 3)) {
        value.type = ScriptArgType::Number;
        value.number = lua_tonumber(L, 3);
        return;
    }
    // Named before anything is pushed: a missing value has nothing at 3.
    const char* got = luaL_typename(L, 3);
    luaL_where(L, 1);
    lua_pushfstring(L, "bad argument #3 to 'physics_setattribute' (number expected, got %s)", got);
    lua_concat(L, 2);
    value.bytes = lua_tolstring(L, -1, &value.len);
}

void script_physics_setattribute(const ScriptArgs& a, ScriptResults& out) {
    if (!script_physics_open(out)) return;
    const int id = a.integer(1);
    const std::string_view name = a.bytes(2);
    const ScriptArg& value = a.a[2];
    out.boolean(physics_setattribute(id, name, [&] {
        if (value.type != ScriptArgType::Number) throw ScriptError(std::string(value.bytes, value.len));
        return value.number;
    }));
}

}  // namespace zk
