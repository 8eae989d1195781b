// Gamepad input: the dead zone, the trigger threshold, slot cycling, button
// Y's tap and hold, and the server build's empty controller shell.
#include "client/gui/gamepad.h"

#include <gtest/gtest.h>

#include "client/gui/hud.h"
#include "client/gui/keys.h"
#include "console/parse.h"
#include "console/settings.h"
#include "core/state.h"

namespace zk {
namespace {

TEST(Gamepad, DeadZoneRescalesSticksAndTriggers) {
    struct Case {
        float x, y, zone, want_x, want_y;
    };
    for (const Case& c : {Case{0.2f, 0, 0.2f, 0, 0}, Case{0.6f, 0, 0.2f, 0.5f, 0}, Case{0, -1, 0.2f, 0, -1},
                          Case{0.1f, 0.1f, 0.2f, 0, 0}, Case{3, 4, 0, 0.6f, 0.8f}, Case{0.5f, 0, 5, 0, 0}}) {
        float x = 9, y = 9;
        gamepad_deadzone_stick(c.x, c.y, c.zone, x, y);
        EXPECT_NEAR(x, c.want_x, 1e-5) << c.x << "," << c.y << " zone " << c.zone;
        EXPECT_NEAR(y, c.want_y, 1e-5) << c.x << "," << c.y << " zone " << c.zone;
    }
    EXPECT_FLOAT_EQ(gamepad_deadzone_trigger(0.2f, 0.2f), 0);
    EXPECT_NEAR(gamepad_deadzone_trigger(0.6f, 0.2f), 0.5f, 1e-6);
    EXPECT_TRUE(gamepad_trigger_down(gamepad_deadzone_trigger(0.35f, 0)));
    EXPECT_FALSE(gamepad_trigger_down(gamepad_deadzone_trigger(0.3f, 0)));
}

TEST(Gamepad, DpadCyclesOverOwnedSlotsAndWraps) {
    std::array<bool, 11> owned{};
    owned[1] = owned[2] = true;
    EXPECT_EQ(gamepad_cycle_slot(10, 1, owned), 1);   // left from 10 wraps to 1
    EXPECT_EQ(gamepad_cycle_slot(1, -1, owned), 2);   // right from 1 wraps past 10 down to 2
    EXPECT_EQ(gamepad_cycle_slot(2, 1, owned), 1);
    owned[2] = false;
    EXPECT_EQ(gamepad_cycle_slot(1, 1, owned), 1);    // the only slot stays
    EXPECT_EQ(gamepad_cycle_slot(5, 1, std::array<bool, 11>{}), 5);
}

TEST(Gamepad, ButtonYTapBuysAndHoldOpensTheToolsPage) {
    gamepad_button_y(0, 0, true);
    EXPECT_EQ(gamepad_button_y(1, 1000, true), 0);
    EXPECT_EQ(gamepad_button_y(1, 1200, true), 0);
    EXPECT_EQ(gamepad_button_y(0, 1299, true), 1);  // released within 299 ms: "buy"

    EXPECT_EQ(gamepad_button_y(1, 2000, true), 0);
    EXPECT_EQ(gamepad_button_y(1, 2300, true), 2);  // held 300 ms: the page, once
    EXPECT_EQ(gamepad_button_y(1, 2400, true), 0);
    EXPECT_EQ(gamepad_button_y(0, 2500, true), 0);  // and no "buy" on release

    EXPECT_EQ(gamepad_button_y(1, 3000, false), 0);
    EXPECT_EQ(gamepad_button_y(1, 3400, false), 0);  // no game: the hold opens nothing
    EXPECT_EQ(gamepad_button_y(0, 3500, false), 0);
}

TEST(Gamepad, TheServerShellFindsNoControllerAndTheWordsReset) {
    gamepad_setup();
    set_controller = 1;
    ms = 5000;
    EXPECT_EQ(SDL_NumJoysticks(), 0);
    EXPECT_EQ(TSDLGameController::Open(0), nullptr);
    EXPECT_EQ(gamepad_poll(), 0);
    EXPECT_EQ(gamepad_connected, 0);
    EXPECT_EQ(gamepad_controller, nullptr);

    gamepad_rightx = 0.7f;
    gamepad_btn_down[3] = gamepad_btn_hit[3] = 1;
    gamepad_shoot_block_until = 99;
    gamepad_apply();  // no controller: returns at once
    EXPECT_FLOAT_EQ(gamepad_rightx, 0.7f);
    parse(u"controller 0");
    EXPECT_EQ(set_controller, 0);
    EXPECT_FLOAT_EQ(gamepad_rightx, 0);
    EXPECT_EQ(gamepad_btn_down[3], 0);
    EXPECT_EQ(gamepad_btn_hit[3], 0);
    EXPECT_EQ(gamepad_shoot_block_until, 0);
    ms = 0;
}

TEST(Gamepad, EnumerationsKeepTheirValuesAndNames) {
    EXPECT_EQ(static_cast<int>(ESDLGameControllerButton::RIGHTSTICK), 8);
    EXPECT_EQ(static_cast<int>(ESDLGameControllerButton::TOUCHPAD), 20);
    EXPECT_EQ(static_cast<int>(ESDLGameControllerAxis::TRIGGERRIGHT), 5);
    EXPECT_EQ(static_cast<int>(ESDLGameControllerType::PS5), 7);
    EXPECT_EQ(ToString(ESDLGameControllerButton::DPAD_LEFT), u"DPAD_LEFT");
    EXPECT_EQ(ButtonFromString(u"START"), ESDLGameControllerButton::START);
    EXPECT_EQ(ButtonFromString(u"nothing"), ESDLGameControllerButton::INVALID);
    EXPECT_EQ(AxisFromString(u"LEFTY"), ESDLGameControllerAxis::LEFTY);
    EXPECT_EQ(ToString(ESDLGameControllerType::NINTENDO_SWITCH_PRO), u"NINTENDO_SWITCH_PRO");
    EXPECT_EQ(BindTypeFromString(u"HAT"), ESDLGameControllerBindType::HAT);
}

}  // namespace
}  // namespace zk
