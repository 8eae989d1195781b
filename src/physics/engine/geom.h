// Geometries: a body's collision shape, its world corners and bounding box, the
// collision filter and material, and the distance grid the narrow phase asks.
#pragma once

#include <algorithm>
#include <any>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "physics/engine/body.h"
#include "physics/engine/math.h"
#include "physics/engine/vertices.h"

namespace zk {

class TGeom;
class TContactList;

// Collision category bits: category n is the bit 2^(n-1); the sign bit is no category.
struct CollisionCategories {
    static constexpr int None = 0;
    static constexpr int All = 2147483647;
    static constexpr int Cat1 = 1 << 0, Cat2 = 1 << 1, Cat3 = 1 << 2, Cat4 = 1 << 3, Cat5 = 1 << 4, Cat6 = 1 << 5,
                         Cat7 = 1 << 6, Cat8 = 1 << 7, Cat9 = 1 << 8, Cat10 = 1 << 9, Cat11 = 1 << 10, Cat12 = 1 << 11,
                         Cat13 = 1 << 12, Cat14 = 1 << 13, Cat15 = 1 << 14, Cat16 = 1 << 15, Cat17 = 1 << 16,
                         Cat18 = 1 << 17, Cat19 = 1 << 18, Cat20 = 1 << 19, Cat21 = 1 << 20, Cat22 = 1 << 21,
                         Cat23 = 1 << 22, Cat24 = 1 << 23, Cat25 = 1 << 24, Cat26 = 1 << 25, Cat27 = 1 << 26,
                         Cat28 = 1 << 27, Cat29 = 1 << 28, Cat30 = 1 << 29, Cat31 = 1 << 30;
};

class TAABB {
public:
    float _epsilon = 1e-5f;
    Vector2 _min;
    Vector2 _max;

    static TAABB Create(const Vector2& min, const Vector2& max);
    static TAABB CreateFromAABB(const TAABB& box) { return Create(box._min, box._max); }
    static TAABB CreateFromVertices(const TVertices& vertices);
    // Touching boxes intersect.
    static bool Intersect(const TAABB& a, const TAABB& b) {
        return !(a._min.X > b._max.X || b._min.X > a._max.X || a._min.Y > b._max.Y || b._min.Y > a._max.Y);
    }

    Vector2 GetMin() const { return _min; }
    Vector2 GetMax() const { return _max; }
    float GetWidth() const { return _max.X - _min.X; }
    float GetHeight() const { return _max.Y - _min.Y; }
    TVertices GetVertices() const;
    Vector2 GetCenter() const;
    float GetShortestSide() const;
    // Fits the box to the corners; an empty list leaves it as it is.
    void Update(const TVertices& vertices);
    // Strictly inside the box shrunk by _epsilon on every side.
    bool Contains(const Vector2& p) const {
        return _min.X + _epsilon < p.X && p.X < _max.X - _epsilon && _min.Y + _epsilon < p.Y && p.Y < _max.Y - _epsilon;
    }
    std::u16string ToString() const;
};

// The answer of a point query: nearest point, normal and signed distance.
class TFeature {
public:
    Vector2 Position;
    Vector2 Normal;
    float Distance = 0.0f;

    static TFeature Create(const Vector2& position);
    static TFeature Create2(const Vector2& position, const Vector2& normal, float distance);
    void Reset() { *this = TFeature(); }
    void Init(const Vector2& position, const Vector2& normal, float distance) {
        Position = position;
        Normal = normal;
        Distance = distance;
    }
};

// Signed distance to a geometry's outline (negative inside), sampled on a regular
// lattice over the geometry's local bounding box.
class TGrid {
public:
    float _gridCellSize = 0.0f;
    float _gridCellSizeInv = 0.0f;
    TAABB _aabb;
    int _columns = 0;
    int _rows = 0;
    // The distances, column-major ([column * _rows + row]). A grid never changes once
    // computed, so geometries of the same shape and cell size share one array.
    std::shared_ptr<const std::vector<float>> _nodes;
    const float* _nodeData = nullptr;  // _nodes' first element

    // Position of node (column, row): min + (column * cell, row * cell).
    Vector2 Point(int column, int row) const;
    // The node positions, same index as the nodes.
    std::vector<Vector2> GetPoints() const;
    TGrid Clone() const { return *this; }
    std::vector<Vector2> _CopyPoints() const { return GetPoints(); }
    std::vector<float> _CopyNodes() const { return _nodes ? *_nodes : std::vector<float>(); }
    float NodeAt(int column, int row) const { return _nodeData[static_cast<size_t>(column) * _rows + row]; }

