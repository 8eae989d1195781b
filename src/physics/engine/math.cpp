/*
 * Does the engine's arithmetic: sines and cosines from its own polynomials, 4 x 4 matrices, float
 * formatting, and tests between points, segments, polygons and circles. An angle goes through
 * RotationSinCos into DetSinCos and comes back as the entries of a rotation matrix, while
 * BounceAngle calls DetSinCos directly. Matrices keep their translation in the fourth row, and
 * both inversion entry points end in the same cofactor code. Apart from the constants at the top
 * there is no shared state, so the functions can be called in any order once these are
 * initialised.
 */
#include "physics/engine/math.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "physics/engine/vertices.h"

namespace zk {

const Vector2 Vector2::_zero{0.0f, 0.0f};
const Vector2 Vector2::_one{1.0f, 1.0f};
const Vector2 Vector2::_unitX{1.0f, 0.0f};
const Vector2 Vector2::_unitY{0.0f, 1.0f};

// Joints copy this as the starting value of their matrix fields. The order of initialisation
// between source files is not fixed by the language, so a global object in another file should not
// count on it being ready.
const TMatrix TMatrix::_identity = TMatrix::Create(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);

// Rejects NaN and both infinities with an exception whose message starts with what, so pass the
// name of the quantity being checked.
void RequireFinite(float value, const char* what) {
    if (!std::isfinite(value)) throw PhysicsError(std::string(what) + " is not a finite number");
}

// to_chars without a format writes the shortest text that reads back as the same float, whatever
// the locale: 0.1f becomes "0.1". That text is far shorter than 64 characters, so the error code
// is not examined, and being ASCII it widens to UTF-16 character by character.
std::u16string FloatText(float value) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::u16string(buf, res.ptr);
}

