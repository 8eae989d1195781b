// The operations scripts and the vehicle command change the physics world
// with. Things are named by their physics id (the handle's unique id). Every
// change clients must draw is told at once, with message 85, to every player
// with a connection. Input is checked before the engine sees it: a refusal
// makes nothing, answers null or 0 and sends nothing.
#pragma once

#include "core/text.h"
#include "lua/above.h"
#include "physics/world/smartphysics.h"

namespace zk {

// The creators (the made or reused thing, or null) and the changers (1 done,
// 0 not) that scripts call are declared in lua/above.h.

// The body's position and rotation fields become the values as they are,
// without the setters (no caller in this system uses them).
int phys_setposition(int id, float x, float y);
int phys_setrotation(int id, float r);

// The guarded entries: with the physics world switched off as set
// (`sv_physics` slot 0), each prints "Physics Error: API call without
// initialization (<name>)" and does nothing; `phys_setrotation` refuses
// without a line. Callers that test the setting themselves use the bodies.
bool phys_guard(StringView name);
PhysicsPlatform* phys_new_platform_rectangle(float x, float y, float rot, float width, float height);
PhysicsPlatform* phys_new_platform_circle(float x, float y, float rot, float radius, float edges);
PhysicsPlatform* phys_new_platform_polygon(const TVertices& vertices, float x, float y, float rot);
PhysicsObject* phys_new_object_rectangle(float x, float y, float rot, float width, float height);
PhysicsObject* phys_new_object_circle(float x, float y, float rot, float radius, float edges);
PhysicsObject* phys_new_object_polygon(const TVertices& vertices, float x, float y, float rot);
PhysicsObject* phys_new_object_tile(int tile, float x, float y, float rot);
PhysicsObject* phys_new_object_tire(float x, float y, float rot, float width, float height);
PhysicsController* phys_new_controller(int object, int moveTyp, float x, float y, float radius);
// A changer under its guard: `phys_guarded(u"phys_setmass", phys_setmass, id, 2.0f)`.
template <class F, class... A>
int phys_guarded(StringView name, F&& body, A... args) {
    return phys_guard(name) ? body(args...) : 0;
}

// The object's property, told to the clients (low 8 bits): `phys_setproperty`
// (lua/above.h).

// The operator's car: kind 1 builds it at (x, y) turned by rot.
void phys_spawnvehicle(int kind, float x, float y, float rot);

}  // namespace zk
