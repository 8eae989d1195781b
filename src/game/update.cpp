// The per-frame update of every player record: counters and timers, buffered
// shots, regeneration, idle players, respawns in Zombies, finished reloads and
// timed actions, the positions kept for lag compensation; and whom a dead
// player or spectator follows.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "console/con.h"
#include "console/settings.h"
#include "core/declared_media.h"
#include "core/events.h"
#include "core/frameclock.h"
#include "core/language.h"
#include "core/media.h"
#include "core/random.h"
#include "core/state.h"
#include "game/above.h"
#include "game/attack.h"
#include "game/bomb.h"
#include "game/game.h"
#include "game/player.h"
#include "game/round.h"
#include "game/send.h"
#include "objects/item.h"
#include "objects/weapons.h"
#include "world/fow.h"

namespace zk {

namespace {

bool update_is_local(const Tpl& p) { return e_player && e_player.get() == &p; }
// Still in the game: a hook, kill or kick during the update may remove him.
bool present(const std::shared_ptr<Tpl>& p) { return Tpl::get(p->id) == p; }
bool expired(const std::shared_ptr<Ttimer>& t) { return !t || t->elapsed() >= 0; }
int update_held_type(const Tpl& p) { return p.weapon && weapon_valid(p.weapon->typ) ? p.weapon->typ : 0; }

// Lowers a per-frame counter by the frame factor, never below 0.
void shrink(float& v, float by) {
    if (v > 0) v -= by;
    if (v < 0) v = 0;
}

// Shots requested while the fire timer ran are fired one per frame in which
// it has expired; anything that stops firing discards the rest.
void fire_buffered(const std::shared_ptr<Tpl>& p) {
    const int t = update_held_type(*p);
    if (t != 0 && weapon_byround[t] != 0) {
        // A round-by-round weapon spends them at once, never below empty.
        p->weapon->ammoin = std::max(0, p->weapon->ammoin - p->firebuffer);
        p->firebuffer = 0;
    } else if (p->reload == 0 && p->proc == 0 && p->weapon) {
        if (!expired(p->firetimer)) return;
        if (p->getammo() < 1) {
            p->firebuffer = 0;
            return;
        }
        game_attack_buffered(p->id);
        --p->firebuffer;
    } else {
        p->firebuffer = 0;
    }
}

// The idle action's text goes to everybody before its effect. False when the
// player left the game.
bool idle_action(const std::shared_ptr<Tpl>& p) {
    const int action = std::clamp(set_sv_idleaction, 0, 4);
    const int id = p->id;
    game_message(0, 1, lv(801 + action, {p->name}), 1, 0);
    if (!present(p)) return false;
    switch (action) {
        case 0: game_leave(id, 18, 1, u""); break;
        case 1: game_team(id, 0, 5, 1, 0, 0); break;
        case 2: game_damage(id, 0, 10, 0, -1, 0, 0); break;
        case 3: game_kill(id, 0, 0, 0, 0, 0, 0); break;
        default: break;
    }
    return present(p);
}

// The once-a-second part of a living player on the server. False when the
// player left the game.
bool second_alive(const std::shared_ptr<Tpl>& p) {
    const int id = p->id;
    if (!p->namechangeto.empty()) {
        const String name = p->namechangeto;
        game_changename(id, name, 1, 2, 0);
        if (!present(p)) return false;
        p->namechangeto.clear();
        p->namechanges = 0;
    }
    if (p->team < 1) return true;
    if (p->armor == 204 && p->health < p->maxhealth) {
        game_playerdata(id, 0, p->health + 10);
        if (!present(p)) return false;
    }
    if (p->team == 1 && gmode_current() == kModeZombies && set_sv_zombierecover > 0 && p->health < p->maxhealth) {
        game_playerdata(id, 0, p->health + set_sv_zombierecover);
        if (!present(p)) return false;
    }
    ++p->net_idletimer;
    if (set_sv_idlekick[1] != 0 && p->net_idletimer > set_sv_idletimer) {
        p->net_idletimer = 0;
        if (!update_is_local(*p) && p->con && p->net_mode == 1) return idle_action(p);
    }
    return true;
}

// The angle a client draws a visible player at: wiggling with the option,
// swung by a running melee strike.
void update_view_angle(Tpl& p) {
    if (p.fog != 0) return;
    const double wiggle = std::sin(static_cast<double>(p.rotoffset) * std::numbers::pi / 180.0);
    p.wrot = set_wiggle == 1 ? p.rot + 6.0f * static_cast<float>(wiggle) : p.rot;
    if (p.team >= 1 && p.health >= 1 && p.knifeslash > 0) p.wrot += (set_lefthand == 1 ? -6.0f : 6.0f) * p.knifeslash;
}

// A client's planter beeps four times at random intervals; a new planting
// (another process stamp) starts the beeps again.
void update_plant_animation(Tpl& p) {
    const int stamp = p.proctimer ? p.proctimer->time : 0;
    if (p.plantanimationstart == 0 || stamp != p.plantanimationtimer) {
        p.plantanimationstart = 1;
        p.plantanimationbeep = 4;
        p.plantanimation = 10;
        p.plantanimationtimer = stamp;
    }
    if (p.plantanimationbeep <= 0) return;
    p.plantanimation -= fpsfac;
    if (p.plantanimation > 0) return;
    p.plantanimation = static_cast<float>(Rand(5, 30));
    sfx(sfx_w_c4, 0, p.x, p.y, 1.0f);
    p.plantanimframe = 9;
    --p.plantanimationbeep;
}

// One record's update. False when the player left the game during it.
bool update_one(const std::shared_ptr<Tpl>& p) {
    const float f = fpsfac;
    if (p->recoil > 0) p->recoil -= f * 0.5f;
    if (p->recoil < 0) p->recoil = 0;
    for (float* v : {&p->fx_snow, &p->fx_water, &p->fx_flash, &p->laststep, &p->feettimer}) shrink(*v, f);
    if (p->lastmove > 0) --p->lastmove;
    if (p->reload < 0) ++p->reload;
    p->scoreIncTime += f;
    p->assistsIncTime += f;
    p->fpsfacs += f;
    p->net_mspec -= f;
    p->ChatMuteBlink -= f;
    p->radarblink -= f;
    p->fpsmove = 0;
    if (p->voiceMuteUpdate > 10 && p->voiceMuteUpdate < 100) {
        p->voiceMuteUpdate = 200;
        if (set_voicechat_muteall != 0 && !update_is_local(*p)) p->setMute(1);
    } else {
        p->voiceMuteUpdate += 1;
    }
    if (p->fpsfacs > 1) {
        p->fpsfacs = std::fmod(p->fpsfacs, 1.0f);
        p->fpsmove = 1;
    }

    const bool living = p->health >= 1;
    if (p->team >= 1 && living) {
        p->fog = 0;
        // A client drawing the fog of war hides the players it covers.
        if (e_server != 1 && fow_render != 0) p->fog = fow_in(static_cast<int>(p->x), static_cast<int>(p->y));
        if (e_server == 1 && p->firebuffer > 0 && p->net_mode == 1) {
            fire_buffered(p);
            if (!present(p)) return false;
        }
    }
    if (e_server != 1) update_view_angle(*p);
    if (p->health < 1) {
        p->mmtrail.clear();
        p->deadTime += f;
    } else {
        if (p->proc != 1) p->plantanimationstart = 0;
        else if (e_server != 1) update_plant_animation(*p);
        p->deadTime = 0;
    }

    if (sec_over) {
        for (int* v : {&p->net_msgactiontimer, &p->spraytimer, &p->lastvote, &p->ai_flash})
            if (*v > 0) --*v;
        if (p->lastspawnmoney < 500) ++p->lastspawnmoney;
        p->chatpersecond = p->c_weaponswitch = p->c_reload = 0;
        if (e_server == 1 && p->health >= 1 && !second_alive(p)) return false;
        if (e_server == 1 && gmode_current() == kModeZombies && p->team == 2 && p->health < 1 && p->respawn &&
            p->respawn->elapsed() >= std::max(set_sv_respawndelay[1] * 1000, 5000)) {
            game_spawnplayer(p->id, nullptr, 1, -1, -1);
            if (!present(p)) return false;
        }
        if (e_server == 1 && p->team > 0 && p->userstats) ++p->userstats->secs;
    }
    if (t100_over && p->rsarmor > 0) --p->rsarmor;

    if (p->knifeslash > 0) {
        p->knifeslash -= f;
        if (p->knifeslash < 0) p->knifeslash = 0;
        if (p->knifeslash == 0 && !p->weapon && (update_is_local(*p) || (e_server == 1 && !p->con))) {
            p->bestweapon();
            if (p->weapon) {
                game_selectweapon(p->id, p->weapon->typ, 255, 1);
                if (!present(p)) return false;
            }
        }
    }

    if (p->reload == 1) {
        const int t = update_held_type(*p);
        const bool byround = t != 0 && weapon_byround[t] != 0;
        if (e_server == 1) {
            if (p->reloadtimer && p->reloadtimer->elapsed() > 0) {
                game_reload(p->id, byround ? 4 : 2, 1);
                if (!present(p)) return false;
            }
        } else if (byround && p->reloadtimer &&
                   static_cast<double>(p->reloadtimer->elapsed()) > 1.5 * static_cast<double>(p->ping)) {
            wdebug(u"[RELOAD DEBUG] No reload packet received! Processing clientside");
            if (set_debug != 0)
                con(u"\u00A9255150000NET: Still reloading, but no reload packet received. Compensating clientside...");
            game_reload(p->id, 4, 1);
            if (!present(p)) return false;
        }
    }
    if (p->reloadani > 0) p->reloadani -= f;

    if (e_server == 1 && p->proc > 0) {
        game_process_step(*p);
        if (!present(p)) return false;
    }

    if (p->team >= 1 && p->health >= 1) Tmn::addPlayerNode(*p);
    return true;
}

}  // namespace

void Tpl::update() {
    // A copy of the list: an update may remove its own player or others.
    std::vector<std::shared_ptr<Tpl>> players(list.begin(), list.end());
    for (const auto& p : players) {
        if (!present(p)) continue;
        update_one(p);
    }
}

void game_syncspec(int player, int target) {
    if (e_server != 1) {
        if (!e_player || e_player->health < 1)
            send_server(
                [&](Tudp_p& m) {
                    m.wbyte(67);
                    m.wbyte(static_cast<uint8_t>(target));
                },
                1);
        return;
    }
    auto p = Tpl::get(player);
    if (!p || (p->health != 0 && p->team >= 1)) return;
    if (p->specpl != target) {
        hook_run(HOOK_SPECSWITCH, player, target);
        p = Tpl::get(player);
        if (!p) return;
    }
    p->specpl = target;
}

void game_step_physics() { physics_update(); }

void round_physics_start() {
    if (set_sv_physics[1] != 0) physics_start_round();
}

void game_update_dead() {
    if (e_player) hud_spectator_camera();
    if (set_sv_physics[1] != 0) physics_sync();
    else if (e_server == 1) game_player_sync_server();
    else game_player_sync_client();
}

}  // namespace zk
