// Information listings and cache commands.
#include "console/commands.h"
#include "console/con.h"
#include "console/parse.h"
#include "console/settings.h"
#include "core/mods.h"

namespace zk {

namespace {

String mod_string(const std::vector<String>& list) {
    String out;
    for (const auto& entry : list) {
        out += entry;
        if (entry != list.back()) out += u",";
    }
    return out;
}

}  // namespace

String GetCmdModString() { return mod_string(set_cmdModList); }
String GetServerModString() { return mod_string(set_serverModList); }

void cmd_aliases() {
    con(u"----- List of Aliases -----");
    for (const auto& a : Talias::list) con(u"alias '" + a->name + u"' '" + a->script + u"'");
}

// The listings below arrive with the subsystems whose tables they print.
void cmd_players() {}
void cmd_connections() {}
void cmd_maps() {}
void cmd_mapinfo() {}
void cmd_resources() {}
void cmd_entities() {}
void cmd_items() {}
void cmd_debugstats() {}
void cmd_memory() {}
void cmd_netinfo() {}
void cmd_clearcache() {}

}  // namespace zk
