// The sequential-impulse contact solver of one step.
//
// The arithmetic of a contact lives once, in PreStepContact and SolveContact, and
// runs on anything shaped like a body. TArbiter's own PreStepImpulse and
// ApplyImpulse run it on the bodies themselves; the simulator's step runs it on
// compact copies (TContactSolver) so that the iterations walk dense arrays
// instead of chasing arbiters, geometries, bodies and contacts through the heap.
// The order of the operations is the same, so both give the same bits.
#pragma once

#include <algorithm>
#include <vector>

#include "physics/engine/arbiter.h"
#include "physics/engine/body.h"

namespace zk {

class TPhysicsSimulator;

// The part of a body the contact solver reads and writes, with the body's names.
// The eight values an iteration uses fill the first two 16-byte rows, so that
// four bodies go into and out of SSE lanes by loads, stores and transposes.
struct alignas(16) TSolverBody {
    Vector2 _linearVelocity;
    float _angularVelocity = 0.0f;
    Vector2 _linearVelocityBias;
    float _angularVelocityBias = 0.0f;
    float _inverseMass = 0.0f;
    float _inverseMomentOfInertia = 0.0f;
    Vector2 _position;

    void GetVelocityAtWorldOffset(const Vector2& r, Vector2& out) const {
        out.X = _linearVelocity.X - _angularVelocity * r.Y;
        out.Y = _linearVelocity.Y + _angularVelocity * r.X;
    }
    void GetVelocityBiasAtWorldOffset(const Vector2& r, Vector2& out) const {
        out.X = _linearVelocityBias.X - _angularVelocityBias * r.Y;
        out.Y = _linearVelocityBias.Y + _angularVelocityBias * r.X;
    }
    void ApplyImpulseAtWorldOffset(const Vector2& j, const Vector2& r) {
        _linearVelocity.X += j.X * _inverseMass;
        _linearVelocity.Y += j.Y * _inverseMass;
        _angularVelocity += _inverseMomentOfInertia * (r.X * j.Y - r.Y * j.X);
    }
    void ApplyBiasImpulseAtWorldOffset(const Vector2& j, const Vector2& r) {
        _linearVelocityBias.X += j.X * _inverseMass;
        _linearVelocityBias.Y += j.Y * _inverseMass;
        _angularVelocityBias += _inverseMomentOfInertia * (r.X * j.Y - r.Y * j.X);
    }
};

// Effective masses, bias and bounce of one contact, then the warm start with the
// impulses it carried over.
template <class Body>
[[gnu::always_inline]] inline void PreStepContact(TContact& c, Body& body1, Body& body2, float inverseDt,
                                                  float biasFactor, float allowedPenetration, float restitution) {
    const float m1 = body1._inverseMass, m2 = body2._inverseMass;
    const float i1 = body1._inverseMomentOfInertia, i2 = body2._inverseMomentOfInertia;
    const Vector2& n = c.Normal;
    const Vector2 r1 = Vector2::SubtractVectors(c.Position, body1._position);
    const Vector2 r2 = Vector2::SubtractVectors(c.Position, body2._position);
    const float rn1 = Vector2::Dot(r1, n), rn2 = Vector2::Dot(r2, n);
    const float kNormal = m1 + m2 + i1 * (Vector2::Dot(r1, r1) - rn1 * rn1) + i2 * (Vector2::Dot(r2, r2) - rn2 * rn2);
    c._massNormal = 1.0f / kNormal;
    const Vector2 t(n.Y, -n.X);
    const float rt1 = Vector2::Dot(r1, t), rt2 = Vector2::Dot(r2, t);
    const float kTangent = m1 + m2 + i1 * (Vector2::Dot(r1, r1) - rt1 * rt1) + i2 * (Vector2::Dot(r2, r2) - rt2 * rt2);
    c._massTangent = 1.0f / kTangent;
    // Only penetration beyond the allowed depth is corrected, a fraction of it per step.
    c._normalVelocityBias = -biasFactor * inverseDt * std::min(0.0f, allowedPenetration + c.Seperation);
    Vector2 v1, v2;
    body1.GetVelocityAtWorldOffset(r1, v1);
    body2.GetVelocityAtWorldOffset(r2, v2);
    const Vector2 dv = Vector2::SubtractVectors(v2, v1);
    c._bounceVelocity = Vector2::Dot(dv, n) * restitution;
    const Vector2 p(n.X * c._normalImpulse + t.X * c._tangentImpulse, n.Y * c._normalImpulse + t.Y * c._tangentImpulse);
    body2.ApplyImpulseAtWorldOffset(p, r2);
    body1.ApplyImpulseAtWorldOffset(Vector2(-p.X, -p.Y), r1);
    c._normalImpulseBias = 0.0f;
}

// One iteration on one contact: normal impulse (never pulling), bias impulse
// (separates without adding momentum), friction bounded by the normal impulse.
template <class Body>
[[gnu::always_inline]] inline void SolveContact(TContact& c, Body& body1, Body& body2, float friction) {
    const Vector2& n = c.Normal;
    c._r1 = Vector2::SubtractVectors(c.Position, body1._position);
    c._r2 = Vector2::SubtractVectors(c.Position, body2._position);
    const Vector2& r1 = c._r1;
    const Vector2& r2 = c._r2;
    Vector2 v1, v2;

    body1.GetVelocityAtWorldOffset(r1, v1);
    body2.GetVelocityAtWorldOffset(r2, v2);
    Vector2 dv = Vector2::SubtractVectors(v2, v1);
    const float vn = Vector2::Dot(dv, n);
    float dPn = -(vn + c._bounceVelocity) * c._massNormal;
    float old = c._normalImpulse;
    c._normalImpulse = std::max(old + dPn, 0.0f);
    dPn = c._normalImpulse - old;
    Vector2 impulse(n.X * dPn, n.Y * dPn);
    body2.ApplyImpulseAtWorldOffset(impulse, r2);
    body1.ApplyImpulseAtWorldOffset(Vector2(-impulse.X, -impulse.Y), r1);

    body1.GetVelocityBiasAtWorldOffset(r1, v1);
    body2.GetVelocityBiasAtWorldOffset(r2, v2);
    const Vector2 dvb = Vector2::SubtractVectors(v2, v1);
    const float vnb = Vector2::Dot(dvb, n);
    float dPb = (c._normalVelocityBias - vnb) * c._massNormal;
    old = c._normalImpulseBias;
    c._normalImpulseBias = std::max(old + dPb, 0.0f);
    dPb = c._normalImpulseBias - old;
    impulse = Vector2(n.X * dPb, n.Y * dPb);
    body2.ApplyBiasImpulseAtWorldOffset(impulse, r2);
    body1.ApplyBiasImpulseAtWorldOffset(Vector2(-impulse.X, -impulse.Y), r1);

    body1.GetVelocityAtWorldOffset(r1, v1);
    body2.GetVelocityAtWorldOffset(r2, v2);
    dv = Vector2::SubtractVectors(v2, v1);
    const float maxPt = friction * c._normalImpulse;
    const Vector2 t(n.Y, -n.X);
    const float vt = Vector2::Dot(dv, t);
    float dPt = -vt * c._massTangent;
    old = c._tangentImpulse;
    c._tangentImpulse = std::clamp(old + dPt, -maxPt, maxPt);
    dPt = c._tangentImpulse - old;
    impulse = Vector2(t.X * dPt, t.Y * dPt);
    body2.ApplyImpulseAtWorldOffset(impulse, r2);
    body1.ApplyImpulseAtWorldOffset(Vector2(-impulse.X, -impulse.Y), r1);
}

// Contact k of N pairs solved side by side, one vector lane each.
template <int N>
struct alignas(4 * N) TContactSolverLanes {
    // Left unset: the solver writes every lane of a row it fills.
    TContactSolverLanes() {}
    float nx[N], ny[N], r1x[N], r1y[N], r2x[N], r2y[N], separation[N];
    float bounce[N], massNormal[N], massTangent[N], velocityBias[N];
    float normalImpulse[N], tangentImpulse[N], normalImpulseBias[N];
    int active[N];  // all bits set in lanes whose pair has a contact k
};
using TContactSolverWide = TContactSolverLanes<4>;

// Solves a step's joints and contacts: joint pre-steps, contact pre-steps, then
// the iterations (joints, then contacts, in list order), as the simulator's step
// prescribes, on dense copies written back at the end.
//
// Sequential impulses are a long chain of dependent operations, but two pairs
// that share no body do not depend on each other. The pairs are therefore put
// in levels (one above the last level of either of their bodies), and within a
// level four pairs at a time are solved side by side in the four lanes of SSE
// registers (eight in AVX registers where the processor has them), contact by
// contact. Every body still sees its pairs in list order
// and each pair its contacts in order, and every lane does the scalar code's
// operations in the scalar code's order, so the result is bit for bit that of
// walking the list.
class TContactSolver {
public:
    TContactSolver();
    void Solve(TPhysicsSimulator& simulator, float inverseDt);
    // Eight lanes are used only where the processor runs AVX; off, four lanes at most.
    void UseEightLanes(bool on);
    bool UsesEightLanes() const { return _eightLanes; }

private:
    struct Pair {
        int body1, body2;
        int first, count;
        float friction, restitution;
    };
    // Four or eight pairs solved side by side; their contact rows lie in _wide or _wide8.
    struct Group {
        int lanes;
        int pairs[8];
        int body1[8], body2[8];  // the pairs' bodies
        int firstWide, wideCount;
        float friction[8], restitution[8];
    };

