/*
 * Builds closed polygons from corner lists and computes their edges, normals, area, centroid and
 * moment of inertia. The sign of the shoelace sum tells the corner order, and the edge normals
 * point outward only when that order is the engine's. The centroid and the moment are worked out
 * on a copy put into engine order, so the caller's list keeps its own order. Subdividing,
 * reversing, translating and forcing the order change the list in place. Corner indices are not
 * range-checked, and lists without area make the centroid and the moment throw PhysicsError,
 * except that a single corner has moment zero.
 */
#include "physics/engine/vertices.h"

#include <algorithm>
#include <cmath>

namespace zk {

TVertices TVertices::Create(const std::vector<Vector2>& array) {
    TVertices v;
    v._vecArray = array;
    return v;
}

TVertices TVertices::CreateRectangle(float width, float height) {
    const float w2 = width / 2.0f, w4 = width / 4.0f, h2 = height / 2.0f, h4 = height / 4.0f;
    return Create({{-w2, -h2},
                   {-w2, -h4},
                   {-w2, 0.0f},
                   {-w2, h4},
                   {-w2, h2},
                   {-w4, h2},
                   {0.0f, h2},
                   {w4, h2},
                   {w2, h2},
                   {w2, h4},
                   {w2, 0.0f},
                   {w2, -h4},
                   {w2, -h2},
                   {w4, -h2},
                   {0.0f, -h2},
                   {-w4, -h2}});
}

// Zero or fewer edges give an empty list, while a count above the corner limit throws before
// anything is reserved. The sine is negated to get engine order: radius 10 with 4 edges gives
// about (10, 0), (0, -10), (-10, 0), (0, 10), whose signed area is negative.
TVertices TVertices::CreateCircle(float radius, int numberOfEdges) {
    if (numberOfEdges > PhysicsLimits::MaxPolygonCorners) throw PhysicsError("Too many edges for a circle");
    TVertices v;
    if (numberOfEdges <= 0) return v;
    v._vecArray.reserve(static_cast<size_t>(numberOfEdges));
    v.Add({radius, 0.0f});
    const double step = 6.283185307179586 / numberOfEdges;
    for (int i = 1; i < numberOfEdges; ++i) {
        double s, c;
        DetSinCos(i * step, s, c);
        v.Add({radius * static_cast<float>(c), -radius * static_cast<float>(s)});
    }
    return v;
}

void TVertices::Reverse() { std::reverse(_vecArray.begin(), _vecArray.end()); }

Vector2 TVertices::GetEdge(int i) const { return Vector2::SubtractVectors(_vecArray[NextIndex(i)], _vecArray[i]); }

Vector2 TVertices::GetEdgeMidPoint(int i) const {
    Vector2 e = GetEdge(i);
    return Vector2::AddVectors(_vecArray[i], e.Scale(0.5f));
}

// The quarter turn (-Y, X) points outward for engine order alone; on a reversed list the same
// formula points inward. A left side running down the screen, edge (0, 5), gives (-5, 0) and so
// the normal (-1, 0).
Vector2 TVertices::GetEdgeNormal(int i) const {
    Vector2 e = GetEdge(i);
    Vector2 n(-e.Y, e.X);
    return n.Normalize();
}

Vector2 TVertices::GetVertexNormal(int i) const {
    Vector2 n = Vector2::AddVectors(GetEdgeNormal(i), GetEdgeNormal(PreviousIndex(i)));
    return n.Normalize();
}

// An empty list returns MathHelper::MaxValueF, the starting value.
float TVertices::GetShortestEdge() const {
    float shortest = MathHelper::MaxValueF;
    for (int i = 0; i < Count(); ++i) shortest = std::min(shortest, GetEdge(i).Length());
    return shortest;
}

void TVertices::SubDivideEdges(float maxEdgeLength) {
    if (!(maxEdgeLength > 0.0f) || !std::isfinite(maxEdgeLength))
        throw PhysicsError("The edge length limit must be a positive finite number");
    // Count first, so a tiny limit is refused instead of filling memory.
    double total = 0;
    for (int i = 0; i < Count(); ++i) {
        float l = Vector2::Distance(_vecArray[i], _vecArray[NextIndex(i)]);
        // An edge counts for the number of pieces it will be cut into, which is also the number of
        // corners it contributes. The sum is a double, so huge counts cannot overflow an integer
        // before the limit is checked.
        total += l > maxEdgeLength ? std::ceil(static_cast<double>(l / maxEdgeLength)) : 1.0;
    }
    // Written as a negated comparison so that a NaN total, from corners that are not finite, is
    // refused as well. Passing it also keeps the cast to int below in range.
    if (!(total <= PhysicsLimits::MaxPolygonCorners)) throw PhysicsError("Too many corners after subdividing");

    std::vector<Vector2> result;
    result.reserve(static_cast<size_t>(total));
    for (int i = 0; i < Count(); ++i) {
        const Vector2 v = _vecArray[i];
        const Vector2 n = _vecArray[NextIndex(i)];
        result.push_back(v);
        float l = Vector2::Distance(v, n);
        if (l > maxEdgeLength) {
            // Rounding up keeps each piece within the limit: length 10 with limit 4 gives d = 3,
            // so new corners go in at 1/3 and 2/3 of the edge.
            int d = static_cast<int>(std::ceil(l / maxEdgeLength));
            Vector2 edge = Vector2::SubtractVectors(n, v);
            for (int j = 1; j < d; ++j) {
                float f = static_cast<float>(j) / static_cast<float>(d);
                result.push_back(Vector2::AddVectors(v, Vector2::ScaleVector(edge, f)));
            }
        }
    }
    _vecArray = std::move(result);
}

// A zero area has no direction, so such a list keeps its order.
void TVertices::ForceCounterClockWiseOrder() {
    if (_GetSignedArea() > 0.0f) Reverse();
}

float TVertices::_GetSignedArea() const {
    float sum = 0.0f;
    for (int i = 0; i < Count(); ++i) {
        const Vector2& a = _vecArray[i];
        const Vector2& b = _vecArray[NextIndex(i)];
        sum += a.X * b.Y - a.Y * b.X;
    }
    return sum / 2.0f;
}

float TVertices::GetArea() const { return std::fabs(_GetSignedArea()); }

Vector2 TVertices::GetCentroid() const { return GetCentroidByArea(GetArea()); }

// The area must be the positive one of this polygon, since the sums below are made positive by the
// engine order of the copy. For the square (0,0), (0,2), (2,2), (2,0) both sums are 24 and the
// area is 4, so f is 1/24 and the centroid (1, 1).
Vector2 TVertices::GetCentroidByArea(float area) const {
    // A polygon without area has no centroid; dividing by it would spread NaN.
    if (area == 0.0f || !std::isfinite(area)) throw PhysicsError("vertexes invalid to calculate centroid");
    TVertices copy = *this;
    copy.ForceCounterClockWiseOrder();
    float sx = 0.0f, sy = 0.0f;
    for (int i = 0; i < copy.Count(); ++i) {
        const Vector2& c = copy._vecArray[i];
        const Vector2& n = copy._vecArray[copy.NextIndex(i)];
        float t = n.X * c.Y - c.X * n.Y;
        sx += (c.X + n.X) * t;
        sy += (c.Y + n.Y) * t;
    }
    float f = 1.0f / (6.0f * area);
    return {sx * f, sy * f};
}

float TVertices::GetMomentOfInertia() const {
    static const char* const kInvalid = "vertexes invalid to calculate moment of inertia";
    if (Count() == 0) throw PhysicsError(kInvalid);
    if (Count() == 1) return 0.0f;
    TVertices copy = *this;
    copy.ForceCounterClockWiseOrder();
    Vector2 centroid;
    try {
        centroid = copy.GetCentroid();
    } catch (const PhysicsError&) {
        throw PhysicsError(kInvalid);
    }
    // The formula below measures about the origin, so the centroid has to be moved there first. A
    // square of side 2 then has w = 2 on each edge, a moment sum of 32 and a weight sum of 8,
    // giving 32 / 48, about 0.667.
    copy.Translate(Vector2(-centroid.X, -centroid.Y));
    float sum = 0.0f, moment = 0.0f;
    Vector2 p = copy._vecArray.back();
    for (const Vector2& v : copy._vecArray) {
        float w = std::fabs(p.X * v.Y - p.Y * v.X);
        sum += w;
        moment += w * (Vector2::Dot(v, p) + Vector2::Dot(v, v) + Vector2::Dot(p, p));
        p = v;
    }
    if (sum == 0.0f || !std::isfinite(sum)) throw PhysicsError(kInvalid);
    return moment / (6.0f * sum);
}

// An empty list leaves min and max as the caller set them, so they need values beforehand if the
// list may be empty.
void TVertices::ProjectToAxis(const Vector2& axis, float& min, float& max) const {
    if (_vecArray.empty()) return;
    float d = Vector2::Dot(_vecArray[0], axis);
    min = d;
    max = d;
    for (const Vector2& p : _vecArray) {
        d = Vector2::Dot(p, axis);
        if (min > d)
            min = d;
        else if (max < d)
            max = d;
    }
}

void TVertices::Translate(const Vector2& v) {
    for (Vector2& p : _vecArray) p.Add(v);
}

std::u16string TVertices::ToString() const {
    std::u16string text;
    for (size_t i = 0; i < _vecArray.size(); ++i) {
        if (i > 0) text += u" ";
        text += _vecArray[i].ToString();
    }
    return text;
}

}  // namespace zk
