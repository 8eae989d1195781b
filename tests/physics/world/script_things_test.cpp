// The script functions that make and change platforms, objects and
// controllers, and the message 85 each change sends to connected players.
#include <functional>

#include "client/gui/effects.h"
#include "console/parse.h"
#include "physics/world/physics_ops.h"
#include "things_fixture.h"

namespace zk::test {
namespace {

using ScriptThings = PhysicsThings;

// Calls the physics script functions from Lua, or the C++ entries behind them, and checks the
// answers, the things in the world and the bytes sent to connected players. A table's rows run in
// order on one world, so a row may rely on things made above it, and a new row can shift later
// ids. Physics ids go on from the 32 player bodies, while platforms, objects and controllers also
// have their own numbers from 1. Reading a player's sent bytes empties them, so a read before the
// step under test drops what set-up sent.
TEST_F(ScriptThings, CreatorsAnswerPhysicsIdsAndReuseDestroyedThings) {
    // The refused polygons have 5 or 7 numbers, which do not pair into points, or 4, which make
    // only two points. They use up no id: after platforms 33 and 34 the first good object is 35.
    // Id 33 is given out again once its platform is destroyed.
    const struct {
        const char* expr;
        const char* answer;
    } cases[] = {
        {"physics_platform_rectangle(320, 320, 0, 64, 32)", "33"},
        {"physics_platform_rectangle(420, 320, 0, 64, 32)", "34"},
        {"table.concat(physics(0, 'platforms'), ',')", "33,34"},
        {"physics_destroy(33)", "true"},
        {"physics(33, 'posx')", "false"},
        {"physics_destroy(33)", "false"},
        {"physics_platform_circle(320, 320, 0, 16, 8)", "33"},
        {"physics(33, 'posx')", "320"},
        {"physics_platform_polygon(0, 0, 0, '0,0,10,0,10')", "0"},
        {"physics_platform_polygon(0, 0, 0, '0,0,10,0,10,10,4')", "0"},
        {"physics_object_polygon(0, 0, 0, '0,0,10,0')", "false"},
        {"physics_object_polygon(50, 50, 0, '0,0,10,0,10,10')", "35"},
        {"physics_object_tile(64, 64, 0, 12)", "36"},
        {"physics_controller(0, 0, 20, 34, 2)", "37"},
        {"physics_controller(0, 0, 20, 999, 2)", "0"},
        {"physics(37, 'typename')", "controller"},
        {"physics(37, 'posx')", "false"},
    };
    for (const auto& c : cases) EXPECT_EQ(eval(c.expr), c.answer) << c.expr;
    // Physics id 36 is object number 2, because the polygon with id 35 was the first object.
    EXPECT_EQ(PhysicsObject::GetByID(2)->tile_id, 12);
}

TEST_F(ScriptThings, InputTheEngineCannotTakeIsRefusedWithoutAnything) {
    auto watcher = player(1, true);
    // Besides NaN and infinity, the list has outlines without a usable shape: a polygon whose last
    // point repeats its first, and three points on one line. A platform circle's last argument is
    // refused at 2 and at 65, while 8 is accepted elsewhere in these tests.
    const char* refused[] = {
        "physics_platform_rectangle(0/0, 0, 0, 10, 10)",
        "physics_platform_rectangle(0, 0, 1/0, 10, 10)",
        "physics_platform_rectangle(0, 0, 0, 0.9, 10)",
        "physics_platform_rectangle(0, 0, 0, 10, -5)",
        "physics_platform_rectangle(0, 0, 0, 1000, 1)",
        "physics_platform_rectangle(1e30, 0, 0, 10, 10)",
        "physics_platform_circle(0, 0, 0, 0, 8)",
        "physics_platform_circle(0, 0, 0, 10, 2)",
        "physics_platform_circle(0, 0, 0, 10, 65)",
        "physics_platform_polygon(0, 0, 0, '0,0,10,0,10,10,0,0')",
        "physics_platform_polygon(0, 0, 0, '0,0,5,5,10,10')",
        "physics_platform_polygon(0, 0, 0, 'a,b,c,d,e,f')",
        "physics_object_circle(0, 0, 0, 10, 1e9)",
        "physics_object_tire(0, 0, 0, 0/0, 8)",
        "physics_object_tile(0/0, 0, 0, 1)",
    };
    for (const char* expr : refused) {
        const std::string answer = eval(expr);
        EXPECT_TRUE(answer == "0" || answer == "false") << expr << " " << answer;
    }
    EXPECT_TRUE(PhysicsPlatform::list.empty());
    EXPECT_TRUE(PhysicsObject::List.empty());
    EXPECT_TRUE(sent(watcher).empty());
    // The count still stands at the 32 player bodies, so no refused call kept an id.
    EXPECT_EQ(PhysicsUniqueID::count, 32);
}

TEST_F(ScriptThings, ChangersActOnBodiesAndAnswerFalseForThingsWithout) {
    auto it = std::make_shared<Titem>();
    it->id = 1;
    Titem::list.add(it);
    PhysicsItem::Set(it, 100, 100);  // physics id 33
    // Torque and force act at once on the velocity: torque 3 gives angular velocity 3 and itself
    // reads back as 0. Force 10 gives velx 10 although the mass is 2.5 by then, so it is not
    // divided by the mass. The two clear calls bring these velocities back to 0.
    const struct {
        const char* expr;
        const char* answer;
    } cases[] = {
        {"physics_platform_rectangle(320, 320, 0, 64, 32)", "34"},
        {"physics_setparent(34, 34)", "false"},
        {"physics_settorque(34, 3)", "true"},
        {"physics(34, 'angularvel')", "3"},
        {"physics(34, 'torque')", "0"},
        {"physics_setmass(34, 0)", "false"},
        {"physics_setmass(34, 0/0)", "false"},
        {"physics_setmass(34, 2.5)", "true"},
        {"physics(34, 'mass')", "2.5"},
        {"physics_setforce(34, 10, 0)", "true"},
        {"physics(34, 'velx')", "10"},
        {"physics_addforce(34, 0/0, 1)", "false"},
        {"physics_clearforce(34)", "true"},
        {"physics(34, 'velx')", "0"},
        {"physics_setfriction(33, 0.2)", "true"},
        {"physics_setlineardrag(34, 1/0)", "false"},
        {"physics_cleartorque(34)", "true"},
        {"physics(34, 'angularvel')", "0"},
        {"physics_setforce(999, 1, 0)", "false"},
    };
    for (const auto& c : cases) EXPECT_EQ(eval(c.expr), c.answer) << c.expr;
    auto pro = std::make_shared<Tpro>();
    pro->id = 1;
    pro->player = 1;
    Tpro::glist.add(pro);
    PhysicsProjectile::Set(pro, 50, 50);  // physics id 35
    // Having a body and an id is not enough: a projectile takes no force from a script.
    EXPECT_EQ(eval("physics_setforce(35, 1, 0)"), "false");
    Tpro::glist.clear();

    // After the round start the platform's old id 34 no longer finds a body to push.
    SmartPhysics::StartRound();
    EXPECT_EQ(eval("physics_setforce(34, 1, 0)"), "false");
    Titem::list.clear();
}

TEST_F(ScriptThings, ControllerAndObjectAttributes) {
    auto watcher = player(1, true);
    run("deck = physics_platform_rectangle(320, 320, 0, 64, 32) "
        "wheel = physics_object_tire(0, 0, 0, 24, 8) "
        "seat = physics_controller(0, 0, 20, deck, 2)");
    // Drops the three creation messages, so the check further down sees only what the attributes
    // sent.
    sent(watcher);
    // An answer of true does not prove a change: a wheel id of 999, 2^40 or NaN answers true and
    // adds no wheel. Forces are stricter, refusing NaN and anything above 2^20, with 2^20 itself
    // still accepted.
    const struct {
        const char* expr;
        const char* answer;
    } cases[] = {
        {"physics_setattribute(seat, 'force_rear_up', 2.7)", "true"},
        {"physics_setattribute(seat, 'steering_angle', 15)", "true"},
        {"physics_setattribute(seat, 'add_frontwheel', wheel)", "true"},
        {"physics_setattribute(seat, 'add_rearwheel', 999)", "true"},
        {"physics_setattribute(seat, 'add_rearwheel', 2^40)", "true"},
        {"physics_setattribute(seat, 'add_rearwheel', 0/0)", "true"},
        {"physics_setattribute(seat, 'colour', 1)", "false"},
        {"physics_setattribute(seat, 'force_up', 0/0)", "false"},
        {"physics_setattribute(seat, 'force_up', 2^20)", "true"},
        {"physics_setattribute(seat, 'force_up', 2^20 + 1)", "false"},
        {"physics_setattribute(seat, 'steering_angle', -1e30)", "false"},
        {"physics_setattribute(wheel, 'property', 300)", "true"},
        {"physics_setattribute(wheel, 'force_up', 3)", "false"},
        {"physics_setattribute(deck, 'property', 3)", "false"},
        {"try(function() physics_setattribute(seat, 'force_down') end)",
         "bad argument #3 to 'physics_setattribute' (number expected, got no value)"},
        // The value is read only where a number is needed.
        {"physics_setattribute(seat, 'nosuch', 'x')", "false"},
        {"physics_setattribute(9999, 'force_up', 'x')", "false"},
        {"physics_setattribute(seat, 'steering_sensitivity', '2')", "true"},
        {"try(function() physics_setattribute(seat, 'force_up', 'x') end)",
         "bad argument #3 to 'physics_setattribute' (number expected, got string)"},
        // Its error names the caller's place as Lua's argument errors do.
        {"tostring(select(2, pcall(function() physics_setattribute(seat, 'force_down') end)):find('^[^:]*:%d+: bad') ~= nil)",
         "true"},
    };
    for (const auto& c : cases) EXPECT_EQ(eval(c.expr), c.answer) << c.expr;
    const PhysicsController* seat = PhysicsController::GetByID(1);
    // The 2.7 given above is cut to 2, not rounded to 3.
    EXPECT_EQ(seat->force_rear_up, 2);
    EXPECT_EQ(seat->steeringAngle, 15.0f);
    EXPECT_EQ(seat->vehicle_wheels_front.size(), 1u);
    EXPECT_TRUE(seat->vehicle_wheels_rear.empty());
    EXPECT_EQ(PhysicsObject::GetByID(1)->property, 300);
    // Of all these calls only the wheel's property is sent. Kind 6 is an object, followed by its
    // number 1 in two bytes, low byte first. Just the low byte of the value travels, 300 - 256 =
    // 44, while the server keeps 300.
    EXPECT_EQ(sent(watcher), (Bytes{85, 20, 6, 1, 0, 44}));
    EXPECT_EQ(eval("physics_setattribute(seat, 'force_clear', 'x')"), "true");  // needs no value
    // The clear reaches the rear force too, which was 2 until here.
    EXPECT_EQ(seat->force_rear_up, 0);
}

TEST_F(ScriptThings, EveryConnectedPlayerIsToldOfEachChange) {
    auto a = player(1, true);
    auto b = player(2, true);
    b->net_mode = 0;  // connected, not yet joined: told as well
    player(1, false);  // a bot: nobody to tell

    // In the message, positions are cut to whole numbers and shifted by 32678: 100.7 goes as 32778
    // (0x800A) and 50.2 as 32728 (0x7FD8). The rotation goes in 65536ths of a turn, 0.5 * 65536 /
    // 360 = 91 (0x5B). The moment is a float, (64 * 64 + 32 * 32) / 12 = 426.67, from sides cut to
    // 64 and 32.
    ASSERT_EQ(eval("physics_platform_rectangle(100.7, 50.2, 0.5, 64.9, 32.1)"), "33");
    // The moment of 64 x 32 and the 16 corners of the rectangle's outline.
    Bytes platform = {85, 0, 1, 0x0A, 0x80, 0xD8, 0x7F, 0x5B, 0x00, 0x55, 0x55, 0xD5, 0x43, 16, 0};
    const Bytes got = sent(a);
    ASSERT_EQ(got.size(), platform.size() + 16 * 4);
    EXPECT_EQ(Bytes(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(platform.size())), platform);
    EXPECT_EQ(sent(b), got);
    const PhysicsPlatform* deck = PhysicsPlatform::GetByID(1);
    EXPECT_EQ(deck->body->GetPosition().X, 100);
    EXPECT_EQ(deck->body->GetRotation(), 0.5f);

    // Kind 4 is a platform and 5 a controller, each followed by its own number in two bytes, so
    // physics id 35 goes as 5, 1, 0. A parent of 0 goes as a single 0 in place of kind and number.
    // An empty start means that nothing may be sent: for a texture path of 256 characters, a
    // player's body or an unknown id.
    const struct {
        const char* call;
        Bytes start;
    } cases[] = {
        {"physics_object_rectangle(0, 0, 45.9, 10, 10)", {85, 2, 1, 0xA6, 0x7F, 0xA6, 0x7F, 0xA3, 0x20, 0, 0}},
        {"physics_controller(10, 20, 16.8, 34, 0)", {85, 1, 1, 0xB0, 0x7F, 0xBA, 0x7F, 16, 0}},
        {"physics_setparent(35, 33)", {85, 10, 5, 1, 0, 4, 1, 0}},
        {"physics_setparent(35, 0)", {85, 10, 5, 1, 0, 0}},
        {"physics_settexture(33, '')", {85, 11, 4, 1, 0, 0, 0}},
        {"physics_settexture(33, 'gfx/' .. string.rep('x', 252))", {}},
        {"physics_destroy(33)", {85, 15, 4, 1, 0}},
        {"physics_destroy(1)", {}},
        {"physics_settexture(999, 'gfx/a.png')", {}},
    };
    for (const auto& c : cases) {
        eval(c.call);
        const Bytes bytes = sent(a);
        ASSERT_GE(bytes.size(), c.start.size()) << c.call;
        EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(c.start.size())), c.start) << c.call;
        // Only shapes carry more than their start.
        if (c.start.empty() || c.start[1] != 2) { EXPECT_EQ(bytes.size(), c.start.size()) << c.call; }
    }
    // The object keeps its rotation as given.
    EXPECT_FLOAT_EQ(PhysicsObject::GetByID(1)->rotation, 45.9f);
    EXPECT_FLOAT_EQ(PhysicsObject::GetByID(1)->body->GetRotation(), 45.9f);
}