    // Samples the geometry's outline in its own frame. Refuses a cell size that is
    // not a positive finite number, a shape with a side below PhysicsLimits::MinShapeSide
    // and a grid of more than PhysicsLimits::MaxGridNodes nodes.
    void ComputeGrid(const TGeom& geom, float cellSize);
    // Whether the local point lies inside; on a hit the feature holds the point,
    // the outward normal and the (non-positive) distance; on a miss it is reset.
    bool Intersect(const Vector2& p, TFeature& feature) const {
        if (!_nodeData || !_aabb.Contains(p)) {
            feature.Reset();
            return false;
        }
        return _IntersectInBox(p, feature);
    }
    // floor() for the small numbers of a cell index, without a library call.
    static int _FloorToInt(float v) {
        const int i = static_cast<int>(v);  // toward zero
        return v < static_cast<float>(i) ? i - 1 : i;
    }
    // Intersect for a point already known to lie in the grid's box.
    bool _IntersectInBox(const Vector2& p, TFeature& feature) const {
        // Float rounding near the far edge can give the last column or row: the cell
        // index is clamped so that its far nodes stay inside the arrays.
        int x = _FloorToInt((p.X - _aabb._min.X) * _gridCellSizeInv);
        int y = _FloorToInt((p.Y - _aabb._min.Y) * _gridCellSizeInv);
        x = std::clamp(x, 0, _columns - 2);
        y = std::clamp(y, 0, _rows - 2);
        const float fx = (p.X - (_aabb._min.X + static_cast<float>(x) * _gridCellSize)) * _gridCellSizeInv;
        const float fy = (p.Y - (_aabb._min.Y + static_cast<float>(y) * _gridCellSize)) * _gridCellSizeInv;
        const float* column = _nodeData + (static_cast<size_t>(x) * _rows + y);
        const float b = column[0];
        const float c = column[1];
        const float e = column[_rows];
        const float f = column[_rows + 1];
        if (!(b <= 0.0f || c <= 0.0f || e <= 0.0f || f <= 0.0f)) {
            feature.Reset();
            return false;
        }
        const float g = b + fx * (e - b);
        const float gy = (c + fx * (f - c)) - g;
        const float d = g + fy * gy;
        if (d > 0.0f) {
            feature.Reset();
            return false;
        }
        const float gx = (e + fy * (f - e)) - (b + fy * (c - b));
        // A flat spot of the field (a point right on an inner node) has no gradient: its
        // normal stays zero instead of NaN, so the contact pushes nothing.
        Vector2 normal(gx, gy);
        const float length = normal.Length();
        if (length > 0.0f) normal = Vector2(gx / length, gy / length);
        feature.Init(p, normal, d);
        return true;
    }
};

// The message of a collision event.
class TCollisionEventArgs {
public:
    std::shared_ptr<TGeom> geom1;
    std::shared_ptr<TGeom> geom2;
    const TContactList* contactList = nullptr;  // none on exit
    int isExiting = 0;

    static TCollisionEventArgs Create(std::shared_ptr<TGeom> geom1, std::shared_ptr<TGeom> geom2,
                                      const TContactList* contactList, int isExiting) {
        return {std::move(geom1), std::move(geom2), contactList, isExiting};
    }
};

// A receiver of a geometry's collision events (the game's collision event record).
class TCollisionEventListener {
public:
    virtual ~TCollisionEventListener() = default;
    // True when the listener answers with an object, which lets the contact stand.
    virtual bool SendMessage(TGeom& sender, const TCollisionEventArgs& message) = 0;
};

// Keeps a geometry on its body.
class TGeomBodyListener : public TBodyEventListener {
public:
    explicit TGeomBodyListener(TGeom* geom) : _geom(geom) {}
    static std::shared_ptr<TGeomBodyListener> Create(TGeom* geom) { return std::make_shared<TGeomBodyListener>(geom); }
    void BodyChanged(const Vector2& position, float rotation) override;

    TGeom* _geom;  // not owned: the geometry owns its body, which owns this listener
};

class TGeom {
public:
    Vector2 _position;       // world position of the origin
    float _rotation = 0.0f;  // body rotation + rotation offset
    float _collisionGridCellSize = 0.0f;
    Vector2 _offset;  // origin in body coordinates
    float _rotationOffset = 0.0f;
    float _restitutionCoefficient = 0.0f;
    float _frictionCoefficient = 0.0f;
    std::any _tag;
    int _collisionGroup = 0;
    int _collisionEnabled = 1;
    int _collisionResponseEnabled = 1;
    int _collisionCategories = CollisionCategories::All;
    int _collidesWith = CollisionCategories::All;
    int _id = 0;
    std::optional<TGrid> _grid;  // none for fewer than three corners
    TVertices _localVertices;
    TVertices _worldVertices;
    TMatrix _matrix = TMatrix::_identity;         // local -> world
    TMatrix _matrixInverse = TMatrix::_identity;  // world -> local, see GetMatrixInverse
    TAABB _aabb;
    std::shared_ptr<TBody> _body;
    int isRemoved = 0;
    std::shared_ptr<TGeomBodyListener> _bodyOnChange;
    std::vector<std::shared_ptr<TCollisionEventListener>> _collisionEventListeners;

    static int _count;  // geometries constructed
    static int _newId;  // last id handed out

    TGeom() { ++_count; }
    ~TGeom();
    TGeom(const TGeom&) = delete;
    TGeom& operator=(const TGeom&) = delete;

