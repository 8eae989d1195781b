// Script objects: static colliders that block players only, free-standing or
// glued to a platform (with a copy of themselves in the platform's local
// space for the players riding it), drawn as tiles or as vehicle tires; and
// the shot, sight and flying-projectile tests against their edges.
#include <cmath>
#include <numbers>

#include "core/constants.h"
#include "core/state.h"
#include "objects/image.h"
#include "objects/projectile.h"
#include "objects/shoot.h"
#include "physics/engine/body_factory.h"
#include "physics/world/smartphysics.h"
#include "world/fow.h"

namespace zk {

namespace {

// Each object has two bodies: one in world space, whose outline the shot, sight and point tests
// read, and a copy for the local space of a platform. Creating or reusing a record ends in Init,
// which switches it on and places the world body. UpdateParenting then moves both bodies of glued
// objects along with their platform and parks the copy of free ones. Destroyed objects stay in
// List, marked through their handle, so loops over List have to skip them, and SetServer takes the
// first such record before it makes a new one.
constexpr float kObjectToRadians = 0.0174533f;
constexpr float kObjectToDegrees = 57.2958f;

// The angle goes straight into the field first, so that SetPosition, which takes the outline along
// with the body, already works with the new angle. The other way round, the outline could lag
// behind by one placement.
void place(TBody& body, const Vector2& position, float rotation) {
    body._rotation = rotation;
    body.SetPosition(position);
}

void init_body(TBody& body, TGeom& geom) {
    body.SetLinearDragCoefficient(3.0f);
    body.SetRotationalDragCoefficient(411.0f);
    body.SetMass(1.0f);
    body.SetStatic(true);
    geom.SetCollisionCategory(physcat::object);
    geom.SetCollidesWith(physcat::player);
    geom.SetFrictionCoefficient(0.5f);
    geom.SetRestitutionCoefficient(1.0f);
}

// The two settings belong together and are changed together; isRemoved is the inverse of the
// collision switch.
void switch_geom(TGeom& geom, bool on) {
    geom.SetCollisionEnabled(on);
    geom.isRemoved = on ? 0 : 1;
}

// The body of a parent handle that is live; null otherwise.
TBody* parent_body_of(PhysicsUniqueID* parent) { return parent ? parent->GetBody() : nullptr; }

// Where segment P-Q meets edge A-B, if it does; edge ends count, nearly
// parallel lines do not meet.
bool edge_meets(const Vector2& p, const Vector2& q, const Vector2& a, const Vector2& b, Vector2& at) {
    // w is the cross product of the two directions, ua the fraction along A-B and ub the fraction
    // along P-Q. For P (0, 0), Q (10, 0), A (4, -5), B (4, 5): w = -100, ua = 0.5, ub = 0.4, and
    // the meeting point is (4, 0).
    const Vector2 r(q.X - p.X, q.Y - p.Y), s(b.X - a.X, b.Y - a.Y);
    const float w = r.Y * s.X - r.X * s.Y;
    // Guards the divisions below. Because w also scales with both lengths, a segment or edge of
    // zero length ends here too and meets nothing.
    if (std::fabs(w) < 0.01f) return false;
    const float ua = (r.X * (a.Y - p.Y) - r.Y * (a.X - p.X)) / w;
    const float ub = (s.X * (a.Y - p.Y) - s.Y * (a.X - p.X)) / w;
    if (ua < 0.0f || ua > 1.0f || ub < 0.0f || ub > 1.0f) return false;
    at = Vector2(a.X + ua * s.X, a.Y + ua * s.Y);
    return true;
}

// Calls f(meeting point, edge angle in degrees) for every edge of every
// solid object the segment meets, in list and corner order.
template <class F>
void each_meeting(const Vector2& p, const Vector2& q, F&& f) {
    // The callback returns true to go on and false to end the whole search, across all objects.
    // The last corner is joined to the first, so the outline is closed.
    for (const auto& o : PhysicsObject::List) {
        if (!o->solid()) continue;
        const std::vector<Vector2>& v = o->geom->GetWorldVertices()._vecArray;
        for (size_t i = 0; i < v.size(); ++i) {
            const Vector2& a = v[i];
            const Vector2& b = v[i + 1 == v.size() ? 0 : i + 1];
            Vector2 at;
            if (edge_meets(p, q, a, b, at) && !f(at, std::atan2(a.Y - b.Y, a.X - b.X) * kObjectToDegrees)) return;
        }
    }
}

// The direction (degrees, 0 up, clockwise) of (dx, dy) reflected off an edge
// at angle g.
float reflected(float dx, float dy, float g) {
    // Adding 90 degrees turns the edge's angle into that of its normal, and the component along
    // the normal is then reversed. Which of the two normals is used makes no difference, since it
    // enters the product twice, so the winding of the corners does not matter.
    const float n = (g + 90.0f) * kObjectToRadians;
    const float nx = std::cos(n), ny = std::sin(n);
    const float dot = dx * nx + dy * ny;
    const float rx = dx - 2.0f * dot * nx, ry = dy - 2.0f * dot * ny;
    return -std::atan2(rx, ry) * kObjectToDegrees;
}

// A NaN would slip through the range tests in edge_meets, because comparisons with it are false,
// and would count as a hit.
bool usable_segment(float x1, float y1, float x2, float y2) {
    return std::isfinite(x1) && std::isfinite(y1) && std::isfinite(x2) && std::isfinite(y2);
}

}  // namespace

// ---------------------------------------------------------------- records

Vector2 physics_glued_position(PhysicsUniqueID* parent, const Vector2& position) {
    // A glued object's stored position is the negated offset from its parent, turned by the
    // parent's rotation. With the parent at (500, 300) and position (-20, 10), the offset is (20,
    // -10): unturned that gives (520, 290), and at a quarter turn (510, 320). Without a live
    // parent body the position is already a world position.
    TBody* b = parent_body_of(parent);
    if (!b) return position;
    float s = 0, c = 0;
    RotationSinCos(b->GetRotation(), s, c);
    const Vector2 v(-position.X, -position.Y);
    return Vector2(b->GetPosition().X + c * v.X - s * v.Y, b->GetPosition().Y + s * v.X + c * v.Y);
}

// Hides destroyed objects. GetByIDClient returns them as well, which SetClient needs to reuse a
// record instead of making a second one with the same id.
PhysicsObject* PhysicsObject::GetByID(int id) {
    PhysicsObject* o = GetByIDClient(id);
    return o && !o->physId->destroyed ? o : nullptr;
}

PhysicsObject* PhysicsObject::GetByIDClient(int id) {
    return physics_lookup(
        id, cacheCount, List, [id] { return map[static_cast<size_t>(id)]; },
        [id](const PhysicsObject& q) { return q.id == id; });
}

// Asking for the parent also drops a destroyed one for good. Handles become live again when their
// record is reused, so a child that kept the old handle would suddenly hang on the new thing. The
// returned pointer is only borrowed from the record.
PhysicsUniqueID* PhysicsObject::GetParent() {
    if (parent && parent->destroyed) parent.reset();
    return parent.get();
}

float PhysicsObject::GetX() { return physics_glued_position(GetParent(), position).X; }
float PhysicsObject::GetY() { return physics_glued_position(GetParent(), position).Y; }

// Rotations are in radians but the tire offset is in degrees. An object at 0.5 on a platform at
// 0.2 with an offset of 10 gives 0.5 + 0.2 + 0.1745 = 0.8745.
float PhysicsObject::GetRot() {
    float r = rotation;
    if (TBody* b = parent_body_of(GetParent())) r += b->GetRotation();
    return r + tire_rotation_offset * kObjectToRadians;
}

// A positive property takes a live object out of the shot, sight and point tests. It does not
// change the collision switch of the geoms.
bool PhysicsObject::solid() const { return !physId->destroyed && property <= 0; }

// Switches on the copy as well, even for a free object; UpdateParenting switches it off again when
// it finds no parent.
void PhysicsObject::Enable() {
    physId->destroyed = 0;
    switch_geom(*geom, true);
    switch_geom(*parent_geom, true);
}

// Property and tire offset are reset so that the next user of the record does not inherit them.
// The handle is marked, not released, and keeps the id.
void PhysicsObject::Disable() {
    physId->destroyed = 1;
    property = 0;
    tire_rotation_offset = 0;
    switch_geom(*geom, false);
    switch_geom(*parent_geom, false);
    // Parked through SetPosition, so the outlines go along with the bodies: the wall
    // pass, which reads every object's corners, then keeps no walls around the place
    // a switched-off object left.
    body->SetPosition(Vector2(-32.0f * static_cast<float>(id), -64.0f));
    // The copy has its own parking row, apart from the world bodies: id 5 lands at (3040, -32).
    parent_body->SetPosition(Vector2(3200.0f - 32.0f * static_cast<float>(id), -32.0f));
    parent.reset();
}

PhysicsObject* PhysicsObject::GetDestroyed() {
    for (const auto& o : List)
        if (o->physId->destroyed) return o.get();
    return nullptr;
}

// Only the world body is placed here. The copy gets its place in the next UpdateParenting, which
// knows whether there is a parent.
void PhysicsObject::Init(const Vector2& pos, float rot) {
    Enable();
    position = pos;
    rotation = rot;
    place(*body, pos, rot);
    init_body(*body, *geom);
    init_body(*parent_body, *parent_geom);
}

// Ids are handed out in sequence and the limit is tested before count is raised, so a refused call
// uses up no id. As in the other records, map borrows a pointer that List owns.
PhysicsObject* PhysicsObject::Create(int x, int y, float rot, const PhysicsShape& shape, int tile, int isTire) {
    if (count + 1 > constants::kPhysicsMaxWireId) return nullptr;
    auto o = std::make_unique<PhysicsObject>();
    o->id = ++count;
    if (o->id <= cacheCount) map[static_cast<size_t>(o->id)] = o.get();
    o->physId = PhysicsUniqueID::GetNew(PhysicsUniqueID::physObject, o->id);
    o->tile_id = tile;
    o->tire = isTire;
    o->body = shape.make_body(o->physId);
    o->geom = shape.make_geom(o->body);
    o->parent_body = shape.make_body(o->physId);
    o->parent_geom = shape.make_geom(o->parent_body);
    o->Init(Vector2(static_cast<float>(x), static_cast<float>(y)), rot);
    o->Enable();
    List.push_back(std::move(o));
    return List.back().get();
}

// Asks only that the simulator exists, not that physics is running, so a script can make objects
// before physics is in force. A destroyed record is reused with its old id and handle, which keeps
// ids low and puts off the limit in Create.
PhysicsObject* PhysicsObject::SetServer(int x, int y, float rot, const PhysicsShape& shape, int tile, int isTire) {
    if (!SmartPhysics::physics || !shape.buildable()) return nullptr;
    PhysicsObject* o = GetDestroyed();
    if (!o) return Create(x, y, rot, shape, tile, isTire);
    o->tile_id = tile;
    o->tire = isTire;
    // Static bodies keep their moment for when a script frees them.
    o->body->SetMomentOfInertia(shape.moment());
    o->parent_body->SetMomentOfInertia(shape.moment());
    // Both geoms get the new outline, so riders on a platform meet the same shape as players
    // beside it.
    shape.reshape(*o->geom, o->body);
    shape.reshape(*o->parent_geom, o->parent_body);
    o->Init(Vector2(static_cast<float>(x), static_cast<float>(y)), rot);
    return o;
}

// The id is given by the caller and not checked for duplicates here; SetClient comes here only
// after its lookup found no record.
PhysicsObject* PhysicsObject::CreateClient(int id, float x, float y, float rot, const PhysicsShape& shape) {
    if (!SmartPhysics::running() || id < 1) return nullptr;
    auto o = std::make_unique<PhysicsObject>();
    o->id = id;
    if (o->id <= cacheCount) map[static_cast<size_t>(o->id)] = o.get();
    o->physId = PhysicsUniqueID::GetNew(PhysicsUniqueID::physObject, o->id);
    o->body = shape.make_body(o->physId);
    o->geom = shape.make_geom(o->body);
    o->parent_body = TBodyFactory::CreateCircleBody(o->physId, SmartPhysics::physics.get(), 32.0f, 1.0f);
    o->parent_geom = shape.make_geom(o->parent_body);
    o->Init(Vector2(x, y), rot);
    o->Enable();
    List.push_back(std::move(o));
    return List.back().get();
}

// Finds destroyed records too, and Init switches them back on, so a message for a gone object
// revives it. A moment that is not finite or not positive is ignored and the body keeps the one it
// has.
PhysicsObject* PhysicsObject::SetClient(int id, float x, float y, float rot, const PhysicsShape& shape, float moment) {
    if (id < 1) return nullptr;
    PhysicsObject* o = GetByIDClient(id);
    if (!o) return CreateClient(id, x, y, rot, shape);
    if (std::isfinite(moment) && moment > 0.0f) o->body->SetMomentOfInertia(moment);
    shape.reshape(*o->geom, o->body);
    o->Init(Vector2(x, y), rot);
    return o;
}

void PhysicsObject::UpdateParenting() {
    for (const auto& o : List) {
        if (o->physId->destroyed) continue;
        PhysicsUniqueID* parent = o->GetParent();
        if (!parent) {
            // Without a parent the copy is parked outside the map, at x = -105 for id 5, with its
            // collision off, so that only the world body counts.
            o->parent_body->SetPosition(Vector2(static_cast<float>(-o->id - 100), -32.0f));
            switch_geom(*o->parent_geom, false);
        } else if (PhysicsPlatform* p = PhysicsPlatform::GetByID(parent->typId)) {
            // The world body follows the platform's position and turn, with the same negated
            // offset as in physics_glued_position. The copy sits at the frame's offset minus the
            // stored position and has only the object's own rotation, so it stays put while the
            // platform moves or turns. A parent that is not a platform found by its id leaves both
            // bodies alone.
            const PlatformFrame f = p->frame();
            const Vector2 v = f.vector_to_world(Vector2(-o->position.X, -o->position.Y));
            place(*o->body, Vector2(f.position.X + v.X, f.position.Y + v.Y), o->GetRot());
            switch_geom(*o->parent_geom, true);
            place(*o->parent_body, Vector2(f.offset.X - o->position.X, f.offset.Y - o->position.Y), o->rotation);
        }
        // The animation advances by half the distance travelled and restarts at zero once it
        // passes 6, without carrying the rest over: steps of 4 pixels give 2, 4, 6, 0. On the
        // server the tire offset also shrinks by 5 percent per call, from 10 to 9.5 and so on.
        if (o->tire) {
            const float x = o->GetX(), y = o->GetY();
            o->tire_animation += std::hypot(x - o->tire_oldx, y - o->tire_oldy) * 0.5f;
            o->tire_oldx = x;
            o->tire_oldy = y;
            if (o->tire_animation > 6.0f) o->tire_animation = 0.0f;
            if (e_server == 1) o->tire_rotation_offset *= 0.95f;
        }
    }
}

int PhysicsObject::ContainsPoint(float x, float y) {
    if (!SmartPhysics::running()) return 0;
    for (const auto& o : List)
        if (o->solid() && MathHelper::PointInPoly(x, y, o->geom->GetWorldVertices())) return 1;
    return 0;
}

// ---------------------------------------------------------------- shots

std::optional<PhysicsBulletCollision> PhysicsBullet::Create(float x1, float y1, float x2, float y2, float dx,
                                                            float dy) {
    if (!SmartPhysics::running() || !usable_segment(x1, y1, x2, y2)) return std::nullopt;
    const Vector2 p(x1, y1);
    // Keeps the meeting point nearest to the start, together with the angle of its edge. The
    // comparison is strict, so when two edges meet the shot at a shared corner, the first in list
    // order decides the reflection.
    float best = 99999.0f, angle = 0.0f;
    std::optional<Vector2> at;
    each_meeting(p, Vector2(x2, y2), [&](const Vector2& m, float g) {
        const float d = std::hypot(m.X - x1, m.Y - y1);
        if (d < best) {
            best = d;
            at = m;
            angle = g;
        }
        return true;
    });
    if (!at) return std::nullopt;
    return PhysicsBulletCollision{*at, reflected(dx, dy, angle)};
}

// Any hit is enough, so the callback ends the search at the first one.
int PhysicsBullet::LineCollidesObjects(float x1, float y1, float x2, float y2) {
    if (!SmartPhysics::running() || !usable_segment(x1, y1, x2, y2)) return 0;
    int hit = 0;
    each_meeting(Vector2(x1, y1), Vector2(x2, y2), [&](const Vector2&, float) {
        hit = 1;
        return false;
    });
    return hit;
}

int PhysicsBullet::CheckProjectile(Tpro& projectile, float dx, float dy) {
    if (!SmartPhysics::running() || PhysicsObject::List.empty()) return 0;
    // Looks five steps ahead of the projectile: at x = 100 with dx = 3 the segment ends at 115.
    // The projectile itself is not moved.
    const float x2 = projectile.x + 5.0f * dx, y2 = projectile.y + 5.0f * dy;
    if (!usable_segment(projectile.x, projectile.y, x2, y2)) return 0;
    std::optional<float> last;
    each_meeting(Vector2(projectile.x, projectile.y), Vector2(x2, y2), [&](const Vector2&, float g) {
        last = g;
        return true;
    });
    if (!last) return 0;
    // reflected gives 0 for a direction of (0, 1), so half a turn is taken off to make 0 mean (0,
    // -1). A projectile flying along (0, 1) onto a level edge ends at 0 or -360, which is the same
    // heading. The result is not wrapped and runs from about -360 to 0.
    projectile.dir = reflected(dx, dy, *last) - 180.0f;
    return 1;
}

// hx and hy are written only when there is a hit; otherwise the caller's values stay as they were.
bool shot_physics_hit(float x1, float y1, float x2, float y2, float dx, float dy, float& hx, float& hy) {
    const auto hit = PhysicsBullet::Create(x1, y1, x2, y2, dx, dy);
    if (!hit) return false;
    hx = hit->pos.X;
    hy = hit->pos.Y;
    return true;
}

// ---------------------------------------------------------------- sight

// The fog of war's blockers: the corners of every solid object that is not
// glued to the platform the player stands on.
// Every object blocks sight, also one a script made while the physics is
// not in force (switched on for the next map only).
void physics_fow_blockers(const Tpl& player, const std::function<void(float, float)>& corner) {
    // A player without a physics record or not on a platform leaves standing null, and then no
    // object is exempt. The exemption compares handles by address, so objects glued to other
    // platforms still block sight.
    const PhysicsPlayer* pp = PhysicsPlayer::GetByID(player.id);
    const PhysicsPlatform* standing = pp ? pp->parentPlatform : nullptr;
    for (const auto& o : PhysicsObject::List) {
        if (!o->solid()) continue;
        const PhysicsUniqueID* parent = o->GetParent();
        if (standing && parent && parent == standing->physId.get()) continue;
        for (const Vector2& v : o->geom->GetWorldVertices()._vecArray)
            if (physics_usable(v)) corner(v.X, v.Y);
    }
}

// ---------------------------------------------------------------- script images

std::shared_ptr<PhysicsUniqueID> image_physics_handle(int typ, int typid) {
    // Returns the handle as a shared pointer, so a caller can hold on to it after the thing is
    // destroyed and should then check its destroyed flag. Other kinds and ids that are not found
    // give null.
    if (typ == PhysicsUniqueID::platform)
        if (const PhysicsPlatform* p = PhysicsPlatform::GetByID(typid)) return p->physId;
    if (typ == PhysicsUniqueID::physObject)
        if (const PhysicsObject* o = PhysicsObject::GetByID(typid)) return o->physId;
    return nullptr;
}

// typ and typid are set only when the result is true.
bool physics_handle_of(int id, int& typ, int& typid) {
    const PhysicsUniqueID* h = PhysicsUniqueID::GetByID(id);
    if (!h) return false;
    // The body of every player slot is made at start-up: it names a physics
    // thing only while a player holds the slot.
    if (h->typ == PhysicsUniqueID::player && !Tpl::get(h->typId)) return false;
    typ = h->typ;
    typid = h->typId;
    return true;
}

int physics_line_collides_objects(float x1, float y1, float x2, float y2) {
    return PhysicsBullet::LineCollidesObjects(x1, y1, x2, y2);
}

}  // namespace zk
