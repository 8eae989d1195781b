// The use key: a CT leads hostages and starts defusing, anybody presses use
// triggers, and the owner of a supply opens its menu or chooses what it
// makes. The server answers with message 26 and the "use" hook.
#include <cmath>
#include <numbers>

#include "core/declared_media.h"
#include "core/events.h"
#include "core/frameclock.h"
#include "core/media.h"
#include "core/state.h"
#include "game/above.h"
#include "game/game.h"
#include "game/modes.h"
#include "game/player.h"
#include "game/send.h"
#include "objects/dynobject.h"
#include "objects/hostage.h"
#include "objects/item.h"
#include "world/entity.h"
#include "world/tiles.h"

namespace zk {

namespace {

constexpr int kPlantedBomb = 63;
constexpr int kTriggerUse = 93;
// Received uses: how far the player may be from what he uses.
constexpr double kHostageReach = 64;  // inclusive
constexpr float kBombReach = 64;      // exclusive, per axis
constexpr double kTriggerReach = 45;  // exclusive
constexpr double kSupplyReach = 60;   // exclusive

struct Use {
    int kind = 0, value = 0, x = 0, y = 0;
};

double distance(double x1, double y1, double x2, double y2) { return std::hypot(x1 - x2, y1 - y2); }

ThostageRef living_hostage(int id) {
    auto h = Thostage::get(id);
    return h && h->health > 0 ? h : nullptr;
}

// Starts or stops leading; the use carries the hostage's `used` as it was,
// so that clients pay the same first-use reward.
void lead(const Tpl& p, Thostage& h, Use& u) {
    u.value = h.id;
    if (h.follow == p.id) {
        u.kind = 2;
        if (e_server == 1) Thostage::use(p.id, h.id, 0);
    } else {
        u.kind = 1;
        u.x = h.used;
        if (e_server == 1) Thostage::use(p.id, h.id, 1);
    }
}

TitemRef planted_bomb_at(int tx, int ty) {
    for (const auto& i : Titem::list)
        if (i->typ == kPlantedBomb && i->player == 0 && i->x == tx && i->y == ty) return i;
    return nullptr;
}

void start_defuse(Tpl& p) {
    p.proc = p.defuse == 1 ? 3 : 2;
    if (p.proctimer) p.proctimer->reset(0);
    sfx(sfx_w_c4_disarm, 0, p.x, p.y, 1);
}

// A use trigger on the tile that admits the player, else null.
TeRef use_trigger(const Tpl& p, int tx, int ty) {
    if (!map_in_bounds(tx, ty)) return nullptr;
    auto e = Te::get(tx, ty);
    if (!e || e->typ != kTriggerUse || e->state != 0) return nullptr;
    const int filter = e->ints[2];
    if (filter == 1 && p.team != 1) return nullptr;
    if (filter == 2 && p.team < 2) return nullptr;
    return e;
}

// Still within the delay since its last use.
bool resting(const Te& e) {
    const int delay = e.ints[3];
    return delay > 0 && e.timer && e.timer->elapsed() < delay;
}

// The server fires the trigger; a delayed one starts its rest.
void press(int id, Te& e) {
    if (e.ints[3] > 0) {
        if (e.timer) e.timer->reset(0);
        else e.timer = Ttimer::set(0);
    }
    e.triggerentities(1);
    hook_run(HOOK_USEBUTTON, id, e.x, e.y);
}

void announce(int id, const Use& u) {
    send_joined([&](Tudp_p& k) {
        k.wbyte(26);
        k.wbyte(static_cast<uint8_t>(id));
        k.wbyte(static_cast<uint8_t>(u.kind));
        k.wint(u.value);
        k.wshort(static_cast<uint16_t>(u.x));
        k.wshort(static_cast<uint16_t>(u.y));
    });
}

void request(const Use& u) {
    send_server(
        [&](Tudp_p& k) {
            k.wbyte(26);
            k.wbyte(static_cast<uint8_t>(u.kind));
            k.wint(u.value);
            k.wshort(static_cast<uint16_t>(u.x));
            k.wshort(static_cast<uint16_t>(u.y));
        },
        1);
}

enum class Found { nothing, use, quiet };

// One point of the search: hostage, bomb, use trigger, own supply.
Found search_point(std::shared_ptr<Tpl>& p, int tx, int ty, Use& u) {
    const int id = p->id;
    if (p->team == 2) {
        for (const auto& h : Thostage::list)
            if (h->health > 0 && static_cast<int>(h->x / 32) == tx && static_cast<int>(h->y / 32) == ty) {
                lead(*p, *h, u);
                return Found::use;
            }
        if (planted_bomb_at(tx, ty) && p->proc == 0 && p->reload < 1 && game_bombtimer && game_bombtimer->time != 0) {
            start_defuse(*p);
            u = {3, p->defuse, tx, ty};
            return Found::use;
        }
    }
    if (auto e = use_trigger(*p, tx, ty)) {
        if (e_server != 1) {
            u = {100, 0, tx, ty};
            return Found::use;
        }
        if (!resting(*e)) {
            press(id, *e);
            u = {100, 0, tx, ty};
            // The trigger's chain and the hook may have removed him.
            if (!(p = Tpl::get(id))) return Found::quiet;
            return Found::use;
        }
    }
    auto o = Tdo::getatpos(tx, ty, -1);
    if (o && o->player == id && (o->typ == 9 || o->typ == 15)) {
        // Its owner chooses what it makes from its menu; nobody is told yet.
        if (p == e_player) hud_supply_menu(o->typ, tx, ty);
        return Found::quiet;
    }
    return Found::nothing;
}

void use_direct(std::shared_ptr<Tpl> p, Use u) {
    const int id = p->id;
    const double a = static_cast<double>(p->rot) * std::numbers::pi / 180.0;
    for (const int d : {0, 16, 32}) {
        const int tx = static_cast<int>((p->x + std::sin(a) * d) / 32);
        const int ty = static_cast<int>((p->y - std::cos(a) * d) / 32);
        const Found f = search_point(p, tx, ty, u);
        if (f == Found::quiet) return;
        if (f == Found::use) break;
    }
    // What he used may have run hooks that removed him.
    if (!Tpl::get(id)) return;
    if (e_server != 1) {
        request(u);
        return;
    }
    announce(id, u);
    hook_run(HOOK_USE, id, u.kind, u.value, u.x, u.y);
}

// The server's checks of a received use; false when it is refused.
bool accept_received(Tpl& p, Use& u) {
    switch (u.kind) {
        case 1:
        case 2: {
            auto h = living_hostage(u.value);
            if (!h || p.team != 2 || distance(p.x, p.y, h->x, h->y) > kHostageReach) return false;
            lead(p, *h, u);
            return true;
        }
        case 3: {
            if (!planted_bomb_at(u.x, u.y) || p.team != 2) return false;
            if (std::fabs(u.x * 32.0f + 16 - p.x) >= kBombReach || std::fabs(u.y * 32.0f + 16 - p.y) >= kBombReach)
                return false;
            u.value = p.defuse;
            start_defuse(p);
            return true;
        }
        case 150: {
            auto o = Tdo::getatpos(u.x, u.y, -1);
            if (!o || o->player != p.id) return false;
            const bool fits = (o->typ == 9 && u.value >= 1 && u.value <= 6) || (o->typ == 15 && u.value >= 1 && u.value <= 9);
            if (!fits || distance(o->x + 16.0, o->y + 16.0, p.x, p.y) >= kSupplyReach) return false;
            o->mode = u.value;
            return true;
        }
        default: return false;
    }
}

void use_received_server(std::shared_ptr<Tpl> p, Use u) {
    const int id = p->id;
    if (u.kind == 100) {
        auto e = use_trigger(*p, u.x, u.y);
        if (e && distance(p->x, p->y, u.x * 32.0 + 16, u.y * 32.0 + 16) < kTriggerReach && !resting(*e))
            press(id, *e);
        if (!Tpl::get(id)) return;
        hook_run(HOOK_USE, id, u.kind, u.value, u.x, u.y);
        return;
    }
    const bool accepted = accept_received(*p, u);
    if (!Tpl::get(id)) return;
    hook_run(HOOK_USE, id, u.kind, u.value, u.x, u.y);
    if (accepted && Tpl::get(id)) announce(id, u);
}

void use_received_client(Tpl& p, const Use& u) {
    switch (u.kind) {
        case 1:
        case 2:
            if (auto h = living_hostage(u.value)) {
                h->used = u.x;
                Thostage::use(p.id, h->id, u.kind == 1 ? 1 : 0);
            }
            return;
        case 3:
            p.proc = u.value == 0 ? 2 : 3;
            if (p.proctimer) p.proctimer->reset(0);
            sfx(sfx_w_c4_disarm, 0, p.x, p.y, 1);
            return;
        case 150:
            if (auto o = Tdo::getatpos(u.x, u.y, -1); o && (o->typ == 9 || o->typ == 15) && u.value >= 1 && u.value <= 9)
                o->mode = u.value;
            return;
        default: return;
    }
}

}  // namespace

void game_use(int id, int kind, int value, int x, int y, int direct) {
    auto p = Tpl::get(id);
    if (!p || p->health <= 0 || p->team < 1) return;
    // The local player's use key first enters or leaves a vehicle in reach.
    if (e_player && e_player->id == id) physics_controller_use(id);
    const Use u{kind, value, x, y};
    // A client's own choice (a supply's mode) is only asked of the server;
    // searching in front of the player again would find the supply instead.
    if (direct == 1 && kind != 0 && e_server != 1) request(u);
    else if (direct == 1) use_direct(p, u);
    else if (e_server == 1) use_received_server(p, u);
    else use_received_client(*p, u);
}

}  // namespace zk
