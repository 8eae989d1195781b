// A client's leaderboard row requests, paced one by one.
#include "net/leaderboard.h"

#include "console/con.h"
#include "core/state.h"
#include "game/above.h"
#include "game/stats.h"
#include "net/net.h"
#include "net/udp/udp.h"

namespace zk {

namespace {

// Queues leaderboard row requests by rank and sends them to the server one at a time. Adding a
// rank marks its slot, so repeats are dropped until a new time stamp clears the slots. A process
// that is itself the server skips the queue and reads its own top table.
bool rank_ok(int rank) { return rank >= 1 && rank <= kLeaderboardRanks; }

// The statistics record at a rank of the server's top table, or null.
std::shared_ptr<Tstats_user> top_at(int rank) {
    return rank_ok(rank) && Tstats_user::top.valid(rank) ? Tstats_user::top[rank] : nullptr;
}

// A new table: every row and every request of the old one goes.
void adopt_timestamp(int32_t stamp) {
    if (stamp == LeaderboardPlayer::timestamp) return;
    LeaderboardPlayer::Clear();
    LeaderboardRequest::Clear();
    LeaderboardPlayer::timestamp = stamp;
}

void store_row(int rank, const Tstats_user& s) {
    // Assists go before deaths here, while message 230 carries deaths first.
    LeaderboardPlayer::add(rank, s.name, s.userType, s.userID, s.score, s.frags, s.assists, s.deaths, s.mvps,
                           s.secs);
}

}  // namespace

void LeaderboardRequest::Clear() {
    list_top = Array<Ptr>(kLeaderboardRanks + 1);
    list.clear();
}

void LeaderboardRequest::add(int rank) {
    // Must precede the duplicate check, or slots marked under an older stamp would block the rank.
    if (e_server == 1) adopt_timestamp(Tstats_user::top_timestamp);
    if (!rank_ok(rank) || (list_top.valid(rank) && list_top[rank])) return;
    if (!list_top.valid(rank)) list_top = Array<Ptr>(kLeaderboardRanks + 1);
    auto r = std::make_shared<LeaderboardRequest>();
    r->id = rank;
    list_top[rank] = r;
    if (e_server != 1) list.add(r);
    LeaderboardPlayer::add(rank, String(), -1, -1, -1, -1, -1, -1, -1, -1);
    if (e_server == 1)
        if (const auto s = top_at(rank)) store_row(rank, *s);
}

void LeaderboardRequest::update() {
    if (e_server == 1) {
        // Only a non-server process queues requests, so entries found here predate its server
        // role.
        if (!list.empty()) {
            con(u"reset");
            list.clear();
        }
        return;
    }
    auto first = list.begin();
    if (first == list.end()) return;
    const auto r = *first;
    // Calls one to six raise the timer from 0 to 6; the seventh sends. Only the head counts, so
    // each request waits its own six.
    if (rank_ok(r->id) && r->timer <= 5) {
        ++r->timer;
        return;
    }
    if (rank_ok(r->id)) {
        auto c = Tudp_con::get(e_server_ip, static_cast<uint16_t>(e_server_port), 1);
        auto p = c->Createpacket_fit(1, 4);
        p->wbyte(230);
        p->wbyte(1);
        p->wshort(static_cast<uint16_t>(r->id));
    }
    // The slot in list_top stays set, so a sent rank isn't requested again.
    list.remove(r);
}

void leaderboard_requests_clear() { LeaderboardRequest::Clear(); }

}  // namespace zk
