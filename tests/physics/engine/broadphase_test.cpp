/*
 * Checks which pairs of geoms the sweep collider hands on as arbiters, and the stub order that the
 * sweep depends on. Each geom has a begin and an end stub on both axes; the sweep walks one sorted
 * axis and pairs a box with those already open. The tests run the simulator's stages one by one,
 * or call the collider's inner methods, and read the result from the arbiter list. New geoms must
 * pass through _ProcessAddedItems before the collider knows them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <random>
#include <set>

#include "physics/engine/body_factory.h"
#include "physics/engine/geom_factory.h"
#include "physics/engine/simulator.h"

namespace zk {
namespace {

struct BroadThing {
    std::shared_ptr<TBody> body;
    std::shared_ptr<TGeom> geom;
};

BroadThing BroadAddBox(TPhysicsSimulator& sim, float x, float y, float w = 32, float h = 32, bool isStatic = false) {
    BroadThing t;
    t.body = TBodyFactory::CreateRectangleBody(nullptr, &sim, w, h, 1);
    t.body->SetStatic(isStatic);
    t.body->SetPosition(Vector2(x, y));
    t.geom = TGeomFactory::CreateRectangleGeom(&sim, t.body, w, h, std::nullopt, 0, -1);
    return t;
}

// The pairs the broad phase made arbiters for, by geometry id.
std::set<std::pair<int, int>> BroadPhasePairs(TPhysicsSimulator& sim) {
    // Queued geoms have to be added and removed first, or the sweep would work on the old set. No
    // narrow phase follows, so a pair without contacts still counts.
    sim._ProcessAddedItems();
    sim._ProcessRemovedItems();
    sim._DoBroadPhaseCollision();
    std::set<std::pair<int, int>> pairs;
    for (const auto& a : sim.GetArbiterList()) pairs.insert({a->geometryA->GetId(), a->geometryB->GetId()});
    return pairs;
}

TEST(physicsStubOrder, IsAStrictTotalOrder) {
    // Many equal values, begin and end stubs, and a NaN: the old order answered -1
    // both ways for two begin stubs of equal value, which made sorting undefined.
    std::vector<std::unique_ptr<TWrapper>> wrappers;
    std::vector<TStub> stubs;
    const float values[] = {0, 1, 1, 2, std::numeric_limits<float>::quiet_NaN()};
    // The stubs hold plain pointers to these wrappers, so the vector has to outlive them.
    for (unsigned i = 0; i < 12; ++i) wrappers.push_back(TWrapper::Create(nullptr, i));
    for (unsigned i = 0; i < 12; ++i)
        for (int begin = 0; begin < 2; ++begin) {
            TStub s = TStub::Create(wrappers[i].get(), begin);
            // Twenty-four stubs share five slots, two of which hold 1, so ties are plentiful.
            // Wrapper 1, for example, gets 2 for its end stub and NaN for its begin stub.
            s.value = values[(i * 3 + begin) % 5];
            stubs.push_back(s);
        }
    for (const TStub& a : stubs) {
        EXPECT_EQ(a.Compare(a), 0);
        for (const TStub& b : stubs) {
            // Swapping the operands must flip the sign, for NaN too.
            EXPECT_EQ(a.Compare(b), -b.Compare(a));
            if (&a != &b) {
                // Two different stubs never tie, which is what makes the sorted sequence unique.
                EXPECT_NE(a.Compare(b), 0);
            }
            // Transitivity is the last thing std::sort relies on; without it the sort has
            // undefined behaviour.
            for (const TStub& c : stubs) {
                if (a.Compare(b) < 0 && b.Compare(c) < 0) {
                    EXPECT_LT(a.Compare(c), 0);
                }
            }
        }
    }
    // So every input order sorts to the same sequence.
    std::vector<const TStub*> first, second;
    // Pointers are sorted rather than stubs, so the final comparison asks for the very same stub
    // in each place, not just for an equal value.
    for (const TStub& s : stubs) first.push_back(&s);
    second = first;
    std::shuffle(second.begin(), second.end(), std::mt19937(7));
    auto less = [](const TStub* a, const TStub* b) { return TStubComparer::CompareStubs(*a, *b) < 0; };
    std::sort(first.begin(), first.end(), less);
    std::sort(second.begin(), second.end(), less);
    EXPECT_EQ(first, second);
}

TEST(physicsStubOrder, BeginStubsComeFirstAtEqualValues) {
    auto w1 = TWrapper::Create(nullptr, 0), w2 = TWrapper::Create(nullptr, 1);
    TStub end1 = TStub::Create(w1.get(), 0), begin2 = TStub::Create(w2.get(), 1);
    // The box of w2 begins exactly where the box of w1 ends. With the begin stub first, w1 is
    // still open at that moment, so boxes that only touch become a pair.
    end1.value = begin2.value = 32;
    EXPECT_EQ(begin2.Compare(end1), -1);
    EXPECT_EQ(end1.Compare(begin2), 1);
    // The value is compared before the kind of stub, so a smaller begin stays in front.
    begin2.value = 31;
    EXPECT_EQ(end1.Compare(begin2), 1);
}

TEST(physicsBroadPhase, PairFilter) {
    // Before setup the boxes span -16 to 16 and 4 to 36 on x and overlap, so a missing pair is the
    // work of the setup. At 32 the edges meet at 16; at 32.01 a gap of 0.01 is enough to part
    // them.
    struct Case {
        const char* name;
        std::function<void(BroadThing&, BroadThing&)> setup;
        bool paired;
    } cases[] = {
        {"plain", [](BroadThing&, BroadThing&) {}, true},
        {"touching only", [](BroadThing&, BroadThing& b) { b.body->SetPosition(Vector2(32, 0)); }, true},
        {"apart", [](BroadThing&, BroadThing& b) { b.body->SetPosition(Vector2(32.01f, 0)); }, false},
        {"body disabled", [](BroadThing& a, BroadThing&) { a.body->SetEnabled(false); }, false},
        {"collision off", [](BroadThing&, BroadThing& b) { b.geom->SetCollisionEnabled(false); }, false},
        {"both static",
         [](BroadThing& a, BroadThing& b) {
             a.body->SetStatic(true);
             b.body->SetStatic(true);
         },
         false},
        {"one static", [](BroadThing& a, BroadThing&) { a.body->SetStatic(true); }, true},
        {"same group 3",
         [](BroadThing& a, BroadThing& b) {
             // Sharing a group keeps two geoms from colliding; different groups leave the pair
             // alone.
             a.geom->SetCollisionGroup(3);
             b.geom->SetCollisionGroup(3);
         },
         false},
        {"different groups",
         [](BroadThing& a, BroadThing& b) {
             a.geom->SetCollisionGroup(3);
             b.geom->SetCollisionGroup(4);
         },
         true},
        {"one side wants the other",
         [](BroadThing& a, BroadThing& b) {
             // a is in Cat1 and wants Cat2, b is in Cat3 and wants Cat1. Only b wants a, and that
             // is enough.
             a.geom->SetCollisionCategory(CollisionCategories::Cat1);
             a.geom->SetCollidesWith(CollisionCategories::Cat2);
             b.geom->SetCollisionCategory(CollisionCategories::Cat3);
             b.geom->SetCollidesWith(CollisionCategories::Cat1);
         },
         true},
        {"neither wants the other",
         [](BroadThing& a, BroadThing& b) {
             // Now b wants Cat4, so neither mask holds the other's category.
             a.geom->SetCollisionCategory(CollisionCategories::Cat1);
             a.geom->SetCollidesWith(CollisionCategories::Cat2);
             b.geom->SetCollisionCategory(CollisionCategories::Cat3);
             b.geom->SetCollidesWith(CollisionCategories::Cat4);
         },
         false},
    };
    for (const auto& c : cases) {
        // A new simulator for each case keeps flags and arbiters from carrying over.
        TPhysicsSimulator sim;
        BroadThing a = BroadAddBox(sim, 0, 0), b = BroadAddBox(sim, 20, 0);
        c.setup(a, b);
        EXPECT_EQ(BroadPhasePairs(sim).size(), c.paired ? 1u : 0u) << c.name;
    }
}

TEST(physicsBroadPhase, APairKeepsItsFirstArbiter) {
    TPhysicsSimulator sim;
    // The returned handles are dropped, yet the pair is found: the simulator keeps bodies and
    // geoms alive itself.
    BroadAddBox(sim, 0, 0);
    BroadAddBox(sim, 20, 0);
    BroadPhasePairs(sim);
    ASSERT_EQ(sim.GetArbiterList().Count(), 1);
    const TArbiter* first = sim.GetArbiterList().AtIndex(0).get();
    const size_t spare = sim._arbiterPool->_stack.size();
    // Nothing has moved, so the second sweep meets the same pair. It must neither list it twice
    // nor replace its arbiter, which could lose what is stored there.
    BroadPhasePairs(sim);
    EXPECT_EQ(sim.GetArbiterList().Count(), 1);
    EXPECT_EQ(sim.GetArbiterList().AtIndex(0).get(), first);
    EXPECT_EQ(sim._arbiterPool->_stack.size(), spare);
}

TEST(physicsBroadPhase, EitherAxisGivesTheSamePairs) {
    TPhysicsSimulator sim;
    for (int row = 0; row < 3; ++row)  // three rows of a column each, touching vertically
        for (int col = 0; col < 4; ++col) BroadAddBox(sim, col * 50.0f + row * 3.0f, row * 32.0f);
    BroadAddBox(sim, 60, 40, 200, 8);  // a plank across the columns
    sim._ProcessAddedItems();
    // The cast is not checked at run time, so the simulator has to be using this collider by
    // default.
    auto& collider = static_cast<TSelectiveSweepCollider&>(*sim._broadPhaseCollider);
    collider.InternalUpdate();
    std::set<std::pair<int, int>> byAxis[2];
    for (int axis = 0; axis < 2; ++axis) {
        // Emptied between the sweeps, so the second axis has to find its pairs by itself.
        sim.GetArbiterList().Clear();
        collider._DetectInternal(axis == 0);
        for (const auto& a : sim.GetArbiterList()) byAxis[axis].insert({a->geometryA->GetId(), a->geometryB->GetId()});
    }
    EXPECT_EQ(byAxis[0], byAxis[1]);
    // Boxes in a row are 18 apart. Four columns with two touching seams each give 8 pairs. The
    // plank spans x -40 to 160 and y 36 to 44, so it crosses the four boxes of the middle row and
    // no others.
    EXPECT_GE(byAxis[0].size(), 8u + 4u);
}

TEST(physicsBroadPhase, PointBoxIsNeverOpened) {
    TPhysicsSimulator sim;
    auto pointBody = TBodyFactory::CreateBody(nullptr, &sim, 1, 1);
    pointBody->SetPosition(Vector2(10, 10));
    // With radius 0 the box has no extent: its begin and end stubs both stand at x 10.
    auto point = TGeomFactory::CreateCircleGeom(&sim, pointBody, 0, 1, std::nullopt, 0, -1);  // one corner
    // This box and the next also overlap the point on y, so only the order along x can tell them
    // apart. The first is open when the point begins; the second begins after it and does not find
    // the point among the open ones.
    BroadThing opensBefore = BroadAddBox(sim, 5, 10, 16, 16);    // x -3..13, begins before the point
    BroadThing beginsAtPoint = BroadAddBox(sim, 26, 10, 32, 8);  // x 10..42, begins at the point's value, later
    auto& collider = static_cast<TSelectiveSweepCollider&>(*sim._broadPhaseCollider);
    sim._ProcessAddedItems();
    collider.InternalUpdate();
    collider._DetectInternal(true);
    std::set<int> partners;
    // The point can be on either side of the arbiter, since the ids decide which geom is A.
    for (const auto& a : sim.GetArbiterList())
        if (a->geometryA == point || a->geometryB == point)
            partners.insert((a->geometryA == point ? a->geometryB : a->geometryA)->GetId());
    EXPECT_EQ(partners, std::set<int>{opensBefore.geom->GetId()});
}

TEST(physicsBroadPhase, RemovalAndClear) {
    TPhysicsSimulator sim;
    BroadThing a = BroadAddBox(sim, 0, 0), b = BroadAddBox(sim, 20, 0);
    BroadPhasePairs(sim);
    auto& collider = static_cast<TSelectiveSweepCollider&>(*sim._broadPhaseCollider);
    // Two geoms with a begin and an end stub each.
    ASSERT_EQ(collider._xStubArray.size(), 4u);
    // Only queues the removal; the stubs go when the helper next processes removed items.
    sim.RemoveGeom(b.geom);
    EXPECT_TRUE(BroadPhasePairs(sim).empty());
    EXPECT_EQ(collider._xStubArray.size(), 2u);
    EXPECT_EQ(collider._yStubArray.size(), 2u);
    EXPECT_EQ(collider._wrappers.size(), 1u);

    collider.Clear();  // both arrays empty, no null slot left for the next sort
    EXPECT_TRUE(collider._xStubArray.empty());
    EXPECT_TRUE(collider._yStubArray.empty());
    EXPECT_TRUE(collider._wrappers.empty());
    // Added straight to the collider, past the simulator's queues.
    collider.Add(a.geom);
    collider.Add(b.geom);
    // b went through RemoveGeom above, so its mark is reset by hand before it is to pair again.
    b.geom->isRemoved = 0;
    sim.GetArbiterList().Clear();
    collider.Update();
    EXPECT_EQ(sim.GetArbiterList().Count(), 1);
}

TEST(physicsBroadPhase, RemoveStubAtIndex) {
    std::vector<TStub> stubs(5);
    // Builds a new array of pointers for each removal. The stubs themselves stay put, so comparing
    // addresses shows which entry went and that the rest kept their order.
    auto array = [&] {
        std::vector<TStub*> a;
        for (auto& s : stubs) a.push_back(&s);
        return a;
    };
    auto first = array();
    TSelectiveSweepCollider::_RemoveStubAtIndex(first, 0);
    EXPECT_EQ(first, std::vector<TStub*>({&stubs[1], &stubs[2], &stubs[3], &stubs[4]}));
    // Removing the last entry leaves nothing to shift, but the array must still shrink by one.
    auto last = array();
    TSelectiveSweepCollider::_RemoveStubAtIndex(last, 4);
    EXPECT_EQ(last, std::vector<TStub*>({&stubs[0], &stubs[1], &stubs[2], &stubs[3]}));
}

}  // namespace
}  // namespace zk
