// Leaderboard requests: a client asks the server for the time stamp of its
// top-100 table and for single rows by rank, one request every few calls of
// the leaderboard view; the server answers each request on its own.
#pragma once

#include <memory>

#include "core/array.h"
#include "core/list.h"

namespace zk {

// The highest rank of the table.
inline constexpr int kLeaderboardRanks = 100;

// One pending row request of a client.
struct LeaderboardRequest {
    int id = 0;     // the requested rank, 1..100
    int timer = 0;  // update calls the request has waited

    using Ptr = std::shared_ptr<LeaderboardRequest>;
    // The queue, in the order of requests.
    static inline TList<LeaderboardRequest> list;
    // Slots 1..100: the ranks already requested since the table's time stamp.
    static inline Array<Ptr> list_top{kLeaderboardRanks + 1};

    static void Clear();
    // Asks for a rank once per time stamp; a placeholder row stands in until
    // the answer comes (on the server the real row at once).
    static void add(int rank);
    // Once per call of the leaderboard view: a client sends the first
    // request of the queue once it has waited 6 calls.
    static void update();
};

}  // namespace zk
