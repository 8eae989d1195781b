#include "lua/script_world.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "game/player.h"
#include "lua/pathfind.h"
#include "objects/hostage.h"
#include "world/entity.h"
#include "world/tiles.h"

namespace zk {

namespace {

// Line and rectangle tests: mode 0 refuses every tile that is not walkable,
// any other mode only walls; modes 2 and 3 also refuse living players of one
// side (2: T, 3: CT and VIP) and living hostages.
bool tile_blocks(int x, int y, int mode) {
    if (x < 0 || y < 0 || x > map_xsize || y > map_ysize || !map_mode.valid(x, y)) return false;
    const int m = map_mode(x, y);
    // A mode outside the mode table counts as a wall, as the table's unused modes do.
    const int walk = map_tls_wlkbl.valid(m) ? map_tls_wlkbl[m] : 0;
    return mode == 0 ? walk != 1 : walk == 0;
}

bool blocking_player(const Tpl& p, int mode) {
    if (p.health < 1) return false;
    return mode == 2 ? p.team == 1 : (p.team == 2 || p.team == 3);
}

// Whether a living player of the mode's side or a living hostage stands where
// `near` says.
template <class Near>
bool someone_blocks(int mode, Near near) {
    for (const auto& p : Tpl::list)
        if (blocking_player(*p, mode) && near(p->x, p->y)) return true;
    for (const auto& h : Thostage::list)
        if (h->health > 0 && near(h->x, h->y)) return true;
    return false;
}

}  // namespace

void script_findpath(const ScriptArgs& a, ScriptResults& out) {
    const std::vector<Tpf> path = pf_findpath(a.integer(1), a.integer(2), a.integer(3), a.integer(4), 1, a.integer(5));
    out.table(static_cast<int>(path.size()), 0);
    for (size_t k = 0; k < path.size(); ++k) {
        out.table(0, 3);
        out.integer(path[k].x);
        out.set_field("x");
        out.integer(path[k].y);
        out.set_field("y");
        out.integer(path[k].c);
        out.set_field("cost");
        out.set_index(static_cast<int>(k + 1));
    }
}

// Walks from the start towards the end in steps of 5 units; the start point
// itself is never tested.
void script_freeline(const ScriptArgs& a, ScriptResults& out) {
    const int x1 = a.integer(1), y1 = a.integer(2), x2 = a.integer(3), y2 = a.integer(4), mode = a.integer(5);
    constexpr double kDeg = 180.0 / std::numbers::pi;
    const float angle = static_cast<float>(
        std::atan2(static_cast<double>(x2) - x1, static_cast<double>(y1) - y2) * kDeg);
    const float sx = static_cast<float>(std::sin(angle / kDeg) * 5.0);
    const float sy = static_cast<float>(-std::cos(angle / kDeg) * 5.0);
    float px = static_cast<float>(x1), py = static_cast<float>(y1);
    for (int step = 0; step < 3001; ++step) {
        px += sx;
        py += sy;
        if (std::fabs(static_cast<double>(px) - x2) < 10 && std::fabs(static_cast<double>(py) - y2) < 10)
            return out.boolean(true);
        if (tile_blocks(static_cast<int>(px / 32.0f), static_cast<int>(py / 32.0f), mode)) return out.boolean(false);
        if (mode == 2 || mode == 3) {
            auto near = [&](float x, float y) { return std::fabs(x - px) < 20 && std::fabs(y - py) < 20; };
            if (someone_blocks(mode, near)) return out.boolean(false);
        }
    }
    out.boolean(true);
}

// Tests only the part of the tile range inside the map, with the range in 64
// bits: a huge size neither overflows nor walks tiles that do not exist.
void script_freerect(const ScriptArgs& a, ScriptResults& out) {
    const int64_t x = a.integer(1), y = a.integer(2), w = a.integer(3), h = a.integer(4);
    const int mode = a.integer(5);
    const int64_t tx0 = x / 32, ty0 = y / 32;
    const int64_t tx1 = w < 1 ? tx0 : (x + w - 1) / 32;
    const int64_t ty1 = h < 1 ? ty0 : (y + h - 1) / 32;
    const int64_t xa = std::max<int64_t>(tx0, 0), xb = std::min<int64_t>(tx1, map_xsize);
    const int64_t ya = std::max<int64_t>(ty0, 0), yb = std::min<int64_t>(ty1, map_ysize);
    for (int64_t tx = xa; tx <= xb; ++tx)
        for (int64_t ty = ya; ty <= yb; ++ty)
            if (tile_blocks(static_cast<int>(tx), static_cast<int>(ty), mode)) return out.boolean(false);
    if (mode == 2 || mode == 3) {
        // The rectangle grown by 20 units on every side, borders included.
        const double left = static_cast<double>(x - 20), top = static_cast<double>(y - 20);
        const double right = static_cast<double>(x + w + 20), bottom = static_cast<double>(y + h + 20);
        auto inside = [&](float px, float py) { return px >= left && px <= right && py >= top && py <= bottom; };
        if (someone_blocks(mode, inside)) return out.boolean(false);
    }
    out.boolean(true);
}

void script_inentityzone(const ScriptArgs& a, ScriptResults& out) {
    const int x = a.integer(1), y = a.integer(2);
    if (x < 0 || y < 0 || x > map_xsize || y > map_ysize) return out.boolean(false);
    out.boolean(Te::inzone(x, y, a.integer(3)) == 1);
}

}  // namespace zk
