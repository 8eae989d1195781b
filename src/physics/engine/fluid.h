// Fluids: a drag controller that floats and slows geometries in a body of fluid,
// and the fluid containers that give its shape: a fixed box, or a wave surface
// that ripples over time. All are controllers the simulator updates in its force
// phase.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "physics/engine/geom.h"
#include "physics/engine/math.h"
#include "physics/engine/simulator.h"
#include "physics/engine/vertices.h"

namespace zk {

class IFluidContainer : public TController {
public:
    void Update(float) override {}
    // 1 when the container overlaps the box.
    virtual int Intersect(const TAABB& aabb) = 0;
    // 1 when the point is in the fluid.
    virtual int Contains(const Vector2& point) = 0;
};

// An axis-aligned box of fluid.
class TAABBFluidContainer : public IFluidContainer {
public:
    std::shared_ptr<TAABB> _aabb;  // none until set

    const std::shared_ptr<TAABB>& GetAABB() const { return _aabb; }
    void SetAABB(std::shared_ptr<TAABB> aabb) { _aabb = std::move(aabb); }
    // Holds the box itself, not a copy.
    static std::shared_ptr<TAABBFluidContainer> Create(std::shared_ptr<TAABB> aabb);
    // Touching boxes intersect. Without a box: 0.
    int Intersect(const TAABB& aabb) override;
    int Contains(const Vector2& point) override;
};

// Fluid below a wave surface over a strip starting at _position (its top-left
// corner): nodes spaced evenly over the width carry height offsets that spread to
// their neighbours once per _frequency seconds, driven from the right end by a
// wave generator that swings between its minimum and maximum.
class TWaveController : public IFluidContainer {
public:
    float _width = 0.0f, _height = 0.0f;
    Vector2 _position;
    float _singleWaveWidth = 0.0f;
    int _nodeCount = 0;
    float _dampningCoefficient = 0.95f;
    float _frequency = 0.18f;
    std::vector<float> _currentWave, _previousWave, _resultWave, _xPosition;
    float _waveGeneratorMax = 0.0f, _waveGeneratorMin = 0.0f, _waveGeneratorStep = 0.0f;
    int _goingUp = 1;
    float _waveGeneratorCount = 0.0f;
    std::shared_ptr<TAABB> _aabb;
    float _aabbMin = MathHelper::MaxValueF;
    float _timePassed = 0.0f;
    Vector2 vectorNearWaveEdge, vectorFarWaveEdge, vectorPoint, _waveEdgeVector, _pointVector;

    // Before Initialize (or with wave arrays of different lengths) the surface does
    // not move and contains nothing.
    void Update(float dt) override;
    int Intersect(const TAABB& aabb) override;
    int Contains(const Vector2& point) override;

    float GetWidth() const { return _width; }
    void SetWidth(float v) { _width = v; }
    float GetHeight() const { return _height; }
    void SetHeight(float v) { _height = v; }
    Vector2 GetPosition() const { return _position; }
    void SetPosition(const Vector2& v) { _position.Set(v); }
    int GetNodeCount() const { return _nodeCount; }
    // A surface needs two nodes: smaller counts become 2.
    void SetNodeCount(int n) { _nodeCount = n < 2 ? 2 : n; }
    float GetDampningCoefficient() const { return _dampningCoefficient; }
    void SetDampningCoefficient(float v) { _dampningCoefficient = v; }
    std::vector<float>& GetCurrentWave() { return _currentWave; }
    std::vector<float>& GetPreviousWave() { return _previousWave; }
    std::vector<float>& GetXPosition() { return _xPosition; }
    void SetXPosition(std::vector<float> xs) { _xPosition = std::move(xs); }
    float GetWaveGeneratorMax() const { return _waveGeneratorMax; }
    void SetWaveGeneratorMax(float v) { _waveGeneratorMax = v; }
    float GetWaveGeneratorMin() const { return _waveGeneratorMin; }
    void SetWaveGeneratorMin(float v) { _waveGeneratorMin = v; }
    float GetWaveGeneratorStep() const { return _waveGeneratorStep; }
    void SetWaveGeneratorStep(float v) { _waveGeneratorStep = v; }
    float GetFrequency() const { return _frequency; }
    void SetFrequency(float v) { _frequency = v; }

    // The caller then runs Initialize.
    static std::shared_ptr<TWaveController> Create(const Vector2& position, const Vector2& size, int nodeCount);
    // Raises node index by amount; an index outside the surface is ignored.
    void Disturb(int index, float amount);
    void Initialize();

private:
    // The node count the arrays agree on, 0 when they are not usable.
    int _ReadyNodes() const;
};

class TFluidDragController;

class TFluidEntryEventArgs {
public:
    std::shared_ptr<TGeom> geom;
    int isEntry = 0;
    int isExit = 0;

    static TFluidEntryEventArgs Create(std::shared_ptr<TGeom> geom, int isEntry) {
        return {std::move(geom), isEntry, isEntry ? 0 : 1};
    }
};

// Told when a watched geometry enters or leaves the fluid.
class TFluidEntryListener {
public:
    virtual ~TFluidEntryListener() = default;
    virtual void SendMessage(TFluidDragController& sender, const TFluidEntryEventArgs& args) = 0;
};

// Buoyancy against gravity in proportion to the submerged area, drag against the
// motion of the submerged part, and entry and exit messages for every geometry
// it watches.
class TFluidDragController : public TController {
public:
    std::shared_ptr<IFluidContainer> _fluidContainer;
    std::vector<std::shared_ptr<TGeom>> _geomList;
    float _density = 0.0f, _linearDragCoefficient = 0.0f, _rotationalDragCoefficient = 0.0f;
    Vector2 _gravity;
    TVertices _vertices;  // the submerged corners
    float _totalArea = 0.0f, _area = 0.0f;
    Vector2 _centroid, _bouyancyForce, _linearDragForce;
    float _rotationalDragTorque = 0.0f;
    std::map<const TGeom*, bool> _geomInFluidList;  // true while the geometry is in the fluid
    std::vector<std::shared_ptr<TFluidEntryListener>> _fluidEntryListeners;
    Vector2 _totalForce, _vert, _centroidVelocity, _axis;
    float _min = 0.0f, _max = 0.0f, _dragArea = 0.0f, _partialMass = 0.0f;
    Vector2 _localCentroid;

    void Update(float dt) override;
    static std::shared_ptr<TFluidDragController> Create(std::shared_ptr<IFluidContainer> fluidContainer, float density,
                                                        float linearDragCoefficient, float rotationalDragCoefficient,
                                                        const Vector2& gravity);
    void AddGeom(const std::shared_ptr<TGeom>& geom);
    void AddOnEntryListener(std::shared_ptr<TFluidEntryListener> listener) {
        _fluidEntryListeners.push_back(std::move(listener));
    }
    void OnEntry(const std::shared_ptr<TGeom>& geom) { _Tell(geom, 1); }
    void OnExit(const std::shared_ptr<TGeom>& geom) { _Tell(geom, 0); }
    void FindVerticesInFluid(const TGeom& geom);
    void CalculateAreaAndCentroid();
    void CalculateBuoyancy();
    void CalculateDrag(const TGeom& geom);

private:
    void _Tell(const std::shared_ptr<TGeom>& geom, int isEntry);
};

}  // namespace zk
