#include "physics/engine/contact_solver.h"

#include <cstddef>

#include "physics/engine/simulator.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define ZK_WIDE_SOLVER 1
#endif

namespace zk {

namespace {

// Shared by every solver, so that a body met by two simulators never mistakes
// another solver's slot for its own.
unsigned g_lastStamp = 0;

}  // namespace

int TContactSolver::_Slot(TBody& body) {
    if (body._solverStamp != _stamp) {
        body._solverStamp = _stamp;
        body._solverIndex = static_cast<int>(_bodies.size());
        TSolverBody s;
        s._position = body._position;
        s._inverseMass = body._inverseMass;
        s._inverseMomentOfInertia = body._inverseMomentOfInertia;
        _ReadBody(s, body);
        _bodies.push_back(s);
        _bodySources.push_back(&body);
    }
    return body._solverIndex;
}

void TContactSolver::_ReadBody(TSolverBody& s, const TBody& body) {
    s._linearVelocity = body._linearVelocity;
    s._angularVelocity = body._angularVelocity;
    s._linearVelocityBias = body._linearVelocityBias;
    s._angularVelocityBias = body._angularVelocityBias;
}

void TContactSolver::_WriteBodies() {
    for (size_t i = 0; i < _bodies.size(); ++i) {
        TBody& body = *_bodySources[i];
        const TSolverBody& s = _bodies[i];
        body._linearVelocity = s._linearVelocity;
        body._angularVelocity = s._angularVelocity;
        body._linearVelocityBias = s._linearVelocityBias;
        body._angularVelocityBias = s._angularVelocityBias;
    }
}

void TContactSolver::_ReadBodies() {
    for (size_t i = 0; i < _bodies.size(); ++i) _ReadBody(_bodies[i], *_bodySources[i]);
}

void TContactSolver::Solve(TPhysicsSimulator& sim, float inverseDt) {
    for (const auto& joint : sim._jointList) joint->PreStep(inverseDt);

    if (++g_lastStamp == 0) ++g_lastStamp;
    _stamp = g_lastStamp;
    _bodies.clear();
    _bodySources.clear();
    _contacts.clear();
    _pairs.clear();

    // Dense copies, in arbiter order. Nothing has pushed a body when it is copied.
    for (const auto& ap : sim._arbiterList) {
        TArbiter& arbiter = *ap;
        const TGeom& a = *arbiter.geometryA;
        const TGeom& b = *arbiter.geometryB;
        if (!a._collisionResponseEnabled || !b._collisionResponseEnabled) continue;
        Pair pair;
        pair.body1 = _Slot(*a._body);
        pair.body2 = _Slot(*b._body);
        pair.first = static_cast<int>(_contacts.size());
        pair.count = arbiter._contactlist.Count();
        pair.friction = arbiter._frictionCoefficientCombined;
        pair.restitution = (a._restitutionCoefficient + b._restitutionCoefficient) / 2.0f;
        for (TContact& c : arbiter._contactlist) _contacts.push_back(&c);
        _pairs.push_back(pair);
    }

    _Schedule();
    _PreStep(inverseDt, sim._biasFactor, sim._allowedPenetration);
    const bool joints = !sim._jointList.IsEmpty();
    for (int i = 0; i < sim._iterations; ++i) {
        if (joints) {
            // Joints work on the bodies themselves.
            _WriteBodies();
            for (const auto& joint : sim._jointList) joint->Update();
            _ReadBodies();
        }
        _Iterate();
    }
    _FinishGroups(sim._iterations > 0);

    _WriteBodies();
}

void TContactSolver::_Schedule() {
    // Levels: one above the last level of either body.
    _bodyLevel.assign(_bodies.size(), 0);
    _pairLevel.resize(_pairs.size());
    int levels = 0;
    for (size_t p = 0; p < _pairs.size(); ++p) {
        int& l1 = _bodyLevel[static_cast<size_t>(_pairs[p].body1)];
        int& l2 = _bodyLevel[static_cast<size_t>(_pairs[p].body2)];
        const int level = std::max(l1, l2) + 1;
        l1 = l2 = level;
        _pairLevel[p] = level;
        levels = std::max(levels, level);
    }
    // Pairs by level (a counting sort), and within a level by falling contact count,
    // so that the four pairs of a group have about as many contacts each.
    int most = 0;
    for (const Pair& pair : _pairs) most = std::max(most, pair.count);
    const size_t keys = (static_cast<size_t>(levels) + 1) * static_cast<size_t>(most + 1);
    _cursor.assign(keys + 1, 0);
    auto key = [&](size_t p) {
        return static_cast<size_t>(_pairLevel[p]) * static_cast<size_t>(most + 1) +
               static_cast<size_t>(most - _pairs[p].count);
    };
    for (size_t p = 0; p < _pairs.size(); ++p) ++_cursor[key(p) + 1];
    for (size_t k = 1; k < _cursor.size(); ++k) _cursor[k] += _cursor[k - 1];
    _levelStart.assign(static_cast<size_t>(levels) + 2, 0);
    for (size_t l = 0; l < _levelStart.size(); ++l)
        _levelStart[l] = _cursor[std::min(keys, l * static_cast<size_t>(most + 1))];
    _order.resize(_pairs.size());
    for (size_t p = 0; p < _pairs.size(); ++p) _order[static_cast<size_t>(_cursor[key(p)]++)] = static_cast<int>(p);

    // Steps: groups of four pairs of two distinct bodies each, the rest one by one.
    _steps.clear();
    _stepStart.assign(1, 0);
    _groups.clear();
    _wide.clear();
    for (size_t l = 1; l + 1 < _levelStart.size(); ++l) {
        int lane = 0;
        Group group{};
        for (int i = _levelStart[l]; i < _levelStart[l + 1]; ++i) {
            const int p = _order[static_cast<size_t>(i)];
            const Pair& pair = _pairs[static_cast<size_t>(p)];
#ifdef ZK_WIDE_SOLVER
            if (pair.body1 != pair.body2) {
                group.pairs[lane++] = p;
                if (lane == 4) {
                    _steps.push_back(static_cast<int>(_groups.size()));
                    _groups.push_back(group);
                    lane = 0;
                }
                continue;
            }
#endif
            _steps.push_back(-1 - p);
        }
        for (int k = 0; k < lane; ++k) _steps.push_back(-1 - group.pairs[k]);
        _stepStart.push_back(static_cast<int>(_steps.size()));
    }

    // The lanes' contacts, with r1 and r2 computed as the scalar code does.
    for (Group& g : _groups) {
        g.firstWide = static_cast<int>(_wide.size());
        int most = 0;
        for (int lane = 0; lane < 4; ++lane) most = std::max(most, _pairs[static_cast<size_t>(g.pairs[lane])].count);
        g.wideCount = most;
        for (int k = 0; k < most; ++k) {
            TContactSolverWide w{};
            for (int lane = 0; lane < 4; ++lane) {
                const Pair& pair = _pairs[static_cast<size_t>(g.pairs[lane])];
                g.friction[lane] = pair.friction;
                g.restitution[lane] = pair.restitution;
                if (k >= pair.count) continue;  // an idle lane: zeros, its results are dropped
                const TContact& c = *_contacts[static_cast<size_t>(pair.first + k)];
                const Vector2 r1 =
                    Vector2::SubtractVectors(c.Position, _bodies[static_cast<size_t>(pair.body1)]._position);
                const Vector2 r2 =
                    Vector2::SubtractVectors(c.Position, _bodies[static_cast<size_t>(pair.body2)]._position);
                w.nx[lane] = c.Normal.X;
                w.ny[lane] = c.Normal.Y;
                w.r1x[lane] = r1.X;
                w.r1y[lane] = r1.Y;
                w.r2x[lane] = r2.X;
                w.r2y[lane] = r2.Y;
                w.separation[lane] = c.Seperation;
                w.normalImpulse[lane] = c._normalImpulse;
                w.tangentImpulse[lane] = c._tangentImpulse;
                w.normalImpulseBias[lane] = c._normalImpulseBias;
                w.active[lane] = -1;
            }
            _wide.push_back(w);
        }
    }
}

void TContactSolver::_PreStep(float inverseDt, float biasFactor, float allowedPenetration) {
    for (size_t l = 0; l + 1 < _stepStart.size(); ++l) {
        for (int i = _stepStart[l]; i < _stepStart[l + 1]; ++i) {
            const int step = _steps[static_cast<size_t>(i)];
            if (step >= 0) {
                _PreStepGroup(_groups[static_cast<size_t>(step)], inverseDt, biasFactor, allowedPenetration);
                continue;
            }
            const Pair& pair = _pairs[static_cast<size_t>(-1 - step)];
            TSolverBody& body1 = _bodies[static_cast<size_t>(pair.body1)];
            TSolverBody& body2 = _bodies[static_cast<size_t>(pair.body2)];
            TContact* const* c = &_contacts[static_cast<size_t>(pair.first)];
            for (int k = 0; k < pair.count; ++k)
                PreStepContact(*c[k], body1, body2, inverseDt, biasFactor, allowedPenetration, pair.restitution);
        }
    }
}

void TContactSolver::_Iterate() {
    for (size_t l = 0; l + 1 < _stepStart.size(); ++l) {
        const int end = _stepStart[l + 1];
        for (int i = _stepStart[l]; i < end; ++i) {
            const int step = _steps[static_cast<size_t>(i)];
            if (step < 0) {
                _SolveOne(_pairs[static_cast<size_t>(-1 - step)]);
                continue;
            }
            const int next = i + 1 < end ? _steps[static_cast<size_t>(i + 1)] : -1;
            if (next >= 0) ++i;
            _SolveGroups(_groups[static_cast<size_t>(step)], next >= 0 ? &_groups[static_cast<size_t>(next)] : nullptr);
        }
    }
}

void TContactSolver::_SolveOne(const Pair& pair) {
    TSolverBody& body1 = _bodies[static_cast<size_t>(pair.body1)];
    TSolverBody& body2 = _bodies[static_cast<size_t>(pair.body2)];
    TContact* const* c = &_contacts[static_cast<size_t>(pair.first)];
    for (int k = 0; k < pair.count; ++k) SolveContact(*c[k], body1, body2, pair.friction);
}

#ifdef ZK_WIDE_SOLVER

namespace {

// Four bodies, one per lane, with the fields SolveContact uses.
struct WideBody {
    __m128 vx, vy, w, bvx, bvy, bw, im, ii;
};

static_assert(offsetof(TSolverBody, _linearVelocity) == 0 && offsetof(TSolverBody, _angularVelocity) == 8 &&
                  offsetof(TSolverBody, _linearVelocityBias) == 12 && offsetof(TSolverBody, _angularVelocityBias) == 20 &&
                  offsetof(TSolverBody, _inverseMass) == 24 && offsetof(TSolverBody, _inverseMomentOfInertia) == 28,
              "the solver's wide loads read a body as two rows of four values");

// Rows (vx vy w bvx) and (bvy bw im ii) of four bodies, transposed into lanes.
WideBody LoadBodies(const std::vector<TSolverBody>& bodies, const int (&index)[4]) {
    const float* a = &bodies[static_cast<size_t>(index[0])]._linearVelocity.X;
    const float* b = &bodies[static_cast<size_t>(index[1])]._linearVelocity.X;
    const float* c = &bodies[static_cast<size_t>(index[2])]._linearVelocity.X;
    const float* d = &bodies[static_cast<size_t>(index[3])]._linearVelocity.X;
    __m128 a0 = _mm_load_ps(a), b0 = _mm_load_ps(b), c0 = _mm_load_ps(c), d0 = _mm_load_ps(d);
    __m128 a1 = _mm_load_ps(a + 4), b1 = _mm_load_ps(b + 4), c1 = _mm_load_ps(c + 4), d1 = _mm_load_ps(d + 4);
    _MM_TRANSPOSE4_PS(a0, b0, c0, d0);
    _MM_TRANSPOSE4_PS(a1, b1, c1, d1);
    WideBody w;
    w.vx = a0;
    w.vy = b0;
    w.w = c0;
    w.bvx = d0;
    w.bvy = a1;
    w.bw = b1;
    w.im = c1;
    w.ii = d1;
    return w;
}

// The lanes back into the bodies' rows (the masses go back unchanged). The four
// bodies are distinct: a body has at most one pair in a level.
void StoreBodies(const WideBody& w, std::vector<TSolverBody>& bodies, const int (&index)[4]) {
    __m128 a0 = w.vx, b0 = w.vy, c0 = w.w, d0 = w.bvx;
    __m128 a1 = w.bvy, b1 = w.bw, c1 = w.im, d1 = w.ii;
    _MM_TRANSPOSE4_PS(a0, b0, c0, d0);
    _MM_TRANSPOSE4_PS(a1, b1, c1, d1);
    float* a = &bodies[static_cast<size_t>(index[0])]._linearVelocity.X;
    float* b = &bodies[static_cast<size_t>(index[1])]._linearVelocity.X;
    float* c = &bodies[static_cast<size_t>(index[2])]._linearVelocity.X;
    float* d = &bodies[static_cast<size_t>(index[3])]._linearVelocity.X;
    _mm_store_ps(a, a0);
    _mm_store_ps(a + 4, a1);
    _mm_store_ps(b, b0);
    _mm_store_ps(b + 4, b1);
    _mm_store_ps(c, c0);
    _mm_store_ps(c + 4, c1);
    _mm_store_ps(d, d0);
    _mm_store_ps(d + 4, d1);
}

inline __m128 Select(__m128 mask, __m128 yes, __m128 no) {
    return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no));
}

