// The per-frame input state of the client: what the frame's input step reads
// from the media layer for the GUI and the key bindings. The server build
// reads no device, so every value stays 0 there (tests set them to drive the
// widgets and bindings as a client frame would).
#pragma once

#include <array>

#include "game/above.h"
#include "net/above.h"

namespace zk {

// Mouse position of the frame and its movement since the last frame.
inline int in_mx = 0, in_my = 0;
inline int in_mxs = 0, in_mys = 0;
// Wheel movement of the frame: below 0 turned up, above 0 turned down.
inline int in_mscroll = 0;
// The wheel as the in-game menus read it.
inline int in_mz = 0;
// By mouse button 1..3 (element 0 unused): hit this frame, held, released
// this frame, pressed this frame.
inline std::array<int, 4> in_mhit{}, in_mdown{}, in_mrelease{}, in_mdownc{};
// Keys pressed this frame.
inline int in_enter = 0, in_esc = 0, in_del = 0, in_left = 0, in_right = 0, in_up = 0, in_down = 0, in_home = 0,
           in_end = 0, in_conkey = 0;
// Keys held.
inline int in_left_down = 0, in_right_down = 0, in_ctrl = 0, in_shift = 0;
// Character code typed this frame, 0 when none.
inline int in_char = 0;
// Mouse pointer shape asked for this frame (4: text cursor).
inline int in_pointer = 0;
// Cursor blink: text inputs draw their cursor while `in_cursor` is 1;
// `in_cursort` is when it last toggled.
inline int in_cursor = 0;
inline int in_cursort = 0;

// The client's screen size.
inline int scrw = 640, scrh = 480;

// `gui_flushinput` (game/above.h, net/above.h) clears the frame's mouse and key input
// (buttons, keys, wheel, typed character) so that a click taken by one widget
// reaches no other.
// The same, under the name the menus and the game call it by.
inline void flushinput() { gui_flushinput(); }

}  // namespace zk
