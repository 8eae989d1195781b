// Buying: one ordered list of checks decides every purchase and its answer,
// message 23, which every joined player receives. The order of the steps is
// the order in which a request with several faults learns its refusal code.
#include <algorithm>
#include <array>
#include <cstdlib>

#include "console/actions.h"
#include "console/settings.h"
#include "core/declared_media.h"
#include "core/events.h"
#include "core/frameclock.h"
#include "core/helpers.h"
#include "core/media.h"
#include "core/state.h"
#include "game/attack.h"
#include "game/game.h"
#include "game/maplook.h"
#include "game/modes.h"
#include "game/player.h"
#include "game/send.h"
#include "objects/item.h"
#include "objects/weapons.h"
#include "world/entity.h"
#include "world/mapfile.h"
#include "world/tiles.h"

namespace zk {

namespace {

// Result codes of a purchase besides the type bought.
enum BuyCode : int {
    kBuyHookRefused = 242,
    kBuyGrenadeRebuy = 243,
    kBuyUnbuyable = 244,
    kBuyNoBombSpots = 245,
    kBuyCarryingMost = 246,
    kBuyAmmoFull = 248,
    kBuyZombie = 249,
    kBuyForbidden = 250,
    kBuyHaveIt = 251,
    kBuyNotInMenu = 252,
    kBuyNoMoney = 253,
    kBuyTimeOver = 254,
    kBuyOutsideZone = 255,
};

struct Purchase {
    std::shared_ptr<Tpl> p;
    int typ = 0;
    int code = 0;  // 0 while nothing refused the purchase
    bool menu_refused = false;
};

// What a step makes of the purchase: go on, answer now with the code set,
// or end without any answer.
enum class Step { next, answer, silent };

// A step that fails keeps a code set earlier, else sets its own, and the
// answer goes out at once.
Step fail(Purchase& b, int code) {
    if (b.code == 0) b.code = code;
    return Step::answer;
}

bool valid_type(int t) { return t >= 0 && t < 100 && weapon_valid(t); }
bool grenade_type(int t) { return (t >= 51 && t <= 54) || t == 89; }
int player_tile(float v) { return static_cast<int>(v / 32.0f); }

// The built-in buy menu of a team.
bool in_builtin_menu(int team, int t) {
    static constexpr std::array<int, 29> kCommon = {10, 11, 20, 21, 22, 23, 24, 30, 31, 32, 33, 34, 35, 36, 37,
                                                    38, 39, 40, 41, 51, 52, 53, 54, 56, 57, 58, 59, 61, 62};
    const bool pistol = t >= 1 && t <= 6;
    const bool common = std::find(kCommon.begin(), kCommon.end(), t) != kCommon.end();
    if (team == 1 && t <= 56 && (t == 21 || t == 32 || t == 33 || t == 39 || t == 41 || t == 56)) return false;
    if (team == 2 && t >= 23 && t <= 38 && (t == 23 || t == 30 || t == 31 || t == 38)) return false;
    return pistol || common;
}

// The buy menu the server allows: a list of groups of type ids (the sign
// is ignored), or the built-in menus for a setting shorter than 3.
bool in_menu(int team, int t) {
    const String& menu = set_sv_buymenu[1];
    if (menu.size() < 3) return in_builtin_menu(team, t);
    for (const auto& group : split(menu, u"|"))
        for (const auto& entry : split(group, u","))
            if (std::llabs(static_cast<long long>(to_int(entry))) == t) return true;
    return false;
}

// The steps, in order.

Step hook(Purchase& b) {
    if (hook_active[HOOK_BUY] != 1) return Step::next;
    const int id = b.p->id;
    const int r = hook_int(HOOK_BUY, id, b.typ);
    // The hook may have removed the buyer.
    if (!(b.p = Tpl::get(id))) return Step::silent;
    if (r == 1) b.code = kBuyHookRefused;
    return Step::next;
}

Step zone(Purchase& b) {
    const int tx = player_tile(b.p->x), ty = player_tile(b.p->y);
    const bool inside = tx >= 0 && ty >= 0 && tx <= map_xsize && ty <= map_ysize;
    const int team = b.p->team;
    if ((team == 1 || team == 2) && inside && Te::inzone(tx, ty, team == 1 ? 0 : 1) == 1) return Step::next;
    const bool hook_refused = b.code == kBuyHookRefused;
    b.code = kBuyOutsideZone;
    return hook_refused ? Step::answer : Step::next;
}

Step nobuying(Purchase& b) {
    const bool zombies = gmode_current() == kModeZombies;
    if (map_nobuying == 1) return fail(b, zombies && b.p->team == 1 ? kBuyZombie : kBuyForbidden);
    if (zombies && b.p->team == 1) return fail(b, kBuyZombie);
    return Step::next;
}

Step buytime(Purchase& b) {
    if (gmode_flag(gmode_timing, gmode_current()) != 1) return Step::next;
    const int since = game_roundstart ? game_roundstart->elapsed() / 1000 : 0;
    if (static_cast<int>(set_sv_buytime[1] * 60.0f) < since) return fail(b, kBuyTimeOver);
    return Step::next;
}

Step menu(Purchase& b) {
    if (set_sv_buymenu[1] == u"-") return Step::silent;
    b.menu_refused = !in_menu(b.p->team, b.typ);
    if (b.menu_refused && b.code == 0) b.code = kBuyNotInMenu;
    return Step::next;
}

// Types outside the table are answered only when a code is set already
// (the menu's refusal among them).
Step type_exists(Purchase& b) {
    if (valid_type(b.typ)) return b.menu_refused ? Step::answer : Step::next;
    return b.code != 0 ? Step::answer : Step::silent;
}

// Kevlar costs only the points missing to its level.
int price_of(const Tpl& p, int t) {
    if (t == 57) return (65 - p.armor) * 10;
    if (t == 58) return (100 - p.armor) * 10;
    return weapon_price[t];
}

Step money(Purchase& b) { return b.p->money < price_of(*b.p, b.typ) ? fail(b, kBuyNoMoney) : Step::next; }

Step unbuyable(Purchase& b) {
    const String& list = set_sv_unbuyable;
    if (list.empty()) return Step::next;
    if (list == u"all") return fail(b, kBuyForbidden);
    for (const auto& entry : split(list, u","))
        if (weapon_find_typedname(weapon_typedname(entry)) == b.typ) return fail(b, kBuyUnbuyable);
    return Step::next;
}

Step possession(Purchase& b) {
    Tpl& p = *b.p;
    const int t = b.typ;
    const int slot = weapon_slot[t];
    auto carried = p.getweapon(t);
    if (slot == 1 || slot == 2) {
        if (carried) return fail(b, kBuyHaveIt);
        if (b.code != 0) return Step::next;
        // The weapon of that slot he carries goes to the ground first.
        int other = 0;
        for (const auto& i : Titem::list)
            if (i->id == 0 && i->player == p.id && weapon_slotof(i->typ) == slot) {
                other = i->typ;
                break;
            }
        if (other == 0) return Step::next;
        const int id = p.id;
        game_drop(id, other, 0, 0, 0, 0, 0, 0, 0, 1);
        // The drop hook may have removed the buyer.
        return (b.p = Tpl::get(id)) ? Step::next : Step::silent;
    }
    if (slot == 4 || slot == 6) return carried && carried->ammoin >= weapon_ammoin[t] ? fail(b, kBuyCarryingMost) : Step::next;
    return carried ? fail(b, kBuyHaveIt) : Step::next;
}

// How often the player bought a grenade type since his rebuy record was reset.
int bought_before(const Tpl& p, int t) {
    int n = 0;
    for (const auto& entry : split(p.grenrebuy, u","))
        if (entry == weapon_name[t]) ++n;
    return n;
}

Step type_rules(Purchase& b) {
    const Tpl& p = *b.p;
    switch (b.typ) {
        case 57: return p.armor > 64 ? fail(b, kBuyHaveIt) : Step::next;
        case 58: return p.armor > 99 ? fail(b, kBuyHaveIt) : Step::next;
        case 61: return Titem::refillammo(p.id, 1, 1) == 0 ? fail(b, kBuyAmmoFull) : Step::next;
        case 62: return Titem::refillammo(p.id, 2, 1) == 0 ? fail(b, kBuyAmmoFull) : Step::next;
        case 56:
            if (p.defuse == 1) return fail(b, map_mission_bombspots > 0 ? kBuyHaveIt : kBuyNoBombSpots);
            return map_mission_bombspots > 0 ? Step::next : fail(b, kBuyNoBombSpots);
        case 59: return p.nv == 1 ? fail(b, kBuyHaveIt) : Step::next;
        case 60: return p.gasmask == 1 ? fail(b, kBuyHaveIt) : Step::next;
        default: break;
    }
    if (grenade_type(b.typ) && set_sv_grenaderebuy == 0 && bought_before(p, b.typ) >= weapon_ammoin[b.typ])
        return fail(b, kBuyGrenadeRebuy);
    return Step::next;
}

// The steps, in the order in which they judge a purchase.
constexpr std::array<Step (*)(Purchase&), 10> kSteps = {hook,  zone,      nobuying,  buytime,    menu,
                                                      type_exists, money, unbuyable, possession, type_rules};

void pay(Tpl& p, int amount) { p.money = std::clamp(p.money - amount, 0, 16000); }

// The new item becomes the held one, ready to use.
void hold(Tpl& p, int t) {
    p.setweapon(t, 1);
    game_cancelprocess(p);
    p.reload = -1;
    if (p.weapon) p.weapon->mode = 0;
}

// What a purchase gives the player; `charge` 0 on a client, which learns the
// money from the answer.
void hand_over(Tpl& p, int t, int charge) {
    auto sound = [&p](const TResSfxRef& s) { sfx(s, 0, p.x, p.y, 1.0f); };
    const int slot = weapon_slotof(t);
    switch (t) {
        case 61: case 62:
            Titem::refillammo(p.id, t == 61 ? 1 : 2, 0);
            pay(p, charge * weapon_price[t]);
            sound(sfx_i_ammo);
            return;
        case 57: case 58:
            pay(p, charge * price_of(p, t));
            p.armor = t == 57 ? 65 : 100;
            sound(sfx_i_kevlar);
            return;
        case 56: case 59: case 60:
            (t == 56 ? p.defuse : t == 59 ? p.nv : p.gasmask) = 1;
            pay(p, charge * weapon_price[t]);
            sound(sfx_i_pickup);
            return;
        default: break;
    }
    if (grenade_type(t)) {
        if (auto carried = p.getweapon(t)) ++carried->ammoin;
        else Titem::give(p.id, t, 0, 1);
        pay(p, charge * weapon_price[t]);
        sound(sfx_i_pickup);
        hold(p, t);
        if (set_sv_grenaderebuy == 0) p.grenrebuy += weapon_name[t] + u",";
        return;
    }
    // A type of slot 0 can only be in a custom menu; it gives nothing.
    if (slot < 1) return;
    Titem::give(p.id, t, -1, -1);
    pay(p, charge * weapon_price[t]);
    sound(sfx_i_pickup);
    hold(p, t);
}

void answer(int player, int code, int money, int flag) {
    send_joined([&](Tudp_p& k) {
        k.wbyte(23);
        k.wbyte(static_cast<uint8_t>(player));
        k.wbyte(static_cast<uint8_t>(code));
        k.wshort(static_cast<uint16_t>(money));
        k.wbyte(static_cast<uint8_t>(flag));
    });
}

int buy_server(int player, int t, int flag) {
    Purchase b;
    b.p = Tpl::get(player);
    if (!b.p || b.p->health < 1 || b.p->team < 1) return 0;
    b.typ = t;
    for (auto step : kSteps) {
        const Step s = step(b);
        if (s == Step::silent) return 0;
        if (s == Step::answer) {
            answer(player, b.code, b.p->money, flag);
            return 0;
        }
    }
    if (b.code == 0) {
        hand_over(*b.p, t, 1);
        b.code = t;
    }
    answer(player, b.code, b.p->money, flag);
    return b.code == t ? 1 : 0;
}

// Automatic buying (autobuy or rebuy) of the own player asks only for what
// he can use: a weapon he carries fills its slot, and a filled slot, too
// little money or armour already above the vest's level asks for nothing.
// Marks the weapon slot of type `t` as done for the automatic buying.
void buy_fill_auto_slot(int t) {
    const int slot = weapon_slotof(t);
    if (slot == 1) hud_autobuy_primary = 1;
    if (slot == 2) hud_autobuy_secondary = 1;
}

bool buy_auto_wanted(int player, int t) {
    auto p = Tpl::get(player);
    if (!p || p != e_player || !valid_type(t)) return true;
    const int slot = weapon_slotof(t);
    if (p->getweapon(t)) {
        buy_fill_auto_slot(t);
        return false;
    }
    if (p->money < price_of(*p, t)) return false;
    if ((slot == 1 && hud_autobuy_primary == 1) || (slot == 2 && hud_autobuy_secondary == 1)) return false;
    if ((t == 57 && p->armor > 65) || (t == 58 && p->armor > 100)) return false;
    return true;
}

// The client: a request, or the server's answer applied.
int buy_client(int player, int t, int money, int net, int flag) {
    if (net == 1) {
        if (flag == 1 && !buy_auto_wanted(player, t)) return 0;
        if (flag == 1 && in_autobuying == 1) hud_autobuy_waiting = 1;
        send_server(
            [&](Tudp_p& k) {
                k.wbyte(23);
                k.wbyte(static_cast<uint8_t>(t));
                k.wbyte(static_cast<uint8_t>(flag));
            },
            1);
        return 0;
    }
    auto p = Tpl::get(player);
    if (p && p == e_player && flag == 1) hud_autobuy_waiting = 0;
    if (!p || t >= 200 || !valid_type(t)) return 0;
    p->money = money;
    hand_over(*p, t, 0);
    if (p == e_player) {
        // The rebuy list keeps each type once, the flashbang twice.
        const int have = static_cast<int>(std::count(hud_rebuy_now.begin(), hud_rebuy_now.end(), t));
        if (have == 0 || (t == 52 && have == 1)) {
            auto free = std::find(hud_rebuy_now.begin(), hud_rebuy_now.end(), 0);
            if (free != hud_rebuy_now.end()) *free = t;
        }
        // A bought weapon fills its slot for the automatic buying.
        buy_fill_auto_slot(t);
    }
    return 0;
}

}  // namespace

int game_buy(int player, int typ, int money, int net, int flag) {
    if (e_server == 1) return buy_server(player, typ, flag);
    return buy_client(player, typ, money, net, flag);
}

// The client's display of spent money is not part of this build.
void game_buy_showSpentMoney(int, int) {}

}  // namespace zk
