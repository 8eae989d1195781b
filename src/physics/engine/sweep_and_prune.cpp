/*
 * Finds pairs of geometries whose boxes overlap by keeping the low and high ends of the boxes
 * sorted along x and y. Update reuses the order of the last step: it refreshes the end values,
 * sorts both lists while noting which intervals begin or cease to overlap, and tests the new
 * candidates. ForceNonIncrementalUpdate rebuilds the same state from nothing and is needed after
 * removals. Both end by passing the shared pair dictionary to AddPairArbiter. On each axis an
 * overlap is noted with the interval that starts later, whose _underConsideration or _overlaps
 * holds the intervals open at its low end.
 */
#include "physics/engine/sweep_and_prune.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "physics/engine/simulator.h"

namespace zk {

namespace {

// Removes the entry (the last one takes its place); true when it was there.
bool RemoveInfo(std::vector<TExtentInfo*>& list, const TExtentInfo* info) {
    // Drops the first match only and does not keep the order: removing B from A, B, C, D leaves A,
    // D, C.
    auto it = std::find(list.begin(), list.end(), info);
    if (it == list.end()) return false;
    *it = list.back();
    list.pop_back();
    return true;
}

// Strictly before: by value with NaN after every number, then a min before a max.
bool ExtentBefore(const TExtent* a, const TExtent* b) {
    const bool nanA = std::isnan(a->_value), nanB = std::isnan(b->_value);
    // NaN needs a fixed place, because comparing it with < alone would break the strict ordering
    // that std::stable_sort requires.
    if (nanA != nanB) return nanB;
    if (!nanA && a->_value != b->_value) return a->_value < b->_value;
    // On equal values the min goes first, so intervals that merely touch count as overlapping: if
    // A ends at 5 and B starts at 5, A is still open when B begins.
    return a->_isMin && !b->_isMin;
}

}  // namespace

// ---------------------------------------------------------------- pairs

std::unique_ptr<TExtentInfo> TExtentInfo::Create(std::shared_ptr<TGeom> geom, float min, float max) {
    // The extents point back to their info and the extent lists point into it, so the info lives
    // on the heap, where its address survives moving the unique_ptr.
    auto info = std::make_unique<TExtentInfo>();
    info->_geometry = std::move(geom);
    info->_min = TExtent::Create(info.get(), min, 1);
    info->_max = TExtent::Create(info.get(), max, 0);
    return info;
}

TCollisionPair TCollisionPair::Create(const std::shared_ptr<TGeom>& a, const std::shared_ptr<TGeom>& b) {
    // The smaller id goes first, so (a, b) and (b, a) give the same pair.
    if (a->_id < b->_id) return {a, b};
    return {b, a};
}

// Different pairs can share a code: ids (1, 10005) and (2, 5) both give 20005. Use Compare to tell
// pairs apart. The cast comes before the multiplication, which is thus done in 64 bits.
int64_t TCollisionPair::GetHashCode() const { return static_cast<int64_t>(geom1->_id) * 10000 + geom2->_id; }

int TCollisionPair::Compare(const TCollisionPair& other) const {
    const std::pair<int, int> own(geom1->_id, geom2->_id), theirs(other.geom1->_id, other.geom2->_id);
    return own < theirs ? -1 : (theirs < own ? 1 : 0);
}

namespace {

// The two ids, the smaller first, as one key.
std::pair<int, int> OrderedIds(const TGeom& a, const TGeom& b) {
    return a._id < b._id ? std::pair<int, int>(a._id, b._id) : std::pair<int, int>(b._id, a._id);
}

uint64_t PackIds(const std::pair<int, int>& ids) {
    // Unlike GetHashCode this is unique for each pair of ids. Going through uint32_t stops a
    // negative second id from spreading its sign bits over the first.
    return (static_cast<uint64_t>(static_cast<uint32_t>(ids.first)) << 32) | static_cast<uint32_t>(ids.second);
}

}  // namespace

void TCollisionPairDictionary::AddPair(const std::shared_ptr<TGeom>& a, const std::shared_ptr<TGeom>& b) {
    const std::pair<int, int> ids = OrderedIds(*a, *b);
    // _keys mirrors the ids in _map and answers first, so a pair reported by both axes is stored
    // once. The two containers must change together.
    if (!_keys.insert(PackIds(ids)).second) return;
    _map.try_emplace(ids, TCollisionPair::Create(a, b));
}

void TCollisionPairDictionary::RemovePair(const std::shared_ptr<TGeom>& a, const std::shared_ptr<TGeom>& b) {
    const std::pair<int, int> ids = OrderedIds(*a, *b);
    if (_keys.erase(PackIds(ids)) == 0) return;
    _map.erase(ids);
}

std::vector<TCollisionPair> TCollisionPairDictionary::Keys() const {
    std::vector<TCollisionPair> keys;
    keys.reserve(_map.size());
    for (const auto& [key, pair] : _map) keys.push_back(pair);
    return keys;
}

// ---------------------------------------------------------------- TExtentList

int TExtentList::InsertIntoSortedList(TExtent* extent) {
    size_t passed = 0;
    while (passed < _list.size()) {
        const TExtent* current = _list[passed];
        // A new max passes an equal min, but a new min stops before an equal max. In a list of min
        // 1 and max 4, a min of 4 lands at index 1; in a list of min 1 and min 4, a max of 4 lands
        // at index 2.
        if (current->_value < extent->_value ||
            (current->_value == extent->_value && current->_isMin && !extent->_isMin))
            ++passed;
        else
            break;
    }
    _list.insert(_list.begin() + static_cast<std::ptrdiff_t>(passed), extent);
    return static_cast<int>(passed);
}

void TExtentList::IncrementalInsertExtent(TExtentInfo& info) {
    // The min goes in first; with min not above max the second insertion lands behind it, so b
    // remains valid.
    const int b = InsertIntoSortedList(&info._min);
    const int e = InsertIntoSortedList(&info._max);
    // The new interval contains the low end of every interval that starts inside it.
    for (int i = b + 1; i < e; ++i) {
        TExtent* extent = _list[static_cast<size_t>(i)];
        if (extent->_isMin) extent->_info->_underConsideration.push_back(&info);
    }
    // The intervals open at the new low end: those open at the nearest low end
    // before it, with that interval itself, less those that close in between. The
    // ones already tested count too: after a step they have left
    // _underConsideration for _overlaps.
    int m = b - 1;
    while (m >= 0 && !_list[static_cast<size_t>(m)]->_isMin) --m;
    // No interval starts before the new one, so none can be open at its low end.
    if (m < 0) return;
    TExtentInfo* nearest = _list[static_cast<size_t>(m)]->_info;
    auto& uc = info._underConsideration;
    // With A = [0, 10], B = [2, 4] and a new C = [5, 8], the nearest low end is B's. The
    // candidates are B and, from B's own lists, A; the loop below then meets B's high end at 4 and
    // leaves just A.
    uc.push_back(nearest);
    uc.insert(uc.end(), nearest->_underConsideration.begin(), nearest->_underConsideration.end());
    uc.insert(uc.end(), nearest->_overlaps.begin(), nearest->_overlaps.end());
    std::erase(uc, &info);
    for (int i = m; i < b; ++i) {
        TExtentInfo* closed = _list[static_cast<size_t>(i)]->_info;
        if (_list[static_cast<size_t>(i)]->_isMin) continue;
        RemoveInfo(uc, closed);
        if (RemoveInfo(info._overlaps, closed)) _owner->_collisionPairs.RemovePair(info._geometry, closed->_geometry);
    }
}

void TExtentList::Sort() { std::stable_sort(_list.begin(), _list.end(), ExtentBefore); }

int TExtentList::CompareExtents(const TExtent& a, const TExtent& b) {
    const float d = a._value - b._value;
    // NaN, which also results from subtracting equal infinities, must be caught here, since
    // converting it to int is undefined. The clamp below does the same for differences outside the
    // int range.
    if (std::isnan(d)) return 0;
    constexpr float kLimit = 2147483520.0f;  // the largest float below 2^31
    return static_cast<int>(std::clamp(d, -kLimit, kLimit));
}

// An insertion sort, cheap when little has moved since the last step. Each exchange of neighbours
// is also an event that updates the overlap lists, so a plain sort cannot take its place.
void TExtentList::IncrementalSort() {
    const size_t n = _list.size();
    if (n < 2) return;
    TCollisionPairDictionary& pairs = _owner->_collisionPairs;
    for (size_t i = 0; i + 1 < n; ++i) {
        TExtent* k = _list[i + 1];
        // Written as a negated > so that a comparison with NaN leaves the entry where it is.
        if (!(_list[i]->_value > k->_value)) continue;
        TExtentInfo& ki = *k->_info;
        size_t j = i + 1;
        while (j > 0 && _list[j - 1]->_value > k->_value) {
            TExtent* p = _list[j - 1];
            TExtentInfo& pi = *p->_info;
            if (k->_isMin) {
                if (p->_isMin) {
                    // k now starts before p: p no longer contains k's low end, k contains p's.
                    RemoveInfo(ki._underConsideration, &pi);
                    // The pair goes even though the intervals may still overlap: p now records k
                    // as a candidate, and MoveUnderConsiderationToOverlaps adds the pair again if
                    // the boxes pass the test.
                    if (RemoveInfo(ki._overlaps, &pi)) pairs.RemovePair(ki._geometry, pi._geometry);
                    pi._underConsideration.push_back(&ki);
                } else {
                    // k now starts before p ends.
                    ki._underConsideration.push_back(&pi);
                }
            } else if (p->_isMin) {
                // k now ends before p starts.
                RemoveInfo(pi._underConsideration, &ki);
                // Separation on one axis is enough to end the pair. Two high ends that change
                // places need no action, as neither low end is affected.
                if (RemoveInfo(pi._overlaps, &ki)) pairs.RemovePair(ki._geometry, pi._geometry);
            }
            // Shifts p up by one place; k is written once, after the loop, into the gap that is
            // left.
            _list[j] = p;
            --j;
        }
        _list[j] = k;
    }
}

// ---------------------------------------------------------------- TExtentInfoList

void TExtentInfoList::MoveUnderConsiderationToOverlaps() {
    for (const auto& ip : _list) {
        TExtentInfo& info = *ip;
        if (info._underConsideration.empty()) continue;
        const size_t first = info._overlaps.size();
        // Candidates move over even if the test below fails, because the sort must find them there
        // when the intervals separate. A pair apart on y is tested again when its y intervals
        // begin to overlap, so the axis that comes last adds the pair.
        info._overlaps.insert(info._overlaps.end(), info._underConsideration.begin(), info._underConsideration.end());
        info._underConsideration.clear();
        for (size_t i = first; i < info._overlaps.size(); ++i) {
            const std::shared_ptr<TGeom>& g = info._overlaps[i]->_geometry;
            if (TSweepAndPruneCollider::DoCollision(*info._geometry, *g))
                _owner->_collisionPairs.AddPair(info._geometry, g);
        }
    }
}

// ---------------------------------------------------------------- TSweepAndPruneCollider

std::unique_ptr<TSweepAndPruneCollider> TSweepAndPruneCollider::Create(TPhysicsSimulator& simulator) {
    auto c = std::make_unique<TSweepAndPruneCollider>();
    // The simulator is held by plain pointer and must outlive the collider.
    c->_physics = &simulator;
    c->_xExtentList = TExtentList::Create(c.get());
    c->_yExtentList = TExtentList::Create(c.get());
    c->_xInfoList = TExtentInfoList::Create(c.get());
    c->_yInfoList = TExtentInfoList::Create(c.get());
    return c;
}

int TSweepAndPruneCollider::DoCollision(const TGeom& a, const TGeom& b) {
    if (!PairMayCollide(a, b) || a._body == b._body) return 0;
    const TAABB& ba = a._aabb;
    const TAABB& bb = b._aabb;
    // Both boxes are widened by fTol, as in UpdateExtentValues, so boxes count as apart only when
    // the gap exceeds twice fTol on some axis.
    const bool apart = ba._min.X - fTol > bb._max.X + fTol || bb._min.X - fTol > ba._max.X + fTol ||
                       ba._min.Y - fTol > bb._max.Y + fTol || bb._min.Y - fTol > ba._max.Y + fTol;
    return apart ? 0 : 1;
}

void TSweepAndPruneCollider::Add(const std::shared_ptr<TGeom>& geom) {
    const TAABB& box = geom->_aabb;
    auto x = TExtentInfo::Create(geom, box._min.X, box._max.X);
    auto y = TExtentInfo::Create(geom, box._min.Y, box._max.Y);
    // The references are taken before the moves, which empty x and y but leave the infos at their
    // addresses.
    TExtentInfo& xi = *x;
    TExtentInfo& yi = *y;
    // Each geometry is appended to both info lists, so it has the same index in each;
    // UpdateExtentValues relies on that.
    _xInfoList.Add(std::move(x));
    _xExtentList.IncrementalInsertExtent(xi);
    _yInfoList.Add(std::move(y));
    _yExtentList.IncrementalInsertExtent(yi);
}

// The order matters: the sorts need fresh values, and candidates are tested only after both axes
// have recorded their changes.
void TSweepAndPruneCollider::Update() {
    UpdateExtentValues();
    _xExtentList.IncrementalSort();
    _yExtentList.IncrementalSort();
    _xInfoList.MoveUnderConsiderationToOverlaps();
    _yInfoList.MoveUnderConsiderationToOverlaps();
    HandleCollisions();
}

void TSweepAndPruneCollider::Run() {
    if (_bForce)
        ForceNonIncrementalUpdate();
    else
        Update();
}

void TSweepAndPruneCollider::ProcessRemovedGeoms() {
    auto removed = [](const auto& info) { return info->_geometry->isRemoved != 0; };
    auto extentRemoved = [](const TExtent* e) { return e->_info->_geometry->isRemoved != 0; };
    // Extents first: they point into the infos that are about to go.
    if (std::any_of(_xInfoList._list.begin(), _xInfoList._list.end(), removed)) {
        std::erase_if(_xExtentList._list, extentRemoved);
        std::erase_if(_xInfoList._list, removed);
    }
    if (std::any_of(_yInfoList._list.begin(), _yInfoList._list.end(), removed)) {
        std::erase_if(_yExtentList._list, extentRemoved);
        std::erase_if(_yInfoList._list, removed);
    }
    // The remaining infos may still hold pointers to the freed ones in their overlap lists. The
    // rebuild clears those lists without following the pointers and also drops the pairs of
    // removed geometries.
    ForceNonIncrementalUpdate();
}

void TSweepAndPruneCollider::UpdateExtentValues() {
    const int n = _xInfoList.Count();
    for (int i = 0; i < n; ++i) {
        TExtentInfo& xi = _xInfoList.AtIndex(i);
        TExtentInfo& yi = _yInfoList.AtIndex(i);
        const TAABB& box = xi._geometry->_aabb;
        xi._min._value = box._min.X - fTol;
        xi._max._value = box._max.X + fTol;
        yi._min._value = box._min.Y - fTol;
        yi._max._value = box._max.Y + fTol;
    }
}

void TSweepAndPruneCollider::HandleCollisions() {
    for (const auto& [key, pair] : _collisionPairs._map) AddPairArbiter(*_physics, pair.geom1, pair.geom2);
}

void TSweepAndPruneCollider::ForceNonIncrementalUpdate() {
    UpdateExtentValues();
    _collisionPairs.Clear();
    for (TExtentInfoList* infos : {&_xInfoList, &_yInfoList}) {
        for (const auto& info : infos->_list) {
            info->_overlaps.clear();
            info->_underConsideration.clear();
        }
    }
    _xExtentList.Sort();
    _yExtentList.Sort();
    std::vector<TExtentInfo*> active;
    for (TExtentList* extents : {&_xExtentList, &_yExtentList}) {
        active.clear();
        for (TExtent* extent : extents->_list) {
            TExtentInfo& info = *extent->_info;
            if (extent->_isMin) {
                // The intervals still open at this low end are the ones that overlap it. For A =
                // [0, 4] and B = [2, 6], B records A and A records nothing, so the pair is tested
                // once on this axis, at B's high end.
                info._overlaps = active;
                active.push_back(&info);
            } else {
                RemoveInfo(active, &info);
                for (const TExtentInfo* other : info._overlaps)
                    if (DoCollision(*info._geometry, *other->_geometry))
                        _collisionPairs.AddPair(info._geometry, other->_geometry);
            }
        }
    }
    HandleCollisions();
}

}  // namespace zk
