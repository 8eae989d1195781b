#include "physics/engine/broadphase.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "physics/engine/simulator.h"

namespace zk {

namespace {

int CompareValues(float a, float b) {
    if (a < b) return -1;
    if (a > b) return 1;
    if (a == b) return 0;
    // A NaN (a body that blew up) sorts after every number, so the order stays total.
    const bool nanA = std::isnan(a), nanB = std::isnan(b);
    return nanA == nanB ? 0 : (nanA ? 1 : -1);
}

// A stub's place in the stub order, copied next to it in the sorted array so that
// sorting compares neighbours without reaching into two wrappers each time.
// `tie` orders equal values as TStub::Compare does: begin stubs first, then by
// the wrapper's creation number.
struct StubKey {
    float value;
    uint32_t tie;
    TStub* stub;
};

bool KeyLess(const StubKey& a, const StubKey& b) {
    if (a.value < b.value) return true;
    if (a.value > b.value) return false;
    if (!(a.value == b.value)) {
        // A NaN sorts after every number; two NaNs fall to the tie.
        const bool nanA = std::isnan(a.value), nanB = std::isnan(b.value);
        if (nanA != nanB) return nanB;
    }
    return a.tie < b.tie;
}

// Between steps bodies move little and the arrays are nearly sorted: insertion
// sort is then linear. Should it have to move too much (a freshly filled array),
// the rest is left to std::sort. Both give the one order, as the stub order has
// no ties, and neither allocates once the key array has grown.
void SortStubs(std::vector<TStub*>& stubs, std::vector<StubKey>& keys) {
    const size_t n = stubs.size();
    keys.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const TStub& s = *stubs[i];
        keys[i] = {s.value, s.tie, stubs[i]};
    }
    size_t budget = 8 * n + 64;
    for (size_t i = 1; i < n; ++i) {
        const StubKey k = keys[i];
        size_t j = i;
        while (j > 0 && KeyLess(k, keys[j - 1])) {
            keys[j] = keys[j - 1];
            --j;
            if (--budget == 0) {
                keys[j] = k;
                std::sort(keys.begin(), keys.end(), KeyLess);
                i = n;
                break;
            }
        }
        if (i < n) keys[j] = k;
    }
    for (size_t i = 0; i < n; ++i) stubs[i] = keys[i].stub;
}

}  // namespace

TStub TStub::Create(TWrapper* wrapper, int begin) {
    return {wrapper, begin, 0.0f, (begin ? 0u : 0x80000000u) | (wrapper ? wrapper->_sequence : 0u)};
}

int TStub::Compare(const TStub& other) const {
    if (int c = CompareValues(value, other.value)) return c;
    if (begin != other.begin) return begin ? -1 : 1;
    if (wrapper != other.wrapper) return wrapper->_sequence < other.wrapper->_sequence ? -1 : 1;
    return 0;
}

// ---------------------------------------------------------------- TWrapper

std::unique_ptr<TWrapper> TWrapper::Create(std::shared_ptr<TGeom> geom, unsigned sequence) {
    auto w = std::make_unique<TWrapper>();
    w->geom = std::move(geom);
    w->_sequence = sequence;
    w->_xBegin = TStub::Create(w.get(), 1);
    w->_xEnd = TStub::Create(w.get(), 0);
    w->_yBegin = TStub::Create(w.get(), 1);
    w->_yEnd = TStub::Create(w.get(), 0);
    return w;
}

void TWrapper::AddStubs(std::vector<TStub*>& xStubs, std::vector<TStub*>& yStubs) {
    xStubs.push_back(&_xBegin);
    xStubs.push_back(&_xEnd);
    yStubs.push_back(&_yBegin);
    yStubs.push_back(&_yEnd);
}

void TWrapper::Update() {
    const TAABB& box = geom->_aabb;
    shouldAddNode = box._min.Equals(box._max) ? 0 : 1;
    _xBegin.value = box._min.X;
    _xEnd.value = box._max.X;
    _yBegin.value = box._min.Y;
    _yEnd.value = box._max.Y;
}

// ---------------------------------------------------------------- TSelectiveSweepCollider

std::unique_ptr<TSelectiveSweepCollider> TSelectiveSweepCollider::Create(TPhysicsSimulator& simulator) {
    auto c = std::make_unique<TSelectiveSweepCollider>();
    c->_physicsSimulator = &simulator;
    return c;
}

void TSelectiveSweepCollider::Add(const std::shared_ptr<TGeom>& geom) {
    _wrappers.push_back(TWrapper::Create(geom, _nextSequence++));
    _wrappers.back()->AddStubs(_xStubArray, _yStubArray);
}

void TSelectiveSweepCollider::Clear() {
    _wrappers.clear();
    _xStubArray.clear();
    _yStubArray.clear();
    _currentBodies.clear();
}

void TSelectiveSweepCollider::_RemoveStubAtIndex(std::vector<TStub*>& array, int i) {
    if (i < 0 || static_cast<size_t>(i) >= array.size()) return;
    array.erase(array.begin() + i);
}

