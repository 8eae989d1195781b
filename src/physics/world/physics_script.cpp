// The script physics operations and the operator's vehicle, with the message
// 85 that tells every connected player what they changed.
#include <cmath>

#include "console/commands.h"
#include "console/con.h"
#include "console/settings.h"
#include "core/constants.h"
#include "core/state.h"
#include "game/player.h"
#include "net/udp/udp.h"
#include "objects/image.h"
#include "physics/world/physics_ops.h"
#include "physics/world/physics_wire.h"

namespace zk {

namespace {

using constants::kPhysicsMaxExtent;
using constants::kPhysicsMaxVertices;

// A script number the world may take: finite and within the extent.
bool fits(float v) { return std::isfinite(v) && std::fabs(v) <= kPhysicsMaxExtent; }

// The fold joins the tests with &&, so one NaN, infinite or too distant number refuses the whole
// set. The creators and changers call this before they truncate, build or send anything.
template <class... F>
bool all_fit(F... v) {
    return (fits(v) && ...);
}

// Cuts toward zero: 5.9 gives 5 and -5.9 gives -5. Converting a NaN or a float beyond the int
// range is undefined in C++, so a value must have passed fits before it comes here; size_ok and
// edges_ok keep that order through &&.
int whole(float v) { return static_cast<int>(v); }

// A side or radius of at least one whole pixel.
bool size_ok(float v) { return fits(v) && whole(v) >= 1; }

// The count is judged after the cut, so 2.9 becomes 2 and is refused, while 3.7 counts as 3, the
// fewest corners that enclose an area.
bool edges_ok(float v) { return fits(v) && whole(v) >= 3 && whole(v) <= kPhysicsMaxVertices; }


// Message 85 of that many bytes after its id, to every player with a
// connection, in player-list order.
template <class F>
void tell_connected(int size, F&& fields) {
    // The packet is built anew for each recipient, so fields runs once per connected player and
    // should only write, never change state. Its bytes must agree in order and width with the
    // matching case in n085_phys_parse.
    for (const auto& pl : Tpl::list) {
        if (!pl->con) continue;
        auto p = pl->con->Createpacket_fit(0, size + 1);
        p->wbyte(85);
        fields(*p);
    }
}

// The fixed 16 bytes hold the subtype, the id, three shorts for position and rotation and the
// four-byte moment, 12 in all, and leave 4 for the vertex list besides its 4 bytes per corner. A
// shape of four corners gives 16 + 16 = 32.
int shape_message_size(const TGeom& geom) { return 16 + 4 * geom.GetLocalVertices().Count(); }

// A null from SetServer passes straight through, so a failed creation sends nothing and the caller
// gets the null back. The corners and the moment are read from the finished platform, because
// SetClient on the other side takes both from the message and not from the script's arguments.
PhysicsPlatform* told(PhysicsPlatform* p, float x, float y, float rot) {
    if (!p) return nullptr;
    tell_connected(shape_message_size(*p->geom), [&](Tudp_p& m) {
        m.wbyte(0);
        m.wbyte(static_cast<uint8_t>(p->id));
        phys_network_send_position(m, x, y, rot);
        m.wfloat(p->body->GetMomentOfInertia());
        phys_network_send_vertices(m, p->geom->GetLocalVertices());
    });
    return p;
}

// The object form of the same step, under subtype 2. Tile and tire sit between the rotation and
// the moment, where the reader expects them, and account for the 2 bytes added to the size. As
// single bytes they arrive unchanged from 0 to 255.
PhysicsObject* told(PhysicsObject* o, float x, float y, float rot) {
    if (!o) return nullptr;
    tell_connected(shape_message_size(*o->geom) + 2, [&](Tudp_p& m) {
        m.wbyte(2);
        m.wbyte(static_cast<uint8_t>(o->id));
        phys_network_send_position(m, x, y, rot);
        m.wbyte(static_cast<uint8_t>(o->tile_id));
        m.wbyte(static_cast<uint8_t>(o->tire));
        m.wfloat(o->body->GetMomentOfInertia());
        phys_network_send_vertices(m, o->geom->GetLocalVertices());
    });
    return o;
}

// The server's platform is made at whole pixels, while the message is given x and y as the script
// passed them: for x = 10.6, SetServer gets 10 and phys_network_send_position gets 10.6.
PhysicsPlatform* platform(float x, float y, float rot, const PhysicsShape& shape) {
    return told(PhysicsPlatform::SetServer(whole(x), whole(y), rot, shape), x, y, rot);
}

PhysicsObject* object(float x, float y, float rot, const PhysicsShape& shape, int tile, int tire) {
    // The rotation stays as given: it is a rotation in radians, and cutting
    // it to a whole number would turn the server's object away from the one
    // every client builds from the exact value in message 85.
    return told(PhysicsObject::SetServer(whole(x), whole(y), rot, shape, tile, tire), x, y, rot);
}

// [85][10][kind][id] and the parent's kind and id, or a 0 kind alone.
void tell_parent(int kind, int id, const PhysicsUniqueID* parent) {
    tell_connected(parent ? 8 : 5, [&](Tudp_p& m) {
        m.wbyte(10);
        m.wbyte(static_cast<uint8_t>(kind));
        m.wshort(static_cast<uint16_t>(id));
        // A kind of 0 tells the reader that no parent id follows, and it then calls SetParent with
        // null, which frees the child. Both sides test the kind before the id, so the two must
        // change together.
        m.wbyte(static_cast<uint8_t>(parent ? parent->typ : 0));
        if (parent) m.wshort(static_cast<uint16_t>(parent->typId));
    });
}

// The live controller or object behind a child handle; it is glued to the
// parent (none to free it) and the clients are told.
bool glue(const PhysicsUniqueID& child, const std::shared_ptr<PhysicsUniqueID>& parent) {
    // Two numberings meet here: scripts name things by physics id, while typId counts within one
    // kind. The lookup and the message both use the number within the kind.
    if (child.typ == PhysicsUniqueID::controller) {
        PhysicsController* c = PhysicsController::GetByID(child.typId);
        if (!c) return false;
        c->SetParent(parent);
        tell_parent(child.typ, c->id, parent.get());
        return true;
    }
    if (child.typ == PhysicsUniqueID::physObject) {
        PhysicsObject* o = PhysicsObject::GetByID(child.typId);
        if (!o) return false;
        o->SetParent(parent);
        tell_parent(child.typ, o->id, parent.get());
        return true;
    }
    // Other kinds cannot be children. A platform given as child ends here, with nothing changed
    // and nobody told.
    return false;
}

// Runs f on the body of the thing with that physics id: 1 when it has one.
template <class F>
int with_body(int id, F&& f) {
    const PhysicsUniqueID* h = PhysicsUniqueID::GetByID(id);
    TBody* b = h ? h->GetBody() : nullptr;
    if (!b) return 0;
    f(*b);
    return 1;
}

// The twin of with_body for settings that belong to the shape and not the body. An unknown id, or
// a thing without a geom, gives 0 and f does not run.
template <class F>
int with_geom(int id, F&& f) {
    const PhysicsUniqueID* h = PhysicsUniqueID::GetByID(id);
    TGeom* g = h ? h->GetGeom() : nullptr;
    if (!g) return 0;
    f(*g);
    return 1;
}

}  // namespace

// ---------------------------------------------------------------- creators

PhysicsPlatform* phys_platform_rectangle(float x, float y, float rot, float width, float height) {
    // The sides are tested as whole pixels: a width of 0.9 would become 0 and is refused, while
    // 170.7 is built as 170.
    if (!all_fit(x, y, rot) || !size_ok(width) || !size_ok(height)) return nullptr;
    return platform(x, y, rot, PhysicsShape::Rectangle(whole(width), whole(height)));
}

PhysicsPlatform* phys_platform_circle(float x, float y, float rot, float radius, float edges) {
    if (!all_fit(x, y, rot) || !size_ok(radius) || !edges_ok(edges)) return nullptr;
    return platform(x, y, rot, PhysicsShape::Circle(whole(radius), whole(edges)));
}

PhysicsPlatform* phys_platform_polygon(const TVertices& vertices, float x, float y, float rot) {
    // read_shape puts the received corners through the same polygon_ok test and drops a shape that
    // fails it, so loosening the rule here alone would leave players without the platform.
    if (!all_fit(x, y, rot) || !PhysicsShape::polygon_ok(vertices)) return nullptr;
    return platform(x, y, rot, PhysicsShape::Polygon(vertices));
}

PhysicsObject* phys_object_rectangle(float x, float y, float rot, float width, float height) {
    if (!all_fit(x, y, rot) || !size_ok(width) || !size_ok(height)) return nullptr;
    return object(x, y, rot, PhysicsShape::Rectangle(whole(width), whole(height)), 0, 0);
}

PhysicsObject* phys_object_circle(float x, float y, float rot, float radius, float edges) {
    if (!all_fit(x, y, rot) || !size_ok(radius) || !edges_ok(edges)) return nullptr;
    return object(x, y, rot, PhysicsShape::Circle(whole(radius), whole(edges)), 0, 0);
}

PhysicsObject* phys_object_polygon(const TVertices& vertices, float x, float y, float rot) {
    if (!all_fit(x, y, rot) || !PhysicsShape::polygon_ok(vertices)) return nullptr;
    return object(x, y, rot, PhysicsShape::Polygon(vertices), 0, 0);
}

// A tile object has a fixed body of 32 by 32 pixels, so there is no size to check.
PhysicsObject* phys_object_tile(int tile, float x, float y, float rot) {
    if (!all_fit(x, y, rot)) return nullptr;
    return object(x, y, rot, PhysicsShape::Rectangle(32, 32), tile, 0);
}

// The last argument sets the tire mark, which reaches the clients in the subtype 2 message; apart
// from that mark the shape is an ordinary rectangle.
PhysicsObject* phys_object_tire(float x, float y, float rot, float width, float height) {
    if (!all_fit(x, y, rot) || !size_ok(width) || !size_ok(height)) return nullptr;
    return object(x, y, rot, PhysicsShape::Rectangle(whole(width), whole(height)), 0, 1);
}

PhysicsController* phys_controller(int objectId, int moveTyp, float x, float y, float radius) {
    // Unlike a side, a radius may be 0. The sign is tested before the cut, since -0.5 would
    // otherwise become 0 and pass.
    if (!all_fit(x, y, radius) || radius < 0.0f) return nullptr;
    auto thing = PhysicsUniqueID::GetShared(objectId);
    if (!thing) return nullptr;
    PhysicsController* c = PhysicsController::SetServer(whole(x), whole(y), whole(radius), thing, moveTyp);
    if (!c) return nullptr;
    // The message holds only the controller's own number, position and radius, not the thing it
    // was made for. Players learn of a parent only through a later phys_setparent.
    tell_connected(8, [&](Tudp_p& m) {
        m.wbyte(1);
        m.wbyte(static_cast<uint8_t>(c->id));
        m.wshort(phys_offset_coord_unsigned(x));
        m.wshort(phys_offset_coord_unsigned(y));
        m.wshort(static_cast<uint16_t>(whole(radius)));
    });
    return c;
}

// ---------------------------------------------------------------- changers

int phys_setparent(int child, int parent) {
    const PhysicsUniqueID* c = PhysicsUniqueID::GetByID(child);
    // Parent 0 means release: glue gets a null parent and the players are sent the 0 kind. For
    // other numbers both handles must exist, or 0 is returned before anything is changed.
    if (parent == 0 && c && glue(*c, nullptr)) return 1;
    auto p = PhysicsUniqueID::GetShared(parent);
    if (!c || !p) return 0;
    return glue(*c, p) ? 1 : 0;
}

int phys_destroy(int id) {
    // The handle is read again after Disable to fill in the message, so it has to outlive the
    // disabling. Each failed lookup returns before the message, so players do not drop something
    // that is still live here.
    const PhysicsUniqueID* h = PhysicsUniqueID::GetByID(id);
    if (!h) return 0;
    if (h->typ == PhysicsUniqueID::platform) {
        PhysicsPlatform* p = PhysicsPlatform::GetByID(h->typId);
        if (!p) return 0;
        p->Disable();
    } else if (h->typ == PhysicsUniqueID::controller) {
        PhysicsController* c = PhysicsController::GetByID(h->typId);
        if (!c) return 0;
        c->Disable();
    } else if (h->typ == PhysicsUniqueID::physObject) {
        PhysicsObject* o = PhysicsObject::GetByID(h->typId);
        if (!o) return 0;
        o->Disable();
    } else {
        return 0;
    }
    tell_connected(4, [&](Tudp_p& m) {
        m.wbyte(15);
        m.wbyte(static_cast<uint8_t>(h->typ));
        m.wshort(static_cast<uint16_t>(h->typId));
    });
    return 1;
}

int phys_settexture(int id, const String& path) {
    PhysicsUniqueID* h = PhysicsUniqueID::GetByID(id);
    // A longer path could not travel to the players: refused, nothing kept.
    if (!h || path.size() > constants::kPhysicsTextureMaxPath) return 0;
    h->SetTexture(path);
    // Four bytes for subtype, kind and id, then two more and the path's length for the string: a
    // path of 20 characters gives 26.
    tell_connected(6 + static_cast<int>(path.size()), [&](Tudp_p& m) {
        m.wbyte(11);
        m.wbyte(static_cast<uint8_t>(h->typ));
        m.wshort(static_cast<uint16_t>(h->typId));
        m.wstr(path);
    });
    return 1;
}

int phys_addforce(int id, float fx, float fy) {
    if (!all_fit(fx, fy)) return 0;
    return with_body(id, [&](TBody& b) { b.ApplyForce(Vector2(fx, fy)); });
}

// Stops the body's travel by zeroing its linear velocity; its spin is left alone and is cleared by
// phys_clearTorque. Like the other body and geom changers, it sends no message 85.
int phys_clearforce(int id) {
    return with_body(id, [](TBody& b) { b.SetLinearVelocity(Vector2()); });
}

int phys_addtorque(int id, float torque) {
    if (!fits(torque)) return 0;
    return with_body(id, [&](TBody& b) { b.ApplyTorque(torque); });
}

int phys_clearTorque(int id) {
    return with_body(id, [](TBody& b) { b.SetAngularVelocity(0.0f); });
}

int phys_setbounciness(int id, float value) {
    if (!fits(value)) return 0;
    return with_geom(id, [&](TGeom& g) { g.SetRestitutionCoefficient(value); });
}

int phys_setfriction(int id, float value) {
    if (!fits(value)) return 0;
    return with_geom(id, [&](TGeom& g) { g.SetFrictionCoefficient(value); });
}

int phys_setlineardrag(int id, float value) {
    if (!fits(value)) return 0;
    return with_body(id, [&](TBody& b) { b.SetLinearDragCoefficient(value); });
}

int phys_setrotationaldrag(int id, float value) {
    if (!fits(value)) return 0;
    return with_body(id, [&](TBody& b) { b.SetRotationalDragCoefficient(value); });
}

int phys_setmass(int id, float mass) {
    // Zero and negative masses are refused because a body's acceleration is force divided by mass.
    if (!fits(mass) || !(mass > 0.0f)) return 0;
    return with_body(id, [&](TBody& b) { b.SetMass(mass); });
}

// This sets the velocity outright, replacing what the body had, whereas phys_addforce applies a
// force to it. The field is written directly, without the setter that phys_clearforce uses.
int phys_setforce(int id, float vx, float vy) {
    if (!all_fit(vx, vy)) return 0;
    return with_body(id, [&](TBody& b) { b._linearVelocity = Vector2(vx, vy); });
}

int phys_settorque(int id, float w) {
    if (!fits(w)) return 0;
    return with_body(id, [&](TBody& b) { b.SetAngularVelocity(w); });
}

// Writes the position field itself, not through SetPosition as the message readers do, so nothing
// else is updated by this call. phys_setrotation treats the rotation the same way.
int phys_setposition(int id, float x, float y) {
    if (!all_fit(x, y)) return 0;
    return with_body(id, [&](TBody& b) { b._position = Vector2(x, y); });
}

int phys_setrotation(int id, float r) {
    if (!fits(r)) return 0;
    return with_body(id, [&](TBody& b) { b._rotation = r; });
}

// ---------------------------------------------------------------- guarded

bool phys_guard(StringView name) {
    // An empty name makes the test silent: the caller still gets false, but no console line is
    // written.
    if (set_sv_physics[0] != 0) return true;
    if (!name.empty())
        con(u"\u00A9255000000Physics Error: API call without initialization (" + String(name) + u")");
    return false;
}

// With physics off, these guarded forms write the error and return null without entering the
// creator. The unguarded creators stay separate for callers such as phys_spawnvehicle, which tests
// the setting once and then builds many things.
PhysicsPlatform* phys_new_platform_rectangle(float x, float y, float rot, float width, float height) {
    return phys_guard(u"phys_new_platform_rectangle") ? phys_platform_rectangle(x, y, rot, width, height) : nullptr;
}
PhysicsPlatform* phys_new_platform_circle(float x, float y, float rot, float radius, float edges) {
    return phys_guard(u"phys_new_platform_circle") ? phys_platform_circle(x, y, rot, radius, edges) : nullptr;
}
PhysicsPlatform* phys_new_platform_polygon(const TVertices& vertices, float x, float y, float rot) {
    return phys_guard(u"phys_new_platform_polygon") ? phys_platform_polygon(vertices, x, y, rot) : nullptr;
}
PhysicsObject* phys_new_object_rectangle(float x, float y, float rot, float width, float height) {
    return phys_guard(u"phys_new_object_rectangle") ? phys_object_rectangle(x, y, rot, width, height) : nullptr;
}
PhysicsObject* phys_new_object_circle(float x, float y, float rot, float radius, float edges) {
    return phys_guard(u"phys_new_object_circle") ? phys_object_circle(x, y, rot, radius, edges) : nullptr;
}
PhysicsObject* phys_new_object_polygon(const TVertices& vertices, float x, float y, float rot) {
    return phys_guard(u"phys_new_object_polygon") ? phys_object_polygon(vertices, x, y, rot) : nullptr;
}
PhysicsObject* phys_new_object_tile(int tile, float x, float y, float rot) {
    return phys_guard(u"phys_new_object_tile") ? phys_object_tile(tile, x, y, rot) : nullptr;
}
PhysicsObject* phys_new_object_tire(float x, float y, float rot, float width, float height) {
    return phys_guard(u"phys_new_object_tire") ? phys_object_tire(x, y, rot, width, height) : nullptr;
}
PhysicsController* phys_new_controller(int object, int moveTyp, float x, float y, float radius) {
    return phys_guard(u"phys_new_controller") ? phys_controller(object, moveTyp, x, y, radius) : nullptr;
}

int phys_setproperty(int id, int value) {
    const PhysicsUniqueID* h = PhysicsUniqueID::GetByID(id);
    // The && binds tighter than the ?, so a missing handle or another kind both give null, and
    // only a live object gets past the next line.
    PhysicsObject* o = h && h->typ == PhysicsUniqueID::physObject ? PhysicsObject::GetByID(h->typId) : nullptr;
    if (!o) return 0;
    o->property = value;
    tell_connected(5, [&](Tudp_p& m) {
        m.wbyte(20);
        m.wbyte(static_cast<uint8_t>(h->typ));
        m.wshort(static_cast<uint16_t>(h->typId));
        // Only the low eight bits travel. Values from 0 to 255 are the same on both sides; 300 is
        // kept here as 300 and arrives as 44.
        m.wbyte(static_cast<uint8_t>(value & 0xFF));
    });
    return 1;
}

// ---------------------------------------------------------------- the car

void phys_spawnvehicle(int kind, float x, float y, float rot) {
    if (set_sv_physics[0] == 0) {
        con(u"\u00A9255000000Physics Error: API call without initialization (phys_spawnvehicle)");
        return;
    }
    // Past the physics setting, a wrong side, state or kind ends the command without a console
    // line. Kind 1 is the only vehicle there is.
    if (e_server != 1 || (e_state_set != 1 && e_state_set != 2) || kind != 1) return;
    PhysicsPlatform* car = phys_platform_rectangle(x, y, rot, 170, 60);
    if (!car) return;
    car->body->SetMass(3.0f);
    // This is the physics id, which phys_setparent and phys_controller expect; car->id is the
    // platform's number within its kind and serves only the images below.
    const int carId = car->physId->id;
    // Positions are written around the car's own origin and x and y are not added, so each part
    // must be glued to the car after it is made. The first has its middle at 48 and is 64 long, so
    // it runs from 16 to 80, inside the car's half length of 85.
    const struct {
        float x, y, w, h;
    } parts[] = {{48, -30, 64, 5}, {48, 30, 64, 5}, {6, 0, 5, 60}, {-64, 0, 32, 60}};
    // A part that cannot be made is skipped and the rest of the car is still built.
    for (const auto& part : parts)
        if (PhysicsObject* o = phys_object_rectangle(part.x, part.y, 0, part.w, part.h))
            phys_setparent(o->physId->id, carId);
    PhysicsController* seat = phys_controller(carId, PhysicsController::move_vehicle, -32, 0, 16);
    if (seat) {
        phys_setparent(seat->physId->id, carId);
        // Only the front wheels get a drive force, 700 forward in the up field and 450 in the down
        // field; the plain and rear forces are zero. These fields are set after the creating
        // message and are not sent.
        seat->force_up = seat->force_down = seat->force_left = seat->force_right = 0;
        seat->force_front_up = 700;
        seat->force_front_down = 450;
        seat->force_rear_up = seat->force_rear_down = 0;
        seat->steeringAngle = 15.0f;
        seat->steeringSensitivity = 2.0f;
    }
    const struct {
        float x, y;
        bool front;
    } wheels[] = {{-54, 33, true}, {-54, -33, true}, {44, 33, false}, {44, -33, false}};
    for (const auto& w : wheels) {
        PhysicsObject* t = phys_object_tire(w.x, w.y, 0, 24, 8);
        if (!t) continue;
        phys_setparent(t->physId->id, carId);
        // The flag, not the position, picks the list, and the wheels marked front lie at x = -54.
        // Without a seat the wheels are still made and glued, but no controller holds them.
        if (seat) (w.front ? seat->vehicle_wheels_front : seat->vehicle_wheels_rear).push_back(t->physId);
    }
    const struct {
        const char16_t* path;
        int mode;
        bool shadow;
    } images[] = {{u"incbin::incbindata/vehicles/car_floor.png", 0, true},
                  {u"incbin::incbindata/vehicles/car_obstacle.png", 1, false},
                  {u"incbin::incbindata/vehicles/car_wall.png", 1, false}};
    for (const auto& img : images) {
        const int id = image_create(img.path, img.mode, 0, 0, 0);
        if (id <= 0) continue;
        if (img.shadow) dimg_setshadow(id, 1);
        // The parent is named here by kind and number within the kind, so car->id is right and
        // carId would name something else.
        dimg_setphysicsparent(id, PhysicsUniqueID::platform, car->id, 0);
    }
}

// The rotation is passed on as typed, with no conversion from degrees.
void cmd_spawnvehicle(const String& kind, const String& x, const String& y, const String& rot) {
    phys_spawnvehicle(to_int(kind), to_float(x), to_float(y), to_float(rot));
}

}  // namespace zk
