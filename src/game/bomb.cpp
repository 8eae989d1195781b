// Planting, defusing and the explosion of the bomb. A player starts a timed
// action and must keep still for its duration; the player update completes
// it, anything the player does in between cancels it. Hooks and the bot
// script run in the middle of these steps and may remove players, so every
// step after them looks its players up again by id.
#include <cmath>
#include <cstdint>

#include "console/settings.h"
#include "core/declared_media.h"
#include "core/events.h"
#include "core/frameclock.h"
#include "core/media.h"
#include "core/state.h"
#include "game/attack.h"
#include "game/bomb.h"
#include "game/above.h"
#include "game/game.h"
#include "game/maplook.h"
#include "game/modes.h"
#include "game/round.h"
#include "game/send.h"
#include "objects/item.h"
#include "objects/weapons.h"
#include "world/entity.h"
#include "world/particles.h"

namespace zk {

namespace {

constexpr int kBombCarried = 55;
constexpr int kBombPlanted = 63;
constexpr int kBombSpot = 5;
constexpr int kPlantMs = 3000, kDefuseMs = 10000, kDefuseKitMs = 5000;

// The tile under a position.
int tile_of(float v) { return static_cast<int>(std::floor(v / 32)); }

bool in_bomb_spot(const Tpl& p) { return Te::inzone(tile_of(p.x), tile_of(p.y), kBombSpot) == 1; }

// Announces a process action: to every joined player on the server, or on a
// client with `send` 1 to its server.
void announce(const Tpl& p, int code, int send) {
    if (e_server == 1) {
        const int id = p.id;
        send_joined([&](Tudp_p& m) {
            m.wbyte(30);
            m.wbyte(static_cast<uint8_t>(id));
            m.wbyte(static_cast<uint8_t>(code));
        });
    } else if (send == 1) {
        send_server([&](Tudp_p& m) {
            m.wbyte(30);
            m.wbyte(static_cast<uint8_t>(code));
        }, 1);
    }
}

TitemRef planted_bomb() {
    for (const auto& i : Titem::list)
        if (i->typ == kBombPlanted && i->player == 0) return i;
    return nullptr;
}

// The counter-terrorist bots head for a bomb spot once a plant was tried.
void alert_bots(int planter) {
    auto p = Tpl::get(planter);
    const int goal = p ? p->ai_mgoal : 0;
    for (const auto& b : Tpl::list) {
        if (b->bot != 1 || (b->team != 2 && b->team != 3)) continue;
        b->ai_mgoal = 21;
        b->ai_goal = goal;
        b->ai_goal_mode = 0;
        auto spot = Te::getrandom(kBombSpot, 0, -1);
        b->ai_mgoal_x = spot ? spot->x : -100;
        b->ai_mgoal_y = spot ? spot->y : -100;
    }
}

// What every side does once the bomb lies planted.
void after_plant(int id) {
    auto p = Tpl::get(id);
    if (!p) return;
    Titem::freeatplayer(id, kBombCarried);
    p->bomb = 0;
    sfx(sfx_w_c4, 0, p->x, p->y, 1.0f);
    if (game_bombtimer) game_bombtimer->reset(0);
    if (game_bombsubtimer) game_bombsubtimer->reset(0);
}

void take_best_weapon(int id) {
    auto p = Tpl::get(id);
    if (!p) return;
    p->bestweapon();
    if (p->weapon) game_selectweapon(id, p->weapon->typ, 255, 1);
    if (auto q = Tpl::get(id); q && q->firetimer) q->firetimer->reset(1000);
}

void plant_completed(Tpl& planter) {
    const int id = planter.id;
    planter.proc = 0;
    const int tx = tile_of(planter.x), ty = tile_of(planter.y);
    const bool valid = planter.team == 1 && planter.health > 0 &&
                       Titem::counttypeatplayer(id, kBombCarried) > 0 && in_bomb_spot(planter);
    TitemRef bomb;
    if (valid && hook_int(HOOK_BOMBPLANT, id, tx, ty) == 0 && Tpl::get(id)) bomb = game_plant_bomb(id, tx, ty);
    if (valid) bot_call_hear_radio(id, 4);
    alert_bots(id);
    if (!bomb) return;
    after_plant(id);
    const int item = bomb->id, timer = set_sv_c4timer[1];
    send_joined([&](Tudp_p& m) {
        m.wbyte(30);
        m.wbyte(static_cast<uint8_t>(id));
        m.wbyte(3);
        m.wshort(static_cast<uint16_t>(tx));
        m.wshort(static_cast<uint16_t>(ty));
        m.wshort(static_cast<uint16_t>(item));
        m.wbyte(static_cast<uint8_t>(timer));
    });
    take_best_weapon(id);
}

void defused(int id) {
    if (e_server != 1) {
        if (game_bombtimer) game_bombtimer->time = 0;
        if (auto p = Tpl::get(id)) p->proc = 0;
        return;
    }
    // A refusal leaves the defuser in his process: the next frame offers
    // the completed defusal again.
    if (hook_int(HOOK_BOMBDEFUSE, id) != 0) return;
    if (game_roundend_mode_set == 0 && Tpl::get(id)) {
        game_roundend_mode(21, 21, 3000, id);
        if (set_sv_mapgoalscore == 1)
            if (auto p = Tpl::get(id)) game_playerdata(id, 1, p->score + 3);
    }
    if (game_bombtimer) game_bombtimer->time = 0;
    if (auto p = Tpl::get(id)) p->proc = 0;
    send_joined([&](Tudp_p& m) {
        m.wbyte(30);
        m.wbyte(static_cast<uint8_t>(id));
        m.wbyte(5);
    });
}

void exploded() {
    TitemRef bomb = planted_bomb();
    const int bx = bomb ? bomb->x : 0, by = bomb ? bomb->y : 0;
    if (e_server == 1) {
        if (hook_int(HOOK_BOMBEXPLODE, game_planter, bx, by) != 0) {
            if (game_bombtimer) game_bombtimer->time = -1;
            return;
        }
        if (game_roundend_mode_set == 0) game_roundend_mode(20, 20, 5000, Tpl::get(game_planter) ? game_planter : 0);
    }
    if (game_bombtimer) game_bombtimer->time = -1;
    // The hooks may have taken the bomb away.
    bomb = planted_bomb();
    if (bomb) {
        TeRef spot;
        for (const auto& e : Te::list)
            if (e->typ == kBombSpot && std::abs(e->x - bomb->x) <= 2 && std::abs(e->y - bomb->y) <= 2) {
                spot = e;
                break;
            }
        const float radius = spot && spot->ints[0] != 0 ? static_cast<float>(spot->ints[0]) : 400.0f;
        const int cx = bomb->x * 32 + 16, cy = bomb->y * 32 + 16;
        Titem::list.remove(bomb);
        Tp::explosion(static_cast<float>(cx), static_cast<float>(cy), 400, 5.0f);
        e_quake = 50;
        game_explosion(cx, cy, 0, -1, 0, 1, radius, 500);
        if (e_server == 1 && spot && Te::list.contains(spot.get())) spot->triggerentities(1);
    }
    if (e_server == 1)
        send_joined([](Tudp_p& m) {
            m.wbyte(30);
            m.wbyte(0);
            m.wbyte(6);
        });
}

}  // namespace

void game_weapon_bomb(Tpl& player, int action, int send, int x, int y, int item, int timer) {
    // Hooks below may free the record; this keeps it alive while we finish.
    auto keep = Tpl::get(player.id);
    if (!keep || keep.get() != &player || player.health < 1) return;
    switch (action) {
        case 1:
            if (player.reload > 0 || !player.weapon || player.weapon->typ != kBombCarried || player.proc == 1) return;
            if (!in_bomb_spot(player)) return;
            player.proc = 1;
            if (player.proctimer) player.proctimer->reset(0);
            announce(player, 1, send);
            return;
        case 2:
            player.proc = 0;
            announce(player, 2, send);
            return;
        case 3:
            if (e_server == 1) {
                plant_completed(player);
                return;
            }
            // A client places what its server announced, in place of any
            // stale item of that id.
            player.proc = 0;
            Titem::free(item);
            Titem::add(item, kBombPlanted, x, y);
            set_sv_c4timer[1] = timer;
            game_planter = player.id;
            after_plant(player.id);
            take_best_weapon(player.id);
            return;
        default: return;
    }
}

void game_process(Tpl* player, int event, int send) {
    switch (event) {
        case 4:
            if (!player) return;
            player->proc = 0;
            announce(*player, 4, send);
            return;
        case 5:
            if (player) defused(player->id);
            return;
        case 6: exploded(); return;
        default: return;
    }
}

void game_cancelprocess(Tpl& p) {
    if (e_server != 1 && e_player.get() == &p) {
        if (p.proc == 1) announce(p, 2, 1);
        else if (p.proc == 2 || p.proc == 3) announce(p, 4, 1);
    }
    p.proc = 0;
}

std::shared_ptr<Titem> game_plant_bomb(int planter, int tx, int ty) {
    auto bomb = Titem::add(-1, kBombPlanted, tx, ty);
    game_planter = planter;
    return bomb;
}

void game_process_step(Tpl& p) {
    if (e_server != 1 || p.proc <= 0 || !p.proctimer) return;
    const int since = p.proctimer->elapsed();
    if (p.proc == 1) {
        if (since > kPlantMs) game_weapon_bomb(p, 3, 1, 0, 0, 0, 0);
    } else if ((p.proc == 2 && since > kDefuseMs) || (p.proc == 3 && since > kDefuseKitMs)) {
        game_process(&p, 5, 1);
    }
}

void game_bomb_explode() { game_process(nullptr, 6, 0); }

// Each beep flashes a short red light at the bomb.
void game_bomb_beep() {
    auto bomb = planted_bomb();
    if (!bomb) return;
    const int cx = bomb->x * 32 + 16, cy = bomb->y * 32 + 16;
    sfx(sfx_w_c4, 0, static_cast<float>(cx), static_cast<float>(cy), 1.0f);
    Tp::CreateLight(cx, cy, 255, 0, 0, 80, 20);
}

}  // namespace zk
