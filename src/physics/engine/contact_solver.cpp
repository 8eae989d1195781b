/*
 * Solves the contacts of a simulator's arbiters for one step on dense copies of the bodies, then
 * writes the velocities back. Pairs are sorted into levels in which no body occurs twice, so a
 * level's pairs can be solved side by side in groups of eight or four SIMD lanes, with single
 * pairs taking a scalar path. Solve drives it all in a fixed order: copy, schedule, pre-step,
 * iterate, finish. Grouped contacts live in lane rows between _Schedule and _FinishGroups, and
 * their TContact objects are out of date in that time. Joints work on the real bodies, so
 * velocities are written out and read back around them in each iteration.
 */
#include "physics/engine/contact_solver.h"

#include <cstddef>

#include "physics/engine/simulator.h"

#if defined(__SSE2__)
#include <immintrin.h>
// Without SSE2 this stays undefined, _Schedule forms no groups, and every pair goes through the
// scalar path.
#define ZK_WIDE_SOLVER 1
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
// Eight lanes in AVX registers, chosen at run time where the processor has them.
#define ZK_EIGHT_LANES 1
#endif
#endif

namespace zk {

namespace {

// Shared by every solver, so that a body met by two simulators never mistakes
// another solver's slot for its own.
unsigned g_lastStamp = 0;

}  // namespace

TContactSolver::TContactSolver() { UseEightLanes(true); }

// Passing true is only a request: eight lanes are used if the build has them and the processor
// reports AVX. The flag is read when _Schedule picks group widths, so a change takes effect at the
// next Solve.
void TContactSolver::UseEightLanes(bool on) {
#ifdef ZK_EIGHT_LANES
    _eightLanes = on && __builtin_cpu_supports("avx");
#else
    static_cast<void>(on);
    _eightLanes = false;
#endif
}

// Returns the body's index in _bodies, copying the body the first time this solve meets it. The
// stamp tells a first meeting from a later one without a search or a reset pass: arbiters (A,B)
// and (B,C) give A 0, B 1 and C 2. An index is returned, not a reference, because _bodies may move
// as it grows.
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

// Refreshes velocities only. Position and inverse masses stay as _Slot copied them for the whole
// solve.
void TContactSolver::_ReadBody(TSolverBody& s, const TBody& body) {
    s._linearVelocity = body._linearVelocity;
    s._angularVelocity = body._angularVelocity;
    s._linearVelocityBias = body._linearVelocityBias;
    s._angularVelocityBias = body._angularVelocityBias;
}

// Overwrites the velocities of every body in the solve, so a change made to a body since the last
// read is lost unless _ReadBodies picks it up first.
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
    // Joints prepare on the bodies themselves, so this has to come before the copies are taken. A
    // velocity changed here after copying would be overwritten by _WriteBodies.
    for (const auto& joint : sim._jointList) joint->PreStep(inverseDt);

    // When the counter wraps round to 0 it is moved on to 1, so no solve runs with stamp 0.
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
        // Such a pair keeps its arbiter and contacts but gets no impulses, and its bodies take no
        // slot on its account.
        if (!a._collisionResponseEnabled || !b._collisionResponseEnabled) continue;
        Pair pair;
        pair.body1 = _Slot(*a._body);
        pair.body2 = _Slot(*b._body);
        pair.first = static_cast<int>(_contacts.size());
        pair.count = arbiter._contactlist.Count();
        pair.friction = arbiter._frictionCoefficientCombined;
        // The plain average of both sides: 0.2 and 0.6 give 0.4.
        pair.restitution = (a._restitutionCoefficient + b._restitutionCoefficient) / 2.0f;
        // These point into the arbiter's own list, so the contact lists must not change until
        // _FinishGroups has stored its results through them.
        for (TContact& c : arbiter._contactlist) _contacts.push_back(&c);
        _pairs.push_back(pair);
    }

    // Has to run before _PreStep, which needs both the step list and the lane rows filled here.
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
    // Needed even with zero iterations, because the pre-step results of grouped contacts are still
    // only in the lane rows.
    _FinishGroups(sim._iterations > 0);

    _WriteBodies();
}

