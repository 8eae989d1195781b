// Items lying on the map or carried by players.
#include "objects/item.h"

#include <algorithm>
#include <vector>

#include "console/settings.h"
#include "core/declared_media.h"
#include "core/events.h"
#include "core/media.h"
#include "core/state.h"
#include "objects/above.h"
#include "objects/weapons.h"
#include "world/entity.h"
#include "world/particles.h"
#include "world/player.h"
#include "world/send.h"
#include "world/tiles.h"
#include "world/trigger.h"

namespace zk {

namespace {

// Works on one list that holds ground items, with player 0 and an id, and carried ones, with id 0
// and a player. Giving a type with a weapon slot creates or refreshes a carried item, while other
// types change the player directly. The draw pass ages dropped items and hands those that are due
// to fadeout. A player's weapon field also refers to an item, so removeone and freealltype clear
// it along with the list entry.
bool carried_by(const Titem& item, int player) { return player > 0 && item.id == 0 && item.player == player; }

void item_add_money(Tpl& p, int amount) { p.money = std::min(p.money + amount, 16000); }

// Entity event 1 at the first taken flag of that side (0 red, 1 blue): the
// flag returns to its base.
void return_flag(int side) {
    for (const auto& e : Te::list)
        if (e->typ == 15 && e->ints[0] == side && e->state == 1) {
            Tee::run(e->x, e->y, 1, 0, 1, 0, 0);
            return;
        }
}

}  // namespace

TitemRef Titem::add(int id, int typ, int x, int y) {
    auto item = std::make_shared<Titem>();
    // A given id is not checked against the list, so the caller keeps ground ids unique; get
    // returns the first match.
    item->id = id == -1 ? getnextfreeid() : id;
    // The position is worked out from the arguments because the item's own x and y are still 0:
    // tile 3 has its centre at 3 * 32 + 16 = 112.
    if (set_sv_physics[1] != 0) physics_item_set(item, static_cast<float>(x * 32 + 16), static_cast<float>(y * 32 + 16));
    item->typ = typ;
    item->x = x;
    item->y = y;
    list.add(item);
    if (map_in_bounds(x, y) && map_mode.valid(x, y) && map_mode(x, y) == 14) item->water = 1;
    return item;
}

// Null is also the normal result for a type that acts on the player, so it does not signal a
// failure.
TitemRef Titem::give(int player, int typ, int ammo, int ammoin) {
    if (weapon_slotof(typ) != 0) {
        // The owner is not looked up: any id from 1 gets the item. Owner 0
        // marks a ground item, so a lower id gets none rather than a ground
        // item without an id or a tile.
        if (player < 1) return nullptr;
        TitemRef item;
        for (const auto& i : list)
            if (i->player == player && i->typ == typ) {
                item = i;
                break;
            }
        if (!item) {
            item = std::make_shared<Titem>();
            list.add(item);
        }
        item->player = player;
        item->typ = typ;
        // Counts are replaced, not added up: -1 puts a carried item back to the type's default,
        // and 0 empties it.
        item->ammo = ammo == -1 ? weapon_ammo[typ] : ammo;
        item->ammoin = ammoin == -1 ? weapon_ammoin[typ] : ammoin;
        return item;
    }
    auto p = Tpl::get(player);
    if (!p) return nullptr;
    auto sound = [&p](const TResSfxRef& s) { sfx(s, 0, p->x, p->y, 1.0f); };
    switch (typ) {
        case 56: p->defuse = 1; sound(sfx_i_pickup); break;
        case 57: p->armor = 65; sound(sfx_i_kevlar); break;
        case 58: p->armor = 100; sound(sfx_i_kevlar); break;
        case 59: p->nv = 1; sound(sfx_i_pickup); break;
        case 60: p->gasmask = 1; sound(sfx_i_pickup); break;
        case 61: refillammo(player, 1, 0); sound(sfx_i_ammo); break;
        case 62: refillammo(player, 2, 0); sound(sfx_i_ammo); break;
        case 64: p->health = p->maxhealth; sound(sfx_i_pickup); break;
        case 65: p->health = std::min(p->health + 20, p->maxhealth); sound(sfx_i_pickup); break;
        case 66: item_add_money(*p, 100); sound(sfx_i_pickup); break;
        case 67: item_add_money(*p, 500); sound(sfx_i_pickup); break;
        case 68: item_add_money(*p, 1000); sound(sfx_i_pickup); break;
        case 70:
            sound(sfx_i_pickup);
            // Team 2 and higher take this flag; others get the money and send the flag of side 0
            // home. Type 71 mirrors this, with team 1 as the taker and side 1.
            if (p->team > 1) {
                p->flag = 1;
            } else {
                item_add_money(*p, 1000);
                return_flag(0);
            }
            break;
        case 71:
            sound(sfx_i_pickup);
            if (p->team == 1) {
                p->flag = 1;
            } else {
                item_add_money(*p, 1000);
                return_flag(1);
            }
            break;
        case 79: case 80: case 81: case 82: case 83: case 84:
            // Must run before the new value is set, since it reads the old armor to choose the
            // item to drop. Wearing 203 and taking type 79 drops type 81 and leaves armor at 201.
            dropoldarmor(p.get());
            p->armor = 201 + (typ - 79);
            sound(sfx_i_kevlar);
            break;
        default: break;
    }
    return nullptr;
}

int Titem::getnextfreeid() {
    std::vector<int> used;
    for (const auto& i : list) used.push_back(i->id);
    // Sorting makes one pass enough. With ids 0, 0, 1, 2 and 4 the zeros of carried items are
    // passed over, 1 and 2 raise id to 3, and 4 ends the search, so 3 is free.
    std::sort(used.begin(), used.end());
    int id = 1;
    for (int u : used)
        if (u == id) ++id;
        else if (u > id) break;
    return id;
}

// Expects an id of 1 or more; 0 would give the first carried item, as those share that id.
TitemRef Titem::get(int id) {
    for (const auto& i : list)
        if (i->id == id) return i;
    return nullptr;
}

TitemRef Titem::gettype(int typ) {
    for (const auto& i : list)
        if (i->player == 0 && i->typ == typ) return i;
    return nullptr;
}

int Titem::getattile(int x, int y, int typ) {
    // Carried items made by give keep x and y at 0, so without the player test they would count as
    // lying on tile (0, 0). Type 0 matches any type.
    for (const auto& i : list)
        if (i->player == 0 && i->x == x && i->y == y && (typ == 0 || i->typ == typ)) return 1;
    return 0;
}

int Titem::countAtTile(int x, int y, int typ) {
    int n = 0;
    for (const auto& i : list)
        if (i->player == 0 && i->x == x && i->y == y && (typ == 0 || i->typ == typ)) ++n;
    return n;
}

int Titem::droppedcount() {
    int n = 0;
    for (const auto& i : list)
        if (i->player == 0) ++n;
    return n;
}

int Titem::countatplayer(int player, int slot) {
    int n = 0;
    for (const auto& i : list)
        if (carried_by(*i, player) && (slot == -1 || weapon_slotof(i->typ) == slot)) ++n;
    return n;
}

int Titem::counttypeatplayer(int player, int typ) {
    int n = 0;
    for (const auto& i : list)
        if (carried_by(*i, player) && i->typ == typ) ++n;
    return n;
}

int Titem::counttypeammoinatplayer(int player, int typ) {
    for (const auto& i : list)
        if (carried_by(*i, player) && i->typ == typ) return i->ammoin;
    return 0;
}

int Titem::refillammo(int player, int slot, int test) {
    int below = 0;
    for (const auto& i : list) {
        if (!carried_by(*i, player) || !weapon_valid(i->typ) || weapon_slot[i->typ] != slot) continue;
        if (i->ammo >= weapon_ammo[i->typ]) continue;
        below = 1;
        if (test == 0) i->ammo = weapon_ammo[i->typ];
    }
    return below;
}

void Titem::removeone(int player, int typ) {
    // Player 0 would match items on the ground.
    if (player < 1) return;
    for (auto it = list.begin(); it != list.end(); ++it) {
        auto i = *it;
        if (i->player != player || i->typ != typ) continue;
        // A count of 3 becomes 2 and the item stays; at 1 or less it becomes 0 and the item goes,
        // unless its slot is 6.
        if (i->ammoin > 1) {
            --i->ammoin;
            return;
        }
        i->ammoin = std::max(i->ammoin - 1, 0);
        // An empty satchel charge stays: its detonator is still in hand.
        if (weapon_slotof(typ) == 6) return;
        list.remove(it.link());
        // Whatever is in hand is let go, so weapon cannot go on referring to the removed item.
        if (auto p = Tpl::get(player)) p->weapon.reset();
        return;
    }
}

int Titem::free(int id) {
    for (auto it = list.begin(); it != list.end(); ++it)
        if ((*it)->id == id) {
            list.remove(it.link());
            return 1;
        }
    return 0;
}

void Titem::freedropped(int id) {
    // The loop runs on after a removal, which needs a list iterator that survives the unlinking of
    // its own element.
    for (auto it = list.begin(); it != list.end(); ++it)
        if ((*it)->player == 0 && (id == -1 || (*it)->id == id)) list.remove(it.link());
}

void Titem::freeatplayer(int player, int typ) {
    for (auto it = list.begin(); it != list.end(); ++it)
        if (carried_by(**it, player) && (*it)->typ == typ) list.remove(it.link());
}

void Titem::freealltype(int typ) {
    // The hands are emptied first, because contains must still find the item in the list.
    for (const auto& p : Tpl::list)
        if (p->weapon && p->weapon->typ == typ && list.contains(p->weapon.get())) p->weapon.reset();
    for (auto it = list.begin(); it != list.end(); ++it)
        if ((*it)->typ == typ) list.remove(it.link());
}

void Titem::freeall() { list.clear(); }

void Titem::fadeout(int id) {
    // Only ground items fade; carried items all have id 0.
    if (id < 1) return;
    TitemRef item;
    for (const auto& i : list)
        if (i->id == id && i->player == 0) {
            item = i;
            break;
        }
    if (!item) return;
    if (e_server == 1) {
        // The hook runs before anything is sent or removed; a result of 1 keeps the item, and the
        // 10000 makes draw skip it from then on.
        if (hook_int(HOOK_ITEMFADEOUT, item->id, item->typ, item->x, item->y) == 1) {
            item->droptimer = 10000;
            return;
        }
        send_joined([id](Tudp_p& p) {
            p.wbyte(40);
            p.wshort(static_cast<uint16_t>(id));
        });
    }
    auto fx = Tp::Create(28, static_cast<float>(item->x), static_cast<float>(item->y), 5);
    fx->frame = static_cast<float>(item->typ);
    fx->fx = static_cast<float>(item->water);
    fx->rot = item->rot;
    // The physics rotation is turned from radians to degrees: 1.5708 times 57.2958 is about 90.
    if (set_sv_physics[1] != 0)
        if (float rotation = 0; physics_item_rotation(item->id, rotation)) fx->rot += rotation * 57.2958f;
    list.remove(item);
}

void Titem::dropoldarmor(Tpl* player) {
    if (!player || player->armor < 201 || player->armor > 206) return;
    game_spawnitem(79 + (player->armor - 201), player->tilex, player->tiley, -1, 1, -1, -1);
}

void Titem::draw() {
    const int mode = gmode_current();
    const bool fading = sec_over && e_server == 1 && mode >= 1 && mode <= 3;
    // Ids are collected first, since fadeout unlinks items and may run a hook, which could disturb
    // the walk over the list.
    std::vector<int> due;
    for (const auto& i : list) {
        i->visible = 0;
        if (i->id < 1) continue;
        if (!fading || i->dropped != 1 || i->droptimer == 10000) continue;
        ++i->droptimer;
        if (i->droptimer >= set_sv_weaponfadeout) due.push_back(i->id);
    }
    for (int id : due) fadeout(id);
}

int Titem::GetTypeID(StringView text) {
    // A number is returned without a range check, so "250" gives 250 although names are searched
    // only for ids 1 to 99.
    if (const int n = to_int(text); n != 0) return n;
    const String wanted = lower(text);
    // Unused ids take part too: an empty text names the first of them.
    for (int id = 1; id <= 99 && id < weapon_name.size(); ++id) {
        if (wanted == lower(weapon_iname[id]) || wanted == lower(weapon_name[id]) ||
            wanted == weapon_basename(weapon_iname[id]))
            return id;
    }
    return 0;
}

}  // namespace zk