inline __m128 Negate(__m128 v) { return _mm_xor_ps(v, _mm_set1_ps(-0.0f)); }

// body.ApplyImpulseAtWorldOffset(j, r) on the velocities (vx, vy, w).
inline void Apply(__m128& vx, __m128& vy, __m128& w, __m128 im, __m128 ii, __m128 jx, __m128 jy, __m128 rx, __m128 ry) {
    vx = _mm_add_ps(vx, _mm_mul_ps(jx, im));
    vy = _mm_add_ps(vy, _mm_mul_ps(jy, im));
    w = _mm_add_ps(w, _mm_mul_ps(ii, _mm_sub_ps(_mm_mul_ps(rx, jy), _mm_mul_ps(ry, jx))));
}

}  // namespace

void TContactSolver::_PreStepGroup(const Group& g, float inverseDt, float biasFactor, float allowedPenetration) {
    int index1[4], index2[4];
    for (int lane = 0; lane < 4; ++lane) {
        index1[lane] = _pairs[static_cast<size_t>(g.pairs[lane])].body1;
        index2[lane] = _pairs[static_cast<size_t>(g.pairs[lane])].body2;
    }
    WideBody b1 = LoadBodies(_bodies, index1);
    WideBody b2 = LoadBodies(_bodies, index2);
    const __m128 restitution = _mm_loadu_ps(g.restitution);
    const __m128 biasScale = _mm_set1_ps(-biasFactor * inverseDt);
    const __m128 allowed = _mm_set1_ps(allowedPenetration);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 zero = _mm_setzero_ps();

    for (int k = 0; k < g.wideCount; ++k) {
        TContactSolverWide& c = _wide[static_cast<size_t>(g.firstWide + k)];
        const __m128 active = _mm_castsi128_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(c.active)));
        const __m128 nx = _mm_load_ps(c.nx), ny = _mm_load_ps(c.ny);
        const __m128 r1x = _mm_load_ps(c.r1x), r1y = _mm_load_ps(c.r1y);
        const __m128 r2x = _mm_load_ps(c.r2x), r2y = _mm_load_ps(c.r2y);
        const __m128 rr1 = _mm_add_ps(_mm_mul_ps(r1x, r1x), _mm_mul_ps(r1y, r1y));
        const __m128 rr2 = _mm_add_ps(_mm_mul_ps(r2x, r2x), _mm_mul_ps(r2y, r2y));
        const __m128 masses = _mm_add_ps(b1.im, b2.im);

        const __m128 rn1 = _mm_add_ps(_mm_mul_ps(r1x, nx), _mm_mul_ps(r1y, ny));
        const __m128 rn2 = _mm_add_ps(_mm_mul_ps(r2x, nx), _mm_mul_ps(r2y, ny));
        const __m128 kNormal = _mm_add_ps(_mm_add_ps(masses, _mm_mul_ps(b1.ii, _mm_sub_ps(rr1, _mm_mul_ps(rn1, rn1)))),
                                          _mm_mul_ps(b2.ii, _mm_sub_ps(rr2, _mm_mul_ps(rn2, rn2))));
        _mm_store_ps(c.massNormal, _mm_div_ps(one, kNormal));
        const __m128 tx = ny, ty = Negate(nx);
        const __m128 rt1 = _mm_add_ps(_mm_mul_ps(r1x, tx), _mm_mul_ps(r1y, ty));
        const __m128 rt2 = _mm_add_ps(_mm_mul_ps(r2x, tx), _mm_mul_ps(r2y, ty));
        const __m128 kTangent = _mm_add_ps(_mm_add_ps(masses, _mm_mul_ps(b1.ii, _mm_sub_ps(rr1, _mm_mul_ps(rt1, rt1)))),
                                           _mm_mul_ps(b2.ii, _mm_sub_ps(rr2, _mm_mul_ps(rt2, rt2))));
        _mm_store_ps(c.massTangent, _mm_div_ps(one, kTangent));
        // std::min(0, x): x < 0 ? x : 0
        const __m128 excess = _mm_min_ps(_mm_add_ps(allowed, _mm_load_ps(c.separation)), zero);
        _mm_store_ps(c.velocityBias, _mm_mul_ps(biasScale, excess));

        const __m128 v1x = _mm_sub_ps(b1.vx, _mm_mul_ps(b1.w, r1y));
        const __m128 v1y = _mm_add_ps(b1.vy, _mm_mul_ps(b1.w, r1x));
        const __m128 v2x = _mm_sub_ps(b2.vx, _mm_mul_ps(b2.w, r2y));
        const __m128 v2y = _mm_add_ps(b2.vy, _mm_mul_ps(b2.w, r2x));
        const __m128 dvx = _mm_sub_ps(v2x, v1x), dvy = _mm_sub_ps(v2y, v1y);
        _mm_store_ps(c.bounce, _mm_mul_ps(_mm_add_ps(_mm_mul_ps(dvx, nx), _mm_mul_ps(dvy, ny)), restitution));

        // Warm start with the impulses carried over.
        const __m128 pn = _mm_load_ps(c.normalImpulse), pt = _mm_load_ps(c.tangentImpulse);
        const __m128 jx = _mm_add_ps(_mm_mul_ps(nx, pn), _mm_mul_ps(tx, pt));
        const __m128 jy = _mm_add_ps(_mm_mul_ps(ny, pn), _mm_mul_ps(ty, pt));
        const WideBody before1 = b1, before2 = b2;
        Apply(b2.vx, b2.vy, b2.w, b2.im, b2.ii, jx, jy, r2x, r2y);
        Apply(b1.vx, b1.vy, b1.w, b1.im, b1.ii, Negate(jx), Negate(jy), r1x, r1y);
        _mm_store_ps(c.normalImpulseBias, zero);
        b1.vx = Select(active, b1.vx, before1.vx);
        b1.vy = Select(active, b1.vy, before1.vy);
        b1.w = Select(active, b1.w, before1.w);
        b2.vx = Select(active, b2.vx, before2.vx);
        b2.vy = Select(active, b2.vy, before2.vy);
        b2.w = Select(active, b2.w, before2.w);
    }
    StoreBodies(b1, _bodies, index1);
    StoreBodies(b2, _bodies, index2);
}

