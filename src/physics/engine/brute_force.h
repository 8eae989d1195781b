// The broad phase that tests every pair of geometries, every step.
#pragma once

#include <memory>
#include <vector>

#include "physics/engine/broadphase.h"

namespace zk {

class TBruteForceCollider : public IBroadPhaseCollider {
public:
    TPhysicsSimulator* _physicsSimulator = nullptr;
    TGeom* _geometryA = nullptr;  // the pair under test
    TGeom* _geometryB = nullptr;
    std::vector<std::shared_ptr<TGeom>> _geomList;  // the simulator's geometries of this step

    static std::unique_ptr<TBruteForceCollider> Create(TPhysicsSimulator& simulator);

    // The collider reads the simulator's geometries itself.
    void ProcessRemovedGeoms() override {}
    void Add(const std::shared_ptr<TGeom>&) override {}
    void Update() override { DoCollision(); }
    void DoCollision();
};

}  // namespace zk
