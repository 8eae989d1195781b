/*
 * Turns shape parameters into geometries attached to a body. Rectangles, circles and polygons are
 * first reduced to a corner list, then share one path that settles the grid cell size, constructs
 * the geometry and queues it in the simulator if there is one. Clones skip that path because their
 * shape comes from an existing geometry. The cell size factor is shared by all callers and read at
 * creation time, so changing it affects later shapes only.
 */
#include "physics/engine/geom_factory.h"

#include "physics/engine/simulator.h"

namespace zk {

float TGeomFactory::_gridcellSizeAABBFactor = 0.1f;

namespace {

std::shared_ptr<TGeom> Build(TPhysicsSimulator* simulator, const std::shared_ptr<TBody>& body, TVertices& corners,
                             const std::optional<Vector2>& offset, float rotationOffset, float gridCellSize) {
    // Only a negative size asks for the automatic one; zero is passed on as given.
    if (gridCellSize < 0.0f) gridCellSize = TGeomFactory::CalculateGridCellSizeFromAABB(corners);
    auto geom = std::make_shared<TGeom>();
    geom->_Construct(body, corners, offset.value_or(Vector2()), rotationOffset, gridCellSize);
    if (simulator) simulator->AddGeom(geom);
    return geom;
}

}  // namespace

std::shared_ptr<TGeom> TGeomFactory::CreateRectangleGeom(TPhysicsSimulator* simulator,
                                                         const std::shared_ptr<TBody>& body, float width, float height,
                                                         const std::optional<Vector2>& offset, float rotationOffset,
                                                         float gridCellSize) {
    TVertices corners = TVertices::CreateRectangle(width, height);
    return Build(simulator, body, corners, offset, rotationOffset, gridCellSize);
}

std::shared_ptr<TGeom> TGeomFactory::CreateCircleGeom(TPhysicsSimulator* simulator, const std::shared_ptr<TBody>& body,
                                                      float radius, int numberOfEdges,
                                                      const std::optional<Vector2>& offset, float rotationOffset,
                                                      float gridCellSize) {
    TVertices corners = TVertices::CreateCircle(radius, numberOfEdges);
    return Build(simulator, body, corners, offset, rotationOffset, gridCellSize);
}

std::shared_ptr<TGeom> TGeomFactory::CreatePolygonGeom(TPhysicsSimulator* simulator, const std::shared_ptr<TBody>& body,
                                                       TVertices& vertices, const std::optional<Vector2>& offset,
                                                       float rotationOffset, float gridCellSize) {
    // The offset and rotation therefore apply about the centroid: with a centroid of (3, 2), a
    // corner at (5, 2) becomes (2, 0). The caller's list stays shifted afterwards.
    Vector2 centroid = vertices.GetCentroid();
    vertices.Translate(Vector2(-centroid.X, -centroid.Y));
    return Build(simulator, body, vertices, offset, rotationOffset, gridCellSize);
}

std::shared_ptr<TGeom> TGeomFactory::CloneGeom(TPhysicsSimulator* simulator, const std::shared_ptr<TBody>& body,
                                               const TGeom& geom, const std::optional<Vector2>& offset,
                                               float rotationOffset) {
    auto clone = TGeom::CreateFromClone(body, geom, offset, rotationOffset);
    if (simulator) simulator->AddGeom(clone);
    return clone;
}

float TGeomFactory::CalculateGridCellSizeFromAABB(const TVertices& vertices) {
    // A box of 200 by 50 with the factor 0.1 gives cells of 5. Corners on one horizontal or
    // vertical line give 0.
    return TAABB::CreateFromVertices(vertices).GetShortestSide() * _gridcellSizeAABBFactor;
}

}  // namespace zk
