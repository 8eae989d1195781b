// Votes to kick a player or change the map. A player's vote lives in his
// record (`votekick`: the player he votes against, `votemap`: an index into
// the votable maps, `lastvote`: his cooldown in seconds); the counts are read
// from there. Votes travel as message 43 in both directions.
#pragma once

namespace zk {

struct TVote {
    static constexpr int MODE_KICK = 1, MODE_MAP = 2;
    static constexpr int MAXSHORT = 65535;
    // Sent in place of a vote value; any value above ERR_LIMIT is an error code.
    static constexpr int ERR_WAIT = 65534, ERR_KICK_DISABLED = 65525, ERR_KICK_SELF = 65524,
                         ERR_MAP_DISABLED = 65515;
    static constexpr int ERR_LIMIT = 65434;

    // A kick vote of `voter` against player `value`, or a map vote for the
    // votable map at index `value`. `own` is 1 when this process's own
    // command casts it, 0 when it arrived as a message.
    static void votekick(int voter, int value, int own);
    static void votemap(int voter, int value, int own);
    // Kicks at most one player whose votes reach the kick ratio.
    static void tryKickPlayerWithVotes();
    // Changes to the first votable map whose votes reach the map ratio.
    static void tryChangeMapWithVotes();
    // Players in a team whose kick vote names that player.
    static int getVotesForPlayer(int id);
    // Players in a team whose map vote names that map.
    static int getVotesForMap(int index);
    // Message 43 to every joined player, and a client's to its server.
    static void forwardVoteAsServer(int voter, int mode, int value);
    static void sendVoteAsClient(int mode, int value);
};

}  // namespace zk
