// Script platforms: movable bodies whose standing players are simulated in
// the platform's own local space, with copies of the map walls around the
// platform's corners placed there for them. Also the shapes script things
// are made of.
#include <cmath>
#include <numbers>
#include <set>
#include <utility>

#include "core/constants.h"
#include "game/player.h"
#include "physics/engine/body_factory.h"
#include "physics/engine/geom_factory.h"
#include "physics/world/smartphysics.h"
#include "world/tiles.h"

namespace zk {

namespace {

// Side of a map tile in pixels, and of the wall copies. A coordinate of 100 lies in tile 100 / 32
// = 3, whose centre is at 3 * 32 + 16 = 112.
constexpr float kPlatformTile = 32.0f;
constexpr float kPlatformToDegrees = 57.2958f;
constexpr float kPlatformToRadians = std::numbers::pi_v<float> / 180.0f;
// The push of a player's step onto or off a platform.
constexpr float kStepExtra = 5.0f;

// Turns a length and an angle into x and y: 10 at 90 degrees gives about (0, 10). A negative
// length lands on the opposite side of the origin.
Vector2 turned(float length, float degrees) {
    const float a = degrees * kPlatformToRadians;
    return Vector2(length * std::cos(a), length * std::sin(a));
}

// The angle in degrees, from -180 to 180. A zero vector gives 0, so the frame conversions need no
// special case for a point lying exactly on the origin.
float direction(const Vector2& v) { return std::atan2(v.Y, v.X) * 180.0f / std::numbers::pi_v<float>; }

// Places a body with its rotation field written directly and its geometries
// told of both.
void platform_place(TBody& body, const Vector2& position, float rotation) {
    // The rotation must be in the field before SetPosition runs, because that call is what passes
    // the placement on to the geometries. The other way round they would be told the old angle.
    body._rotation = rotation;
    body.SetPosition(position);
}

}  // namespace

// ---------------------------------------------------------------- shapes

PhysicsShape PhysicsShape::Rectangle(int width, int height) {
    PhysicsShape s;
    s.kind = rectangle;
    s.width = width;
    s.height = height;
    return s;
}

// The edges only shape the outline the geometry is made from. The body and the moment go by the
// radius alone.
PhysicsShape PhysicsShape::Circle(int radius, int edges) {
    PhysicsShape s;
    s.kind = circle;
    s.radius = radius;
    s.edges = edges;
    return s;
}

PhysicsShape PhysicsShape::Polygon(const TVertices& vertices) {
    PhysicsShape s;
    s.kind = polygon;
    s.vertices = vertices;
    return s;
}

// Corners relative to the body's position. A polygon is shifted so that its centroid becomes the
// origin: a square from (0, 0) to (10, 10) comes out running from -5 to 5. The shift is done on a
// copy, so the stored vertices stay as the script gave them.
TVertices PhysicsShape::outline() const {
    switch (kind) {
        case rectangle: return TVertices::CreateRectangle(static_cast<float>(width), static_cast<float>(height));
        case circle: return TVertices::CreateCircle(static_cast<float>(radius), edges);
        case polygon: break;
    }
    TVertices v = vertices;
    const Vector2 c = v.GetCentroid();
    v.Translate(Vector2(-c.X, -c.Y));
    return v;
}

// Moment of inertia for a mass of 1, the mass Init sets. For a circle it is half the squared
// radius, so radius 10 gives 50. SetServer needs it for a reused body, which doesn't go through
// make_body again.
float PhysicsShape::moment() const {
    switch (kind) {
        case rectangle: return TBodyFactory::MOIForRectangle(static_cast<float>(width), static_cast<float>(height), 1.0f);
        case circle: return static_cast<float>(radius * radius) * 0.5f;
        case polygon: break;
    }
    return vertices.GetMomentOfInertia();
}

namespace {

// The body and geometry of a shape, added to the simulator when one is given.
std::shared_ptr<TBody> shape_body(const PhysicsShape& s, const std::shared_ptr<PhysicsUniqueID>& handle,
                                  TPhysicsSimulator* sim) {
    switch (s.kind) {
        case PhysicsShape::rectangle:
            return TBodyFactory::CreateRectangleBody(handle, sim, static_cast<float>(s.width),
                                                     static_cast<float>(s.height), 1.0f);
        case PhysicsShape::circle: return TBodyFactory::CreateCircleBody(handle, sim, static_cast<float>(s.radius), 1.0f);
        case PhysicsShape::polygon: break;
    }
    return TBodyFactory::CreatePolygonBody(handle, sim, s.vertices, 1.0f);
}

// Every kind goes through its outline, so a circle collides as a polygon with the given number of
// edges.
std::shared_ptr<TGeom> shape_geom(const PhysicsShape& s, const std::shared_ptr<TBody>& body, TPhysicsSimulator* sim) {
    TVertices corners = s.outline();
    return TGeomFactory::CreatePolygonGeom(sim, body, corners, std::nullopt, 0.0f, -1.0f);
}

}  // namespace

std::shared_ptr<TBody> PhysicsShape::make_body(const std::shared_ptr<PhysicsUniqueID>& handle) const {
    return shape_body(*this, handle, SmartPhysics::physics.get());
}

std::shared_ptr<TGeom> PhysicsShape::make_geom(const std::shared_ptr<TBody>& body) const {
    return shape_geom(*this, body, SmartPhysics::physics.get());
}

void PhysicsShape::reshape(TGeom& geom, const std::shared_ptr<TBody>& body) const {
    // A reused thing keeps its one geometry, given the new shape, rather than
    // leaving a switched-off geometry in the simulator at every reuse: a
    // script that makes and destroys things in a loop would grow the
    // simulator without bound.
    TVertices corners = outline();
    // Its contacts belong to the old shape; its id keys them and its place in
    // the broad phase, so it stays.
    if (SmartPhysics::physics) SmartPhysics::physics->DropArbitersOf(geom);
    const int id = geom._id;
    // Init adds the collision listener again after each reshape. Without clearing here, the
    // listener from the former use would still be attached beside it.
    geom.ClearListeners();
    geom._Construct(body, corners, Vector2(), 0.0f, TGeomFactory::CalculateGridCellSizeFromAABB(corners));
    geom._id = id;
}

// Finds out by trial whether the engine accepts the shape. An exception on the way counts as a
// refusal, and the trial body and geometry are dropped at once.
bool PhysicsShape::buildable() const {
    try {
        if (outline().Count() < 3) return false;
        // Built outside the simulator exactly as make_body and make_geom do.
        shape_geom(*this, shape_body(*this, nullptr, nullptr), nullptr);
        // The comparison also refuses a NaN moment, since NaN is not greater than 0.
        return moment() > 0.0f && std::isfinite(moment());
    } catch (const std::exception&) {
        return false;
    }
}

bool PhysicsShape::polygon_ok(const TVertices& v) {
    if (v.Count() < 3 || v.Count() > constants::kPhysicsMaxVertices) return false;
    std::set<std::pair<float, float>> seen;
    for (const Vector2& p : v._vecArray) {
        // The finite tests must come before the insertion: NaN has no place in the set's ordering.
        // The insertion fails for a corner seen before, which refuses polygons that repeat a
        // point, even when the two are not neighbours.
        if (!std::isfinite(p.X) || !std::isfinite(p.Y) || std::fabs(p.X) > constants::kPhysicsMaxExtent ||
            std::fabs(p.Y) > constants::kPhysicsMaxExtent || !seen.emplace(p.X, p.Y).second)
            return false;
    }
    // Corners all on one line enclose no area and are refused here. The trial build comes last
    // because it costs the most.
    const float area = v.GetArea();
    return std::isfinite(area) && area > 0.0f && Polygon(v).buildable();
}

// ---------------------------------------------------------------- frames

Vector2 PlatformFrame::point_to_world(const Vector2& p, float extra) const {
    // Takes the point's distance and angle from the offset, adds the platform's rotation and
    // measures the result from its position. With offset (1000, 0), position (200, 300) and a
    // quarter turn, local (1010, 0) becomes world (200, 310). An extra of 5 pushes it outwards to
    // (200, 315).
    const Vector2 d(p.X - offset.X, p.Y - offset.Y);
    const Vector2 r = turned(d.Length() + extra, direction(d) + rotation * kPlatformToDegrees);
    return Vector2(position.X + r.X, position.Y + r.Y);
}

Vector2 PlatformFrame::point_to_local(const Vector2& p, float extra) const {
    // The reverse of point_to_world: in the same example world (200, 310) comes back as (1010, 0).
    // Here the extra pulls the point towards the centre, so 5 gives (1005, 0).
    const Vector2 d(p.X - position.X, p.Y - position.Y);
    const Vector2 r = turned(d.Length() - extra, direction(d) - rotation * kPlatformToDegrees);
    return Vector2(offset.X + r.X, offset.Y + r.Y);
}

// A velocity has no place, so offset and position play no part: only its direction turns and its
// speed stays the same.
Vector2 PlatformFrame::vector_to_world(const Vector2& v) const {
    return turned(v.Length(), direction(v) + rotation * kPlatformToDegrees);
}

Vector2 PlatformFrame::vector_to_local(const Vector2& v) const {
    return turned(v.Length(), direction(v) - rotation * kPlatformToDegrees);
}

// ---------------------------------------------------------------- platform walls

std::unique_ptr<PhysicsPlatformWall> PhysicsPlatformWall::Create() {
    if (!SmartPhysics::running()) return nullptr;
    TPhysicsSimulator* sim = SmartPhysics::physics.get();
    auto w = std::make_unique<PhysicsPlatformWall>();
    w->body = TBodyFactory::CreateRectangleBody(nullptr, sim, kPlatformTile, kPlatformTile, 1.0f);
    w->body->SetStatic(true);
    w->geom = TGeomFactory::CreateRectangleGeom(sim, w->body, kPlatformTile, kPlatformTile, std::nullopt, 0.0f, 0.1f * kPlatformTile);
    w->geom->SetCollisionCategory(physcat::wall);
    w->geom->SetCollidesWith(physcat::wall);
    w->id = ++count;
    return w;
}

void PhysicsPlatformWall::Disable() {
    // Parks the wall off the map instead of removing it. Each id has its own spot 32 pixels from
    // the next, so parked walls don't overlap: wall 3 goes to (-96, -224).
    body->SetPosition(Vector2(-32.0f * static_cast<float>(id), -224.0f));
    destroyed = 1;
}

// Only takes the wall back into use. It still stands at its parking spot until Set places it.
void PhysicsPlatformWall::Enable() {
    body->_rotation = 0.0f;
    destroyed = 0;
}

std::unique_ptr<PhysicsPlatformWallManager> PhysicsPlatformWallManager::Create(PhysicsPlatform* platform) {
    if (!SmartPhysics::running()) return nullptr;
    auto m = std::make_unique<PhysicsPlatformWallManager>();
    // A plain pointer back to the owner. It stays good because the platform owns this manager and
    // is itself held by a unique_ptr, so it doesn't move when the list grows.
    m->platform = platform;
    return m;
}

PhysicsPlatformWall* PhysicsPlatformWallManager::GetFree() {
    for (const auto& w : mapList)
        if (w->destroyed) return w.get();
    return nullptr;
}

PhysicsPlatformWall* PhysicsPlatformWallManager::Set(int tx, int ty, int typ) {
    if (!SmartPhysics::running()) return nullptr;
    const Vector2 centre(static_cast<float>(tx) * kPlatformTile + 16.0f, static_cast<float>(ty) * kPlatformTile + 16.0f);
    PhysicsPlatformWall* w = GetFree();
    if (w) {
        w->Enable();
    } else {
        auto made = PhysicsPlatformWall::Create();
        if (!made) return nullptr;
        mapList.push_back(std::move(made));
        w = mapList.back().get();
    }
    // A reused wall still has the category of its last use, so it is set anew each time.
    if (typ == typ_wall || typ == typ_obstacle) w->geom->SetCollisionCategory(typ);
    // In local space the platform stands unturned, so the map must appear turned the other way:
    // for a platform at 0.5 radians its wall copies stand at -0.5.
    platform_place(*w->body, platform->frame().point_to_local(centre, 0.0f), -platform->body->GetRotation());
    return w;
}

void PhysicsPlatformWallManager::Update() {
    // All copies are parked first and then handed out again from the pool, so a wall the platform
    // has moved away from doesn't linger. New ones are made only when the pool runs out.
    for (const auto& w : mapList) w->Disable();
    for (const Vector2& v : platform->geom->GetWorldVertices()._vecArray) {
        // Tested before the casts below, because converting a float that an int can't hold is
        // undefined.
        if (!physics_usable(v)) continue;
        // A corner at x = 100 gives tile 3, and columns 2 to 4 are looked at: up to nine tiles for
        // each corner.
        const int tx = static_cast<int>(v.X / kPlatformTile), ty = static_cast<int>(v.Y / kPlatformTile);
        for (int x = tx - 1; x <= tx + 1; ++x)
            for (int y = ty - 1; y <= ty + 1; ++y) {
                // The map's last column and row (index map_xsize, map_ysize)
                // are never copied.
                if (x < 0 || y < 0 || x >= map_xsize || y >= map_ysize) continue;
                // Class 3 is copied as a wall and class 2 as an obstacle; other classes get no
                // copy.
                const int cls = physics_render_class(x, y);
                if (cls == 3) Set(x, y, typ_wall);
                else if (cls == 2) Set(x, y, typ_obstacle);
            }
    }
}

// ---------------------------------------------------------------- platforms

PhysicsPlatform* PhysicsPlatform::GetByID(int id) {
    // Hides destroyed platforms. Code that reuses one by its id must go through GetByIDClient,
    // which finds them too.
    PhysicsPlatform* p = GetByIDClient(id);
    return p && !p->physId->destroyed ? p : nullptr;
}

PhysicsPlatform* PhysicsPlatform::GetByIDClient(int id) {
    return physics_lookup(
        id, cacheCount, list, [id] { return map[static_cast<size_t>(id)]; },
        [id](const PhysicsPlatform& q) { return q.id == id; });
}

// A copy of the placement at this moment. Once the body moves, a new one is needed.
PlatformFrame PhysicsPlatform::frame() const { return {GetOffsetVector2(), body->GetPosition(), body->GetRotation()}; }

void PhysicsPlatform::Enable() {
    geom->SetCollisionEnabled(true);
    geom->isRemoved = 0;
    physId->destroyed = 0;
}

void PhysicsPlatform::Disable() {
    for (const auto& pp : PhysicsPlayer::list) {
        if (pp->parentPlatform != this) continue;
        // Cleared before SetPosition, which would otherwise convert the world coordinates into
        // this platform's local space.
        pp->parentPlatform = nullptr;
        // The player record holds the last world position, so the body returns to the map there,
        // cut to whole pixels. The finite test guards the casts to int.
        if (auto pl = Tpl::get(pp->id); pl && std::isfinite(pl->x) && std::isfinite(pl->y))
            PhysicsPlayer::SetPosition(pp->id, static_cast<int>(pl->x), static_cast<int>(pl->y));
    }
    geom->SetCollisionEnabled(false);
    geom->isRemoved = 1;
    physId->destroyed = 1;
}

// The first destroyed platform in list order. A reused one keeps its id, handle, body and wall
// copies.
PhysicsPlatform* PhysicsPlatform::GetDestroyed() {
    for (const auto& p : list)
        if (p->physId->destroyed) return p.get();
    return nullptr;
}

// Shared by new and reused platforms, so it puts back whatever an earlier use may have changed:
// mass, drag, friction, categories and the net fields. On reuse the geometry must be reshaped
// first, as that clears the listeners and this adds one.
void PhysicsPlatform::Init(const Vector2& position, float rotation) {
    Enable();
    platform_place(*body, position, rotation);
    body->SetMass(1.0f);
    body->SetLinearDragCoefficient(3.0f);
    body->SetRotationalDragCoefficient(1.0f);
    geom->SetCollisionCategory(physcat::platform);
    geom->SetCollidesWith(physcat::wall | physcat::obstacle | physcat::platform);
    geom->SetFrictionCoefficient(0.5f);
    geom->SetRestitutionCoefficient(0.0f);
    geom->AddCollisionEventListener(physId->collision);
    send_net_posblock = send_net_pospixel = send_net_rot = 0;
    net_posx = net_posy = net_posblockx = net_posblocky = net_rot = 0;
}

PhysicsPlatform* PhysicsPlatform::Make(int id, const Vector2& position, float rotation, const PhysicsShape& shape) {
    auto p = std::make_unique<PhysicsPlatform>();
    p->id = id;
    // Relies on an id of at least 1, which both callers ensure. Ids above cacheCount get no slot
    // and are found through the list.
    if (p->id <= cacheCount) map[static_cast<size_t>(p->id)] = p.get();
    p->physId = PhysicsUniqueID::GetNew(PhysicsUniqueID::platform, p->id);
    p->body = shape.make_body(p->physId);
    p->geom = shape.make_geom(p->body);
    p->wallManager = PhysicsPlatformWallManager::Create(p.get());
    p->Init(position, rotation);
    list.push_back(std::move(p));
    return list.back().get();
}

PhysicsPlatform* PhysicsPlatform::Create(int x, int y, float rotation, const PhysicsShape& shape) {
    // The limit is tested before count is raised, so a refused platform uses up no id.
    if (!SmartPhysics::running() || count + 1 > constants::kPhysicsMaxWireId) return nullptr;
    return Make(++count, Vector2(static_cast<float>(x), static_cast<float>(y)), rotation, shape);
}

PhysicsPlatform* PhysicsPlatform::CreateClient(int id, float x, float y, float rotation, const PhysicsShape& shape) {
    if (!SmartPhysics::running() || id < 1) return nullptr;
    return Make(id, Vector2(x, y), rotation, shape);
}

// Makes the platform with this id or, if the id is already known, destroyed or not, gives it the
// new shape and place. The moment is used only for a known one, and only if finite and positive;
// otherwise the body keeps the one it has.
PhysicsPlatform* PhysicsPlatform::SetClient(int id, float x, float y, float rotation, const PhysicsShape& shape,
                                            float moment) {
    if (id < 1) return nullptr;
    PhysicsPlatform* p = GetByIDClient(id);
    if (!p) return CreateClient(id, x, y, rotation, shape);
    if (std::isfinite(moment) && moment > 0.0f) p->body->SetMomentOfInertia(moment);
    shape.reshape(*p->geom, p->body);
    p->Init(Vector2(x, y), rotation);
    return p;
}

PhysicsPlatform* PhysicsPlatform::SetServer(int x, int y, float rotation, const PhysicsShape& shape) {
    // A destroyed platform keeps its body and is reused also while the world
    // is off; only a new one needs the world.
    if (!shape.buildable()) return nullptr;
    PhysicsPlatform* p = GetDestroyed();
    if (!p) return Create(x, y, rotation, shape);
    p->body->SetMomentOfInertia(shape.moment());
    shape.reshape(*p->geom, p->body);
    p->Init(Vector2(static_cast<float>(x), static_cast<float>(y)), rotation);
    return p;
}

void PhysicsPlatform::UpdateAll() {
    if (!SmartPhysics::running()) return;
    for (const auto& p : list) {
        if (p->physId->destroyed) continue;
        // Damps the spin at each call, on top of the rotational drag: after ten calls about 39
        // percent is left.
        p->body->SetAngularVelocity(p->body->GetAngularVelocity() * 0.91f);
        if (p->wallManager) p->wallManager->Update();
    }
    // Players stepping on and off. No hook runs here, so the lists stay put.
    for (const auto& pl : Tpl::list) {
        PhysicsPlayer* pp = PhysicsPlayer::GetByID(pl->id);
        if (!pp) continue;
        TBody& body = *pp->body;
        const Vector2 pos = body.GetPosition();
        if (!physics_usable(pos)) continue;
        if (!pp->parentPlatform) {
            // Where platforms overlap, the first in list order takes the player.
            for (const auto& p : list) {
                if (p->physId->destroyed || !MathHelper::PointInPoly(pos.X, pos.Y, p->geom->GetWorldVertices()))
                    continue;
                const PlatformFrame f = p->frame();
                // Placed 5 pixels nearer the centre than where the player stood, so that the next
                // pass doesn't find them just outside the edge and put them off again. Position
                // and velocity use the same frame, so both turn by the same angle.
                body.SetPosition(f.point_to_local(pos, kStepExtra));
                body.SetLinearVelocity(f.vector_to_local(body.GetLinearVelocity()));
                pp->parentPlatform = p.get();
                break;
            }
            continue;
        }
        PhysicsPlatform& p = *pp->parentPlatform;
        if (p.physId->destroyed) continue;
        const Vector2 offset = p.GetOffsetVector2();
        // A standing player's body is already in local space, so taking off the offset is enough
        // to compare it with the unturned local corners.
        if (MathHelper::PointInPoly(pos.X - offset.X, pos.Y - offset.Y, p.geom->GetLocalVertices())) continue;
        const PlatformFrame f = p.frame();
        // Stepping off adds the 5 pixels outwards, which keeps the player from being taken aboard
        // again at once.
        body.SetPosition(f.point_to_world(pos, kStepExtra));
        body.SetLinearVelocity(f.vector_to_world(body.GetLinearVelocity()));
        pp->parentPlatform = nullptr;
        // One player steps off per frame; the rest wait for the next.
        return;
    }
}

}  // namespace zk
