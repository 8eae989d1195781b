// What the script host needs from the folders above it. Script functions call
// these instead of including the physics world or the client screens; each
// is defined by the folder named in its comment. What the network below
// already declares for the same callers (the mouse position) is taken from
// net/above.h.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "core/text.h"
#include "net/above.h"

namespace zk {

class TBody;
class TVertices;
struct PhysicsController;
struct PhysicsObject;
struct PhysicsPlatform;
struct Titem;
struct Tpro;

// ---- the physics world ----

// The physics id of a player's body, 0 without one (defined by the physics
// world).
int physics_id_of_player(int id);
// The physics id of a ground item's body, 0 without one or when the body
// belongs to another item of that id (defined by the physics world).
int physics_id_of_item(const Titem& item);
// The physics id of a projectile's body, 0 without one or when the body
// belongs to another projectile (defined by the physics world).
int physics_id_of_projectile(const Tpro& projectile);
// Pushes a player's body by (fx, fy) while the physics world is switched on
// (defined by the physics world).
void physics_push_player(int id, float fx, float fy);
// The ids of the live things a list mode of the script reader names ("table"
// every kind, "players", "items", "projectiles", "platforms", "controllers",
// "objects"); false for any other mode (defined by the physics world).
bool physics_list(std::string_view mode, std::vector<int32_t>& ids);
// The kind of the thing with that physics id (1 player .. 6 object), -1 when
// there is none (defined by the physics world).
int physics_type(int id);
// The name of that thing's kind (defined by the physics world).
String physics_type_name(int id);
// That thing's body, null for kinds without one (defined by the physics
// world).
const TBody* physics_body(int id);
// The physics id of a made thing (defined by the physics world).
int physics_id(const PhysicsPlatform& thing);
int physics_id(const PhysicsObject& thing);
int physics_id(const PhysicsController& thing);
// Sets a named attribute of a thing: a controller's forces, steering and
// wheels, an object's "property". `value` gives the number, once the name is
// known; false when nothing was set (defined by the physics world).
bool physics_setattribute(int id, std::string_view name, const std::function<double()>& value);
// The creators scripts call: the made (or reused) thing, or null (defined by
// the physics world's operations).
PhysicsPlatform* phys_platform_rectangle(float x, float y, float rot, float width, float height);
PhysicsPlatform* phys_platform_circle(float x, float y, float rot, float radius, float edges);
PhysicsPlatform* phys_platform_polygon(const TVertices& vertices, float x, float y, float rot);
PhysicsObject* phys_object_rectangle(float x, float y, float rot, float width, float height);
PhysicsObject* phys_object_circle(float x, float y, float rot, float radius, float edges);
PhysicsObject* phys_object_polygon(const TVertices& vertices, float x, float y, float rot);
PhysicsObject* phys_object_tile(int tile, float x, float y, float rot);
PhysicsObject* phys_object_tire(float x, float y, float rot, float width, float height);
PhysicsController* phys_controller(int object, int moveTyp, float x, float y, float radius);
// The changers scripts call: 1 done, 0 not (defined by the physics world's
// operations). `phys_setforce` sets the body's velocity and `phys_settorque`
// its angular velocity; `phys_setproperty` tells the clients the low 8 bits.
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
int phys_setforce(int id, float vx, float vy);
int phys_settorque(int id, float w);
int phys_setproperty(int id, int value);

// ---- the client screens ----

// The name of a key code below `kKeyCodes` (defined by the client's key
// bindings).
const String& key_name(int code);
// The state of a key: 0 not pressed, 1 pressed this frame, 2 held (defined
// by the client's key bindings).
int key_state(int key);
// True while the chat input or the console window takes the keys (defined by
// the client GUI).
bool key_polling_blocked();
// The wheel movement of the frame: below 0 up, above 0 down (defined by the
// client input).
int mouse_wheel();
// The client's screen size (defined by the client input).
void screen_size(int& width, int& height);
// Opens the script menu window on page 120 in a style: 0 narrow at the
// left, 1 wide, 2 off screen (defined by the client HUD).
void hud_script_menu_open(int style);

}  // namespace zk
