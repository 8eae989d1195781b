#include "physics/engine/arbiter.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "physics/engine/contact_solver.h"
#include "physics/engine/simulator.h"

namespace zk {

// ---------------------------------------------------------------- TContact

TContact TContact::Create(const Vector2& position, const Vector2& normal, float separation, const TContactId& id) {
    TContact c;
    c.Init(position, normal, separation, id);
    return c;
}

void TContact::Init(const Vector2& position, const Vector2& normal, float separation, const TContactId& id) {
    Position = position;
    Normal = normal;
    Seperation = separation;
    _contactId = id;
    _normalImpulse = 0.0f;
    _tangentImpulse = 0.0f;
    _massNormal = 0.0f;
    _massTangent = 0.0f;
    _normalVelocityBias = 0.0f;
    _normalImpulseBias = 0.0f;
    _bounceVelocity = 0.0f;
}

std::unique_ptr<TContactPool> TContactPool::Create(int size) {
    auto pool = std::make_unique<TContactPool>();
    pool->InitPool(size);
    return pool;
}

// ---------------------------------------------------------------- TContactList

int TContactList::IndexOfSafe(const TContact& c) const {
    for (size_t i = 0; i < _size; ++i)
        if (Data()[i].Equals(c)) return static_cast<int>(i);
    return -1;
}

void TContactList::Sort() {
    // Insertion sort: stable, allocates nothing, and the lists hold a handful of contacts.
    TContact* list = Data();
    for (size_t i = 1; i < _size; ++i) {
        const TContact c = list[i];
        size_t j = i;
        for (; j > 0 && CompareSeparation(c, list[j - 1]) < 0; --j) list[j] = list[j - 1];
        list[j] = c;
    }
}

void TContactList::RemoveRange(int start, int count) {
    if (start < 0 || count <= 0 || start >= Count()) return;
    const size_t from = static_cast<size_t>(start);
    const size_t to = std::min(_size, from + static_cast<size_t>(count));
    std::copy(begin() + to, end(), begin() + from);
    _size -= to - from;
}

void TContactList::_Grow() {
    // Once on the heap the list stays there; its room only grows.
    std::vector<TContact> more(std::max<size_t>(2 * Capacity(), 8));
    std::copy(begin(), end(), more.begin());
    _heap = std::move(more);
}

// ---------------------------------------------------------------- TArbiter

namespace {

// Bit j set when corner j, moved into the grid's frame, lies strictly inside its
// box (TAABB::Contains), for up to 64 corners; the moved corners are left in xs, ys.
uint64_t CornersInBox(const Vector2* corners, size_t count, const TMatrix& m, const TAABB& box, float* xs, float* ys) {
    const float minX = box._min.X + box._epsilon, maxX = box._max.X - box._epsilon;
    const float minY = box._min.Y + box._epsilon, maxY = box._max.Y - box._epsilon;
    uint64_t bits = 0;
    size_t j = 0;
#if defined(__SSE2__)
    // Four corners per round, with the scalar code's operations in each lane.
    const __m128 m11 = _mm_set1_ps(m.M11), m21 = _mm_set1_ps(m.M21), m41 = _mm_set1_ps(m.M41);
    const __m128 m12 = _mm_set1_ps(m.M12), m22 = _mm_set1_ps(m.M22), m42 = _mm_set1_ps(m.M42);
    const __m128 lowX = _mm_set1_ps(minX), highX = _mm_set1_ps(maxX);
    const __m128 lowY = _mm_set1_ps(minY), highY = _mm_set1_ps(maxY);
    for (; j + 4 <= count; j += 4) {
        const float* p = &corners[j].X;
        const __m128 ab = _mm_loadu_ps(p), cd = _mm_loadu_ps(p + 4);
        const __m128 cornerX = _mm_shuffle_ps(ab, cd, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 cornerY = _mm_shuffle_ps(ab, cd, _MM_SHUFFLE(3, 1, 3, 1));
        const __m128 x = _mm_add_ps(_mm_add_ps(_mm_mul_ps(cornerX, m11), _mm_mul_ps(cornerY, m21)), m41);
        const __m128 y = _mm_add_ps(_mm_add_ps(_mm_mul_ps(cornerX, m12), _mm_mul_ps(cornerY, m22)), m42);
        _mm_storeu_ps(xs + j, x);
        _mm_storeu_ps(ys + j, y);
        const __m128 in = _mm_and_ps(_mm_and_ps(_mm_cmplt_ps(lowX, x), _mm_cmplt_ps(x, highX)),
                                     _mm_and_ps(_mm_cmplt_ps(lowY, y), _mm_cmplt_ps(y, highY)));
        bits |= static_cast<uint64_t>(_mm_movemask_ps(in)) << j;
    }
#endif
    for (; j < count; ++j) {
        Vector2 local;
        Vector2::TransformRef(corners[j], m, local);
        xs[j] = local.X;
        ys[j] = local.Y;
        const bool in = minX < local.X && local.X < maxX && minY < local.Y && local.Y < maxY;
        bits |= static_cast<uint64_t>(in) << j;
    }
    return bits;
}

#if defined(__SSE2__)

// Lanes as 32-bit integers: a < b ? a : b, and a > b ? a : b.
inline __m128i MinInt(__m128i a, __m128i b) {
    const __m128i less = _mm_cmplt_epi32(a, b);
    return _mm_or_si128(_mm_and_si128(less, a), _mm_andnot_si128(less, b));
}
inline __m128i MaxInt(__m128i a, __m128i b) {
    const __m128i more = _mm_cmpgt_epi32(a, b);
    return _mm_or_si128(_mm_and_si128(more, a), _mm_andnot_si128(more, b));
}

// The grid's answer for four corners at once, given in the grid's frame, each
// lane with the operations of TGrid::_IntersectInBox in their order. Bit k of the
// result is set when corner k lies in the geometry (distance below zero); its
// distance and local normal are then in distance[k], nx[k] and ny[k]. Lanes
// outside the grid's box are computed on clamped cells and must be masked by the caller.
unsigned IntersectFour(__m128 x, __m128 y, const TGrid& grid, float* distance, float* nx, float* ny) {
    const __m128 minX = _mm_set1_ps(grid._aabb._min.X), minY = _mm_set1_ps(grid._aabb._min.Y);
    const __m128 cell = _mm_set1_ps(grid._gridCellSize), inv = _mm_set1_ps(grid._gridCellSizeInv);
    // _FloorToInt: toward zero, one less where that rounded up.
    auto floorToInt = [](__m128 v) {
        const __m128i i = _mm_cvttps_epi32(v);
        const __m128 up = _mm_cmplt_ps(v, _mm_cvtepi32_ps(i));
        return _mm_add_epi32(i, _mm_castps_si128(up));  // all bits set is -1
    };
    const __m128i zeroInt = _mm_setzero_si128();
    const __m128i column = MaxInt(MinInt(floorToInt(_mm_mul_ps(_mm_sub_ps(x, minX), inv)),
                                         _mm_set1_epi32(grid._columns - 2)),
                                  zeroInt);
    const __m128i row =
        MaxInt(MinInt(floorToInt(_mm_mul_ps(_mm_sub_ps(y, minY), inv)), _mm_set1_epi32(grid._rows - 2)), zeroInt);
    const __m128 fx = _mm_mul_ps(_mm_sub_ps(x, _mm_add_ps(minX, _mm_mul_ps(_mm_cvtepi32_ps(column), cell))), inv);
    const __m128 fy = _mm_mul_ps(_mm_sub_ps(y, _mm_add_ps(minY, _mm_mul_ps(_mm_cvtepi32_ps(row), cell))), inv);

    alignas(16) int columns[4], rows[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(columns), column);
    _mm_store_si128(reinterpret_cast<__m128i*>(rows), row);
    const size_t stride = static_cast<size_t>(grid._rows);
    const float* node[4];
    for (int k = 0; k < 4; ++k)
        node[k] = grid._nodeData + (static_cast<size_t>(columns[k]) * stride + static_cast<size_t>(rows[k]));
    // Built from the loads directly: lanes stored one by one and read back as a
    // whole would wait for the stores.
    const __m128 b = _mm_setr_ps(node[0][0], node[1][0], node[2][0], node[3][0]);
    const __m128 c = _mm_setr_ps(node[0][1], node[1][1], node[2][1], node[3][1]);
    const __m128 e = _mm_setr_ps(node[0][stride], node[1][stride], node[2][stride], node[3][stride]);
    const __m128 f = _mm_setr_ps(node[0][stride + 1], node[1][stride + 1], node[2][stride + 1], node[3][stride + 1]);
    const __m128 zero = _mm_setzero_ps();
    const __m128 anyInside = _mm_or_ps(_mm_or_ps(_mm_cmple_ps(b, zero), _mm_cmple_ps(c, zero)),
                                       _mm_or_ps(_mm_cmple_ps(e, zero), _mm_cmple_ps(f, zero)));
    const __m128 g = _mm_add_ps(b, _mm_mul_ps(fx, _mm_sub_ps(e, b)));
    const __m128 gy = _mm_sub_ps(_mm_add_ps(c, _mm_mul_ps(fx, _mm_sub_ps(f, c))), g);
    const __m128 d = _mm_add_ps(g, _mm_mul_ps(fy, gy));
    const unsigned hits = static_cast<unsigned>(_mm_movemask_ps(_mm_and_ps(anyInside, _mm_cmplt_ps(d, zero))));
    if (!hits) return 0;
    const __m128 gx = _mm_sub_ps(_mm_add_ps(e, _mm_mul_ps(fy, _mm_sub_ps(f, e))),
                                 _mm_add_ps(b, _mm_mul_ps(fy, _mm_sub_ps(c, b))));
    // A flat spot of the field keeps its zero normal instead of dividing by zero.
    const __m128 length = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(gx, gx), _mm_mul_ps(gy, gy)));
    const __m128 positive = _mm_cmpgt_ps(length, zero);
    const __m128 safe = _mm_or_ps(_mm_and_ps(positive, length), _mm_andnot_ps(positive, _mm_set1_ps(1.0f)));
    const __m128 ux = _mm_div_ps(gx, safe), uy = _mm_div_ps(gy, safe);
    _mm_storeu_ps(distance, d);
    _mm_storeu_ps(nx, _mm_or_ps(_mm_and_ps(positive, ux), _mm_andnot_ps(positive, gx)));
    _mm_storeu_ps(ny, _mm_or_ps(_mm_and_ps(positive, uy), _mm_andnot_ps(positive, gy)));
    return hits;
}

#endif

}  // namespace

