// Collision events of platforms and the hits they record for scripts.
#include <cmath>

#include "core/events.h"
#include "physics/world/smartphysics.h"

namespace zk {

namespace {

// The physics id of the thing a geometry belongs to, 0 for walls.
int id_of(const std::shared_ptr<TGeom>& geom) {
    if (!geom || !geom->GetBody() || !geom->GetBody()->physId) return 0;
    return geom->GetBody()->physId->id;
}

}  // namespace

bool CollisionEvent::SendMessage(TGeom&, const TCollisionEventArgs& message) {
    if (message.isExiting || !message.geom1) return true;
    // The record holds its own references, so the hook cannot free them.
    const std::shared_ptr<TGeom> geom = message.geom1, other = message.geom2;
    CollisionHit::Create(geom, other);
    if (hook_active[HOOK_ONCOLLISION] == 1) hook_run(HOOK_ONCOLLISION, id_of(geom), id_of(other));
    return true;
}

void CollisionHit::Create(const std::shared_ptr<TGeom>& geom, const std::shared_ptr<TGeom>& geom2) {
    CollisionHit h;
    h.velocity = geom->GetBody() ? geom->GetBody()->GetLinearVelocity() : Vector2();
    h.geom = geom;
    h.geom2 = geom2;
    list.push_back(std::move(h));
}

void CollisionHit::UpdateAll() {
    std::vector<CollisionHit> hits;
    hits.swap(list);
    for (const CollisionHit& h : hits) {
        const TBody* body = h.geom->GetBody().get();
        const float now = body ? body->GetLinearVelocity().Length() : 0.0f;
        const float d = std::fabs(h.velocity.Length() - now);
        if (d > 100.0f) hook_run(HOOK_ONCOLLISIONHIT, id_of(h.geom), id_of(h.geom2), d);
    }
}

}  // namespace zk
