// Interpolators that turn a two-axis input into one number between limits: a
// position in a box (bilinear) or a stick direction (circular).
#pragma once

#include <memory>

#include "physics/engine/math.h"

namespace zk {

// value1 at (min X, min Y), value2 at (min X, max Y), value3 at (max X, max Y),
// value4 at (max X, min Y); inputs outside the box are moved onto its edge.
class TBilinearInterpolator {
public:
    Vector2 _max, _min;
    float _value1 = 0.0f, _value2 = 0.0f, _value3 = 0.0f, _value4 = 0.0f;
    float _maxValue = MathHelper::MaxValueF;
    float _minValue = 1.0f;

    Vector2 GetMin() const { return _min; }
    void SetMin(const Vector2& v) { _min.Set(v); }
    Vector2 GetMax() const { return _max; }
    void SetMax(const Vector2& v) { _max.Set(v); }
    static std::shared_ptr<TBilinearInterpolator> Create(const Vector2& min, const Vector2& max, float value1,
                                                         float value2, float value3, float value4, float minValue,
                                                         float maxValue);
    float GetValueFromVector(const Vector2& v) const { return GetValue(v.X, v.Y); }
    // A box without width (height) has fraction 0 along that axis.
    float GetValue(float x, float y) const;
};

// value1 .. value4 stand at the input directions 0, 90, 180 and 270 degrees.
class TCircularInterpolator {
public:
    float circleValue1 = 0.0f, circleValue2 = 0.0f;
    float value1 = 0.0f, value2 = 0.0f, value3 = 0.0f, value4 = 0.0f;
    float maxValue = MathHelper::MaxValueF;
    float minvalue = 1.0f;
    float twoOverPi = 0.63662f;

    static std::shared_ptr<TCircularInterpolator> Create(float value1, float value2, float value3, float value4,
                                                         float minValue, float maxValue);
    float GetValueFromVector(const Vector2& v) { return GetValue(v.X, v.Y); }
    float GetValue(float x, float y);
};

}  // namespace zk