namespace {

// Contact k of a group: the scalar SolveContact in four lanes.
[[gnu::always_inline]] inline void SolveWide(TContactSolverWide& c, WideBody& b1, WideBody& b2, __m128 friction) {
    const __m128 zero = _mm_setzero_ps();
    const __m128 nx = _mm_load_ps(c.nx), ny = _mm_load_ps(c.ny);
    const __m128 r1x = _mm_load_ps(c.r1x), r1y = _mm_load_ps(c.r1y);
    const __m128 r2x = _mm_load_ps(c.r2x), r2y = _mm_load_ps(c.r2y);
    const __m128 massNormal = _mm_load_ps(c.massNormal);
    const WideBody before1 = b1, before2 = b2;

    // Normal impulse, never pulling.
    __m128 v1x = _mm_sub_ps(b1.vx, _mm_mul_ps(b1.w, r1y));
    __m128 v1y = _mm_add_ps(b1.vy, _mm_mul_ps(b1.w, r1x));
    __m128 v2x = _mm_sub_ps(b2.vx, _mm_mul_ps(b2.w, r2y));
    __m128 v2y = _mm_add_ps(b2.vy, _mm_mul_ps(b2.w, r2x));
    __m128 dvx = _mm_sub_ps(v2x, v1x), dvy = _mm_sub_ps(v2y, v1y);
    const __m128 vn = _mm_add_ps(_mm_mul_ps(dvx, nx), _mm_mul_ps(dvy, ny));
    __m128 dPn = _mm_mul_ps(Negate(_mm_add_ps(vn, _mm_load_ps(c.bounce))), massNormal);
    const __m128 oldNormal = _mm_load_ps(c.normalImpulse);
    const __m128 normalImpulse = _mm_max_ps(zero, _mm_add_ps(oldNormal, dPn));  // (x < 0) ? 0 : x
    dPn = _mm_sub_ps(normalImpulse, oldNormal);
    __m128 jx = _mm_mul_ps(nx, dPn), jy = _mm_mul_ps(ny, dPn);
    Apply(b2.vx, b2.vy, b2.w, b2.im, b2.ii, jx, jy, r2x, r2y);
    Apply(b1.vx, b1.vy, b1.w, b1.im, b1.ii, Negate(jx), Negate(jy), r1x, r1y);

    // Bias impulse.
    v1x = _mm_sub_ps(b1.bvx, _mm_mul_ps(b1.bw, r1y));
    v1y = _mm_add_ps(b1.bvy, _mm_mul_ps(b1.bw, r1x));
    v2x = _mm_sub_ps(b2.bvx, _mm_mul_ps(b2.bw, r2y));
    v2y = _mm_add_ps(b2.bvy, _mm_mul_ps(b2.bw, r2x));
    dvx = _mm_sub_ps(v2x, v1x);
    dvy = _mm_sub_ps(v2y, v1y);
    const __m128 vnb = _mm_add_ps(_mm_mul_ps(dvx, nx), _mm_mul_ps(dvy, ny));
    __m128 dPb = _mm_mul_ps(_mm_sub_ps(_mm_load_ps(c.velocityBias), vnb), massNormal);
    const __m128 oldBias = _mm_load_ps(c.normalImpulseBias);
    const __m128 normalImpulseBias = _mm_max_ps(zero, _mm_add_ps(oldBias, dPb));
    dPb = _mm_sub_ps(normalImpulseBias, oldBias);
    jx = _mm_mul_ps(nx, dPb);
    jy = _mm_mul_ps(ny, dPb);
    Apply(b2.bvx, b2.bvy, b2.bw, b2.im, b2.ii, jx, jy, r2x, r2y);
    Apply(b1.bvx, b1.bvy, b1.bw, b1.im, b1.ii, Negate(jx), Negate(jy), r1x, r1y);

    // Friction, bounded by the normal impulse.
    v1x = _mm_sub_ps(b1.vx, _mm_mul_ps(b1.w, r1y));
    v1y = _mm_add_ps(b1.vy, _mm_mul_ps(b1.w, r1x));
    v2x = _mm_sub_ps(b2.vx, _mm_mul_ps(b2.w, r2y));
    v2y = _mm_add_ps(b2.vy, _mm_mul_ps(b2.w, r2x));
    dvx = _mm_sub_ps(v2x, v1x);
    dvy = _mm_sub_ps(v2y, v1y);
    const __m128 maxPt = _mm_mul_ps(friction, normalImpulse);
    const __m128 tx = ny, ty = Negate(nx);
    const __m128 vt = _mm_add_ps(_mm_mul_ps(dvx, tx), _mm_mul_ps(dvy, ty));
    __m128 dPt = _mm_mul_ps(Negate(vt), _mm_load_ps(c.massTangent));
    const __m128 oldTangent = _mm_load_ps(c.tangentImpulse);
    // std::clamp(v, lo, hi): v < lo ? lo : (hi < v ? hi : v)
    const __m128 v = _mm_add_ps(oldTangent, dPt), lo = Negate(maxPt);
    const __m128 tangentImpulse = Select(_mm_cmplt_ps(v, lo), lo, Select(_mm_cmplt_ps(maxPt, v), maxPt, v));
    dPt = _mm_sub_ps(tangentImpulse, oldTangent);
    jx = _mm_mul_ps(tx, dPt);
    jy = _mm_mul_ps(ty, dPt);
    Apply(b2.vx, b2.vy, b2.w, b2.im, b2.ii, jx, jy, r2x, r2y);
    Apply(b1.vx, b1.vy, b1.w, b1.im, b1.ii, Negate(jx), Negate(jy), r1x, r1y);

    const __m128 active = _mm_castsi128_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(c.active)));
    if (_mm_movemask_ps(active) == 0xF) {
        _mm_store_ps(c.normalImpulse, normalImpulse);
        _mm_store_ps(c.normalImpulseBias, normalImpulseBias);
        _mm_store_ps(c.tangentImpulse, tangentImpulse);
        return;
    }
    // Lanes whose pair has no contact k keep everything as it was.
    _mm_store_ps(c.normalImpulse, Select(active, normalImpulse, oldNormal));
    _mm_store_ps(c.normalImpulseBias, Select(active, normalImpulseBias, oldBias));
    _mm_store_ps(c.tangentImpulse, Select(active, tangentImpulse, oldTangent));
    for (WideBody* b : {&b1, &b2}) {
        const WideBody& was = b == &b1 ? before1 : before2;
        b->vx = Select(active, b->vx, was.vx);
        b->vy = Select(active, b->vy, was.vy);
        b->w = Select(active, b->w, was.w);
        b->bvx = Select(active, b->bvx, was.bvx);
        b->bvy = Select(active, b->bvy, was.bvy);
        b->bw = Select(active, b->bw, was.bw);
    }
}

}  // namespace