std::unique_ptr<TArbiter> TArbiter::CreateArbiter(const std::shared_ptr<TGeom>& geom1,
                                                  const std::shared_ptr<TGeom>& geom2, TPhysicsSimulator& simulator) {
    auto a = std::make_unique<TArbiter>();
    a->ConstructArbiter(geom1, geom2, simulator);
    return a;
}

void TArbiter::ConstructArbiter(const std::shared_ptr<TGeom>& geom1, const std::shared_ptr<TGeom>& geom2,
                                TPhysicsSimulator& simulator) {
    _physicsSimulator = &simulator;
    if (geom1->_id < geom2->_id) {
        geometryA = geom1;
        geometryB = geom2;
    } else {
        geometryA = geom2;
        geometryB = geom1;
    }
    _CombineFriction();
}

void TArbiter::_CombineFriction() {
    const float fa = geometryA->_frictionCoefficient, fb = geometryB->_frictionCoefficient;
    _frictionCoefficientCombined =
        _physicsSimulator->_frictionType == FrictionType::Minimum ? std::min(fa, fb) : (fa + fb) / 2.0f;
}

void TArbiter::Reset() {
    _contactlist.Clear();
    geometryA.reset();
    geometryB.reset();
}

void TArbiter::_Collide(const std::shared_ptr<TGeom>& geom1, const std::shared_ptr<TGeom>& geom2, TContactList& list) {
    TPhysicsSimulator& sim = *_physicsSimulator;
    const int maxDetect = sim._maxContactsToDetect;
    const int maxResolve = sim._maxContactsToResolve;
    TGeom& a = *geom1;
    TGeom& b = *geom2;
    list.Clear();

    // The contacts found, in the order found. They become contacts only once the
    // deepest have been picked, so the ones dropped cost nothing more.
    struct Found {
        Vector2 position, normal;
        float separation;
        int vertex;
    };
    static thread_local std::vector<Found> found;
    found.clear();
    const size_t limit = static_cast<size_t>(std::max(maxDetect, 0));

    // Corners of one geometry against the other's grid. The normal always points from A to B.
    auto pass = [&](TGeom& owner, const TGeom& other, float sign, int firstNumber) {
        if (!owner._grid || found.size() >= limit) return;
        const TGrid& grid = *owner._grid;
        const TMatrix& inverse = owner.GetMatrixInverse();
        const auto& corners = other._worldVertices._vecArray;
        const size_t n = corners.size();
        // Most corners miss the grid's box: find the ones inside first, a block at a time.
        for (size_t block = 0; block < n; block += 64) {
            const size_t count = std::min<size_t>(64, n - block);
            alignas(16) float xs[64], ys[64];
            uint64_t inside = CornersInBox(&corners[block], count, inverse, grid._aabb, xs, ys);
#if defined(__SSE2__)
            // The corners inside the box, four at a time in index order; a short
            // last round repeats its first corner in the idle lanes.
            while (inside) {
                alignas(16) float lx[4], ly[4];
                int index[4];
                int lanes = 0;
                for (; inside && lanes < 4; ++lanes) {
                    const int j = std::countr_zero(inside);
                    inside &= inside - 1;
                    index[lanes] = j;
                    lx[lanes] = xs[j];
                    ly[lanes] = ys[j];
                }
                float distance[4], nx[4], ny[4];
                unsigned hits;
                if (lanes == 1) {
                    // A lone corner costs less one by one, with the same operations.
                    TFeature feature;
                    hits = grid._IntersectInBox(Vector2(lx[0], ly[0]), feature) && feature.Distance < 0.0f;
                    distance[0] = feature.Distance;
                    nx[0] = feature.Normal.X;
                    ny[0] = feature.Normal.Y;
                } else {
                    for (int k = lanes; k < 4; ++k) {
                        lx[k] = lx[0];
                        ly[k] = ly[0];
                    }
                    hits = IntersectFour(_mm_load_ps(lx), _mm_load_ps(ly), grid, distance, nx, ny) &
                           ((1u << lanes) - 1u);
                }
                while (hits) {
                    const int k = std::countr_zero(hits);
                    hits &= hits - 1;
                    const size_t j = block + static_cast<size_t>(index[k]);
                    Vector2 normal;
                    owner.TransformNormalToWorld(Vector2(nx[k], ny[k]), normal);
                    normal.X = sign * normal.X;
                    normal.Y = sign * normal.Y;
                    found.push_back({corners[j], normal, distance[k], firstNumber + static_cast<int>(j)});
                    if (found.size() >= limit) return;
                }
            }
#else
            TFeature feature;
            while (inside) {
                const size_t j = static_cast<size_t>(std::countr_zero(inside));
                inside &= inside - 1;
                if (!grid._IntersectInBox(Vector2(xs[j], ys[j]), feature) || !(feature.Distance < 0.0f)) continue;
                Vector2 normal;
                owner.TransformNormalToWorld(feature.Normal, normal);
                normal.X = sign * normal.X;
                normal.Y = sign * normal.Y;
                found.push_back({corners[block + j], normal, feature.Distance, firstNumber + static_cast<int>(block + j)});
                if (found.size() >= limit) return;
            }
#endif
        }
    };
    pass(a, b, 1.0f, 0);
    // Contacts of the second pass are numbered after B's corners (after none when A has no grid).
    pass(b, a, -1.0f, a._grid ? b._worldVertices.Count() : 0);

    // Deepest first (equal depths keep their order); only the deepest maxResolve are kept.
    for (size_t i = 1; i < found.size(); ++i) {
        const Found f = found[i];
        size_t j = i;
        for (; j > 0 && f.separation < found[j - 1].separation; --j) found[j] = found[j - 1];
        found[j] = f;
    }
    size_t keep = found.size();
    if (maxResolve >= 0) keep = std::min(keep, static_cast<size_t>(maxResolve));
    const TContactId base = TContactId::Create(2, 0, 1);
    for (size_t i = 0; i < keep; ++i) {
        TContactId id = base;
        id._geometryAVertex = found[i].vertex;
        list.Append().Init(found[i].position, found[i].normal, found[i].separation, id);
    }

    // Each side's listeners see the pair with their own geometry first; a refusal drops the step's contacts.
    if (!list.IsEmpty() && !a.OnCollision(geom1, geom2, &list)) list.Clear();
    if (list.IsEmpty()) return;
    if (!b.OnCollision(geom2, geom1, &list)) list.Clear();
}

