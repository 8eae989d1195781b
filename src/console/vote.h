// Votes to kick a player or change the map. A player's vote lives in his
// record (`votekick`: the player he votes against, `votemap`: an index into
// the votable maps); the counts are read from there.
#pragma once

namespace zk {

struct TVote {
    static constexpr int MODE_KICK = 1, MODE_MAP = 2;
    // Players in a team whose kick vote names that player.
    static int getVotesForPlayer(int id);
    // Players in a team whose map vote names that map.
    static int getVotesForMap(int index);
};

}  // namespace zk
