// Builds the world's geometries: rectangles, circles, polygons and clones. Given a
// simulator (not none), each new geometry is queued in it with AddGeom.
#pragma once

#include <memory>
#include <optional>

#include "physics/engine/geom.h"

namespace zk {

class TPhysicsSimulator;

class TGeomFactory {
public:
    // A grid cell size below 0 given to a create function means this factor times
    // the shorter side of the shape's bounding box.
    static float _gridcellSizeAABBFactor;

    static void SetGridCellSizeAABBFactor(float factor) { _gridcellSizeAABBFactor = factor; }
    static float GetGridCelLSizeAABBFactor() { return _gridcellSizeAABBFactor; }

    static std::shared_ptr<TGeom> CreateRectangleGeom(TPhysicsSimulator* simulator, const std::shared_ptr<TBody>& body,
                                                      float width, float height, const std::optional<Vector2>& offset,
                                                      float rotationOffset, float gridCellSize);
    static std::shared_ptr<TGeom> CreateCircleGeom(TPhysicsSimulator* simulator, const std::shared_ptr<TBody>& body,
                                                   float radius, int numberOfEdges,
                                                   const std::optional<Vector2>& offset, float rotationOffset,
                                                   float gridCellSize);
    // Moves the given vertices (in place) so that their centroid is the origin first.
    static std::shared_ptr<TGeom> CreatePolygonGeom(TPhysicsSimulator* simulator, const std::shared_ptr<TBody>& body,
                                                    TVertices& vertices, const std::optional<Vector2>& offset,
                                                    float rotationOffset, float gridCellSize);
    static std::shared_ptr<TGeom> CloneGeom(TPhysicsSimulator* simulator, const std::shared_ptr<TBody>& body,
                                            const TGeom& geom, const std::optional<Vector2>& offset,
                                            float rotationOffset);
    static float CalculateGridCellSizeFromAABB(const TVertices& vertices);
};

}  // namespace zk