void TArbiter::Collide() {
    // What the current contacts carry into the step: their ids and impulses.
    struct Carried {
        TContactId id;
        float normalImpulse, tangentImpulse;
    };
    static thread_local std::vector<Carried> carried;
    carried.clear();
    // Corner numbers below 64 of the current contacts, as bits: most new corners
    // are ruled out at once, the rest looked up among the few carried.
    uint64_t corners = 0;
    for (const TContact& old : _contactlist) {
        carried.push_back({old._contactId, old._normalImpulse, old._tangentImpulse});
        const int v = old._contactId._geometryAVertex;
        if (v >= 0 && v < 64) corners |= uint64_t{1} << v;
    }
    _Collide(geometryA, geometryB, _contactlist);
    // A contact found again at the same corner starts from the impulses it had.
    for (TContact& c : _contactlist) {
        const int v = c._contactId._geometryAVertex;
        if (v >= 0 && v < 64 && !((corners >> v) & 1)) continue;
        for (const Carried& old : carried) {
            if (!old.id.Equals(c._contactId)) continue;
            c._normalImpulse = old.normalImpulse;
            c._tangentImpulse = old.tangentImpulse;
            break;
        }
    }
}

void TArbiter::PreStepImpulse(float inverseDt) {
    if (!geometryA->_collisionResponseEnabled || !geometryB->_collisionResponseEnabled) return;
    TBody& body1 = *geometryA->_body;
    TBody& body2 = *geometryB->_body;
    const TPhysicsSimulator& sim = *_physicsSimulator;
    const float restitution = (geometryA->_restitutionCoefficient + geometryB->_restitutionCoefficient) / 2.0f;
    for (TContact& c : _contactlist)
        PreStepContact(c, body1, body2, inverseDt, sim._biasFactor, sim._allowedPenetration, restitution);
}

