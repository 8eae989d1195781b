// Picking up ground items: which items a player may take, what taking one
// does to his inventory, and message 25 that tells every joined player. The
// server decides; a client applies the server's message through the same
// taking step.
#include <algorithm>

#include "console/settings.h"
#include "core/declared_media.h"
#include "core/events.h"
#include "core/media.h"
#include "core/state.h"
#include "game/game.h"
#include "game/modes.h"
#include "game/player.h"
#include "game/send.h"
#include "objects/item.h"
#include "objects/weapons.h"
#include "world/entity.h"

namespace zk {

namespace {

bool zoom_type(int t) { return t == 31 || (t >= 33 && t <= 37); }
bool stackable_slot(int slot) { return slot >= 4 && slot <= 6; }
bool pickup_is_local(const Tpl& p) { return e_player && e_player.get() == &p; }

// A ground item by its id (carried items, all id 0, never match).
TitemRef ground_item(int id) {
    if (id < 1) return nullptr;
    for (const auto& i : Titem::list)
        if (i->id == id && i->player == 0) return i;
    return nullptr;
}

// Whether a player wants a type of slot 0 (equipment and pick-ups, whose
// effects `Titem::give` applies): only when it would change something.
bool equipment_wanted(const Tpl& p, int t) {
    switch (t) {
        case 56: return p.team == 2 && p.defuse == 0;
        case 57: return p.armor < 65;
        case 58: return p.armor < 100;
        case 59: return p.nv == 0;
        case 60: return p.gasmask == 0;
        case 61: return Titem::refillammo(p.id, 1, 1) == 1;
        case 62: return Titem::refillammo(p.id, 2, 1) == 1;
        case 64: case 65: return p.health < p.maxhealth;
        case 66: case 67: case 68: return p.money < 16000;
        case 70: case 71: return true;
        case 79: case 80: case 81: case 82: case 83: case 84: return p.armor != 201 + (t - 79);
        default: return false;
    }
}

// Room for one more of a stacked type: fewer items of it than a full stack
// holds, and the carried one (if any) not full.
bool stack_has_room(const Tpl& p, int t) {
    const int most = weapon_ammoin[t];
    if (Titem::counttypeatplayer(p.id, t) >= most) return false;
    auto carried = p.getweapon(t);
    return !carried || carried->ammoin < most;
}

// Whether the player may take a ground item of type t.
bool may_collect(const Tpl& p, int t) {
    if (!weapon_valid(t)) return false;
    bool ok;
    switch (weapon_slot[t]) {
        case 1: case 2: ok = Titem::countatplayer(p.id, weapon_slot[t]) == 0; break;
        case 3: ok = Titem::counttypeatplayer(p.id, t) == 0; break;
        case 4: case 6: ok = stack_has_room(p, t); break;
        case 5: ok = t == 55 ? p.team == 1 : stack_has_room(p, t); break;
        case 0: ok = equipment_wanted(p, t); break;
        default: ok = false; break;
    }
    if (!ok) return false;
    // The VIP takes only the pistol he starts with and equipment; zombies only
    // their gut bombs and the flags.
    if (p.team == 3) {
        static constexpr int kVip[] = {1, 57, 58, 59, 60, 62, 64, 65, 66, 67, 68, 70, 71, 79, 80, 81, 82, 83, 84};
        if (std::find(std::begin(kVip), std::end(kVip), t) == std::end(kVip)) return false;
    }
    if (gmode_current() == kModeZombies && p.team == 1 && t != 86 && t != 70 && t != 71) return false;
    return true;
}

struct Taken {
    int loaded = 0;     // the loaded ammunition message 25 carries
    bool kept = false;  // part of a stack stayed on the ground
};

// Moves ground item `g` to the player, or applies its effect. `loaded` is
// what the carried item gets (the server passes the ground item's count, a
// client the count the server announced).
Taken take(Tpl& p, Titem& g, int loaded, int ammo, int mode) {
    const int t = g.typ;
    const int slot = weapon_slotof(t);
    Taken out;
    out.loaded = loaded;
    if (slot == 0) {
        Titem::give(p.id, t, -1, -1);
        return out;
    }
    auto carried = p.getweapon(t);
    if (stackable_slot(slot) && carried) {
        // Add to the stack as far as it holds; the rest stays on the ground.
        const int before = carried->ammoin;
        const int want = e_server == 1 ? before + g.ammoin : loaded;
        carried->ammoin = std::max(before, std::min(want, weapon_ammoin[t]));
        g.ammoin -= carried->ammoin - before;
        out.loaded = carried->ammoin;
        out.kept = g.ammoin > 0;
    } else {
        auto item = Titem::give(p.id, t, -1, -1);
        item->ammoin = loaded;
        item->ammo = ammo;
        item->mode = mode;
        if (t == 55) p.bomb = 1;
    }
    sfx(sfx_i_pickup, 0, p.x, p.y, 1.0f);
    return out;
}

int pickup_tile(float v) { return static_cast<int>(v / 32.0f); }

void collect_server(int player, int item) {
    auto p = Tpl::get(player);
    auto g = ground_item(item);
    if (!p || !g) return;
    if (hook_active[HOOK_WALKOVER] == 1) {
        const int r = hook_int(HOOK_WALKOVER, player, item, g->typ, g->ammoin, g->ammo, g->mode);
        // The hook may have removed either of them.
        p = Tpl::get(player);
        g = ground_item(item);
        if (!p || !g || r == 1) return;
    }
    const int t = g->typ;
    if (!may_collect(*p, t)) return;
    const int mode = zoom_type(t) ? 0 : g->mode;
    const int ammo = g->ammo;
    const Taken taken = take(*p, *g, g->ammoin, ammo, mode);
    if (!taken.kept) Titem::freedropped(item);

    send_joined([&](Tudp_p& k) {
        k.wbyte(25);
        k.wbyte(static_cast<uint8_t>(player));
        k.wshort(static_cast<uint16_t>(item));
        k.wbyte(static_cast<uint8_t>(t));
        k.wshort(static_cast<uint16_t>(taken.loaded));
        k.wshort(static_cast<uint16_t>(ammo));
        k.wbyte(static_cast<uint8_t>(mode));
    });
    hook_run(HOOK_COLLECT, player, item, t, taken.loaded, ammo, mode);
    p = Tpl::get(player);
    if (!p) return;
    if (taken.kept && !ground_item(item)) return;

    if (p->bot == 1) {
        p->bestweapon();
        if (p->weapon) game_selectweapon(player, p->weapon->typ, 255, 1);
        if (!(p = Tpl::get(player))) return;
    }
    // An item entity that hands out its item again at once.
    if (auto e = Te::get(pickup_tile(p->x), pickup_tile(p->y)); e && e->typ == 21 && e->state == 0 && e->ints[1] == 1)
        game_spawnitem(e->ints[0], e->x, e->y, -1, 0, -1, -1);
}

void collect_client(int player, int item, int t, int loaded, int ammo, int mode) {
    auto p = Tpl::get(player);
    auto g = ground_item(item);
    if (!p || !g || !weapon_valid(t) || g->typ != t) return;
    if (zoom_type(t)) mode = 0;
    const Taken taken = take(*p, *g, loaded, ammo, mode);
    if (!taken.kept) Titem::freedropped(item);
    if (pickup_is_local(*p) && set_autoswitch != 0 && weapon_slotof(t) != 0) game_selectweapon(player, t, 255, 1);
}

}  // namespace

void game_collect(int player, int item, int typ, int ammoin, int ammo, int mode) {
    if (e_server == 1) collect_server(player, item);
    else collect_client(player, item, typ, ammoin, ammo, mode);
}

}  // namespace zk
