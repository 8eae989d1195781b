/*
 * Floats and slows geometries in a fluid and reports when they enter or leave it. On each update
 * the drag controller gathers the corners of every watched geometry that its container says are
 * submerged, derives their area and centroid, and from those buoyancy and drag, which it applies
 * to the geometry's body. The steps pass their results through member fields, so they depend on
 * their order. The container is either a fixed box or a wave surface, whose node heights must be
 * set up by Initialize and then advance at a fixed pace.
 */
#include "physics/engine/fluid.h"

#include <algorithm>
#include <cmath>

#include "physics/engine/units.h"

namespace zk {

namespace {

constexpr float kMinArea = 0.000001f;

}  // namespace

// ---------------------------------------------------------------- TAABBFluidContainer

std::shared_ptr<TAABBFluidContainer> TAABBFluidContainer::Create(std::shared_ptr<TAABB> aabb) {
    auto c = std::make_shared<TAABBFluidContainer>();
    c->_aabb = std::move(aabb);
    return c;
}

int TAABBFluidContainer::Intersect(const TAABB& aabb) { return _aabb && TAABB::Intersect(aabb, *_aabb) ? 1 : 0; }

int TAABBFluidContainer::Contains(const Vector2& point) { return _aabb && _aabb->Contains(point) ? 1 : 0; }

// ---------------------------------------------------------------- TWaveController

std::shared_ptr<TWaveController> TWaveController::Create(const Vector2& position, const Vector2& size,
                                                         int nodeCount) {
    auto w = std::make_shared<TWaveController>();
    w->SetNodeCount(nodeCount);
    w->SetPosition(position);
    w->SetWidth(size.X);
    w->SetHeight(size.Y);
    return w;
}

// Rebuilds every array at the current node count and flattens the surface. Width 100 with 5 nodes
// gives last = 4, offsets 0, 25, 50, 75 and 100, and a segment width of 25. The node count is
// clamped again first because the field is public; with at least 2 nodes, last cannot be zero.
// Later changes of position or size take effect only when this runs again.
void TWaveController::Initialize() {
    SetNodeCount(_nodeCount);
    const size_t n = static_cast<size_t>(_nodeCount);
    _currentWave.assign(n, 0.0f);
    _previousWave.assign(n, 0.0f);
    _resultWave.assign(n, 0.0f);
    _xPosition.assign(n, 0.0f);
    const float last = static_cast<float>(_nodeCount - 1);
    for (size_t i = 0; i < n; ++i) _xPosition[i] = _position.X + static_cast<float>(i) / last * _width;
    _aabb = std::make_shared<TAABB>(
        TAABB::Create(_position, Vector2(_position.X + _width, _position.Y + _height)));
    _singleWaveWidth = _width / last;
}

// The arrays can be resized or replaced separately through their accessors, so their lengths are
// compared before Update or Contains indexes one by the size of another.
int TWaveController::_ReadyNodes() const {
    const size_t n = _currentWave.size();
    if (n < 2 || _previousWave.size() != n || _resultWave.size() != n || _xPosition.size() != n || !_aabb) return 0;
    return static_cast<int>(n);
}

// Amounts add up until the next wave step. Before Initialize the array is empty, so every index is
// ignored.
void TWaveController::Disturb(int index, float amount) {
    if (index < 0 || static_cast<size_t>(index) >= _currentWave.size()) return;
    _currentWave[static_cast<size_t>(index)] += amount;
}

void TWaveController::Update(float dt) {
    const int n = _ReadyNodes();
    if (n == 0) return;
    // At most one wave step per _frequency seconds, whatever the step length.
    if (_timePassed < _frequency) {
        _timePassed += dt;
        return;
    }
    _timePassed = 0.0f;
    _aabbMin = MathHelper::MaxValueF;
    _aabb->_min.Y = MathHelper::MaxValueF;
    for (int i = 1; i < n - 1; ++i) {
        const size_t k = static_cast<size_t>(i);
        // Each inner node becomes the sum of its neighbours minus its own height one step earlier,
        // damped: neighbours 0 and 4 with a previous height of 1 give (0 + 4 - 1) * 0.95 = 2.85.
        // The results go to a separate array because the next node still needs the old value of
        // this one.
        _resultWave[k] = (_currentWave[k - 1] + _currentWave[k + 1] - _previousWave[k]) * _dampningCoefficient;
        _aabbMin = std::min(_aabbMin, _resultWave[k] + _position.Y);
    }
    _aabb->_min.Y = _aabbMin;
    // The current heights must be saved before they are overwritten. The loop never writes the end
    // nodes of the result, so the left end returns to the zero set by Initialize.
    _previousWave = _currentWave;
    _currentWave = _resultWave;

    // The count turns round only after it has passed a limit, and the turning step leaves it where
    // it is. From 0 with step 0.4 and maximum 1 it runs 0.4, 0.8, 1.2, stays at 1.2 for one step,
    // then falls to 0.8.
    if (_goingUp) {
        if (_waveGeneratorCount > _waveGeneratorMax)
            _goingUp = 0;
        else
            _waveGeneratorCount += _waveGeneratorStep;
    } else {
        if (_waveGeneratorCount < _waveGeneratorMin)
            _goingUp = 1;
        else
            _waveGeneratorCount -= _waveGeneratorStep;
    }
    // Written after the copy, which would otherwise overwrite it; the neighbouring node feels it
    // in the next wave step.
    _currentWave.back() = _waveGeneratorCount * TConvertUnits::_simUnitsToDisplayUnitsRatio;
}

int TWaveController::Intersect(const TAABB& aabb) { return _aabb && TAABB::Intersect(aabb, *_aabb) ? 1 : 0; }

int TWaveController::Contains(const Vector2& point) {
    const int n = _ReadyNodes();
    if (n == 0) return 0;
    // The surface segment above the point; points beside the strip use the end segments.
    const float q = (point.X - _xPosition[0]) / _singleWaveWidth;
    // The range is tested before the cast, since converting a float too large for an int is
    // undefined. With segments 25 wide, a point 60 from the left end gives q = 2.4 and segment 2.
    int i = 0;
    if (q >= static_cast<float>(n - 1))
        i = n - 2;
    else if (q > 0.0f)  // also false for NaN
        i = std::min(static_cast<int>(q), n - 2);
    const size_t k = static_cast<size_t>(i);
    vectorNearWaveEdge = Vector2(_xPosition[k], _currentWave[k] + _position.Y);
    vectorFarWaveEdge = Vector2(_xPosition[k + 1], _currentWave[k + 1] + _position.Y);
    vectorPoint = point;
    // Both heights are offsets from the same _position.Y, so it cancels out here. The sign of the
    // cross product then tells the side: for an edge (10, 5) and a point at (5, 4) from its near
    // end, 10 * 4 - 5 * 5 = 15, which is in the fluid.
    _waveEdgeVector = Vector2(_xPosition[k + 1] - _xPosition[k], _currentWave[k + 1] - _currentWave[k]);
    _pointVector = Vector2(point.X - _xPosition[k], point.Y - vectorNearWaveEdge.Y);
    // On or below the surface (y grows downwards).
    return _waveEdgeVector.X * _pointVector.Y - _waveEdgeVector.Y * _pointVector.X >= 0.0f ? 1 : 0;
}

// ---------------------------------------------------------------- TFluidDragController

std::shared_ptr<TFluidDragController> TFluidDragController::Create(std::shared_ptr<IFluidContainer> fluidContainer,
                                                                   float density, float linearDragCoefficient,
                                                                   float rotationalDragCoefficient,
                                                                   const Vector2& gravity) {
    auto c = std::make_shared<TFluidDragController>();
    c->_fluidContainer = std::move(fluidContainer);
    c->_density = density;
    c->_linearDragCoefficient = linearDragCoefficient;
    c->_rotationalDragCoefficient = rotationalDragCoefficient;
    c->_gravity = gravity;
    return c;
}

// The list keeps the geometry alive, so the raw pointer used as the map key stays valid. A
// geometry added twice is handled twice per update but has a single flag.
void TFluidDragController::AddGeom(const std::shared_ptr<TGeom>& geom) {
    _geomList.push_back(geom);
    _geomInFluidList[geom.get()] = false;
}

// Corners are kept in their original order, so they still form a polygon. Points where an edge
// crosses the surface are not added, so the area spans submerged corners only.
void TFluidDragController::FindVerticesInFluid(const TGeom& geom) {
    _vertices.Clear();
    for (const Vector2& v : geom.GetWorldVertices()._vecArray)
        if (_fluidContainer->Contains(v)) _vertices.Add(v);
}

void TFluidDragController::CalculateAreaAndCentroid() {
    _area = _vertices.GetArea();
    // A polygon without area has no centroid; such a geometry is skipped anyway.
    if (_area >= kMinArea) _centroid = _vertices.GetCentroidByArea(_area);
}

void TFluidDragController::CalculateBuoyancy() {
    // Gravity (0, 10), area 4 and density 0.5 give a force of (0, -20).
    _bouyancyForce = Vector2(-_gravity.X * _area * _density, -_gravity.Y * _area * _density);
}

// Needs _area, _centroid, _vertices and _totalArea of this same geometry, which Update has just
// set.
void TFluidDragController::CalculateDrag(const TGeom& geom) {
    const TBody& body = *geom._body;
    body.GetVelocityAtWorldPointRef(_centroid, _centroidVelocity);
    _axis = Vector2(-_centroidVelocity.Y, _centroidVelocity.X);
    if (_axis.X > 0.0f || _axis.Y > 0.0f) _axis.Normalize();
    _vertices.ProjectToAxis(_axis, _min, _max);
    _dragArea = std::fabs(_max - _min);
    // The submerged share of the mass: area 2 out of 8 on a body of mass 4 gives 1. Both drag
    // terms scale with it.
    _partialMass = _area / _totalArea * body._mass;
    // The force grows linearly with speed. Velocity (2, 0), density 1, drag area 3, coefficient
    // 0.5 and partial mass 4 give a factor of -3 and a force of (-6, 0).
    _linearDragForce =
        Vector2::ScaleVector(_centroidVelocity, -0.5f * _density * _dragArea * _linearDragCoefficient * _partialMass);
    _rotationalDragTorque = -(body._angularVelocity * _rotationalDragCoefficient) * _partialMass;
}

void TFluidDragController::Update(float) {
    if (!_fluidContainer) return;
    // Listeners may add geometries: walk by index and hold each one while it is handled.
    for (size_t i = 0; i < _geomList.size(); ++i) {
        const std::shared_ptr<TGeom> geom = _geomList[i];
        _totalArea = geom->GetLocalVertices().GetArea();
        // Map references survive insertions, so this one stays valid if a listener adds a geometry
        // during OnEntry or OnExit.
        bool& inFluid = _geomInFluidList[geom.get()];
        if (_fluidContainer->Intersect(geom->GetAABB())) {
            FindVerticesInFluid(*geom);
            // Skipping here leaves the flag alone: a geometry with too few submerged corners gets
            // no force, but it counts as having left only once its box no longer overlaps the
            // container.
            if (_vertices.Count() < 3) continue;
            CalculateAreaAndCentroid();
            // A shape without area of its own cannot share out its mass.
            if (_area < kMinArea || !(_totalArea > 0.0f)) continue;
            CalculateBuoyancy();
            CalculateDrag(*geom);
            _totalForce = Vector2::AddVectors(_bouyancyForce, _linearDragForce);
            geom->_body->ApplyForceAtWorldPoint(_totalForce, _centroid);
            geom->_body->ApplyTorque(_rotationalDragTorque);
            if (!inFluid) {
                // The flag changes before the message goes out, so a listener that looks it up
                // finds the new state.
                inFluid = true;
                OnEntry(geom);
            }
        } else if (inFluid) {
            inFluid = false;
            OnExit(geom);
        }
    }
}

void TFluidDragController::_Tell(const std::shared_ptr<TGeom>& geom, int isEntry) {
    const TFluidEntryEventArgs args = TFluidEntryEventArgs::Create(geom, isEntry);
    // A listener may append others while it runs, which can reallocate the vector; walking by
    // index and holding the current one keeps the loop valid. Those appended also receive this
    // message.
    for (size_t i = 0; i < _fluidEntryListeners.size(); ++i) {
        const std::shared_ptr<TFluidEntryListener> listener = _fluidEntryListeners[i];
        if (listener) listener->SendMessage(*this, args);
    }
}

}  // namespace zk
