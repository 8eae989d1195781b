// Buildings at work: turrets, dispensers, supplies and laser mines, and the
// shot that turrets and characters fire.
#include "objects/buildings.h"

#include <cmath>
#include <vector>

#include "console/settings.h"
#include "core/events.h"
#include "core/frameclock.h"
#include "core/random.h"
#include "core/state.h"
#include "objects/above.h"
#include "objects/dynobject.h"
#include "objects/item.h"
#include "objects/shoot.h"
#include "objects/weapons.h"
#include "world/match.h"
#include "world/player.h"
#include "world/tiles.h"

namespace zk {

namespace {

constexpr double kRad = 3.14159265358979323846 / 180.0;

double deg_of(double dx, double dy) { return std::atan2(dx, dy) / kRad; }

bool mode_has_teams() { return gmode_flag(gmode_teams, gmode_current()) == 1; }

// Whether a building of `side` works for (or against) a player of `team` in
// a team mode: side 0 everybody, 1 team 1, 2 teams 2 and up.
bool serves(int side, int team) { return side == 0 || (side == 1 ? team == 1 : team >= 2); }

// Where a dispenser or supply puts an item: the eight tiles around it.
constexpr int kDropNeighbours[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};

// Ground items of that type (-1 any) within one tile of the building.
int items_near(const Tdo& o, int typ) {
    const float bx = o.x / 32, by = o.y / 32;
    int n = 0;
    for (const auto& it : Titem::list)
        if (it->player == 0 && (typ == -1 || it->typ == typ) && std::fabs(bx - static_cast<float>(it->x)) <= 1 &&
            std::fabs(by - static_cast<float>(it->y)) <= 1)
            ++n;
    return n;
}

// The item on a random free floor tile beside the building; nothing when
// every neighbour is a wall or outside the map.
void drop_beside(const Tdo& o, int typ) {
    std::vector<int> left{0, 1, 2, 3, 4, 5, 6, 7};
    const int tx = o.tilex(), ty = o.tiley();
    while (!left.empty()) {
        const auto k = static_cast<size_t>(Rand(0, static_cast<int32_t>(left.size()) - 1));
        const int* d = kDropNeighbours[left[k]];
        left.erase(left.begin() + static_cast<std::ptrdiff_t>(k));
        if (tile_walkable(tx + d[0], ty + d[1])) {
            game_spawnitem(typ, tx + d[0], ty + d[1], -1, 0, -1, -1);
            return;
        }
    }
}

// A laser mine's beam code from its rotation: 0 down, 1 left, 2 up,
// 3 right, -1 none.
int beam_code(float rot) {
    if (!std::isfinite(rot) || std::fabs(rot) > 1e6f) return -1;
    switch (static_cast<int>(rot)) {
        case 0: case 360: return 0;
        case 1: case 90: return 1;
        case 2: case 180: case -180: return 2;
        case 3: case 270: case -90: return 3;
        default: return -1;
    }
}

void beam_step(const Tdo& o, int& dx, int& dy) {
    static constexpr int steps[4][2] = {{0, 32}, {-32, 0}, {0, -32}, {32, 0}};
    const int code = beam_code(o.rot);
    dx = code < 0 ? 0 : steps[code][0];
    dy = code < 0 ? 0 : steps[code][1];
}

// The turret's target by the built-in search: the nearest living enemy in
// range with a free line from the barrel's reach; the first of equals wins.
int turret_search(const Tdo& o, float cx, float cy) {
    const bool teams = mode_has_teams();
    int best = 0;
    int64_t bestdist = 0;
    for (const auto& p : Tpl::list) {
        if (p->id == o.player || p->team < 1 || p->health < 1) continue;
        if (teams && (o.team == 1 ? p->team < 2 : o.team >= 2 && p->team != 1)) continue;
        if (!(std::fabs(cx - p->x) < 440 && std::fabs(cy - p->y) < 255)) continue;
        const double a = deg_of(p->x - cx, cy - p->y) * kRad;
        if (game_freeline(0, static_cast<float>(cx + 32 * std::sin(a)), static_cast<float>(cy - 32 * std::cos(a)), p->x,
                          p->y, 2) != 1)
            continue;
        const double dx = cx - p->x, dy = cy - p->y;
        const auto d = static_cast<int64_t>(std::sqrt(dx * dx + dy * dy));
        if (best == 0 || d < bestdist) {
            best = p->id;
            bestdist = d;
        }
    }
    return best;
}

// One volley: one shot per barrel, the owner's by id at each shot, since a
// shot's hooks may remove him or the turret.
void turret_volley(Tdo& o, float cx, float cy) {
    struct Barrel {
        float offset, side;
    };
    static const std::vector<Barrel> single{{0, 0}}, dual{{6, 90}, {6, -90}}, triple{{8, 90}, {0, 0}, {8, -90}};
    const auto& barrels = o.typ == 11 ? dual : o.typ == 12 ? triple : single;
    for (const auto& b : barrels) {
        if (!o.alive()) return;
        const double a = (o.rot + b.side) * kRad;
        auto owner = o.player > 0 ? Tpl::get(o.player) : nullptr;
        o.shoot(owner.get(), static_cast<float>(cx + b.offset * std::sin(a)), static_cast<float>(cy - b.offset * std::cos(a)),
                253, -1, 0);
    }
}

}  // namespace

bool tile_inside(int tx, int ty) { return map_in_bounds(tx, ty) == 1 && map_mode.valid(tx, ty); }

static int tile_class(int tx, int ty) {
    if (!tile_inside(tx, ty)) return -2;
    const int m = map_mode(tx, ty);
    return map_tls_wlkbl.valid(m) ? map_tls_wlkbl[m] : -2;
}

bool tile_walkable(int tx, int ty) { return tile_class(tx, ty) == 1; }
bool tile_wall(int tx, int ty) { return tile_class(tx, ty) == 0; }

void Tdo::shoot(Tpl* owner, float sx, float sy, int weapon, int dmg, int mode) {
    Tshoot::c_usecustom = 1;
    Tshoot::c_dist = 400;
    Tshoot::c_offset = 15;
    Tshoot::c_disp = 3;
    Tshoot::c_dmg = dmg == -1 ? set_sv_turretdamage : dmg;
    const auto spread = static_cast<float>(Rnd(-3.0, 3.0));
    Tshoot::Shoot(owner, this, sx, sy, rot + spread, mode, dmg, weapon, 0, 0);
}

void dturret_update(Tdo& o) {
    if (!o.t1) o.t1 = Ttimer::set(0);
    if (!o.t2) o.t2 = Ttimer::set(0);
    const float cx = o.x + 16, cy = o.y + 16;
    if (o.countdown != 0) {
        // A burst: turn after the target while he is alive and near, fire
        // the first five of fifteen 100 ms ticks.
        if (auto p = Tpl::get(o.target);
            p && p->team >= 1 && p->health > 0 && std::fabs(cx - p->x) < 445 && std::fabs(cy - p->y) < 260)
            o.rot = static_cast<float>(deg_of(p->x - cx, cy - p->y));
        if (o.t2->elapsed() < 100) return;
        o.t2->reset(0);
        if (o.countdown > 10) {
            turret_volley(o, cx, cy);
            if (!o.alive()) return;
        }
        if (--o.countdown <= 0) {
            o.t1->reset(-1000);  // the next search runs at once
            o.rrot = o.rot;
            o.rotvar = 0;
        }
    }
    if (o.countdown != 0) return;
    if (e_server && o.t1->elapsed() > 999) {
        o.t1->reset(0);
        int target = 0;
        const int r = hook_int(HOOK_TURRETSCAN, o.id, o.team, static_cast<int>(cx), static_cast<int>(cy));
        if (!o.alive()) return;  // the script removed the turret
        if (r > 0) target = Tpl::get(r) ? r : 0;
        else if (r == 0) target = turret_search(o, cx, cy);
        if (target > 0) {
            o.target = target;
            o.countdown = 15;
            o.t2->reset(0);
            do_send_mode_byte(o.id, 0, target);
        }
    }
    // The idle sweep around the direction the last burst ended in.
    o.rot = static_cast<float>(o.rrot + 60 * std::sin(o.rotvar * kRad));
    o.rotvar += fpsfac;
    if (o.rotvar > 360) o.rotvar -= 360;
}

void ddispenser_update(Tdo& o) {
    if (!e_server || sec_over != 1) return;
    const float cx = o.x + 16, cy = o.y + 16;
    const bool teams = mode_has_teams();
    for (const auto& p : Tpl::list) {
        if (p->team < 1 || p->health < 1) continue;
        if (!(std::fabs(cx - p->x) < 48 && std::fabs(cy - p->y) < 48)) continue;
        if (teams && !serves(o.team, p->team)) continue;
        if (set_sv_dispenserhealth > 0 && p->health < p->maxhealth)
            game_playerdata(p->id, 0, p->health + set_sv_dispenserhealth);
        if (set_sv_dispensermoney >= 1 && p->money <= 15999)
            game_playerdata(p->id, 2, std::min(p->money + set_sv_dispensermoney, 16000));
    }
    // Ammunition every five seconds, secondary and primary in turn.
    int typ = 0;
    ++o.countdown;
    if (o.countdown == 5) {
        typ = 62;
    } else if (o.countdown > 9) {
        o.countdown = 0;
        typ = 61;
    } else {
        return;
    }
    if (set_sv_infammo[1] != 0 || items_near(o, typ) > 0) return;
    drop_beside(o, typ);
}

void dsupply_update(Tdo& o) {
    if (!e_server || sec_over != 1) return;
    if (++o.countdown < 7) return;
    o.countdown = 0;
    const String& items = set_sv_supply[1];
    if (o.mode < 1 || static_cast<size_t>(o.mode) > items.size()) return;
    // Any code can stand in the list; only a named item type is handed out.
    const int typ = items[static_cast<size_t>(o.mode - 1)];
    if (!weapon_valid(typ)) return;
    if (items_near(o, -1) > 2) return;
    drop_beside(o, typ);
}

int lasermine_length(const Tdo& o) {
    const float cx = o.x + 16, cy = o.y + 16;
    if (tile_wall(static_cast<int>(cx / 32), static_cast<int>(cy / 32))) return 0;
    int dx = 0, dy = 0;
    beam_step(o, dx, dy);
    for (int k = 1; k <= 5; ++k)
        if (tile_wall(static_cast<int>((cx + static_cast<float>(k * dx)) / 32),
                      static_cast<int>((cy + static_cast<float>(k * dy)) / 32)))
            return k;
    return 6;
}

int Tdo::inlasermine(int tx, int ty) const {
    const int mx = tilex(), my = tiley(), n = target;
    if (n < 0) return 0;
    switch (beam_code(rot)) {
        case 0: return tx == mx && ty >= my && ty < my + n ? 1 : 0;
        case 1: return ty == my && tx > mx - n && tx <= mx ? 1 : 0;
        case 2: return tx == mx && ty > my - n && ty <= my ? 1 : 0;
        case 3: return ty == my && tx >= mx && tx < mx + n ? 1 : 0;
        default: return 0;
    }
}

void dlasermine_update(Tdo& o) {
    if (o.mode <= 0) {
        if (!e_server) return;
        if (o.t1 && o.t1->elapsed() > 0) {
            o.t1 = Ttimer::free(o.t1);
            Tdo::getdata(o.id, 5, nullptr, 1);
            o.target = -1;  // the beam is measured in the next frame
        }
    } else {
        const int length = lasermine_length(o);
        if (!e_server) return;
        if (o.target == -1) {
            o.target = length;
            bool crossed = false;
            for (const auto& p : Tpl::list)
                if (p->health >= 1 && p->team >= 1 && o.inlasermine(p->tilex, p->tiley)) crossed = true;
            for (const auto& box : Tdoc::list)
                if (auto b = box->_do.lock(); b && o.inlasermine(b->tilex(), b->tiley())) crossed = true;
            if (crossed) {
                Tdo::kill(o.id, 0);
                return;
            }
        } else if (length != o.target) {
            // A wall was built into the beam or taken out of it.
            Tdo::kill(o.id, 0);
            return;
        }
    }
    // The mine hangs on the wall behind it and goes off when that goes.
    int dx = 0, dy = 0;
    beam_step(o, dx, dy);
    const float cx = o.x + 16, cy = o.y + 16;
    if (!tile_wall(static_cast<int>((cx - static_cast<float>(dx)) / 32), static_cast<int>((cy - static_cast<float>(dy)) / 32)))
        Tdo::kill(o.id, 0);
}

}  // namespace zk
