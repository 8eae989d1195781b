// The server's checks of the positions clients report: whether a report is
// plausible at all (reachable within a few tiles, not into a wall), how far
// it may move the player in the time since his last one, and the watch for
// speed cheats with its reaction.
#include <cmath>
#include <memory>

#include "console/con.h"
#include "console/settings.h"
#include "core/frameclock.h"
#include "core/helpers.h"
#include "core/netaddr.h"
#include "core/state.h"
#include "game/above.h"
#include "game/game.h"
#include "game/modes.h"
#include "game/move.h"
#include "game/player.h"
#include "game/send.h"
#include "objects/item.h"
#include "objects/weapons.h"
#include "world/mapreset.h"
#include "world/tiles.h"

namespace zk {

namespace {

// Corrections reach a client at most this often.
constexpr int kCorrectionMs = 2000;
// Reports closer together than this are one report.
constexpr int kSameReportMs = 18;
// A long jump must follow a tile path of at most this many steps.
constexpr int kLongJumpSteps = 5;

bool check_alive(const Tpl& p) { return p.health > 0; }
bool present(int id, const std::shared_ptr<Tpl>& p) { return Tpl::get(id) == p; }

// A correction may go out: the player has a connection and none went out
// within the last 2000 ms (then the stamp is taken).
bool correction_due(Tpl& p) {
    if (!p.con || p.net_tracelr->elapsed() <= kCorrectionMs) return false;
    p.net_tracelr->reset(0);
    return true;
}

void correct(Tpl& p, int msg) {
    send_to(p, [&](Tudp_p& m) { write_pos(m, msg, p.id, p.x, p.y); }, 0, 0, false);
}

// The base distance of one 20 ms frame at weapon speed s.
float frame_speed(const Tpl& p, float s) { return (s + 2.0f + static_cast<float>(p.speedmod) / 10.0f) * 1.2f; }

float held_speed(const Tpl& p) {
    if (p.weapon && weapon_valid(p.weapon->typ) && weapon_speed.valid(p.weapon->typ)) return weapon_speed[p.weapon->typ];
    return weapon_topspeed;
}

// The largest distance a report may move the player with tracing on.
float trace_limit(const Tpl& p, int n) {
    const float nf = static_cast<float>(n);
    switch (set_sv_trace) {
        case 1: return frame_speed(p, weapon_topspeed) * nf + 2.0f;
        case 2: return frame_speed(p, weapon_topspeed) * nf + 1.5f;
        case 3: return frame_speed(p, weapon_topspeed) * nf + 1.0f;
        case 4: return frame_speed(p, held_speed(p)) * nf + 0.5f;
        case 5: return frame_speed(p, held_speed(p)) * nf + 0.25f;
        default: return frame_speed(p, held_speed(p)) * nf;
    }
}

float ping_factor(int ping) {
    if (ping <= 100) return 1.1f;
    if (ping <= 200) return 1.2f;
    if (ping <= 500) return 1.3f;
    return 1.5f;
}

String identification(const Tpl& p) {
    return p.name + u" (ID: " + str(int32_t(p.id)) + u" KORB: " + str(int64_t(p.korbid)) + u" ADDRESS: " +
           ip_to_dotted(p.ip) + u")";
}

// A window overflow counts up; a good window counts down. True when the
// count is beyond what the player's ping excuses.
bool overflow(int& count, bool over, int ping) {
    if (!over) {
        if (count > 0) --count;
        return false;
    }
    ++count;
    return (count > 4 && ping < 200) || (count > 9 && ping < 250);
}

// Applies a report as it is (walls stop it) unless the physics world moves
// the players.
void apply(Tpl& p, float x, float y, int running, int collide) {
    if (set_sv_physics[1] == 0) p.move(x, y, running, collide);
}

void mark_moved(Tpl& p, int running) { p.net_moved = running == 1 ? 1 : 2; }

// The per-second windows of packet and distance flow. False when the report
// ends here (dropped, or the player was acted on).
bool flow_windows(const std::shared_ptr<Tpl>& p, float d) {
    ++p->as_pps;
    p->as_dps += d;
    if (p->as_timer->elapsed() < 1000) return true;
    p->as_timer->reset(0);
    if (fpslag[0] <= 199 && fpslag[1] <= 199) {
        if (overflow(p->as_packetoverflow, p->as_pps > 64, p->ping)) {
            con(u"\u00A9255000000MP_ANTISPEEDER: Speedhack suspicion (packet flow) @ " + identification(*p));
            p->as_packetoverflow = 0;
            return false;
        }
        const float limit = (weapon_topspeed + 2.0f + static_cast<float>(p->speedmod) / 10.0f) * 1.2f * 55.0f;
        if (overflow(p->as_speedoverflow, p->as_dps > limit, p->ping)) {
            con(u"\u00A9255000000MP_ANTISPEEDER: Speedhack detected (dist) @ " + identification(*p));
            game_svcheck_antispeederaction(p->id);
            return false;
        }
    }
    p->as_pps = 0;
    p->as_dps = 0;
    return true;
}

// The distance of single reports against the time they cover. False when
// the player was acted on.
bool single_report(const std::shared_ptr<Tpl>& p, float d, int n) {
    const float allowed = frame_speed(*p, weapon_topspeed) * static_cast<float>(n) * ping_factor(p->ping) + 1.5f;
    if (d <= allowed) {
        if (p->as_toofast > 0) --p->as_toofast;
        if (p->as_toofastframes > 0) --p->as_toofastframes;
        return true;
    }
    p->as_toofast += static_cast<int>(std::ceil(d - allowed) + 1);
    ++p->as_toofastframes;
    if (p->as_toofast > 30 && p->as_toofastframes > 50) {
        con(u"\u00A9255000000MP_ANTISPEEDER: Speedhack detected (speed)! " + identification(*p));
        game_svcheck_antispeederaction(p->id);
        return false;
    }
    return true;
}

// Moves the player at most L towards the report; a longer report moves him
// L along its direction, and his client is corrected.
void traced_move(Tpl& p, float x, float y, int running, float limit) {
    const float dx = x - p.x, dy = y - p.y;
    if (std::sqrt(dx * dx + dy * dy) <= limit) {
        apply(p, x, y, running, 0);
        mark_moved(p, running);
        return;
    }
    const float a = std::atan2(dx, -dy);
    const float tx = static_cast<float>(static_cast<int>(p.x + limit * std::sin(a)));
    const float ty = static_cast<float>(static_cast<int>(p.y - limit * std::cos(a)));
    const int id = p.id;
    auto self = Tpl::get(id);
    p.move(tx, ty, running, 1);
    if (Tpl::get(id) != self) return;
    mark_moved(p, running);
    if (!correction_due(p)) return;
    if (set_debug != 0) con(u"MP_TRACE: " + p.name + u" is too fast - reset position!");
    correct(p, running == 1 ? 10 : 11);
}

}  // namespace

int game_svchk_playermovement(int player, int x, int y) {
    auto p = Tpl::get(player);
    if (!p || p->team == 0 || !check_alive(*p) || game_phase == 0) return 0;
    const int tx = x / 32, ty = y / 32;

    if (std::abs(p->x - static_cast<float>(x)) > 31 || std::abs(p->y - static_cast<float>(y)) > 31) {
        auto path = pf_short(p->tilex, p->tiley, tx, ty, kLongJumpSteps);
        if (!path || path->empty()) {
            if (correction_due(*p)) correct(*p, 11);
            return 0;
        }
        // Every crossed tile applies its rules, as if he had walked there.
        const int from_x = p->tilex, from_y = p->tiley;
        for (const Tpf& node : *path) {
            if ((node.x == from_x && node.y == from_y) || (node.x == tx && node.y == ty)) continue;
            if (!check_alive(*p)) return 0;
            const int ox = static_cast<int>(p->x), oy = static_cast<int>(p->y);
            const float cx = static_cast<float>(node.x * 32 + 16), cy = static_cast<float>(node.y * 32 + 16);
            p->x = cx;
            p->y = cy;
            p->tilepos(1);
            if (!present(player, p) || !check_alive(*p) || p->x != cx || p->y != cy) return 0;
            p->x = static_cast<float>(ox);
            p->y = static_cast<float>(oy);
            p->tilex = ox / 32;
            p->tiley = oy / 32;
        }
    }

    // Off the map the report is dropped; into a wall his client is put back
    // where he is.
    if (x < -31 || y < -31 || tx > map_xsize || ty > map_ysize) return 0;
    if (map_mode.valid(tx, ty) && map_mode(tx, ty) >= 1 && map_mode(tx, ty) <= 9) {
        if (correction_due(*p)) correct(*p, 11);
        return 0;
    }
    return 1;
}

void game_svchk_moveplayer(int player, float x, float y, int running) {
    auto p = Tpl::get(player);
    if (!p || p->team == 0 || !check_alive(*p)) return;
    // Applies the report as it is, walls stopping it.
    auto direct = [&] {
        apply(*p, x, y, running, 1);
        if (!present(player, p)) return false;
        mark_moved(*p, running);
        p->net_trace->reset(0);
        return true;
    };

    if (set_sv_antispeeder == 0 && set_sv_trace == 0) {
        if (!direct()) return;
    } else {
        const float d = dist(p->x, p->y, x, y);
        if (set_sv_antispeeder != 0 && !flow_windows(p, d)) return;
        if (!present(player, p)) return;
        const int e = p->net_trace->elapsed();
        if (e <= kSameReportMs) {
            if (set_sv_trace == 0 && !direct()) return;
        } else {
            p->net_trace->reset(0);
            const int n = static_cast<int>(std::ceil(static_cast<double>(e) / 20.0));
            if (set_sv_antispeeder != 0 && !single_report(p, d, n)) return;
            if (set_sv_trace == 0) {
                if (!direct()) return;
            } else {
                float limit = trace_limit(*p, n);
                if (running == 0) limit /= 1.5f;
                traced_move(*p, x, y, running, limit);
            }
        }
    }
    if (!present(player, p)) return;
    player_move_hook(*p, running == 0 ? 1 : 0);
}

void game_svcheck_antispeederaction(int player) {
    auto p = Tpl::get(player);
    if (!p) return;
    switch (set_sv_antispeeder) {
        case 1:
            ban_briefly(p->ip, p->korbid);
            [[fallthrough]];
        case 2: game_leave(player, 15, 1, String()); break;
        case 3: game_kill(player, 0, 0, 0, 0, 0, 0); break;
        case 4: game_damage(player, 0, 10, 0, -1, 0, 0); break;
        case 5: game_damage(player, 0, 25, 0, -1, 0, 0); break;
        case 6: game_damage(player, 0, 50, 0, -1, 0, 0); break;
        default: break;
    }
}

}  // namespace zk