// Turns the pairs into an ordered list of steps. A pair's level is one above the highest level its
// bodies have reached, so pairs (0,1), (2,3), (1,2) get levels 1, 1, 2. Of two pairs that share a
// body, the later one always lands in a higher level, so each body still meets its pairs in
// arbiter order. Static bodies are no exception: pairs resting on one shared body each get a level
// of their own.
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
    // Each level has most + 1 keys, one per possible contact count, the fullest first. With most =
    // 2, level 1 uses keys 3 to 5 (a pair with two contacts gets 3, an empty one 5) and level 2
    // starts at 6. Level 0 holds no pairs.
    const size_t keys = (static_cast<size_t>(levels) + 1) * static_cast<size_t>(most + 1);
    _cursor.assign(keys + 1, 0);
    auto key = [&](size_t p) {
        return static_cast<size_t>(_pairLevel[p]) * static_cast<size_t>(most + 1) +
               static_cast<size_t>(most - _pairs[p].count);
    };
    // Counting one place further on makes the running sum leave in _cursor[k] the number of pairs
    // with a smaller key, which is where key k begins in _order.
    for (size_t p = 0; p < _pairs.size(); ++p) ++_cursor[key(p) + 1];
    for (size_t k = 1; k < _cursor.size(); ++k) _cursor[k] += _cursor[k - 1];
    // Entry l is where level l begins in _order, and the extra last entry is the total number of
    // pairs, so level l always ends at entry l + 1. This must be read before the next loop, which
    // moves the cursors forward.
    _levelStart.assign(static_cast<size_t>(levels) + 2, 0);
    for (size_t l = 0; l < _levelStart.size(); ++l)
        _levelStart[l] = _cursor[std::min(keys, l * static_cast<size_t>(most + 1))];
    _order.resize(_pairs.size());
    // Pairs with equal keys are placed in index order, so the same input always gives the same
    // schedule.
    for (size_t p = 0; p < _pairs.size(); ++p) _order[static_cast<size_t>(_cursor[key(p)]++)] = static_cast<int>(p);

    // Steps: groups of eight (with AVX) or four pairs of two distinct bodies each,
    // the rest one by one. A level's pairs share no body, so any order of them will do.
    _steps.clear();
    _stepStart.assign(1, 0);
    _groups.clear();
    _wide.clear();
    _wide8.clear();
    std::vector<int>& lanes = _levelPairs;
    for (size_t l = 1; l + 1 < _levelStart.size(); ++l) {
        lanes.clear();
        for (int i = _levelStart[l]; i < _levelStart[l + 1]; ++i) {
            const int p = _order[static_cast<size_t>(i)];
            const Pair& pair = _pairs[static_cast<size_t>(p)];
#ifdef ZK_WIDE_SOLVER
            // A pair whose two sides are one body can't go into a lane: the body would be loaded
            // twice, and storing one copy would wipe out the other's changes.
            if (pair.body1 != pair.body2) {
                lanes.push_back(p);
                continue;
            }
#endif
            // Single pairs are stored as negative numbers and groups as their index from 0 up.
            // Pair 0 becomes -1 and pair 5 becomes -6, so pair 0 can't be mistaken for group 0; -1
            // - step gives the pair back.
            _steps.push_back(-1 - p);
        }
        size_t next = 0;
        // The widest groups are taken first and next carries on from one width to the other.
        // Thirteen pairs make one group of eight, one of four and one single; without eight lanes
        // they make three groups of four and one single.
        for (const int width : {8, 4}) {
            if (width == 8 && !_eightLanes) continue;
            for (; next + static_cast<size_t>(width) <= lanes.size(); next += static_cast<size_t>(width)) {
                Group group{};
                group.lanes = width;
                for (int lane = 0; lane < width; ++lane) group.pairs[lane] = lanes[next + static_cast<size_t>(lane)];
                _steps.push_back(static_cast<int>(_groups.size()));
                _groups.push_back(group);
            }
        }
        for (; next < lanes.size(); ++next) _steps.push_back(-1 - lanes[next]);
        _stepStart.push_back(static_cast<int>(_steps.size()));
    }

    for (Group& g : _groups) {
        if (g.lanes == 8)
            _FillRows(g, _wide8);
        else
            _FillRows(g, _wide);
    }
}

