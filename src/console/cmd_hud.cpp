// HUD text commands. Each handler receives its arguments as the command table
// read them; the messages to the clients arrive with the network subsystem.
#include "console/commands.h"

namespace zk {

void cmd_hudtxt(const String&, const String&, const String&, const String&, const String&, const String&,
                const String&, const String&) {}
void cmd_hudtxtclear(const String&) {}
void cmd_hudtxtmove(const String&, const String&, const String&, const String&, const String&) {}
void cmd_hudtxtalphafade(const String&, const String&, const String&, const String&) {}
void cmd_hudtxtcolorfade(const String&, const String&, const String&, const String&, const String&,
                         const String&) {}

}  // namespace zk
