// Gamepad input: polling the controller shell and turning sticks, triggers
// and buttons into the frame's input flags, movement, aim and commands.
#include "client/gui/gamepad.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "client/gui/hud.h"
#include "client/gui/input.h"
#include "client/gui/keys.h"
#include "client/gui/radial.h"
#include "client/gui/widgets.h"
#include "console/con.h"
#include "console/parse.h"
#include "console/settings.h"
#include "core/files.h"
#include "core/helpers.h"
#include "core/state.h"
#include "game/modes.h"
#include "game/move.h"
#include "game/player.h"
#include "game/round.h"
#include "objects/item.h"
#include "objects/weapons.h"
#include "physics/world/smartphysics.h"

namespace zk {

namespace {

// Pairs an enum value with its text. The first row of each table below doubles as the fallback of
// value_of, so it has to stay the INVALID, UNKNOWN or NONE row.
template <typename E>
struct Named {
    E value;
    const char16_t* name;
};

constexpr Named<ESDLGameControllerButton> kButtons[] = {
    {ESDLGameControllerButton::INVALID, u"INVALID"},
    {ESDLGameControllerButton::A, u"A"},
    {ESDLGameControllerButton::B, u"B"},
    {ESDLGameControllerButton::X, u"X"},
    {ESDLGameControllerButton::Y, u"Y"},
    {ESDLGameControllerButton::BACK, u"BACK"},
    {ESDLGameControllerButton::GUIDE, u"GUIDE"},
    {ESDLGameControllerButton::START, u"START"},
    {ESDLGameControllerButton::LEFTSTICK, u"LEFTSTICK"},
    {ESDLGameControllerButton::RIGHTSTICK, u"RIGHTSTICK"},
    {ESDLGameControllerButton::LEFTSHOULDER, u"LEFTSHOULDER"},
    {ESDLGameControllerButton::RIGHTSHOULDER, u"RIGHTSHOULDER"},
    {ESDLGameControllerButton::DPAD_UP, u"DPAD_UP"},
    {ESDLGameControllerButton::DPAD_DOWN, u"DPAD_DOWN"},
    {ESDLGameControllerButton::DPAD_LEFT, u"DPAD_LEFT"},
    {ESDLGameControllerButton::DPAD_RIGHT, u"DPAD_RIGHT"},
    {ESDLGameControllerButton::MISC1, u"MISC1"},
    {ESDLGameControllerButton::PADDLE1, u"PADDLE1"},
    {ESDLGameControllerButton::PADDLE2, u"PADDLE2"},
    {ESDLGameControllerButton::PADDLE3, u"PADDLE3"},
    {ESDLGameControllerButton::PADDLE4, u"PADDLE4"},
    {ESDLGameControllerButton::TOUCHPAD, u"TOUCHPAD"},
};
constexpr Named<ESDLGameControllerAxis> kAxes[] = {
    {ESDLGameControllerAxis::INVALID, u"INVALID"},         {ESDLGameControllerAxis::LEFTX, u"LEFTX"},
    {ESDLGameControllerAxis::LEFTY, u"LEFTY"},             {ESDLGameControllerAxis::RIGHTX, u"RIGHTX"},
    {ESDLGameControllerAxis::RIGHTY, u"RIGHTY"},           {ESDLGameControllerAxis::TRIGGERLEFT, u"TRIGGERLEFT"},
    {ESDLGameControllerAxis::TRIGGERRIGHT, u"TRIGGERRIGHT"},
};
constexpr Named<ESDLGameControllerType> kTypes[] = {
    {ESDLGameControllerType::UNKNOWN, u"UNKNOWN"},
    {ESDLGameControllerType::XBOX360, u"XBOX360"},
    {ESDLGameControllerType::XBOXONE, u"XBOXONE"},
    {ESDLGameControllerType::PS3, u"PS3"},
    {ESDLGameControllerType::PS4, u"PS4"},
    {ESDLGameControllerType::NINTENDO_SWITCH_PRO, u"NINTENDO_SWITCH_PRO"},
    {ESDLGameControllerType::VIRTUAL, u"VIRTUAL"},
    {ESDLGameControllerType::PS5, u"PS5"},
};
constexpr Named<ESDLGameControllerBindType> kBindTypes[] = {
    {ESDLGameControllerBindType::NONE, u"NONE"},
    {ESDLGameControllerBindType::BUTTON, u"BUTTON"},
    {ESDLGameControllerBindType::AXIS, u"AXIS"},
    {ESDLGameControllerBindType::HAT, u"HAT"},
};

// Returns an empty string for a value that is not in the table.
template <typename E, size_t N>
String name_of(const Named<E> (&table)[N], E v) {
    for (const auto& e : table)
        if (e.value == v) return e.name;
    return String();
}
// Looks for the exact name; an unknown one gives the table's first value, so a caller cannot tell
// it from the name of that first row.
template <typename E, size_t N>
E value_of(const Named<E> (&table)[N], StringView name) {
    for (const auto& e : table)
        if (name == e.name) return e.value;
    return table[0].value;
}

using B = ESDLGameControllerButton;

int code(B b) { return static_cast<int>(b); }
// There is no range check here or in hit, so pass real buttons and not INVALID. Both read what the
// last gamepad_poll stored.
bool down(B b) { return gamepad_btn_down[static_cast<size_t>(code(b))] != 0; }
bool hit(B b) { return gamepad_btn_hit[static_cast<size_t>(code(b))] != 0; }

// The upper limit stays below 1 because the rescaling divides by 1 minus the deadzone.
float clamped_deadzone() { return std::clamp(set_gpad_deadzone, 0.0f, 0.99f); }

bool running() { return e_state_set == 1 || e_state_set == 2; }
bool alive() { return e_player && e_player->health > 0; }
// The local player as the pad plays him: none while spectating or dead.
bool present() { return e_player && e_player->team != 0 && e_player->health >= 1; }

bool menu_open() { return hud_w && hud_w->visible == 1 && hud_w_m; }
// Page 0 stands for no open menu, and steers_menu answers false for it.
int menu_page() { return menu_open() ? hud_w_m->menu : 0; }

// The pages on which the pad steers the menu instead of the player.
bool steers_menu(int page) {
    switch (page) {
        case 20:
        case 30:
        case 31:
        case 40:
        case 41:
        case 60:
        case 61:
        case 62: return true;
        default: return false;
    }
}

// An unknown weapon type gives 0, which the callers' checks for 1..10 then reject.
int slot_of_type(int typ) { return weapon_slot.valid(typ) ? weapon_slot[typ] : 0; }

// The slots 1..10 the local player owns.
std::array<bool, 11> owned_slots() {
    // Eleven entries let the slot number serve as the index; entry 0 stays false.
    std::array<bool, 11> owned{};
    if (!e_player) return owned;
    for (const auto& item : Titem::list) {
        if (item->player != e_player->id) continue;
        const int slot = slot_of_type(item->typ);
        if (slot >= 1 && slot <= 10) owned[static_cast<size_t>(slot)] = true;
    }
    return owned;
}

// Negative y is forward. The flags are only set, never cleared, so what the keyboard has already
// set in this frame survives. The in_lasthit values remember the latest direction per axis: 0 for
// left or forward, 1 for right or back.
void stick_flags(float x, float y) {
    if (x < -0.3f) {
        in_down_left = 1;
        in_lasthit_lr = 0;
    } else if (x > 0.3f) {
        in_down_right = 1;
        in_lasthit_lr = 1;
    }
    if (y < -0.3f) {
        in_down_forward = 1;
        in_lasthit_fb = 0;
    } else if (y > 0.3f) {
        in_down_back = 1;
        in_lasthit_fb = 1;
    }
}

void weapons_step() {
    if (!e_player || !e_player->weapon) return;
    const int step = hit(B::DPAD_LEFT) ? 1 : hit(B::DPAD_RIGHT) ? -1 : 0;
    if (step != 0) {
        // An open selection is continued from its own slot; otherwise the search starts at the
        // weapon in hand. With a weapon of slot 2 and slots 2 and 4 owned, DPAD_LEFT passes 3 and
        // selects 4.
        const int from = hud_slot != 0 ? hud_slot : slot_of_type(e_player->weapon->typ);
        const int to = gamepad_cycle_slot(from, step, owned_slots());
        // gamepad_cycle_slot hands back its start when nothing is owned, and that may be 0, hence
        // the range check. The subslot belongs to the old slot and restarts at 0.
        if (to != hud_slot && to >= 1 && to <= 10) {
            hud_subslot = 0;
            hud_slot = to;
        }
    }
    if (hit(B::DPAD_UP)) parse(u"invprev");
    if (hit(B::DPAD_DOWN)) parse(u"invnext");
}

// Needs a local player, which gamepad_apply makes sure of through present(). While the stick
// rests, the last aim is kept, so the player does not turn back when it is let go.
void aim_step() {
    const float len2 = gamepad_rightx * gamepad_rightx + gamepad_righty * gamepad_righty;
    if (len2 > 0) {
        // Each call closes 35% of the gap: from 0 towards 1 the aim goes to 0.35 and then to
        // 0.5775.
        gamepad_last_aim_x += (gamepad_rightx - gamepad_last_aim_x) * 0.35f;
        gamepad_last_aim_y += (gamepad_righty - gamepad_last_aim_y) * 0.35f;
    }
    const int typ = e_player->weapon ? e_player->weapon->typ : 0;
    // Most weapons aim at a fixed distance. Type 49 and the weapons of slot 4 aim farther the more
    // the stick is pushed: an aim vector of length 0.5 gives 192.5. The radius is eased as well,
    // so a change from 192 to 32 first yields 160.
    float radius = 192;
    if (typ == 74) radius = 32;
    else if (typ == 49 || slot_of_type(typ) == 4)
        radius = 385 * std::sqrt(gamepad_last_aim_x * gamepad_last_aim_x + gamepad_last_aim_y * gamepad_last_aim_y);
    gamepad_last_aim_radius += (radius - gamepad_last_aim_radius) * 0.2f;
    // Any nonzero pair marks the aim as moved; the next gamepad_poll clears it and stamps
    // gamepad_mouse_moved_timer.
    gamepad_last_mx = -1;
    gamepad_last_my = -1;
    // mouse_step blocks shooting for 250 ms after a trigger was used as a mouse button, so the
    // pull that clicked in a menu does not also fire the weapon.
    if (gamepad_shoot_block_until <= ms) {
        // 0.81 is 0.9 squared: pushing the right stick almost to its edge fires without the
        // trigger.
        if (len2 >= 0.81f) in_down_attack = 1;
        if (gamepad_triggerright > 0.3f) in_down_attack = 1;
    }
    // 1 marks the frame of the press and 2 the frames in which the trigger stays held.
    if (gamepad_tl_down) in_down_attack2 = gamepad_tl_hit ? 1 : 2;
}

void buttons_step() {
    if (down(B::LEFTSTICK)) in_down_speed = 1;
    // Page 30 is one that steers_menu lists, so once the menu shows it the pad leaves play and
    // works the page. A single weapon gives nothing to choose from.
    if (hit(B::RIGHTSTICK) && running() && alive() && gamepad_owned_weapon_count() >= 2 && hud_w_m) hud_w_m->menu = 30;
    if ((hit(B::LEFTSHOULDER) || hit(B::RIGHTSHOULDER)) && hud_slot != 0) {
        hud_slot = 0;
        hud_subslot = 0;
    }
    if (hit(B::B)) parse(u"reload");
    if (down(B::A)) in_down_use = 1;
    if (hit(B::A)) in_hit_use = 1;
    if (hit(B::X)) parse(u"drop");
    if (hit(B::START)) in_esc = 1;
}

// Mouse emulation while the pad steers menus and windows.
void mouse_step(bool radial) {
    const auto press = [](size_t button, bool held, bool pressed) {
        if (held) in_mdown[button] = 1;
        if (pressed) in_mhit[button] = 1;
    };
    press(1, down(B::A), hit(B::A));
    press(2, down(B::X), hit(B::X));
    press(1, gamepad_rt_down != 0, gamepad_rt_hit != 0);
    press(2, gamepad_tl_down != 0, gamepad_tl_hit != 0);
    if (gamepad_rt_down || gamepad_rt_hit || gamepad_tl_down || gamepad_tl_hit) gamepad_shoot_block_until = ms + 250;
    // On a radial page B and START are not turned into escape.
    if ((hit(B::B) || hit(B::START)) && !radial) in_esc = 1;
}

// B leaves mode 1 for mode 2. The shoulder buttons select mode 1, but only where the server
// setting is 1. Each change is followed by game_syncspec.
void spectator_step() {
    if (hud_specmode == 1 && hit(B::B)) {
        hud_specmode = 2;
        game_syncspec(0, 0);
    } else if ((hit(B::LEFTSHOULDER) || hit(B::RIGHTSHOULDER)) && set_sv_specmode[1] == 1) {
        hud_specmode = 1;
        game_syncspec(0, 0);
    }
}

}  // namespace

String ToString(ESDLGameControllerButton v) { return name_of(kButtons, v); }
String ToString(ESDLGameControllerAxis v) { return name_of(kAxes, v); }
String ToString(ESDLGameControllerType v) { return name_of(kTypes, v); }
String ToString(ESDLGameControllerBindType v) { return name_of(kBindTypes, v); }
ESDLGameControllerButton ButtonFromString(StringView name) { return value_of(kButtons, name); }
ESDLGameControllerAxis AxisFromString(StringView name) { return value_of(kAxes, name); }
ESDLGameControllerType TypeFromString(StringView name) { return value_of(kTypes, name); }
ESDLGameControllerBindType BindTypeFromString(StringView name) { return value_of(kBindTypes, name); }

// Works on the length of the stick vector, not on each axis, so the direction is kept. The range
// beyond the deadzone is stretched to 0..1: with a deadzone of 0.2, an input of (0.6, 0) gives
// (0.5, 0).
void gamepad_deadzone_stick(float x, float y, float deadzone, float& outx, float& outy) {
    const float r = std::clamp(deadzone, 0.0f, 0.99f);
    const float len = std::sqrt(x * x + y * y);
    // Written as a negation so that NaN also ends here. It catches a length of 0 too, which the
    // division below could not take.
    if (!(len > r)) {
        outx = outy = 0;
        return;
    }
    // Diagonal input can be longer than 1, so the result is capped.
    const float scaled = std::min(1.0f, (len - r) / (1 - r));
    outx = x / len * scaled;
    outy = y / len * scaled;
}

// The one-axis form of the same stretching: 0.6 with a deadzone of 0.2 gives 0.5, and negative or
// NaN input gives 0.
float gamepad_deadzone_trigger(float t, float deadzone) {
    const float r = std::clamp(deadzone, 0.0f, 0.99f);
    if (!(t > r)) return 0;
    return std::min(1.0f, (t - r) / (1 - r));
}

// gamepad_poll passes the stretched value, so with a deadzone of 0.2 the trigger itself has to
// pass about 0.44.
bool gamepad_trigger_down(float t) { return t > 0.3f; }

// step has to be 1 or -1, since the wrap jumps to the far end. From 9 with step 1 and only slot 2
// owned, it visits 10 and 1 and returns 2. The tenth step is back at the start, so a lone owned
// slot returns itself.
int gamepad_cycle_slot(int from, int step, const std::array<bool, 11>& owned) {
    int slot = std::clamp(from, 1, 10);
    for (int i = 0; i < 10; ++i) {
        slot += step;
        if (slot > 10) slot = 1;
        if (slot < 1) slot = 10;
        if (owned[static_cast<size_t>(slot)]) return slot;
    }
    // Returns the start as it was given, not the clamped one.
    return from;
}

// Returns 1 for a tap shorter than 300 ms, on release, and 2 once for a hold. Pressed at 1000 and
// released at 1200 gives 1; still held at 1300 with may_open gives 2, and the release then gives
// 0. It remembers the last state itself, so it has to be called every frame or it misses edges.
int gamepad_button_y(int isdown, int now, bool may_open) {
    static int was_down = 0;
    int action = 0;
    if (isdown && !was_down) {
        gamepad_y_pressed_at = now;
        // A hold that may not open yet stays pending: if may_open turns true later during the same
        // press, 2 is returned then.
        gamepad_y_held_triggered = 0;
    } else if (isdown && gamepad_y_held_triggered == 0 && now - gamepad_y_pressed_at >= 300 && may_open) {
        gamepad_y_held_triggered = 1;
        action = 2;
    } else if (!isdown && was_down) {
        if (gamepad_y_held_triggered == 0 && now - gamepad_y_pressed_at < 300) action = 1;
        gamepad_y_held_triggered = 0;
    }
    was_down = isdown ? 1 : 0;
    return action;
}

void gamepad_setup() {
    gamepad_buttons.clear();
    // Relies on the button codes running without gaps from A to TOUCHPAD.
    for (int c = code(B::A); c <= code(B::TOUCHPAD); ++c) gamepad_buttons.push_back(c);
    gamepad_controller.reset();
    gamepad_connected = 0;
    last_joystick_count = 0;
    gamepad_reset();
}

// Clears the polled input and its previous states, so a button still held afterwards counts as
// newly hit at the next poll. The smoothed aim and move directions and the Y button's timing are
// kept.
void gamepad_reset() {
    gamepad_leftx = gamepad_lefty = gamepad_rightx = gamepad_righty = 0;
    gamepad_triggerleft = gamepad_triggerright = 0;
    gamepad_tl_down = gamepad_tl_hit = gamepad_rt_down = gamepad_rt_hit = 0;
    gamepad_triggerleft_prev = gamepad_triggerright_prev = 0;
    gamepad_last_mx = gamepad_last_my = 0;
    gamepad_mouse_moved_timer = 0;
    gamepad_shoot_block_until = 0;
    gamepad_radial_was_open = 0;
    gamepad_left_square = gamepad_right_square = 0;
    gamepad_btn_down.fill(0);
    gamepad_btn_hit.fill(0);
    gamepad_btn_prev.fill(0);
}

namespace {

void disconnect() {
    // The controller is closed before the last use of the pointer here is dropped.
    if (gamepad_controller) gamepad_controller->Close();
    gamepad_controller.reset();
    gamepad_connected = 0;
    gamepad_reset();
}

}  // namespace

// Refreshes sticks, triggers and buttons for gamepad_apply, which turns them into actions. The
// result is 1 only while a radial page is open.
int gamepad_poll() {
    if (set_controller == 0) {
        // Switching the pad off also resets its state, so no held button lingers.
        if (gamepad_controller) disconnect();
        return 0;
    }
    const int count = SDL_NumJoysticks();
    if (count != last_joystick_count) {
        last_joystick_count = count;
        if (set_debug > 0) con(u"Gamepad scan: SDL_NumJoysticks = " + str(count));
    }
    // The connection is checked once a second; the second test lets the check go on if the clock
    // has jumped back.
    if (ms - gamepad_last_check >= 1000 || ms < gamepad_last_check) {
        gamepad_last_check = ms;
        if (!gamepad_controller) {
            gamepad_connected = 0;
            gamepad_reset();
            return 0;
        }
        if (gamepad_controller->GetAttached() == 0) {
            disconnect();
            con(u"Gamepad disconnected.");
            return 0;
        }
    }
    if (!gamepad_controller) return 0;
    SDL_GameControllerUpdate();
    const float r = clamped_deadzone();
    const auto axis = [](ESDLGameControllerAxis a) {
        // Brings the raw axis to about -1..1; the lowest raw value of -32768 ends a hair beyond
        // -1.
        return static_cast<float>(gamepad_controller->GetAxis(a)) / 32767.0f;
    };
    using A = ESDLGameControllerAxis;
    gamepad_deadzone_stick(axis(A::LEFTX), axis(A::LEFTY), r, gamepad_leftx, gamepad_lefty);
    gamepad_deadzone_stick(axis(A::RIGHTX), axis(A::RIGHTY), r, gamepad_rightx, gamepad_righty);
    gamepad_triggerleft = gamepad_deadzone_trigger(axis(A::TRIGGERLEFT), r);
    gamepad_triggerright = gamepad_deadzone_trigger(axis(A::TRIGGERRIGHT), r);
    gamepad_tl_down = gamepad_trigger_down(gamepad_triggerleft) ? 1 : 0;
    // A hit is down now but not at the previous poll, so the previous state may only be updated
    // after this line. The right trigger and the buttons follow the same pattern.
    gamepad_tl_hit = gamepad_tl_down && !gamepad_triggerleft_prev ? 1 : 0;
    gamepad_triggerleft_prev = gamepad_tl_down;
    gamepad_rt_down = gamepad_trigger_down(gamepad_triggerright) ? 1 : 0;
    gamepad_rt_hit = gamepad_rt_down && !gamepad_triggerright_prev ? 1 : 0;
    gamepad_triggerright_prev = gamepad_rt_down;
    // Takes up the mark left by aim_step or gamepad_apply and turns it into a time, which
    // gamepad_is_mouse_moving then compares with the clock.
    if (gamepad_last_mx != 0 || gamepad_last_my != 0) {
        gamepad_last_mx = gamepad_last_my = 0;
        gamepad_mouse_moved_timer = ms;
    }
    for (int c : gamepad_buttons) {
        // Keeps a code outside the button arrays from being used as an index.
        if (c < 0 || c >= kGamepadButtons) continue;
        const auto i = static_cast<size_t>(c);
        gamepad_btn_down[i] = gamepad_controller->GetButton(static_cast<B>(c)) != 0 ? 1 : 0;
        gamepad_btn_hit[i] = gamepad_btn_down[i] && !gamepad_btn_prev[i] ? 1 : 0;
        gamepad_btn_prev[i] = gamepad_btn_down[i];
    }
    if (menu_open() && TRadialMenu::IsRadial(hud_w_m->menu)) {
        // Done once per opening: the pointer offset starts at (0, -30) with nothing selected. This
        // has to come after the mark is cleared above, which would otherwise wipe the offset in
        // the same poll.
        if (gamepad_radial_was_open == 0) {
            gamepad_mouse_moved_timer = 0;
            gamepad_last_mx = 0;
            gamepad_last_my = -30;
            gamepad_radial_last_selected = -1;
        }
        gamepad_radial_was_open = 1;
        return 1;
    }
    gamepad_radial_was_open = 0;
    return 0;
}

// Expects gamepad_poll to have run for this frame. In play the pad drives the player; otherwise it
// acts as a mouse, and without a living, playing local player also as the spectator control.
void gamepad_apply() {
    if (set_controller == 0 || gamepad_connected == 0) return;
    const bool player = present();
    const int page = menu_page();
    const bool play = e_state_set != 0 && gui_wins == 0 && hud_chat == 0 && player && !steers_menu(page);
    const float left2 = gamepad_leftx * gamepad_leftx + gamepad_lefty * gamepad_lefty;
    if (play) {
        // Without server physics the pad moves the player directly by angle. With it, the stick
        // only sets the movement flags, as keys would.
        if (set_sv_physics[1] == 0) {
            gamepad_player_move();
        } else {
            stick_flags(gamepad_leftx, gamepad_lefty);
            // 0.25 is 0.5 squared: a stick pushed less than halfway walks.
            if (left2 > 0 && left2 < 0.25f) in_down_speed = 1;
        }
        weapons_step();
        aim_step();
        buttons_step();
    } else {
        if (left2 > 0) {
            gamepad_last_mx = gamepad_last_my = -1;
            // On a radial page a living player can still walk with the left stick while choosing.
            if (TRadialMenu::IsRadial(page) && player) stick_flags(gamepad_leftx, gamepad_lefty);
        }
        mouse_step(TRadialMenu::IsRadial(page));
        if (!player) spectator_step();
    }
    // Holding Y turns the in-game menu to the tools page only in play: in a
    // window, the chat or a radial page the hold does nothing.
    const int y = gamepad_button_y(down(B::Y) ? 1 : 0, ms, play && running() && alive() && hud_w_m != nullptr);
    // A short tap buys only in play, since taps are reported everywhere.
    if (y == 1 && play) parse(u"buy");
    if (y == 2 && hud_w_m) hud_w_m->menu = 31;
    if (down(B::BACK)) in_down_showscores = 1;
}

// The stick gives a direction and a choice of two speeds, walk or run; beyond that its deflection
// does not scale the speed.
void gamepad_player_move() {
    if (!present() || game_phase < 1) return;
    const float len2 = gamepad_leftx * gamepad_leftx + gamepad_lefty * gamepad_lefty;
    if (len2 <= 0) return;
    // Held here: the tile rules of the move may remove the player.
    const auto held = e_player;
    Tpl& p = *held;
    const int typ = p.weapon ? p.weapon->typ : 0;
    // With a weapon speed of 0, no flag and a speedmod of 10, this gives 2 + 1 = 3, and then 3.6
    // at fpsfac 1, or 1.8 when walking. Carrying the flag lowers the 3 to 2.5.
    float speed = 2 + (weapon_speed.valid(typ) ? weapon_speed[typ] : 0.0f);
    if (p.flag == 1) speed -= 0.5f;
    speed += static_cast<float>(p.speedmod) / 10.0f;
    // The floor at 0 keeps a strongly negative speedmod from driving the player backwards.
    speed = std::max(0.0f, speed) * 1.2f * fpsfac;
    gamepad_last_move_x += (gamepad_leftx - gamepad_last_move_x) * 0.5f;
    gamepad_last_move_y += (gamepad_lefty - gamepad_last_move_y) * 0.5f;
    // Angle 0 is up and grows clockwise: a stick held to the right settles at 90, which gives dx =
    // speed and dy = 0 below. 57.29578 is degrees per radian.
    float angle = std::atan2(gamepad_last_move_x, -gamepad_last_move_y) * 57.29578f;
    // With set_movement on, up on the stick means the way the player faces instead of the top of
    // the screen.
    if (set_movement != 0) angle += p.rot;
    const bool walk = len2 < 0.25f;
    if (walk) {
        in_down_speed = 1;
        speed *= 0.5f;
    }
    const float rad = angle / 57.29578f;
    const float dx = std::sin(rad) * speed, dy = -std::cos(rad) * speed;
    if (set_sv_physics[1] != 0) {
        // The physics world carries the body (not while he sits in a
        // driver's seat); its player pass copies the position back.
        if (SmartPhysics::running()) PhysicsPlayer::SetForce(p.id, dx, dy);
        return;
    }
    // Walking is silent, as with the movement keys: no footsteps, and the
    // position goes out as a walk. The position sync reads net_moved 1 as
    // running and 2 as walking (messages 10 and 11); the pad keeps that
    // meaning, since the server and the other clients rely on it.
    const float ox = p.x, oy = p.y;
    p.move(ox + dx, oy + dy, walk ? 0 : 1, 1);
    // A blocked move does not count: pushing against a wall neither marks the position for sending
    // nor resets the idle timer.
    if (p.x == ox && p.y == oy) return;
    p.net_moved = walk ? 2 : 1;
    p.net_idletimer = 0;
    // A server moves its own player here, so it calls the hook itself; 1 stands for walking.
    if (e_server == 1) player_move_hook(p, walk ? 1 : 0);
}

// Counts items, not slots: two items in one slot make 2, unlike owned_slots, which would mark a
// single slot.
int gamepad_owned_weapon_count() {
    if (!e_player) return 0;
    int n = 0;
    for (const auto& item : Titem::list) {
        if (item->player != e_player->id) continue;
        const int slot = slot_of_type(item->typ);
        if (slot >= 1 && slot <= 10) ++n;
    }
    return n;
}

// Closes the slot selection without touching the weapon in hand.
void gamepad_weaponswitch_direct() {
    if (!e_player || hud_slot == 0) return;
    hud_slot = 0;
    hud_subslot = 0;
}

int gamepad_is_mouse_moving() { return set_controller != 0 && ms - gamepad_mouse_moved_timer < 500 ? 1 : 0; }

void gamepad_load_mappings() {
    const String path = set_sysfolder + u"/gamecontrollerdb.txt";
    auto lines = read_lines(path);
    if (!lines) return;
    int count = 0;
    for (const auto& raw : *lines) {
        const String line = trimstr(raw);
        // Blank lines and # comments are skipped. The count is of lines handed over, not of
        // mappings accepted, because the result of AddMapping is not looked at.
        if (line.empty() || line[0] == u'#') continue;
        TSDLGameController::AddMapping(line);
        ++count;
    }
    if (set_debug > 0) con(u"Gamepad Manager: Loaded " + str(count) + u" mappings from " + path);
}

}  // namespace zk
