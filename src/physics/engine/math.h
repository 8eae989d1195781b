// Vectors, matrices and scalar helpers of the rigid-body engine.
//
// Everything is single precision. The engine library is compiled without fused
// multiply-add and uses its own sine and cosine (DetSinCos), so a scene steps to
// the same bits on every machine; sqrt, floor and division are exact IEEE
// operations and need no such care.
#pragma once

#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zk {

class TVertices;

// Engine misuse or refused input (zero mass, non-finite numbers, degenerate shapes).
// Callers turn it into a refusal of that one thing.
class PhysicsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Bounds that keep outside input (script polygons, sizes) from making the engine
// hang or fill memory.
struct PhysicsLimits {
    static constexpr int MaxPolygonCorners = 4096;  // corners of one built or subdivided polygon
    static constexpr int MaxGridNodes = 65536;      // nodes of one distance grid
    static constexpr float MinShapeSide = 1.0f;     // shortest side of a shape that gets a grid
};

// Refuses NaN and infinities at the engine's entry points: "<what> is not a finite number".
void RequireFinite(float value, const char* what);

// Text form of a float as the engine prints it (shortest form that reads back the same).
std::u16string FloatText(float value);

// Deterministic sine and cosine of a double angle in radians (no libm involved).
void DetSinCos(double angle, double& sine, double& cosine);
// Sine and cosine of an engine rotation: the angle goes to degrees with the single
// precision factor 57.29578 and back to radians with pi/180 in double precision.
void RotationSinCos(float angle, float& sine, float& cosine);

class Vector2 {
public:
    float X = 0.0f;
    float Y = 0.0f;

    Vector2() = default;
    constexpr Vector2(float x, float y) : X(x), Y(y) {}

    // Templates handed out as copies by Zero/One/UnitX/UnitY.
    static const Vector2 _zero;
    static const Vector2 _one;
    static const Vector2 _unitX;
    static const Vector2 _unitY;

    static Vector2 Zero() { return _zero; }
    static Vector2 One() { return _one; }
    static Vector2 UnitX() { return _unitX; }
    static Vector2 UnitY() { return _unitY; }
    static Vector2 Create(float x, float y) { return {x, y}; }

    float Length() const { return std::sqrt(X * X + Y * Y); }
    float LengthSquared() const { return X * X + Y * Y; }
    // In place; a zero vector becomes NaN in both components.
    Vector2& Normalize() {
        float l = Length();
        X = X / l;
        Y = Y / l;
        return *this;
    }
    Vector2& Scale(float f) {
        X = X * f;
        Y = Y * f;
        return *this;
    }
    Vector2& Subtract(const Vector2& v) {
        X = X - v.X;
        Y = Y - v.Y;
        return *this;
    }
    Vector2& Add(const Vector2& v) {
        X = X + v.X;
        Y = Y + v.Y;
        return *this;
    }
    Vector2& Multiply(const Vector2& v) {
        X = X * v.X;
        Y = Y * v.Y;
        return *this;
    }
    Vector2& Divide(const Vector2& v) {
        X = X / v.X;
        Y = Y / v.Y;
        return *this;
    }
    Vector2& Set(const Vector2& v) {
        X = v.X;
        Y = v.Y;
        return *this;
    }
    Vector2& SetParts(float x, float y) {
        X = x;
        Y = y;
        return *this;
    }
    Vector2 Copy() const { return *this; }
    bool Equals(const Vector2& v) const { return X == v.X && Y == v.Y; }
    std::u16string ToString() const;

    static Vector2 MultiplyVectors(const Vector2& a, const Vector2& b) { return {a.X * b.X, a.Y * b.Y}; }
    static Vector2 Lerp(const Vector2& a, const Vector2& b, float t) {
        return {a.X + (b.X - a.X) * t, a.Y + (b.Y - a.Y) * t};
    }
    static void LerpRef(const Vector2& a, const Vector2& b, float t, Vector2& out) { out = Lerp(a, b, t); }
    static Vector2 AddVectors(const Vector2& a, const Vector2& b) { return {a.X + b.X, a.Y + b.Y}; }
    static Vector2 SubtractVectors(const Vector2& a, const Vector2& b) { return {a.X - b.X, a.Y - b.Y}; }
    static Vector2 DividVectors(const Vector2& a, const Vector2& b) { return {a.X / b.X, a.Y / b.Y}; }
    static void AddVectorsRef(const Vector2& a, const Vector2& b, Vector2& out) { out = AddVectors(a, b); }
    static void SubtractVectorsRef(const Vector2& a, const Vector2& b, Vector2& out) { out = SubtractVectors(a, b); }
    static Vector2 ScaleVector(const Vector2& v, float f) { return {v.X * f, v.Y * f}; }
    static void ScaleRef(const Vector2& v, float f, Vector2& out) { out = ScaleVector(v, f); }
    static float DistanceSquared(const Vector2& a, const Vector2& b) {
        float dx = a.X - b.X, dy = a.Y - b.Y;
        return dx * dx + dy * dy;
    }
    static float Distance(const Vector2& a, const Vector2& b) { return std::sqrt(DistanceSquared(a, b)); }
    static float Dot(const Vector2& a, const Vector2& b) { return a.X * b.X + a.Y * b.Y; }
    // Angle of a - b in degrees.
    static float ATan2(const Vector2& a, const Vector2& b);
    static Vector2& NormalizeRef(const Vector2& v, Vector2& out) {
        float l = v.Length();
        out.X = v.X / l;
        out.Y = v.Y / l;
        return out;
    }
    template <class M>
    static void TransformRef(const Vector2& v, const M& m, Vector2& out) {
        float x = v.X * m.M11 + v.Y * m.M21 + m.M41;
        float y = v.X * m.M12 + v.Y * m.M22 + m.M42;
        out.X = x;
        out.Y = y;
    }
    template <class M>
    static void TransformNormalRef(const Vector2& v, const M& m, Vector2& out) {
        float x = v.X * m.M11 + v.Y * m.M21;
        float y = v.X * m.M12 + v.Y * m.M22;
        out.X = x;
        out.Y = y;
    }
};