TEST_F(ScriptThings, GuardedEntriesRefuseWithTheirLineWhileTheWorldIsOffAsSet) {
    PhysicsPlatform* deck = phys_new_platform_rectangle(320, 320, 0, 64, 32);
    ASSERT_TRUE(deck);
    const int id = deck->physId->id;
    // While the world is on, the wrapper passes the arguments through and returns the function's
    // answer; the name is needed only for the refusal line.
    EXPECT_EQ(phys_guarded(u"phys_setposition", phys_setposition, id, 10.0f, 20.0f), 1);
    EXPECT_EQ(deck->body->GetPosition().X, 10);
    EXPECT_EQ(deck->body->GetPosition().Y, 20);
    EXPECT_EQ(phys_setrotation(id, 1.5f), 1);
    EXPECT_EQ(deck->body->GetRotation(), 1.5f);
    EXPECT_EQ(phys_setposition(999, 1, 1), 0);

    // Only the setting goes off. The deck and its body stay, so the last two checks can show that
    // refused calls changed nothing.
    set_sv_physics[0] = 0;
    // The creators print their own line when called directly, while the setters get theirs from
    // the name given to the wrapper. An empty name refuses silently.
    const struct {
        const char* line;  // empty: refused without one
        std::function<bool()> done;
    } cases[] = {
        {"phys_new_platform_circle", [] { return phys_new_platform_circle(0, 0, 0, 10, 8) != nullptr; }},
        {"phys_new_object_tile", [] { return phys_new_object_tile(1, 0, 0, 0) != nullptr; }},
        {"phys_new_controller", [&] { return phys_new_controller(id, 0, 0, 0, 10) != nullptr; }},
        {"phys_setmass", [&] { return phys_guarded(u"phys_setmass", phys_setmass, id, 2.0f) != 0; }},
        {"", [&] { return phys_guarded(u"", phys_setrotation, id, 0.5f) != 0; }},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        EXPECT_FALSE(c.done()) << c.line;
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, *c.line ? "Physics Error: API call without initialization (" + std::string(c.line) + ")\n"
                               : std::string());
    }
    EXPECT_EQ(deck->body->GetRotation(), 1.5f);
    EXPECT_EQ(PhysicsPlatform::list.size(), 1u);
}

