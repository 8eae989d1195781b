/*
 * Works out which tiles around the view one player can see, answers questions about them and
 * darkens the rest. `fow_calc` clears the grids, marks surroundings, glass, physics corners and
 * projectiles, and casts its rays last because they read those marks. Cell indexes count from the
 * tile one left of and above the view origin, so a result fits only while `map_x` and `map_y` stay
 * on the same tile. `fow_in` and `fow_draw` read what `fow_calc` left in the grid.
 */
#include "world/fow.h"

#include <cmath>

#include "console/settings.h"
#include "core/media.h"
#include "world/above.h"
#include "world/entity.h"
#include "world/player.h"
#include "world/tiles.h"

namespace zk {

namespace {

// The tile one to the left of / above the view origin's tile.
int origin_column() { return map_x / 32 - 1; }
int origin_row() { return map_y / 32 - 1; }

bool written_cell(int c, int r) { return c >= 0 && c <= kFowLastColumn && r >= 0 && r <= kFowLastRow; }

void clear_written(Array2D<int32_t>& grid) {
    for (int c = 0; c <= kFowLastColumn; ++c)
        for (int r = 0; r <= kFowLastRow; ++r) grid(c, r) = 0;
}

// Tiles outside the map count as open, so a ray runs on across them.
bool wall_tile(int tx, int ty) {
    if (!map_in_bounds(tx, ty) || !map_mode.valid(tx, ty)) return false;
    const int mode = map_mode(tx, ty);
    return map_tls_wlkbl.valid(mode) && map_tls_wlkbl[mode] == 0;
}

// One ray from (x, y) at angle a (degrees, 0 up, 90 right).
void cast_ray(float x, float y, int a, int c0, int r0) {
    const double rad = a * M_PI / 180.0;
    const float dx = static_cast<float>(std::sin(rad) * 5.0), dy = static_cast<float>(-std::cos(rad) * 5.0);
    // The start is cut to a multiple of 5, so 103 becomes 100. Each step is 5 units long and 501
    // steps reach 2505 units, well beyond the 29 * 32 = 928 units of the written columns.
    float px = static_cast<float>(static_cast<int>(x / 5.0f) * 5), py = static_cast<float>(static_cast<int>(y / 5.0f) * 5);
    for (int step = 0; step < 501; ++step) {
        px += dx;
        py += dy;
        const int tx = static_cast<int>(px / 32.0f), ty = static_cast<int>(py / 32.0f);
        const int c = tx - c0, r = ty - r0;
        bool glass = false;
        // The cell is marked before the wall test below, so the wall that ends a ray is itself
        // seen.
        if (written_cell(c, r)) {
            int32_t& cell = map_fow(c, r);
            if (cell == 0) {
                cell = 1;
            } else if (cell == -1) {
                cell = 2;
                return;
            } else if (cell == 2) {
                return;
            }
            glass = map_fow_glass(c, r) == 1;
        }
        if (!glass && wall_tile(tx, ty)) return;
    }
}

}  // namespace

int fow_in(int x, int y) {
    if (set_sv_fow[1] == 0) return 0;
    const int c = x / 32 - origin_column(), r = y / 32 - origin_row();
    // Anything off the grid counts as hidden, and so does a blocker still at -1.
    if (c < 0 || c >= kFowColumns || r < 0 || r >= kFowRows) return 1;
    return map_fow(c, r) <= 0 ? 1 : 0;
}

void fow_calc(const Tpl& player, int halfangle) {
    const int c0 = origin_column(), r0 = origin_row();
    clear_written(map_fow);
    clear_written(map_fow_glass);

    // The player's own surroundings are always seen.
    if (player.tilex > c0 && player.tilex <= c0 + 27 && player.tiley > r0 && player.tiley <= r0 + 17) {
        // The test above puts the player in columns 1 to 27 and rows 1 to 17, so this 3 x 3 block
        // stays within 0 to 28 and 0 to 18 without a check per cell.
        for (int c = player.tilex - c0 - 1; c <= player.tilex - c0 + 1; ++c)
            for (int r = player.tiley - r0 - 1; r <= player.tiley - r0 + 1; ++r) map_fow(c, r) = 1;
    }

    // See-through breakables.
    for (const auto& e : Te::list) {
        if (e->typ != 25 || e->ints[7] != 1) continue;
        const int c = e->x - c0, r = e->y - r0;
        if (written_cell(c, r)) map_fow_glass(c, r) = 1;
    }

    if (fow_physics_blockers) {
        // A corner overwrites what its cell holds, even a 1 set above; the cell then shows only
        // once a ray reaches it.
        fow_physics_blockers(player, [&](float x, float y) {
            const int c = static_cast<int>(x / 32.0f) - c0, r = static_cast<int>(y / 32.0f) - r0;
            if (written_cell(c, r)) map_fow(c, r) = -1;
        });
    }

    // Ground projectiles: a light lights its 3 x 3 cells, smoke blocks them.
    ground_projectiles_each([&](int typ, float x, float y) {
        const bool light = typ == 54, smoke = typ == 53 && set_sv_smokeblock[1] >= 1;
        if (!light && !smoke) return;
        const int pc = static_cast<int>(x / 32.0f) - c0, pr = static_cast<int>(y / 32.0f) - r0;
        for (int c = pc - 1; c <= pc + 1; ++c)
            for (int r = pr - 1; r <= pr + 1; ++r) {
                if (!written_cell(c, r)) continue;
                int32_t& cell = map_fow(c, r);
                // Light opens only cells still at 0 and leaves blockers alone. Smoke turns a
                // hidden cell into -1 and a visible one into 2, which stays visible but stops
                // rays.
                if (light) {
                    if (cell == 0) cell = 1;
                } else if (cell == 0) {
                    cell = -1;
                } else if (cell == 1) {
                    cell = 2;
                }
            }
    });

    // The direction is cut to a multiple of 8, so small turns cast the same rays. A `rot` of 47
    // gives 40, and a half angle of 60 then runs from -20 to 100 in steps of 4, which makes 31
    // rays.
    const int base = static_cast<int>(player.rot) / 8 * 8;
    for (int a = base - halfangle; a <= base + halfangle; a += 4) cast_ray(player.x, player.y, a, c0, r0);
}

void fow_update() {
    fow_render = 0;
    // Only a client has a player of its own; a server's grid changes only
    // when a script asks.
    if (set_sv_fow[1] < 1 || !e_player) return;
    if (e_player->team > 0 && e_player->health > 0) {
        fow_calc(*e_player, 60);
        fow_render = 1;
    } else {
        // Without a team or health no fog is drawn, yet `fow_in` reports every position as hidden.
        fow_reset();
    }
}

void fow_reset() { clear_written(map_fow); }

void fow_draw() {
    if (set_fowalpha == 0) return;
    clear_written(fowe);
    clear_written(map_fow_op);
    const auto hidden = [](int c, int r) { return written_cell(c, r) && map_fow(c, r) <= 0; };
    if (set_fowdetails != 0) {
        // The edge of the fog: hidden cells that touch a visible one.
        for (int c = 0; c <= kFowLastColumn; ++c)
            for (int r = 0; r <= kFowLastRow; ++r) {
                if (!hidden(c, r)) continue;
                for (int dc = -1; dc <= 1; ++dc)
                    for (int dr = -1; dr <= 1; ++dr)
                        if (written_cell(c + dc, r + dr) && !hidden(c + dc, r + dr)) fowe(c, r) = 1;
            }
    }
    // With details off `fowe` stays 0, so each hidden cell is simply darkened.
    const auto edge = [](int c, int r) { return written_cell(c, r) && fowe(c, r) == 1; };
    for (int c = 0; c <= kFowLastColumn; ++c)
        for (int r = 0; r <= kFowLastRow; ++r)
            if (hidden(c, r) && !edge(c, r) && !edge(c + 1, r) && !edge(c, r + 1)) map_fow_op(c, r) = 1;

    // Screen position of cell (0, 0): a `map_x` of 100 gives column 2, thus 64 - 100 = -36.
    const float ox = static_cast<float>((map_x / 32 - 1) * 32 - map_x), oy = static_cast<float>((map_y / 32 - 1) * 32 - map_y);
    SetColor(0, 0, 0);
    SetAlpha(static_cast<float>(set_fowalpha) / 100.0f);
    for (int c = 0; c <= kFowLastColumn; ++c)
        for (int r = 0; r <= kFowLastRow; ++r)
            if (map_fow_op(c, r) == 1 || fowe(c, r) == 1) DrawRect(ox + c * 32.0f, oy + r * 32.0f, 32, 32);
    SetAlpha(1);
    SetColor(255, 255, 255);
}

}  // namespace zk
