// Character steps: turning and walking, the tile effects of a step onto
// wire, gates and mines, the choice of a player, the next goal tile and the
// attacks of the five kinds.
#include "objects/npc.h"

#include <cmath>
#include <vector>

#include "core/state.h"
#include "objects/above.h"
#include "objects/buildings.h"
#include "objects/dynobject.h"
#include "world/player.h"
#include "world/tiles.h"

namespace zk {

namespace {

constexpr double kNpcRad = 3.14159265358979323846 / 180.0;

struct Kind {
    float speed;  // units per step
    float turn;   // degrees per step
    int idle;     // idle steps before a decision
    int damage;   // of a strike or shot (a vortigaunt's strike)
    int pause;    // the decision counter after an attack
};
// Kinds 1..5: zombie, headcrab, snark, vortigaunt, soldier.
constexpr Kind kKinds[6] = {{0, 0, 0, 0, 0},  {1, 5, 11, 10, -50}, {6, 4, 11, 2, -20},
                            {7, 20, 11, 1, -15}, {2.5f, 5, 11, 15, -50}, {3, 7, 8, 5, 0}};
constexpr int kVortigaunt = 4, kSoldier = 5;
// Damage causes passed on: strikes and beams, soldiers' shots.
constexpr int kCauseStrike = 249, kCauseShot = 248;
// The charge of a vortigaunt lasts this many idle steps; its count wraps at
// kChargeWrap.
constexpr int kChargeSteps = 40, kChargeWrap = 90;

bool valid_kind(int k) { return k >= 1 && k <= 5; }

float angle_to(float fx, float fy, float tx, float ty) {
    return static_cast<float>(std::atan2(static_cast<double>(tx) - fx, static_cast<double>(fy) - ty) / kNpcRad);
}

int npc_tile_of(float v) { return static_cast<int>(v / 32); }

// What the objects on the tile a character steps onto do to it. A
// character destroyed by one of them stops there.
void step_onto(Tdo& npc, int tx, int ty) {
    DoIndex::sync();
    const auto* here = DoIndex::on_tile(tx, ty);
    if (!here) return;
    const std::vector<TdoRef> objects = *here;  // kills change the index
    for (const auto& o : objects) {
        if (!o->alive()) continue;
        switch (o->typ) {
            case 2:
                npc.damage(20, 0, 0);
                o->damage(60, 0, 0);
                Tdo::getdata(o->id, 5, nullptr, 0);
                break;
            case 6:
                npc.damage(20, 0, 0);
                o->damage(100, 0, 0);
                break;
            case 20: Tdo::kill(o->id, 0); break;
            case 21:
                if (o->mode == 1 && o->inlasermine(tx, ty)) Tdo::kill(o->id, 0);
                break;
            default: break;
        }
        if (!npc.alive()) return;
    }
}

// Walk to where the last attacked player was, forgetting the point once
// within 16 units of it.
void walk_to_last_known(Tdo& npc) {
    if (npc.m_lk_x == 0 || npc.m_lk_y == 0) return;
    if (std::fabs(npc.x - static_cast<float>(npc.m_lk_x)) > 16 || std::fabs(npc.y - static_cast<float>(npc.m_lk_y)) > 16)
        npc_straightmove(npc, npc.m_lk_x, npc.m_lk_y);
    else
        npc.m_lk_x = npc.m_lk_y = 0;
}

void decide(Tdo& npc, int k) {
    const auto p = npc_findplayer(npc);
    if (!p) {
        if (k == kVortigaunt || k == kSoldier) walk_to_last_known(npc);
        return;
    }
    // Held by value: the attack's hooks may remove the player.
    const int pid = p->id;
    const float px = p->x, py = p->y;
    const bool close = std::fabs(px - npc.x) < 32 && std::fabs(py - npc.y) < 32;
    if (k == kSoldier) {
        npc_attack(npc, pid, 0);
        npc.target = pid;
        npc.countdown = 0;
    } else if (k == kVortigaunt) {
        if (close) {
            npc_attack(npc, pid, 0);
        } else {
            npc_attack(npc, pid, 1);
            npc.target = pid;
        }
        npc.countdown = kKinds[k].pause;
    } else {
        if (close) {
            npc_attack(npc, pid, 0);
            npc.countdown = kKinds[k].pause;
        } else {
            npc_straightmove(npc, static_cast<int>(px), static_cast<int>(py));
        }
        return;
    }
    npc.m_lk_x = static_cast<int>(px);
    npc.m_lk_y = static_cast<int>(py);
}

}  // namespace

void npc_update(Tdo& npc) {
    const int k = npc.player;
    if (!valid_kind(k)) return;
    const Kind& kind = kKinds[k];
    if (npc_move(npc, kind.speed, kind.turn) == 1) {
        npc.countdown = k == kSoldier ? 0 : 10;
        return;
    }
    if (k == kVortigaunt && npc.upgrade > 0) {
        // Charging: standing still, the beam leaves on the 40th step.
        npc.countdown = 0;
        const int before = npc.upgrade++;
        if (before == kChargeSteps - 1 && e_server) npc_attack(npc, npc.target, 2);
        if (npc.upgrade >= kChargeWrap) npc.upgrade = 0;
        return;
    }
    if (!e_server) return;
    if (++npc.countdown < kind.idle) return;
    npc.countdown = 0;
    decide(npc, k);
}

int npc_move(Tdo& npc, float speed, float turn) {
    const float c = npc.m_rot - npc.rot;
    if (std::fabs(c) > 3) {
        float d = std::fmod(c, 360.0f);
        if (d < -180) d += 360;
        else if (d > 180) d -= 360;
        if (turn >= std::fabs(d)) npc.rot = npc.m_rot;
        else npc.rot += d < -turn ? -turn : d > turn ? turn : d;
        return 1;
    }
    if (std::fabs(npc.m_x - npc.x) > 3 || std::fabs(npc.m_y - npc.y) > 3) {
        const int otx = npc_tile_of(npc.x), oty = npc_tile_of(npc.y);
        const double a = angle_to(npc.x, npc.y, npc.m_x, npc.m_y) * kNpcRad;
        npc.x = static_cast<float>(npc.x + speed * std::sin(a));
        npc.y = static_cast<float>(npc.y - speed * std::cos(a));
        if (std::fabs(npc.x - npc.m_x) < speed && std::fabs(npc.y - npc.m_y) < speed) {
            npc.x = npc.m_x;
            npc.y = npc.m_y;
        }
        const int tx = npc_tile_of(npc.x), ty = npc_tile_of(npc.y);
        if (tx != otx || ty != oty) step_onto(npc, tx, ty);
        return 1;
    }
    return 0;
}

std::shared_ptr<Tpl> npc_findplayer(const Tdo& npc) {
    std::shared_ptr<Tpl> best;
    double bestdist = 100000;
    for (const auto& p : Tpl::list) {
        if (p->health < 1 || p->team < 1) continue;
        const double dx = p->x - npc.x, dy = p->y - npc.y;
        if (!(std::fabs(dx) < 405 && std::fabs(dy) < 220)) continue;
        const double d = std::sqrt(dx * dx + dy * dy);
        if (d > bestdist) continue;
        if (game_freeline(0, npc.x, npc.y, p->x, p->y, 5) != 1) continue;
        best = p;
        bestdist = d;
    }
    return best;
}

void npc_straightmove(Tdo& npc, int tx, int ty) {
    if (!e_server) return;
    if (tx < -31 || ty < -31 || tx / 32 > map_xsize || ty / 32 > map_ysize) return;
    const float a = angle_to(npc.x, npc.y, static_cast<float>(tx), static_cast<float>(ty));
    const double ar = a * kNpcRad;
    const double fx = npc.x + 45 * std::sin(ar), fy = npc.y - 45 * std::cos(ar);
    if (!std::isfinite(fx) || !std::isfinite(fy) || fx <= -32 || fy <= -32 || fx > 2e9 || fy > 2e9) return;
    const int px = static_cast<int>(fx), py = static_cast<int>(fy);
    int gx = px / 32, gy = py / 32;
    // The last column and row of the map are never goals.
    if (gx >= map_xsize || gy >= map_ysize || !tile_walkable(gx, gy)) return;
    const int ox = npc_tile_of(npc.x), oy = npc_tile_of(npc.y);
    if (gx != ox && gy != oy) {
        // Diagonally past a corner: step sideways onto the free neighbour.
        const bool h = tile_walkable(gx, oy), v = tile_walkable(ox, gy);
        if (!h && !v) return;
        if (h && !v) gy = oy;
        else if (v && !h) gx = ox;
    }
    npc.m_x = static_cast<float>(gx * 32 + 16);
    npc.m_y = static_cast<float>(gy * 32 + 16);
    npc.m_rot = a;
    do_send_goal(npc.id, npc.m_x, npc.m_y, npc.m_rot);
}

void npc_attack(Tdo& npc, int target, int kind) {
    const int k = npc.player;
    if (!valid_kind(k)) return;
    auto strike = [&](int flash) {
        npc.rotvar = static_cast<float>(flash);
        if (e_server) game_damage(target, 0, kKinds[k].damage, 0, kCauseStrike, 0, npc.id);
    };
    switch (k) {
        case 1: strike(40); break;
        case 2:
        case 3: strike(20); break;
        case kVortigaunt:
            if (kind == 0) {
                strike(40);
            } else if (kind == 1) {
                npc.upgrade = 1;
                npc.m_x = npc.x;
                npc.m_y = npc.y;
            } else if (kind == 2) {
                npc.upgrade = 0;
                npc.shoot(nullptr, npc.x, npc.y, kCauseStrike, 40, 2);
            }
            break;
        case kSoldier: npc.shoot(nullptr, npc.x, npc.y, kCauseShot, kKinds[k].damage, 0); break;
        default: break;
    }
    // The shot has left along the old facing; turn towards the target now.
    if (auto p = Tpl::get(target)) npc.m_rot = angle_to(npc.x, npc.y, p->x, p->y);
    if (e_server && npc.alive()) do_send_attack(npc.id, target, kind);
}

}  // namespace zk
