/*
 * Works out lengths, directions, midpoints and the nearest point on a segment from the arguments
 * alone, with nothing kept between calls.
 */
#include "physics/engine/plane.h"

#include <cmath>

namespace zk {

float TPoint::length() const { return std::sqrt(x * x + y * y); }

std::shared_ptr<TSegment> TSegment::getInstance(std::shared_ptr<TPoint> start, std::shared_ptr<TPoint> end) {
    auto s = std::make_shared<TSegment>();
    double degrees = std::atan2(static_cast<double>(end->y - start->y), static_cast<double>(end->x - start->x)) *
                     180.0 / 3.141592653589793;
    // With the end 1 right of and 2 above the start in y, 63.43 degrees is stored as 63; the
    // mirrored -63.43 becomes -63.
    s->angle = static_cast<int>(degrees);  // toward zero
    s->startpoint = std::move(start);
    s->endpoint = std::move(end);
    return s;
}

TPoint TSegment::getMidPoint() const {
    return {(startpoint->x + endpoint->x) / 2.0f, (startpoint->y + endpoint->y) / 2.0f};
}

double TDistance::pointToPoint(double x1, double y1, double x2, double y2) {
    return std::sqrt(quad(x1 - x2) + quad(y1 - y2));
}

float TMath::dist(float x1, float y1, float x2, float y2) {
    float dx = x1 - x2, dy = y1 - y2;
    return std::sqrt(dx * dx + dy * dy);
}

vector& TMath::ClosestPointOnLine(const vector& p, vector& a, vector& b) {
    const float ex = b.x - a.x, ey = b.y - a.y;
    const float length = std::sqrt(ex * ex + ey * ey);
    // A segment of zero length is its start point (no direction to divide by).
    if (!(length > 0.0f)) return a;
    const float ux = ex / length, uy = ey / length;
    // Signed distance from a to the foot of p along the segment. For a (0,0), b (10,0) and p (4,3)
    // it is 4, so a becomes (4,0).
    const float f = ux * (p.x - a.x) + uy * (p.y - a.y);
    if (f <= 0.0f) return a;
    // f is positive here, so comparing squares gives the same order as comparing lengths.
    if (f * f >= ex * ex + ey * ey) return b;
    a.x = a.x + ux * f;
    a.y = a.y + uy * f;
    return a;
}

}  // namespace zk
