/*
 * Attaches polygons to bodies and tests points against them through a precomputed grid of signed
 * distances, negative inside. Creation checks the input, stores the corners in the geometry's own
 * frame, samples the grid from them and only then registers with the body. From then on each body
 * change reaches _Update2, which rebuilds the matrix, the world corners and the bounding box,
 * while the grid stays as it is because it lives in the local frame. Collision tests carry world
 * points back into that frame. Geometries with identical corners and cell size share one array of
 * distances.
 */
#include "physics/engine/geom.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>

namespace zk {

int TGeom::_count = 0;
int TGeom::_newId = 0;

// ---------------------------------------------------------------- TAABB

TAABB TAABB::Create(const Vector2& min, const Vector2& max) {
    TAABB box;
    box._min = min;
    box._max = max;
    return box;
}

TAABB TAABB::CreateFromVertices(const TVertices& vertices) {
    TAABB box;
    box.Update(vertices);
    return box;
}

TVertices TAABB::GetVertices() const {
    // The corners go round the perimeter, so neighbours in the list are joined by an edge.
    return TVertices::Create({{_min.X, _min.Y}, {_min.X, _max.Y}, {_max.X, _max.Y}, {_max.X, _min.Y}});
}

Vector2 TAABB::GetCenter() const { return {_min.X + (_max.X - _min.X) * 0.5f, _min.Y + (_max.Y - _min.Y) * 0.5f}; }

float TAABB::GetShortestSide() const { return std::min(GetWidth(), GetHeight()); }

// The box is replaced, not grown, since it restarts from the first vertex. An empty list leaves
// the old box untouched.
void TAABB::Update(const TVertices& vertices) {
    const auto& v = vertices._vecArray;
    if (v.empty()) return;
    _min = v[0];
    _max = v[0];
    for (const Vector2& p : v) {
        _min.X = std::min(_min.X, p.X);
        _min.Y = std::min(_min.Y, p.Y);
        _max.X = std::max(_max.X, p.X);
        _max.Y = std::max(_max.Y, p.Y);
    }
}

std::u16string TAABB::ToString() const { return u"min: " + _min.ToString() + u" || max: " + _max.ToString(); }

// ---------------------------------------------------------------- TFeature

TFeature TFeature::Create(const Vector2& position) {
    TFeature f;
    f.Position = position;
    // Starts at the largest distance so that the first real candidate in a nearest search replaces
    // it.
    f.Distance = MathHelper::MaxValueF;
    return f;
}

TFeature TFeature::Create2(const Vector2& position, const Vector2& normal, float distance) {
    TFeature f;
    f.Init(position, normal, distance);
    return f;
}

// ---------------------------------------------------------------- TGrid

namespace {

// Grids by shape: the exact corner coordinates and cell size. Geometries of one
// shape (every wall tile, every crate) then share one array of distances, which
// is computed once and stays in the cache while the narrow phase reads it.
struct GridKey {
    // Bit patterns make equality exact and consistent with the hash. 0.0 and -0.0 count as
    // different, which costs at most a second computation of the same grid.
    std::vector<uint32_t> bits;
    bool operator==(const GridKey&) const = default;
};

struct GridKeyHash {
    size_t operator()(const GridKey& k) const {
        uint64_t h = 1469598103934665603ULL;
        // Each word is mixed in turn, so the order of the coordinates matters. Unsigned overflow
        // wraps by definition, and a hash collision does no harm because the full bits are
        // compared afterwards.
        for (uint32_t b : k.bits) h = (h ^ b) * 1099511628211ULL;
        return static_cast<size_t>(h);
    }
};

uint32_t Bits(float f) {
    uint32_t b;
    // Copying the bytes is the defined way to read a float's bits; a pointer cast would break the
    // aliasing rules.
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// The cache holds weak pointers, so an array lives only as long as some grid uses it; an expired
// entry is computed anew in the same slot. The compute callback must depend on nothing but the
// corners and the cell size, since its result serves every geometry with that key. The statics
// have no lock, so grids must be built by one thread at a time.
template <class Compute>
std::shared_ptr<const std::vector<float>> SharedNodes(const TVertices& corners, float cellSize, Compute compute) {
    static std::unordered_map<GridKey, std::weak_ptr<const std::vector<float>>, GridKeyHash> cache;
    static size_t sweepAt = 256;
    GridKey key;
    key.bits.reserve(1 + 2 * corners._vecArray.size());
    key.bits.push_back(Bits(cellSize));
    for (const Vector2& v : corners._vecArray) {
        key.bits.push_back(Bits(v.X));
        key.bits.push_back(Bits(v.Y));
    }
    // The lookup inserts an empty entry if there is none. Should the computation throw, that entry
    // looks expired and the next call tries again.
    auto& slot = cache[key];
    if (auto nodes = slot.lock()) return nodes;
    auto nodes = std::make_shared<const std::vector<float>>(compute());
    slot = nodes;
    if (cache.size() > sweepAt) {  // forget the shapes no geometry has any more
        std::erase_if(cache, [](const auto& entry) { return entry.second.expired(); });
        // Raising the limit to twice the survivors keeps sweeps rare: 200 live entries set the
        // next one beyond 400, while 100 keep it at 256. The entry just added survives the sweep
        // because nodes still holds it.
        sweepAt = std::max<size_t>(256, 2 * cache.size());
    }
    return nodes;
}

}  // namespace

// The size checks throw before any member is written. Conditions of the form !(a >= b) also refuse
// NaN, which a plain a < b would let through.
void TGrid::ComputeGrid(const TGeom& geom, float cellSize) {
    if (!(cellSize > 0.0f) || !std::isfinite(cellSize))
        throw PhysicsError("The grid cell size must be a positive finite number");
    // The grid lives in the geometry's own frame: it covers the box of the local corners.
    TAABB box = TAABB::CreateFromVertices(geom._localVertices);
    const float width = box._max.X - box._min.X;
    const float height = box._max.Y - box._min.Y;
    // A zero-thickness shape would divide by zero, a thin long one would need
    // millions of nodes: both are refused.
    if (!(width >= PhysicsLimits::MinShapeSide) || !(height >= PhysicsLimits::MinShapeSide) || !std::isfinite(width) ||
        !std::isfinite(height))
        throw PhysicsError("A shape side is shorter than 1 unit");
    // The extra node closes the last cell: width 100 with cell size 30 gives ceil(3.33) + 1 = 5
    // columns, at 0, 30, 60, 90 and 120 from the left side. Counting in double lets the limit be
    // tested before the conversion to int could overflow.
    const double columns = std::ceil(static_cast<double>(width / cellSize)) + 1.0;
    const double rows = std::ceil(static_cast<double>(height / cellSize)) + 1.0;
    if (!(columns * rows <= PhysicsLimits::MaxGridNodes)) throw PhysicsError("The distance grid would be too large");

    // These members must be set before the distances are computed, because the callback reads the
    // counts and Point reads the box and the cell size.
    _aabb = box;
    _gridCellSize = cellSize;
    _gridCellSizeInv = 1.0f / cellSize;
    _columns = static_cast<int>(columns);
    _rows = static_cast<int>(rows);
    _nodes = SharedNodes(geom._localVertices, cellSize, [&] {
        // Nodes are stored column by column: with 5 rows, column 2 and row 3 lie at 2 * 5 + 3 =
        // 13.
        std::vector<float> nodes(static_cast<size_t>(_columns) * _rows);
        for (int i = 0; i < _columns; ++i)
            for (int j = 0; j < _rows; ++j)
                nodes[static_cast<size_t>(i) * _rows + j] = geom.GetNearestDistance(Point(i, j));
        return nodes;
    });
    // A direct pointer into the shared array, valid for as long as _nodes holds it; the array is
    // const and so is never reallocated.
    _nodeData = _nodes->data();
}

Vector2 TGrid::Point(int column, int row) const {
    return {_aabb._min.X + static_cast<float>(column) * _gridCellSize,
            _aabb._min.Y + static_cast<float>(row) * _gridCellSize};
}

// Same order as the stored distances, so point k belongs to node k.
std::vector<Vector2> TGrid::GetPoints() const {
    std::vector<Vector2> points;
    points.reserve(static_cast<size_t>(_columns) * _rows);
    for (int i = 0; i < _columns; ++i)
        for (int j = 0; j < _rows; ++j) points.push_back(Point(i, j));
    return points;
}

// ---------------------------------------------------------------- TGeomBodyListener

void TGeomBodyListener::BodyChanged(const Vector2& position, float rotation) { _geom->_Update2(position, rotation); }

// ---------------------------------------------------------------- TGeom

TGeom::~TGeom() {
    // The listener refers back to this geometry by a plain pointer. Left with the body, it would
    // be called after the geometry is gone.
    if (_body && _bodyOnChange) _body->updateHandler.Remove(_bodyOnChange.get());
}

// The caller's vertices may be reordered in place, as SetVertices forces a counter-clockwise order
// on them.
std::shared_ptr<TGeom> TGeom::Create(const std::shared_ptr<TBody>& body, TVertices& vertices, float gridCellSize,
                                     const std::optional<Vector2>& offset, float rotationOffset) {
    auto geom = std::make_shared<TGeom>();
    geom->_Construct(body, vertices, offset.value_or(Vector2()), rotationOffset, gridCellSize);
    return geom;
}

std::shared_ptr<TGeom> TGeom::CreateFromClone(const std::shared_ptr<TBody>& body, const TGeom& geom,
                                              const std::optional<Vector2>& offset, float rotationOffset) {
    auto clone = std::make_shared<TGeom>();
    clone->_ConstructClone(body, geom, offset.value_or(Vector2()), rotationOffset);
    return clone;
}

void TGeom::_Construct(const std::shared_ptr<TBody>& body, TVertices& vertices, const Vector2& offset,
                       float rotationOffset, float gridCellSize) {
    if (!body) throw PhysicsError("A geometry needs a body");
    RequireFinite(offset.X, "Offset");
    RequireFinite(offset.Y, "Offset");
    RequireFinite(rotationOffset, "Rotation offset");
    for (const Vector2& v : vertices._vecArray) {
        RequireFinite(v.X, "Vertex");
        RequireFinite(v.Y, "Vertex");
    }
    if (vertices.Count() > PhysicsLimits::MaxPolygonCorners) throw PhysicsError("Too many corners for a geometry");
    _id = GetNextId();
    _collisionGridCellSize = gridCellSize;
    _grid.emplace();
    _offset = offset;
    _rotationOffset = rotationOffset;
    // The corners must be in place before the grid is sampled from them. The body comes last, so a
    // grid that is refused throws before any listener has been registered.
    SetVertices(vertices);
    ComputeCollisionGrid();
    SetBody(body);
}

void TGeom::_ConstructClone(const std::shared_ptr<TBody>& body, const TGeom& geom, const Vector2& offset,
                            float rotationOffset) {
    if (!body) throw PhysicsError("A geometry needs a body");
    RequireFinite(offset.X, "Offset");
    RequireFinite(offset.Y, "Offset");
    RequireFinite(rotationOffset, "Rotation offset");
    _id = GetNextId();
    _collisionGridCellSize = geom._collisionGridCellSize;
    // Valid without recomputing because the clone has the same local corners, and neither the
    // offset nor the rotation offset affects the local frame.
    _grid = geom._grid;  // shares the distances
    _restitutionCoefficient = geom._restitutionCoefficient;
    _frictionCoefficient = geom._frictionCoefficient;
    _collisionGroup = geom._collisionGroup;
    _collisionEnabled = geom._collisionEnabled;
    _collisionResponseEnabled = geom._collisionResponseEnabled;
    _collisionCategories = geom._collisionCategories;
    _collidesWith = geom._collidesWith;
    _offset = offset;
    _rotationOffset = rotationOffset;
    // SetVertices takes a modifiable reference, so it gets a copy and the source geometry stays
    // unchanged.
    TVertices corners = geom._localVertices;
    SetVertices(corners);
    SetBody(body);
}

// Only the matrix and what _Update derives from it change; _position and _rotation keep their
// values, and the next body change overwrites the matrix.
void TGeom::SetMatrix(const TMatrix& m) {
    _matrix = m;
    _Update();
}

void TGeom::SetCollisionGridCellSize(float size) {
    const float previous = _collisionGridCellSize;
    _collisionGridCellSize = size;
    try {
        ComputeCollisionGrid();
    } catch (const PhysicsError&) {
        _collisionGridCellSize = previous;  // a refused size leaves the old grid in place
        throw;
    }
}

void TGeom::SetRestitutionCoefficient(float v) {
    RequireFinite(v, "Restitution");
    _restitutionCoefficient = v;
}

void TGeom::SetFrictionCoefficient(float v) {
    RequireFinite(v, "Friction");
    _frictionCoefficient = v;
}

// The world corners and the box hold local coordinates until _Update transforms them, which both
// ways of constructing reach through SetBody. The grid is not rebuilt here, so new corners need
// ComputeCollisionGrid as well.
void TGeom::SetVertices(TVertices& v) {
    v.ForceCounterClockWiseOrder();
    _localVertices = v;
    _worldVertices = v;
    _aabb.Update(v);
    _inverseStale = true;
}

// Leaves the old body first, so that the geometry follows one body at a time. The body must not be
// null. The final call places the geometry at once instead of waiting for the body to move.
void TGeom::SetBody(const std::shared_ptr<TBody>& body) {
    if (_body && _bodyOnChange) _body->updateHandler.Remove(_bodyOnChange.get());
    _body = body;
    _bodyOnChange = TGeomBodyListener::Create(this);
    _body->updateHandler.Add(_bodyOnChange);
    _Update2(_body->_position, _body->_rotation);
}

void TGeom::ComputeCollisionGrid() {
    if (_localVertices.Count() > 2) {
        // Built aside and moved in only on success, so an exception leaves the old grid usable.
        // With fewer than three corners there is no grid, and Collide and Intersect report no hit.
        TGrid grid;
        grid.ComputeGrid(*this, _collisionGridCellSize);
        _grid = std::move(grid);
    } else {
        _grid.reset();
    }
}

Vector2 TGeom::GetWorldPosition(const Vector2& local) const {
    Vector2 out;
    Vector2::TransformRef(local, _matrix, out);
    return out;
}

// Projects the point onto edge i and picks the start corner, the edge or the end corner. For an
// edge from (0, 0) to (10, 0) and the point (4, 3), t = 40 and ee = 100, so the nearest point is
// (4, 0) at distance 3. With x = -2, t = -20 and the start corner wins. An edge of zero length has
// t = ee = 0 and falls through to the end corner, so there is no division by zero.
TFeature TGeom::GetNearestFeature(const Vector2& p, int i) const {
    const Vector2& v = _localVertices._vecArray[i];
    const Vector2 e = _localVertices.GetEdge(i);
    const Vector2 d = Vector2::SubtractVectors(p, v);
    const float t = Vector2::Dot(e, d);
    if (t < 0.0f) return TFeature::Create2(v, _localVertices.GetVertexNormal(i), d.Length());
    const float ee = Vector2::Dot(e, e);
    if (t < ee) {
        const Vector2 q = Vector2::AddVectors(v, Vector2::ScaleVector(e, t / ee));
        return TFeature::Create2(q, _localVertices.GetEdgeNormal(i), Vector2::Distance(p, q));
    }
    const int next = _localVertices.NextIndex(i);
    const Vector2& n = _localVertices._vecArray[next];
    return TFeature::Create2(n, _localVertices.GetVertexNormal(next), Vector2::Distance(p, n));
}

float TGeom::GetNearestDistance(const Vector2& p) const {
    TFeature nearest = TFeature::Create(Vector2());
    for (int i = 0; i < _localVertices.Count(); ++i) {
        TFeature f = GetNearestFeature(p, i);
        if (f.Distance < nearest.Distance) nearest = f;
    }
    const Vector2 d = Vector2::SubtractVectors(p, nearest.Position);
    // A point behind the normal of its nearest feature is inside: nearest (10, 5) with normal (1,
    // 0) and point (8, 5) give a dot product of -2, hence distance -2.
    return Vector2::Dot(d, nearest.Normal) < 0.0f ? -nearest.Distance : nearest.Distance;
}

bool TGeom::Collide(const Vector2& worldPoint) {
    if (!_grid) return false;
    Vector2 local;
    TransformToLocalCoordinates(worldPoint, local);
    TFeature feature;
    _grid->Intersect(local, feature);
    // The comparison is strict, so a distance of exactly zero does not collide.
    return feature.Distance < 0.0f;
}

// Both directions are needed: when a small shape lies within a large one, only the small one's
// corners are inside the other.
bool TGeom::CollideWithGeometry(TGeom& other) {
    for (const Vector2& v : _worldVertices._vecArray)
        if (other.Collide(v)) return true;
    for (const Vector2& v : other._worldVertices._vecArray)
        if (Collide(v)) return true;
    return false;
}

bool TGeom::Intersect(const Vector2& localPoint, TFeature& feature) const {
    if (!_grid) {
        feature.Reset();
        return false;
    }
    return _grid->Intersect(localPoint, feature);
}

// The offset turns by the full angle, rotation offset included. A body at (100, 50) turned by 90
// degrees, with a rotation offset of 90 degrees and an offset of (10, 0), puts the geometry at
// (90, 50).
void TGeom::_Update2(const Vector2& position, float rotation) {
    const float angle = rotation + _rotationOffset;
    TMatrix::CreateRotationZRef(angle, _matrix);
    Vector2 turned;
    Vector2::TransformNormalRef(_offset, _matrix, turned);
    _matrix.M41 = turned.X + position.X;
    _matrix.M42 = turned.Y + position.Y;
    _position = Vector2(_matrix.M41, _matrix.M42);
    _rotation = angle;
    _Update();
}

void TGeom::_Update() {
    const auto& local = _localVertices._vecArray;
    auto& world = _worldVertices._vecArray;
    world.resize(local.size());
    // Starts from the local corners each time, so rounding errors do not build up over many moves.
    for (size_t i = 0; i < local.size(); ++i) Vector2::TransformRef(local[i], _matrix, world[i]);
    _aabb.Update(_worldVertices);
    _inverseStale = true;
}

// Without listeners the collision stands. Otherwise one approving answer is enough: no, yes, no
// gives true, and only when none approves is the result false.
bool TGeom::OnCollision(const std::shared_ptr<TGeom>& geom1, const std::shared_ptr<TGeom>& geom2,
                        const TContactList* contacts) {
    if (_collisionEventListeners.empty()) return true;
    const TCollisionEventArgs args = TCollisionEventArgs::Create(geom1, geom2, contacts, 0);
    bool stands = false;
    // Every listener hears of it, whatever the others answered. A listener may add
    // or drop listeners while it runs: walk by index and hold the one being called.
    for (size_t i = 0; i < _collisionEventListeners.size(); ++i) {
        std::shared_ptr<TCollisionEventListener> listener = _collisionEventListeners[i];
        if (listener && listener->SendMessage(*this, args)) stands = true;
    }
    return stands;
}

// Exit messages carry no contacts, and the listeners' answers are ignored because there is nothing
// left to decide.
void TGeom::OnCollisionExit(const std::shared_ptr<TGeom>& geom1, const std::shared_ptr<TGeom>& geom2) {
    if (_collisionEventListeners.empty()) return;
    const TCollisionEventArgs args = TCollisionEventArgs::Create(geom1, geom2, nullptr, 1);
    for (size_t i = 0; i < _collisionEventListeners.size(); ++i) {
        std::shared_ptr<TCollisionEventListener> listener = _collisionEventListeners[i];
        if (listener) listener->SendMessage(*this, args);
    }
}

}  // namespace zk