// The lanes' contacts, with r1 and r2 computed as the scalar code does.
template <int N>
void TContactSolver::_FillRows(Group& g, std::vector<TContactSolverLanes<N>>& rows) {
    // The group's rows lie together from firstWide on, row k holding the k-th contact of each
    // lane. There are as many rows as the fullest pair has contacts: counts 3, 3, 2, 1 make three
    // rows, with the last lane idle in two of them. The start is kept as an index because the
    // vector may move while later groups are added.
    g.firstWide = static_cast<int>(rows.size());
    int most = 0;
    for (int lane = 0; lane < N; ++lane) {
        const Pair& pair = _pairs[static_cast<size_t>(g.pairs[lane])];
        most = std::max(most, pair.count);
        g.body1[lane] = pair.body1;
        g.body2[lane] = pair.body2;
        g.friction[lane] = pair.friction;
        g.restitution[lane] = pair.restitution;
    }
    g.wideCount = most;
    for (int k = 0; k < most; ++k) {
        TContactSolverLanes<N>& w = rows.emplace_back();
        for (int lane = 0; lane < N; ++lane) {
            const Pair& pair = _pairs[static_cast<size_t>(g.pairs[lane])];
            if (k >= pair.count) {
                // An idle lane: zeros, and its results are dropped.
                w.nx[lane] = w.ny[lane] = w.r1x[lane] = w.r1y[lane] = w.r2x[lane] = w.r2y[lane] = 0.0f;
                w.separation[lane] = w.normalImpulse[lane] = w.tangentImpulse[lane] = w.normalImpulseBias[lane] = 0.0f;
                w.active[lane] = 0;
                continue;
            }
            const TContact& c = *_contacts[static_cast<size_t>(pair.first + k)];
            const Vector2 r1 = Vector2::SubtractVectors(c.Position, _bodies[static_cast<size_t>(pair.body1)]._position);
            const Vector2 r2 = Vector2::SubtractVectors(c.Position, _bodies[static_cast<size_t>(pair.body2)]._position);
            w.nx[lane] = c.Normal.X;
            w.ny[lane] = c.Normal.Y;
            w.r1x[lane] = r1.X;
            w.r1y[lane] = r1.Y;
            w.r2x[lane] = r2.X;
            w.r2y[lane] = r2.Y;
            w.separation[lane] = c.Seperation;
            // The impulses already stored in the contact are the starting values for this solve.
            w.normalImpulse[lane] = c._normalImpulse;
            w.tangentImpulse[lane] = c._tangentImpulse;
            w.normalImpulseBias[lane] = c._normalImpulseBias;
            w.active[lane] = -1;
        }
    }
}

// Runs once per solve, through the steps in the same order as _Iterate, so pairs that share a body
// reach it in the same order here.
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

