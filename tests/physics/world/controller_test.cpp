// Controllers: entering and leaving by the use key and by distance, the
// pushes of the three move types, steering, and switching one off.
#include <cmath>
#include <numbers>

#include "client/gui/keys.h"
#include "game/game.h"
#include "net/net.h"
#include "things_fixture.h"

namespace zk::test {
namespace {

using Controllers = PhysicsThings;

// Entering needs a distance strictly below radius + 16, here 20 + 16 = 36, while leaving needs one
// strictly above it. A player at exactly 36 therefore keeps whichever state he has, which the
// steps below check from both sides.
TEST_F(Controllers, ASeatIsInReachBelowItsRadiusPlusSixteen) {
    const struct {
        float distance;
        bool reach;
    } cases[] = {{0, true}, {35.99f, true}, {36, false}, {36.01f, false}};
    for (const auto& c : cases) EXPECT_EQ(controller_in_reach(c.distance, 0, 20), c.reach) << c.distance;

    PhysicsPlatform* deck = PhysicsPlatform::SetServer(300, 300, 0, PhysicsShape::Rectangle(50, 50));
    PhysicsController* seat = PhysicsController::SetServer(100, 100, 20, deck->physId, 0);
    auto p = standing(136, 100);
    PhysicsController::UseUpdate(p->id);
    EXPECT_EQ(seat->playerId, 0);  // exactly at the limit: cannot enter
    p->x = 120;
    PhysicsController::UseUpdate(p->id);
    ASSERT_EQ(seat->playerId, p->id);
    // The link is held twice, as playerId on the seat and controllerId on the player, with 0 for
    // none. Both ends have to change together when someone enters or leaves.
    EXPECT_EQ(PhysicsPlayer::GetByID(p->id)->controllerId, seat->id);
    p->x = 136;
    PhysicsController::UpdateAll();
    EXPECT_EQ(seat->playerId, p->id);  // exactly at the limit: not thrown out
    // 36.5 from the seat is past the limit, so the periodic pass clears both ends of the link
    // without any key.
    p->x = 136.5f;
    PhysicsController::UpdateAll();
    EXPECT_EQ(seat->playerId, 0);
    EXPECT_EQ(PhysicsPlayer::GetByID(p->id)->controllerId, 0);
}

// The arguments of ApplyForce are up, down, left and right. The four forces differ in their
// decimal place, so a swapped key or sign would show in the sum: x is 4000 - 300 = 3700 and y,
// which grows down the map, is 20 - 1 = 19.
TEST_F(Controllers, HoldingAKeyPushesAlongTheMapOrTheBodyAxes) {
    PhysicsPlatform* deck = PhysicsPlatform::SetServer(300, 300, 0, PhysicsShape::Rectangle(50, 50));
    PhysicsController* c = PhysicsController::SetServer(0, 0, 20, deck->physId, PhysicsController::move_absolute);
    c->force_up = 1;
    c->force_down = 20;
    c->force_left = 300;
    c->force_right = 4000;
    c->ApplyForce(1, 1, 1, 1);
    EXPECT_EQ(deck->body->GetForce().X, 4000 - 300);
    EXPECT_EQ(deck->body->GetForce().Y, 20 - 1);

    // Forces add up on the body until cleared, so the 3700 from above would hide the small push
    // that follows.
    deck->body->ClearForce();
    deck->body->_rotation = 0.5f;
    c->moveTyp = PhysicsController::move_relative;
    c->ApplyForce(1, 0, 0, 0);
    // In the relative mode up means the way the body faces: a force of 1 at an angle of 0.5 splits
    // into cos 0.5 and sin 0.5. In the absolute mode it would have been (0, -1).
    EXPECT_NEAR(deck->body->GetForce().X, std::cos(0.5f), 1e-4);
    EXPECT_NEAR(deck->body->GetForce().Y, std::sin(0.5f), 1e-4);
}

TEST_F(Controllers, AVehicleSteersItsFrontWheelsAndTurnsTheOtherWayBackwards) {
    PhysicsPlatform* car = PhysicsPlatform::SetServer(300, 300, 0, PhysicsShape::Rectangle(100, 40));
    PhysicsObject* wheel = PhysicsObject::SetServer(0, 0, 0, PhysicsShape::Rectangle(24, 8), 0, 1);
    PhysicsController* c = PhysicsController::SetServer(0, 0, 20, car->physId, PhysicsController::move_vehicle);
    c->vehicle_wheels_front.push_back(wheel->physId);
    // Thirty calls bring the wheel to 36, on average 1.2 a call. The other way it has to cross 72,
    // from 36 to -36, which is why the second loop runs sixty times.
    for (int i = 0; i < 30; ++i) c->ApplyForce(0, 0, 1, 0);
    EXPECT_FLOAT_EQ(wheel->tire_rotation_offset, 36.0f);
    for (int i = 0; i < 60; ++i) c->ApplyForce(0, 0, 0, 1);
    EXPECT_FLOAT_EQ(wheel->tire_rotation_offset, -36.0f);

    // The turn alone: no wheel pushes.
    c->force_front_up = c->force_front_down = 0;
    car->body->SetLinearVelocity(Vector2(10, 0));
    // The steering calls above may have left torque on the body, and only that of the next call is
    // to be measured.
    car->body->ClearTorque();
    c->ApplyForce(1, 0, 0, 1);
    const float forward = car->body->GetTorque();
    car->body->ClearTorque();
    // Right is held again and the velocity was set only once, so the opposite sign comes from
    // holding down instead of up.
    c->ApplyForce(0, 1, 0, 1);
    EXPECT_LT(forward, 0.0f);
    EXPECT_EQ(car->body->GetTorque(), -forward);
}

TEST_F(Controllers, TheServerPassSwingsTheVehicleTowardsEachWheelAndTellsADriverWhoWalkedAway) {
    PhysicsPlatform* car = PhysicsPlatform::SetServer(300, 300, 0, PhysicsShape::Rectangle(100, 40));
    PhysicsObject* front = PhysicsObject::SetServer(0, 0, 0, PhysicsShape::Rectangle(24, 8), 0, 1);
    PhysicsObject* rear = PhysicsObject::SetServer(0, 0, 0, PhysicsShape::Rectangle(24, 8), 0, 1);
    // Angle 0 heads right and y grows downwards, so a quarter turn points down. The two wheels
    // thus pull the velocity in different directions and can be told apart.
    front->body->_rotation = std::numbers::pi_v<float> / 2;  // heading down the map
    PhysicsController* c = PhysicsController::SetServer(100, 100, 20, car->physId, PhysicsController::move_vehicle);
    c->vehicle_wheels_front.push_back(front->physId);
    c->vehicle_wheels_rear.push_back(rear->physId);
    car->body->SetLinearVelocity(Vector2(10, 0));
    auto p = standing(100, 100, true);
    PhysicsController::UseUpdate(p->id);
    ASSERT_EQ(c->playerId, p->id);
    // Drops what entering has sent, so that the check at the end sees the message of the pass
    // alone.
    sent(p);
    p->x = 200;

    // Each wheel replaces the velocity by 0.93 of itself plus 0.07 of its speed along the wheel's
    // heading. The front wheel turns (10, 0) into (9.3, 0.7), and the rear one works on that
    // result. The order matters: with the rear wheel first, y would end at 0.7 instead of 0.651.
    PhysicsController::UpdateAll();
    // Front: (9.3, 0.7); then rear, heading right, at the speed of that.
    const float speed = std::hypot(9.3f, 0.7f);
    EXPECT_NEAR(car->body->GetLinearVelocity().X, 0.93f * 9.3f + 0.07f * speed, 1e-4);
    EXPECT_NEAR(car->body->GetLinearVelocity().Y, 0.93f * 0.7f, 1e-4);
    EXPECT_EQ(c->playerId, 0);
    EXPECT_EQ(sent(p), (Bytes{84, 2, static_cast<uint8_t>(c->id)}));
}

TEST_F(Controllers, SwitchingOffADrivenControllerLetsTheDriverGoAndTellsHim) {
    PhysicsPlatform* deck = PhysicsPlatform::SetServer(300, 300, 0, PhysicsShape::Rectangle(50, 50));
    PhysicsController* seat = PhysicsController::SetServer(100, 100, 20, deck->physId, 0);
    auto p = standing(100, 100, true);
    PhysicsController::UseUpdate(p->id);
    ASSERT_EQ(seat->playerId, p->id);
    // Empties the messages from entering, so that the next check holds only what Disable sends.
    sent(p);

    seat->Disable();
    EXPECT_EQ(PhysicsPlayer::GetByID(p->id)->controllerId, 0);
    EXPECT_EQ(sent(p), (Bytes{84, 2, static_cast<uint8_t>(seat->id)}));
    // Disable leaves 25 here, a value unlike the 35 of a new controller, so the check after the
    // reuse can tell whether the field was set again.
    EXPECT_EQ(seat->steeringAngle, 25.0f);
    // A destroyed controller is nobody's seat, even where it stood.
    p->x = 0;
    p->y = 0;
    PhysicsController::UseUpdate(p->id);
    EXPECT_EQ(PhysicsPlayer::GetByID(p->id)->controllerId, 0);
    // Reused, it is new again.
    EXPECT_EQ(PhysicsController::SetServer(5, 5, 10, deck->physId, 0), seat);
    // SetServer handed back the same object, so an old pointer to a disabled controller may later
    // refer to a new one. Its fields have to be set afresh, or this would still read 25.
    EXPECT_EQ(seat->steeringAngle, 35.0f);
}

// An id of 0 asks for the next number, count + 1, and any other id is taken as given. The count
// does not skip ids given by hand, so the fifth counted controller lands on slot 5 and replaces
// the one put there first.
TEST_F(Controllers, AGivenIdLeavesTheCountAloneAndTheCountLaterTakesItsSlot) {
    PhysicsController* given = PhysicsController::Create(5, 10, 10, 20, nullptr, 0);
    ASSERT_NE(given, nullptr);
    EXPECT_EQ(given->id, 5);
    EXPECT_EQ(PhysicsController::count, 0);
    for (int expected = 1; expected <= 5; ++expected)
        EXPECT_EQ(PhysicsController::Create(0, 10, 10, 20, nullptr, 0)->id, expected);
    EXPECT_EQ(PhysicsController::count, 5);
    EXPECT_NE(PhysicsController::GetByID(5), given);  // the newer one holds slot 5
    EXPECT_EQ(PhysicsController::GetByID(5)->id, 5);

    // With physics off both ways of creating return null, and the count does not move, so no id is
    // used up.
    SmartPhysics::enabled = 0;
    EXPECT_EQ(PhysicsController::Create(0, 10, 10, 20, nullptr, 0), nullptr);
    EXPECT_EQ(PhysicsController::SetServer(10, 10, 20, nullptr, 0), nullptr);
    EXPECT_EQ(PhysicsController::count, 5);
}

// The local player's keys while he drives: pushed at once on a hosting
// client, sent as message 84 and 86 requests by a joined one.
TEST_F(Controllers, TheLocalDriversKeysPushOrAreSent) {
    PhysicsPlatform* deck = PhysicsPlatform::SetServer(300, 300, 0, PhysicsShape::Rectangle(50, 50));
    PhysicsController* seat = PhysicsController::SetServer(100, 100, 20, deck->physId, PhysicsController::move_absolute);
    seat->force_up = 7;
    seat->force_left = 3;
    auto p = standing(100, 100);
    e_player = p;
    in_down_forward = in_down_left = 1;
    // The keys are already down, but without a seat they must not reach the deck.
    PhysicsController::UpdateInput();  // not driving yet
    EXPECT_EQ(deck->body->GetForce().Y, 0.0f);
    game_use(p->id, 0, 0, 0, 0, 1);  // the use key enters the seat in reach
    ASSERT_EQ(seat->playerId, p->id);
    PhysicsController::UpdateInput();
    EXPECT_EQ(deck->body->GetForce().X, -3.0f);
    EXPECT_EQ(deck->body->GetForce().Y, -7.0f);

    // A joined client asks the server instead.
    const int32_t ip = e_server_ip;
    // The server flag, address and port are globals shared with other tests, so they are put back
    // at the end.
    const int port = e_server_port;
    e_server = 0;
    e_server_ip = 0x0100007F;
    e_server_port = 36999;
    auto server = Tudp_con::get(e_server_ip, static_cast<uint16_t>(e_server_port), 1);
    const auto written = [&] {
        Bytes all;
        for (const auto& packet : server->out) all.insert(all.end(), packet->d.begin(), packet->d.end());
        server->out.clear();
        server->lp.reset();
        return all;
    };
    PhysicsController::UpdateInput();
    // The held keys travel as one sum of bits, 1 for forward and 4 for left, so the second byte is
    // 5.
    EXPECT_EQ(written(), (Bytes{86, 1 + 4}));
    // Only the player's end of the link is cut, so UpdateInput has nothing to steer and stays
    // silent. The one packet counted below is thus the request of the use key.
    PhysicsPlayer::GetByID(p->id)->controllerId = 0;
    PhysicsController::UpdateInput();
    PhysicsController::UseUpdate(p->id);
    // The packet has to be looked at before written() is called, since that empties the queue.
    ASSERT_EQ(server->out.size(), 1u);
    EXPECT_EQ(server->out.front()->id & 1, 1);  // without reliable delivery
    EXPECT_EQ(written(), (Bytes{84, 1, static_cast<uint8_t>(seat->id)}));
    EXPECT_EQ(seat->playerId, p->id);  // only the server's answer changes it

    Tudp_con::free(server);
    e_server = 1;
    e_server_ip = ip;
    e_server_port = port;
    in_down_forward = in_down_left = 0;
    // The global would otherwise keep this player alive into later tests.
    e_player.reset();
}

}  // namespace
}  // namespace zk::test
