#include "physics/engine/geom_factory.h"

namespace zk {

float TGeomFactory::_gridcellSizeAABBFactor = 0.1f;

namespace {

std::shared_ptr<TGeom> Build(const std::shared_ptr<TBody>& body, TVertices& corners,
                             const std::optional<Vector2>& offset, float rotationOffset, float gridCellSize) {
    if (gridCellSize < 0.0f) gridCellSize = TGeomFactory::CalculateGridCellSizeFromAABB(corners);
    auto geom = std::make_shared<TGeom>();
    geom->_Construct(body, corners, offset.value_or(Vector2()), rotationOffset, gridCellSize);
    return geom;
}

}  // namespace

std::shared_ptr<TGeom> TGeomFactory::CreateRectangleGeom(const std::shared_ptr<TBody>& body, float width,
                                                         float height, const std::optional<Vector2>& offset,
                                                         float rotationOffset, float gridCellSize) {
    TVertices corners = TVertices::CreateRectangle(width, height);
    return Build(body, corners, offset, rotationOffset, gridCellSize);
}

std::shared_ptr<TGeom> TGeomFactory::CreateCircleGeom(const std::shared_ptr<TBody>& body, float radius,
                                                      int numberOfEdges, const std::optional<Vector2>& offset,
                                                      float rotationOffset, float gridCellSize) {
    TVertices corners = TVertices::CreateCircle(radius, numberOfEdges);
    return Build(body, corners, offset, rotationOffset, gridCellSize);
}

std::shared_ptr<TGeom> TGeomFactory::CreatePolygonGeom(const std::shared_ptr<TBody>& body, TVertices& vertices,
                                                       const std::optional<Vector2>& offset, float rotationOffset,
                                                       float gridCellSize) {
    Vector2 centroid = vertices.GetCentroid();
    vertices.Translate(Vector2(-centroid.X, -centroid.Y));
    return Build(body, vertices, offset, rotationOffset, gridCellSize);
}

std::shared_ptr<TGeom> TGeomFactory::CloneGeom(const std::shared_ptr<TBody>& body, const TGeom& geom,
                                               const std::optional<Vector2>& offset, float rotationOffset) {
    return TGeom::CreateFromClone(body, geom, offset, rotationOffset);
}

float TGeomFactory::CalculateGridCellSizeFromAABB(const TVertices& vertices) {
    return TAABB::CreateFromVertices(vertices).GetShortestSide() * _gridcellSizeAABBFactor;
}

}  // namespace zk
