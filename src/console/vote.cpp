// Votes. The console words receive their argument as the command table read
// it; the vote rules arrive with the player records of the game subsystem.
#include "console/commands.h"

namespace zk {

void cmd_vote(const String&) {}
void cmd_votemap(const String&) {}

}  // namespace zk