TEST_F(ScriptThings, LegsHoldALivingBodyToItsRunningSpeedAndFaceItsWay) {
    auto runner = standing(200, 200);
    runner->weapon = nullptr;
    runner->speedmod = 0;
    runner->feetspeed = 1;
    runner->movedframe = 0;
    runner->rotoffset = 0;
    // The steps expected below, rotoffset from 0 to 4 and movedframe from 0 to 1, are those of a
    // frame factor of 1.
    fpsfac = 1.0f;
    PhysicsPlayer* body = PhysicsPlayer::GetByID(runner->id);
    // 300 is far above the limit, so the cut to 80 must show, and X has to stay 0 because the
    // direction is kept.
    body->body->SetLinearVelocity(Vector2(0, 300));
    UpdatePlayerLegs();
    // Unarmed and unmodified a player runs at most 2 x 40 pixels a second.
    EXPECT_FLOAT_EQ(body->body->GetLinearVelocity().X, 0);
    EXPECT_FLOAT_EQ(body->body->GetLinearVelocity().Y, 80);
    EXPECT_EQ(body->oldPosition.X, body->body->GetPosition().X);
    EXPECT_EQ(runner->feetrot, 0);
    EXPECT_EQ(runner->rotoffset, 4);
    EXPECT_EQ(runner->movedframe, 1);
    EXPECT_EQ(runner->lastmove, 6);
    // The dead keep what they have.
    runner->health = 0;
    body->body->SetLinearVelocity(Vector2(300, 0));
    UpdatePlayerLegs();
    EXPECT_FLOAT_EQ(body->body->GetLinearVelocity().X, 300);
}