void TContactSolver::_SolveGroups(const Group& g, const Group* h) {
    int g1[4], g2[4], h1[4], h2[4];
    for (int lane = 0; lane < 4; ++lane) {
        g1[lane] = _pairs[static_cast<size_t>(g.pairs[lane])].body1;
        g2[lane] = _pairs[static_cast<size_t>(g.pairs[lane])].body2;
    }
    WideBody gb1 = LoadBodies(_bodies, g1), gb2 = LoadBodies(_bodies, g2);
    const __m128 gFriction = _mm_loadu_ps(g.friction);
    TContactSolverWide* gc = &_wide[static_cast<size_t>(g.firstWide)];
    if (!h) {
        for (int k = 0; k < g.wideCount; ++k) SolveWide(gc[k], gb1, gb2, gFriction);
        StoreBodies(gb1, _bodies, g1);
        StoreBodies(gb2, _bodies, g2);
        return;
    }
    // Two groups of one level share no body: their chains of operations interleave.
    for (int lane = 0; lane < 4; ++lane) {
        h1[lane] = _pairs[static_cast<size_t>(h->pairs[lane])].body1;
        h2[lane] = _pairs[static_cast<size_t>(h->pairs[lane])].body2;
    }
    WideBody hb1 = LoadBodies(_bodies, h1), hb2 = LoadBodies(_bodies, h2);
    const __m128 hFriction = _mm_loadu_ps(h->friction);
    TContactSolverWide* hc = &_wide[static_cast<size_t>(h->firstWide)];
    const int common = std::min(g.wideCount, h->wideCount);
    for (int k = 0; k < common; ++k) {
        SolveWide(gc[k], gb1, gb2, gFriction);
        SolveWide(hc[k], hb1, hb2, hFriction);
    }
    for (int k = common; k < g.wideCount; ++k) SolveWide(gc[k], gb1, gb2, gFriction);
    for (int k = common; k < h->wideCount; ++k) SolveWide(hc[k], hb1, hb2, hFriction);
    StoreBodies(gb1, _bodies, g1);
    StoreBodies(gb2, _bodies, g2);
    StoreBodies(hb1, _bodies, h1);
    StoreBodies(hb2, _bodies, h2);
}

