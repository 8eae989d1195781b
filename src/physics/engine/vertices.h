// The engine's polygon: an ordered, closed list of corners.
//
// Engine order ("counter-clockwise") is a corner order with negative signed area,
// which is counter-clockwise on a screen whose y axis points down. Edge i runs from
// corner i to corner NextIndex(i).
#pragma once

#include <string>
#include <vector>

#include "physics/engine/math.h"

namespace zk {

class TVertices {
public:
    // The corners; the list owns them (every way of adding stores a copy).
    std::vector<Vector2> _vecArray;

    TVertices() = default;

    static TVertices Create(const std::vector<Vector2>& array);
    static TVertices CreateFromVertices(const TVertices& v) { return v; }
    // 16 corners, each side cut into four, centred on the origin, in engine order.
    static TVertices CreateRectangle(float width, float height);
    // A regular polygon of numberOfEdges corners on a circle about the origin, in engine order.
    static TVertices CreateCircle(float radius, int numberOfEdges);

    std::vector<Vector2> GetVerticesArray() const { return _vecArray; }
    void Add(const Vector2& v) { _vecArray.push_back(v); }
    void Clear() { _vecArray.clear(); }
    int NextIndex(int i) const { return i + 1 == Count() ? 0 : i + 1; }
    int PreviousIndex(int i) const { return i == 0 ? Count() - 1 : i - 1; }
    void Reverse();
    int Count() const { return static_cast<int>(_vecArray.size()); }

    Vector2 GetEdge(int i) const;
    void GetEdgeRef(int i, Vector2& out) const { out = GetEdge(i); }
    Vector2 GetEdgeMidPoint(int i) const;
    void GetEdgetMidPointRef(int i, Vector2& out) const { out = GetEdgeMidPoint(i); }
    // Outward unit normal of edge i.
    Vector2 GetEdgeNormal(int i) const;
    void GetEdgeNormalRef(int i, Vector2& out) const { out = GetEdgeNormal(i); }
    // Normalised sum of the normals of edge i and the edge before it.
    Vector2 GetVertexNormal(int i) const;
    void GetVertexNormalRef(int i, Vector2& out) const { out = GetVertexNormal(i); }
    float GetShortestEdge() const;
    // Adds evenly spaced corners to every edge longer than maxEdgeLength. Refuses a
    // limit that is not a positive finite number or that would make the list huge.
    void SubDivideEdges(float maxEdgeLength);
    void ForceCounterClockWiseOrder();
    float _GetSignedArea() const;
    float GetArea() const;
    // Area centroid. A list without area has none: PhysicsError.
    Vector2 GetCentroid() const;
    Vector2 GetCentroidByArea(float area) const;
    // Moment of inertia per unit mass about the centroid; an empty or degenerate list is a PhysicsError.
    float GetMomentOfInertia() const;
    void ProjectToAxis(const Vector2& axis, float& min, float& max) const;
    void Translate(const Vector2& v);
    std::u16string ToString() const;
};

}  // namespace zk
