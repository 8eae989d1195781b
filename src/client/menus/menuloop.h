// The main menu's frame and its helpers: the fade, the entry hit rule, the
// event dispatch, the widget dependencies and context-menu choices, the quit
// request, the menu music and the updater. In the server build nothing calls
// the frame; only the menu music's stop runs there (console word menumusic).
#pragma once

#include "console/above.h"
#include "core/media.h"
#include "core/text.h"

namespace zk {

// The menu music's channel, null while none plays, and the loaded music.
inline TChannelRef men_themechan;
inline TSoundRef sfx_menu_theme;

void menu_theme();

// The menu's fade level (0..2; the main entries react only at 2) and its
// direction: 0 in, 1 down to 1, 2 out to 0.
inline float men_alpha = 0;
inline int men_fade = 0;
// The frame of the language flag, -1 until first computed.
inline int men_language_flagFrame = -1;

// One menu frame.
void menu();
// The scale of the menu screen: screen height / 480, at least 1.
float menu_scale(int height);
// One step of the fade.
void menu_fade_step();
// 1 when the main entry at (x, y) was clicked this frame; shows its tooltip
// while hovered.
int menu_button(StringView caption, StringView tooltip, int measure, float x, float y, float s);
void drawmenutitle(float y, float s);
void drawmenubuttons(float s);
void menu_drawLanguage(float s);
void menu_drawVersion(float s);
void menu_drawTopRight(float s);
// Closes the console window, or asks whether to quit.
void menu_quit();
void menu_start_autoupdate();
// Keeps dependent widgets in step, once per menu frame after the events.
void menu_liveupdate(int ingame);
// Carries out the chosen entry of a context menu.
void menu_context(const String& choice);

// The refresh button's progress for a tab's refresh count.
int menu_refresh_progress(int refresh);
// A LAN scan port as typed, clamped to 1..65535.
int menu_clamp_port(StringView text);

}  // namespace zk