void TSelectiveSweepCollider::ProcessRemovedGeoms() {
    // Stubs first: they point into the wrappers that are about to go.
    bool any = std::any_of(_wrappers.begin(), _wrappers.end(), [](const auto& w) { return WrapperIsRemoved(*w); });
    if (!any) return;
    std::erase_if(_xStubArray, [](const TStub* s) { return StubIsRemoved(*s); });
    std::erase_if(_yStubArray, [](const TStub* s) { return StubIsRemoved(*s); });
    _currentBodies.compact();
    for (size_t i = _currentBodies.size(); i-- > 0;)
        if (WrapperIsRemoved(*_currentBodies.wrappers[i])) _currentBodies.erase(i);
    std::erase_if(_wrappers, [](const auto& w) { return WrapperIsRemoved(*w); });
}

void TSelectiveSweepCollider::Update() {
    InternalUpdate();
    _DetectInternal(_ShouldDoX());
}

void TSelectiveSweepCollider::InternalUpdate() {
    for (auto& w : _wrappers) w->Update();
    static thread_local std::vector<StubKey> keys;
    SortStubs(_xStubArray, keys);
    SortStubs(_yStubArray, keys);
}

bool TSelectiveSweepCollider::_ShouldDoX() const {
    // The number of overlapping interval pairs on each axis; sweep the smaller.
    long long xOpen = 0, yOpen = 0, xSum = 0, ySum = 0;
    const size_t n = std::min(_xStubArray.size(), _yStubArray.size());
    for (size_t i = 0; i < n; ++i) {
        if (_xStubArray[i]->begin) {
            xSum += xOpen;
            ++xOpen;
        } else {
            --xOpen;
        }
        if (_yStubArray[i]->begin) {
            ySum += yOpen;
            ++yOpen;
        } else {
            --yOpen;
        }
    }
    return xSum < ySum;
}

void TSelectiveSweepCollider::_DetectInternal(bool doX) {
    const std::vector<TStub*>& stubs = doX ? _xStubArray : _yStubArray;
    _currentBodies.clear();
    _candidates.clear();
    for (TStub* s : stubs) {
        if (!s) continue;
        TWrapper* w = s->wrapper;
        if (s->begin) {
            if (doX)
                w->SetY();
            else
                w->SetX();
            const float minf = w->minf, maxf = w->maxf;
            const OpenIntervals& open = _currentBodies;
            const size_t count = open.size();
            size_t i = 0;
#if defined(__SSE2__)
            const __m128 low = _mm_set1_ps(minf), high = _mm_set1_ps(maxf);
            for (; i + 4 <= count; i += 4) {
                const __m128 overlap = _mm_and_ps(_mm_cmpge_ps(_mm_loadu_ps(&open.maxf[i]), low),
                                                  _mm_cmple_ps(_mm_loadu_ps(&open.minf[i]), high));
                for (unsigned m = static_cast<unsigned>(_mm_movemask_ps(overlap)); m; m &= m - 1)
                    _candidates.emplace_back(w, open.wrappers[i + static_cast<size_t>(std::countr_zero(m))]);
            }
#endif
            for (; i < count; ++i)
                if (open.maxf[i] >= minf && open.minf[i] <= maxf) _candidates.emplace_back(w, open.wrappers[i]);
            if (w->shouldAddNode) _currentBodies.push(minf, maxf, w);
        } else if (w->shouldAddNode) {
            _currentBodies.close(*w);
        }
    }
    // The pairs go to the filter and the arbiters in the order the sweep found them.
    // Their geometries, bodies and pair-index slots lie apart in memory: the ones a
    // little ahead are asked for while a pair is handled.
    const size_t n = _candidates.size();
    TArbiterList& arbiters = _physicsSimulator->_arbiterList;
    for (size_t i = 0; i < n; ++i) {
        if (i + 16 < n) {
            for (const TWrapper* ahead : {_candidates[i + 16].first, _candidates[i + 16].second}) {
                __builtin_prefetch(&ahead->geom->_id);
                __builtin_prefetch(&ahead->geom->_body);
            }
        }
        if (i + 8 < n) {
            const TGeom& g1 = *_candidates[i + 8].first->geom;
            const TGeom& g2 = *_candidates[i + 8].second->geom;
            __builtin_prefetch(&g1._body->_enabled);
            __builtin_prefetch(&g2._body->_enabled);
            arbiters.PrefetchPair(g1, g2);
        }
        _OnCollision(_candidates[i].first->geom, _candidates[i].second->geom);
    }
    _candidates.clear();
}

void TSelectiveSweepCollider::_OnCollision(const std::shared_ptr<TGeom>& geom1, const std::shared_ptr<TGeom>& geom2) {
    if (PairMayCollide(*geom1, *geom2)) AddPairArbiter(*_physicsSimulator, geom1, geom2);
}

void AddPairArbiter(TPhysicsSimulator& sim, const std::shared_ptr<TGeom>& geom1, const std::shared_ptr<TGeom>& geom2) {
    const TGeom& g1 = *geom1;
    const TGeom& g2 = *geom2;
    const bool firstIsA = g1._id < g2._id;
    if (sim._arbiterList.Wake(firstIsA ? g1 : g2, firstIsA ? g2 : g1)) return;
    std::unique_ptr<TArbiter> arbiter = sim._arbiterPool->Fetch();
    arbiter->ConstructArbiter(geom1, geom2, sim);
    sim._arbiterList.Add(std::move(arbiter));
}

}  // namespace zk
