// Weapon switching (message 9), reloading on the server's timing (message
// 16) and setting an item's ammunition (message 61), with the per-second
// flood limits of switches and reload steps.
#include <algorithm>

#include "console/con.h"
#include "console/settings.h"
#include "core/declared_media.h"
#include "core/events.h"
#include "core/frameclock.h"
#include "core/media.h"
#include "core/netaddr.h"
#include "core/state.h"
#include "game/above.h"
#include "game/attack.h"
#include "game/modes.h"
#include "game/send.h"
#include "game/session.h"
#include "objects/dynobject.h"
#include "objects/item.h"
#include "objects/weapons.h"

namespace zk {

namespace {

// Compares the object itself with e_player, not the id, and is false while there is no local
// player. The flood limits use it to spare the hosting process's own player from removal, and
// client_reload to tell its own reload from other players'.
bool reload_is_local(const Tpl& p) { return e_player && e_player.get() == &p; }
bool reload_zoom_type(int t) { return t == 31 || t == 33 || t == 34 || t == 35 || t == 36 || t == 37; }
// Gives 0 without a held item or with an invalid type. A result other than 0 therefore promises
// that p.weapon is set and that the type may index the weapon tables; the helpers below that
// dereference p.weapon depend on it.
int reload_held_type(const Tpl& p) { return p.weapon && weapon_valid(p.weapon->typ) ? p.weapon->typ : 0; }

// A flood far beyond the limit: a temporary ban by address and account, and
// the player is removed.
void flood_kick(Tpl& p, const char16_t* reason) {
    // The ban reads the address and account from the record, so it comes before the player leaves.
    ban_briefly(p.ip, p.korbid);
    game_leave(p.id, 16, 1, String(reason));
}

void play(const std::shared_ptr<TResSfx>& own, const std::shared_ptr<TResSfx>& fallback, const Tpl& p) {
    sfx(own ? own : fallback, 0, p.x, p.y, 1);
}

// One round from the reserve into the magazine (any number with infinite
// ammunition); the reload ends once the magazine is full or the reserve empty.
void load_round(Tpl& p, int t) {
    // Needs a held item, so t must not be 0. With a magazine size of 8, 7 rounds loaded and 3 in
    // reserve, the item ends at 8 and 2, and the full magazine sets reload to 0.
    auto& item = *p.weapon;
    if (set_sv_infammo[1] == 1) ++item.ammoin;
    else if (item.ammo >= 1 && item.ammoin < weapon_ammoin[t]) {
        --item.ammo;
        ++item.ammoin;
    }
    if (item.ammoin >= weapon_ammoin[t] || item.ammo == 0) p.reload = 0;
}

void fill_magazine(Tpl& p, int t) {
    auto& item = *p.weapon;
    if (set_sv_infammo[1] == 1) {
        item.ammoin = weapon_ammoin[t];
        return;
    }
    // Takes what is missing or what the reserve still has, whichever is less: size 30, 12 loaded
    // and 10 in reserve moves 10, leaving 22 and 0. The lower bound of 0 keeps an overfull
    // magazine from pushing rounds back into the reserve.
    const int n = std::max(0, std::min(item.ammo, weapon_ammoin[t] - item.ammoin));
    item.ammo -= n;
    item.ammoin += n;
}

// Whether the held weapon may start a reload (magazine, reserve, process).
bool reload_possible(const Tpl& p, int t) {
    // The test for t == 0 must come first, as the lines below dereference the held item. With a
    // reserve left, a full magazine still passes here; client_reload tests that itself before it
    // asks the server.
    if (t == 0 || weapon_ammo[t] < 1 || weapon_ammoin[t] < 1 || p.proc != 0) return false;
    if (p.weapon->ammo > 0) return true;
    return set_sv_infammo[1] == 1 && p.weapon->ammoin < weapon_ammoin[t];
}

// Marks the reload as under way (1) and starts its timer, but moves no ammunition: that is left to
// step 2 (whole magazine) or step 4 (single round). Weapons loaded round by round get no clip-out
// animation or sound here.
void reload_start(Tpl& p, int t) {
    p.reload = 1;
    if (p.reloadtimer) p.reloadtimer->reset(weapon_reload[t] * 5);
    if (weapon_byround[t] == 0) {
        p.reloadani = 15;
        play(weapon_sfx_clipout[t], sfx_w_clipout, p);
        if (reload_zoom_type(t)) p.weapon->mode = 0;
    }
}

// The server's form of message 16 names the player before the step. A client's request carries the
// step alone.
void announce_reload(int id, int step) {
    send_joined([&](Tudp_p& k) {
        k.wbyte(16);
        k.wbyte(static_cast<uint8_t>(id));
        k.wbyte(static_cast<uint8_t>(step));
    });
}

// With direct 1 the local player acts himself: the request goes to the server and its effect is
// applied at once, without waiting for an answer. Any other value applies the given step to p,
// with guards that keep it from repeating what the local player has already done.
void client_reload(Tpl& p, int step, int direct) {
    const int t = reload_held_type(p);
    const bool local = reload_is_local(p);
    if (direct == 1) {
        if (!local || t == 0) return;
        if (step == 1) {
            // The test is reload <= 0 rather than == 0, so this request also passes while a weapon
            // switch has left reload at -3. Nothing changes locally; the server handles step 100.
            if (t == 88 && weapon_ammo[t] < 1 && weapon_ammoin[t] < 1 && p.reload <= 0 && p.proc == 0) {
                send_server([](Tudp_p& k) { k.wbyte(16), k.wbyte(100); }, 1);
            } else if (p.reload == 0 && reload_possible(p, t) && p.weapon->ammoin < weapon_ammoin[t]) {
                send_server([](Tudp_p& k) { k.wbyte(16), k.wbyte(1); }, 1);
                reload_start(p, t);
            }
        } else if (step == 4 && weapon_byround[t] != 0 && p.reload == 1) {
            // Sends 101 instead of 4 because the round is loaded right here; the server then
            // counts it too but does not announce it.
            send_server([](Tudp_p& k) { k.wbyte(16), k.wbyte(101); }, 1);
            if (p.reloadtimer) p.reloadtimer->reset(weapon_reload[t] * 5);
            p.reloadani = 8;
            play(weapon_sfx_roundin[t], sfx_w_roundin, p);
            load_round(p, t);
        }
        return;
    }
    switch (step) {
        case 1:
            // The local player's reload may already run from the direct call, and starting it
            // again would set its timer back.
            if ((local && p.reload > 0) || t == 0) return;
            if (p.reloadtimer) p.reloadtimer->reset(weapon_reload[t] * 5);
            // A magazine weapon goes through the full start for any player. For a round-by-round
            // weapon only the local player's reload becomes 1; other players' stays as it was.
            if (weapon_byround[t] == 0) reload_start(p, t);
            else if (local) p.reload = 1;
            break;
        case 2:
            p.reload = 0;
            if (t != 0) fill_magazine(p, t);
            break;
        case 3:
        case 100: p.reload = 0; break;
        case 4:
            if (t == 0 || (local && p.reload != 1)) return;
            if (p.reloadtimer) p.reloadtimer->reset(weapon_reload[t] * 5);
            p.reloadani = 8;
            play(weapon_sfx_roundin[t], sfx_w_roundin, p);
            {
                // load_round may set reload to 0 when the magazine is full. For other players the
                // former value is put back, since step 1 does not track their round-by-round
                // reloads.
                const int keep = p.reload;
                load_round(p, t);
                if (!local) p.reload = keep;
            }
            break;
        default: break;
    }
}

// A hosting process's own player: the strikes' secondary functions stay at
// hand after a switch, every other one waits a second.
void server_local_switch_block(const Tpl& p, int t) {
    if (!reload_is_local(p)) return;
    in_blockmodeswitch = t == 50 || t == 66 || t == 73 || t == 78 ? ms : ms + 1000;
}

}  // namespace

// Mode 255 keeps the item's own mode, except that the zoom types fall back to 0; any other value
// is set as given. On a client, source 1 also reports the switch to the server. On the server,
// source 2 marks a switch that needs a living player in a team and an owned item.
void game_selectweapon(int id, int t, int m, int source) {
    auto p = Tpl::get(id);
    if (!p) return;
    if (e_server != 1) {
        if (!weapon_valid(t) || p->setweapon(t, 1) == 0) return;
        // A value below 0 blocks an ordinary reload, which needs exactly 0 to start, for as long
        // as it stays there.
        p->reload = -3;
        game_cancelprocess(*p);
        if (m == 255) {
            if (reload_zoom_type(t)) p->weapon->mode = 0;
        } else {
            p->weapon->mode = m;
        }
        // A fresh weapon keeps its secondary function for a second, so the
        // switching key press does not zoom or toggle it; the wrench's build
        // mode is at hand at once.
        if (reload_is_local(*p)) in_blockmodeswitch = t == 74 ? ms : ms + 1000;
        if (source == 1) {
            // Read after the adjustments above, so the server gets the mode in effect and not the
            // 255 placeholder.
            const int mode = p->weapon->mode;
            send_server(
                [&](Tudp_p& k) {
                    k.wbyte(9);
                    k.wbyte(static_cast<uint8_t>(t));
                    k.wbyte(static_cast<uint8_t>(mode));
                },
                1);
        }
        return;
    }

    // Shots buffered for the previous weapon must not count against the new one.
    p->firebuffer = 0;
    ++p->c_weaponswitch;
    // Switches 26 to 100 are dropped silently, and from the 101st on a player other than the local
    // one is removed. Requests refused further down have been counted as well.
    if (p->c_weaponswitch > 25) {
        if (p->c_weaponswitch >= 101 && !reload_is_local(*p)) flood_kick(*p, u"Command Flood (Weapon Switch)");
        return;
    }
    if (source == 2 && (p->health <= 0 || p->team <= 0)) return;

    if (p->setweapon(t, 0) == 1) {
        p->reload = -3;
        game_cancelprocess(*p);
        // Cancelling the process may have side effects, so the id is looked up again: p alone does
        // not tell whether he is still in the game.
        if (Tpl::get(id) != p || !p->weapon) return;
        int mode;
        if (m == 255) {
            if (reload_zoom_type(t)) p->weapon->mode = 0;
            mode = p->weapon->mode;
        } else {
            p->weapon->mode = m;
            mode = m;
        }
        send_joined(
            [&](Tudp_p& k) {
                k.wbyte(9);
                k.wbyte(static_cast<uint8_t>(id));
                k.wbyte(static_cast<uint8_t>(t));
                k.wbyte(static_cast<uint8_t>(mode));
            },
            1, 0, source == 2 ? id : 0, false);
        hook_run(HOOK_SELECT, id, t, mode);
        if (Tpl::get(id) == p) server_local_switch_block(*p, t);
        return;
    }

    // He owns no such item: his melee item instead.
    p->setweapon(gmode_melee(p->team), 1);
    if (source == 2 && p->c_weaponswitch <= 4) {
        con(u"©255000000Error: player " + p->name + u" (#" + str(id) +
            u") tries to select weapon which he does not own (wpn id " + str(t) + u")");
        // Raising the counter limits the log: a first bad switch takes it from 1 to 11, so the
        // next one fails the <= 4 test and prints nothing, while the limit of 25 comes closer.
        p->c_weaponswitch += 10;
    }
    p->reload = -3;
    game_cancelprocess(*p);
    if (Tpl::get(id) == p) server_local_switch_block(*p, t);
}

// The server may rewrite the requested step before it is announced: a refused start or finish
// becomes 3, on which client_reload ends the reload its own player had begun ahead of the answer.
// The parameter direct matters on a client alone.
void game_reload(int id, int step, int direct) {
    auto p = Tpl::get(id);
    if (!p) return;
    if (e_server != 1) {
        client_reload(*p, step, direct);
        return;
    }
    if (p->health < 1 || p->team == 0) return;
    int t = reload_held_type(*p);

    // Any reload request drops the shots buffered before it, also one that
    // is refused or ignored below; a round-by-round weapon spends them.
    if (p->firebuffer > 0 && t != 0 && weapon_byround[t] != 0)
        p->weapon->ammoin = std::max(0, p->weapon->ammoin - p->firebuffer);
    p->firebuffer = 0;

    ++p->c_reload;
    // Steps 16 to 50 are ignored, and from the 51st on a player other than the local one is
    // removed.
    if (p->c_reload > 15) {
        if (p->c_reload >= 51 && !reload_is_local(*p)) flood_kick(*p, u"Command Flood (Reload)");
        return;
    }

    if ((step == 1 || step == 100) && t == 88 && weapon_ammo[t] < 1 && weapon_ammoin[t] < 1 && p->reload <= 0 &&
        p->proc == 0) {
        // The ids are gathered first, so that nothing is killed while the list is being walked.
        std::vector<int> portals;
        for (const auto& o : Tdo::list)
            if ((o->typ == 22 || o->typ == 23) && o->player == id) portals.push_back(o->id);
        for (int o : portals) Tdo::kill(o, 0);
        hook_run(HOOK_RELOAD, id, 100);
        return;
    }

    bool announce = true;
    switch (step) {
        case 1:
            if (p->reload != 0) return;
            if (!reload_possible(*p, t)) {
                // The hosting process's own player has no remote copy to correct, so his refusal
                // ends here without a message.
                if (reload_is_local(*p)) return;
                step = 3;
                break;
            }
            reload_start(*p, t);
            break;
        case 2:
            // Finishing needs a reload that was started; without one no ammunition moves and the
            // step goes out as 3.
            if (p->reload == 1 && t != 0) {
                p->reload = 0;
                p->reloadani = 15;
                play(weapon_sfx_clipin[t], sfx_w_clipin, *p);
                fill_magazine(*p, t);
            } else {
                step = 3;
            }
            break;
        case 4:
            if (p->reload == 1 && t != 0) {
                if (p->reloadtimer) p->reloadtimer->reset(weapon_reload[t] * 5);
                p->reloadani = 8;
                play(weapon_sfx_roundin[t], sfx_w_roundin, *p);
                load_round(*p, t);
            }
            break;
        case 101:
            if (p->reload == 1 && t != 0) load_round(*p, t);
            // The client that sends 101 loads the round itself, so sending it back would be of no
            // use to him.
            announce = false;
            break;
        default:
            // Unknown steps below 100 are passed on; those from 100 up stay on the server, though
            // the hook still sees them.
            announce = step < 100;
            break;
    }
    if (announce) announce_reload(id, step);
    hook_run(HOOK_RELOAD, id, step);
}

// With a typ other than 0, id is a player and his item of that type is set; with 0, id is the
// item's own. Counts above 999 leave the matching field as it is, so magazine 1000 with reserve 20
// changes the reserve alone.
void game_setammo(int id, int typ, int magazine, int reserve) {
    std::shared_ptr<Titem> item;
    if (typ != 0) {
        if (auto p = Tpl::get(id)) item = p->getweapon(typ);
    } else {
        item = Titem::get(id);
    }
    if (!item || !weapon_valid(item->typ)) return;
    // Counts below 0 mean nothing: they are raised to 0.
    magazine = std::max(magazine, 0);
    reserve = std::max(reserve, 0);
    const int t = item->typ;
    const int slot = weapon_slot[t];
    if (slot != 4 && slot != 5 && slot != 6) {
        if (magazine <= 999) item->ammoin = std::min(magazine, weapon_ammoin[t]);
        if (reserve <= 999) item->ammo = std::min(reserve, weapon_ammo[t]);
    } else if (magazine <= 999) {
        // Items of slots 4, 5 and 6 have no reserve set here and keep at least 1 in the magazine;
        // type 89 alone may go down to 0.
        item->ammoin = std::max(std::min(magazine, weapon_ammoin[t]), t == 89 ? 0 : 1);
    }
    if (e_server != 1) return;
    auto write = [&](Tudp_p& k) {
        k.wbyte(61);
        k.wbyte(static_cast<uint8_t>(id));
        k.wbyte(static_cast<uint8_t>(typ));
        // The requested counts go out, not the item's limited ones, so a count above 999 still
        // reaches the receiver as such.
        k.wshort(static_cast<uint16_t>(magazine));
        k.wshort(static_cast<uint16_t>(reserve));
    };
    // A ground item is every joined player's business; a carried one only
    // its owner's.
    if (typ == 0) send_joined(write);
    else send_to(id, write);
}

}  // namespace zk
