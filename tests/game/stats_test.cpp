// The statistics files, the ranking and the minute step, in a scratch folder
// with a fixed wall clock in UTC.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "app/frameloop.h"
#include "console/con.h"
#include "console/settings.h"
#include "core/clock.h"
#include "core/files.h"
#include "core/frameclock.h"
#include "core/state.h"
#include "game/game.h"
#include "game/player.h"
#include "game/stats.h"
#include "game/stats_files.h"
#include "testkit/scratch.h"

namespace zk {
namespace {

// 16 Dec 2026 10:20:00 UTC.
constexpr int64_t kStatsNow = 1797416400;
int64_t stats_fixed_now() { return kStatsNow; }

// Packs the low n bytes of v, lowest first, so le(2026, 2) gives EA 07 on any machine. n may be at
// most 8, since a shift by 64 bits is undefined.
std::string le(uint64_t v, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return out;
}

// The name holds the raw Latin-1 bytes of the file. Type and id together pick the user: type 0
// goes with a player's korbid, type 1 with his steamid.
struct Rec {
    std::string name;
    int type;
    int64_t id;
    int score, frags, deaths, assists, mvps, secs;
};

// After the name line come 33 bytes without separators: one for the type, eight for the id and
// four for each of the six counters. A reader has to count bytes to find the next name.
std::string steam_record(const Rec& r) {
    return r.name + "\r\n" + le(static_cast<uint64_t>(r.type), 1) + le(static_cast<uint64_t>(r.id), 8) +
           le(static_cast<uint32_t>(r.score), 4) + le(static_cast<uint32_t>(r.frags), 4) +
           le(static_cast<uint32_t>(r.deaths), 4) + le(static_cast<uint32_t>(r.assists), 4) +
           le(static_cast<uint32_t>(r.mvps), 4) + le(static_cast<uint32_t>(r.secs), 4);
}

std::string steam_file(const std::vector<Rec>& recs) {
    std::string out = "userstats steam\r\n";
    for (const auto& r : recs) out += steam_record(r);
    return out;
}

// Binary mode keeps line ends and zero bytes as they are on disk. A file that cannot be opened
// yields an empty string.
std::string stats_read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The statistics live in globals (settings, both record lists, players, the loaded flag), so they
// are reset before and after each test. Files are put into dir_ and read back under the same
// relative paths.
class StatsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Copied before setenv runs, because the pointer from getenv may not survive a change of
        // the variable. An unset TZ is kept as empty, and TearDown then removes it again.
        old_tz_ = std::getenv("TZ") ? std::getenv("TZ") : "";
        setenv("TZ", "UTC", 1);
        // Makes the C library take up the changed TZ; otherwise the expected hour 10 would depend
        // on the machine's zone.
        tzset();
        set_wall_clock(stats_fixed_now);
        set_stats = 1;
        set_stats_sort = 1;
        set_stats_update = 5;
        // Set with a backslash, while the tests put and read the files under sys/stats, so both
        // forms must lead to the same folder. Messages show the path as set here.
        set_stats_folder = u"sys\\stats";
        set_stats_output = u"serverstats.html";
        set_silent = 0;
        stats_loaded = 0;
        Tstats_user::list.clear();
        Tstats_general::list.clear();
        Tpl::freeall();
    }
    void TearDown() override {
        Tpl::freeall();
        Tstats_user::list.clear();
        Tstats_general::list.clear();
        stats_loaded = 0;
        set_silent = 1;
        set_wall_clock(nullptr);
        if (old_tz_.empty()) unsetenv("TZ");
        else setenv("TZ", old_tz_.c_str(), 1);
        tzset();
    }
    std::string out(const std::function<void()>& f) { return testkit::capture_stdout(f); }

    testkit::ScratchFolder dir_{"stats"};
    std::string old_tz_;
};

// Runs from the highest score to the lowest, so a save that ranks its records would leave the
// order alone and files can be compared whole. The second id does not fit in 32 bits, and that
// name has a byte above 7F.
const std::vector<Rec> kSorted = {
    {"Alice", 0, 11, 40, 30, 10, 5, 2, 3600},
    {"B\xe9la <x>", 1, 76561198000000001LL, 20, 15, 6, 3, 1, 59},
    {"Carl", 0, 12, 5, 4, 9, 0, 0, 7},
};