void TArbiter::ApplyImpulse() {
    if (!geometryA->_collisionResponseEnabled || !geometryB->_collisionResponseEnabled) return;
    TBody& body1 = *geometryA->_body;
    TBody& body2 = *geometryB->_body;
    for (TContact& c : _contactlist) SolveContact(c, body1, body2, _frictionCoefficientCombined);
}

std::unique_ptr<TArbiterPool> TArbiterPool::Create(int size) {
    auto pool = std::make_unique<TArbiterPool>();
    pool->InitPool(size);
    return pool;
}

// ---------------------------------------------------------------- TArbiterPairIndex

namespace {

uint64_t Mix(uint64_t k) {
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdULL;
    k ^= k >> 33;
    k *= 0xc4ceb9fe1a85ec53ULL;
    k ^= k >> 33;
    return k;
}

}  // namespace

size_t TArbiterPairIndex::SlotOf(uint64_t key) const { return Mix(key) & (_slots.size() - 1); }

TArbiterPairIndex::Slot* TArbiterPairIndex::Lookup(uint64_t key) {
    if (_slots.empty()) return nullptr;
    const size_t mask = _slots.size() - 1;
    for (size_t i = SlotOf(key);; i = (i + 1) & mask) {
        Slot& s = _slots[i];
        if (!s.arbiter) return nullptr;
        if (s.key == key) return &s;
    }
}

