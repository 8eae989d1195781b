// Conversion between display units (world units, pixels) and simulation units,
// and the simulator's diagnostic view, which this build never makes.
#pragma once

#include <memory>

#include "physics/engine/math.h"

namespace zk {

class TPhysicsSimulator;

class TConvertUnits {
public:
    static inline float _displayUnitsToSimUnitsRatio = 50.0f;
    static inline float _simUnitsToDisplayUnitsRatio = 0.02f;

    static void SetDisplayUnitsToSimUnitsRatio(float ratio) {
        _displayUnitsToSimUnitsRatio = ratio;
        _simUnitsToDisplayUnitsRatio = 1.0f / ratio;
    }
    static float ToDisplayUnits(float x) { return x * _displayUnitsToSimUnitsRatio; }
    static float ToSimUnits(float x) { return x * _simUnitsToDisplayUnitsRatio; }
    static Vector2 ToDisplayUnitsVector(const Vector2& v) {
        return {v.X * _displayUnitsToSimUnitsRatio, v.Y * _displayUnitsToSimUnitsRatio};
    }
    static Vector2 ToSimUnitsVector(const Vector2& v) {
        return {v.X * _simUnitsToDisplayUnitsRatio, v.Y * _simUnitsToDisplayUnitsRatio};
    }
};

class TPhysicsSimulatorView {
public:
    int _enablePerformancePanelView = 0;

    // A server draws nothing: there is no view.
    static std::shared_ptr<TPhysicsSimulatorView> Create(TPhysicsSimulator&) { return nullptr; }
};

}  // namespace zk
