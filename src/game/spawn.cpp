// Spawning players: the position, the per-life reset, the equipment and the
// spawn money, announced with message 21.
#include <algorithm>
#include <vector>

#include "console/con.h"
#include "console/settings.h"
#include "core/events.h"
#include "core/frameclock.h"
#include "core/language.h"
#include "core/random.h"
#include "core/state.h"
#include "game/above.h"
#include "game/game.h"
#include "game/maplook.h"
#include "game/round.h"
#include "game/send.h"
#include "game/session.h"
#include "objects/item.h"
#include "objects/weapons.h"
#include "world/entity.h"
#include "world/mapreset.h"
#include "world/particles.h"
#include "world/tiles.h"

namespace zk {

namespace {

// A spawn entity of the player's team, a free one when there is a choice;
// false when the map has no active one.
bool spawn_entity(Tpl& p) {
    const int typ = p.team == 2 ? 1 : p.team == 3 ? 2 : 0;
    std::vector<TeRef> candidates;
    for (const auto& e : Te::list)
        if (e->typ == typ && e->state == 0) candidates.push_back(e);
    if (candidates.empty()) return false;
    auto occupied = [](const Te& e) {
        for (const auto& o : Tpl::list)
            if (o->health > 0 && o->team > 0 && static_cast<int>(o->x / 32) == e.x && static_cast<int>(o->y / 32) == e.y)
                return true;
        return false;
    };
    TeRef chosen;
    while (!chosen) {
        const size_t i = static_cast<size_t>(Rand(0, static_cast<int>(candidates.size()) - 1));
        if (candidates.size() > 1 && occupied(*candidates[i])) candidates.erase(candidates.begin() + static_cast<long>(i));
        else chosen = candidates[i];
    }
    p.x = static_cast<float>(chosen->x * 32 + 16);
    p.y = static_cast<float>(chosen->y * 32 + 16);
    return true;
}

void random_position(Tpl& p) { Tmap_a::rspawn_setrandom(p); }

}  // namespace

String game_spawn_hook(int id) {
    if (hook_active[HOOK_SPAWN] != 1) return String();
    lua_postparse = 1;
    String items = hook_string(HOOK_SPAWN, id);
    lua_postparse = 0;
    return items;
}

void game_equip_player(int id, const String& items) {
    auto p = Tpl::get(id);
    if (!p) return;
    p->givestuff.clear();
    const int mode = gmode_current();
    std::vector<String> list;
    const bool defaults = items.empty();
    if (!equals_nocase(items, u"x")) {
        if (!defaults) list = split(items, u",");
        else if (map_noweapons == 0) {
            const auto& equip = p->team == 1 ? gmode_equip1 : gmode_equip2;
            if (equip.valid(mode)) list = split(equip[mode], u",");
        }
    }
    for (const auto& entry : list) {
        const int n = to_int(entry);
        if (n < 1) continue;
        const int slot = weapon_slotof(n);
        if ((slot == 1 || slot == 2) && defaults && Titem::countatplayer(id, slot) > 0) continue;
        Titem::give(id, n, -1, -1);
        p->givestuff.push_back(n);
    }
    const int melee = gmode_melee(p->team);
    if (Titem::counttypeatplayer(id, melee) == 0) {
        Titem::give(id, melee, -1, -1);
        p->givestuff.push_back(melee);
    }
    if (!p->weapon || !p->getweapon(p->weapon->typ)) p->bestweapon();
}

namespace {

void spawn_money(Tpl& p) {
    if (p.score == 0 && p.deaths == 0) {
        p.money = set_sv_startmoney[1];
        p.money_add = 0;
        if (p.money < set_sv_dmspawnmoney) p.money = set_sv_dmspawnmoney;
        p.lastspawnmoney = 0;
    } else if (p.lastspawnmoney > 14) {
        p.lastspawnmoney = 0;
        if (set_sv_dmspawnmoney > 0) p.money += set_sv_dmspawnmoney;
    }
    p.money = std::clamp(p.money, 0, 16000);
}

}  // namespace

void game_spawnplayer(int id, Tudp_p* packet, int mode, int x, int y) {
    auto p = Tpl::get(id);
    if (!p) return;
    p->mmtrail.clear();
    p->nodes.clear();
    const bool server = e_server == 1;
    const int gm = gmode_current();
    if (mode == 1 && set_sv_autoteambalance[1] == 1 && gm != kModeZombies && gmode_flag(gmode_teams, gm) == 1) {
        const int t = Tpl::count_t(), ct = Tpl::count_ct();
        if (std::abs(t - ct) >= 2) {
            const bool to_ct = p->team == 1 && t > ct;
            const bool to_t = p->team >= 2 && t <= ct;
            if (to_ct || to_t) {
                game_team(id, to_ct ? 2 : 1, 4, 1, 1, 0);
                game_message(0, 2, l[645], 1, id);
                p = Tpl::get(id);
                if (!p) return;
            }
        }
    }
    if (mode == 1 || !server) {
        p->reload = p->proc = p->firebuffer = p->spraytimer = p->bomb = p->teamchanges = p->namechanges = 0;
        p->grenrebuy.clear();
        if (p->team == 3) p->team = 2;
        p->fx_snow = p->fx_water = p->fx_flash = 0;
        p->net_moved = p->net_rotated = 0;
        p->health = 100;
        p->armor = 0;
        p->freeweapons();
        p->rsarmor = gmode_flag(gmode_respawn, gm) == 1 ? 15 : 0;
        p->net_trace->reset(0);
    }
    if (!server) {
        if (packet && packet->avail() > 8) {
            const int px = packet->rshort(), py = packet->rshort();
            const int held = packet->rbyte(), special = packet->rbyte();
            const int money = packet->rshort();
            const int n = packet->rbyte();
            for (int i = 0; i < n; ++i) {
                const int typ = packet->rbyte();
                if (p == e_player && weapon_valid(typ)) Titem::give(id, typ, -1, -1);
            }
            physics_player_set_position(id, px, py);
            p->x = static_cast<float>(px);
            p->y = static_cast<float>(py);
            p->tilepos(1);
            p->money = money;
            p->setweapon(held, 1);
            p->setspecialbyte(special);
        }
        p->firetimer->reset(1000);
        // The own player starts a life without a pending rebuy or a flash,
        // and what he bought in the last life becomes his rebuy list: a
        // client's round start (from the server's message) rolls nothing
        // over, and the respawning modes have no round starts at all, so
        // without the rollover here the rebuy key would find no list. Both
        // the rollover and the end of a pending rebuy belong to a new life.
        if (p == e_player) {
            game_resetrebuy();
            hud_rebuystate = 0;
            e_flash = 0;
        }
        return;
    }
    // Position.
    if (x == -1 || y == -1) {
        if ((gm == kModeDeathmatch || gm == kModeTeamDeathmatch) && set_sv_randomspawn == 1) {
            random_position(*p);
        } else if (!spawn_entity(*p)) {
            // A map that cannot place a team's players cannot be played: the
            // game ends and the server waits for console commands.
            con(u"\u00A9255000000FATAL ERROR: no active spawnpoints found!");
            stdout_line(u"FATAL ERROR:\nTHERE ARE NO ACTIVE SPAWNPOINTS ON THIS MAP");
            e_state_set = 0;
            return;
        }
    } else if (y < -31 || x < -31 || x / 32 > map_xsize || y / 32 > map_ysize) {
        if (set_debug != 0)
            con(u"\u00A9255000000ERROR: spawnplayer failed (" + str(x) + u"|" + str(y) +
                u" = invalid location)! Spawning at random position.");
        random_position(*p);
    } else {
        p->x = static_cast<float>(x);
        p->y = static_cast<float>(y);
    }
    p->tilepos(1);
    p->health = 100;
    // The body goes wherever the player was put; otherwise the next physics
    // frame would copy its old place back into the record.
    physics_player_set_position(id, static_cast<int>(p->x), static_cast<int>(p->y));
    if (mode == 1) {
        // The commands the spawn hook issues wait for the end of this spawn.
        lua_parsebuffer.clear();
        const String hook_items = game_spawn_hook(id);
        game_equip_player(id, hook_items);
        p = Tpl::get(id);
        if (!p) return;
        spawn_money(*p);
        if (p->bot == 1) bot_spawn(*p);
        const int held = p->weapon ? p->weapon->typ : gmode_melee(p->team);
        const auto items = p->givestuff;
        const int px = static_cast<int>(p->x), py = static_cast<int>(p->y);
        const int special = p->getspecialbyte(), money = p->money;
        send_joined([&](Tudp_p& m) {
            m.wbyte(21);
            m.wbyte(static_cast<uint8_t>(id));
            m.wshort(static_cast<uint16_t>(px));
            m.wshort(static_cast<uint16_t>(py));
            m.wbyte(static_cast<uint8_t>(held));
            m.wbyte(static_cast<uint8_t>(special));
            m.wshort(static_cast<uint16_t>(money));
            m.wbyte(static_cast<uint8_t>(items.size()));
            for (int typ : items) m.wbyte(static_cast<uint8_t>(typ));
        });
        if (gm == kModeZombies && p->team == 1 && set_sv_zombiespeedmod != 0)
            game_playerdata(id, 7, std::clamp(set_sv_zombiespeedmod, -100, 100) + 100);
        lua_runpostparse();
        p = Tpl::get(id);
        if (!p) return;
    }
    if (p->bot == 1) {
        if (!bot_call_onspawn(id)) return;
    }
    if (mode == 1)
        if (auto q = Tpl::get(id)) q->firetimer->reset(1000);
}

}  // namespace zk
