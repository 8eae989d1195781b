#include "physics/engine/sweep_and_prune.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "physics/engine/body_factory.h"
#include "physics/engine/brute_force.h"
#include "physics/engine/geom_factory.h"
#include "physics/engine/simulator.h"

namespace zk {
namespace {

// A geometry with a chosen id, for the pair keys.
std::shared_ptr<TGeom> GeomWithId(int id) {
    auto body = TBodyFactory::CreateBody(nullptr, nullptr, 1, 1);
    auto geom = TGeomFactory::CreateRectangleGeom(nullptr, body, 10, 10, std::nullopt, 0, -1);
    geom->_id = id;
    return geom;
}

TEST(physicsSweepAndPrune, SortedInsertion) {
    TExtentList list;
    TExtent a = TExtent::Create(nullptr, 1, 1), b = TExtent::Create(nullptr, 3, 0), c = TExtent::Create(nullptr, 5, 1);
    EXPECT_EQ(list.InsertIntoSortedList(&a), 0);
    EXPECT_EQ(list.InsertIntoSortedList(&b), 1);
    EXPECT_EQ(list.InsertIntoSortedList(&c), 2);
    EXPECT_EQ(list._list, std::vector<TExtent*>({&a, &b, &c}));

    // At an equal value a min stands before a max, whichever came first.
    for (bool minFirst : {true, false}) {
        TExtentList equal;
        TExtent min = TExtent::Create(nullptr, 2, 1), max = TExtent::Create(nullptr, 2, 0);
        equal.InsertIntoSortedList(minFirst ? &min : &max);
        equal.InsertIntoSortedList(minFirst ? &max : &min);
        EXPECT_EQ(equal._list, std::vector<TExtent*>({&min, &max}));
    }
}

TEST(physicsSweepAndPrune, CompareAndSortExtents) {
    struct Case {
        float a, b;
        int expected;
    };
    const Case cases[] = {
        {2.9f, 2.1f, 0}, {2.1f, 3.5f, -1}, {10, 2.5f, 7}, {3e38f, -3e38f, 2147483520}, {-3e38f, 3e38f, -2147483520},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TExtentList::CompareExtents(TExtent::Create(nullptr, c.a, 1), TExtent::Create(nullptr, c.b, 1)),
                  c.expected)
            << c.a << " " << c.b;

    // Sort goes by value (not by the truncated difference), a min before a max, stably.
    TExtent e[] = {TExtent::Create(nullptr, 2.9f, 0), TExtent::Create(nullptr, 2.1f, 0),
                   TExtent::Create(nullptr, 2.9f, 1), TExtent::Create(nullptr, 2.1f, 0),
                   TExtent::Create(nullptr, 2.5f, 1)};
    TExtentList list;
    for (TExtent& x : e) list.Add(&x);
    list.Sort();
    EXPECT_EQ(list._list, std::vector<TExtent*>({&e[1], &e[3], &e[4], &e[2], &e[0]}));
}

TEST(physicsSweepAndPrune, PairDictionary) {
    auto g7 = GeomWithId(7), g3 = GeomWithId(3), g5 = GeomWithId(5), g2 = GeomWithId(2);
    const TCollisionPair pair = TCollisionPair::Create(g7, g3);
    EXPECT_EQ(pair.geom1, g3);
    EXPECT_EQ(pair.GetHashCode(), 30007);

    TCollisionPairDictionary dict;
    dict.AddPair(g5, g2);
    dict.AddPair(g2, g5);
    ASSERT_EQ(dict.Count(), 1);
    EXPECT_EQ(dict.Keys()[0].geom1, g2);
    EXPECT_EQ(dict.Keys()[0].geom2, g5);

    // Ids from 10000 on: (1, 10000) and (0, 20000) share the hash 20000 but stay two pairs;
    // large ids neither overflow nor collide.
    auto g1 = GeomWithId(1), g10000 = GeomWithId(10000), g0 = GeomWithId(0), g20000 = GeomWithId(20000);
    auto big1 = GeomWithId(300000), big2 = GeomWithId(300001);
    dict.AddPair(g10000, g1);
    dict.AddPair(g20000, g0);
    dict.AddPair(big2, big1);
    EXPECT_EQ(TCollisionPair::Create(g1, g10000).GetHashCode(), TCollisionPair::Create(g0, g20000).GetHashCode());
    EXPECT_EQ(TCollisionPair::Create(big1, big2).GetHashCode(), 300000LL * 10000 + 300001);
    std::vector<std::pair<int, int>> ids;
    for (const TCollisionPair& p : dict.Keys()) ids.emplace_back(p.geom1->_id, p.geom2->_id);
    EXPECT_EQ(ids, (std::vector<std::pair<int, int>>{{0, 20000}, {1, 10000}, {2, 5}, {300000, 300001}}));
    dict.RemovePair(g20000, g0);
    EXPECT_EQ(dict.Count(), 3);
}

struct Box {
    std::shared_ptr<TBody> body;
    std::shared_ptr<TGeom> geom;
};

Box AddBox(TPhysicsSimulator* sim, float x, float y, float size = 10, bool isStatic = false, int tag = 0) {
    Box b;
    b.body = TBodyFactory::CreateRectangleBody(nullptr, sim, size, size, 1);
    b.body->SetStatic(isStatic);
    b.body->SetPosition(Vector2(x, y));
    b.geom = TGeomFactory::CreateRectangleGeom(sim, b.body, size, size, std::nullopt, 0, -1);
    b.geom->SetTag(tag);
    return b;
}

TEST(physicsSweepAndPrune, ToleranceWidensTheBoxes) {
    Box a = AddBox(nullptr, 0, 0), b = AddBox(nullptr, 10.015f, 0), c = AddBox(nullptr, 10.03f, 0);
    EXPECT_EQ(TSweepAndPruneCollider::DoCollision(*a.geom, *b.geom), 1);
    EXPECT_EQ(TSweepAndPruneCollider::DoCollision(*a.geom, *c.geom), 0);
    Box still = AddBox(nullptr, 5, 0, 10, true), wall = AddBox(nullptr, 0, 0, 10, true);
    EXPECT_EQ(TSweepAndPruneCollider::DoCollision(*still.geom, *wall.geom), 0);  // both static
}

TEST(physicsSweepAndPrune, RebuildMakesOnePairAndOneArbiter) {
    TPhysicsSimulator sim;
    auto collider = TSweepAndPruneCollider::Create(sim);
    Box a = AddBox(nullptr, 0, 0), b = AddBox(nullptr, 5, 5), far = AddBox(nullptr, 100, 0);
    for (const Box* x : {&a, &b, &far}) collider->Add(x->geom);
    collider->ForceNonIncrementalUpdate();
    ASSERT_EQ(collider->_collisionPairs.Count(), 1);
    EXPECT_EQ(sim.GetArbiterList().Count(), 1);
    collider->HandleCollisions();  // the pair has its arbiter already
    EXPECT_EQ(sim.GetArbiterList().Count(), 1);
    // Moving the far box over the pair is seen by the incremental update.
    far.body->SetPosition(Vector2(2, -3));
    collider->_bForce = 0;
    collider->Run();
    EXPECT_EQ(collider->_collisionPairs.Count(), 3);
    far.body->SetPosition(Vector2(200, 0));
    collider->Update();
    EXPECT_EQ(collider->_collisionPairs.Count(), 1);
}

TEST(physicsSweepAndPrune, InsertedGeometryFindsTheIntervalsAroundIt) {
    // A is big; B sits inside A's box to the left. After a step B's overlaps hold A:
    // a new box N inside A (right of B) must still find A, though B's interval is
    // the nearest one starting before N's on both axes.
    TPhysicsSimulator sim;
    auto collider = TSweepAndPruneCollider::Create(sim);
    Box a = AddBox(nullptr, 0, 0, 100, false, 0), b = AddBox(nullptr, -20, -1, 10, false, 1);
    collider->Add(a.geom);
    collider->Add(b.geom);
    collider->Update();
    ASSERT_EQ(collider->_collisionPairs.Count(), 1);
    Box n = AddBox(nullptr, 0, 0, 10, false, 2);
    collider->Add(n.geom);
    collider->Update();
    std::set<std::pair<int, int>> pairs;
    for (const TCollisionPair& p : collider->_collisionPairs.Keys())
        pairs.emplace(std::any_cast<int>(p.geom1->GetTag()), std::any_cast<int>(p.geom2->GetTag()));
    EXPECT_EQ(pairs, (std::set<std::pair<int, int>>{{0, 1}, {0, 2}}));
}

TEST(physicsBruteForce, SkipsPairsThatCannotCollide) {
    TPhysicsSimulator sim;
    sim.SetBroadPhaseCollider(TBruteForceCollider::Create(sim));
    Box a = AddBox(&sim, 0, 0);
    TGeomFactory::CreateRectangleGeom(&sim, a.body, 10, 10, Vector2(3, 0), 0, -1);  // a second geometry of a
    AddBox(&sim, 100, 0, 10, true);
    AddBox(&sim, 105, 0, 10, true);  // two static boxes
    sim._ProcessAddedItems();
    sim._DoBroadPhaseCollision();
    EXPECT_EQ(sim.GetArbiterList().Count(), 0);

    Box b = AddBox(&sim, 200, 0), c = AddBox(&sim, 205, 0);
    sim._ProcessAddedItems();
    sim._DoBroadPhaseCollision();
    ASSERT_EQ(sim.GetArbiterList().Count(), 1);
    const size_t spare = sim._arbiterPool->_stack.size();
    sim._DoBroadPhaseCollision();  // the pair has its arbiter: no second one, the pool keeps its count
    EXPECT_EQ(sim.GetArbiterList().Count(), 1);
    EXPECT_EQ(sim._arbiterPool->_stack.size(), spare);
}

// ---------------------------------------------------------------- the three broad phases agree

using PairSet = std::set<std::pair<int, int>>;

enum class Kind { Selective, SweepAndPrune, BruteForce };

// A seeded scene of boxes falling into a bin of static tiles. Boxes start apart
// from each other by more than the sweep tolerance.
struct Scene {
    std::unique_ptr<TPhysicsSimulator> sim;
    std::vector<Box> boxes;
    std::mt19937 random;

