// Gamepad input of the client: the controller's sticks, triggers and buttons
// read once per frame and turned into the input flags that keys and mouse
// set, plus analogue movement and aiming, weapon-slot cycling and a few
// console commands. The controller shell of this build reports no
// controller, so the dedicated server only ever resets the state and leaves
// `gamepad_apply` at once.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "console/above.h"
#include "core/text.h"

namespace zk {

enum class ESDLGameControllerButton : int {
    INVALID = -1,
    A = 0,
    B = 1,
    X = 2,
    Y = 3,
    BACK = 4,
    GUIDE = 5,
    START = 6,
    LEFTSTICK = 7,
    RIGHTSTICK = 8,
    LEFTSHOULDER = 9,
    RIGHTSHOULDER = 10,
    DPAD_UP = 11,
    DPAD_DOWN = 12,
    DPAD_LEFT = 13,
    DPAD_RIGHT = 14,
    MISC1 = 15,
    PADDLE1 = 16,
    PADDLE2 = 17,
    PADDLE3 = 18,
    PADDLE4 = 19,
    TOUCHPAD = 20,
};
enum class ESDLGameControllerAxis : int {
    INVALID = -1,
    LEFTX = 0,
    LEFTY = 1,
    RIGHTX = 2,
    RIGHTY = 3,
    TRIGGERLEFT = 4,
    TRIGGERRIGHT = 5,
};
enum class ESDLGameControllerType : int {
    UNKNOWN = 0,
    XBOX360 = 1,
    XBOXONE = 2,
    PS3 = 3,
    PS4 = 4,
    NINTENDO_SWITCH_PRO = 5,
    VIRTUAL = 6,
    PS5 = 7,
};
enum class ESDLGameControllerBindType : int { NONE = 0, BUTTON = 1, AXIS = 2, HAT = 3 };

// Member names and back; an unknown name gives the INVALID (or first) member.
String ToString(ESDLGameControllerButton v);
String ToString(ESDLGameControllerAxis v);
String ToString(ESDLGameControllerType v);
String ToString(ESDLGameControllerBindType v);
ESDLGameControllerButton ButtonFromString(StringView name);
ESDLGameControllerAxis AxisFromString(StringView name);
ESDLGameControllerType TypeFromString(StringView name);
ESDLGameControllerBindType BindTypeFromString(StringView name);

// The game-controller shell. This build links no controller library: no
// controller is ever attached and none opens.
struct TSDLGameController {
    virtual ~TSDLGameController() = default;
    static void AddMapping(StringView) {}
    static String NameForIndex(int) { return String(); }
    static std::shared_ptr<TSDLGameController> Open(int) { return nullptr; }
    virtual int GetAttached() { return 0; }
    virtual void Close() {}
    virtual int GetAxis(ESDLGameControllerAxis) { return 0; }
    virtual String GetName() { return String(); }
    virtual int GetButton(ESDLGameControllerButton) { return 0; }
};
inline int SDL_NumJoysticks() { return 0; }
inline void SDL_GameControllerUpdate() {}

constexpr int kGamepadButtons = 32;

inline std::shared_ptr<TSDLGameController> gamepad_controller;
// The button codes polled each frame.
inline std::vector<int> gamepad_buttons;
// By button code: held now, pressed this frame, held last frame.
inline std::array<int, kGamepadButtons> gamepad_btn_down{}, gamepad_btn_hit{}, gamepad_btn_prev{};
// Sticks (-1..1) and triggers (0..1) after the dead zone.
inline float gamepad_leftx = 0, gamepad_lefty = 0, gamepad_rightx = 0, gamepad_righty = 0;
inline float gamepad_triggerleft = 0, gamepad_triggerright = 0;
inline int gamepad_tl_down = 0, gamepad_tl_hit = 0, gamepad_rt_down = 0, gamepad_rt_hit = 0;
inline int gamepad_triggerleft_prev = 0, gamepad_triggerright_prev = 0;
inline int gamepad_left_square = 0, gamepad_right_square = 0;
// -1 marks that the pad moved the aim this frame.
inline int gamepad_last_mx = 0, gamepad_last_my = 0;
inline int gamepad_mouse_moved_timer = 0;
inline int gamepad_last_check = 0;
inline int gamepad_radial_was_open = 0, gamepad_radial_last_selected = -1;
inline float gamepad_last_aim_x = 0, gamepad_last_aim_y = 0, gamepad_last_aim_radius = 0;
inline float gamepad_last_move_x = 0, gamepad_last_move_y = 0;
// Hold detection of button Y: when it went down, and 1 once the hold acted.
inline int gamepad_y_pressed_at = 0, gamepad_y_held_triggered = 0;
inline int last_joystick_count = 0;
// The HUD's weapon sub-slot and the spectator view (1 free, 2 following).
inline int hud_subslot = 0;
inline int hud_specmode = 1;

// The start-up tables: the polled button codes and a reset state.
void gamepad_setup();
// Releases every stick, trigger and button.
void gamepad_reset();
// 1 while a radial page of the in-game menu is open.
int gamepad_poll();
void gamepad_apply();
void gamepad_player_move();
int gamepad_owned_weapon_count();
void gamepad_weaponswitch_direct();
int gamepad_is_mouse_moving();
void gamepad_load_mappings();

// A stick after the dead zone r (clamped to 0..0.99): (0, 0) inside it, else
// the vector scaled to length min(1, (L - r) / (1 - r)).
void gamepad_deadzone_stick(float x, float y, float deadzone, float& outx, float& outy);
// A trigger after the dead zone: 0 inside it, else min(1, (t - r) / (1 - r)).
float gamepad_deadzone_trigger(float t, float deadzone);
// A trigger counts as held above 0.3.
bool gamepad_trigger_down(float t);
// The weapon slot the D-pad moves to from `from` (1..10) in direction
// step (+1 for D-pad left, -1 for right, wrapping 10 to 1 and 1 to 10) over
// the owned slots; `from` when none other.
int gamepad_cycle_slot(int from, int step, const std::array<bool, 11>& owned);
// Button Y: what this frame's state does. 0 nothing, 1 run "buy" (released
// within 300 ms), 2 open the tools page (held 300 ms, once per hold; only
// when it may open).
int gamepad_button_y(int down, int now, bool may_open);

}  // namespace zk
