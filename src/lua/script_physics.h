// The script functions of the physics world (all behind the physics gate).
#pragma once

#include "lua/script_api.h"

namespace zk {

// Creators answer the new physics id. If nothing is made, platforms and the controller answer 0
// but objects answer false; Lua counts 0 as true, so scripts must test the two differently.
void script_physics_platform_rectangle(const ScriptArgs& a, ScriptResults& out);
void script_physics_platform_circle(const ScriptArgs& a, ScriptResults& out);
// Argument 4 is the vertex text: "0,0,32,0,0,32" gives three corners, while an odd count or fewer
// than six numbers makes nothing.
void script_physics_platform_polygon(const ScriptArgs& a, ScriptResults& out);
void script_physics_object_polygon(const ScriptArgs& a, ScriptResults& out);
void script_physics_object_tile(const ScriptArgs& a, ScriptResults& out);
void script_physics_object_rectangle(const ScriptArgs& a, ScriptResults& out);
void script_physics_object_tire(const ScriptArgs& a, ScriptResults& out);
void script_physics_object_circle(const ScriptArgs& a, ScriptResults& out);
void script_physics_controller(const ScriptArgs& a, ScriptResults& out);
void script_physics_destroy(const ScriptArgs& a, ScriptResults& out);
// An id given as its own parent answers false at once.
void script_physics_setparent(const ScriptArgs& a, ScriptResults& out);
void script_physics_settexture(const ScriptArgs& a, ScriptResults& out);
void script_physics_setbounciness(const ScriptArgs& a, ScriptResults& out);
void script_physics_setfriction(const ScriptArgs& a, ScriptResults& out);
void script_physics_setlineardrag(const ScriptArgs& a, ScriptResults& out);
void script_physics_setrotationaldrag(const ScriptArgs& a, ScriptResults& out);
void script_physics_setmass(const ScriptArgs& a, ScriptResults& out);
void script_physics_setforce(const ScriptArgs& a, ScriptResults& out);
void script_physics_settorque(const ScriptArgs& a, ScriptResults& out);
void script_physics_addforce(const ScriptArgs& a, ScriptResults& out);
void script_physics_addtorque(const ScriptArgs& a, ScriptResults& out);
void script_physics_clearforce(const ScriptArgs& a, ScriptResults& out);
void script_physics_cleartorque(const ScriptArgs& a, ScriptResults& out);
void script_physics_setattribute(const ScriptArgs& a, ScriptResults& out);
// Must run before script_physics_setattribute. It leaves a number or a ready error text in the
// third argument; that text lives on the Lua stack, so it must stay there until the body has
// finished.
void script_physics_setattribute_prepare(lua_State* L, ScriptArgs& args);

}  // namespace zk