void TArbiterPairIndex::Insert(uint64_t key, TArbiter* arbiter) {
    if ((_size + 1) * 2 > _slots.size()) {
        std::vector<Slot> old = std::move(_slots);
        _slots.assign(std::max<size_t>(64, old.size() * 2), Slot());
        _size = 0;
        for (const Slot& s : old)
            if (s.arbiter) _Place(s);
    }
    if (Slot* s = Lookup(key)) {
        s->arbiter = arbiter;
        s->inList = true;
        return;
    }
    _Place(Slot{key, arbiter, true});
}

void TArbiterPairIndex::_Place(const Slot& slot) {
    const size_t mask = _slots.size() - 1;
    for (size_t i = SlotOf(slot.key);; i = (i + 1) & mask) {
        if (!_slots[i].arbiter) {
            _slots[i] = slot;
            ++_size;
            return;
        }
    }
}

void TArbiterPairIndex::Erase(uint64_t key) {
    if (_slots.empty()) return;
    const size_t mask = _slots.size() - 1;
    size_t i = SlotOf(key);
    while (true) {
        if (!_slots[i].arbiter) return;
        if (_slots[i].key == key) break;
        i = (i + 1) & mask;
    }
    // Backward-shift deletion keeps every probe chain unbroken without tombstones.
    size_t hole = i;
    for (size_t j = (hole + 1) & mask; _slots[j].arbiter; j = (j + 1) & mask) {
        const size_t home = SlotOf(_slots[j].key);
        // Move j into the hole unless its home lies cyclically in (hole, j].
        const bool homeInRange = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
        if (!homeInRange) {
            _slots[hole] = _slots[j];
            hole = j;
        }
    }
    _slots[hole] = Slot();
    --_size;
}