TEST_F(StatsTest, SteamFileRoundTripsByteForByte) {
    const std::string file = steam_file(kSorted);
    dir_.put("sys/stats/userstats.dat", file);
    std::string hours = "whatever the first line says\r\n";
    // Each hour record is 22 bytes: day, month, two bytes of year, hour, two eight-byte values and
    // one last byte. The first long value exceeds 32 bits, so narrowing it would break the
    // comparison.
    for (int h = 0; h < 3; ++h)
        hours += le(16, 1) + le(12, 1) + le(2026, 2) + le(static_cast<uint64_t>(h), 1) +
                 le(1000000000000ULL + static_cast<uint64_t>(h), 8) + le(77, 8) + le(3, 1);
    dir_.put("sys/stats/stats.dat", hours);
    stats_load();
    ASSERT_EQ(Tstats_user::list.size(), 3u);
    ASSERT_EQ(Tstats_general::list.size(), 3u);
    EXPECT_EQ(Tstats_user::list[1]->name, u"B\u00e9la <x>");
    stats_save();
    EXPECT_EQ(stats_read_file("sys/stats/userstats.dat"), file);
    // The first line of stats.dat is not checked on loading and is written anew, so only the bytes
    // after it must match.
    EXPECT_EQ(stats_read_file("sys/stats/stats.dat"), "stats alpha\r\n" + hours.substr(hours.find('\n') + 1));
    EXPECT_EQ(stats_lastsave, u"16 Dec 2026 10");
}

TEST_F(StatsTest, OlderVersionsAreSavedAsSteamWithZeroAssistsAndMvps) {
    struct Case {
        std::string header, record;
    };
    const std::string name = "Old\r\n";
    const Case cases[] = {
        {"userstats alpha", name + le(42, 4) + le(7, 4) + le(6, 4) + le(5, 4) + le(99, 4)},
        {"userstats beta", name + le(42, 4) + le(7, 4) + le(6, 4) + le(5, 4) + le(0, 4) + le(0, 4) + le(99, 4)},
    };
    // An alpha record has id, score, frags, deaths and seconds in four bytes each; beta puts two
    // more fields before the seconds. Neither has a type, and both are saved with type 0. The
    // second pass must still save one record, not two.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        dir_.put("sys/stats/userstats.dat", c.header + "\r\n" + c.record);
        stats_load();
        stats_save();
        EXPECT_EQ(stats_read_file("sys/stats/userstats.dat"), steam_file({{"Old", 0, 42, 7, 6, 5, 0, 0, 99}}));
    }
}

TEST_F(StatsTest, RecordCutInsideKeepsTheEarlierOnes) {
    const std::string file = steam_file(kSorted);
    dir_.put("sys/stats/userstats.dat", file.substr(0, file.size() - 1));
    const std::string printed = out([] { stats_load(); });
    EXPECT_NE(printed.find("Stats: Unexpected end of file in 'sys\\stats/userstats.dat'"), std::string::npos);
    EXPECT_EQ(Tstats_user::list.size(), 2u);
    stats_save();
    EXPECT_EQ(stats_read_file("sys/stats/userstats.dat"), steam_file({kSorted[0], kSorted[1]}));
}

TEST_F(StatsTest, WrongFirstLineKeepsABadCopyBeforeTheNextSave) {
    const std::string file = "userstats gamma\r\n" + steam_record(kSorted[0]);
    dir_.put("sys/stats/userstats.dat", file);
    const std::string printed = out([] { stats_load(); });
    EXPECT_NE(printed.find("Stats: wrong userstats file format"), std::string::npos);
    EXPECT_NE(printed.find("userstats.dat.bad"), std::string::npos);
    EXPECT_TRUE(Tstats_user::list.empty());
    // The list is empty now, so this save has none of the old records to write; the .bad file must
    // still hold the original bytes afterwards.
    stats_save();
    EXPECT_EQ(stats_read_file("sys/stats/userstats.dat.bad"), file);
}

