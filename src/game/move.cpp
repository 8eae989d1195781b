// Moving a player record: the wall walk of `Tpl::move`, its footsteps and
// leg animation, teleports, the "move" hook, and the client's own player
// moved by the keys and turned towards the mouse.
#include <algorithm>
#include <cmath>

#include "console/settings.h"
#include "core/declared_media.h"
#include "core/events.h"
#include "core/frameclock.h"
#include "core/helpers.h"
#include "core/media.h"
#include "core/random.h"
#include "core/state.h"
#include "game/above.h"
#include "game/attack.h"
#include "game/move.h"
#include "game/player.h"
#include "game/send.h"
#include "game/session.h"
#include "objects/dynobject.h"
#include "objects/item.h"
#include "objects/weapons.h"
#include "world/particles.h"
#include "world/tilefx.h"
#include "world/tiles.h"

namespace zk {

namespace {

constexpr float kPi = 3.14159265358979f;
float move_rad(float degrees) { return degrees * kPi / 180.0f; }
float deg(float radians) { return radians * 180.0f / kPi; }

// Half the side of a player's box.
constexpr float kHalfBox = 12.0f;

// Whether a corner of the player's box stands where he may not be: below the
// map's low edge, beyond its last tile, on a wall or obstacle tile, or in a
// building's box.
bool corner_blocked(float x, float y) {
    if (x < 0 || y < 0) return true;
    const int tx = static_cast<int>(x) / 32, ty = static_cast<int>(y) / 32;
    if (tx > map_xsize || ty > map_ysize) return true;
    if (map_mode.valid(tx, ty)) {
        const int mode = map_mode(tx, ty);
        if (mode >= 1 && mode <= 9) return true;
    }
    return Tdoc::checkwallcollision(static_cast<int>(x), static_cast<int>(y)) == 1;
}

// One axis of the wall walk, one unit per step from `from` towards `to`; the
// box's leading side is tested at both ends (`a`, `b` of the other axis).
// The first test is made one unit ahead even when the target is closer; a
// blocked step stops the axis one unit back.
template <class Blocked>
float walk_axis(float from, float to, Blocked&& blocked) {
    if (to == from) return from;
    const float dir = to > from ? 1.0f : -1.0f;
    float at = from;
    // Far targets end at the map's edge long before this many steps.
    for (int guard = 0; guard < 1 << 20; ++guard) {
        at += dir;
        if (blocked(at, dir)) return at - dir;
        if (dir > 0 ? at > to : at < to) return to;
    }
    return from;
}

bool move_is_local(const Tpl& p) { return e_player && e_player.get() == &p; }

void step_effects(Tpl& p) {
    if (p.laststep <= 0) {
        p.laststep = 18.0f;
        if (p.tilex >= 0 && p.tilex < map_xsize && p.tiley >= 0 && p.tiley < map_ysize) {
            const int kind = map_tls_stepfx(p.tilex, p.tiley, &p);
            if (kind == 11) p.fx_snow = 50.0f;
            else if (kind == 14) p.fx_water = 50.0f;
        }
    }
    if (p.fx_snow > 0 && p.fpsmove != 0) {
        const int n = set_particles <= 1 ? 1 : set_particles == 2 ? 2 : 3;
        for (int i = 0; i < n; ++i)
            if (auto part = Tp::Create(11, p.x, p.y, -1))
                part->a = static_cast<float>(Rnd(0.1, p.fx_snow / 50.0f + 0.2f));
    }
}

void leg_animation(Tpl& p, int steps) {
    if (p.movedframe == 0) {
        p.rotoffset += static_cast<int>((steps == 1 ? 10.0f : 5.0f) * fpsfac);
        if (p.rotoffset > 360) p.rotoffset -= 360;
        p.movedframe = 1;
    }
    p.lastmove = 6;
    if (p.feettimer > 0) return;
    const bool tall = gfx_pl_feet && gfx_pl_feet->frameH > 32;
    p.feettimer = tall ? (steps == 1 ? 2.0f : 4.0f) : (steps == 1 ? 6.0f : 12.0f);
    p.feetframe += 1;
    if (p.feetframe > (tall ? 15 : 7)) p.feetframe = 0;
}

}  // namespace

void Tpl::move(float tx, float ty, int steps, int collide) {
    if (!std::isfinite(tx) || !std::isfinite(ty)) return;
    game_cancelprocess(*this);
    const float dx = tx - x, dy = ty - y;
    moved_x = static_cast<int>(dx);
    moved_y = static_cast<int>(dy);

    int a = static_cast<int>(deg(std::atan2(-dx, dy))) % 360;
    if (a < 0) a += 360;
    const float d = std::sqrt(dx * dx + dy * dy);
    if (std::abs(a - feetrot) > 30 && d > (move_is_local(*this) && e_server != 1 ? 1.4f : 2.0f)) feetrot = a;

    float nx = tx, ny = ty;
    if (collide == 1) {
        const float y0 = y;
        nx = walk_axis(x, tx, [&](float at, float dir) {
            const float side = at + dir * kHalfBox;
            return corner_blocked(side, y0 - kHalfBox) || corner_blocked(side, y0 + kHalfBox);
        });
        ny = walk_axis(y, ty, [&](float at, float dir) {
            const float side = at + dir * kHalfBox;
            return corner_blocked(nx + kHalfBox, side) || corner_blocked(nx - kHalfBox, side);
        });
    }
    if (nx == x && ny == y) return;
    x = nx;
    y = ny;

    // The tile rules may remove the player: the record must stay alive
    // while this method still runs, and nothing more happens to him.
    const int self_id = id;
    auto self = Tpl::get(self_id);
    tilepos(1);
    if (self && Tpl::get(self_id) != self) return;

    if (steps == 1) step_effects(*this);
    leg_animation(*this, steps);
}

void game_setpos(int id, int x, int y, int mode) {
    auto p = Tpl::get(id);
    if (!p) return;
    p->mmtrail.clear();
    p->x = static_cast<float>(x);
    p->y = static_cast<float>(y);
    p->tilepos(mode);
    if (Tpl::get(id) != p) return;
    p->net_moved = 0;
    p->ai_path_nx = p->ai_path_ny = -100;
    if (set_sv_physics[1] != 0 && physics_running()) physics_player_set_position(id, x, y);
    if (e_server != 1) return;
    p->net_trace->reset(0);
    send_joined([&](Tudp_p& m) { write_pos(m, 15, id, p->x, p->y); });
}

void player_move_hook(const Tpl& p, int walking) {
    hook_run(HOOK_MOVE, p.id, static_cast<int>(p.x), static_cast<int>(p.y), walking);
}

float angledif(float a, float b) {
    float d = std::fmod(b - a, 360.0f);
    if (d < -180) d += 360;
    if (d > 180) d -= 360;
    return d;
}

float angledifs(float a, float b) { return std::fmod(b - a + 180.0f, 360.0f) - 180.0f; }

namespace {

// Of two opposite keys, the one pressed last counts while both are held.
struct KeyPair {
    int last = 0;  // +1 or -1 for the key that went down last
    int was_plus = 0, was_minus = 0;
    int value(int plus, int minus) {
        if (plus && !was_plus) last = 1;
        if (minus && !was_minus) last = -1;
        was_plus = plus;
        was_minus = minus;
        if (plus && minus) return last;
        return plus ? 1 : minus ? -1 : 0;
    }
};
KeyPair keys_vertical, keys_horizontal;

}  // namespace

void game_player_move() {
    auto p = e_player;
    const int v = keys_vertical.value(in_down_forward, in_down_back);
    const int h = keys_horizontal.value(in_down_right, in_down_left);
    if (!p || (!in_down_forward && !in_down_back && !in_down_left && !in_down_right)) return;
    const int held = p->weapon && weapon_valid(p->weapon->typ) ? p->weapon->typ : 0;
    float s = 2.0f + (held ? weapon_speed[held] : 0.0f) + static_cast<float>(p->speedmod) / 10.0f;
    if (p->flag == 1) s -= 0.5f;
    float d = (s < 0 ? 0.0f : s * 1.2f) * fpsfac;

    float a;
    if (set_movement == 0) {
        a = deg(std::atan2(static_cast<float>(h * 10), static_cast<float>(v * 10)));
    } else {
        int sx = 0, sy = 0;
        auto add = [&](int down, float angle) {
            if (!down) return;
            sx += static_cast<int>(10.0f * std::sin(move_rad(angle)));
            sy += static_cast<int>(-10.0f * std::cos(move_rad(angle)));
        };
        add(in_down_forward, p->rot);
        add(in_down_back, p->rot + 180);
        add(in_down_left, p->rot + 270);
        add(in_down_right, p->rot + 90);
        if (sx == 0 && sy == 0) return;
        a = deg(std::atan2(static_cast<float>(sx), static_cast<float>(-sy)));
    }
    const bool walking = in_down_speed != 0;
    if (set_sv_physics[1] != 0) {
        // The physics world moves the body; a walk pushes it more gently.
        if (!physics_running()) return;
        physics_controllers_update_input();
        const float f = walking ? (set_movement == 0 ? d / 6 : d / 2) : d;
        physics_player_set_force(p->id, std::sin(move_rad(a)) * f, -std::cos(move_rad(a)) * f);
        return;
    }
    if (walking) d /= 2;
    const float ox = p->x, oy = p->y;
    p->move(ox + d * std::sin(move_rad(a)), oy - d * std::cos(move_rad(a)), walking ? 0 : 1, 1);
    if (p->x == ox && p->y == oy) return;
    p->net_moved = walking ? 2 : 1;
    p->net_idletimer = 0;
    if (e_server == 1) player_move_hook(*p, walking ? 1 : 0);
}

void game_player_rotate() {
    auto p = e_player;
    if (!p) return;
    const float wx = static_cast<float>(map_x) + in_gmx, wy = static_cast<float>(map_y) + in_gmy;
    if (std::abs(wx - p->x) <= 2 && std::abs(wy - p->y) <= 2) return;
    p->rot = deg(std::atan2(wy - p->y, wx - p->x)) + 90.0f;
    p->mx = std::clamp(static_cast<int>(in_gmx), 0, 849);
    p->my = std::clamp(static_cast<int>(in_gmy), 0, 479);
    p->mdist = dist(static_cast<float>(p->mx), static_cast<float>(p->my), 425.0f, 240.0f);
    if (p->mx == p->net_mxsent && p->my == p->net_mysent) return;
    p->net_mxsent = p->mx;
    p->net_mysent = p->my;
    p->net_rotated = 1;
    p->net_mdist = static_cast<int>(p->mdist);
}

}  // namespace zk