    // offset none means (0, 0).
    static std::shared_ptr<TGeom> Create(const std::shared_ptr<TBody>& body, TVertices& vertices, float gridCellSize,
                                         const std::optional<Vector2>& offset, float rotationOffset);
    static std::shared_ptr<TGeom> CreateFromClone(const std::shared_ptr<TBody>& body, const TGeom& geom,
                                                  const std::optional<Vector2>& offset, float rotationOffset);
    static int GetNextId() { return ++_newId; }
    static bool LessThan(const TGeom& a, const TGeom& b) { return a._id < b._id; }
    static bool MoreThan(const TGeom& a, const TGeom& b) { return a._id > b._id; }
    bool Equals(const TGeom& other) const { return this == &other; }

    int GetId() const { return _id; }
    TMatrix GetMatrix() const { return _matrix; }
    void SetMatrix(const TMatrix& m);
    // The inverse of _matrix, kept until the matrix changes.
    const TMatrix& GetMatrixInverse() {
        if (_inverseStale) {
            TMatrix::InvertRef(_matrix, _matrixInverse);
            _inverseStale = false;
        }
        return _matrixInverse;
    }
    const TAABB& GetAABB() const { return _aabb; }
    Vector2 GetPosition() const { return _position; }
    float GetRotation() const { return _rotation; }
    void SetCollisionGridCellSize(float size);
    float GetCollisionGridCellSize() const { return _collisionGridCellSize; }
    const TVertices& GetLocalVertices() const { return _localVertices; }
    void SetLocalVertices(const TVertices& v) { _localVertices = v; }
    const TVertices& GetWorldVertices() const { return _worldVertices; }
    void SetWorldVertices(const TVertices& v) { _worldVertices = v; }
    int GetCollisionGroup() const { return _collisionGroup; }
    void SetCollisionGroup(int group) { _collisionGroup = group; }
    void SetCollisionEnabled(bool flag) { _collisionEnabled = flag ? 1 : 0; }
    bool GetCollisionEnabled() const { return _collisionEnabled != 0; }
    void SetCollisionResponseEnabled(bool flag) { _collisionResponseEnabled = flag ? 1 : 0; }
    bool GetCollisionResponseEnabled() const { return _collisionResponseEnabled != 0; }
    int GetCollisionCategory() const { return _collisionCategories; }
    void SetCollisionCategory(int bits) { _collisionCategories = bits; }
    int GetCollidesWith() const { return _collidesWith; }
    void SetCollidesWith(int bits) { _collidesWith = bits; }
    const TGrid* GetGrid() const { return _grid ? &*_grid : nullptr; }
    const std::shared_ptr<TBody>& GetBody() const { return _body; }
    float GetRestitutionCoefficient() const { return _restitutionCoefficient; }
    void SetRestitutionCoefficient(float v);
    float GetFrictionCoefficient() const { return _frictionCoefficient; }
    void SetFrictionCoefficient(float v);
    const std::any& GetTag() const { return _tag; }
    void SetTag(std::any tag) { _tag = std::move(tag); }

    // Puts v into engine order (reordering the caller's list) and keeps two copies of it.
    void SetVertices(TVertices& v);
    void SetBody(const std::shared_ptr<TBody>& body);
    void _Construct(const std::shared_ptr<TBody>& body, TVertices& vertices, const Vector2& offset,
                    float rotationOffset, float gridCellSize);
    void _ConstructClone(const std::shared_ptr<TBody>& body, const TGeom& geom, const Vector2& offset,
                         float rotationOffset);
    void ComputeCollisionGrid();
    Vector2 GetWorldPosition(const Vector2& local) const;
    // Signed distance of a local point to the outline, negative inside.
    float GetNearestDistance(const Vector2& p) const;
    // Nearest point of edge i to the local point p, with its normal and distance.
    TFeature GetNearestFeature(const Vector2& p, int i) const;
    // Whether the world point lies inside (false for a geometry without grid).
    bool Collide(const Vector2& worldPoint);
    bool CollideWithGeometry(TGeom& other);
    bool Intersect(const Vector2& localPoint, TFeature& feature) const;
    void TransformToLocalCoordinates(const Vector2& world, Vector2& out) {
        Vector2::TransformRef(world, GetMatrixInverse(), out);
    }
    void TransformNormalToWorld(const Vector2& normal, Vector2& out) const {
        Vector2::TransformNormalRef(normal, _matrix, out);
    }
    // New pose from the body.
    void _Update2(const Vector2& position, float rotation);
    // World corners and box from _matrix.
    void _Update();
    // True when the collision stands: no listeners, or any listener answered with an object.
    bool OnCollision(const std::shared_ptr<TGeom>& geom1, const std::shared_ptr<TGeom>& geom2,
                     const TContactList* contacts);
    void OnCollisionExit(const std::shared_ptr<TGeom>& geom1, const std::shared_ptr<TGeom>& geom2);
    void AddCollisionEventListener(std::shared_ptr<TCollisionEventListener> listener) {
        _collisionEventListeners.push_back(std::move(listener));
    }
    void ClearListeners() { _collisionEventListeners.clear(); }

private:
    bool _inverseStale = true;
};

}  // namespace zk
