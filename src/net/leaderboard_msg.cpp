// Message 230, the leaderboard: a client asks for the time stamp of the
// server's top list (0) or for one row of it by rank (1); the server answers
// each request on its own, unreliably.
#include "console/con.h"
#include "console/settings.h"
#include "core/helpers.h"
#include "core/state.h"
#include "game/stats.h"
#include "net/floodguard.h"
#include "net/handlers.h"
#include "net/leaderboard.h"
#include "net/net.h"
#include "net/server_start.h"
#include "net/udp/udp.h"

namespace zk {

namespace {

// A table with another time stamp: every row and every request of the
// older one goes.
void new_timestamp(int32_t stamp) {
    if (stamp == LeaderboardPlayer::timestamp) return;
    LeaderboardPlayer::Clear();
    LeaderboardRequest::list_top = Array<LeaderboardRequest::Ptr>(kLeaderboardRanks + 1);
    LeaderboardPlayer::timestamp = stamp;
}

}  // namespace

int n230_leaderboard() {
    if (e_server == 1) {
        const int pid = udp_con ? game_net_pid(udp_con->ip, udp_con->port) : 0;
        if (pid < 1) return kNetBadSender;
        if (udp_p->avail() < 1) return kNetMalformed;
        const int sub = udp_p->rbyte();
        if (set_sv_floodprot == 1 && !Tfloodguard::iguard(static_cast<uint8_t>(pid), udp_con->ip, 230, 80, 3000))
            return kNetBadSender;
        if (sub == 0) {
            auto p = udp_con->Createpacket(0, 1);
            p->wbyte(230);
            p->wbyte(0);
            p->wint(Tstats_user::top_timestamp);
            return kNetOk;
        }
        if (sub != 1) return kNetBadSender;
        const int rank = udp_p->rshort();
        if (rank < 1 || rank > 100) return kNetBadSender;
        if (!Tstats_user::top.valid(rank) || !Tstats_user::top[rank]) return kNetOk;
        const auto& s = *Tstats_user::top[rank];
        auto p = udp_con->Createpacket(0, 1);
        p->wbyte(230);
        p->wbyte(1);
        p->wshort(static_cast<uint16_t>(rank));
        p->wint(Tstats_user::top_timestamp);
        p->wstr(s.name);
        p->wbyte(static_cast<uint8_t>(s.userType));
        p->wlong(s.userID);
        for (int v : {s.score, s.frags, s.deaths, s.assists, s.mvps, s.secs}) p->wint(v);
        return kNetOk;
    }
    if (!udp_con || udp_con->ip != e_server_ip || udp_con->port != e_server_port) return kNetBadSender;
    if (udp_p->avail() < 1) return kNetMalformed;
    const int sub = udp_p->rbyte();
    if (sub == 0) {
        const int32_t stamp = udp_p->rint();
        new_timestamp(stamp);
        // The stamp is shown as every other stamp date is, without seconds
        // ("2023/11/14 22:13"): the date writer's own rule and its examples
        // leave them out, and a line read by a person loses nothing by it.
        // The answer's other description, with seconds, is not followed.
        con(u"Leaderboard Answer - Timestamp :" + GetTimeStampDate(stamp));
        return kNetOk;
    }
    if (sub != 1) return kNetBadSender;
    const int rank = udp_p->rshort();
    if (rank < 1 || rank > 100) return kNetBadSender;
    new_timestamp(udp_p->rint());
    const String name = udp_p->rstr();
    const int type = udp_p->rbyte();
    const int64_t id = udp_p->rlong();
    const int score = udp_p->rint(), frags = udp_p->rint(), deaths = udp_p->rint(), assists = udp_p->rint(),
              mvps = udp_p->rint(), secs = udp_p->rint();
    LeaderboardPlayer::add(rank, name, type, id, score, frags, assists, deaths, mvps, secs);
    return kNetOk;
}

}  // namespace zk
