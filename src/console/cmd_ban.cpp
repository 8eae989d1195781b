// Kick, ban and reroute commands. Each handler receives its arguments as the
// command table read them; the ban list and the leave operation arrive with
// the network subsystem.
#include "console/commands.h"

namespace zk {

void cmd_kick(const String&, const String&) {}
void cmd_ban(int, const String&, const String&, const String&) {}
void cmd_reroute(const String&, const String&) {}
void cmd_listbans() {}

}  // namespace zk