TEST_F(ScriptThings, TheOperatorsCarIsAPlatformWithPartsWheelsASeatAndImages) {
    e_state_set = 2;
    parse(u"phys_spawnvehicle 2 100 100 0");
    // Vehicle 2 builds nothing, so the single platform found after the next command comes from
    // vehicle 1 alone.
    EXPECT_TRUE(PhysicsPlatform::list.empty());
    parse(u"phys_spawnvehicle 1 100 100 0");
    ASSERT_EQ(PhysicsPlatform::list.size(), 1u);
    const PhysicsPlatform& car = *PhysicsPlatform::list.front();
    EXPECT_EQ(car.body->GetMass(), 3.0f);
    EXPECT_EQ(PhysicsObject::List.size(), 8u);
    for (const auto& o : PhysicsObject::List) EXPECT_EQ(o->parent, car.physId);
    ASSERT_EQ(PhysicsController::List.size(), 1u);
    const PhysicsController& seat = *PhysicsController::List.front();
    EXPECT_EQ(seat.moveTyp, PhysicsController::move_vehicle);
    EXPECT_EQ(seat.parent, car.physId);
    EXPECT_EQ(seat.force_front_up, 700.0f);
    EXPECT_EQ(seat.force_front_down, 450.0f);
    EXPECT_EQ(seat.force_up, 0.0f);
    EXPECT_EQ(seat.steeringAngle, 15.0f);
    EXPECT_EQ(seat.vehicle_wheels_front.size(), 2u);
    EXPECT_EQ(seat.vehicle_wheels_rear.size(), 2u);

    // The first setting alone decides: with the second still 1 the command is refused under its
    // own name, and the count stays at the one car built before.
    set_sv_physics = {0, 1};
    const auto lines = printed([] { parse(u"phys_spawnvehicle 1 100 100 0"); });
    EXPECT_EQ(lines, std::vector<std::string>{"Physics Error: API call without initialization (phys_spawnvehicle)"});
    EXPECT_EQ(PhysicsPlatform::list.size(), 1u);
}

}  // namespace
}  // namespace zk::test
