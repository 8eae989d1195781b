// The operations scripts and the vehicle command change the physics world
// with. Things are named by their physics id (the handle's unique id). Every
// change clients must draw is told at once, with message 85, to every player
// with a connection. Input is checked before the engine sees it: a refusal
// makes nothing, answers null or 0 and sends nothing.
#pragma once

#include "core/text.h"
#include "physics/world/smartphysics.h"

namespace zk {

// Creators: the made (or reused) thing, or null.
PhysicsPlatform* phys_platform_rectangle(float x, float y, float rot, float width, float height);
PhysicsPlatform* phys_platform_circle(float x, float y, float rot, float radius, float edges);
PhysicsPlatform* phys_platform_polygon(const TVertices& vertices, float x, float y, float rot);
PhysicsObject* phys_object_rectangle(float x, float y, float rot, float width, float height);
PhysicsObject* phys_object_circle(float x, float y, float rot, float radius, float edges);
PhysicsObject* phys_object_polygon(const TVertices& vertices, float x, float y, float rot);
PhysicsObject* phys_object_tile(int tile, float x, float y, float rot);
PhysicsObject* phys_object_tire(float x, float y, float rot, float width, float height);
PhysicsController* phys_controller(int object, int moveTyp, float x, float y, float radius);

// Changers: 1 done, 0 not.
int phys_setparent(int child, int parent);
int phys_destroy(int id);
int phys_settexture(int id, const String& path);
int phys_addforce(int id, float fx, float fy);
int phys_clearforce(int id);
int phys_addtorque(int id, float torque);
int phys_clearTorque(int id);
int phys_setbounciness(int id, float value);
int phys_setfriction(int id, float value);
int phys_setlineardrag(int id, float value);
int phys_setrotationaldrag(int id, float value);
int phys_setmass(int id, float mass);
// The body's velocity (not its force) becomes (vx, vy).
int phys_setforce(int id, float vx, float vy);
// The body's angular velocity (not its torque) becomes w.
int phys_settorque(int id, float w);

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

// The object's property, told to the clients (low 8 bits).
int phys_setproperty(int id, int value);

// The operator's car: kind 1 builds it at (x, y) turned by rot.
void phys_spawnvehicle(int kind, float x, float y, float rot);

}  // namespace zk