// Reduces x to a small remainder r, evaluates one polynomial each for sine and cosine of r, then
// swaps and negates them by quadrant. It avoids the library's sin and cos, whose last bits differ
// between platforms. Compiler options that fuse or reorder floating-point operations would undo
// that.
void DetSinCos(double x, double& sine, double& cosine) {
    if (!std::isfinite(x)) {
        sine = cosine = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    // Huge angles first lose whole turns exactly, so the reduction below stays exact.
    if (std::fabs(x) > 1.0e6) x = std::fmod(x, 6.283185307179586);
    // Reduce to |r| <= pi/4 around the nearest multiple k of pi/2 (pi/2 split in two parts).
    const double invPio2 = 6.36619772367581382433e-01;
    // The high part has enough trailing zero bits that k * pio2Hi is exact for the k left after
    // the limit of 1.0e6 above. Raising that limit would cost the reduction its accuracy.
    const double pio2Hi = 1.57079632673412561417e+00;
    const double pio2Lo = 6.07710050650619224932e-11;
    // Adding 0.5 before floor rounds to the nearest multiple, for negative x too. For x = 2 the
    // product is about 1.273, so k is 1 and r becomes about 2 - 1.5708 = 0.4292.
    double k = std::floor(x * invPio2 + 0.5);
    double r = (x - k * pio2Hi) - k * pio2Lo;
    double z = r * r;
    double s = r + (r * z) * (-1.66666666666666324348e-01 +
                              z * (8.33333333332248946124e-03 +
                                   z * (-1.98412698298579493134e-04 +
                                        z * (2.75573137070700676789e-06 +
                                             z * (-2.50507602534068634195e-08 + z * 1.58969099521155010221e-10)))));
    double cr = z * (4.16666666666666019037e-02 +
                     z * (-1.38888888888741095749e-03 +
                          z * (2.48015872894767294178e-05 +
                               z * (-2.75573143513906633035e-07 +
                                    z * (2.08757232129817482790e-09 + z * -1.13596475577881948265e-11)))));
    // The small terms are combined first and taken from 1 last, which keeps more of their low bits
    // than subtracting them one by one.
    double c = 1.0 - (0.5 * z - z * cr);
    // The mask also works for negative k: -1 & 3 is 3, so x = -pi/2 takes the default branch and
    // gives a sine of -1. For x = 2 the quadrant is 1, giving a sine of about 0.909 and a cosine
    // of about -0.416.
    long long quadrant = static_cast<long long>(k) & 3;
    switch (quadrant) {
        case 0:
            sine = s;
            cosine = c;
            break;
        case 1:
            sine = c;
            cosine = -s;
            break;
        case 2:
            sine = -s;
            cosine = -c;
            break;
        default:
            sine = -c;
            cosine = s;
            break;
    }
}

// Takes radians, but passes through degrees rounded to float. The float nearest pi/2 lands on
// exactly 90 this way, so the cosine comes out far closer to zero than that float itself would
// give. Dropping the detour changes the bits of the rotations.
void RotationSinCos(float angle, float& sine, float& cosine) {
    float degrees = angle * 57.29578f;
    double s, c;
    DetSinCos(static_cast<double>(degrees) * (3.141592653589793 / 180.0), s, c);
    sine = static_cast<float>(s);
    cosine = static_cast<float>(c);
}

// ---------------------------------------------------------------- Vector2

// "{X: 0.6 Y: 0.8}". Descriptions of this text differ on the blanks after the colons;
// it is only ever read by people and the engine's tests, so either is safe.
std::u16string Vector2::ToString() const { return u"{X: " + FloatText(X) + u" Y: " + FloatText(Y) + u"}"; }

// The direction from b to a in degrees, not radians, from -180 to 180. For a = (1, 2) and b = (0,
// 1) the difference is (1, 1) and the result 45; equal points give 0.
float Vector2::ATan2(const Vector2& a, const Vector2& b) {
    return static_cast<float>(std::atan2(static_cast<double>(a.Y - b.Y), static_cast<double>(a.X - b.X)) * 180.0 /
                              3.141592653589793);
}

// ---------------------------------------------------------------- TMatrix

TMatrix TMatrix::Create(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24,
                        float m31, float m32, float m33, float m34, float m41, float m42, float m43, float m44) {
    TMatrix m;
    m.M11 = m11, m.M12 = m12, m.M13 = m13, m.M14 = m14;
    m.M21 = m21, m.M22 = m22, m.M23 = m23, m.M24 = m24;
    m.M31 = m31, m.M32 = m32, m.M33 = m33, m.M34 = m34;
    m.M41 = m41, m.M42 = m42, m.M43 = m43, m.M44 = m44;
    return m;
}

void TMatrix::CreateTranslation(float x, float y, float z, TMatrix& out) {
    out = _identity;
    out.M41 = x;
    out.M42 = y;
    out.M43 = z;
}

TMatrix TMatrix::CreateRotationZ(float angle) {
    TMatrix m;
    return CreateRotationZRef(angle, m);
}

// Relies on TMatrix() clearing the entries that are not set here. With a point as a row vector,
// (1, 0) turns into (c, s).
TMatrix& TMatrix::CreateRotationZRef(float angle, TMatrix& out) {
    float s, c;
    RotationSinCos(angle, s, c);
    out = TMatrix();
    out.M11 = c;
    out.M12 = s;
    out.M21 = -s;
    out.M22 = c;
    out.M33 = 1.0f;
    out.M44 = 1.0f;
    return out;
}

// Both operands are copied before out is written, so out may be the same object as a or b. With
// row vectors the product applies a first and then b.
void TMatrix::Multiply(const TMatrix& a, const TMatrix& b, TMatrix& out) {
    const float A[4][4] = {{a.M11, a.M12, a.M13, a.M14},
                           {a.M21, a.M22, a.M23, a.M24},
                           {a.M31, a.M32, a.M33, a.M34},
                           {a.M41, a.M42, a.M43, a.M44}};
    const float B[4][4] = {{b.M11, b.M12, b.M13, b.M14},
                           {b.M21, b.M22, b.M23, b.M24},
                           {b.M31, b.M32, b.M33, b.M34},
                           {b.M41, b.M42, b.M43, b.M44}};
    float R[4][4];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            R[i][j] = A[i][0] * B[0][j] + A[i][1] * B[1][j] + A[i][2] * B[2][j] + A[i][3] * B[3][j];
    out = Create(R[0][0], R[0][1], R[0][2], R[0][3], R[1][0], R[1][1], R[1][2], R[1][3], R[2][0], R[2][1], R[2][2],
                 R[2][3], R[3][0], R[3][1], R[3][2], R[3][3]);
}

void TMatrix::AddRef(const TMatrix& a, const TMatrix& b, TMatrix& out) {
    out = Create(a.M11 + b.M11, a.M12 + b.M12, a.M13 + b.M13, a.M14 + b.M14, a.M21 + b.M21, a.M22 + b.M22,
                 a.M23 + b.M23, a.M24 + b.M24, a.M31 + b.M31, a.M32 + b.M32, a.M33 + b.M33, a.M34 + b.M34,
                 a.M41 + b.M41, a.M42 + b.M42, a.M43 + b.M43, a.M44 + b.M44);
}

// Create has read the whole source before dst is assigned, so a matrix can be transposed onto
// itself.
void TMatrix::Transpose(const TMatrix& s, TMatrix& dst) {
    dst = Create(s.M11, s.M21, s.M31, s.M41, s.M12, s.M22, s.M32, s.M42, s.M13, s.M23, s.M33, s.M43, s.M14, s.M24,
                 s.M34, s.M44);
}

// A matrix without an inverse is not reported: the division by a zero determinant yields infinite
// or NaN entries, so callers that can meet one have to check.
TMatrix TMatrix::Invert(const TMatrix& m) {
    TMatrix out;
    InvertRef(m, out);
    return out;
}

namespace {

// The inverse by cofactors. Inlined where some entries are known constants, the
// compiler drops only what IEEE arithmetic makes exact (x * 1, x - +0, +0 * +0),
// so every use gives the bits of the general case.
[[gnu::always_inline]] inline void InvertEntries(float a11, float a12, float a13, float a14, float a21, float a22,
                                                 float a23, float a24, float a31, float a32, float a33, float a34,
                                                 float a41, float a42, float a43, float a44, TMatrix& out) {
    // 2x2 minors of rows 3 and 4.
    const float s3344 = a33 * a44 - a34 * a43;
    // The digits in a minor's name are the indices of its first product: s3244 starts with a32 *
    // a44. These six serve the first two columns of the result.
    const float s3244 = a32 * a44 - a34 * a42;
    const float s3243 = a32 * a43 - a33 * a42;
    const float s3144 = a31 * a44 - a34 * a41;
    const float s3143 = a31 * a43 - a33 * a41;
    const float s3142 = a31 * a42 - a32 * a41;

    // The signed cofactors of row 1 give the determinant by expansion along that row. They are
    // then stored as the first column, since the inverse is the transposed cofactor matrix divided
    // by the determinant.
    const float c11 = a22 * s3344 - a23 * s3244 + a24 * s3243;
    const float c12 = -(a21 * s3344 - a23 * s3144 + a24 * s3143);
    const float c13 = a21 * s3244 - a22 * s3144 + a24 * s3142;
    const float c14 = -(a21 * s3243 - a22 * s3143 + a23 * s3142);
    const float inv = 1.0f / (a11 * c11 + a12 * c12 + a13 * c13 + a14 * c14);

    TMatrix r;
    r.M11 = c11 * inv;
    r.M21 = c12 * inv;
    r.M31 = c13 * inv;
    r.M41 = c14 * inv;
    r.M12 = -(a12 * s3344 - a13 * s3244 + a14 * s3243) * inv;
    r.M22 = (a11 * s3344 - a13 * s3144 + a14 * s3143) * inv;
    r.M32 = -(a11 * s3244 - a12 * s3144 + a14 * s3142) * inv;
    r.M42 = (a11 * s3243 - a12 * s3143 + a13 * s3142) * inv;

    // 2x2 minors of rows 2 and 4.
    const float t2344 = a23 * a44 - a24 * a43;
    const float t2244 = a22 * a44 - a24 * a42;
    const float t2243 = a22 * a43 - a23 * a42;
    const float t2144 = a21 * a44 - a24 * a41;
    const float t2143 = a21 * a43 - a23 * a41;
    const float t2142 = a21 * a42 - a22 * a41;
    r.M13 = (a12 * t2344 - a13 * t2244 + a14 * t2243) * inv;
    r.M23 = -(a11 * t2344 - a13 * t2144 + a14 * t2143) * inv;
    r.M33 = (a11 * t2244 - a12 * t2144 + a14 * t2142) * inv;
    r.M43 = -(a11 * t2243 - a12 * t2143 + a13 * t2142) * inv;

    // 2x2 minors of rows 2 and 3.
    const float u2334 = a23 * a34 - a24 * a33;
    const float u2234 = a22 * a34 - a24 * a32;
    const float u2233 = a22 * a33 - a23 * a32;
    const float u2134 = a21 * a34 - a24 * a31;
    const float u2133 = a21 * a33 - a23 * a31;
    const float u2132 = a21 * a32 - a22 * a31;
    r.M14 = -(a12 * u2334 - a13 * u2234 + a14 * u2233) * inv;
    r.M24 = (a11 * u2334 - a13 * u2134 + a14 * u2133) * inv;
    r.M34 = -(a11 * u2234 - a12 * u2134 + a14 * u2132) * inv;
    r.M44 = (a11 * u2233 - a12 * u2133 + a13 * u2132) * inv;
    out = r;
}

// A rotation about z with a translation: the entries a turn and a shift leave at +0 and 1.
bool IsPlaneMotion(const TMatrix& m) {
    // Compares bits instead of values because -0.0 == 0.0 holds, yet a negative zero could change
    // the sign of a zero in the result. ORing the patterns gives 0 just when each entry is +0.
    auto bits = [](float v) { return std::bit_cast<uint32_t>(v); };
    return (bits(m.M13) | bits(m.M14) | bits(m.M23) | bits(m.M24) | bits(m.M31) | bits(m.M32) | bits(m.M34) |
            bits(m.M43)) == 0 &&
           bits(m.M33) == bits(1.0f) && bits(m.M44) == bits(1.0f);
}

}  // namespace

void TMatrix::InvertRef(const TMatrix& m, TMatrix& out) {
    if (IsPlaneMotion(m)) {
        // The literals repeat what IsPlaneMotion has established, which lets the compiler drop
        // most of the products. They must stay in step with the entries tested there.
        InvertEntries(m.M11, m.M12, 0.0f, 0.0f, m.M21, m.M22, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, m.M41, m.M42, 0.0f,
                      1.0f, out);
        return;
    }
    InvertRefGeneral(m, out);
}

void TMatrix::InvertRefGeneral(const TMatrix& m, TMatrix& out) {
    InvertEntries(m.M11, m.M12, m.M13, m.M14, m.M21, m.M22, m.M23, m.M24, m.M31, m.M32, m.M33, m.M34, m.M41, m.M42,
                  m.M43, m.M44, out);
}

std::u16string TMatrix::ToString() const {
    const float rows[4][4] = {{M11, M12, M13, M14}, {M21, M22, M23, M24}, {M31, M32, M33, M34}, {M41, M42, M43, M44}};
    std::u16string text;
    for (const auto& row : rows) {
        text += u"| ";
        for (int i = 0; i < 4; ++i) {
            if (i > 0) text += u" ";
            text += FloatText(row[i]);
        }
        text += u" |\n";
    }
    text += u"\n";
    return text;
}

// ---------------------------------------------------------------- MathHelper

float MathHelper::Clamp(float value, float min, float max) {
    // The lower bound is applied last and so wins when the bounds are reversed: Clamp(5, 10, 3)
    // gives 10. A NaN value fails both comparisons and comes out as min.
    float v = value > max ? max : value;
    return min < v ? v : min;
}

// Numbers run around the point so that neighbouring quadrants differ by 1, or by 3 between 4 and
// 1; PointInPoly counts on this. Coordinates equal to the axis go to the larger side.
int MathHelper::GetQuad(float axisX, float axisY, float vertX, float vertY) {
    if (vertX < axisX) return vertY < axisY ? 1 : 4;
    return vertY < axisY ? 2 : 3;
}

bool MathHelper::PointInPoly(float x, float y, const TVertices& vertices) {
    const auto& v = vertices._vecArray;
    if (v.size() < 3) return false;
    // Starting from the last vertex includes the closing edge. For the square (0,0), (2,0), (2,2),
    // (0,2) and the point (1,1) the quadrants run 4, 1, 2, 3, 4, which sums to 4: inside.
    Vector2 p = v.back();
    int q = GetQuad(x, y, p.X, p.Y);
    int total = 0;
    for (const Vector2& c : v) {
        int nq = GetQuad(x, y, c.X, c.Y);
        int d = nq - q;
        if (d == 2 || d == -2) {
            // The edge passes diagonally across the point: which side decides the sign.
            if (c.X - (p.X - c.X) * (c.Y - y) / (p.Y - c.Y) < x) d = -d;
        }
        // A difference of 3 is the step between quadrants 4 and 1, really one step the other way
        // round.
        if (d == 3) d = -1;
        if (d == -3) d = 1;
        total += d;
        p = c;
        q = nq;
    }
    return total == 4 || total == -4;
}

std::optional<Vector2> MathHelper::LineIntersect(const Vector2& p1, const Vector2& p2, const Vector2& p3,
                                                 const Vector2& p4) {
    // Cross product of the two directions, so it shrinks with the segments' lengths as well as
    // with their angle. For (0,0)-(2,2) and (0,2)-(2,0) it is -8, ua and ub are both 0.5, and the
    // result is (1, 1).
    float den = (p4.Y - p3.Y) * (p2.X - p1.X) - (p4.X - p3.X) * (p2.Y - p1.Y);
    if (!(std::fabs(den) >= 0.01f)) return std::nullopt;  // (nearly) parallel
    float ua = ((p4.X - p3.X) * (p1.Y - p3.Y) - (p4.Y - p3.Y) * (p1.X - p3.X)) / den;
    // Both ends of the segment count as hits. The negated form also turns a NaN into no
    // intersection.
    if (!(ua >= 0.0f && ua <= 1.0f)) return std::nullopt;
    float ub = ((p2.X - p1.X) * (p1.Y - p3.Y) - (p2.Y - p1.Y) * (p1.X - p3.X)) / den;
    if (!(ub >= 0.0f && ub <= 1.0f)) return std::nullopt;
    return Vector2(p1.X + ua * (p2.X - p1.X), p1.Y + ua * (p2.Y - p1.Y));
}

int MathHelper::LineToCircle(float x1, float y1, float x2, float y2, float cx, float cy, float radius) {
    float dx = x2 - x1, dy = y2 - y1;
    float len2 = dx * dx + dy * dy;
    float nx = x1, ny = y1;  // a segment of zero length is its start point
    if (len2 > 0.0f) {
        // Position of the circle's centre projected onto the segment, 0 at the start and 1 at the
        // end. A negative t keeps the start point set above.
        float t = ((cx - x1) * dx + (cy - y1) * dy) / len2;
        if (t > 1.0f) {
            nx = x2;
            ny = y2;
        } else if (t >= 0.0f) {
            nx = x1 + t * dx;
            ny = y1 + t * dy;
        }
    }
    float ex = cx - nx, ey = cy - ny;
    // Touching is not enough: the segment (0,0)-(10,0) and a circle at (4,3) with radius 3 give 0,
    // while radius 3.5 gives 1.
    return radius > std::sqrt(ex * ex + ey * ey) ? 1 : 0;
}

float MathHelper::PointToPointDist(float x1, float y1, float x2, float y2) {
    float dx = x1 - x2, dy = y1 - y2;
    return std::sqrt(dx * dx + dy * dy);
}

int MathHelper::CircleToPoly(const std::vector<float>& points, float cx, float cy, float radius) {
    size_t n = points.size();
    // Coordinates come as x, y pairs, so three points need six numbers. Only edges are tested, and
    // a circle lying wholly inside the polygon without reaching one gives 0.
    if (n < 6 || n % 2 != 0) return 0;
    float px = points[n - 2], py = points[n - 1];
    for (size_t i = 0; i < n; i += 2) {
        float x = points[i], y = points[i + 1];
        if (LineToCircle(px, py, x, y, cx, cy, radius)) return 1;
        px = x;
        py = y;
    }
    return 0;
}

Vector2 MathHelper::BounceAngle(float vx, float vy, float wallAngle) {
    double s, c;
    // wallAngle is in degrees, and adding 90 gives the wall's normal. For a wall at 0 the normal
    // is (0, 1), d is -4 for a velocity of (3, -4), and the result is (3, 4).
    DetSinCos((static_cast<double>(wallAngle) + 90.0) * (3.141592653589793 / 180.0), s, c);
    Vector2 n(static_cast<float>(c), static_cast<float>(s));
    float d = vx * n.X + vy * n.Y;
    return {vx - 2.0f * d * n.X, vy - 2.0f * d * n.Y};
}

// ---------------------------------------------------------------- Calculator

void Calculator::TruncateRef(Vector2& v, float maxLength, Vector2& out) {
    float length = v.Length();
    float l = maxLength < length ? maxLength : length;
    // Normalises the caller's v in place, so v is a unit vector afterwards. With v = (3, 4) and a
    // maximum of 2.5, l is 2.5, v becomes (0.6, 0.8) and out (1.5, 2). The test keeps a zero
    // vector from being divided by its length.
    if (l > 0.0f) v.Normalize();
    out = Vector2::ScaleVector(v, l);
}

}  // namespace zk