#else

void TContactSolver::_PreStepGroup(const Group&, float, float, float) {}
void TContactSolver::_SolveGroups(const Group&, const Group*) {}

#endif

void TContactSolver::_FinishGroups(bool iterated) {
    // The lanes' results back into the contacts; r1 and r2 are set by the iterations only.
    for (const Group& g : _groups) {
        for (int k = 0; k < g.wideCount; ++k) {
            const TContactSolverWide& w = _wide[static_cast<size_t>(g.firstWide + k)];
            for (int lane = 0; lane < 4; ++lane) {
                if (!w.active[lane]) continue;
                TContact& c = *_contacts[static_cast<size_t>(_pairs[static_cast<size_t>(g.pairs[lane])].first + k)];
                c._massNormal = w.massNormal[lane];
                c._massTangent = w.massTangent[lane];
                c._normalVelocityBias = w.velocityBias[lane];
                c._bounceVelocity = w.bounce[lane];
                c._normalImpulse = w.normalImpulse[lane];
                c._tangentImpulse = w.tangentImpulse[lane];
                c._normalImpulseBias = w.normalImpulseBias[lane];
                if (iterated) {
                    c._r1 = Vector2(w.r1x[lane], w.r1y[lane]);
                    c._r2 = Vector2(w.r2x[lane], w.r2y[lane]);
                }
            }
        }
    }
}

}  // namespace zk
