// Arbiters, contacts and the sequential-impulse contact solver.
//
// An arbiter stands for one pair of geometries whose boxes overlap. Each step it
// finds the pair's contacts (corners of one geometry inside the other's distance
// grid), keeps the deepest few, carries each contact's impulses into the next step
// by its id (warm starting), tells the geometries' listeners, and then solves them
// with restitution, friction and a separate bias impulse that removes penetration
// beyond an allowed depth without adding momentum.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "physics/engine/geom.h"
#include "physics/engine/lists.h"

namespace zk {

class TPhysicsSimulator;

// How the two friction coefficients of a pair combine.
struct FrictionType {
    static constexpr int Average = 0;
    static constexpr int Minimum = 1;
};

// Identifies a contact from step to step: (2, corner number, 1) for the contacts of an arbiter.
class TContactId {
public:
    int _geometryAIndex = 0;
    int _geometryAVertex = 0;
    int _geometryBIndex = 0;

    static TContactId Create(int aIndex, int aVertex, int bIndex) { return {aIndex, aVertex, bIndex}; }
    int GetGeom1Index() const { return _geometryAIndex; }
    void SetGeom1Index(int i) { _geometryAIndex = i; }
    int GetGeom2Index() const { return _geometryBIndex; }
    void SetGeom2Index(int i) { _geometryBIndex = i; }
    TContactId Clone() const { return *this; }
    void CopyTo(TContactId& id) const { id = *this; }
    bool Equals(const TContactId& other) const {
        return _geometryAIndex == other._geometryAIndex && _geometryAVertex == other._geometryAVertex &&
               _geometryBIndex == other._geometryBIndex;
    }
};

class TContact {
public:
    Vector2 Position;         // world point, a corner of one geometry
    Vector2 Normal;           // unit, from geometry A towards geometry B
    float Seperation = 0.0f;  // minus the penetration depth
    TContactId _contactId;
    float _normalImpulse = 0.0f;
    float _tangentImpulse = 0.0f;
    float _massNormal = 0.0f;
    float _massTangent = 0.0f;
    float _normalVelocityBias = 0.0f;
    float _normalImpulseBias = 0.0f;
    Vector2 _r1;
    Vector2 _r2;
    float _bounceVelocity = 0.0f;

    static TContact Create(const Vector2& position, const Vector2& normal, float separation, const TContactId& id);
    // Copies the values and zeroes the accumulated impulses, masses and biases.
    void Init(const Vector2& position, const Vector2& normal, float separation, const TContactId& id);
    void SetMassNormal(float v) { _massNormal = v; }
    void SetMassTangent(float v) { _massTangent = v; }
    void SetBias(float v) { _normalVelocityBias = v; }
    void SetNormalImpulse(float v) { _normalImpulse = v; }
    void SetTangentImpulse(float v) { _tangentImpulse = v; }
    bool Equals(const TContact& other) const { return other._contactId.Equals(_contactId); }
};

// Spare contacts for callers that keep contacts of their own; an arbiter keeps its
// contacts by value in its lists.
class TContactPool : public TPool<TContact> {
public:
    static std::unique_ptr<TContactPool> Create(int size);
    std::unique_ptr<TContact> _CreatePoolItem() override { return std::make_unique<TContact>(); }
};

// An ordered list of contacts, held by value. The first kInline live inside the
// list itself, so an arbiter's contacts sit in the arbiter; a longer list (more
// contacts resolved per pair than usual) moves them all to the heap.
class TContactList {
public:
    static constexpr size_t kInline = 4;

    TContactList() = default;
    TContactList(const TContactList&) = delete;
    TContactList& operator=(const TContactList&) = delete;

