// What every player sees change at once: effects at a place, run-time tile
// changes, the background and the team scores. Consoles, scripts and the
// network call the same functions; on the server each also tells every
// joined player.
#pragma once

#include <array>

#include "core/text.h"

namespace zk {

// A visual effect at (x, y): p4 and p5 by type (1 explosion, 2 quake of
// player p4, 3 teleport flash of objects p4 and p5, 4 flashbang, 5 flash,
// 6 smoke, 7 dust, 8 blood, 100/101 coloured smoke/dust, 102 debris); r, g, b
// colour types 100 and above; the text travels with types 200 and above.
void game_fx(int type, int x, int y, int p4, int p5, int r, int g, int b, const String& text);

// One tile at run time; x and y are taken as 16-bit values, the rest as bytes.
void game_settile(int x, int y, int tile, int rot, int r, int g, int b, int overlay, int frame);
// The background image (a file under "gfx/backgrounds/"), its scrolling and
// its tiling.
void game_setbackground(const String& name);
void game_setbackgroundscroll(float x, float y);
void game_setbackgroundtiles(int flag);
// Both team scores, taken as unsigned 16-bit values.
void game_setteamscores(int t, int ct);

// The client's rebuy lists: what was bought since the last rollover, and the
// list the rebuy key buys again.
inline std::array<int, 10> hud_rebuy_now{}, hud_rebuy_last{};
// 1 once the rebuy word asked for the last list to be bought again.
inline int hud_rebuystate = 0;

}  // namespace zk
