// World commands. Each handler receives its arguments as the command table
// read them; the world and object operations behind them arrive with their
// subsystems.
#include "console/commands.h"
#include "console/settings.h"
#include "core/helpers.h"

namespace zk {

void cmd_spawnitem(const String&, const String&, const String&, const String&, const String&) {}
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
void cmd_wpndmg(int, const String&, const String&) {}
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
