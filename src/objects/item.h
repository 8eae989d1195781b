// Items: one instance of a type of the weapon table, either lying on the map
// (a ground item, `player` 0, a unique id of 1 or more) or carried by a
// player (`player` his id, `id` 0). Both kinds live in `Titem::list`.
#pragma once

#include <memory>

#include "core/list.h"
#include "core/text.h"

namespace zk {

struct Titem;
struct Tpl;
using TitemRef = std::shared_ptr<Titem>;

struct Titem {
    int id = 0;
    int typ = 0;
    int player = 0;  // owner; 0 = lying on the map
    int ammo = 0;    // reserve
    int ammoin = 0;  // loaded; for throwables the count carried
    int mode = 0;    // zoom level, silencer or fire mode, laser colour
    int x = 0, y = 0;  // tile while lying on the map
    float rot = 0;
    int water = 0;  // 1 on a water tile
    float watertimer = 0;
    int dropped = 0;     // 1: a player dropped or lost it, so it fades
    int droptimer = 0;   // seconds it has lain; 10000: never fades
    int visible = 0;

    // Every item, ground and carried, in insertion order.
    static inline TList<Titem> list;

    // A ground item on tile (x, y); id -1 takes the lowest free id.
    static TitemRef add(int id, int typ, int x, int y);
    // Gives a type to a player: a carried type refreshes his item of that
    // type (or makes one) and returns it; ammunition -1 is the type's
    // default. Other types act on the player at once (armour, money, ...).
    static TitemRef give(int player, int typ, int ammo, int ammoin);
    static int getnextfreeid();
    static TitemRef get(int id);
    static TitemRef gettype(int typ);
    static int getattile(int x, int y, int typ);
    static int countAtTile(int x, int y, int typ);
    static int droppedcount();
    static int countatplayer(int player, int slot);
    static int counttypeatplayer(int player, int typ);
    static int counttypeammoinatplayer(int player, int typ);
    static int refillammo(int player, int slot, int test);
    // Uses up one unit of the player's first item of the type.
    static void removeone(int player, int typ);
    static int free(int id);
    static void freedropped(int id);
    static void freeatplayer(int player, int typ);
    static void freealltype(int typ);
    static void freeall();
    // Removes a ground item with its fade (the "itemfadeout" hook may keep it).
    static void fadeout(int id);
    static void dropoldarmor(Tpl* player);
    // The items' pass of the world tick: the timed fade of dropped items.
    static void draw();
    // The type named by a text: a number other than 0 as it is, else the
    // first type whose name or reduced name matches; 0 for none.
    static int GetTypeID(StringView text);
};

}  // namespace zk
