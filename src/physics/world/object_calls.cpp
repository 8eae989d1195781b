// What the objects ask of the physics world (objects/above.h): the bodies of
// items and lying projectiles, and the tests of flying ones.
#include "objects/above.h"
#include "physics/world/smartphysics.h"

namespace zk {

void physics_item_set(const std::shared_ptr<Titem>& item, float x, float y) { PhysicsItem::Set(item, x, y); }

bool physics_item_rotation(int id, float& radians) {
    auto body = PhysicsItem::GetByID(id);
    if (!body) return false;
    radians = body->body->GetRotation();
    return true;
}

void physics_projectile_set(const std::shared_ptr<Tpro>& projectile, int x, int y) {
    PhysicsProjectile::Set(projectile, x, y);
}

int physics_bullet_check(Tpro& projectile, float dx, float dy) {
    return PhysicsBullet::CheckProjectile(projectile, dx, dy);
}

int physics_object_contains(float x, float y) { return PhysicsObject::ContainsPoint(x, y); }

}  // namespace zk
