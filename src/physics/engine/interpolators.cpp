/*
 * Blends four reference values into one number and clamps it. The bilinear version works on a box:
 * it blends along X on the two edges of constant Y, then along Y between those results. The
 * circular version picks a quadrant from the signs of the inputs, blends neighbouring values by
 * angle, then mixes in the opposite pair. Create stores its arguments unchecked, and in both
 * GetValue methods the lower limit wins if the limits cross.
 */
#include "physics/engine/interpolators.h"

#include <algorithm>
#include <cmath>

namespace zk {

std::shared_ptr<TBilinearInterpolator> TBilinearInterpolator::Create(const Vector2& min, const Vector2& max,
                                                                     float value1, float value2, float value3,
                                                                     float value4, float minValue, float maxValue) {
    auto i = std::make_shared<TBilinearInterpolator>();
    i->SetMin(min);
    i->SetMax(max);
    i->_value1 = value1;
    i->_value2 = value2;
    i->_value3 = value3;
    i->_value4 = value4;
    i->_minValue = minValue;
    i->_maxValue = maxValue;
    return i;
}

float TBilinearInterpolator::GetValue(float x, float y) const {
    x = std::max(std::min(x, _max.X), _min.X);
    y = std::max(std::min(y, _max.Y), _min.Y);
    const float width = _max.X - _min.X;
    const float height = _max.Y - _min.Y;
    const float tx = width != 0.0f ? (x - _min.X) / width : 0.0f;
    const float ty = height != 0.0f ? (y - _min.Y) / height : 0.0f;
    // a lies on the min Y edge, b on the max Y edge. With values 0, 10, 30, 20 and tx = ty = 0.5,
    // a = 10, b = 20 and the result is 15 before the limits.
    const float a = _value1 + tx * (_value4 - _value1);
    const float b = _value2 + tx * (_value3 - _value2);
    const float result = std::min(a + ty * (b - a), _maxValue);
    return std::max(result, _minValue);
}

std::shared_ptr<TCircularInterpolator> TCircularInterpolator::Create(float value1, float value2, float value3,
                                                                     float value4, float minValue, float maxValue) {
    auto i = std::make_shared<TCircularInterpolator>();
    i->value1 = value1;
    i->value2 = value2;
    i->value3 = value3;
    i->value4 = value4;
    i->minvalue = minValue;
    i->maxValue = maxValue;
    return i;
}

// Not const, because circleValue1 and circleValue2 are scratch members; two threads must not
// evaluate the same instance at once.
float TCircularInterpolator::GetValue(float x, float y) {
    constexpr double kHalfPi = 1.5707964f;
    constexpr double kPi = 3.141592653589793;
    constexpr double kThreeHalfPi = 4.712389f;
    constexpr double kTwoPi = 6.283185307179586;
    auto mix = [](float p, float q, float t) { return p + (q - p) * t; };
    // Between two axes the input blends the two values beside its direction with
    // the two opposite ones; the nearer the diagonal, the more of the opposite pair.
    const float s = (1.0f - std::fabs(y - x)) / 2.0f;
    const double a = std::atan2(static_cast<double>(y), static_cast<double>(x));
    float r;
    if (x > 0.0f && y > 0.0f) {
        const float t = static_cast<float>(a * twoOverPi);
        circleValue1 = mix(value1, value2, t);
        circleValue2 = mix(value3, value4, t);
        r = mix(circleValue1, circleValue2, s);
    } else if (x < 0.0f && y > 0.0f) {
        const float t = static_cast<float>((a - kHalfPi) * twoOverPi);
        circleValue1 = mix(value2, value3, t);
        circleValue2 = mix(value4, value1, t);
        r = mix(circleValue1, circleValue2, s);
    } else if (x < 0.0f && y < 0.0f) {
        // atan2 is negative below the X axis, so a full turn is added before the quadrant's start
        // angle is taken off: -135 degrees becomes 45, which gives t = 0.5.
        const float t = static_cast<float>((a + kTwoPi - kPi) * twoOverPi);
        circleValue1 = mix(value3, value4, t);
        circleValue2 = mix(value1, value2, t);
        r = mix(circleValue1, circleValue2, s);
    } else if (x > 0.0f && y < 0.0f) {
        const float t = static_cast<float>((a + kTwoPi - kThreeHalfPi) * twoOverPi);
        circleValue1 = mix(value4, value1, t);
        circleValue2 = mix(value2, value3, t);
        r = mix(circleValue1, circleValue2, s);
    } else if (y == 0.0f && x > 0.0f) {
        // On an axis no angle is needed: x = 1 gives value1, x = 0.5 lies a quarter of the way to
        // value3.
        r = mix(value1, value3, (1.0f - x) / 2.0f);
    } else if (y == 0.0f && x < 0.0f) {
        r = mix(value3, value1, (x + 1.0f) / 2.0f);
    } else if (x == 0.0f && y > 0.0f) {
        r = mix(value2, value4, (1.0f - y) / 2.0f);
    } else if (x == 0.0f && y < 0.0f) {
        r = mix(value4, value2, (y + 1.0f) / 2.0f);
    } else {
        // The centre has no direction, and NaN input also ends here; the limits below still apply
        // to this 0.
        r = 0.0f;
    }
    r = std::min(r, maxValue);
    return r <= minvalue ? minvalue : r;
}

}  // namespace zk
