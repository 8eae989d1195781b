// Dropped items and resting projectiles as small round bodies: they slide
// against walls and are blown about by explosions, and their records take
// their positions from the bodies.
#include <cmath>
#include <unordered_set>

#include "core/random.h"
#include "core/state.h"
#include "objects/item.h"
#include "objects/projectile.h"
#include "physics/engine/body_factory.h"
#include "physics/engine/geom_factory.h"
#include "physics/world/smartphysics.h"

namespace zk {

namespace {

// Items and projectiles follow one pattern: Set looks up the record for a thing's id, creates or
// switches it back on, and ties it to the shared game record. UpdateAll then carries positions
// from body to game record, or the other way round for types marked unmovable, and switches off
// records whose thing has left the game's list. A switched-off record stays in List with its body
// parked at negative coordinates, so a later Set with the same id can take it up again. Explosions
// add force and torque to the bodies, and the moved positions reach the game records through
// UpdateAll.
constexpr float kTile = 32.0f;

// A thing's body: a circle body of radius 32 and mass 1 with a polygon of
// radius 8 as its shape.
void make_body(const std::shared_ptr<PhysicsUniqueID>& handle, int edges, std::shared_ptr<TBody>& body,
               std::shared_ptr<TGeom>& geom) {
    TPhysicsSimulator* sim = SmartPhysics::physics.get();
    body = TBodyFactory::CreateCircleBody(handle, sim, 32.0f, 1.0f);
    geom = TGeomFactory::CreateCircleGeom(sim, body, 8.0f, edges, std::nullopt, 0.0f, -1.0f);
}

// Things collide with walls and obstacles only, so they pass through each other and through
// players. The drag set here is what brings a thing to rest after a push.
void init_thing(TBody& body, TGeom& geom, const Vector2& position) {
    geom.SetCollisionCategory(physcat::thing);
    geom.SetCollidesWith(physcat::wall | physcat::obstacle);
    geom.SetRestitutionCoefficient(1.0f);
    geom.SetFrictionCoefficient(0.5f);
    body.SetPosition(position);
    body.SetLinearDragCoefficient(3.0f);
    body.SetRotationalDragCoefficient(411.0f);
    body.SetMass(1.0f);
}

// Velocity and force are cleared along with the move, or a parked body would drift off and a
// reused one would start with old motion. The destroyed flag is what the update and explosion
// loops test, while the two geom settings take the shape out of collision; switch_on reverses
// these three but leaves the position to the caller.
void switch_off(PhysicsUniqueID& handle, TBody& body, TGeom& geom, const Vector2& park) {
    body.SetPosition(park);
    body.SetLinearVelocity(Vector2());
    body.ClearForce();
    handle.destroyed = 1;
    geom.SetCollisionEnabled(false);
    geom.isRemoved = 1;
}

void switch_on(PhysicsUniqueID& handle, TGeom& geom) {
    handle.destroyed = 0;
    geom.SetCollisionEnabled(true);
    geom.isRemoved = 0;
}

// Rewriting position, rotation and both velocities on each update cancels whatever a collision or
// explosion did to the body since the last one.
void hold_still(TBody& body, const Vector2& at) {
    body.SetLinearVelocity(Vector2());
    body.SetPosition(at);
    body.SetAngularVelocity(0.0f);
    body.SetRotation(0.0f);
}

// Both upper bounds are inclusive, so map needs cacheCount + 1 and cacheOwners + 1 entries.
// Projectile ids start at 1 here, but owner 0 is a valid slot.
bool cached_projectile_slot(int id, int owner) {
    return id >= 1 && id <= PhysicsProjectile::cacheCount && owner >= 0 && owner <= PhysicsProjectile::cacheOwners;
}

}  // namespace

// ---------------------------------------------------------------- items

PhysicsItem* PhysicsItem::GetByID(int id) {
    return physics_lookup(
        id, cacheCount, List, [id] { return map[static_cast<size_t>(id)]; },
        [id](const PhysicsItem& i) { return i.id == id; });
}

// The handle is made before the body because the body is created with it. The map holds a plain
// pointer to the record that List owns: moving the unique_ptr into List leaves the address
// unchanged, but erasing a record from List would leave the map pointing at freed memory.
PhysicsItem* PhysicsItem::Create(const std::shared_ptr<Titem>& item, float x, float y) {
    auto r = std::make_unique<PhysicsItem>();
    r->id = item->id;
    r->physId = PhysicsUniqueID::GetNew(PhysicsUniqueID::item, r->id);
    if (r->id >= 1 && r->id <= cacheCount) map[static_cast<size_t>(r->id)] = r.get();
    r->item = item;
    make_body(r->physId, 8, r->body, r->geom);
    r->Init(Vector2(x, y));
    List.push_back(std::move(r));
    return List.back().get();
}

void PhysicsItem::Init(const Vector2& position) { init_thing(*body, *geom, position); }

void PhysicsItem::Enable() { switch_on(*physId, *geom); }

// Lets go of the item and parks the body at a spot that depends on the id, for example (-80, -128)
// for id 5. The record and its map entry stay for reuse.
void PhysicsItem::Disable() {
    item.reset();
    switch_off(*physId, *body, *geom, Vector2(-16.0f * static_cast<float>(id), -128.0f));
}

// Coordinates are in pixels, not tiles. An existing record is moved to them even when it is
// already live, and keeps its velocity in that case; one that was off had its velocity cleared by
// Disable.
void PhysicsItem::Set(const std::shared_ptr<Titem>& item, float x, float y) {
    if (!SmartPhysics::running() || !item || !std::isfinite(x) || !std::isfinite(y)) return;
    PhysicsItem* r = GetByID(item->id);
    if (!r) {
        Create(item, x, y);
        return;
    }
    r->Enable();
    r->item = item;
    r->body->SetPosition(Vector2(x, y));
}

void PhysicsItem::UpdateAll() {
    if (!SmartPhysics::running()) return;
    // Membership goes by address, not by id, so a different item that has taken over the same id
    // does not keep an old record alive.
    std::unordered_set<const Titem*> live;
    for (const auto& it : Titem::list) live.insert(it.get());
    for (const auto& r : List) {
        if (r->physId->destroyed || !r->item) continue;
        Titem& it = *r->item;
        const int typ = it.typ;
        if (typ >= 0 && typ < static_cast<int>(SmartPhysics::unMovableItems.size()) &&
            SmartPhysics::unMovableItems[static_cast<size_t>(typ)] != 0) {
            // Here the tile is the master and the body follows: tile 3 puts the body at 3 * 32 +
            // 16 = 112, the middle of the tile.
            hold_still(*r->body, Vector2(static_cast<float>(it.x) * kTile + 16.0f,
                                         static_cast<float>(it.y) * kTile + 16.0f));
        } else {
            r->body->SetAngularVelocity(r->body->GetAngularVelocity() * 0.95f);
            const Vector2 pos = r->body->GetPosition();
            if (physics_usable(pos)) {
                // The division drops the fraction, so a body at x = 112 or x = 100 gives tile 3. A
                // position that fails the check leaves the item on its last tile.
                it.x = static_cast<int>(pos.X / kTile);
                it.y = static_cast<int>(pos.Y / kTile);
            }
        }
        // This stays the last step because Disable drops the record's hold on the item, which may
        // be the final one; the reference must not be used afterwards.
        if (!live.count(&it)) r->Disable();
    }
}

// ---------------------------------------------------------------- projectiles

PhysicsProjectile* PhysicsProjectile::GetByID(int id, int owner) {
    // Owners outside the cache are found in the list whatever the id.
    const int bound = owner >= 0 && owner <= cacheOwners ? cacheCount : 0;
    return physics_lookup(
        id, bound, List, [id, owner] { return map[static_cast<size_t>(owner)][static_cast<size_t>(id)]; },
        [id, owner](const PhysicsProjectile& p) { return p.id == id && p.player == owner; });
}

// Works like PhysicsItem::Create, but the cache slot is chosen by owner and id together, since two
// players' projectiles can share an id.
PhysicsProjectile* PhysicsProjectile::Create(const std::shared_ptr<Tpro>& projectile, int x, int y) {
    auto r = std::make_unique<PhysicsProjectile>();
    r->id = projectile->id;
    r->player = projectile->player;
    r->physId = PhysicsUniqueID::GetNew(PhysicsUniqueID::projectile, r->id);
    if (cached_projectile_slot(r->id, r->player))
        map[static_cast<size_t>(r->player)][static_cast<size_t>(r->id)] = r.get();
    r->projectile = projectile;
    make_body(r->physId, 20, r->body, r->geom);
    r->Init(Vector2(static_cast<float>(x), static_cast<float>(y)));
    List.push_back(std::move(r));
    return List.back().get();
}

void PhysicsProjectile::Init(const Vector2& position) { init_thing(*body, *geom, position); }

void PhysicsProjectile::Enable() { switch_on(*physId, *geom); }

void PhysicsProjectile::Disable() {
    projectile.reset();
    switch_off(*physId, *body, *geom, Vector2(-32.0f * static_cast<float>(id), -32.0f));
}

void PhysicsProjectile::Set(const std::shared_ptr<Tpro>& projectile, int x, int y) {
    if (!SmartPhysics::running() || !projectile) return;
    PhysicsProjectile* r = GetByID(projectile->id, projectile->player);
    if (!r) {
        Create(projectile, x, y);
        return;
    }
    r->Enable();
    // Only a record without a projectile is placed at x, y. One that is still attached keeps its
    // body's position and velocity, so repeated calls do not pull a sliding projectile back.
    if (!r->projectile) {
        r->body->SetLinearVelocity(Vector2());
        r->body->SetPosition(Vector2(static_cast<float>(x), static_cast<float>(y)));
    }
    r->projectile = projectile;
    r->player = projectile->player;
}

void PhysicsProjectile::UpdateAll() {
    if (!SmartPhysics::running()) return;
    std::unordered_set<const Tpro*> lying;
    for (const auto& p : Tpro::glist) lying.insert(p.get());
    for (const auto& r : List) {
        if (r->physId->destroyed) continue;
        // A record that is switched on but holds no projectile has nothing to update, so it is
        // parked before the dereference below.
        if (!r->projectile) {
            r->Disable();
            continue;
        }
        Tpro& p = *r->projectile;
        const int typ = p.typ;
        if (typ >= 0 && typ < static_cast<int>(SmartPhysics::unMovableProjectiles.size()) &&
            SmartPhysics::unMovableProjectiles[static_cast<size_t>(typ)] != 0) {
            if (std::isfinite(p.x) && std::isfinite(p.y)) hold_still(*r->body, Vector2(p.x, p.y));
        } else {
            const Vector2 pos = r->body->GetPosition();
            // Positions at or below zero on either axis are not copied, so the projectile keeps
            // its last position inside the map.
            if (physics_usable(pos) && pos.X > 0.0f && pos.Y > 0.0f) {
                p.x = pos.X;
                p.y = pos.Y;
                // The light of a projectile is a client's; this build has none to move.
            }
            r->body->SetAngularVelocity(r->body->GetAngularVelocity() * 0.95f);
        }
        if (!lying.count(&p)) r->Disable();
    }
}

// ---------------------------------------------------------------- explosions

namespace {

// The push points away from the blast and falls off linearly with the distance, cut to whole
// pixels. With radius 100 and power 100, a body 30.7 pixels away gets (100 - 30) * 100 = 7000;
// with power 1000 the 70000 is capped at 30000. At or beyond the radius nothing happens. The
// torque is the same force times a random factor between 5 and 15.
void push(TBody& body, float x, float y, float power, float radius) {
    const Vector2 pos = body.GetPosition();
    if (!physics_usable(pos)) return;
    const float a = std::atan2(pos.Y - y, pos.X - x);
    const float d = std::trunc(std::hypot(pos.X - x, pos.Y - y));
    if (!(d < radius)) return;
    const float f = std::min((radius - d) * power, 30000.0f);
    body.ApplyForce(Vector2(f * std::cos(a), f * std::sin(a)));
    body.ApplyTorque(f * static_cast<float>(Rnd(5.0, 15.0)));
}

}  // namespace

void CreatePhysicsExplosion(float x, float y, float power, float radius) {
    // Only the server applies the blast. The finite checks keep a bad number from reaching the
    // bodies' forces, where it would spread into their positions.
    if (e_server != 1 || !SmartPhysics::running()) return;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(power) || !std::isfinite(radius)) return;
    for (const auto& r : PhysicsItem::List)
        if (!r->physId->destroyed && r->item) push(*r->body, x, y, power, radius);
    for (const auto& r : PhysicsProjectile::List)
        if (!r->physId->destroyed && r->projectile) push(*r->body, x, y, power, radius);
}

}  // namespace zk
