// Makes bodies with the mass distribution of their shape, optionally queued in a simulator.
#pragma once

#include <memory>

#include "physics/engine/body.h"
#include "physics/engine/vertices.h"

namespace zk {

// The declaration is enough because only pointers to the simulator appear here; the source file
// includes its full header.
class TPhysicsSimulator;

// Holds no state. The caller receives a shared pointer to the new body, and passing a null
// simulator skips registration.
class TBodyFactory {
public:
    static std::shared_ptr<TBody> CreateRectangleBody(std::shared_ptr<PhysicsUniqueID> physId,
                                                      TPhysicsSimulator* simulator, float width, float height,
                                                      float mass);
    static std::shared_ptr<TBody> CreateCircleBody(std::shared_ptr<PhysicsUniqueID> physId,
                                                   TPhysicsSimulator* simulator, float radius, float mass);
    // Placed at the centroid of the vertices.
    static std::shared_ptr<TBody> CreatePolygonBody(std::shared_ptr<PhysicsUniqueID> physId,
                                                    TPhysicsSimulator* simulator, const TVertices& vertices,
                                                    float mass);
    static std::shared_ptr<TBody> CreateBody(std::shared_ptr<PhysicsUniqueID> physId, TPhysicsSimulator* simulator,
                                             float mass, float momentOfInertia);
    static std::shared_ptr<TBody> CloneBody(std::shared_ptr<PhysicsUniqueID> physId, TPhysicsSimulator* simulator,
                                            const TBody& body);
    // Moment of a solid rectangle about its centre: 3 by 4 with mass 12 gives 12 * (9 + 16) / 12 =
    // 25. Nothing is checked here; CreateRectangleBody relies on SetMomentOfInertia to refuse a
    // zero or non-finite result.
    static float MOIForRectangle(float width, float height, float mass) {
        return mass * (width * width + height * height) / 12.0f;
    }
};

}  // namespace zk
