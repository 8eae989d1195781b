// Online network commands. Each handler receives its arguments as the command
// table read them; the master-server client arrives with the network subsystem.
#include "console/commands.h"

namespace zk {

void cmd_korbinfo() {}
void cmd_korbping() {}
void cmd_korbcheckip(const String&) {}
void cmd_korbgetname(const String&) {}
void cmd_korbaddserver() {}

}  // namespace zk