    int Count() const { return static_cast<int>(_size); }
    bool IsEmpty() const { return _size == 0; }
    void Clear() { _size = 0; }
    void Add(const TContact& c) { Append() = c; }
    // A new last element, to be filled in.
    TContact& Append() {
        if (_size == Capacity()) _Grow();
        return Data()[_size++];
    }
    const TContact& AtIndex(int i) const { return Data()[i]; }
    TContact& AtIndex(int i) { return Data()[i]; }
    TContact* begin() { return Data(); }
    TContact* end() { return Data() + _size; }
    const TContact* begin() const { return Data(); }
    const TContact* end() const { return Data() + _size; }
    // Index of the first contact with an equal id, else -1.
    int IndexOfSafe(const TContact& c) const;
    // By separation, deepest first; contacts of equal depth keep their order.
    void Sort();
    // Drops the contacts at start .. start + count - 1.
    void RemoveRange(int start, int count);
    static int CompareSeparation(const TContact& a, const TContact& b) {
        return a.Seperation < b.Seperation ? -1 : (a.Seperation == b.Seperation ? 0 : 1);
    }

private:
    size_t Capacity() const { return _heap.empty() ? kInline : _heap.size(); }
    TContact* Data() { return _heap.empty() ? _inline : _heap.data(); }
    const TContact* Data() const { return _heap.empty() ? _inline : _heap.data(); }
    void _Grow();

    size_t _size = 0;
    std::vector<TContact> _heap;  // all the contacts once there are more than kInline
    TContact _inline[kInline];
};

class TArbiter {
public:
    std::shared_ptr<TGeom> geometryA;  // the smaller geometry id
    std::shared_ptr<TGeom> geometryB;
    TPhysicsSimulator* _physicsSimulator = nullptr;
    float _frictionCoefficientCombined = 0.0f;
    TContactList _contactlist;  // the current contacts
    // Whether the arbiter is in its list; one that is not rests there (see TArbiterList).
    bool _inList = false;
    size_t _restingIndex = 0;

    static std::unique_ptr<TArbiter> CreateArbiter(const std::shared_ptr<TGeom>& geom1,
                                                   const std::shared_ptr<TGeom>& geom2, TPhysicsSimulator& simulator);

    const std::shared_ptr<TGeom>& GetGeomA() const { return geometryA; }
    void SetGeomA(std::shared_ptr<TGeom> g) { geometryA = std::move(g); }
    const std::shared_ptr<TGeom>& GetGeomB() const { return geometryB; }
    void SetGeomB(std::shared_ptr<TGeom> g) { geometryB = std::move(g); }
    // Orders the pair by geometry id and fixes the pair's friction.
    void ConstructArbiter(const std::shared_ptr<TGeom>& geom1, const std::shared_ptr<TGeom>& geom2,
                          TPhysicsSimulator& simulator);
    // The pair's friction from the geometries' coefficients and the simulator's friction type.
    void _CombineFriction();
    int GetContactCount() const { return _contactlist.Count(); }
    const TContactList& GetContactList() const { return _contactlist; }
    // Drops both geometries and the contacts.
    void Reset();
    void PreStepImpulse(float inverseDt);
    void ApplyImpulse();
    // This step's contacts, with the impulses of contacts found again.
    void Collide();
    // Fills the list with the pair's contacts of this step: corners of geom2 inside
    // geom1's grid, then corners of geom1 inside geom2's, at most maxContactsToDetect,
    // of which the maxContactsToResolve deepest are kept; then the listeners are asked.
    void _Collide(const std::shared_ptr<TGeom>& geom1, const std::shared_ptr<TGeom>& geom2, TContactList& list);
    // 0 when both arbiters join the same two geometries in the same order, else -1.
    int Compare(const TArbiter& other) const {
        return geometryA == other.geometryA && geometryB == other.geometryB ? 0 : -1;
    }
};

class TArbiterPool : public TPool<TArbiter> {
public:
    static std::unique_ptr<TArbiterPool> Create(int size);
    std::unique_ptr<TArbiter> _CreatePoolItem() override { return std::make_unique<TArbiter>(); }
};

// Finds the arbiter of a pair of geometry ids without walking the list, and
// whether it is in the list, without touching the arbiter itself.
class TArbiterPairIndex {
public:
    struct Slot {
        uint64_t key = 0;
        TArbiter* arbiter = nullptr;  // none: free slot
        bool inList = false;
    };

