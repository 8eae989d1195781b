// Dropping: a carried item (or a piece of equipment) goes onto the tile its
// owner stands on, as a new ground item that every joined player learns of
// through message 24. A client asks with the same message and applies the
// server's answer.
#include <algorithm>

#include "console/settings.h"
#include "core/declared_media.h"
#include "core/events.h"
#include "core/media.h"
#include "core/random.h"
#include "core/state.h"
#include "game/attack.h"
#include "game/game.h"
#include "game/modes.h"
#include "game/player.h"
#include "game/send.h"
#include "objects/item.h"
#include "objects/weapons.h"

namespace zk {

namespace {

int drop_tile(float v) { return static_cast<int>(v / 32.0f); }

// What the player gives up with a dropped type besides the carried item.
void lose_equipment(Tpl& p, int t) {
    switch (t) {
        case 55: p.bomb = 0; break;
        case 56: p.defuse = 0; break;
        case 59: p.nv = 0; break;
        case 60: p.gasmask = 0; break;
        case 70: if (p.flag == 1 && p.team > 1) p.flag = 0; break;
        case 71: if (p.flag == 1 && p.team == 1) p.flag = 0; break;
        default: break;
    }
}

// Whether the player has something of type t to drop.
bool has_to_drop(const Tpl& p, int t, bool carried) {
    if (carried) return true;
    switch (t) {
        case 56: return p.defuse == 1;
        case 59: return p.nv == 1;
        case 60: return p.gasmask == 1;
        case 70: return p.flag == 1 && p.team > 1;
        case 71: return p.flag == 1 && p.team == 1;
        default: return false;
    }
}

// Whether the rules let the player drop type t.
bool may_drop(const Tpl& p, int t, const Titem* carried) {
    const int gm = gmode_current();
    if (t == gmode_flag(gmode_melee1, gm) && p.team == 1) return false;
    if (t == gmode_flag(gmode_melee2, gm) && p.team >= 2) return false;
    if (t == 50) return false;
    if ((t == 78 || t == 86) && p.team == 1 && gm == kModeZombies) return false;
    const int slot = weapon_slotof(t);
    if (set_sv_dropgrenades == 0 && p.health > 0 && slot == 4) return false;
    if (slot == 6 && (!carried || carried->ammoin < 1)) return false;
    return has_to_drop(p, t, carried != nullptr);
}

// The type the player holds, 0 when he holds nothing he still carries.
int held_type(const Tpl& p) {
    return p.weapon && Titem::list.contains(p.weapon.get()) ? p.weapon->typ : 0;
}

void drop_server(int player, int t, int ammoin, int ammo, int local) {
    auto p = Tpl::get(player);
    if (!p || t >= 100) return;
    auto carried = p->getweapon(t);
    const int mode = carried ? carried->mode : 0;
    int in = carried ? carried->ammoin : 0;
    int reserve = carried ? carried->ammo : 0;
    int id = may_drop(*p, t, carried.get()) ? Titem::getnextfreeid() : 0;
    if (local == 0) {
        // A client asks for at most what he carries.
        in = std::max(std::min(in, ammoin), 0);
        reserve = std::max(std::min(reserve, ammo), 0);
    }
    const int tx = drop_tile(p->x), ty = drop_tile(p->y);
    int r = 0;
    if (hook_active[HOOK_DROP] == 1) {
        r = hook_int(HOOK_DROP, player, id, t, in, reserve, mode, tx, ty);
        // The hook may have removed the player; his items went with him.
        if (!(p = Tpl::get(player))) return;
        if (r == 1) return;
        // Or taken the item, or used the id for another.
        if (id != 0 && (!p->getweapon(t) && !has_to_drop(*p, t, false))) return;
        if (id != 0 && Titem::get(id)) id = Titem::getnextfreeid();
    }
    if (id == 0) return;

    lose_equipment(*p, t);
    Titem::freeatplayer(player, t);
    auto g = Titem::add(id, t, tx, ty);
    g->ammoin = in;
    g->ammo = reserve;
    g->mode = mode;
    g->rot = static_cast<float>(Rnd(0, 360));
    if (r != 2 && t != 70 && t != 71 && t != 55) g->dropped = 1;
    sfx(sfx_i_drop, 0, static_cast<float>(tx * 32 + 16), static_cast<float>(ty * 32 + 16), 1.0f);
    if (p->health > 0) p->bestweapon();
    p->reload = -1;
    game_cancelprocess(*p);

    const int held = held_type(*p);
    send_joined([&](Tudp_p& k) {
        k.wbyte(24);
        k.wbyte(static_cast<uint8_t>(player));
        k.wbyte(static_cast<uint8_t>(t));
        k.wshort(static_cast<uint16_t>(in));
        k.wshort(static_cast<uint16_t>(reserve));
        k.wbyte(static_cast<uint8_t>(mode));
        k.wshort(static_cast<uint16_t>(id));
        k.wshort(static_cast<uint16_t>(tx));
        k.wshort(static_cast<uint16_t>(ty));
        k.wbyte(static_cast<uint8_t>(held));
    });
}

void drop_client(int player, int t, int ammoin, int ammo, int mode, int id, int x, int y, int held, int local) {
    auto p = Tpl::get(player);
    if (!p || !weapon_valid(t)) return;
    if (local == 1) {
        auto carried = p->getweapon(t);
        if (!carried) return;
        const int in = carried->ammoin, reserve = carried->ammo, m = carried->mode;
        send_server(
            [&](Tudp_p& k) {
                k.wbyte(24);
                k.wbyte(static_cast<uint8_t>(t));
                k.wshort(static_cast<uint16_t>(in));
                k.wshort(static_cast<uint16_t>(reserve));
                k.wbyte(static_cast<uint8_t>(m));
            },
            1);
        return;
    }
    lose_equipment(*p, t);
    Titem::freeatplayer(player, t);
    // A stale item of the announced id makes way for the new one.
    Titem::freedropped(id);
    auto g = Titem::add(id, t, x, y);
    g->ammoin = ammoin;
    g->ammo = ammo;
    g->mode = mode;
    g->rot = static_cast<float>(Rnd(0, 360));
    sfx(sfx_i_drop, 0, static_cast<float>(x * 32 + 16), static_cast<float>(y * 32 + 16), 1.0f);
    if (p->health > 0) p->setweapon(held, 1);
    p->reload = -1;
    game_cancelprocess(*p);
}

}  // namespace

void game_drop(int player, int typ, int ammoin, int ammo, int mode, int id, int x, int y, int held, int local) {
    if (e_server == 1) drop_server(player, typ, ammoin, ammo, local);
    else drop_client(player, typ, ammoin, ammo, mode, id, x, y, held, local);
}

}  // namespace zk
