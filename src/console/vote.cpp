// Votes. The console words receive their argument as the command table read
// it; the vote rules arrive with the player records of the game subsystem.
#include "console/vote.h"

#include "console/commands.h"
#include "game/player.h"

namespace zk {

void cmd_vote(const String&) {}
void cmd_votemap(const String&) {}

int TVote::getVotesForPlayer(int id) {
    int n = 0;
    for (const auto& p : Tpl::list)
        if (p->team > 0 && p->votekick == id) ++n;
    return n;
}

int TVote::getVotesForMap(int index) {
    int n = 0;
    for (const auto& p : Tpl::list)
        if (p->team > 0 && p->votemap == index) ++n;
    return n;
}

}  // namespace zk
