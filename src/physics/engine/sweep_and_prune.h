// Sweep and prune: every geometry's box, widened by fTol, is an interval on each
// axis; the interval ends (extents) stay sorted from step to step and the sort's
// crossings keep the set of overlapping pairs up to date, so a still scene costs
// little. Adding a geometry inserts it incrementally; removing one rebuilds.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

#include "physics/engine/broadphase.h"

namespace zk {

class TSweepAndPruneCollider;
class TExtentInfo;

// One end of a geometry's interval on one axis.
class TExtent {
public:
    int _isMin = 0;  // 1 for the low end
    float _value = 0.0f;
    TExtentInfo* _info = nullptr;

    static TExtent Create(TExtentInfo* info, float value, int isMin) { return {isMin, value, info}; }
};

// A geometry's interval on one axis, with the geometries whose intervals contain
// its low end: those still to be tested for a pair, and those tested. Each is
// held by its interval on the same axis (an info of the same list), whose order
// does not matter.
class TExtentInfo {
public:
    std::shared_ptr<TGeom> _geometry;
    TExtent _min;
    TExtent _max;
    std::vector<TExtentInfo*> _overlaps;
    std::vector<TExtentInfo*> _underConsideration;

    static std::unique_ptr<TExtentInfo> Create(std::shared_ptr<TGeom> geom, float min, float max);
};

// Two geometries, the smaller id first.
class TCollisionPair {
public:
    std::shared_ptr<TGeom> geom1;
    std::shared_ptr<TGeom> geom2;

    static TCollisionPair Create(const std::shared_ptr<TGeom>& a, const std::shared_ptr<TGeom>& b);
    // geom1 id * 10000 + geom2 id, wide enough for any two ids.
    int64_t GetHashCode() const;
    // By the two ids: the order of GetHashCode for ids below 10000, and never equal for different id pairs.
    int Compare(const TCollisionPair& other) const;
};

// The pairs whose widened boxes overlap, keyed and ordered by their two ids (not by
// GetHashCode: once ids reach 10000 two pairs could share a hash, and the later one's
// collisions would be lost). The
// sort asks far more often about pairs that are not there than the set changes:
// a hash set of the keys answers those without walking the ordered map.
class TCollisionPairDictionary {
public:
    std::map<std::pair<int, int>, TCollisionPair> _map;
    std::unordered_set<uint64_t> _keys;

    void AddPair(const std::shared_ptr<TGeom>& a, const std::shared_ptr<TGeom>& b);
    void RemovePair(const std::shared_ptr<TGeom>& a, const std::shared_ptr<TGeom>& b);
    std::vector<TCollisionPair> Keys() const;
    void Clear() {
        _map.clear();
        _keys.clear();
    }
    int Count() const { return static_cast<int>(_map.size()); }
};

// The extents of one axis, sorted by value.
class TExtentList {
public:
    std::vector<TExtent*> _list;
    TSweepAndPruneCollider* _owner = nullptr;

    static TExtentList Create(TSweepAndPruneCollider* owner) {
        TExtentList l;
        l._owner = owner;
        return l;
    }
    int Count() const { return static_cast<int>(_list.size()); }
    bool IsEmpty() const { return _list.empty(); }
    void Clear() { _list.clear(); }
    void Add(TExtent* e) { _list.push_back(e); }
    TExtent* AtIndex(int i) const { return _list[static_cast<size_t>(i)]; }

    // Inserts the extent after every smaller one (and, at an equal value, a max
    // after the mins); returns its index.
    int InsertIntoSortedList(TExtent* extent);
    // Inserts a new geometry's two extents and finds the intervals that contain its low end.
    void IncrementalInsertExtent(TExtentInfo& info);
    // By value (a NaN after every number), a min before a max at equal values, stably.
    // Not by CompareExtents: its "less than 1 apart is equal" is no order a sort can
    // keep (1.5 ~ 2.2 ~ 2.9 but 1.5 < 2.9), so a rebuild could sweep a max before the
    // min it closes and lose pairs that touch.
    void Sort();
    // The difference of the values cut toward zero to an integer (a coarse comparison).
    static int CompareExtents(const TExtent& a, const TExtent& b);
    // An insertion sort that keeps the pair sets in step with every crossing of two extents.
    void IncrementalSort();
};

class TExtentInfoList {
public:
    std::vector<std::unique_ptr<TExtentInfo>> _list;
    TSweepAndPruneCollider* _owner = nullptr;

    static TExtentInfoList Create(TSweepAndPruneCollider* owner) {
        TExtentInfoList l;
        l._owner = owner;
        return l;
    }
    int Count() const { return static_cast<int>(_list.size()); }
    bool IsEmpty() const { return _list.empty(); }
    void Clear() { _list.clear(); }
    void Add(std::unique_ptr<TExtentInfo> info) { _list.push_back(std::move(info)); }
    TExtentInfo& AtIndex(int i) const { return *_list[static_cast<size_t>(i)]; }
    // Tests the geometries under consideration and keeps them as overlaps.
    void MoveUnderConsiderationToOverlaps();
};

class TSweepAndPruneCollider : public IBroadPhaseCollider {
public:
    static inline float fTol = 0.01f;  // added around every box

    TPhysicsSimulator* _physics = nullptr;
    TExtentList _xExtentList, _yExtentList;
    TExtentInfoList _xInfoList, _yInfoList;
    TCollisionPairDictionary _collisionPairs;
    int _bForce = 0;  // 1: Run rebuilds from scratch every time

    static std::unique_ptr<TSweepAndPruneCollider> Create(TPhysicsSimulator& simulator);

    void ProcessRemovedGeoms() override;
    void Add(const std::shared_ptr<TGeom>& geom) override;
    void Update() override;

    // Whether the pair may collide and their boxes, each widened by fTol, overlap (touching counts).
    static int DoCollision(const TGeom& a, const TGeom& b);
    void UpdateExtentValues();
    // Every pair gets its arbiter.
    void HandleCollisions();
    void Run();
    void ForceNonIncrementalUpdate();
};

}  // namespace zk
