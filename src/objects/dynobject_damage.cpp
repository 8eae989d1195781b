// Damage and repair, upgrades, destruction with kill money, and the objects
// of a player who leaves or changes team.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "console/settings.h"
#include "core/events.h"
#include "core/state.h"
#include "objects/above.h"
#include "objects/dynobject.h"
#include "objects/weapons.h"
#include "world/entity.h"
#include "world/particles.h"
#include "world/player.h"
#include "world/tiles.h"
#include "world/trigger.h"

namespace zk {

namespace {

int clamp_int(int64_t v) {
    return static_cast<int>(
        std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// A player of team 1 and an object of team 1, or a player of team 2 or more
// and an object of team 2.
bool same_side(int player_team, int object_team) {
    return (player_team == 1 && object_team == 1) || (player_team >= 2 && object_team == 2);
}

int column(const Array<int>& a, int typ) { return a.valid(typ) ? a[typ] : 0; }

void pay_kill_money(const Tdo& o, int killer) {
    const int k = column(do_killmoney, o.typ);
    if (killer <= 0 || k <= 0) return;
    auto p = Tpl::get(killer);
    if (!p) return;
    const bool paid = set_sv_killbuildingmoney == 1;
    if (set_sv_killteambuildings == 2 && o.team != 0) {
        if (o.player == p->id) return;  // his own objects pay nothing
        if (same_side(p->team, o.team)) {
            // Destroying the own side's buildings costs twice their worth.
            game_playerdata(p->id, 2, clamp_int(static_cast<int64_t>(p->money) - 2 * static_cast<int64_t>(k)));
            if (++p->teambuildingkills == 5) game_message(0, 30, u"10", 1, p->id);
            return;
        }
    }
    if (paid) game_playerdata(p->id, 2, clamp_int(static_cast<int64_t>(p->money) + k));
}

// Removes the object from the world (not from the clients) and plays its
// end: tile modes, the blast of mines and snarks.
void remove_and_blast(const TdoRef& o) {
    const int x = static_cast<int>(o->x), y = static_cast<int>(o->y);
    const int owner = o->player, typ = o->typ, cls = o->cls();
    Tdo::free_record(*o);
    if (cls == DO_BUILDING) {
        Tp::freeonwall(x / 32, y / 32);
        map_update(1, 1, 1, x / 32 - 1, y / 32 - 1, x / 32 + 1, y / 32 + 1);
    }
    const float cx = static_cast<float>(x + 16), cy = static_cast<float>(y + 16);
    switch (typ) {
        case 7: case 8: case 9: case 11: case 12: case 13: case 14: case 15: Tp::explosion(cx, cy, 32, 5.0f); break;
        case 20:
        case 21: {
            const int w = typ == 20 ? 77 : 87;
            const int range = column(weapon_range, w);
            Tp::explosion(cx, cy, range, 5.0f);
            game_explosion(x + 16, y + 16, owner, w, 0, 0, range, column(weapon_damage, w));
            break;
        }
        case 30:
            // A snark bursts and hurts what stands around it.
            if (owner == 3 && e_server) game_explosion(x, y, 0, 249, 0, 0, 75, 30);
            break;
        default: break;
    }
}

}  // namespace

int Tdo::damage(int dmg, int by, int force) {
    if (!e_server) return 0;
    if (hook_int(HOOK_OBJECTDAMAGE, id, dmg, by) == 1) return 0;
    if (!alive()) return 0;  // a script removed it meanwhile
    if (!force && (typ == 40 || typ == 22 || typ == 23)) return 0;

    bool refused = false;
    if (by != 0 && dmg >= 1 && cls() == DO_BUILDING) {
        auto p = Tpl::get(by);
        if (p && same_side(p->team, team) && p->id != player)
            refused = set_sv_killteambuildings == 0 ||
                      (set_sv_killteambuildings == 2 && p->teambuildingkills >= 5);
    }
    if (!refused) {
        const int full = column(do_health, typ);
        const int64_t h = static_cast<int64_t>(health) - dmg;
        // Progress towards the next type (an NPC's charge) is lost whenever
        // the health is then anything but the type's full health.
        if (h != full) upgrade = 0;
        if (h <= 0) {
            health = 0;
            kill(id, by);
            return 1;
        }
        health = clamp_int(cls() == DO_NPC ? h : std::min<int64_t>(h, full));
    }
    do_send_health(*this);
    return 1;
}

int Tdo::doupgrade(int by, int amount) {
    const int need = column(do_upgrade, typ);
    const int sum = clamp_int(static_cast<int64_t>(upgrade) + amount);
    if (hook_int(HOOK_OBJECTUPGRADE, id, by, sum, need) == 1) return 0;
    if (!alive() || need <= 0) return 0;
    if (upgrade < need) {
        upgrade = sum;
        if (e_server) do_send_health(*this);
    }
    if (upgrade >= need) {
        retype(column(do_upgrade2, typ));
        upgrade = 0;
        health = column(do_health, typ);
        map_update(1, 1, 1, tilex() - 1, tiley() - 1, tilex() + 1, tiley() + 1);
        if (e_server) do_send_mode_byte(id, 4, typ);
    }
    return 1;
}

void Tdo::kill(int id, int by) {
    auto o = get(id);
    // A kill of an object already being killed (from the "objectkill" hook)
    // does nothing: one message, one kill money, one blast.
    if (!o || o->killing_) return;
    o->killing_ = 1;
    hook_run(HOOK_OBJECTKILL, id, by);
    if (!o->alive()) return;  // a script removed it meanwhile
    if (e_server) {
        do_send_remove(id);
        if (o->entity[0] == 1 && Te::get(o->entity[1], o->entity[2])) Ted::add(o->entity[1], o->entity[2]);
        pay_kill_money(*o, by);
    }
    remove_and_blast(o);
}

void Tdo::killfromplayer(int player, int mode, int images) {
    for (auto it = list.begin(); it != list.end(); ++it) {
        const TdoRef o = *it;
        if (o->player != player || !o->alive()) continue;
        const int c = o->cls();
        if (mode == 1 && o->typ != 40 && c != DO_NPC) o->player = 0;
        if (o->typ == 40) {
            if (images == 1) kill(o->id, 0);
            continue;
        }
        if (o->typ == 10 || o->typ == 22 || o->typ == 23) {
            kill(o->id, 0);
            continue;
        }
        if (c != DO_BUILDING && c != DO_MINE) continue;
        const bool wall = o->typ == 1 || o->typ == 3 || o->typ == 4 || o->typ == 5;
        const bool machine = o->typ == 7 || o->typ == 8 || o->typ == 11 || o->typ == 12 || o->typ == 9 || o->typ == 15;
        auto neutral = [&] {
            o->team = 0;
            getdata(o->id, 8, nullptr, 1);
        };
        switch (set_sv_killbuildings) {
            case 0: kill(o->id, 0); break;
            case 1:
                if (wall) neutral();
                else kill(o->id, 0);
                break;
            case 2:
                if (machine) kill(o->id, 0);
                else if (wall) neutral();
                break;
            case 3:
                if (wall) neutral();
                break;
            default: break;
        }
    }
}

}  // namespace zk