TEST_F(StatsTest, NamesThatWouldBreakTheLineAreWrittenWithAQuestionMark) {
    // The zero is added as a single character because a literal would end at it. U+0141 has no
    // Latin-1 byte and becomes a question mark like the three control characters, while U+00FF is
    // stored as FF.
    auto s = Tstats_user::getstats(0, 5, String(u"a\nb") + u'\0' + u"c\rd\u0141e\u00ff");
    stats_loaded = 1;
    stats_save();
    EXPECT_EQ(stats_read_file("sys/stats/userstats.dat"), steam_file({{"a?b?c?d?e\xff", 0, 5, 0, 0, 0, 0, 0, 0}}));
    stats_load();
    ASSERT_EQ(Tstats_user::list.size(), 1u);
    EXPECT_EQ(Tstats_user::list[0]->userID, 5);
}

TEST_F(StatsTest, DamagedFilesNeverCrashAndKeepCompleteRecords) {
    const std::string good = steam_record(kSorted[0]);
    struct Case {
        const char* what;
        std::string users, hours;
        size_t users_kept, hours_kept;
    };
    // In 64 zero bytes the first one ends the header line, and the other 63 hold two 22-byte hour
    // records but not three; as a user file the same bytes have a wrong header. The 21 bytes after
    // "x" are one short of an hour record. The last case ends in a 3 MiB name line without a line
    // end, which must not cost the complete record before it.
    const Case cases[] = {
        {"empty", "", "", 0, 0},
        {"header only, no line end", "userstats steam", "stats alpha", 0, 0},
        {"zero bytes", std::string(64, '\0'), std::string(64, '\0'), 0, 2},
        {"zero byte ends the header", std::string("userstats steam\0", 16) + good, "x\n" + std::string(21, 'z'), 1,
         0},
        {"huge name line", "userstats steam\n" + good + std::string(3 << 20, 'n'), "", 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dir_.put("sys/stats/userstats.dat", c.users);
        dir_.put("sys/stats/stats.dat", c.hours);
        out([] { stats_load(); });
        EXPECT_EQ(Tstats_user::list.size(), c.users_kept);
        EXPECT_EQ(Tstats_general::list.size(), c.hours_kept);
    }
}

TEST_F(StatsTest, HourRecordOfTheCurrentLocalHour) {
    auto a = Tstats_general::getstats();
    EXPECT_EQ(a, Tstats_general::getstats());
    EXPECT_EQ(a->day, 16);
    EXPECT_EQ(a->month, 12);
    EXPECT_EQ(a->year, 2026);
    EXPECT_EQ(a->hour, 10);
}

// The player has both accounts and the file has a record for each. He is there before the load, so
// stats_load itself has to bind him, and korbid wins over steamid.
TEST_F(StatsTest, JoinBindingPrefersTheNetworkAccount) {
    auto p = Tpl::add(1, -1);
    p->korbid = 11;
    p->steamid = 76561198000000001LL;
    dir_.put("sys/stats/userstats.dat", steam_file(kSorted));
    stats_load();
    ASSERT_TRUE(p->userstats);
    EXPECT_EQ(p->userstats->userID, 11);
}

// ---- ranking -------------------------------------------------------------

TEST_F(StatsTest, SortValueByStatsSort) {
    Tstats_user s;
    s.score = 10;
    s.frags = 4;
    s.assists = 5;
    s.deaths = 3;
    const std::pair<int, int> cases[] = {{0, 11}, {1, 12}, {2, 16}};
    for (auto [sort, value] : cases) {
        set_stats_sort = sort;
        EXPECT_EQ(s.GetSortValue(), value) << sort;
    }
}

TEST_F(StatsTest, FloatTextIsPlainDecimalsCut) {
    struct Case {
        float v;
        int decimals;
        const char16_t* text;
    };
    // Digits are cut, not rounded: 2/3 with one decimal is 0.6. The number of decimals is an upper
    // limit, so 3.5 gets no padding, and neither tiny nor large values turn to an exponent.
    const Case cases[] = {
        {7.0f, 2, u"7.0"}, {3.5f, 2, u"3.5"},        {10.0f / 3.0f, 2, u"3.33"}, {2.0f / 3.0f, 1, u"0.6"},
        {0.00001f, 4, u"0.0000"}, {0.0005f, 4, u"0.0005"}, {-1.25f, 1, u"-1.2"},   {12345678.0f, 4, u"12345678.0"},
    };
    for (const auto& c : cases) EXPECT_EQ(stats_float(c.v, c.decimals), c.text) << c.v;
}

TEST_F(StatsTest, RankQueriesAndDetails) {
    for (const auto& r : kSorted) {
        auto s = Tstats_user::getstats(r.type, r.id, latin1(r.name));
        s->score = r.score;
        s->frags = r.frags;
        s->deaths = r.deaths;
        s->assists = r.assists;
        s->mvps = r.mvps;
        s->secs = r.secs;
    }
    auto kd = Tstats_user::getstats(0, 13, u"Kay");
    kd->frags = 7;
    auto none = Tpl::add(1, -1);
    auto korb = Tpl::add(1, -1);
    korb->korbid = 13;
    int ranks[4] = {};
    const std::string printed = out([&] {
        ranks[0] = stats_getrankuser(1, 76561198000000001LL);
        ranks[1] = stats_getrankuser(0, 999);
        ranks[2] = stats_getrank(none->id);
        ranks[3] = stats_getrank(korb->id);
    });
    // Ranks count from 1. An id without a record gives 0, and a player without an account gives
    // -1.
    EXPECT_EQ(ranks[0], 2);
    EXPECT_EQ(ranks[1], 0);
    EXPECT_EQ(ranks[2], -1);
    EXPECT_EQ(ranks[3], 3);
    size_t lines = 0;
    for (size_t at = printed.find("Generate Rank"); at != std::string::npos; at = printed.find("Generate Rank", at + 1))
        ++lines;
    EXPECT_EQ(lines, 3u);
    EXPECT_EQ(stats_getdetails(none->id), u"-1");
    EXPECT_EQ(stats_getdetails(99), u"0");
    // The fourth field is frags per death. Without deaths it is the frag count itself, 7.0; with
    // two deaths it is 7 / 2 = 3.5.
    EXPECT_EQ(stats_getdetails(korb->id), u"0,7,0,7.0,0 s,0,0");
    kd->deaths = 2;
    EXPECT_EQ(stats_getdetails(korb->id), u"0,7,2,3.5,0 s,0,0");
}

TEST_F(StatsTest, TopListHoldsTheBestHundredAndTiesKeepListOrder) {
    // The 50 multiples of three score their own value, the other hundred score 7. The 47 scores
    // from 9 to 147 lead, 53 of the records with 7 fill the remaining places, and 0, 3 and 6 drop
    // out.
    for (int i = 0; i < 150; ++i) Tstats_user::getstats(0, i + 1, u"p")->score = i % 3 == 0 ? i : 7;
    Tstats_user::GenerateTop();
    EXPECT_EQ(Tstats_user::top_timestamp, static_cast<int32_t>(kStatsNow));
    EXPECT_FALSE(Tstats_user::top[0]);
    for (int r = 1; r <= 100; ++r) ASSERT_TRUE(Tstats_user::top[r]) << r;
    EXPECT_EQ(Tstats_user::top[1]->score, 147);
    // Records of score 7 follow in the order they were added.
    int64_t last = 0;
    for (int r = 1; r <= 100; ++r) {
        if (Tstats_user::top[r]->score != 7) continue;
        EXPECT_GT(Tstats_user::top[r]->userID, last);
        last = Tstats_user::top[r]->userID;
    }
}

// The rank is the key: the second add for rank 3 replaces the first, and rank 101 adds no row. An
// id given with type 1 ends up as steamid.
TEST_F(StatsTest, LeaderboardRowsAreUpdatedInPlace) {
    LeaderboardPlayer::Clear();
    LeaderboardPlayer::add(3, u"a", 0, 5, 1, 2, 3, 4, 5, 6);
    LeaderboardPlayer::add(3, u"b", 1, 9, 1, 2, 3, 4, 5, 6);
    LeaderboardPlayer::add(101, u"c", 0, 5, 1, 2, 3, 4, 5, 6);
    ASSERT_EQ(LeaderboardPlayer::list.size(), 1u);
    auto row = LeaderboardPlayer::GetID(3);
    EXPECT_EQ(row->name, u"b");
    EXPECT_EQ(row->pl->steamid, 9);
    leaderboard_clear();
    EXPECT_TRUE(LeaderboardPlayer::list.empty());
}

// ---- the minute step -----------------------------------------------------

class StatsMinuteTest : public StatsTest {
protected:
    void SetUp() override {
        StatsTest::SetUp();
        clock_.now = 1000;
        set_platform_clock(&clock_);
        // Equal to the platform clock, so game time starts at 0 and agrees with the ms values set
        // next.
        millisecs_start = 1000;
        ms = ms_old = 0;
        Ttimer::freeall();
        Ttimer::lastms = 0;
        frameclock_create_stopwatches();
        frameclock_create_timers();
        stats_players.resize(60);
        stats_savecounter = 0;
        e_server = 1;
        e_state_set = 2;
        stats_loaded = 1;
    }
    void TearDown() override {
        e_server = 0;
        e_state_set = 0;
        // clock_ dies with the fixture, so the global pointer to it has to be cleared here.
        set_platform_clock(nullptr);
        StatsTest::TearDown();
    }
    // One minute passes; the next frame runs the minute step.
    void minute() {
        // The clock jumps inside the first frame. The traffic counters are set after that frame,
        // so the step in the second one takes exactly 1000 and 2000, whatever was counted before.
        getinput();
        clock_.advance(60001);
        endinput();
        traffic_up_min = 1000;
        traffic_down_min = 2000;
        getinput();
        endinput();
    }
    static bool written() {
        return std::filesystem::exists("sys/stats/userstats.dat") || std::filesystem::exists("sys/stats/stats.dat") ||
               std::filesystem::exists("serverstats.html");
    }
    ManualClock clock_;
};

TEST_F(StatsMinuteTest, EveryFifthMinuteWritesBothFilesAndThePage) {
    auto ann = Tstats_user::getstats(0, 7, u"Ann <&>");
    ann->score = 12;
    ann->frags = 3;
    // The interval is 5, so four minutes write no file, yet each has already added its 1000 to the
    // hour record, 4000 in all.
    out([&] {
        for (int i = 0; i < 4; ++i) minute();
    });
    EXPECT_FALSE(written());
    EXPECT_EQ(Tstats_general::getstats()->up, 4000);
    const std::string printed = out([&] {
        minute();
        stats_files_wait();  // the files are written behind the game
    });
    EXPECT_TRUE(std::filesystem::exists("sys/stats/userstats.dat"));
    EXPECT_TRUE(std::filesystem::exists("sys/stats/stats.dat"));
    EXPECT_TRUE(std::filesystem::exists("serverstats.html"));
    EXPECT_EQ(traffic_up_min, 0);
    const size_t generating = printed.find("generating stats...\n"), generated = printed.find("stats generated in ");
    EXPECT_NE(generating, std::string::npos) << printed;
    EXPECT_NE(generated, std::string::npos) << printed;
    EXPECT_LT(generating, generated);
    // The same files as a save made on the spot, and no temporary file left.
    const std::string hours = stats_read_file("sys/stats/stats.dat");
    out([] { stats_save(); });
    EXPECT_EQ(stats_read_file("sys/stats/stats.dat"), hours);
    EXPECT_FALSE(std::filesystem::exists("sys/stats/stats.dat.tmp"));
    EXPECT_FALSE(std::filesystem::exists("serverstats.html.tmp"));
    // The page the writer thread made from what the minute step took is the
    // page made on the spot (but for the milliseconds it took).
    const auto masked = [](const std::string& page) {
        return std::regex_replace(page, std::regex("within [0-9]+ ms"), "within # ms");
    };
    const std::string page = stats_read_file("serverstats.html");
    EXPECT_NE(page.find("Ann &lt;&amp;&gt;"), std::string::npos);
    out([] { stats_generateoutput(); });
    EXPECT_EQ(masked(stats_read_file("serverstats.html")), masked(page));
}

TEST_F(StatsMinuteTest, StatsOffWritesNothingButResetsTraffic) {
    set_stats = 0;
    // Five minutes reach the interval at which files are written with statistics on, so their
    // absence here comes from the setting.
    out([&] {
        for (int i = 0; i < 5; ++i) minute();
    });
    EXPECT_FALSE(written());
    EXPECT_TRUE(Tstats_general::list.empty());
    EXPECT_EQ(traffic_up_min, 0);
    EXPECT_EQ(traffic_down_min, 0);
}

}  // namespace
}  // namespace zk