    Scene(Kind kind, unsigned seed) : sim(std::make_unique<TPhysicsSimulator>(Vector2(0, 200))), random(seed) {
        if (kind == Kind::SweepAndPrune) sim->SetBroadPhaseCollider(TSweepAndPruneCollider::Create(*sim));
        if (kind == Kind::BruteForce) sim->SetBroadPhaseCollider(TBruteForceCollider::Create(*sim));
        int tag = 0;
        for (int i = 0; i < 12; ++i) boxes.push_back(AddBox(sim.get(), i * 32.0f, 300, 32, true, tag++));
        for (int j = 1; j < 12; ++j) {
            boxes.push_back(AddBox(sim.get(), 0, 300 - j * 32.0f, 32, true, tag++));
            boxes.push_back(AddBox(sim.get(), 11 * 32.0f, 300 - j * 32.0f, 32, true, tag++));
        }
        for (int i = 0; i < 30; ++i) AddFalling();
    }
    void AddFalling() {
        std::uniform_real_distribution<float> jitter(-0.4f, 0.4f);
        const int n = static_cast<int>(boxes.size());
        const float x = 40.0f + static_cast<float>(n % 9) * 32.5f + jitter(random);
        const float y = 200.0f - static_cast<float>(n / 9) * 41.0f + jitter(random);
        Box b = AddBox(sim.get(), x, y, 20 + static_cast<float>(n % 3) * 3, false, n);
        b.body->SetRotation(jitter(random));
        boxes.push_back(b);
    }
    PairSet Pairs() const {
        PairSet pairs;
        for (const auto& a : sim->GetArbiterList()) {
            const int ta = std::any_cast<int>(a->geometryA->GetTag()), tb = std::any_cast<int>(a->geometryB->GetTag());
            pairs.emplace(std::min(ta, tb), std::max(ta, tb));
        }
        return pairs;
    }
    std::vector<float> Poses() const {
        std::vector<float> out;
        for (const Box& b : boxes) {
            out.push_back(b.body->GetPosition().X);
            out.push_back(b.body->GetPosition().Y);
            out.push_back(b.body->GetTotalRotation());
        }
        return out;
    }
};

// A broad phase watching another simulator's geometries: it finds its pairs, and
// its own narrow phase keeps those in contact, on exactly the states the stepping
// simulator sees, so the three broad phases can be compared pair for pair.
struct Watcher {
    TPhysicsSimulator sim;
    std::unique_ptr<IBroadPhaseCollider> collider;

