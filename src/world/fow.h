// Fog of war: a grid of cells, one per tile, laid over the view around the
// view origin (`map_x`, `map_y`). `fow_calc` casts rays from one player's
// position through his field of view; `fow_in` answers whether a world
// position is hidden. The server has no own player: its grid changes only
// when a script asks about a player.
#pragma once

#include <functional>

#include "core/array.h"

namespace zk {

struct Tpl;

// Grid size; only columns 0..28 and rows 0..18 are ever written, columns 29
// and 30 stay 0 and read as hidden.
constexpr int kFowColumns = 31, kFowRows = 19;
constexpr int kFowLastColumn = 28, kFowLastRow = 18;

// Cells: 0 hidden, 1 visible, -1 sight blocker not yet seen, 2 sight blocker
// a ray reached (visible, and it stops rays).
inline Array2D<int32_t> map_fow(kFowColumns, kFowRows);
// 1 where a see-through breakable lies: rays pass its wall.
inline Array2D<int32_t> map_fow_glass(kFowColumns, kFowRows);
// The client drawing's work grids: cells to darken, and the fog's border.
inline Array2D<int32_t> map_fow_op(kFowColumns, kFowRows);
inline Array2D<int32_t> fowe(kFowColumns, kFowRows);
// 1 when the client draws the fog this frame.
inline int fow_render = 0;

// Corner points, in world units, of every physics object that blocks sight
// for this player (not destroyed, property not above 0, not the platform he
// stands on). The physics world installs it; without it nothing blocks.
inline std::function<void(const Tpl& player, const std::function<void(float x, float y)>& corner)>
    fow_physics_blockers;

// 1 when world position (x, y) is hidden, 0 when visible or the fog is off.
int fow_in(int x, int y);
// Fills the grids for the player; every caller passes 60.
void fow_calc(const Tpl& player, int halfangle);
// The client's per-frame step; the server has no local player.
void fow_update();
// Sets every written cell to hidden.
void fow_reset();
// The client's drawing of the fog (media calls; nothing on the server).
void fow_draw();

}  // namespace zk
