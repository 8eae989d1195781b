// World commands. Each handler receives its arguments as the command table
// read them; the world and object operations behind them arrive with their
// subsystems.
#include <algorithm>

#include "console/commands.h"
#include "console/con.h"
#include "console/settings.h"
#include "core/helpers.h"
#include "core/state.h"
#include "game/game.h"
#include "objects/item.h"
#include "objects/weapons.h"
#include "world/tiles.h"

namespace zk {

void cmd_spawnitem(const String& type, const String& tx, const String& ty, const String& ammoin, const String& ammo) {
    if (e_server != 1 || (e_state_set != 1 && e_state_set != 2)) return;
    const int typ = Titem::GetTypeID(type);
    if (!weapon_valid(typ)) {
        con(u"\u00A9255000000ERROR: spawnitem - item with type id " + type + u" does not exist!");
        return;
    }
    const int x = to_int(tx), y = to_int(ty);
    if (x < 0 || y < 0 || x > map_xsize || y > map_ysize) {
        con(u"\u00A9255000000ERROR: spawnitem - position is out of map bounds!");
        return;
    }
    // A missing amount is the type's default.
    game_spawnitem(typ, x, y, -1, 0, ammoin.empty() ? -1 : to_int(ammoin), ammo.empty() ? -1 : to_int(ammo));
}
void cmd_spawnobject(const String&, const String&, const String&, const String&, const String&, const String&,
                     const String&) {}
void cmd_spawnnpc(const String&, const String&, const String&, const String&) {}
void cmd_damageobject(const String&, const String&, const String&) {}
void cmd_upgradeobject(const String&, const String&, const String&) {}
void cmd_spawnprojectile(const String&, const String&, const String&, const String&, const String&, const String&) {}
void cmd_freeprojectile(const String&, const String&) {}
void cmd_shoot(const String&, const String&, const String&) {}
void cmd_settile(const std::vector<String>&) {}
void cmd_damagetile(const String&, const String&, const String&) {}
void cmd_trigger(const String&) {}
void cmd_triggerposition(const String&, const String&) {}
void cmd_explosion(const String&, const String&, const String&, const String&, const String&) {}
void cmd_effect(const std::vector<String>&) {}
void cmd_flashposition(const String&, const String&, const String&) {}
void cmd_setbackground(const String&) {}
void cmd_setbackgroundscroll(const String&, const String&) {}
void cmd_setbackgroundtiles(const String&) {}
void cmd_setteamscores(const String&, const String&) {}
void cmd_restart(const String&) {}
void cmd_endround(const String&) {}
void cmd_loadweaponcfg() {}
void cmd_wpndmg(int table, const String& weapon, const String& damage) {
    String text;
    for (char16_t c : lower(weapon))
        if (c != u' ' && c != u'_') text += c;
    int value = to_int(damage);
    if (value < 0) {
        con(u"\u00A9255000000ERROR: wpndmg - negative damage values are not allowed!");
        value = 0;
    }
    value = std::min(value, 100000);
    for (int typ = 0; typ < weapon_name.size(); ++typ) {
        if (!weapon_valid(typ)) continue;
        String name;
        for (char16_t c : lower(weapon_name[typ]))
            if (c != u' ') name += c;
        if (name != text) continue;
        auto& column = table == 1 ? weapon_damage_z1 : (table == 2 ? weapon_damage_z2 : weapon_damage);
        column[typ] = value;
        return;
    }
    con(u"\u00A9255000000ERROR: wpndmg - weapon '" + text + u"' does not exist!");
}
void cmd_building(int, const String&, const String&) {}
void cmd_botfreeze() {}
void cmd_spawnvehicle(const String&, const String&, const String&, const String&) {}

// "default" gives the built-in list; otherwise each entry is an item type
// number. At most 9 items are kept. (Item names join once the weapon table
// can be searched by name.)
String cmd_supplyitems(const String& text) {
    if (equals_nocase(text, u"default")) return set_sv_supply[2];
    String out;
    for (const auto& entry : split(text, u",")) {
        if (out.size() > 8) break;
        out += static_cast<char16_t>(to_int(trimstr(entry)) & 0xFFFF);
    }
    return out;
}

}  // namespace zk
