/*
 * Checks the server's physics world by placing game records, running one pass or a whole frame,
 * and comparing records with bodies. Data flows both ways: Set and SetPosition put a body where
 * the game wants it, and the UpdateAll passes copy the simulated position back into the player,
 * item or projectile. Walls are derived from the things near them, so a wall test moves a thing
 * first and then runs the wall pass. Handles outlive the records they serve, which is why tests
 * can still inspect them after a list is cleared.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/declared_media.h"
#include "world_fixture.h"

namespace zk::test {
namespace {

using PhysicsWorld = PhysicsWorldTest;

// A frame factor of 1 stands for 0.03 seconds, cut into 0.025 and a rest of 0.005; a factor of 10
// is 0.3 seconds, or 12 full steps. NaN must give no steps, since a loop counting down such a time
// has no sound end.
TEST(PhysicsFrame, SubStepsAreAtMostAFortiethOfASecondWithTheRestLast) {
    EXPECT_EQ(physics_substeps(0.0f).size(), 0u);
    const auto one = physics_substeps(1.0f);
    ASSERT_EQ(one.size(), 2u);
    EXPECT_FLOAT_EQ(one[0], 0.025f);
    EXPECT_NEAR(one[1], 0.005f, 1e-6f);
    EXPECT_EQ(physics_substeps(10.0f).size(), 12u);
    EXPECT_EQ(physics_substeps(std::numeric_limits<float>::quiet_NaN()).size(), 0u);
}

TEST_F(PhysicsWorld, BootMakesThirtyTwoParkedPlayersWithTheFirstUniqueIds) {
    ASSERT_EQ(PhysicsPlayer::list.size(), 32u);
    PhysicsPlayer* p5 = PhysicsPlayer::GetByID(5);
    ASSERT_NE(p5, nullptr);
    EXPECT_EQ(p5->physId->id, 5);
    EXPECT_FLOAT_EQ(p5->body->GetPosition().X, -160.0f);
    EXPECT_FLOAT_EQ(p5->body->GetPosition().Y, -160.0f);
    EXPECT_EQ(SmartPhysics::unMovableItems[63], 1);
    EXPECT_EQ(PhysicsUniqueID::GetByID(5)->GetTypeName(), u"player");
    // The argument here is a type number and not a handle id: ids 6 and 7 belong to players at
    // this point, yet the names are "object" and "unknown".
    EXPECT_EQ(PhysicsUniqueID::GetNameByID(7), u"unknown");
    EXPECT_EQ(PhysicsUniqueID::GetNameByID(6), u"object");

    // An image path shorter than two characters leaves the one the joiners are sent.
    PhysicsUniqueID& handle = *PhysicsUniqueID::GetByID(5);
    // The rows share one handle and build on each other: "c" and the empty path must leave the
    // "ab" that the first row stored.
    const struct {
        String path, kept;
    } textures[] = {{u"ab", u"ab"}, {u"c", u"ab"}, {u"", u"ab"}, {u"gfx/x.png", u"gfx/x.png"}};
    for (const auto& t : textures) {
        handle.SetTexture(t.path);
        EXPECT_EQ(handle.textureString, t.kept) << to_latin1(t.path);
    }
}

TEST_F(PhysicsWorld, LookupsReadTheCacheUpToItsBoundAndWalkTheListAbove) {
    while (PhysicsUniqueID::count < 251) PhysicsUniqueID::GetNew(PhysicsUniqueID::controller, 0);
    // The loop above stops once 251 ids exist, so 250 and 251 must be found and 252 must not. Zero
    // and negative ids have to be turned away before they can index the cache.
    EXPECT_EQ(PhysicsUniqueID::GetByID(0), nullptr);
    EXPECT_EQ(PhysicsUniqueID::GetByID(-3), nullptr);
    ASSERT_NE(PhysicsUniqueID::GetByID(250), nullptr);
    EXPECT_EQ(PhysicsUniqueID::GetByID(250)->id, 250);
    ASSERT_NE(PhysicsUniqueID::GetByID(251), nullptr);
    EXPECT_EQ(PhysicsUniqueID::GetByID(251)->id, 251);
    EXPECT_EQ(PhysicsUniqueID::GetByID(252), nullptr);

    ground_item(150, 1, 100, 100);
    EXPECT_EQ(PhysicsItem::GetByID(0), nullptr);
    ASSERT_NE(PhysicsItem::GetByID(150), nullptr);
    EXPECT_EQ(PhysicsItem::GetByID(150)->id, 150);
    lying_projectile(3, 200, 51, 100, 100);  // an owner beyond the cache
    EXPECT_NE(PhysicsProjectile::GetByID(3, 200), nullptr);
    // The same id under another owner is a different projectile, so this lookup finds nothing.
    EXPECT_EQ(PhysicsProjectile::GetByID(3, 1), nullptr);
}

TEST_F(PhysicsWorld, RoundResetSwitchesOffItemsAndPlayersButNotProjectiles) {
    draw_grid({"....", "....", "....", "...."});
    ground_item(1, 1, 48, 48);
    lying_projectile(1, 1, 51, 48, 48);
    PhysicsPlayer::GetByID(2)->Enable();
    SmartPhysics::StartRound();
    EXPECT_EQ(PhysicsItem::GetByID(1)->physId->destroyed, 1);
    EXPECT_EQ(PhysicsItem::GetByID(1)->item, nullptr);
    EXPECT_EQ(PhysicsPlayer::GetByID(2)->physId->destroyed, 1);
    EXPECT_EQ(PhysicsProjectile::GetByID(1, 1)->physId->destroyed, 0);

    SmartPhysics::enabled = 0;  // nothing happens while the world is off
    PhysicsProjectile::GetByID(1, 1)->physId->destroyed = 0;
    // The first StartRound left destroyed at 1. Enable brings it back to 0, so a 1 at the end
    // could come only from the second StartRound.
    PhysicsItem::GetByID(1)->Enable();
    SmartPhysics::StartRound();
    EXPECT_EQ(PhysicsItem::GetByID(1)->physId->destroyed, 0);
}

TEST_F(PhysicsWorld, TheFrameFollowsTheSettingInForceNotTheOneSet) {
    draw_grid({"....", "....", "....", "...."});
    const auto it = ground_item(1, 1, 48, 48);
    // The velocity is set once for both frames: the frame with physics off must leave it alone, so
    // that the next one still moves the item past 48.
    PhysicsItem::GetByID(1)->body->SetLinearVelocity(Vector2(100, 0));
    set_sv_physics = {1, 0};
    physics_update();
    EXPECT_EQ(SmartPhysics::enabled, 0);
    EXPECT_FLOAT_EQ(PhysicsItem::GetByID(1)->body->GetPosition().X, 48.0f);
    set_sv_physics = {0, 1};
    physics_update();
    EXPECT_EQ(SmartPhysics::enabled, 1);
    EXPECT_GT(PhysicsItem::GetByID(1)->body->GetPosition().X, 48.0f);
}

// One unit of movement becomes a velocity of 125. It survives the first player pass and is cleared
// by the second, so a player whose movement is not renewed comes to a stop.
TEST_F(PhysicsWorld, MovementIsAVelocityClearedAtTheSecondPlayerPassAndIgnoredWhileDriving) {
    draw_grid({"......", "......", "......", "......"});
    auto pl = Tpl::add(0, 1);
    pl->health = 100;
    pl->x = pl->y = 80;
    PhysicsPlayer::SetPosition(1, 80, 80);
    PhysicsPlayer::SetForce(1, 1, 0);
    PhysicsPlayer* p = PhysicsPlayer::GetByID(1);
    EXPECT_FLOAT_EQ(p->body->GetLinearVelocity().X, 125.0f);
    EXPECT_FLOAT_EQ(p->body->GetLinearVelocity().Y, 0.0f);
    PhysicsPlayer::UpdateAll();
    EXPECT_FLOAT_EQ(p->body->GetLinearVelocity().X, 125.0f);
    PhysicsPlayer::UpdateAll();
    EXPECT_FLOAT_EQ(p->body->GetLinearVelocity().X, 0.0f);

    // An infinite force is dropped whole, leaving the velocity at 0, because it would otherwise
    // spread into the body's position.
    PhysicsPlayer::SetForce(1, std::numeric_limits<float>::infinity(), 0);
    EXPECT_FLOAT_EQ(p->body->GetLinearVelocity().X, 0.0f);
    p->controllerId = 1;
    PhysicsPlayer::SetForce(1, 1, 0);
    EXPECT_FLOAT_EQ(p->body->GetLinearVelocity().X, 0.0f);
    // Without this the next SetForce would be ignored as well, and the frame below would move
    // nothing.
    p->controllerId = 0;

    // A frame moves the body and the record follows it.
    PhysicsPlayer::SetForce(1, 1, 0);
    SmartPhysics::Update();
    EXPECT_GT(pl->x, 80.0f);
    EXPECT_FLOAT_EQ(pl->x, p->body->GetPosition().X);
    EXPECT_EQ(p->physId->destroyed, 0);
    EXPECT_EQ(PhysicsPlayer::GetByID(2)->physId->destroyed, 1);  // nobody plays slot 2
}

TEST_F(PhysicsWorld, ThePlayerPassWakesTheIdleTimerAndStepsTheLegs) {
    draw_grid({"......", "......", "......", "......"});
    auto pl = Tpl::add(0, 1);
    pl->health = 100;
    struct Row {
        float move;  // pixels the body moved since the last pass
        int tallFeet;
        float frameBefore, frameAfter;
        int idleAfter;
    };
    // The legs advance by the distance moved divided by 20: 20 pixels add 1 and 0.005 pixels add
    // 0.00025. Passing the last frame restarts them at 0, so 6.5 + 1 = 7.5 wraps for normal feet
    // but not for tall ones, which wrap at 14.5 + 1 = 15.5.
    const Row rows[] = {
        {20, 0, 5.0f, 6.0f, 0},   // d 20: a step of one frame, awake
        {20, 0, 6.5f, 0.0f, 0},   // past 7 the legs start again
        {20, 1, 6.5f, 7.5f, 0},   // tall feet run to 15
        {20, 1, 14.5f, 0.0f, 0},
        {0.005f, 0, 1.0f, 1.00025f, 50},  // a hair's move leaves the idle timer
    };
    for (const Row& r : rows) {
        gfx_pl_feet = std::make_shared<TResGfx>();
        gfx_pl_feet->frameH = r.tallFeet ? 64 : 32;
        // The pass measures the gap between record and body and then moves the record, so the
        // record goes back to 80 before each row.
        pl->x = pl->y = 80;
        pl->feetframe = r.frameBefore;
        pl->net_idletimer = 50;
        PhysicsPlayer::GetByID(1)->body->SetPosition(Vector2(80 + r.move, 80));
        PhysicsPlayer::UpdateAll();
        EXPECT_NEAR(pl->feetframe, r.frameAfter, 1e-4) << r.frameBefore;
        EXPECT_NEAR(pl->feetspeed, r.move, 1e-4);
        EXPECT_EQ(pl->net_idletimer, r.idleAfter) << r.move;
    }
    // The fixture does not reset this global, so it is cleared here to keep the feet image out of
    // later tests.
    gfx_pl_feet = nullptr;
}

TEST_F(PhysicsWorld, ABodyThatBlewUpIsPutBackAndNeverTurnedIntoTiles) {
    draw_grid({"......", "......", "......", "......"});
    auto pl = Tpl::add(0, 1);
    pl->health = 100;
    pl->x = pl->y = 80;
    PhysicsPlayer* p = PhysicsPlayer::GetByID(1);
    // Writing the field directly puts the bad values in the body whatever SetPosition may do with
    // them. 3e9 is finite but beyond the range of int, so converting it to a tile would be
    // undefined.
    p->body->_position = Vector2(std::numeric_limits<float>::quiet_NaN(), 3e9f);
    // The wall pass runs while the body is still broken; the player pass after it restores the
    // body from the record at 80.
    PhysicsWall::UpdatePlayers();
    PhysicsPlayer::UpdateAll();
    EXPECT_FLOAT_EQ(pl->x, 80.0f);
    EXPECT_FLOAT_EQ(p->body->GetPosition().X, 80.0f);
    EXPECT_TRUE(PhysicsWall::List.empty());
    // Tile positions at the ends of the integer range make no wall either.
    pl->tilex = std::numeric_limits<int>::max();
    pl->tiley = std::numeric_limits<int>::min();
    // Looking at the neighbours of these tiles would step past the ends of int, so the range has
    // to be checked before adding or subtracting 1.
    PhysicsWall::UpdateAll();
    EXPECT_TRUE(PhysicsWall::List.empty());
}

TEST_F(PhysicsWorld, TheMapIsClosedByARingOfWalls) {
    draw_grid({"....", "....", "....", "...."});  // last indices (3, 3)
    struct Case {
        float x, y;
        std::vector<std::string> walls;
    };
    // A thing raises walls on the blocked tiles among its own and the eight around it. Pixel 16 is
    // tile 0, whose five neighbours outside the map are walls. Pixel 112 is tile 3, where the
    // corner (4, 4) is not expected although (-1, -1) is at the other end. Pixel 144 is tile 4,
    // itself part of the ring, so its own tile is listed too.
    const Case cases[] = {
        {16, 16, {"-1,-1", "-1,0", "-1,1", "0,-1", "1,-1"}},
        {3 * 32 + 16, 3 * 32 + 16, {"2,4", "3,4", "4,2", "4,3"}},
        {48 + 16, 48 + 16, {}},  // open floor
        // A thing just past the last column reaches the second ring column;
        // those walls go to the pool like any other once it has left.
        {4 * 32 + 16, 16, {"3,-1", "4,-1", "4,0", "4,1", "5,-1", "5,0", "5,1"}},
    };
    for (const auto& c : cases) {
        Titem::list.clear();
        ground_item(1, 1, c.x, c.y);
        PhysicsWall::UpdateAll();
        auto walls = wall_tiles();
        // Walls come in the order they were made, while the expected lists are in text order.
        std::sort(walls.begin(), walls.end());
        EXPECT_EQ(walls, c.walls) << c.x << "," << c.y;
        PhysicsItem::GetByID(1)->Disable();
        PhysicsWall::UpdateAll();
        EXPECT_TRUE(PhysicsWall::List.empty());
    }
}

TEST_F(PhysicsWorld, WallsAppearAroundThingsAndPooledWallsAreReusedFirstIn) {
    draw_grid({
        "#.........",
        "#.........",
        "#........o",
        "#.........",
    });
    auto it = ground_item(1, 1, 48, 48);  // tile (1, 1): walls at (0, 0..2)
    PhysicsWall::UpdateAll();
    EXPECT_EQ(wall_tiles(), (std::vector<std::string>{"0,0", "0,1", "0,2"}));
    // A tile carries at most one wall body; a second Set returns null and leaves the first in
    // place.
    EXPECT_EQ(PhysicsWall::Set(0, 1, PhysicsWall::typ_wall), nullptr);  // not twice
    PhysicsWall* first = PhysicsWall::Get(0, 0);

    PhysicsItem::Set(it, 8 * 32 + 16, 2 * 32 + 16);  // next to the obstacle
    PhysicsWall::UpdateAll();
    EXPECT_EQ(wall_tiles(), (std::vector<std::string>{"9,2"}));
    EXPECT_EQ(PhysicsWall::Get(9, 2)->geom->GetCollisionCategory(), physcat::obstacle);
    EXPECT_EQ(PhysicsWall::Get(0, 0), nullptr);
    // All three old walls are in the pool although (9, 2) was needed in the same pass: new walls
    // are placed before unneeded ones are retired, so (9, 2) got a fresh body.
    EXPECT_EQ(PhysicsWall::PoolList.size(), 3u);
    EXPECT_FALSE(first->body->IsEnabled());

    PhysicsItem::Set(it, 48, 2 * 32 + 16);  // tile (1, 2): walls at (0, 1..3)
    PhysicsWall::UpdateAll();
    EXPECT_EQ(wall_tiles(), (std::vector<std::string>{"0,1", "0,2", "0,3"}));
    // The pool hands out its oldest entry first, so the wall once at (0, 0) returns at (0, 1). The
    // total stays at 3 + 1 = 4 because the three new tiles are served from the pool.
    EXPECT_EQ(PhysicsWall::Get(0, 1), first);
    EXPECT_EQ(first->geom->GetCollisionCategory(), physcat::wall);
    EXPECT_TRUE(first->body->IsEnabled());
    EXPECT_EQ(PhysicsWall::all.size(), 4u);
}

TEST_F(PhysicsWorld, ItemPassTakesTilesFromBodiesAndPinsThePlantedBomb) {
    draw_grid({"....", "....", "....", "...."});
    struct Case {
        float x, y;
        int tx, ty;
    };
    // 47.9 / 32 and 100.2 / 32 give tile (1, 3) once the fraction is dropped. A body at -5 yields
    // column 0, not the -1 that rounding down would give.
    const Case cases[] = {{47.9f, 100.2f, 1, 3}, {-5.0f, 40.0f, 0, 1}};
    for (const auto& c : cases) {
        auto it = ground_item(1, 1, 16, 16);
        PhysicsItem::GetByID(1)->body->SetPosition(Vector2(c.x, c.y));
        PhysicsItem::UpdateAll();
        EXPECT_EQ(it->x, c.tx);
        EXPECT_EQ(it->y, c.ty);
        Titem::list.clear();
    }

    // For type 63 the copying runs the other way: the tile places the body. Tile (2, 1) has its
    // centre at (80, 48), so the pass undoes the move to (10, 10) and stops the body, and the tile
    // stays 2.
    auto bomb = ground_item(2, 63, 2 * 32 + 16, 32 + 16);
    TBody& body = *PhysicsItem::GetByID(2)->body;
    body.SetPosition(Vector2(10, 10));
    body.SetLinearVelocity(Vector2(300, 0));
    body.SetRotation(1.0f);
    PhysicsItem::UpdateAll();
    EXPECT_FLOAT_EQ(body.GetPosition().X, 80.0f);
    EXPECT_FLOAT_EQ(body.GetPosition().Y, 48.0f);
    EXPECT_FLOAT_EQ(body.GetLinearVelocity().X, 0.0f);
    EXPECT_EQ(bomb->x, 2);

    // An item gone from the game is switched off at the next pass.
    Titem::list.clear();
    PhysicsItem::UpdateAll();
    EXPECT_EQ(PhysicsItem::GetByID(2)->physId->destroyed, 1);
    EXPECT_FLOAT_EQ(body.GetPosition().X, -32.0f);
}

TEST_F(PhysicsWorld, ProjectilePassCopiesPositivePositionsAndAlwaysDampsTheSpin) {
    auto p = lying_projectile(1, 1, 51, 100, 100);
    TBody& body = *PhysicsProjectile::GetByID(1, 1)->body;
    // X of 0 is not positive, so the record keeps its 100, yet the spin still drops from 2.0 to
    // 1.9 in the same pass.
    body.SetPosition(Vector2(0, 50));
    body.SetAngularVelocity(2.0f);
    PhysicsProjectile::UpdateAll();
    EXPECT_FLOAT_EQ(p->x, 100.0f);
    EXPECT_FLOAT_EQ(body.GetAngularVelocity(), 1.9f);
    body.SetPosition(Vector2(70, 50));
    PhysicsProjectile::UpdateAll();
    EXPECT_FLOAT_EQ(p->x, 70.0f);

    // A handle that still holds its projectile keeps its body where it is.
    PhysicsProjectile::Set(p, 5, 5);
    EXPECT_FLOAT_EQ(body.GetPosition().X, 70.0f);
    Tpro::glist.clear();
    PhysicsProjectile::UpdateAll();
    EXPECT_EQ(PhysicsProjectile::GetByID(1, 1)->projectile, nullptr);
    // The pass above let go of the projectile because it had left the list, so this Set claims the
    // handle anew and does place the body.
    PhysicsProjectile::Set(p, 5, 6);
    EXPECT_FLOAT_EQ(body.GetPosition().Y, 6.0f);
}

TEST_F(PhysicsWorld, ExplosionForceFallsWithDistanceAndIsCapped) {
    struct Case {
        float distance;
        float force;
    };
    // The force is 500 for each pixel left to the edge at 100, with a part counting as a whole. At
    // 99.7 one pixel is left, giving 500; at 0 the product 500 * 100 = 50000 is capped at 30000;
    // at 100 nothing is left.
    const Case cases[] = {{99.7f, 500.0f}, {0.0f, 30000.0f}, {100.0f, 0.0f}};
    int id = 0;
    for (const auto& c : cases) {
        ++id;
        ground_item(id, 1, 1000.0f + c.distance, 1000.0f);
        CreatePhysicsExplosion(1000, 1000, 500, 100);
        // Items from earlier rows are still in range and get pushed again, so the body is read by
        // this row's id.
        const TBody& body = *PhysicsItem::GetByID(id)->body;
        EXPECT_NEAR(body.GetForce().Length(), c.force, 0.01f) << c.distance;
        if (c.force > 0) {
            // The torque may turn either way, so its size is tested, and only against a lower
            // bound.
            EXPECT_GE(std::fabs(body.GetTorque()), 5.0f * c.force);
        }
        for (const auto& r : PhysicsItem::List) r->body->ClearForce();
    }
    e_server = 0;  // clients push nothing
    ground_item(9, 1, 1010, 1000);
    CreatePhysicsExplosion(1000, 1000, 500, 100);
    EXPECT_FLOAT_EQ(PhysicsItem::GetByID(9)->body->GetForce().Length(), 0.0f);
}

}  // namespace
}  // namespace zk::test
