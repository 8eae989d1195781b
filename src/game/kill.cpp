// Kills and scoring: everything that follows from one death. A kill can
// re-enter the game (a team change, a penalty's leave), so the steps hold
// ids and look the players up again after every call that may remove one.
#include <algorithm>
#include <vector>

#include "console/settings.h"
#include "core/declared_media.h"
#include "core/events.h"
#include "core/frameclock.h"
#include "core/language.h"
#include "core/media.h"
#include "core/random.h"
#include "core/state.h"
#include "game/above.h"
#include "game/game.h"
#include "game/send.h"
#include "objects/dynobject.h"
#include "objects/hostage.h"
#include "objects/item.h"
#include "objects/weapons.h"
#include "world/entity.h"
#include "world/particles.h"
#include "world/tiles.h"
#include "world/trigger.h"

namespace zk {

namespace {

// Team 1 stands against every team from 2 up. Teams 2 and 3 are not enemies of each other, and a
// player of team 0 is nobody's enemy, so such pairs go to team_kill.
bool enemies(const Tpl& a, const Tpl& b) { return (a.team == 1 && b.team >= 2) || (a.team >= 2 && b.team == 1); }

// Both ends are cut off: 15900 + 300 gives 16000, and 2000 - 3300 gives 0 rather than a debt.
void add_money(Tpl& p, int amount) { p.money = std::clamp(p.money + amount, 0, 16000); }

// The kill's score and money for enemies (and everybody without teams).
void regular_kill(Tpl& victim, Tpl& killer, int assist) {
    const int n = gmode_current() == kModeZombies && killer.team == 1 ? set_sv_zombiekillscore : 1;
    add_money(killer, 300);
    killer.score += n;
    killer.scoreIncTime = 0;
    if (e_server == 1) {
        if (killer.userstats) {
            killer.userstats->frags += n;
            killer.userstats->score += n;
        }
        // The new total is passed on only when the gain differs from 1, which can only happen for
        // a team 1 killer in zombie mode.
        if (n != 1) game_playerdata(killer.id, 1, killer.score);
    }
    if (assist > 0 && e_server == 1)
        if (auto a = Tpl::get(assist)) {
            a->roundStats->IncValue(u"Assists", 1);
            game_playerdata(assist, 9, a->assists + 1);
        }
    if (e_server == 1) {
        killer.roundStats->IncValue(u"Kills", 1);
        victim.roundStats->IncValue(u"Deaths", 1);
    }
}

// Answers 1 when the killer earned a team-kill penalty.
int team_kill(Tpl& victim, Tpl& killer, int cause, int assist) {
    // Killing oneself, or a death by one of these causes, leaves the killer's money and score
    // alone and earns no penalty.
    if (&victim == &killer || cause == 255 || cause == 72 || cause == 73 || cause == 76 || cause == 77 ||
        cause == 87)
        return 0;
    const int mode = gmode_current();
    // Without teams, two players that enemies() does not pair up still make an ordinary kill. The
    // valid() test has to come first because it guards the index.
    if (!(gmode_teams.valid(mode) && gmode_teams[mode] == 1)) {
        regular_kill(victim, killer, assist);
        return 0;
    }
    add_money(killer, -3300);
    killer.score -= 1;
    killer.scoreIncTime = 0;
    if (e_server == 1) {
        const int id = killer.id;
        if (killer.userstats) {
            killer.userstats->frags -= 1;
            killer.userstats->score -= 1;
        }
        game_message(id, 3, u"20", 1, 0);
    }
    // Clients get this 1 too, but game_kill returns for them before it looks at the penalty.
    return 1;
}

void team_kill_penalty(int killer_id) {
    auto k = Tpl::get(killer_id);
    if (!k) return;
    ++k->teammatekilled;
    ++k->teamkills;
    // A limit of 0 or less switches the removal off. With a limit of 3 the third team kill
    // triggers it, and the local player is exempt.
    if (set_sv_teamkillpenalty[1] > 0 && k->teamkills >= set_sv_teamkillpenalty[1] && k != e_player) {
        game_message(0, 1, lv(693, {k->name, str(k->teamkills)}), 1, 0);
        game_leave(killer_id, 11, 1, String());
    }
}

void zombie_infest(int victim_id, int killer_id) {
    auto v = Tpl::get(victim_id);
    auto k = Tpl::get(killer_id);
    // Teams are checked afresh here, since the hooks and the round check run between the scoring
    // and this call.
    if (!v || !k || v->team < 2 || k->team != 1) return;
    game_team(victim_id, 1, 4, 1, 1, 0);
    const int equip = set_sv_zombiekillequip;
    // The killer is looked up again because the victim's team change just before may have removed
    // him.
    if (weapon_valid(equip) && Tpl::get(killer_id)) game_playerdata(killer_id, 5, equip);
    if (game_roundend_mode_set == 0) game_roundsystem_playercheck(0);
}

// Tells the victim alone who killed him and how the killer stood.
void info_message(int victim_id, int killer_id) {
    auto v = Tpl::get(victim_id);
    auto k = Tpl::get(killer_id);
    if (!v || !k || set_sv_kilinfo != 1 || v == k) return;
    const int mode = gmode_current();
    const bool teams = gmode_teams.valid(mode) && gmode_teams[mode] == 1;
    // In team modes a victim is told only about an enemy killer; without teams any killer but
    // himself is reported.
    if (!enemies(*v, *k) && teams) return;
    String text = u"k\u00A6" + k->name + u"\u00A6" + str(k->health) + u"\u00A6" + str(k->armor);
    // The cut comes before the length is written, so the count sent matches the characters that
    // follow. A very long name can push health and armor out of the text.
    if (text.size() > 400) text.resize(400);
    send_to(*v, [&](Tudp_p& m) {
        m.wbyte(240);
        m.wbyte(0);
        m.wbyte(1);
        m.wshort(static_cast<uint16_t>(text.size()));
        for (char16_t c : text) m.wshort(c);
    });
}

// The flag of the victim's enemies goes back to its base.
void flag_home(int team) {
    // A victim of team 1 selects the entity whose ints[0] is 1, any other team the one with 0.
    // Only the first match is run.
    const int side = team == 1 ? 1 : 0;
    for (const auto& e : Te::list)
        if (e->typ == 15 && e->state == 1 && e->ints[0] == side) {
            Tee::run(e->x, e->y, 1, 0, 1, 0, 0);
            return;
        }
}

void drop_items(int victim_id, int allowed) {
    auto v = Tpl::get(victim_id);
    if (!v) return;
    auto drop = [victim_id](int typ) { game_drop(victim_id, typ, 0, 0, 0, 0, 0, 0, 0, 1); };
    if (map_in_bounds(v->tilex, v->tiley) && map_mode.valid(v->tilex, v->tiley)) {
        const int mode = map_mode(v->tilex, v->tiley);
        // On a tile whose walkable value is -1 nothing is dropped, as the early return skips all
        // items; a carried flag is sent home instead.
        if (map_tls_wlkbl.valid(mode) && map_tls_wlkbl[mode] == -1) {
            if (v->flag == 1) flag_home(v->team);
            return;
        }
    }
    const int dd = set_sv_deathdrop;
    const int melee = gmode_melee(v->team);
    // The items as they are now: each drop changes the list.
    std::vector<std::pair<int, int>> carried;  // type, ammoin
    for (const auto& i : Titem::list)
        if (i->id == 0 && i->player == victim_id) carried.emplace_back(i->typ, i->ammoin);
    for (auto [typ, ammoin] : carried) {
        bool go = false;
        // A higher dd drops less: at 0 all these slots may drop, from 1 to 3 only slots 1 to 3,
        // and above 3 none. Type 55 ignores both dd and allowed, the team's own melee weapon
        // stays, and slot 6 needs ammoin above 0.
        switch (weapon_slotof(typ)) {
            case 1: case 2: go = allowed && dd <= 3; break;
            case 3: go = typ != melee && allowed && dd <= 3; break;
            case 4: go = allowed && dd == 0; break;
            case 5: go = typ == 55 || (allowed && dd == 0); break;
            case 6: go = allowed && dd == 0 && ammoin > 0; break;
            default: break;
        }
        if (go) drop(typ);
    }
    v = Tpl::get(victim_id);
    if (!v) return;
    if (v->nv > 0 && allowed && dd <= 1) drop(59);
    if ((v = Tpl::get(victim_id)) && v->gasmask == 1 && dd <= 1 && allowed) drop(60);
    if ((v = Tpl::get(victim_id)) && v->defuse == 1 && allowed && dd <= 2) drop(56);
    // The flag falls whatever dd and allowed say, so neither the setting nor the die hook can make
    // it vanish with its carrier.
    if ((v = Tpl::get(victim_id)) && v->flag == 1) drop(v->team == 1 ? 71 : 70);
    if ((v = Tpl::get(victim_id)) && v->armor > 200 && allowed && dd <= 3) Titem::dropoldarmor(v.get());
}

}  // namespace

// An answer of 1 from the hook forbids the suicide.
int game_kill_suicidehook(int id) { return hook_int(HOOK_SUICIDE, id) == 1 ? 1 : 0; }

int game_kill_handle_suiciderequest() {
    if (e_server != 1) {
        // A client asks its server, which decides and tells everybody.
        send_server([](Tudp_p& m) { m.wbyte(19); }, 1);
        return -1;
    }
    // A dedicated server has no local player to take his life.
    auto me = e_player;
    if (!me || me->health <= 0 || game_kill_suicidehook(me->id)) return -1;
    return me->id;
}

// Runs on the server and on clients alike: both do the scoring and clear the victim, while
// assists, hooks, drops and penalties are decided on the server. A victim of 255 stands for the
// local player's own request to die.
void game_kill(int victim, int killer, int assist, int cause, int x, int y, int object) {
    if (victim == 255) {
        victim = game_kill_handle_suiciderequest();
        if (victim < 1) return;
    }
    auto v = Tpl::get(victim);
    if (!v) return;
    const bool server = e_server == 1;
    ++game_killsthisround;
    v->respawn->reset(0);
    // Health is zeroed before any hook runs, so scripts already see the victim as dead.
    v->health = 0;
    // Cause 252 does not raise the death count here, nor the one in userstats below.
    if (cause != 252) ++v->deaths;
    if (server) {
        // The server replaces the assist it was given; clients keep the one passed in. It is
        // fetched before the damage record is reset.
        assist = v->getAssist(killer);
        v->resetDamageTaken();
        if (assist > 0 && hook_int(HOOK_ASSIST, assist, victim, killer) == 1) assist = 0;
        v = Tpl::get(victim);
        if (!v) return;
    }
    v->reload = 0;
    v->proc = 0;
    v->firebuffer = 0;
    if (server && v->userstats && cause != 252) ++v->userstats->deaths;
    int penalty = 0;
    // Without a living entry for the killer, for instance id 0, nobody scores. A suicide gets here
    // too, fails enemies() and is turned away by team_kill.
    if (auto k = Tpl::get(killer)) {
        if (enemies(*v, *k)) regular_kill(*v, *k, assist);
        else penalty = team_kill(*v, *k, cause, assist);
    }
    if (server) {
        // The server takes the victim's own position, with fractions cut off, for the message, the
        // hooks and the sound; clients use the coordinates passed in.
        x = static_cast<int>(v->x);
        y = static_cast<int>(v->y);
        send_joined([&](Tudp_p& m) {
            m.wbyte(19);
            m.wbyte(static_cast<uint8_t>(victim));
            m.wbyte(static_cast<uint8_t>(killer));
            m.wbyte(static_cast<uint8_t>(assist));
            m.wbyte(static_cast<uint8_t>(cause));
            m.wshort(static_cast<uint16_t>(x));
            m.wshort(static_cast<uint16_t>(y));
        });
        if (killer > 0) hook_run(HOOK_KILL, killer, victim, cause, x, y, object, assist);
        // An answer of 1 from the die hook clears allowed, which holds back the ordinary drops.
        const int allowed = hook_int(HOOK_DIE, victim, killer, cause, x, y, object) == 1 ? 0 : 1;
        info_message(victim, killer);
        v = Tpl::get(victim);
        if (v && v->team == 3 && game_roundend_mode_set == 0) game_roundend_mode(10, 10, 5000, 0);
        // The mode is tested again because the line above may just have ended the round.
        if (game_roundend_mode_set == 0) game_roundsystem_playercheck(0);
        // Drops must come before the clearing below: drop_items still reads the victim's items,
        // armor, flag and gear fields.
        drop_items(victim, allowed);
        v = Tpl::get(victim);
        if (!v) return;
    }
    v->nv = 0;
    v->defuse = 0;
    v->bomb = 0;
    v->flag = 0;
    v->gasmask = 0;
    v->freeweapons();
    v->armor = 0;
    v->speedmod = 0;
    // Living hostages that followed the victim stop following, so none keeps the id of a dead
    // player.
    for (const auto& h : Thostage::list)
        if (h->health > 0 && h->follow == victim) h->follow = 0;
    // The own player's death ends what he was doing: pending input, the
    // flash and the automatic buying.
    if (v == e_player) {
        gui_flushinput();
        e_flash = 0;
        hud_autobuy_stop();
    }
    // The death sound (heard on clients only).
    const auto& sound = cause == 242 ? sfx_die_toxic : cause == 243 ? sfx_die_abyss
                                                                    : sfx_die[static_cast<size_t>(Rand(0, 2))];
    sfx(sound, 0, static_cast<float>(x), static_cast<float>(y), 1.0f);
    if (!server) return;
    if (gmode_current() == kModeZombies) zombie_infest(victim, killer);
    // This comes after the work that needs the killer, because the penalty may make him leave the
    // game.
    if (penalty) team_kill_penalty(killer);
    for (auto it = Tdo::list.begin(); it != Tdo::list.end(); ++it) {
        auto o = *it;
        // Types 22 and 23 are the portals that game_weapon_portalgun spawns with the shooter's id
        // as owner; they go when he dies.
        if (o->player == victim && (o->typ == 22 || o->typ == 23)) Tdo::kill(o->id, 0);
    }
}

}  // namespace zk