    int _Slot(TBody& body);
    static void _ReadBody(TSolverBody& s, const TBody& body);
    void _WriteBodies();
    void _ReadBodies();
    void _Schedule();
    void _PreStep(float inverseDt, float biasFactor, float allowedPenetration);
    void _Iterate();
    void _SolveOne(const Pair& pair);
    void _PreStepGroup(const Group& group, float inverseDt, float biasFactor, float allowedPenetration);
    // Groups of one level and one width, interleaved.
    static constexpr int kInterleave = 3;
    void _SolveGroups(const Group* const* groups, int count);
    void _FinishGroups(bool iterated);
    template <int N>
    void _FillRows(Group& group, std::vector<TContactSolverLanes<N>>& rows);
    template <int N>
    void _FinishRows(const Group& group, const std::vector<TContactSolverLanes<N>>& rows, bool iterated);

    std::vector<TSolverBody> _bodies;
    std::vector<TBody*> _bodySources;
    std::vector<TContact*> _contacts;  // the arbiters' contacts, pair by pair
    std::vector<Pair> _pairs;
    // The schedule: per level a run of steps, each a group (>= 0) or a single pair (-1 - index).
    std::vector<int> _bodyLevel, _pairLevel, _levelStart, _cursor, _order, _steps, _stepStart;
    std::vector<int> _levelPairs;  // the pairs of one level that go into lanes
    std::vector<Group> _groups;
    std::vector<TContactSolverWide> _wide;
    std::vector<TContactSolverLanes<8>> _wide8;
    bool _eightLanes = false;  // the processor runs AVX
    unsigned _stamp = 0;
};

}  // namespace zk
