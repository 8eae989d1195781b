// The ranking of the account records: sort values, the top list, rank and
// detail queries, and the leaderboard rows a client received.
#include <algorithm>
#include <charconv>

#include "console/con.h"
#include "console/settings.h"
#include "core/helpers.h"
#include "game/above.h"
#include "game/player.h"
#include "game/stats.h"

namespace zk {

// Ranks account records by sorting one shared list on a value computed from each record, so a rank
// is simply a position in that list. Every rank or top list request first recomputes the values
// and puts the list in order again, while the detail query refreshes one record and leaves the
// order alone. The leaderboard rows at the end are separate storage, filled row by row and keyed
// by place 1 to 100.
String stats_float(float value, int decimals) {
    char buf[128];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    std::string text = ec == std::errc() ? std::string(buf, end) : std::string("0");
    const bool finite = text.find_first_of("0123456789") != std::string::npos;
    // A whole number such as 3 is written as "3" and becomes "3.0" here, so trimfloatpr gets a
    // decimal point; infinity and NaN contain no digits and stay as they are.
    if (finite && text.find('.') == std::string::npos) text += ".0";
    return trimfloatpr(latin1(text), decimals);
}

void Tstats_user::update() {
    // Without deaths the ratio is the frag count itself, which avoids dividing by zero: 7 frags
    // and 0 deaths give 7.0.
    kdratio = deaths > 0 ? static_cast<float>(frags) / static_cast<float>(deaths) : static_cast<float>(frags);
    sortv = GetSortValue();
}

int Tstats_user::GetSortValue() const {
    switch (set_stats_sort) {
        case 0: return score + frags - deaths;
        case 1: return score + assists - deaths;
        case 2: return score + frags + assists - deaths;
        // Any other setting makes all records equal, and the stable sort then keeps their present
        // order.
        default: return 1;
    }
}

void stats_rank_all() {
    auto& list = Tstats_user::list;
    for (const auto& s : list) s->update();
    // A list already in order (ranked a moment ago) is left as it is, which
    // is the order the stable sort keeps it in.
    const auto better = [](const Tstats_user::Ptr& a, const Tstats_user::Ptr& b) { return a->sortv > b->sortv; };
    if (!std::is_sorted(list.begin(), list.end(), better)) std::stable_sort(list.begin(), list.end(), better);
}

void Tstats_user::GenerateTop() {
    // Slot 0 stays unused so that the index is the rank. Emptying the slots first matters when the
    // list is shorter than 100: with 3 records, slots 4 to 100 must not keep old entries.
    if (top.size() == 101) top.fill(nullptr);
    else top = Array<Ptr>(101);
    top_timestamp = GetTimeStamp();
    LeaderboardPlayer::timestamp = top_timestamp;
    stats_rank_all();
    const size_t n = std::min<size_t>(list.size(), 100);
    for (size_t i = 0; i < n; ++i) top[static_cast<int64_t>(i) + 1] = list[i];
}

// Returns the place counted from 1, or 0 for an account without a record. The shared list is
// reordered on the way.
int stats_getrankuser(int type, int64_t id) {
    stdout_line(u"Generate Rank");
    stats_rank_all();
    const auto& list = Tstats_user::list;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i]->userType == type && list[i]->userID == id) return static_cast<int>(i) + 1;
    return 0;
}

int stats_getrank(int player) {
    auto p = Tpl::get(player);
    if (!p) return 0;
    if (p->korbid > 0) return stats_getrankuser(user_korb, p->korbid);
    // -1 means the player has no account, whereas 0 means no such player or no record.
    if (p->steamid <= 0) return -1;
    return stats_getrankuser(user_steam, p->steamid);
}

String stats_getdetails(int player) {
    auto p = Tpl::get(player);
    if (!p) return u"0";
    if (p->korbid < 1 && p->steamid < 1) return u"-1";
    auto s = p->userstats;
    if (!s && p->korbid > 0) s = Tstats_user::getstatsornull(user_korb, p->korbid);
    if (!s && p->steamid > 0) s = Tstats_user::getstatsornull(user_steam, p->steamid);
    if (!s) return String();
    s->update();
    return str(s->score) + u"," + str(s->frags) + u"," + str(s->deaths) + u"," + stats_float(s->kdratio, 2) + u"," +
           formatsec(s->secs) + u"," + str(s->assists) + u"," + str(s->mvps);
}

int stats_usercount() { return static_cast<int>(Tstats_user::list.size()); }

// ---- leaderboard rows of a client -----------------------------------------

void LeaderboardPlayer::Clear() {
    list_top = Array<Ptr>(101);
    list.clear();
}

LeaderboardPlayer::Ptr LeaderboardPlayer::GetID(int id) {
    for (const auto& row : list)
        if (row->id == id) return row;
    return nullptr;
}

void LeaderboardPlayer::add(int id, const String& name, int userType, int64_t userID, int score, int frags,
                            int assists, int deaths, int mvp, int timeplayed) {
    if (id < 1 || id > 100) return;
    // A place sent twice overwrites its row instead of adding a second one.
    auto row = GetID(id);
    if (!row) {
        row = std::make_shared<LeaderboardPlayer>();
        list.add(row);
    }
    row->id = id;
    row->name = name;
    row->score = score;
    row->frags = frags;
    row->assists = assists;
    row->deaths = deaths;
    row->mvp = mvp;
    row->timeplayed = timeplayed;
    // The record only carries the account for the avatar and flag.
    row->pl = std::make_shared<Tpl>();
    if (userType == user_korb) row->pl->korbid = userID;
    else if (userType == user_steam) row->pl->steamid = userID;
}

void leaderboard_clear() {
    LeaderboardPlayer::Clear();
    leaderboard_requests_clear();
}

}  // namespace zk
