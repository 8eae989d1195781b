// Spawning items: a new ground item with sensible ammunition, announced to
// every joined player.
#include <algorithm>

#include "core/random.h"
#include "core/state.h"
#include "game/game.h"
#include "game/send.h"
#include "objects/item.h"
#include "objects/weapons.h"

namespace zk {

namespace {

// An amount as message 33 carries it: the argument + 1, 0 for the default
// (any negative argument), at most 65535.
uint16_t amount_field(int value) { return static_cast<uint16_t>(value < 0 ? 0 : std::min(value, 65534) + 1); }

}  // namespace

void game_spawnitem(int typ, int x, int y, int id, int dropped, int ammoin, int ammo) {
    if (!weapon_valid(typ)) return;
    auto item = Titem::add(id, typ, x, y);
    const int slot = weapon_slot[typ];
    if (typ == 55 || (slot != 4 && slot != 5 && slot != 6)) {
        item->ammo = ammo < 0 ? weapon_ammo[typ] : std::max(std::min(ammo, weapon_ammo[typ]), 0);
        item->ammoin = ammoin < 0 ? weapon_ammoin[typ] : std::max(std::min(ammoin, weapon_ammoin[typ]), 0);
    } else {
        item->ammo = 0;
        item->ammoin = ammoin < 0 ? 1 : std::max(std::min(ammoin, weapon_ammoin[typ]), 1);
    }
    item->rot = static_cast<float>(Rnd(0, 360));
    if (e_server != 1) return;
    if (dropped == 1) item->dropped = 1;
    const int item_id = item->id;
    send_joined([&](Tudp_p& p) {
        p.wbyte(33);
        p.wbyte(static_cast<uint8_t>(typ));
        p.wshort(static_cast<uint16_t>(item_id));
        p.wshort(static_cast<uint16_t>(x));
        p.wshort(static_cast<uint16_t>(y));
        p.wshort(amount_field(ammoin));
        p.wshort(amount_field(ammo));
    });
}

}  // namespace zk
