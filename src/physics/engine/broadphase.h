// Broad phase: finds the pairs of geometries whose bounding boxes overlap and that
// may collide, and makes sure each such pair has one arbiter in the simulator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "physics/engine/geom.h"

namespace zk {

class TPhysicsSimulator;

class IBroadPhaseCollider {
public:
    virtual ~IBroadPhaseCollider() = default;
    // Lets go of the geometries marked removed.
    virtual void ProcessRemovedGeoms() = 0;
    virtual void Add(const std::shared_ptr<TGeom>& geom) = 0;
    // Finds this step's pairs.
    virtual void Update() = 0;
};

// The tests every broad phase puts a candidate pair through before its boxes:
// both bodies enabled, not one non-zero collision group, collision on for both,
// not both bodies static, and one side's category wanted by the other.
inline bool PairMayCollide(const TGeom& g1, const TGeom& g2) {
    const TBody& b1 = *g1._body;
    const TBody& b2 = *g2._body;
    if (!b1._enabled || !b2._enabled) return false;
    if (g1._collisionGroup == g2._collisionGroup && g1._collisionGroup != 0) return false;
    if (!g1._collisionEnabled || !g2._collisionEnabled) return false;
    if (b1._isStatic && b2._isStatic) return false;
    return ((g2._collisionCategories & g1._collidesWith) | (g1._collisionCategories & g2._collidesWith)) != 0;
}

// Gives the pair an arbiter from the simulator's pool unless it has one already;
// the pair keeps its arbiter (with its contacts and impulses) while it stays in contact.
void AddPairArbiter(TPhysicsSimulator& simulator, const std::shared_ptr<TGeom>& geom1,
                    const std::shared_ptr<TGeom>& geom2);

class TWrapper;

// One end of a geometry's box interval on one axis.
class TStub {
public:
    TWrapper* wrapper = nullptr;
    int begin = 0;  // 1: lower end, 0: upper end
    float value = 0.0f;
    // The order's tie-break as one number: begin stubs first, then the wrapper's
    // creation number (which a wrapper gets before its stubs).
    uint32_t tie = 0;

    static TStub Create(TWrapper* wrapper, int begin);
    // A strict total order: by value (NaN after every number), then begin before
    // end, then by the wrapper's creation number. Touching intervals thus overlap,
    // and sorting is well defined whatever the input order.
    int Compare(const TStub& other) const;
};

class TStubComparer {
public:
    static int CompareStubs(const TStub& a, const TStub& b) { return a.Compare(b); }
};

// One geometry in the selective sweep.
class TWrapper {
public:
    std::shared_ptr<TGeom> geom;
    int shouldAddNode = 0;  // 1 when the box is more than a single point
    float minf = 0.0f;      // the box's interval on the axis not being swept
    float maxf = 0.0f;
    TStub _xBegin;
    TStub _xEnd;
    TStub _yBegin;
    TStub _yEnd;
    unsigned _sequence = 0;  // creation number within its collider, the last key of the stub order
    size_t _openIndex = 0;   // its place among the sweep's open intervals while open

    static std::unique_ptr<TWrapper> Create(std::shared_ptr<TGeom> geom, unsigned sequence);
    void AddStubs(std::vector<TStub*>& xStubs, std::vector<TStub*>& yStubs);
    // Refreshes the stubs from the geometry's box.
    void Update();
    void SetX() {
        minf = _xBegin.value;
        maxf = _xEnd.value;
    }
    void SetY() {
        minf = _yBegin.value;
        maxf = _yEnd.value;
    }
};

// Sort-and-sweep: every geometry's box is two stubs on each axis; each step the
// stubs are refreshed and sorted on both axes and one sweep runs along the axis
// with fewer overlapping intervals.
class TSelectiveSweepCollider : public IBroadPhaseCollider {
public:
    TPhysicsSimulator* _physicsSimulator = nullptr;
    std::vector<std::unique_ptr<TWrapper>> _wrappers;
    std::vector<TStub*> _xStubArray;
    std::vector<TStub*> _yStubArray;
    // The intervals open at the sweep position, in the order they opened, with
    // their extents on the other axis in arrays of their own, so that the sweep
    // compares several at a time and reads no wrapper. A closed one stays in
    // place with bounds that overlap nothing (NaN compares false) until the closed
    // ones outnumber the open ones; the order of the open ones, which is the
    // order pairs are found in, never changes.
    struct OpenIntervals {
        std::vector<float> minf, maxf;
        std::vector<TWrapper*> wrappers;
        size_t closed = 0;
        size_t size() const { return wrappers.size(); }
        void clear() {
            minf.clear();
            maxf.clear();
            wrappers.clear();
            closed = 0;
        }
        void push(float low, float high, TWrapper* w) {
            w->_openIndex = wrappers.size();
            minf.push_back(low);
            maxf.push_back(high);
            wrappers.push_back(w);
        }
        void erase(size_t i) {
            minf.erase(minf.begin() + static_cast<std::ptrdiff_t>(i));
            maxf.erase(maxf.begin() + static_cast<std::ptrdiff_t>(i));
            wrappers.erase(wrappers.begin() + static_cast<std::ptrdiff_t>(i));
            for (size_t j = i; j < wrappers.size(); ++j) wrappers[j]->_openIndex = j;
        }
        // Closes w's interval if it is open (a box with a NaN corner can end before it begins).
        void close(const TWrapper& w) {
            const size_t i = w._openIndex;
            if (i >= wrappers.size() || wrappers[i] != &w) return;
            minf[i] = maxf[i] = std::numeric_limits<float>::quiet_NaN();
            wrappers[i] = nullptr;
            if (++closed * 2 > wrappers.size()) compact();
        }
        void compact() {
            size_t kept = 0;
            for (size_t i = 0; i < wrappers.size(); ++i) {
                if (!wrappers[i]) continue;
                minf[kept] = minf[i];
                maxf[kept] = maxf[i];
                wrappers[kept] = wrappers[i];
                wrappers[kept]->_openIndex = kept;
                ++kept;
            }
            minf.resize(kept);
            maxf.resize(kept);
            wrappers.resize(kept);
            closed = 0;
        }
    };
    OpenIntervals _currentBodies;
    std::vector<std::pair<TWrapper*, TWrapper*>> _candidates;  // pairs of the sweep, in the order found

    static std::unique_ptr<TSelectiveSweepCollider> Create(TPhysicsSimulator& simulator);

    void ProcessRemovedGeoms() override;
    void Add(const std::shared_ptr<TGeom>& geom) override;
    void Update() override;
    // Forgets every wrapper; both stub arrays are left empty.
    void Clear();
    static bool WrapperIsRemoved(const TWrapper& w) { return w.geom->isRemoved != 0; }
    static bool StubIsRemoved(const TStub& s) { return s.wrapper->geom->isRemoved != 0; }
    static void _RemoveStubAtIndex(std::vector<TStub*>& array, int i);
    void InternalUpdate();
    bool _ShouldDoX() const;
    void _DetectInternal(bool doX);
    void _OnCollision(const std::shared_ptr<TGeom>& geom1, const std::shared_ptr<TGeom>& geom2);

private:
    unsigned _nextSequence = 0;
};

}  // namespace zk
