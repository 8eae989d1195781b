// Plane-geometry helpers beside the rigid-body engine, in pixels: points and
// segments for zig-zag bolts, and the `vector` record with rectangle and
// nearest-point tests for the shot code.
#pragma once

#include <memory>

namespace zk {

class TPoint {
public:
    float x = 0.0f;
    float y = 0.0f;

    static TPoint getInstance(float x, float y) { return {x, y}; }

    // Each operation makes a new point and leaves the receiver as it is.
    TPoint add(const TPoint& p) const { return {x + p.x, y + p.y}; }
    TPoint sub(const TPoint& p) const { return {x - p.x, y - p.y}; }
    TPoint mult(float f) const { return {x * f, y * f}; }
    float length() const;
    // A zero point gives non-numbers.
    TPoint normalize() const { return mult(1.0f / length()); }
    TPoint normal() const { return {y, -x}; }
    float dot(const TPoint& p) const { return x * p.x + y * p.y; }
};

// A piece of a chain of segments. It holds its end points themselves (shared
// with the neighbouring segments), owns the segment after it and only refers to
// the one before it, so a chain frees itself.
class TSegment {
public:
    std::shared_ptr<TPoint> startpoint;
    std::shared_ptr<TPoint> endpoint;
    int angle = 0;  // direction from start to end in whole degrees, truncated
    std::weak_ptr<TSegment> lastSegment;
    std::shared_ptr<TSegment> nextSegment;

    static std::shared_ptr<TSegment> getInstance(std::shared_ptr<TPoint> start, std::shared_ptr<TPoint> end);
    TPoint getMidPoint() const;
};

class TDistance {
public:
    static double quad(double d) { return d * d; }
    static double pointToPoint(double x1, double y1, double x2, double y2);
};

class vector {
public:
    float x = 0.0f;
    float y = 0.0f;
};

class TMath {
public:
    // Edges included.
    static bool pointInRect(float px, float py, float rx, float ry, float w, float h) {
        return rx <= px && px <= rx + w && ry <= py && py <= ry + h;
    }
    static float dist(float x1, float y1, float x2, float y2);
    // The point of segment a-b nearest to p: a or b themselves when p projects
    // beyond an end; otherwise a is moved to the answer and returned.
    static vector& ClosestPointOnLine(const vector& p, vector& a, vector& b);
};

}  // namespace zk
