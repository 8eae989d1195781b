/*
 * Checks how an arbiter turns two overlapping geoms into contacts and impulses, and how lists and
 * pools pass arbiters on. The first tests drive one arbiter by hand: Collide fills the contact
 * list, PreStepImpulse prepares it and ApplyImpulse changes velocities, so they are called in that
 * order. Later tests let the simulator's Update run the whole chain, or move an arbiter from the
 * active list to rest and from there to the pool. Y grows downwards, so a box above the floor has
 * the smaller Y.
 */
#include <gtest/gtest.h>

#include <map>

#include "physics/engine/body_factory.h"
#include "physics/engine/geom_factory.h"
#include "physics/engine/simulator.h"

namespace zk {
namespace {

struct Thing {
    std::shared_ptr<TBody> body;
    std::shared_ptr<TGeom> geom;
};

// Drag is zeroed so that a box keeps its speed until a contact changes it, which lets the tests
// compare speeds directly.
Thing AddBox(TPhysicsSimulator& sim, float x, float y, float w, float h, bool isStatic) {
    Thing t;
    t.body = TBodyFactory::CreateRectangleBody(nullptr, &sim, w, h, 1);
    t.body->SetStatic(isStatic);
    t.body->SetLinearDragCoefficient(0);
    t.body->SetPosition(Vector2(x, y));
    t.geom = TGeomFactory::CreateRectangleGeom(&sim, t.body, w, h, std::nullopt, 0, -1);
    return t;
}

class CountingListener : public TCollisionEventListener {
public:
    explicit CountingListener(bool answer) : answer_(answer) {}
    // A message counts as an exit or as a hit, never as both. The fixed answer lets a test accept
    // or refuse the collision.
    bool SendMessage(TGeom&, const TCollisionEventArgs& m) override {
        (m.isExiting ? exits : hits)++;
        return answer_;
    }
    int hits = 0, exits = 0;

private:
    bool answer_;
};

// A static 64 x 32 floor with a 48 x 32 box sunk into it: twelve corners lie inside the other shape.
struct physicsSunkBox : ::testing::Test {
    // Members are initialised in this order: the boxes need the simulator and the arbiter needs
    // both geoms. Destruction runs the other way, so the simulator goes last.
    TPhysicsSimulator sim;
    Thing floor = AddBox(sim, 0, 0, 64, 32, true);
    Thing box = AddBox(sim, 0, -8, 48, 32, false);
    std::unique_ptr<TArbiter> arbiter = TArbiter::CreateArbiter(floor.geom, box.geom, sim);
};

TEST_F(physicsSunkBox, DetectsAtMostTenAndKeepsTheFourDeepest) {
    // Both limits start far above twelve, so the first count shows what the shapes yield before
    // anything is cut.
    sim.SetMaxContactsToDetect(100);
    sim.SetMaxContactsToResolve(100);
    arbiter->Collide();
    EXPECT_EQ(arbiter->GetContactCount(), 12);

    sim.SetMaxContactsToDetect(10);
    arbiter->Collide();
    ASSERT_EQ(arbiter->GetContactCount(), 10);
    std::vector<float> detected;
    for (const auto& c : arbiter->GetContactList()) detected.push_back(c.Seperation);
    // Separation is negative inside the other shape, so ascending order means deepest first.
    EXPECT_TRUE(std::is_sorted(detected.begin(), detected.end()));

    sim.SetMaxContactsToResolve(4);
    arbiter->Collide();
    ASSERT_EQ(arbiter->GetContactCount(), 4);
    // Nothing moves between the calls, so the four kept must equal the first four of the ten
    // exactly. Dropping contacts in the order found would fail here.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(arbiter->GetContactList().AtIndex(i).Seperation, detected[i]);
    for (const auto& c : arbiter->GetContactList()) {
        EXPECT_LT(c.Seperation, 0);
        EXPECT_NEAR(c.Normal.Length(), 1, 1e-5);
    }
}

TEST_F(physicsSunkBox, ContactsFoundAgainKeepTheirImpulses) {
    sim.SetMaxContactsToDetect(100);
    sim.SetMaxContactsToResolve(100);
    arbiter->Collide();
    std::map<int, float> impulses;
    for (TContact& c : arbiter->_contactlist) {
        // The added 1 keeps the mark of vertex 0 different from 0, the value a fresh contact
        // starts with.
        c._normalImpulse = 1.0f + c._contactId._geometryAVertex;
        impulses[c._contactId._geometryAVertex] = c._normalImpulse;
    }
    // The box now spans x -14 to 34 instead of -24 to 24. It sticks out past the floor's right
    // edge at 32, so some corners stay in contact while others are new.
    box.body->SetPosition(Vector2(10, -8));
    arbiter->Collide();
    int kept = 0, fresh = 0;
    for (const auto& c : arbiter->GetContactList()) {
        auto it = impulses.find(c._contactId._geometryAVertex);
        if (it != impulses.end()) {
            EXPECT_EQ(c._normalImpulse, it->second);
            ++kept;
        } else {
            EXPECT_EQ(c._normalImpulse, 0);
            ++fresh;
        }
    }
    // Both kinds must occur, or the loop above could pass with one branch untested.
    EXPECT_GT(kept, 0);
    EXPECT_GT(fresh, 0);
}

TEST_F(physicsSunkBox, BiasOnlyBeyondTheAllowedPenetration) {
    // A depth of 0.05 is tolerated. At 1.05 the excess is 1, and 0.8 of it times 60, the inverse
    // step, gives a bias of 48.
    struct Case {
        float separation, bias;
    } cases[] = {{-0.04f, 0}, {-0.05f, 0}, {-1.05f, 0.8f * 60}};
    for (auto c : cases) {
        // The contact is placed by hand and Collide is not called, so the separation is exactly
        // the one in the table.
        arbiter->_contactlist.Clear();
        arbiter->_contactlist.Add(TContact::Create(Vector2(0, -16), Vector2(0, -1), c.separation, {2, 0, 1}));
        arbiter->PreStepImpulse(60);
        EXPECT_NEAR(arbiter->GetContactList().AtIndex(0)._normalVelocityBias, c.bias, 1e-3) << c.separation;
    }
}

TEST_F(physicsSunkBox, ResponseDisabledReportsButDoesNotPush) {
    auto listener = std::make_shared<CountingListener>(true);
    box.geom->AddCollisionEventListener(listener);
    // Switching off the response on one of the two geoms is enough. The listener answers true, so
    // a refusal cannot be what stops the push.
    floor.geom->SetCollisionResponseEnabled(false);
    box.body->SetLinearVelocity(Vector2(0, 50));
    arbiter->Collide();
    EXPECT_GT(arbiter->GetContactCount(), 0);
    // One message for the pair, however many contacts Collide found.
    EXPECT_EQ(listener->hits, 1);
    arbiter->PreStepImpulse(60);
    arbiter->ApplyImpulse();
    EXPECT_TRUE(box.body->GetLinearVelocity().Equals(Vector2(0, 50)));
    // The bias velocity that would push the shapes apart must stay zero too, not just the real
    // velocity.
    EXPECT_EQ(box.body->_linearVelocityBias.Y, 0);
}

TEST(physicsArbiter, CombinedFriction) {
    struct Case {
        int type;
        float expected;
    } cases[] = {{FrictionType::Minimum, 0.2f}, {FrictionType::Average, 0.4f}};
    for (auto c : cases) {
        TPhysicsSimulator sim;
        sim.SetFrictionType(c.type);
        // The declarators run from left to right, so a is created first and has the smaller id.
        Thing a = AddBox(sim, 0, 0, 8, 8, false), b = AddBox(sim, 0, 0, 8, 8, false);
        a.geom->SetFrictionCoefficient(0.2f);
        b.geom->SetFrictionCoefficient(0.6f);
        auto arbiter = TArbiter::CreateArbiter(b.geom, a.geom, sim);
        EXPECT_FLOAT_EQ(arbiter->_frictionCoefficientCombined, c.expected);
        EXPECT_EQ(arbiter->GetGeomA(), a.geom);  // the smaller id is A, whatever the argument order
    }
}

// A box sent at a static floor with no gravity and no drag; its vertical speed afterwards.
float SpeedAfterHittingTheFloor(float restitution, bool listenerRefuses) {
    TPhysicsSimulator sim;
    Thing floor = AddBox(sim, 0, 0, 320, 32, true);
    Thing box = AddBox(sim, 0, -60, 32, 32, false);
    floor.geom->SetRestitutionCoefficient(restitution);
    box.geom->SetRestitutionCoefficient(restitution);
    if (listenerRefuses) box.geom->AddCollisionEventListener(std::make_shared<CountingListener>(false));
    box.body->SetLinearVelocity(Vector2(0, 200));
    // The gap is 28, from the box's lower edge at -44 to the floor's top at -16. At 200 / 60 =
    // 3.33 a step it closes in the ninth step. Unhindered, 45 steps cover 150 and leave the box at
    // y 90, wholly below the floor.
    for (int i = 0; i < 45; ++i) sim.Update(1.0f / 60);
    return box.body->GetLinearVelocity().Y;
}

TEST(physicsArbiter, Restitution) {
    EXPECT_NEAR(SpeedAfterHittingTheFloor(0, false), 0, 1);
    // Full restitution turns the speed round; the tolerance of 20 leaves room for what the solver
    // adds or loses.
    EXPECT_NEAR(SpeedAfterHittingTheFloor(1, false), -200, 20);
    EXPECT_EQ(SpeedAfterHittingTheFloor(0, true), 200);  // the listener's refusal lets it pass through
}

TEST(physicsArbiter, ContactIdsListsAndPools) {
    EXPECT_FALSE(TContactId::Create(1, 2, 3).Equals(TContactId::Create(1, 2, 4)));
    EXPECT_TRUE(TContactId::Create(1, 2, 3).Equals(TContactId::Create(1, 2, 3).Clone()));

    TContactPool pool;
    std::unique_ptr<TContact> made = pool.Fetch();  // an empty pool makes one
    ASSERT_NE(made, nullptr);
    // Kept only to compare addresses: getting the same one back proves that the pool reuses the
    // contact it was given.
    TContact* raw = made.get();
    pool.Free(std::move(made));
    EXPECT_EQ(pool.Fetch().get(), raw);

    TContactList list;
    const float separations[] = {-1, -3, -1, -2};
    // The vertex number records the place of insertion, so the order after sorting can be read
    // from the ids.
    for (int i = 0; i < 4; ++i) list.Add(TContact::Create(Vector2(), Vector2(), separations[i], {2, i, 1}));
    list.Sort();
    const int order[] = {1, 3, 0, 2};  // deepest first, equal depths keep their order
    for (int i = 0; i < 4; ++i) EXPECT_EQ(list.AtIndex(i)._contactId._geometryAVertex, order[i]);
    // The lookup goes by contact id alone: the probe has depth 0, yet it finds the contact of
    // vertex 0, which sorting moved to position 2.
    EXPECT_EQ(list.IndexOfSafe(TContact::Create(Vector2(), Vector2(), 0, {2, 0, 1})), 2);
    // Takes a start and a count: from 1, 3, 0, 2 it removes 3 and 0.
    list.RemoveRange(1, 2);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.AtIndex(0)._contactId._geometryAVertex, 1);
    EXPECT_EQ(list.AtIndex(1)._contactId._geometryAVertex, 2);
}

TEST(physicsArbiter, ArbitersWithoutContactsLeaveWithAnExitEvent) {
    TPhysicsSimulator sim;
    Thing a = AddBox(sim, 0, 0, 32, 32, false), b = AddBox(sim, 20, 0, 32, 32, false);
    auto listenerA = std::make_shared<CountingListener>(true), listenerB = std::make_shared<CountingListener>(true);
    a.geom->AddCollisionEventListener(listenerA);
    b.geom->AddCollisionEventListener(listenerB);
    TArbiterList list;
    // The boxes overlap by 12, but Collide was never called on this arbiter, so its contact count
    // is zero.
    list.Add(TArbiter::CreateArbiter(a.geom, b.geom, sim));
    // Arbiters match by their pair of geoms: a different object built with the arguments swapped
    // is still found.
    EXPECT_TRUE(list.Contains(*TArbiter::CreateArbiter(b.geom, a.geom, sim)));
    TArbiterPool pool;
    list.RemoveContactCountEqualsZero(pool);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(listenerA->exits, 1);  // geometry A hears it
    EXPECT_EQ(listenerB->exits, 0);
    EXPECT_FALSE(list.Contains(*TArbiter::CreateArbiter(a.geom, b.geom, sim)));
    // It rests until the broad phase has had its chance to find the pair again, then goes to the pool.
    EXPECT_EQ(list.RestingCount(), 1);
    EXPECT_TRUE(pool._stack.empty());
    list.ReleaseResting(pool);
    EXPECT_EQ(list.RestingCount(), 0);
    EXPECT_EQ(pool._stack.size(), 1u);
    // FindAny also looks among the resting arbiters, so a null result here means that the list has
    // let go of the pair entirely.
    EXPECT_EQ(list.FindAny(*a.geom, *b.geom), nullptr);
}

// Boxes that only touch at an edge overlap for the broad phase but have no contact.
TEST(physicsArbiter, APairThatOverlapsWithoutTouchingKeepsOneRestingArbiter) {
    TPhysicsSimulator sim;
    // The wall ends at x 16 and the box begins there.
    Thing wall = AddBox(sim, 0, 0, 32, 32, true), box = AddBox(sim, 32, 0, 32, 32, false);
    wall.geom->SetFrictionCoefficient(0.5f);
    auto listener = std::make_shared<CountingListener>(true);
    wall.geom->AddCollisionEventListener(listener);
    sim.Update(1.0f / 60);
    EXPECT_TRUE(sim.GetArbiterList().IsEmpty());
    const TArbiter* resting = sim.GetArbiterList().FindAny(*wall.geom, *box.geom);
    ASSERT_NE(resting, nullptr);
    // A steady pool size, together with the same pointer, shows that no arbiter is swapped in or
    // out while the pair rests.
    const size_t spare = sim._arbiterPool->_stack.size();
    for (int step = 2; step <= 3; ++step) {
        sim.Update(1.0f / 60);
        EXPECT_EQ(sim.GetArbiterList().FindAny(*wall.geom, *box.geom), resting);
        EXPECT_EQ(listener->exits, step);  // the pair still separates every step
        EXPECT_EQ(sim._arbiterPool->_stack.size(), spare);
    }

    // Touching again, it is taken up as a new arbiter would be: at the end, with the friction of now.
    box.geom->SetFrictionCoefficient(0.9f);
    box.body->SetPosition(Vector2(31, 0));
    sim.Update(1.0f / 60);
    ASSERT_EQ(sim.GetArbiterList().Count(), 1);
    EXPECT_EQ(sim.GetArbiterList().AtIndex(0).get(), resting);
    EXPECT_GT(resting->GetContactCount(), 0);
    EXPECT_FLOAT_EQ(resting->_frictionCoefficientCombined, 0.7f);

    // Apart, it rests one step more and then goes to the pool.
    box.body->SetPosition(Vector2(100, 0));
    // Clears any speed the contact gave the box, so that it stays where it was put.
    box.body->SetLinearVelocity(Vector2());
    sim.Update(1.0f / 60);
    EXPECT_EQ(sim.GetArbiterList().FindAny(*wall.geom, *box.geom), resting);
    sim.Update(1.0f / 60);
    EXPECT_EQ(sim.GetArbiterList().FindAny(*wall.geom, *box.geom), nullptr);
    EXPECT_EQ(sim._arbiterPool->_stack.size(), spare + 1);
}

}  // namespace
}  // namespace zk
