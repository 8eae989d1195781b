// Script platforms: their local space, the players they carry, the walls
// they take along, their reuse and their collision hooks.
#include <cmath>
#include <numbers>
#include <string>

#include "core/frameclock.h"
#include "physics/engine/geom_factory.h"

#include "things_fixture.h"

namespace zk::test {
namespace {

using Platforms = PhysicsThings;

// Drives script platforms through whole frames and checks what happens to the players, walls and
// Lua hooks attached to them. Each platform has a local space far outside the map, at -1000 times
// its id on both axes, and a player or wall it carries has its body there while the player's
// record stays in world coordinates. PhysicsPlatform::UpdateAll links and unlinks players and
// copies nearby walls; SmartPhysics::Update runs the simulation, in which contacts become
// CollisionHit entries and hook calls. Destroyed platforms stay in memory and are handed out again
// by SetServer, so several tests compare pointers and ids.
PhysicsPlatform* box(int x, int y, float rot = 0, int w = 100, int h = 100) {
    return PhysicsPlatform::SetServer(x, y, rot, PhysicsShape::Rectangle(w, h));
}

TEST_F(Platforms, APlayerStepsOntoARotatedPlatformInsideItsLocalSpace) {
    box(300, 300);
    box(600, 300);
    PhysicsPlatform* third = box(900, 300, 0.5f);
    ASSERT_EQ(third->id, 3);
    EXPECT_EQ(third->GetOffsetX(), -3000);
    auto p = standing(0, 0);
    // The body is put 20 px from the centre along the platform's own x axis, so turning it back by
    // 0.5 must give a local offset of (20, 0).
    PhysicsPlayer::GetByID(p->id)->body->SetPosition(Vector2(900 + 20 * std::cos(0.5f), 300 + 20 * std::sin(0.5f)));

    PhysicsPlatform::UpdateAll();
    const PhysicsPlayer* body = PhysicsPlayer::GetByID(p->id);
    ASSERT_EQ(body->parentPlatform, third);
    // Stepping on pulls the player 5 px towards the centre: 20 becomes 15.
    EXPECT_NEAR(body_of(p).X, -3000 + 15, 1e-3);
    EXPECT_NEAR(body_of(p).Y, -3000, 1e-3);

    // The record keeps world coordinates, and placing him there again gives
    // the same local position back.
    PhysicsPlayer::UpdateAll();
    EXPECT_NEAR(p->x, 900 + 15 * std::cos(0.5f), 1e-3);
    EXPECT_NEAR(p->y, 300 + 15 * std::sin(0.5f), 1e-3);
    // The body's jump from (0, 0) to the platform must not count as walking.
    EXPECT_EQ(p->feetspeed, 0.0f);
    PhysicsPlayer::SetPosition(p->id, 910, 305);
    Vector2 back = body_of(p);
    // The point is converted in place, so back holds world coordinates from here on.
    third->TransformPointToWorldSpace(back, 0);
    EXPECT_NEAR(back.X, 910, 1e-3);
    EXPECT_NEAR(back.Y, 305, 1e-3);
}

TEST_F(Platforms, OnePlayerStepsOffPerFrame) {
    PhysicsPlatform* deck = box(300, 300);
    auto a = standing(290, 300);
    auto b = standing(310, 300);
    PhysicsPlatform::UpdateAll();
    ASSERT_EQ(PhysicsPlayer::GetByID(a->id)->parentPlatform, deck);
    ASSERT_EQ(PhysicsPlayer::GetByID(b->id)->parentPlatform, deck);
    // Both walk off the deck in its local space.
    for (const auto& p : {a, b}) PhysicsPlayer::GetByID(p->id)->body->SetPosition(Vector2(-1000 + 80, -1000));

    PhysicsPlatform::UpdateAll();
    EXPECT_EQ(PhysicsPlayer::GetByID(a->id)->parentPlatform, nullptr);
    // Local offset 80 lies 30 px past the edge at 50. Leaving adds 5 px outwards, so he lands at
    // 300 + 80 + 5.
    EXPECT_NEAR(body_of(a).X, 300 + 85, 1e-3);
    // Only one player is let go per UpdateAll, so b stays linked until the next call.
    EXPECT_EQ(PhysicsPlayer::GetByID(b->id)->parentPlatform, deck);
    PhysicsPlatform::UpdateAll();
    EXPECT_EQ(PhysicsPlayer::GetByID(b->id)->parentPlatform, nullptr);
}

TEST_F(Platforms, ADestroyedPlatformLetsItsPlayersGoAndIsReusedWithOneGeometry) {
    PhysicsPlatform* deck = box(300, 300);
    const int handle = deck->physId->id;
    // Geometries still waiting to be added are counted too; otherwise a leaked one could hide in
    // the add list until the next step.
    auto geoms = [] { return SmartPhysics::physics->GetGeomList().Count() + SmartPhysics::physics->_geomAddList.size(); };
    auto p = standing(290, 300);
    SmartPhysics::Update();
    const size_t before = geoms();
    ASSERT_EQ(PhysicsPlayer::GetByID(p->id)->parentPlatform, deck);

    deck->Disable();
    EXPECT_EQ(PhysicsPlatform::GetByID(1), nullptr);
    EXPECT_EQ(deck->physId->GetBody(), nullptr);
    EXPECT_EQ(PhysicsPlayer::GetByID(p->id)->parentPlatform, nullptr);
    // The released body goes back to world space, at the record's position with the fraction
    // dropped.
    EXPECT_EQ(body_of(p).X, std::trunc(p->x));
    EXPECT_EQ(body_of(p).Y, std::trunc(p->y));

    // Rebuilt rounds after rounds, the simulator keeps one geometry for it.
    for (int round = 0; round < 5; ++round) {
        PhysicsPlatform* again = PhysicsPlatform::SetServer(500, 200, 0, PhysicsShape::Circle(10, 12));
        ASSERT_EQ(again, deck);
        EXPECT_EQ(again->physId->id, handle);
        // The moment of inertia has to follow the new shape: for radius 10 it is 10 * 10 / 2 = 50,
        // whatever the rectangle had before.
        EXPECT_FLOAT_EQ(again->body->GetMomentOfInertia(), 50.0f);
        EXPECT_EQ(again->geom->GetLocalVertices().Count(), 12);
        again->Disable();
    }
    SmartPhysics::Update();
    EXPECT_EQ(geoms(), before);

    // While the world is off a destroyed platform is still reused; no new
    // one is made.
    const int enabled = SmartPhysics::enabled;
    // The single free record goes to the first call, which leaves the second with nothing to reuse
    // and so with null.
    SmartPhysics::enabled = 0;
    PhysicsPlatform* reused = PhysicsPlatform::SetServer(100, 100, 0, PhysicsShape::Rectangle(64, 32));
    PhysicsPlatform* more = PhysicsPlatform::SetServer(200, 100, 0, PhysicsShape::Rectangle(64, 32));
    SmartPhysics::enabled = enabled;
    EXPECT_EQ(reused, deck);
    EXPECT_EQ(more, nullptr);
}

TEST_F(Platforms, NoNewPlatformPastTheLastIdTheWireCarries) {
    // Ids are handed out from this counter, so 254 makes the next platform number 255, the largest
    // value one byte holds.
    PhysicsPlatform::count = 254;
    PhysicsPlatform* last = box(300, 300);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->id, 255);
    EXPECT_EQ(box(500, 300), nullptr);
    last->Disable();
    // A free record is reused even at the limit, under its old id; only making a new one is
    // refused.
    EXPECT_EQ(box(500, 300), last);
    EXPECT_EQ(PhysicsPlatform::GetByID(255), last);
}

TEST_F(Platforms, ACornerNearAWallTakesTheWallAlongTurned) {
    draw_grid({"......", "......", "....#.", "......"});
    // The deck reaches x = 120 and the wall tile begins at 128. They do not overlap, so coming
    // within 8 px is enough.
    PhysicsPlatform* deck = box(100, 70, std::numbers::pi_v<float> / 2, 40, 40);
    PhysicsPlatform::UpdateAll();
    std::vector<Vector2> placed;
    for (const auto& w : deck->wallManager->mapList)
        if (!w->destroyed) placed.push_back(w->body->GetPosition());
    ASSERT_FALSE(placed.empty());
    // Tile (4, 2) has its centre at (144, 80): 44 right and 10 below the
    // deck's centre, that is (10, -44) in its quarter-turned space.
    for (const Vector2& v : placed) {
        EXPECT_NEAR(v.X, -1000 + 10, 1e-2);
        EXPECT_NEAR(v.Y, -1000 - 44, 1e-2);
    }
    EXPECT_EQ(deck->wallManager->mapList.front()->geom->GetCollisionCategory(), physcat::wall);
}

TEST_F(Platforms, TheMapsLastColumnAndRowGiveNoWalls) {
    // Walls at (5, 1) in the last column, (4, 3) in the last row and (3, 2).
    draw_grid({"......", ".....#", "...#..", "....#."});
    // The deck covers x 130 to 170 and y 70 to 110. It overlaps tile (4, 3) and still gets no wall
    // from it, because that tile is in the last row.
    PhysicsPlatform* deck = box(150, 90, 0, 40, 40);
    PhysicsPlatform::UpdateAll();
    size_t live = 0;
    for (const auto& w : deck->wallManager->mapList) {
        if (w->destroyed) continue;
        ++live;
        // Only tile (3, 2): its centre (112, 80) lies 38 left and 10 above.
        EXPECT_NEAR(w->body->GetPosition().X, -1000 - 38, 1e-2);
        EXPECT_NEAR(w->body->GetPosition().Y, -1000 - 10, 1e-2);
    }
    // Without this count an empty list would pass the loop unchecked.
    EXPECT_GT(live, 0u);
}

TEST_F(Platforms, APlatformDrivenIntoAWallCallsTheCollisionHooks) {
    draw_grid({"......", "......", ".....#", "......"});
    run("log = '' "
        "function oncol(a, b) if log == '' then log = 'col ' .. a .. ' ' .. b end end "
        "function onhit(a, b, d) if not hit then hit = 'hit ' .. a .. ' ' .. b .. ' ' .. tostring(d > 100) end end "
        "addhook('oncollision', 'oncol') addhook('oncollisionhit', 'onhit')");
    // The deck's right edge starts at 130, 30 px short of the wall at 160.
    PhysicsPlatform* deck = box(120, 80, 0, 20, 20);
    deck->body->SetLinearVelocity(Vector2(400, 0));
    for (int frame = 0; frame < 20; ++frame) SmartPhysics::Update();
    const std::string id = std::to_string(deck->physId->id);
    // The second hook argument is 0 for a map wall, which has no script id.
    EXPECT_EQ(eval("log"), "col " + id + " 0");
    EXPECT_EQ(eval("hit"), "hit " + id + " 0 true");
    EXPECT_LT(deck->body->GetPosition().X, 160.0f);
    // Hits are consumed every frame.
    EXPECT_TRUE(CollisionHit::list.empty());
}

TEST_F(Platforms, AHitRunsItsHookOnlyAboveAChangeOfOneHundredAndIsAlwaysConsumed) {
    run("calls = 0 function onhit(a, b, d) calls = calls + 1 end addhook('oncollisionhit', 'onhit')");
    PhysicsPlatform* deck = box(120, 80, 0, 20, 20);  // at rest
    // The change is the length of the old velocity minus the present one, here zero. (60, 80)
    // gives exactly 100 and stays silent; (60, 80.5) gives about 100.4 and calls the hook.
    const struct {
        Vector2 before;
        const char* calls;
    } rows[] = {{Vector2(60, 80), "0"}, {Vector2(60, 80.5f), "1"}};
    for (const auto& row : rows) {
        run("calls = 0");
        CollisionHit h;
        h.velocity = row.before;
        h.geom = deck->geom;
        CollisionHit::list.push_back(h);
        CollisionHit::UpdateAll();
        EXPECT_EQ(eval("calls"), row.calls);
        EXPECT_TRUE(CollisionHit::list.empty());
    }
}

TEST_F(Platforms, OnlyABeginningContactIsRecordedAndReachesTheHook) {
    run("calls = 0 function oncol(a, b) calls = calls + 1 last = a .. ' ' .. b end addhook('oncollision', 'oncol')");
    PhysicsPlatform* deck = box(120, 80, 0, 20, 20);
    auto wall = TGeomFactory::CreateRectangleGeom(nullptr, std::make_shared<TBody>(), 32, 32, std::nullopt, 0, -1);
    const struct {
        int exiting;
        size_t hits;
        const char* calls;
    } cases[] = {{1, 0, "0"}, {0, 1, "1"}};
    for (const auto& c : cases) {
        CollisionHit::list.clear();
        // The message is answered with true in both cases, so ignoring an ending contact does not
        // reject the collision. The hook runs inside this call, without a simulation step.
        EXPECT_TRUE(deck->physId->collision->SendMessage(
            *deck->geom, TCollisionEventArgs::Create(deck->geom, wall, nullptr, c.exiting)));
        EXPECT_EQ(CollisionHit::list.size(), c.hits) << c.exiting;
        EXPECT_EQ(eval("calls"), c.calls) << c.exiting;
    }
    EXPECT_EQ(eval("last"), std::to_string(deck->physId->id) + " 0");
    CollisionHit::list.clear();
}

TEST_F(Platforms, TheCollisionHookRunsWhileTheStepIsFindingContacts) {
    draw_grid({"......", "......", ".....#", "......"});
    run("function oncol(a, b) if not seen then seen = physics(a, 'posx') end end addhook('oncollision', 'oncol')");
    // One sub-step per frame: the hook sees the place the step started from.
    const float saved = fpsfac;
    fpsfac = 0.5f;
    PhysicsPlatform* deck = box(120, 80, 0, 20, 20);
    deck->body->SetLinearVelocity(Vector2(400, 0));
    float before = 0;
    for (int frame = 0; frame < 40 && eval("tostring(seen)") == "nil"; ++frame) {
        before = deck->body->GetPosition().X;
        SmartPhysics::Update();
    }
    // This has to come before the ASSERT below, which leaves the test on failure and would carry
    // the changed step into later tests.
    fpsfac = saved;
    ASSERT_NE(eval("tostring(seen)"), "nil");
    EXPECT_NEAR(std::stod(eval("seen")), before, 1e-3);
    // The body did move in that frame, so the match with before shows that the hook ran ahead of
    // the movement.
    EXPECT_GT(std::fabs(deck->body->GetPosition().X - before), 0.1f);
}

TEST_F(Platforms, AHookThatRebuildsThePlatformItHitsWithLeavesTheStepWhole) {
    draw_grid({"......", "......", "#....#", "......"});
    // The deck touches its wall first, so its pair comes before the other platform's.
    PhysicsPlatform* deck = box(145, 80, 0, 20, 20);
    PhysicsPlatform* other = box(70, 80, 0, 20, 20);
    run("deck = " + std::to_string(deck->physId->id) +
        " function oncol(a, b) if armed and a == deck and not again then physics_destroy(a) "
        "again = physics_platform_rectangle(40, 40, 0, 30, 30) end end addhook('oncollision', 'oncol')");
    // Velocities are set again before every frame, so that both platforms keep pressing against
    // their walls after a contact has slowed them.
    auto push = [&] {
        deck->body->SetLinearVelocity(Vector2(400, 0));
        other->body->SetLinearVelocity(Vector2(-400, 0));
        SmartPhysics::Update();
    };
    for (int frame = 0; frame < 4; ++frame) push();
    // This is a reference to the live list, so the checks after later pushes see its current
    // content.
    const TArbiterList& pairs = SmartPhysics::physics->GetArbiterList();
    ASSERT_GE(pairs.Count(), 2);
    ASSERT_EQ(pairs.AtIndex(0)->geometryA->GetBody(), deck->body);

    // Rebuilding the deck from its own collision hook drops its pairs only once
    // every pair has found its contacts; the other platform's pair goes on.
    run("armed = true");
    push();
    // Destroying and rebuilding inside the hook returns the same record and handle, now with the
    // 30 px shape.
    ASSERT_EQ(eval("again"), std::to_string(deck->physId->id));
    EXPECT_EQ(deck->physId->destroyed, 0);
    EXPECT_NEAR(TAABB::CreateFromVertices(deck->geom->GetLocalVertices()).GetWidth(), 30, 1e-3);
    ASSERT_GE(pairs.Count(), 1);
    for (const auto& a : pairs) EXPECT_NE(a->geometryA->GetBody(), deck->body);
    EXPECT_EQ(pairs.AtIndex(0)->geometryA->GetBody(), other->body);
    // One more step shows that the shortened pair list can still be worked through.
    push();
}

TEST_F(Platforms, ARoundStartSwitchesEveryScriptThingOff) {
    PhysicsPlatform* deck = box(300, 300);
    PhysicsObject* crate = PhysicsObject::SetServer(10, 10, 0, PhysicsShape::Rectangle(8, 8), 0, 0);
    PhysicsController* seat = PhysicsController::SetServer(0, 0, 10, deck->physId, 0);
    SmartPhysics::StartRound();
    // The pointers stay usable after the round start: the things are marked destroyed, not freed.
    EXPECT_EQ(deck->physId->destroyed, 1);
    EXPECT_EQ(crate->physId->destroyed, 1);
    EXPECT_EQ(seat->physId->destroyed, 1);
}

}  // namespace
}  // namespace zk::test