    explicit Watcher(Kind kind) {
        if (kind == Kind::SweepAndPrune)
            collider = TSweepAndPruneCollider::Create(sim);
        else
            collider = TBruteForceCollider::Create(sim);
    }
    PairSet Pairs() const {
        PairSet pairs;
        for (const auto& a : sim._arbiterList) {
            const int ta = std::any_cast<int>(a->geometryA->GetTag()), tb = std::any_cast<int>(a->geometryB->GetTag());
            pairs.emplace(std::min(ta, tb), std::max(ta, tb));
        }
        return pairs;
    }
};

// Steps the scene (selective sweep) and lets both watchers find their arbiters at
// the point of the step where the scene's own broad phase runs.
void StepWatched(Scene& scene, Watcher& sap, Watcher& brute) {
    TPhysicsSimulator& sim = *scene.sim;
    const std::vector<std::shared_ptr<TGeom>> added = sim._geomAddList, removed = sim._geomRemoveList;
    sim._ProcessAddedItems();
    sim._ProcessRemovedItems();
    for (Watcher* w : {&sap, &brute}) {
        for (const auto& g : added) w->collider->Add(g);
        for (const auto& g : removed) w->sim._arbiterList.RemoveWithGeom(*g);
        if (!removed.empty()) w->collider->ProcessRemovedGeoms();
        w->sim._geomList = sim._geomList;
        w->collider->Update();
        w->sim._DoNarrowPhaseCollision();
    }
    const float dt = 1.0f / 60;
    sim._DoBroadPhaseCollision();
    sim._DoNarrowPhaseCollision();
    sim._ApplyForces(dt);
    sim._ApplyImpulses(dt);
    sim._UpdatePositions(dt);
}

// `change` may add or remove things before a step.
void ExpectSameArbiters(unsigned seed, int steps, const std::function<void(Scene&, int)>& change) {
    Scene scene(Kind::Selective, seed);
    Watcher sap(Kind::SweepAndPrune), brute(Kind::BruteForce);
    int contacts = 0;
    for (int step = 0; step < steps; ++step) {
        change(scene, step);
        StepWatched(scene, sap, brute);
        const PairSet expected = scene.Pairs();
        contacts += static_cast<int>(expected.size());
        ASSERT_EQ(sap.Pairs(), expected) << "sweep and prune, step " << step;
        ASSERT_EQ(brute.Pairs(), expected) << "brute force, step " << step;
    }
    EXPECT_GT(contacts, steps);  // the boxes did meet
}

TEST(physicsBroadPhases, SameArbitersStepAfterStep) {
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        ExpectSameArbiters(seed, 150, [](Scene&, int) {});
    }
}

TEST(physicsBroadPhases, SameArbitersWhileThingsComeAndGo) {
    ExpectSameArbiters(7, 200, [](Scene& s, int step) {
        if (step % 20 == 10) s.AddFalling();  // inserted among sorted extents
        if (step == 120) {
            s.sim->RemoveGeom(s.boxes[40].geom);
            s.sim->RemoveBody(s.boxes[40].body);
        }
    });
}

TEST(physicsBroadPhases, EachSceneEndsTheSameRunToRun) {
    for (Kind kind : {Kind::SweepAndPrune, Kind::BruteForce}) {
        Scene first(kind, 5), second(kind, 5);
        for (int i = 0; i < 120; ++i) {
            first.sim->Update(1.0f / 60);
            second.sim->Update(1.0f / 60);
        }
        const std::vector<float> a = first.Poses(), b = second.Poses();
        EXPECT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(float)));
    }
}

}  // namespace
}  // namespace zk