// Makes one pass over all contacts, level by level. Within a level no two steps touch the same
// body, which is what allows several groups to be handed over in one call.
void TContactSolver::_Iterate() {
    for (size_t l = 0; l + 1 < _stepStart.size(); ++l) {
        const int end = _stepStart[l + 1];
        for (int i = _stepStart[l]; i < end; ++i) {
            const int step = _steps[static_cast<size_t>(i)];
            if (step < 0) {
                _SolveOne(_pairs[static_cast<size_t>(-1 - step)]);
                continue;
            }
            // The next few groups of the same width in this level go together.
            const Group* together[kInterleave] = {&_groups[static_cast<size_t>(step)]};
            int n = 1;
            // Both n and i move on when a group is accepted. On a single pair or a group of
            // another width the loop breaks before i moves, so the outer loop takes that step
            // next. Stopping at end keeps groups of different levels, which may share bodies, out
            // of one call.
            for (; n < kInterleave && i + 1 < end; ++n, ++i) {
                const int next = _steps[static_cast<size_t>(i + 1)];
                if (next < 0 || _groups[static_cast<size_t>(next)].lanes != together[0]->lanes) break;
                together[n] = &_groups[static_cast<size_t>(next)];
            }
            _SolveGroups(together, n);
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

// The loads below read eight floats straight through the struct: bytes 0 to 15 are one row and 16
// to 31 the other. Moving a field in TSolverBody stops the build here instead of mixing up
// velocities and masses.
static_assert(offsetof(TSolverBody, _linearVelocity) == 0 && offsetof(TSolverBody, _angularVelocity) == 8 &&
                  offsetof(TSolverBody, _linearVelocityBias) == 12 && offsetof(TSolverBody, _angularVelocityBias) == 20 &&
                  offsetof(TSolverBody, _inverseMass) == 24 && offsetof(TSolverBody, _inverseMomentOfInertia) == 28,
              "the solver's wide loads read a body as two rows of four values");

// Four bodies, one per lane, with the fields SolveContact uses.
struct FourBodies {
    __m128 vx, vy, w, bvx, bvy, bw, im, ii;
};

// Rows (vx vy w bvx) and (bvy bw im ii) of four bodies, transposed into lanes.
[[gnu::always_inline]] inline FourBodies LoadFour(const std::vector<TSolverBody>& bodies, const int* index) {
    const float* a = &bodies[static_cast<size_t>(index[0])]._linearVelocity.X;
    const float* b = &bodies[static_cast<size_t>(index[1])]._linearVelocity.X;
    const float* c = &bodies[static_cast<size_t>(index[2])]._linearVelocity.X;
    const float* d = &bodies[static_cast<size_t>(index[3])]._linearVelocity.X;
    // These loads need addresses aligned to 16 bytes, so every TSolverBody has to start on such a
    // boundary.
    __m128 a0 = _mm_load_ps(a), b0 = _mm_load_ps(b), c0 = _mm_load_ps(c), d0 = _mm_load_ps(d);
    __m128 a1 = _mm_load_ps(a + 4), b1 = _mm_load_ps(b + 4), c1 = _mm_load_ps(c + 4), d1 = _mm_load_ps(d + 4);
    // Turns one register per body into one register per field: afterwards a0 holds the four x
    // velocities, with lane 2 belonging to bodies[index[2]].
    _MM_TRANSPOSE4_PS(a0, b0, c0, d0);
    _MM_TRANSPOSE4_PS(a1, b1, c1, d1);
    return {a0, b0, c0, d0, a1, b1, c1, d1};
}

// The lanes back into the bodies' rows (the masses go back unchanged). The four
// bodies are distinct: a body has at most one pair in a level.
[[gnu::always_inline]] inline void StoreFour(const FourBodies& w, std::vector<TSolverBody>& bodies, const int* index) {
    __m128 a0 = w.vx, b0 = w.vy, c0 = w.w, d0 = w.bvx;
    __m128 a1 = w.bvy, b1 = w.bw, c1 = w.im, d1 = w.ii;
    // Transposing is its own inverse, so the same step brings the lanes back to one row per body.
    _MM_TRANSPOSE4_PS(a0, b0, c0, d0);
    _MM_TRANSPOSE4_PS(a1, b1, c1, d1);
    float* a = &bodies[static_cast<size_t>(index[0])]._linearVelocity.X;
    float* b = &bodies[static_cast<size_t>(index[1])]._linearVelocity.X;
    float* c = &bodies[static_cast<size_t>(index[2])]._linearVelocity.X;
    float* d = &bodies[static_cast<size_t>(index[3])]._linearVelocity.X;
    // With a repeated index the last store would win and the other lane's velocity change would be
    // lost.
    _mm_store_ps(a, a0);
    _mm_store_ps(a + 4, a1);
    _mm_store_ps(b, b0);
    _mm_store_ps(b + 4, b1);
    _mm_store_ps(c, c0);
    _mm_store_ps(c + 4, c1);
    _mm_store_ps(d, d0);
    _mm_store_ps(d + 4, d1);
}

namespace four {

using V = __m128;
// From here on the namespace supplies the types and operations for the included lane code, under
// the same names as in the eight-lane namespace. The file is included once for each width, and
// ZK_LANES_TARGET is empty for this one.
constexpr int kLanes = 4;
using WideBody = FourBodies;
#define ZK_LANES_TARGET
inline V Add(V a, V b) { return _mm_add_ps(a, b); }
inline V Sub(V a, V b) { return _mm_sub_ps(a, b); }
inline V Mul(V a, V b) { return _mm_mul_ps(a, b); }
inline V Div(V a, V b) { return _mm_div_ps(a, b); }
// The order of arguments matters for NaN: the instruction returns its second operand if either one
// is NaN, so Max(NaN, 0) is 0 but Max(0, NaN) is NaN. Min behaves the same way.
inline V Max(V a, V b) { return _mm_max_ps(a, b); }
inline V Min(V a, V b) { return _mm_min_ps(a, b); }
// Gives a mask, not a number: all bits set in lanes where a < b, all clear elsewhere, including
// lanes with a NaN.
inline V Less(V a, V b) { return _mm_cmplt_ps(a, b); }
inline V And(V a, V b) { return _mm_and_ps(a, b); }
inline V Or(V a, V b) { return _mm_or_ps(a, b); }
// The first operand is the one inverted: the result is (not a) and b.
inline V AndNot(V a, V b) { return _mm_andnot_ps(a, b); }
inline V Xor(V a, V b) { return _mm_xor_ps(a, b); }
inline V Set1(float v) { return _mm_set1_ps(v); }
inline V Zero() { return _mm_setzero_ps(); }
inline V Load(const float* p) { return _mm_load_ps(p); }
inline V LoadUnaligned(const float* p) { return _mm_loadu_ps(p); }
inline void Store(float* p, V v) { _mm_store_ps(p, v); }
// Looks only at the sign bit of each lane, so it is meant for masks such as those from Less.
inline bool AllSet(V mask) { return _mm_movemask_ps(mask) == 0xF; }
inline WideBody LoadBodies(const std::vector<TSolverBody>& bodies, const int* index) { return LoadFour(bodies, index); }
inline void StoreBodies(const WideBody& w, std::vector<TSolverBody>& bodies, const int* index) {
    StoreFour(w, bodies, index);
}
#include "physics/engine/contact_solver_lanes.inc"
#undef ZK_LANES_TARGET

}  // namespace four

#ifdef ZK_EIGHT_LANES
namespace eight {

using V = __m256;
constexpr int kLanes = 8;
// Eight bodies, one per lane.
struct WideBody {
    V vx, vy, w, bvx, bvy, bw, im, ii;
};
// Lets these functions use AVX instructions while the rest of the file is built for the baseline
// processor. They may run only where _eightLanes was set after the processor check, or the program
// would stop on an illegal instruction.
#define ZK_LANES_TARGET __attribute__((target("avx")))
ZK_LANES_TARGET inline V Add(V a, V b) { return _mm256_add_ps(a, b); }
ZK_LANES_TARGET inline V Sub(V a, V b) { return _mm256_sub_ps(a, b); }
ZK_LANES_TARGET inline V Mul(V a, V b) { return _mm256_mul_ps(a, b); }
ZK_LANES_TARGET inline V Div(V a, V b) { return _mm256_div_ps(a, b); }
ZK_LANES_TARGET inline V Max(V a, V b) { return _mm256_max_ps(a, b); }
ZK_LANES_TARGET inline V Min(V a, V b) { return _mm256_min_ps(a, b); }
// An ordered comparison is false for NaN, which matches the four-lane Less.
ZK_LANES_TARGET inline V Less(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_LT_OQ); }
ZK_LANES_TARGET inline V And(V a, V b) { return _mm256_and_ps(a, b); }
ZK_LANES_TARGET inline V Or(V a, V b) { return _mm256_or_ps(a, b); }
ZK_LANES_TARGET inline V AndNot(V a, V b) { return _mm256_andnot_ps(a, b); }
ZK_LANES_TARGET inline V Xor(V a, V b) { return _mm256_xor_ps(a, b); }
ZK_LANES_TARGET inline V Set1(float v) { return _mm256_set1_ps(v); }
ZK_LANES_TARGET inline V Zero() { return _mm256_setzero_ps(); }
ZK_LANES_TARGET inline V Load(const float* p) { return _mm256_load_ps(p); }
ZK_LANES_TARGET inline V LoadUnaligned(const float* p) { return _mm256_loadu_ps(p); }
ZK_LANES_TARGET inline void Store(float* p, V v) { _mm256_store_ps(p, v); }
ZK_LANES_TARGET inline bool AllSet(V mask) { return _mm256_movemask_ps(mask) == 0xFF; }
ZK_LANES_TARGET inline V Join(__m128 low, __m128 high) {
    // The cast leaves the upper half undefined; the insert then fills it, so no undefined lane
    // gets out.
    return _mm256_insertf128_ps(_mm256_castps128_ps256(low), high, 1);
}
// Bodies index[0..3] in the low half of each register, index[4..7] in the high half.
[[gnu::always_inline]] ZK_LANES_TARGET inline WideBody LoadBodies(const std::vector<TSolverBody>& bodies, const int* index) {
    // Two loads of four share the row layout with the four-lane code, and bodies need only 16-byte
    // alignment here too.
    const FourBodies low = LoadFour(bodies, index), high = LoadFour(bodies, index + 4);
    return {Join(low.vx, high.vx), Join(low.vy, high.vy), Join(low.w, high.w), Join(low.bvx, high.bvx),
            Join(low.bvy, high.bvy), Join(low.bw, high.bw), Join(low.im, high.im), Join(low.ii, high.ii)};
}
ZK_LANES_TARGET inline __m128 Low(V v) { return _mm256_castps256_ps128(v); }
ZK_LANES_TARGET inline __m128 High(V v) { return _mm256_extractf128_ps(v, 1); }
// The halves are stored one after the other, so all eight indices must name different bodies, not
// just the four within each half.
[[gnu::always_inline]] ZK_LANES_TARGET inline void StoreBodies(const WideBody& w, std::vector<TSolverBody>& bodies, const int* index) {
    StoreFour({Low(w.vx), Low(w.vy), Low(w.w), Low(w.bvx), Low(w.bvy), Low(w.bw), Low(w.im), Low(w.ii)}, bodies, index);
    StoreFour({High(w.vx), High(w.vy), High(w.w), High(w.bvx), High(w.bvy), High(w.bw), High(w.im), High(w.ii)}, bodies,
              index + 4);
}
#include "physics/engine/contact_solver_lanes.inc"
#undef ZK_LANES_TARGET

}  // namespace eight
#endif

}  // namespace

// The group's width decides which row array firstWide refers to: _wide8 for eight lanes, _wide for
// four. Using the wrong one would read another group's rows.
void TContactSolver::_PreStepGroup(const Group& g, float inverseDt, float biasFactor, float allowedPenetration) {
#ifdef ZK_EIGHT_LANES
    if (g.lanes == 8) {
        eight::PreStepGroup(_bodies, g.body1, g.body2, &_wide8[static_cast<size_t>(g.firstWide)], g.wideCount,
                            g.restitution, inverseDt, biasFactor, allowedPenetration);
        return;
    }
#endif
    four::PreStepGroup(_bodies, g.body1, g.body2, &_wide[static_cast<size_t>(g.firstWide)], g.wideCount, g.restitution,
                       inverseDt, biasFactor, allowedPenetration);
}

// Takes 1 to kInterleave groups, all as wide as the first, which _Iterate sees to. The lane
// records only point at the groups and rows, so neither vector may grow during the call.
void TContactSolver::_SolveGroups(const Group* const* groups, int count) {
#ifdef ZK_EIGHT_LANES
    if (groups[0]->lanes == 8) {
        eight::GroupLanes lanes[kInterleave];
        for (int n = 0; n < count; ++n) {
            const Group& x = *groups[n];
            lanes[n] = {x.body1, x.body2, &_wide8[static_cast<size_t>(x.firstWide)], x.wideCount, x.friction};
        }
        eight::SolveGroups(_bodies, lanes, count);
        return;
    }
#endif
    four::GroupLanes lanes[kInterleave];
    for (int n = 0; n < count; ++n) {
        const Group& x = *groups[n];
        lanes[n] = {x.body1, x.body2, &_wide[static_cast<size_t>(x.firstWide)], x.wideCount, x.friction};
    }
    four::SolveGroups(_bodies, lanes, count);
}

#else

// Without SSE2 the group list stays empty, so these are never called; they exist so that _PreStep
// and _Iterate build unchanged.
void TContactSolver::_PreStepGroup(const Group&, float, float, float) {}
void TContactSolver::_SolveGroups(const Group* const*, int) {}

#endif

// Only grouped contacts need this, since the scalar path works on the TContact objects directly.
void TContactSolver::_FinishGroups(bool iterated) {
    for (const Group& g : _groups) {
        if (g.lanes == 8)
            _FinishRows(g, _wide8, iterated);
        else
            _FinishRows(g, _wide, iterated);
    }
}

// The lanes' results back into the contacts; r1 and r2 are set by the iterations only.
template <int N>
void TContactSolver::_FinishRows(const Group& g, const std::vector<TContactSolverLanes<N>>& rows, bool iterated) {
    for (int k = 0; k < g.wideCount; ++k) {
        const TContactSolverLanes<N>& w = rows[static_cast<size_t>(g.firstWide + k)];
        for (int lane = 0; lane < N; ++lane) {
            // An idle lane has no contact k, and first + k would land on another pair's contact:
            // for a pair with first 4 and count 1, row 1 would point at contact 5.
            if (!w.active[lane]) continue;
            TContact& c = *_contacts[static_cast<size_t>(_pairs[static_cast<size_t>(g.pairs[lane])].first + k)];
            c._massNormal = w.massNormal[lane];
            c._massTangent = w.massTangent[lane];
            c._normalVelocityBias = w.velocityBias[lane];
            c._bounceVelocity = w.bounce[lane];
            // The impulses are kept in the contact, where _FillRows finds them again if the
            // contact is still there at the next solve.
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

}  // namespace zk
