// Persistent statistics: one record per player account with its totals
// (userstats.dat), one record per clock hour with traffic and players
// (stats.dat), the ranking built from the accounts, the leaderboard rows a
// client received and the HTML statistics page.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/array.h"
#include "core/list.h"
#include "core/stream.h"
#include "core/text.h"

namespace zk {

struct Tpl;

// Account kinds of a statistics record.
inline constexpr int user_korb = 0;
inline constexpr int user_steam = 1;

struct Tstats_user {
    String name;
    int userType = user_korb;
    int64_t userID = 0;
    int score = 0, frags = 0, deaths = 0, assists = 0, mvps = 0, secs = 0;
    // Computed for the ranking, never stored.
    float kdratio = 0.0f;
    int sortv = 0;

    using Ptr = std::shared_ptr<Tstats_user>;
    // Every record in file order, new ones at the end. A plain vector, not a
    // live-object list: it is sorted in place for every ranking and records
    // only ever leave all together.
    static inline std::vector<Ptr> list;
    // Slots 1..100: the top list of the last ranking; slot 0 stays empty.
    static inline Array<Ptr> top;
    static inline int32_t top_timestamp = 0;

    static constexpr std::u16string_view CuserStats_fileName = u"/userstats.dat";
    static constexpr std::u16string_view versionAlpha = u"userstats alpha";
    static constexpr std::u16string_view versionBeta = u"userstats beta";
    static constexpr std::u16string_view versionSteam = u"userstats steam";

    // The record of this account kind and id, appended (with the name) when
    // missing; an existing record keeps its name.
    static Ptr getstats(int type, int64_t id, const String& name);
    static Ptr getstatsornull(int type, int64_t id);
    // The connected player with that network account or Steam id.
    static std::shared_ptr<Tpl> getuserKORB(int64_t id);
    static std::shared_ptr<Tpl> getuserSteam(int64_t id);
    static int CountKORB();
    static int CountSteam();
    static void loaduser();
    static void saveuser();

    // kdratio and the sort value from the totals.
    void update();
    int GetSortValue() const;
    // Rebuilds the top list (ranks the whole list first).
    static void GenerateTop();
};

// Updates every record and sorts the list best first. The sort is stable:
// records with equal sort values keep their order.
void stats_rank_all();

struct Tstats_general {
    uint8_t day = 0, month = 0;
    uint16_t year = 0;
    uint8_t hour = 0;
    int64_t up = 0, down = 0;
    uint8_t players = 0;

    using Ptr = std::shared_ptr<Tstats_general>;
    static inline std::vector<Ptr> list;
    static constexpr std::u16string_view Cstats_fileName = u"/stats.dat";

    // The record of the current local hour, appended when missing.
    static Ptr getstats();
    static void loadstats();
    static void savestats();
};

// Byte sizes of a userstats record after its name line, by version.
inline constexpr int kUserRecordAlpha = 20, kUserRecordBeta = 28, kUserRecordSteam = 33;
inline constexpr int kHourRecordSize = 22;

// Reads a userstats file's content from a stream into `out`; `path` only
// names the file in the console lines. Returns false when the first line
// names no known version (nothing is read then).
bool stats_read_users(Stream& in, const String& path, std::vector<Tstats_user::Ptr>& out);
// Reads a stats.dat content (the first line is skipped unread).
void stats_read_hours(Stream& in, const String& path, std::vector<Tstats_general::Ptr>& out);
// The bytes of the files as they are written.
std::string stats_user_bytes(const std::vector<Tstats_user::Ptr>& records);
std::string stats_hour_bytes(const std::vector<Tstats_general::Ptr>& records);

inline String stats_lastsave;

// Both files read, then the top list built (every server start).
void stats_load();
// The top list rebuilt and, once loaded, both files written.
void stats_save();
// 1 when the statistics folder exists or could be made, else 0 with a line.
int stats_createFolder();

// A float as plain decimal text (never an exponent; whole values as "7.0")
// cut `decimals` characters after the point, without rounding.
String stats_float(float value, int decimals);

// Rank 1.. of an account in the sorted records, 0 when absent.
int stats_getrankuser(int type, int64_t id);
// A player's rank: 0 for no player, -1 without any account.
int stats_getrank(int player);
// "score,frags,deaths,kd,time,assists,mvps" of a player; "0" for no player,
// "-1" without any account, "" when no record exists.
String stats_getdetails(int player);
int stats_usercount();

// One row of a top list a client received.
struct LeaderboardPlayer {
    std::shared_ptr<Tpl> pl;
    int id = 0;
    String name;
    int mvp = 0, frags = 0, deaths = 0, assists = 0, score = 0, timeplayed = 0;
    int64_t userID = 0;
    int userType = 0;

    using Ptr = std::shared_ptr<LeaderboardPlayer>;
    static inline int32_t timestamp = 0;
    static inline TList<LeaderboardPlayer> list;
    static inline Array<Ptr> list_top;

    static void Clear();
    static Ptr GetID(int id);
    static void add(int id, const String& name, int userType, int64_t userID, int score, int frags, int assists,
                    int deaths, int mvp, int timeplayed);
};

// Empties the leaderboard lists (a server start or a join).
void leaderboard_clear();

// Writes the HTML statistics page to `set_stats_output`.
void stats_generateoutput();

}  // namespace zk