void TArbiterPairIndex::Clear() {
    std::fill(_slots.begin(), _slots.end(), Slot());
    _size = 0;
}

// ---------------------------------------------------------------- TArbiterList

void TArbiterList::Clear() {
    _list.clear();
    _resting.clear();
    _index.Clear();
}

void TArbiterList::Add(std::unique_ptr<TArbiter> arbiter) {
    _index.Insert(TArbiterPairIndex::Key(*arbiter->geometryA, *arbiter->geometryB), arbiter.get());
    arbiter->_inList = true;
    _list.push_back(std::move(arbiter));
}

bool TArbiterList::Wake(const TGeom& a, const TGeom& b) {
    TArbiterPairIndex::Slot* s = _index.Lookup(TArbiterPairIndex::Key(a, b));
    if (!s) return false;
    if (s->inList) return true;
    // Taken up again as a new arbiter would be: the friction of this moment, no contacts.
    TArbiter& arbiter = *s->arbiter;
    s->inList = true;
    arbiter._CombineFriction();
    arbiter._inList = true;
    _list.push_back(std::move(_resting[arbiter._restingIndex]));
    return true;
}

std::unique_ptr<TArbiter> TArbiterList::Remove(const TArbiter& arbiter) {
    TArbiter* found = Find(*arbiter.geometryA, *arbiter.geometryB);
    if (!found) return nullptr;
    auto it = std::find_if(_list.begin(), _list.end(), [found](const auto& a) { return a.get() == found; });
    std::unique_ptr<TArbiter> removed = std::move(*it);
    _list.erase(it);
    _index.Erase(TArbiterPairIndex::Key(*removed->geometryA, *removed->geometryB));
    removed->_inList = false;
    return removed;
}

void TArbiterList::RemoveContactCountEqualsZero(TArbiterPool&) {
    const size_t firstResting = _resting.size();
    size_t kept = 0;
    for (size_t i = 0; i < _list.size(); ++i) {
        std::unique_ptr<TArbiter>& a = _list[i];
        if (ContactCountEqualsZero(*a)) {
            _index.Lookup(TArbiterPairIndex::Key(*a->geometryA, *a->geometryB))->inList = false;
            a->_inList = false;
            a->_restingIndex = _resting.size();
            _resting.push_back(std::move(a));
        } else {
            if (kept != i) _list[kept] = std::move(a);
            ++kept;
        }
    }
    _list.resize(kept);
    for (size_t i = firstResting; i < _resting.size(); ++i) {
        // A listener may only queue changes, so the arbiter stays where it is while it hears.
        TArbiter& a = *_resting[i];
        a.geometryA->OnCollisionExit(a.geometryA, a.geometryB);
    }
}

void TArbiterList::ReleaseResting(TArbiterPool& pool) {
    for (std::unique_ptr<TArbiter>& a : _resting) {
        if (!a) continue;  // woken
        _index.Erase(TArbiterPairIndex::Key(*a->geometryA, *a->geometryB));
        a->Reset();
        pool.Free(std::move(a));
    }
    _resting.clear();
}

int TArbiterList::RestingCount() const {
    return static_cast<int>(std::count_if(_resting.begin(), _resting.end(), [](const auto& a) { return a != nullptr; }));
}

void TArbiterList::RemoveWithGeomId(int geomId) {
    auto drop = [&](std::vector<std::unique_ptr<TArbiter>>& arbiters, bool compact) {
        size_t kept = 0;
        for (size_t i = 0; i < arbiters.size(); ++i) {
            std::unique_ptr<TArbiter>& a = arbiters[i];
            if (a && (a->geometryA->_id == geomId || a->geometryB->_id == geomId)) {
                _index.Erase(TArbiterPairIndex::Key(*a->geometryA, *a->geometryB));
                a.reset();
                if (compact) continue;
            }
            if (!compact) continue;
            if (kept != i) arbiters[kept] = std::move(a);
            ++kept;
        }
        if (compact) arbiters.resize(kept);
    };
    drop(_list, true);
    drop(_resting, false);  // resting arbiters keep their slots: their indices stay valid
}

}  // namespace zk
