// Bot movement, sight, targets and attack: the ways to a tile (a straight
// walk when the tile is near and in line, else an A* path, else roaming),
// following them frame by frame, lines of sight, choosing the nearest
// perceived enemy and attacking with a suitable weapon.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>

#include "console/settings.h"
#include "core/frameclock.h"
#include "core/random.h"
#include "core/state.h"
#include "game/attack.h"
#include "game/game.h"
#include "game/modes.h"
#include "game/move.h"
#include "game/player.h"
#include "lua/above.h"
#include "lua/bots.h"
#include "lua/pathfind.h"
#include "objects/dynobject.h"
#include "objects/hostage.h"
#include "objects/item.h"
#include "objects/weapons.h"
#include "world/particles.h"
#include "world/tiles.h"

namespace zk {

namespace {

// The tile of a world coordinate, cut towards zero.
int tile_of(double v) { return static_cast<int>(std::trunc(v / 32.0)); }

// The upper limits are inclusive: with a map_xsize of 50, column 50 is still inside.
bool inside(int tx, int ty) { return tx >= 0 && ty >= 0 && tx <= map_xsize && ty <= map_ysize; }

// Looks up the tile's mode and then that mode's walkable flag; an index outside either table
// counts as not walkable.
bool walkable(int tx, int ty) {
    if (!map_mode.valid(tx, ty)) return false;
    const int mode = map_mode(tx, ty);
    return map_tls_wlkbl.valid(mode) && map_tls_wlkbl[mode] == 1;
}

// A tile inside the map that is not walkable.
bool blocked(int tx, int ty) { return inside(tx, ty) && !walkable(tx, ty); }

// The middle of a 32 pixel tile: tile 3 gives 112.
int centre(int tile) { return tile * 32 + 16; }

// The direction of (dx, dy) in whole degrees (0 up, clockwise).
int direction(double dx, double dy) { return static_cast<int>(std::atan2(dx, -dy) * 180.0 / std::numbers::pi); }

// Steps from (x, y) towards the centre of tile (tx, ty) by `len` pixels, at
// most `steps` times: whether the target tile is reached before a wall.
bool straight_line(double x, double y, int tx, int ty, double len, int steps) {
    const double dx = centre(tx) - x, dy = centre(ty) - y;
    const double d = std::sqrt(dx * dx + dy * dy);
    // Starting exactly on the centre leaves no direction; zero steps avoid a division by zero and
    // the first sample is already the target tile.
    const double ux = d > 0 ? dx / d : 0, uy = d > 0 ? dy / d : 0;
    for (int i = 1; i <= steps; ++i) {
        const int sx = tile_of(x + ux * len * i), sy = tile_of(y + uy * len * i);
        if (blocked(sx, sy)) return false;
        if (sx == tx && sy == ty) return true;
    }
    return false;
}

// Turns towards a point and, after the freeze time, takes one step there.
int head_for(Tpl& bot, int px, int py, int walk) {
    bot.ai_path_rot = direction(px - static_cast<double>(bot.x), py - static_cast<double>(bot.y));
    // Waiting counts as a successful step, otherwise bot_followpath would take the bot for stuck
    // and give up its node.
    if (game_phase < 1) return 1;
    return bot_move(bot, walk, static_cast<float>(bot.ai_path_rot));
}

bool near_centre(const Tpl& bot, int tx, int ty) {
    return std::abs(bot.x - centre(tx)) <= 8 && std::abs(bot.y - centre(ty)) <= 8;
}

bool team_mode() {
    const int mode = set_sv_gamemode[1];
    return gmode_teams.valid(mode) && gmode_teams[mode] == 1;
}

// Team 1 is one side, teams 2 and up are the other; team 0 belongs to neither.
bool same_side(int a, int b) { return (a == 1 && b == 1) || (a >= 2 && b >= 2); }

// Blocks a line of sight at (x, y): a teammate with friendly fire in a team
// mode, a living hostage when hostages can be hurt.
bool body_blocks(const Tpl& bot, double x, double y) {
    if (set_sv_ff[1] == 1 && team_mode()) {
        for (const auto& p : Tpl::list)
            if (p->id != bot.id && same_side(bot.team, p->team) && std::abs(p->x - x) <= 20 &&
                std::abs(p->y - y) <= 20)
                return true;
    }
    if (set_sv_hostagedmg[1] == 1) {
        for (const auto& h : Thostage::list)
            if (h->health > 0 && std::abs(h->x - x) <= 20 && std::abs(h->y - y) <= 20) return true;
    }
    return false;
}

// With infinite ammunition switched on, an empty weapon counts as loaded.
bool carries_ammo(const Titem& item) { return item.ammoin + item.ammo > 0 || set_sv_infammo[1] == 1; }

int held_slot(const Tpl& bot) { return bot.weapon ? weapon_slotof(bot.weapon->typ) : 0; }

// The first carried item of a slot (with ammunition when asked), 0 none.
int first_of_slot(const Tpl& bot, int slot, bool with_ammo) {
    // Takes the first match in the order of Titem::list, not the strongest weapon.
    for (const auto& item : Titem::list)
        if (item->player == bot.id && weapon_slotof(item->typ) == slot && (!with_ammo || carries_ammo(*item)))
            return item->typ;
    return 0;
}

void select(const Tpl& bot, int typ) {
    if (typ > 0) game_selectweapon(bot.id, typ, 255, 1);
}

// The best carried weapon, announced when it is not the one held before.
void select_best(Tpl& bot, bool only_when_changed) {
    // The old type must be read before bestweapon(), which can change bot.weapon; -1 stands for
    // empty hands, so any weapon then counts as a change.
    const int before = bot.weapon ? bot.weapon->typ : -1;
    bot.bestweapon();
    if (!bot.weapon) return;
    if (!only_when_changed || bot.weapon->typ != before) select(bot, bot.weapon->typ);
}

bool held_empty(const Tpl& bot) {
    return bot.weapon && bot.weapon->ammoin + bot.weapon->ammo == 0 && set_sv_infammo[1] != 1;
}

void choose_weapon(Tpl& bot) {
    // Setting 1 keeps the bot on slot 3, and setting 2 on slot 2 with slot 3 once that is empty.
    // Other settings go on to the rules below. The slot is read once, so those rules judge the
    // weapon held on entry.
    const int slot = held_slot(bot);
    switch (set_bot_weapons) {
        case 1:
            if (slot != 3) select(bot, first_of_slot(bot, 3, false));
            return;
        case 2:
            if (slot != 2) select(bot, first_of_slot(bot, 2, true));
            else if (held_empty(bot)) select(bot, first_of_slot(bot, 3, false));
            return;
        default: break;
    }
    // Slots 1 and 2 are left when empty, and slot 2 also when a loaded slot 1 weapon is carried.
    // Slot 3 looks for something better on each call, so it announces only a real change.
    if ((slot == 1 || slot == 2) && held_empty(bot)) select_best(bot, false);
    else if (slot == 2 && first_of_slot(bot, 1, true) != 0) select_best(bot, false);
    else if (slot == 3) select_best(bot, true);
    else if (slot == 5) select_best(bot, false);
    // Only setting 0 goes on to slot 4 items. The first carried type in the order listed is
    // selected, and it replaces the choice made above.
    if (set_bot_weapons != 0 || first_of_slot(bot, 4, false) == 0) return;
    for (int typ : {51, 72, 73, 86})
        if (bot.getweapon(typ)) {
            select(bot, typ);
            return;
        }
}

}  // namespace

int bot_findpath(Tpl& bot, int tx, int ty) {
    // The old path goes first, so a return of 0 further down leaves the bot without any path.
    bot_path_clear(bot);
    bot.ai_path_free = 0;
    if (!inside(tx, ty)) {
        bot.ai_goal = 5;
        bot_findroamdir(bot);
        return 0;
    }
    const int cx = centre(tx), cy = centre(ty);
    // Within 220 pixels per axis the centre is at most about 311 pixels away. The 61 steps of 5
    // cover 305, which is far enough to be inside the target tile even on the diagonal.
    if (std::abs(bot.x - cx) <= 220 && std::abs(bot.y - cy) <= 220 && straight_line(bot.x, bot.y, tx, ty, 5, 61)) {
        bot.ai_path_free = 1;
        bot.ai_path_freex = cx;
        bot.ai_path_freey = cy;
        return 1;
    }
    // This delay is shared by all bots: after one A* search, every bot needing one gets 0 until
    // the counter is back at zero. Straight walks are not held up.
    if (bot_pfcd != 0) return 0;
    bot_pfcd = 10;
    // An empty result still returns 1 here; bot_followpath notices it when no node is left to
    // take.
    bot.ai_path = pf_findpath(bot.tilex, bot.tiley, tx, ty, 1, 5);
    bot.ai_path_first = 0;
    bot.ai_path_free = 0;
    return 1;
}

void bot_findroamdir(Tpl& bot) {
    const int base = static_cast<int>(bot.rot);
    // Tries eight directions 45 degrees apart, beginning with the present one, and keeps the one
    // that stays walkable longest. Only a higher score replaces the best, so a tie keeps the
    // earlier direction.
    int best_dir = base, best_score = -1, j = 1;
    for (int k = 0; k < 8; ++k) {
        const int dir = base + 45 * k;
        const double ux = bot_sin(dir), uy = -bot_cos(dir);
        j = 1;
        // Samples every 15 pixels up to 300. Afterwards j is the number of the first blocked
        // sample, or 21 when all 20 were free.
        while (j < 21) {
            const int sx = tile_of(bot.x + ux * 15 * j), sy = tile_of(bot.y + uy * 15 * j);
            if (!inside(sx, sy) || !walkable(sx, sy)) break;
            ++j;
        }
        // Going straight on gets a bonus of 5, which keeps the bot from turning for small gains:
        // blocked at sample 12 it scores 17, so another direction must reach 18.
        const int score = k == 0 ? std::min(j + 5, 21) : j;
        if (score > best_score) {
            best_score = score;
            best_dir = dir;
        }
    }
    // While roaming, ai_goal_mode holds a direction in degrees, here varied by up to 15 either
    // way.
    bot.ai_goal_mode = best_dir + Rand(-15, 15);
    bot.ai_goal_timer = j < 10 ? Rand(25, 50) : j < 15 ? Rand(30, 80) : Rand(50, 100);
}

// Returns 1 while the bot is under way and 0 when it has arrived, is blocked or has lost its path,
// so a caller cannot tell these apart from the result alone.
int bot_followpath(Tpl& bot, int walk) {
    if (bot.ai_path_free == 1) {
        const int ftx = tile_of(bot.ai_path_freex), fty = tile_of(bot.ai_path_freey);
        if (bot.tilex == ftx && bot.tiley == fty) return 0;
        // The line is traced again only in frames where t100_over is set, in 31 steps of 10
        // pixels; a wall now in the way ends the straight walk.
        if (t100_over != 0 && !straight_line(bot.x, bot.y, ftx, fty, 10, 31)) {
            bot.ai_path_free = 0;
            return 0;
        }
        return head_for(bot, bot.ai_path_freex, bot.ai_path_freey, walk);
    }
    // Negative coordinates mean that no node is being approached; -100 is written below for this.
    const bool has_next = bot.ai_path_nx >= 0 && bot.ai_path_ny >= 0;
    if (has_next && !near_centre(bot, bot.ai_path_nx, bot.ai_path_ny)) {
        // A blocked step drops only this node. The path itself stays, and the next call picks a
        // node from it again.
        if (head_for(bot, centre(bot.ai_path_nx), centre(bot.ai_path_ny), walk) == 1) return 1;
        bot.ai_path_nx = bot.ai_path_ny = -100;
        return 0;
    }
    if (bot.ai_path_first >= bot.ai_path.size()) {
        bot_path_clear(bot);
        return 0;
    }
    // Look ahead along the path for the farthest node in a walkable line.
    size_t ahead = bot.ai_path.size();
    // Each node must adjoin the one before it, starting from the bot's own tile, so a bot pushed
    // away from its path does not cut across to it.
    int px = bot.tilex, py = bot.tiley;
    const size_t last = std::min(bot.ai_path.size(), bot.ai_path_first + 8);
    for (size_t i = bot.ai_path_first; i < last; ++i) {
        const Tpf& n = bot.ai_path[i];
        if (std::abs(n.x - px) > 1 || std::abs(n.y - py) > 1) break;
        // The width of 10 tests a strip and not just a thin line, so the bot does not catch on
        // corners when it skips nodes.
        if (bot_lineclear(bot.x, bot.y, static_cast<float>(centre(n.x)), static_cast<float>(centre(n.y)), 10) == 0)
            break;
        ahead = i;
        px = n.x;
        py = n.y;
    }
    // `ahead` still equal to the size means that no node qualified. Otherwise, with ai_path_first
    // at 3 and nodes 3 to 5 in clear line, the bot heads for node 5 and continues from 6.
    if (ahead < bot.ai_path.size()) {
        bot.ai_path_nx = bot.ai_path[ahead].x;
        bot.ai_path_ny = bot.ai_path[ahead].y;
        bot.ai_path_first = ahead + 1;
    } else {
        const Tpf& first = bot.ai_path[bot.ai_path_first];
        // An adjacent node that cannot be reached means the way is blocked, so the path is
        // dropped. If the node is merely too far off, the bot first closes in on the centre of the
        // node it last approached.
        const bool close = std::abs(first.x - bot.tilex) <= 1 && std::abs(first.y - bot.tiley) <= 1;
        if (close || !has_next) {
            bot_path_clear(bot);
            return 0;
        }
    }
    if (head_for(bot, centre(bot.ai_path_nx), centre(bot.ai_path_ny), walk) == 1) return 1;
    bot.ai_path_nx = bot.ai_path_ny = -100;
    return 0;
}

int bot_move(Tpl& bot, int walk, float angle) {
    // An infinite or NaN angle would give a target that cannot be converted to a tile.
    if (!std::isfinite(angle)) return 0;
    double speed = 2;
    if (bot.weapon && weapon_valid(bot.weapon->typ)) speed += weapon_speed[bot.weapon->typ];
    if (bot.flag != 0) speed -= 0.5;
    speed += bot.speedmod / 10.0;
    // Negative speeds become 0, so penalties cannot drive the bot backwards. With a weapon speed
    // of 0, no flag and a speedmod of 5, the step is (2 + 0.5) * 1.2 = 3 pixels at fpsfac 1, or
    // 1.5 when walking.
    speed = speed < 0 ? 0 : speed * 1.2;
    speed *= fpsfac;
    if (walk == 1) speed /= 2;
    const double tx = bot.x + bot_sin(angle) * speed, ty = bot.y - bot_cos(angle) * speed;
    const int ttx = tile_of(tx), tty = tile_of(ty);
    if (!inside(ttx, tty) || !walkable(ttx, tty)) return 0;
    // The tile rules or a hook may remove the bot; its record stays alive
    // until this step is over.
    const int id = bot.id;
    auto self = Tpl::get(id);
    const float ox = bot.x, oy = bot.y;
    if (set_sv_physics[1] == 0) {
        bot.move(static_cast<float>(tx), static_cast<float>(ty), walk == 1 ? 0 : 1, 1);
    } else {
        physics_push_player(id, static_cast<float>(tx - ox), static_cast<float>(ty - oy));
    }
    // Success means that the position really changed. A step without effect returns 0, which makes
    // bot_followpath give up its node.
    if (Tpl::get(id) != self || (bot.x == ox && bot.y == oy)) return 0;
    bot.net_moved = walk == 1 ? 2 : 1;
    // The hook's flag is 1 for walking, the reverse of the one passed to bot.move above.
    player_move_hook(bot, walk == 1 ? 1 : 0);
    return 1;
}

int bot_lineclear(float x0, float y0, float x1, float y1, float w) {
    const double dx = x1 - x0, dy = y1 - y0;
    const double h = std::sqrt(dx * dx + dy * dy);
    // Points less than a pixel apart are clear; a NaN distance fails both comparisons and gives 0.
    if (!(h >= 1)) return h < 1 ? 1 : 0;
    const double ux = dx / h, uy = dy / h;
    const double nx = -uy * w, ny = ux * w;
    // Samples lie 12 pixels apart with the last one on the end point: 100 pixels need 9, at 12, 24
    // and so on to 96, then 100.
    const int samples = static_cast<int>(std::ceil(h / 12));
    auto point_ok = [](double px, double py) {
        const int ix = static_cast<int>(px), iy = static_cast<int>(py);
        // Integer division cuts towards zero, so -31 to -1 would still give tile 0; anything lower
        // is refused here.
        if (ix < -31 || iy < -31) return false;
        const int tx = ix / 32, ty = iy / 32;
        if (tx > map_xsize || ty > map_ysize || !walkable(tx, ty)) return false;
        return Tdoc::checkwallcollision(ix, iy) == 0;
    };
    for (int i = 1; i <= samples; ++i) {
        const double t = i == samples ? h : 12.0 * i;
        const double sx = x0 + ux * t, sy = y0 + uy * t;
        // Tests the middle and both edges of the strip, w pixels to either side.
        if (!point_ok(sx, sy) || !point_ok(sx + nx, sy + ny) || !point_ok(sx - nx, sy - ny)) return 0;
    }
    return 1;
}

int bot_freeline(const Tpl& bot, float x, float y, int steps, float len) {
    const double dx = static_cast<double>(x) - bot.x, dy = static_cast<double>(y) - bot.y;
    const double d = std::sqrt(dx * dx + dy * dy);
    if (!std::isfinite(d)) return 0;
    const double ux = d > 0 ? dx / d * len : 0, uy = d > 0 ? dy / d * len : 0;
    double cx = bot.x, cy = bot.y;
    for (int i = 0; i <= steps; ++i) {
        cx += ux;
        cy += uy;
        if (set_debugai == 1) Tp::Create(7, static_cast<float>(cx), static_cast<float>(cy), 0);
        // Tested before walls and bodies, so an obstacle right beside the goal does not hide it.
        // With a len of 5 the line ends within 10 pixels per axis.
        if (std::abs(cx - x) <= 2 * len && std::abs(cy - y) <= 2 * len) return 1;
        if (blocked(tile_of(cx), tile_of(cy))) return 0;
        if (body_blocks(bot, cx, cy)) return 0;
    }
    return 0;
}

void bot_findtarget(Tpl& bot) {
    // A target from an earlier scan that is out of sight now (or gone) is no
    // target any more.
    bot.ai_target = 0;
    const bool teams = team_mode();
    const size_t skill = static_cast<size_t>(bot_skill_index());
    int best = 100000;
    for (const auto& p : Tpl::list) {
        if (p->id == bot.id || p->health <= 0) continue;
        // Without teams everybody from team 1 up is an enemy; with teams only the other side is.
        // Team 0 is never a target.
        const bool enemy = !teams ? p->team >= 1 : bot.team >= 2 ? p->team == 1 : p->team >= 2;
        if (!enemy) continue;
        const double dx = p->x - bot.x, dy = p->y - bot.y;
        if (!(std::abs(dx) < bot_percr_x[skill] && std::abs(dy) < bot_percr_y[skill])) continue;
        const int dist = static_cast<int>(std::sqrt(dx * dx + dy * dy));
        // Comes before the sight test, so the costly line is traced only for players nearer than
        // the best so far.
        if (dist >= best) continue;
        // Walls and bodies hide an enemy only while the fog of war setting is on; otherwise being
        // in range is enough.
        if (set_sv_fow[1] > 0 && bot_freeline(bot, p->x, p->y, 1000, 5) == 0) continue;
        best = dist;
        bot.ai_target = p->id;
    }
}

void bot_attack(Tpl& bot) {
    // A negative elapsed time means that the timer was set ahead and the next shot is not due yet.
    if ((bot.firetimer && bot.firetimer->elapsed() < 0) || bot.reload != 0) return;
    const int id = bot.id;
    auto self = Tpl::get(id);
    choose_weapon(bot);
    // Selecting a weapon may lead to the bot's removal; `self` keeps the record valid for this
    // comparison, and the attack is dropped.
    if (Tpl::get(id) != self) return;
    // Slot 3 weapons and empty hands skip the magazine and recoil steps and go straight to the
    // plain attack.
    if (bot.weapon && held_slot(bot) != 3) {
        if (bot.weapon->ammoin < 1) {
            game_reload(id, 1, 1);
            return;
        }
        if (set_sv_recoil[1] != 0) {
            game_attack_recoil(id, 1, 0);
            return;
        }
    }
    game_attack(id, 1);
}

}  // namespace zk
