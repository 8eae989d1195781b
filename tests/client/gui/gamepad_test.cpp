// Gamepad input: the dead zone, the trigger threshold, slot cycling, button
// Y's tap and hold, what a frame's pad state does to the input flags, the
// stick's movement with and without the physics world, and the server
// build's empty controller shell.
#include "client/gui/gamepad.h"

#include <gtest/gtest.h>

#include "client/gui/hud.h"
#include "client/gui/input.h"
#include "client/gui/keys.h"
#include "client/gui/widgets.h"
#include "console/parse.h"
#include "console/settings.h"
#include "core/state.h"
#include "game/modes.h"
#include "objects/weapons.h"
#include "physics/world/world_fixture.h"

namespace zk {
namespace {

// Tests gamepad input from raw stick values up to player movement. The first tests call helpers
// that work on plain arguments. GamepadApply then writes the pad's global state by hand, runs
// gamepad_apply() as one frame, and reads the in_ and hud_ globals it changed. GamepadMove runs
// gamepad_player_move() on a real map, with the physics world off and on. As the state is global,
// the fixtures clear it around a test, and rows in a table clear it between frames.
TEST(Gamepad, DeadZoneRescalesSticksAndTriggers) {
    struct Case {
        float x, y, zone, want_x, want_y;
    };
    // Length beyond the zone is stretched back to the full range: (0.6 - 0.2) / (1 - 0.2) = 0.5.
    // The zone applies to the stick's length, not to one axis: (0.1, 0.1) is about 0.14 long and
    // gives 0. A stick longer than 1 is cut to length 1, so (3, 4) becomes (0.6, 0.8). A zone of 5
    // swallows the push.
    for (const Case& c : {Case{0.2f, 0, 0.2f, 0, 0}, Case{0.6f, 0, 0.2f, 0.5f, 0}, Case{0, -1, 0.2f, 0, -1},
                          Case{0.1f, 0.1f, 0.2f, 0, 0}, Case{3, 4, 0, 0.6f, 0.8f}, Case{0.5f, 0, 5, 0, 0}}) {
        // Starts from a value the function cannot yield, which shows that both outputs are written
        // even when the result is 0.
        float x = 9, y = 9;
        gamepad_deadzone_stick(c.x, c.y, c.zone, x, y);
        EXPECT_NEAR(x, c.want_x, 1e-5) << c.x << "," << c.y << " zone " << c.zone;
        EXPECT_NEAR(y, c.want_y, 1e-5) << c.x << "," << c.y << " zone " << c.zone;
    }
    EXPECT_FLOAT_EQ(gamepad_deadzone_trigger(0.2f, 0.2f), 0);
    EXPECT_NEAR(gamepad_deadzone_trigger(0.6f, 0.2f), 0.5f, 1e-6);
    EXPECT_TRUE(gamepad_trigger_down(gamepad_deadzone_trigger(0.35f, 0)));
    // The threshold is exclusive at 0.3: a trigger at exactly that value is not yet down.
    EXPECT_FALSE(gamepad_trigger_down(gamepad_deadzone_trigger(0.3f, 0)));
}

TEST(Gamepad, DpadCyclesOverOwnedSlotsAndWraps) {
    // Eleven entries let slots 1 to 10 index the array directly; entry 0 is unused.
    std::array<bool, 11> owned{};
    owned[1] = owned[2] = true;
    EXPECT_EQ(gamepad_cycle_slot(10, 1, owned), 1);   // left from 10 wraps to 1
    EXPECT_EQ(gamepad_cycle_slot(1, -1, owned), 2);   // right from 1 wraps past 10 down to 2
    EXPECT_EQ(gamepad_cycle_slot(2, 1, owned), 1);
    owned[2] = false;
    EXPECT_EQ(gamepad_cycle_slot(1, 1, owned), 1);    // the only slot stays
    // With nothing owned the search ends and hands back the slot it was given.
    EXPECT_EQ(gamepad_cycle_slot(5, 1, std::array<bool, 11>{}), 5);
}

TEST(Gamepad, ButtonYTapBuysAndHoldOpensTheToolsPage) {
    // The function remembers the press between calls, so a call with the button up first ends
    // whatever press came before.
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
    // Released after 500 ms, too late for a tap, so this gives no "buy" either.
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

    // Marker values: gamepad_apply() must leave them alone, and switching the controller off by
    // console command must wipe them.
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
    // These numbers are SDL2's own, so they must not be renumbered.
    EXPECT_EQ(static_cast<int>(ESDLGameControllerButton::RIGHTSTICK), 8);
    EXPECT_EQ(static_cast<int>(ESDLGameControllerButton::TOUCHPAD), 20);
    EXPECT_EQ(static_cast<int>(ESDLGameControllerAxis::TRIGGERRIGHT), 5);
    EXPECT_EQ(static_cast<int>(ESDLGameControllerType::PS5), 7);
    EXPECT_EQ(ToString(ESDLGameControllerButton::DPAD_LEFT), u"DPAD_LEFT");
    EXPECT_EQ(ButtonFromString(u"START"), ESDLGameControllerButton::START);
    // An unknown name gives INVALID instead of failing.
    EXPECT_EQ(ButtonFromString(u"nothing"), ESDLGameControllerButton::INVALID);
    EXPECT_EQ(AxisFromString(u"LEFTY"), ESDLGameControllerAxis::LEFTY);
    EXPECT_EQ(ToString(ESDLGameControllerType::NINTENDO_SWITCH_PRO), u"NINTENDO_SWITCH_PRO");
    EXPECT_EQ(BindTypeFromString(u"HAT"), ESDLGameControllerBindType::HAT);
}

using B = ESDLGameControllerButton;

// A connected pad and a living local player in a running game, every flag
// of the frame cleared.
class GamepadApply : public ::testing::Test {
protected:
    void SetUp() override {
        weapons_create_arrays();
        weapons_setup();
        set_controller = 1;
        // Set by hand, as no controller can be opened here and gamepad_apply() does nothing
        // without one.
        gamepad_connected = 1;
        e_state_set = 2;
        ms = 10000;
        e_player = std::make_shared<Tpl>();
        e_player->id = 1;
        e_player->team = 2;
        e_player->health = 100;
        clear();
    }
    void TearDown() override {
        clear();
        e_player.reset();
        Titem::list.clear();
        set_controller = 0;
        gamepad_connected = 0;
        e_state_set = 0;
        set_sv_physics = {0, 0};
        hud_slot = hud_subslot = 0;
        hud_specmode = 1;
        ms = 0;
    }
    // Resets both ends of a frame: the pad state that goes in and the flags that come out. It
    // leaves hud_specmode, the hud slots and the clock alone, so tests that change those set them
    // themselves.
    static void clear() {
        gamepad_reset();
        gamepad_leftx = gamepad_lefty = gamepad_rightx = gamepad_righty = 0;
        in_down_attack = in_down_attack2 = in_down_forward = in_down_back = in_down_left = in_down_right = 0;
        in_down_speed = in_down_use = in_hit_use = in_down_showscores = 0;
        in_mhit.fill(0);
        in_mdown.fill(0);
        in_esc = 0;
    }
    // A hit marks the frame in which the button went down. With hit false the button has been held
    // since an earlier frame.
    static void press(B b, bool hit = true) {
        gamepad_btn_down[static_cast<size_t>(b)] = 1;
        gamepad_btn_hit[static_cast<size_t>(b)] = hit ? 1 : 0;
    }
};

TEST_F(GamepadApply, AFramesPadStateSetsTheInputFlags) {
    struct Case {
        const char* what;
        float lx, ly, rx, ry, trigger_right;
        B button;
        bool hit;
        int team, physics, block;
        // Points at the global that the row is about, so one assertion serves them all.
        int* flag;
        int want;
    };
    const B none = B::INVALID;
    // The clock stands at 10000, so a block until 10001 is still running and one of 0 is long
    // past. Under physics a stick at exactly 0.3 does nothing, 0.4 moves at a walk and 0.9 runs.
    const Case cases[] = {
        {"physics: stick left", -0.8f, 0, 0, 0, 0, none, false, 2, 1, 0, &in_down_left, 1},
        {"physics: stick right", 0.8f, 0, 0, 0, 0, none, false, 2, 1, 0, &in_down_right, 1},
        {"physics: stick up", 0, -0.9f, 0, 0, 0, none, false, 2, 1, 0, &in_down_forward, 1},
        {"physics: inside 0.3", 0, 0.3f, 0, 0, 0, none, false, 2, 1, 0, &in_down_back, 0},
        {"physics: short stick walks", 0, 0.4f, 0, 0, 0, none, false, 2, 1, 0, &in_down_speed, 1},
        {"physics: long stick runs", 0, 0.9f, 0, 0, 0, none, false, 2, 1, 0, &in_down_speed, 0},
        {"aim pushed to 0.9 fires", 0, 0, 0.95f, 0, 0, none, false, 2, 0, 0, &in_down_attack, 1},
        {"aim below 0.9 holds", 0, 0, 0.85f, 0, 0, none, false, 2, 0, 0, &in_down_attack, 0},
        {"aim while shots are blocked", 0, 0, 0.95f, 0, 0, none, false, 2, 0, 10001, &in_down_attack, 0},
        {"right trigger fires", 0, 0, 0, 0, 0.5f, none, false, 2, 0, 0, &in_down_attack, 1},
        {"left stick click walks", 0, 0, 0, 0, 0, B::LEFTSTICK, false, 2, 0, 0, &in_down_speed, 1},
        {"A held uses", 0, 0, 0, 0, 0, B::A, false, 2, 0, 0, &in_down_use, 1},
        {"A held is no new use", 0, 0, 0, 0, 0, B::A, false, 2, 0, 0, &in_hit_use, 0},
        {"A pressed uses once", 0, 0, 0, 0, 0, B::A, true, 2, 0, 0, &in_hit_use, 1},
        {"START is Escape", 0, 0, 0, 0, 0, B::START, true, 2, 0, 0, &in_esc, 1},
        {"BACK shows the scores", 0, 0, 0, 0, 0, B::BACK, false, 2, 0, 0, &in_down_showscores, 1},
        {"spectating: A clicks", 0, 0, 0, 0, 0, B::A, true, 0, 0, 0, &in_mhit[1], 1},
        {"spectating: X clicks right", 0, 0, 0, 0, 0, B::X, false, 0, 0, 0, &in_mdown[2], 1},
        {"spectating: no use", 0, 0, 0, 0, 0, B::A, true, 0, 0, 0, &in_hit_use, 0},
        {"spectating: B is Escape", 0, 0, 0, 0, 0, B::B, true, 0, 0, 0, &in_esc, 1},
        {"spectating: B follows", 0, 0, 0, 0, 0, B::B, true, 0, 0, 0, &hud_specmode, 2},
        {"spectating: BACK shows the scores", 0, 0, 0, 0, 0, B::BACK, false, 0, 0, 0, &in_down_showscores, 1},
    };
    for (const Case& c : cases) {
        clear();
        // clear() does not touch this, and the row where B follows steps it to 2, which would
        // carry over into the next row.
        hud_specmode = 1;
        e_player->team = c.team;
        set_sv_physics = {c.physics, c.physics};
        gamepad_leftx = c.lx;
        gamepad_lefty = c.ly;
        gamepad_rightx = c.rx;
        gamepad_righty = c.ry;
        gamepad_triggerright = c.trigger_right;
        gamepad_shoot_block_until = c.block;
        // INVALID stands for no button and must not be used as an array index.
        if (c.button != none) press(c.button, c.hit);
        gamepad_apply();
        EXPECT_EQ(*c.flag, c.want) << c.what;
    }
}

TEST_F(GamepadApply, TriggersOutsidePlayClickAndHoldShotsBack) {
    e_player->team = 0;
    gamepad_rt_down = gamepad_rt_hit = 1;
    gamepad_apply();
    EXPECT_EQ(in_mhit[1], 1);
    EXPECT_EQ(in_mdown[1], 1);
    // The click at 10000 holds shots back for 250 ms.
    EXPECT_EQ(gamepad_shoot_block_until, 10250);

    clear();
    e_player->team = 2;
    gamepad_tl_down = gamepad_tl_hit = 1;
    gamepad_apply();  // in play the left trigger is the second attack
    EXPECT_EQ(in_down_attack2, 1);
    EXPECT_EQ(in_mhit[2], 0);
    // The second frame of the same pull: the flag is 1 when the trigger goes down and 2 while it
    // stays down.
    gamepad_tl_hit = 0;
    gamepad_apply();
    EXPECT_EQ(in_down_attack2, 2);
}

TEST_F(GamepadApply, HoldingYTurnsToTheToolsPageOnlyInPlay) {
    // The menu starts on page 10, so a page still at 10 means that the hold was ignored.
    hud_w_m = Tgui_hudmen::Create(nullptr, 10);
    const struct {
        const char* what;
        int wins, chat, page;
    } cases[] = {{"a window open", 1, 0, 10}, {"the chat open", 0, 1, 10}, {"in play", 0, 0, 31}};
    int32_t at = 20000;
    for (const auto& c : cases) {
        hud_w_m->menu = 10;
        gui_wins = c.wins;
        hud_chat = c.chat;
        ms = at;
        press(B::Y);
        gamepad_apply();
        // This wipes the pad state between the two frames but not the moment Y went down;
        // otherwise the last row could not reach page 31 after 300 ms.
        clear();
        ms = at + 300;
        press(B::Y, false);
        gamepad_apply();
        EXPECT_EQ(hud_w_m->menu, c.page) << c.what;
        clear();
        ms = at + 400;
        // The frame with Y up ends the hold, so the next row's press starts a new one.
        gamepad_apply();  // let go
        at += 1000;
    }
    gui_wins = hud_chat = 0;
    hud_w_m.reset();
}

TEST_F(GamepadApply, TheDpadCyclesFromTheHeldWeaponsSlot) {
    const int primary = 30, secondary = 1;
    // The expected slots below rest on these two weapon types, so the test stops if the weapon
    // table places them elsewhere.
    ASSERT_EQ(weapon_slot[primary], 1);
    ASSERT_EQ(weapon_slot[secondary], 2);
    for (int typ : {primary, secondary}) Titem::add(-1, typ, 0, 0)->player = 1;
    // The weapon in hand is the slot 2 one, and with hud_slot at 0 the cycling starts from it.
    e_player->weapon = Titem::list.last();
    press(B::DPAD_LEFT);
    gamepad_apply();  // from slot 2 upwards, past 10, to 1
    EXPECT_EQ(hud_slot, 1);
    clear();
    press(B::DPAD_RIGHT);
    // A leftover choice within the old slot, which must go back to 0 when the slot changes.
    hud_subslot = 3;
    gamepad_apply();  // from the chosen slot 1 downwards, past 10, to 2
    EXPECT_EQ(hud_slot, 2);
    EXPECT_EQ(hud_subslot, 0);
    clear();
    // The right shoulder button drops the pending choice: hud_slot 0 means that no slot is chosen.
    press(B::RIGHTSHOULDER);
    gamepad_apply();
    EXPECT_EQ(hud_slot, 0);
}

// The stick moves the local player: a short push walks silently at half the
// distance, a long one runs; with the physics world on, the body gets the
// movement as its velocity instead.
class GamepadMove : public test::PhysicsWorldTest {
protected:
    void SetUp() override {
        PhysicsWorldTest::SetUp();
        weapons_create_arrays();
        weapons_setup();
        test::draw_grid({"..........", "..........", "..........", "..........", ".........."});
        pl = Tpl::add(0, 1);
        pl->team = 2;
        pl->health = 100;
        pl->x = pl->y = 80;
        // The body keeps a position of its own, so it is placed where the player record says; the
        // physics test relies on the two agreeing.
        PhysicsPlayer::SetPosition(1, 80, 80);
        e_player = pl;
        e_server = 0;
        game_phase = 1;
        set_movement = 0;
        gamepad_last_move_x = gamepad_last_move_y = 0;
    }
    void TearDown() override {
        // Both references to the player are let go before the base class takes the world down.
        e_player.reset();
        pl.reset();
        game_phase = 0;
        gamepad_leftx = gamepad_lefty = 0;
        gamepad_last_move_x = gamepad_last_move_y = 0;
        in_down_speed = 0;
        PhysicsWorldTest::TearDown();
    }
    std::shared_ptr<Tpl> pl;
};

TEST_F(GamepadMove, AShortPushWalksAndALongOneRuns) {
    // With physics off the step is added straight to the player's position, so pl->x shows the
    // distance.
    set_sv_physics = {0, 0};
    struct Case {
        float stick;
        int moved;
        float distance;
    };
    // bare hands: speed 2 x 1.2, whatever the push; a walk goes half as far
    for (const Case& c : {Case{0.9f, 1, 2.4f}, Case{0.4f, 2, 1.2f}}) {
        pl->x = pl->y = 80;
        pl->net_moved = 0;
        gamepad_last_move_x = gamepad_last_move_y = 0;
        gamepad_leftx = c.stick;
        gamepad_lefty = 0;
        // A walk leaves this flag at 1, so it is cleared before each push to show which push
        // raised it.
        in_down_speed = 0;
        gamepad_player_move();
        // net_moved tells the two apart: 1 for a run, 2 for a silent walk.
        EXPECT_EQ(pl->net_moved, c.moved) << c.stick;
        EXPECT_NEAR(pl->x - 80, c.distance, 1e-4) << c.stick;
        EXPECT_NEAR(pl->y, 80, 1e-4) << c.stick;
        EXPECT_EQ(in_down_speed, c.moved == 2 ? 1 : 0) << c.stick;
    }
}

TEST_F(GamepadMove, UnderPhysicsTheBodyMoves) {
    gamepad_lefty = -0.9f;  // up
    gamepad_player_move();
    const PhysicsPlayer* body = PhysicsPlayer::GetByID(1);
    EXPECT_NEAR(body->body->GetLinearVelocity().X, 0, 1e-3);
    // The step of 2.4 becomes a velocity by the factor 125, giving -300. It is negative because y
    // grows downwards.
    EXPECT_NEAR(body->body->GetLinearVelocity().Y, -2.4f * 125, 1e-2);
    EXPECT_FLOAT_EQ(pl->y, 80);  // the record follows in the player pass
    // No step was taken on the record itself, so no move is flagged for sending.
    EXPECT_EQ(pl->net_moved, 0);
}

}  // namespace
}  // namespace zk
