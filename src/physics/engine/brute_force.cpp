/*
 * Walks the simulator's geometries as unordered pairs, each met once per step, and asks for an
 * arbiter for every pair that passes the flag, body and box tests.
 */
#include "physics/engine/brute_force.h"

#include "physics/engine/simulator.h"

namespace zk {

std::unique_ptr<TBruteForceCollider> TBruteForceCollider::Create(TPhysicsSimulator& simulator) {
    auto c = std::make_unique<TBruteForceCollider>();
    c->_physicsSimulator = &simulator;
    return c;
}

void TBruteForceCollider::DoCollision() {
    TPhysicsSimulator& sim = *_physicsSimulator;
    _geomList.assign(sim._geomList.begin(), sim._geomList.end());
    const size_t n = _geomList.size();
    for (size_t i = 0; i < n; ++i) {
        // Starting at i + 1 skips self-pairs and mirrored pairs: three geometries give (0,1),
        // (0,2), (1,2).
        for (size_t j = i + 1; j < n; ++j) {
            const std::shared_ptr<TGeom>& a = _geomList[i];
            const std::shared_ptr<TGeom>& b = _geomList[j];
            _geometryA = a.get();
            _geometryB = b.get();
            if (!PairMayCollide(*a, *b)) continue;
            // Geometries of one body do not collide with each other.
            if (a->_body == b->_body) continue;
            if (!TAABB::Intersect(a->_aabb, b->_aabb)) continue;
            AddPairArbiter(sim, a, b);
        }
    }
}

}  // namespace zk
