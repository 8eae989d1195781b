// Forgets every record of the physics world, as a new run of the program
// would start; for tests and fuzz targets that build many worlds in one
// process (the program itself never frees them). Header only: fuzz targets
// include it without the test kit's library.
#pragma once

#include "physics/world/smartphysics.h"

namespace zk::test {

inline void physics_forget_all() {
    for (PhysicsWall* w : PhysicsWall::List) PhysicsWallArray::wall(w->tileX, w->tileY) = nullptr;
    PhysicsWallArray::clear_marks();
    PhysicsWall::List.clear();
    PhysicsWall::PoolList.clear();
    PhysicsWall::all.clear();
    PhysicsItem::List.clear();
    PhysicsItem::map.fill(nullptr);
    PhysicsProjectile::List.clear();
    for (auto& row : PhysicsProjectile::map) row.fill(nullptr);
    PhysicsPlatform::list.clear();
    PhysicsPlatform::map.fill(nullptr);
    PhysicsPlatform::count = 0;
    PhysicsObject::List.clear();
    PhysicsObject::map.fill(nullptr);
    PhysicsObject::count = 0;
    PhysicsController::List.clear();
    PhysicsController::map.fill(nullptr);
    PhysicsController::count = 0;
    PhysicsPlatformWall::count = 0;
    CollisionHit::list.clear();
    PhysicsPlayer::list.clear();
    PhysicsPlayer::map.fill(nullptr);
    PhysicsUniqueID::list.clear();
    PhysicsUniqueID::map.fill(nullptr);
    PhysicsUniqueID::count = 0;
    SmartPhysics::physics.reset();
    SmartPhysics::unMovableItems.fill(0);
    SmartPhysics::unMovableProjectiles.fill(0);
}

}  // namespace zk::test