    static uint64_t Key(const TGeom& a, const TGeom& b) {
        return (static_cast<uint64_t>(static_cast<uint32_t>(a._id)) << 32) | static_cast<uint32_t>(b._id);
    }
    // The pair's slot, or none.
    Slot* Lookup(uint64_t key);
    const Slot* Lookup(uint64_t key) const { return const_cast<TArbiterPairIndex*>(this)->Lookup(key); }
    TArbiter* Find(uint64_t key) const {
        const Slot* s = Lookup(key);
        return s ? s->arbiter : nullptr;
    }
    // A new pair, in the list.
    void Insert(uint64_t key, TArbiter* arbiter);
    // Asks for the cache line where the pair's look-up starts.
    void Prefetch(uint64_t key) const {
        if (!_slots.empty()) __builtin_prefetch(&_slots[SlotOf(key)]);
    }
    void Erase(uint64_t key);
    void Clear();

private:
    void _Place(const Slot& slot);
    size_t SlotOf(uint64_t key) const;
    std::vector<Slot> _slots;
    size_t _size = 0;
};

// The arbiters of the pairs in contact, in the order they were found. Look-ups
// go by TArbiter::Compare (the same two geometries in the same order).
//
// An arbiter that ends a step without contacts leaves the list (geometry A hears
// that the pair separated) but is kept aside, resting, with its place in the pair
// index. Should the broad phase find the pair again in the next step, the arbiter
// goes back to the end of the list, just as a new one would; otherwise it goes
// to the pool. A pair whose boxes overlap without touching thus keeps one arbiter
// instead of taking a new one from the pool every step.
class TArbiterList {
public:
    std::vector<std::unique_ptr<TArbiter>> _list;

    int Count() const { return static_cast<int>(_list.size()); }
    bool IsEmpty() const { return _list.empty(); }
    void Clear();
    bool Contains(const TArbiter& arbiter) const { return Find(*arbiter.geometryA, *arbiter.geometryB) != nullptr; }
    // The pair's arbiter in the list, if any.
    TArbiter* Find(const TGeom& a, const TGeom& b) const {
        const TArbiterPairIndex::Slot* s = _index.Lookup(TArbiterPairIndex::Key(a, b));
        return s && s->inList ? s->arbiter : nullptr;
    }
    // Asks for the memory the look-up of the pair of two geometries will read.
    void PrefetchPair(const TGeom& g1, const TGeom& g2) const {
        _index.Prefetch(g1._id < g2._id ? TArbiterPairIndex::Key(g1, g2) : TArbiterPairIndex::Key(g2, g1));
    }
    // The pair's arbiter, in the list or resting.
    TArbiter* FindAny(const TGeom& a, const TGeom& b) const { return _index.Find(TArbiterPairIndex::Key(a, b)); }
    void Add(std::unique_ptr<TArbiter> arbiter);
    // The broad phase found the pair of geometries A and B: true when it has an
    // arbiter, which a resting one then shows by going back to the end of the list.
    bool Wake(const TGeom& a, const TGeom& b);
    // Removes (and returns) the first arbiter that compares equal to the given one.
    std::unique_ptr<TArbiter> Remove(const TArbiter& arbiter);
    const std::unique_ptr<TArbiter>& AtIndex(int i) const { return _list[static_cast<size_t>(i)]; }
    auto begin() const { return _list.begin(); }
    auto end() const { return _list.end(); }
    // Arbiters without contacts leave the list and rest; geometry A then hears that the pair separated.
    void RemoveContactCountEqualsZero(TArbiterPool& pool);
    // The resting arbiters that were not woken go to the pool.
    void ReleaseResting(TArbiterPool& pool);
    int RestingCount() const;
    // Drops (destroys) every arbiter of the geometry, resting ones too, without exit events.
    void RemoveWithGeom(const TGeom& geom) { RemoveWithGeomId(geom._id); }
    // The same by geometry id (ids are unique among built geometries).
    void RemoveWithGeomId(int geomId);
    static bool ContactCountEqualsZero(const TArbiter& arbiter) { return arbiter.GetContactCount() == 0; }

private:
    TArbiterPairIndex _index;  // every arbiter, in the list or resting
    std::vector<std::unique_ptr<TArbiter>> _resting;  // woken ones leave an empty slot
};

}  // namespace zk