class Vector3 {
public:
    float X = 0.0f;
    float Y = 0.0f;
    float Z = 0.0f;
};

// 4x4 row-major matrix; points are row vectors multiplied from the left, so
// rows 1 and 2 hold the rotation and row 4 the translation.
class TMatrix {
public:
    float M11 = 0, M12 = 0, M13 = 0, M14 = 0;
    float M21 = 0, M22 = 0, M23 = 0, M24 = 0;
    float M31 = 0, M32 = 0, M33 = 0, M34 = 0;
    float M41 = 0, M42 = 0, M43 = 0, M44 = 0;

    static const TMatrix _identity;

    Vector3 GetRight() const { return {M11, M12, M13}; }
    void SetRight(const Vector3& v) {
        M11 = v.X;
        M12 = v.Y;
        M13 = v.Z;
    }
    Vector3 GetUp() const { return {M21, M22, M23}; }
    void SetUp(const Vector3& v) {
        M21 = v.X;
        M22 = v.Y;
        M23 = v.Z;
    }
    TMatrix Copy() const { return *this; }
    void CopyTo(TMatrix& m) const { m = *this; }
    std::u16string ToString() const;

    static TMatrix Create(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24,
                          float m31, float m32, float m33, float m34, float m41, float m42, float m43, float m44);
    static TMatrix Identity() { return _identity; }
    static void CreateTranslation(float x, float y, float z, TMatrix& out);
    static TMatrix CreateRotationZ(float angle);
    static TMatrix& CreateRotationZRef(float angle, TMatrix& out);
    // out = a * b; out may be a or b.
    static void Multiply(const TMatrix& a, const TMatrix& b, TMatrix& out);
    static void AddRef(const TMatrix& a, const TMatrix& b, TMatrix& out);
    // dst may be src.
    static void Transpose(const TMatrix& src, TMatrix& dst);
    // General inverse by cofactors; a singular matrix gives infinities or NaN.
    static TMatrix Invert(const TMatrix& m);
    static void InvertRef(const TMatrix& m, TMatrix& out);
    // The same inverse without the shortcut InvertRef takes for a turn and a shift
    // in the plane (which gives these bits too).
    static void InvertRefGeneral(const TMatrix& m, TMatrix& out);
};

class MathHelper {
public:
    static constexpr float DegreesToRadiansRatio = 57.29577957855f;
    static constexpr float RadiansToDegreesratio = 0.017453292f;
    static constexpr float TwoPi = 6.283185307179586f;
    static constexpr float PiOver2 = 1.5707963267948966f;
    static constexpr float PiOver4 = 0.7853981633974483f;
    static constexpr float MaxValueF = 3.40282e38f;
    static constexpr float MinValueF = 1.0f;
    static constexpr int MaxValueInt = 2147483647;
    static constexpr int MinValueInt = -2147483647 - 1;
    static constexpr float PositiveInfinityF = HUGE_VALF;

    static float Lerp(float a, float b, float t) { return a + (b - a) * t; }
    static float SmoothStep(float a, float b, float t) { return a + (b - a) * (t * t * (3.0f - 2.0f * t)); }
    static float Clamp(float value, float min, float max);
    static float Distance(float a, float b) { return std::fabs(b - a); }
    static float ToRadians(float degrees) { return degrees * 0.017453292f; }
    static float ToDegrees(float radians) { return radians * 57.29578f; }
    static int GetQuad(float axisX, float axisY, float vertX, float vertY);
    static bool PointInPoly(float x, float y, const TVertices& vertices);
    // Intersection point of segments p1-p2 and p3-p4; none when they miss or are
    // (nearly) parallel.
    static std::optional<Vector2> LineIntersect(const Vector2& p1, const Vector2& p2, const Vector2& p3,
                                                const Vector2& p4);
    static int LineToCircle(float x1, float y1, float x2, float y2, float cx, float cy, float radius);
    static float PointToPointDist(float x1, float y1, float x2, float y2);
    // points: x, y pairs of a closed polygon.
    static int CircleToPoly(const std::vector<float>& points, float cx, float cy, float radius);
    static Vector2 BounceAngle(float vx, float vy, float wallAngle);
};

// 2-D cross products.
class Calculator {
public:
    static float CrossVV(const Vector2& a, const Vector2& b) { return a.X * b.Y - a.Y * b.X; }
    static Vector2 CrossVF(const Vector2& v, float s) { return {s * v.Y, -s * v.X}; }
    static void CrossVFRef(const Vector2& v, float s, Vector2& out) { out = CrossVF(v, s); }
    static Vector2 CrossFV(float s, const Vector2& v) { return {-s * v.Y, s * v.X}; }
    static void CrossFVRef(float s, const Vector2& v, Vector2& out) { out = CrossFV(s, v); }
    // Normalises v in place (when the limited length is positive) and writes v * length into out.
    static void TruncateRef(Vector2& v, float maxLength, Vector2& out);
};

}  // namespace zk
