// The HTML statistics page against golden files, with a fixed wall clock in
// UTC; the elapsed milliseconds are masked.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "console/con.h"
#include "console/settings.h"
#include "core/clock.h"
#include "game/stats.h"
#include "game/stats_files.h"
#include "testkit/scratch.h"
#include "testkit/server_process.h"

namespace zk {
namespace {

constexpr int64_t kNow = 1797416400;  // 16 Dec 2026 10:20:00 UTC
int64_t fixed_now() { return kNow; }

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string masked(const std::string& page) {
    return std::regex_replace(page, std::regex("within [0-9-]+ ms"), "within # ms");
}

Tstats_user::Ptr account(const String& name, int64_t id, int score, int frags, int deaths, int secs) {
    auto s = Tstats_user::getstats(0, id, name);
    s->score = score;
    s->frags = frags;
    s->deaths = deaths;
    s->secs = secs;
    return s;
}

void hour(int day, int h, int64_t up, int64_t down, int players) {
    auto g = std::make_shared<Tstats_general>();
    g->day = static_cast<uint8_t>(day);
    g->month = 12;
    g->year = 2026;
    g->hour = static_cast<uint8_t>(h);
    g->up = up;
    g->down = down;
    g->players = static_cast<uint8_t>(players);
    Tstats_general::list.push_back(g);
}

class StatsPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        old_tz_ = std::getenv("TZ") ? std::getenv("TZ") : "";
        setenv("TZ", "UTC", 1);
        tzset();
        set_wall_clock(fixed_now);
        set_stats_sort = 1;
        set_stats_output = u"serverstats.html";
        set_sv_name = {u"", u"My \"Best\" Server"};
        Tstats_user::list.clear();
        Tstats_general::list.clear();
    }
    void TearDown() override {
        Tstats_user::list.clear();
        Tstats_general::list.clear();
        set_sv_name = {u"", u""};
        set_wall_clock(nullptr);
        if (old_tz_.empty()) unsetenv("TZ");
        else setenv("TZ", old_tz_.c_str(), 1);
        tzset();
    }
    std::string page() {
        testkit::capture_stdout([] { stats_generateoutput(); });
        return masked(read_file("serverstats.html"));
    }
    static std::string golden(const std::string& name) {
        if (std::getenv("ZK_WRITE_GOLDEN")) {
            std::ofstream(testkit::source_dir() + "/tests/game/data/" + name, std::ios::binary)
                << masked(read_file("serverstats.html"));
        }
        return read_file(testkit::source_dir() + "/tests/game/data/" + name);
    }

    testkit::ScratchFolder dir_{"stats_page"};
    std::string old_tz_;
};

// Two accounts worth listing, one that never played, and a day of traffic
// today and a few hours yesterday.
void fixture() {
    account(u"a<b & \u0141c>", 11, 40, 30, 10, 3700);
    account(u"Zed", 12, 20, 7, 2, 59);
    account(u"Idle", 13, 0, 0, 0, 600);
    for (int h = 0; h <= 10; ++h) hour(16, h, (h + 1) * 1048576LL, (11 - h) * 524288LL, h % 4);
    hour(16, 11, 3 * 1048576LL, 0, 0);  // traffic but no players
    hour(15, 22, 0, 0, 5);              // players but no traffic
    hour(15, 23, 0, 0, 2);
}

TEST_F(StatsPageTest, FullPageMatchesTheGoldenFile) {
    fixture();
    const std::string p = page();
    EXPECT_EQ(p, golden("stats_page_full.html"));
    EXPECT_NE(p.find("<td>1</td><td>a&lt;b &amp; ?c&gt; <span"), std::string::npos);
    EXPECT_NE(p.find("<title>My \"Best\" Server - Zentrik Server Statistics</title>"), std::string::npos);
    // The shortcut icon sits between the generator line and the title.
    EXPECT_NE(p.find("Zentrik 1.0.1.8\">\r\n<link rel=\"SHORTCUT ICON\" href=\"https://www.zentrik.invalid/"
                     "favicon.ico\">\r\n<title>"),
              std::string::npos);
    EXPECT_NE(p.find("content=\"Zentrik Server Statistics For My Best Server\""), std::string::npos);
}

TEST_F(StatsPageTest, NoAccountsNoRankingBlock) {
    const std::string p = page();
    EXPECT_EQ(p, golden("stats_page_empty.html"));
    EXPECT_NE(p.find("\t\t\t<span class=\"descr\">Ranked Users: </span> 0<br>\r\n"), std::string::npos);
    EXPECT_EQ(p.find("Player Ranking"), std::string::npos);
}

TEST_F(StatsPageTest, UnwritableOutputKeepsTheOldPage) {
    dir_.put("serverstats.html", "old page");
    std::filesystem::create_directory("serverstats.html.tmp");  // the new page cannot be made
    const std::string printed = testkit::capture_stdout([] {
        set_silent = 0;
        stats_generateoutput();
        set_silent = 1;
    });
    EXPECT_NE(printed.find("ERROR: Unable to write stats output to 'serverstats.html'"), std::string::npos);
    EXPECT_EQ(read_file("serverstats.html"), "old page");
}

// The page is meant for a web server under another user: a new one takes the
// umask's permissions (the program's other files are private), a replaced one
// keeps what its owner gave it. Both the direct and the writer thread's way.
TEST_F(StatsPageTest, ANewPageTakesTheUmasksPermissionsAndARewriteKeepsThem) {
    const mode_t umask_now = ::umask(0);
    ::umask(umask_now);
    auto mode_of = [](const char* path) {
        struct stat st;
        return ::stat(path, &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : 01000u;
    };
    struct Case {
        bool behind;
        int before;  // the mode of an existing page, or -1 for none
        unsigned after;
    };
    const Case cases[] = {
        {false, -1, 0666u & ~umask_now},
        {true, -1, 0666u & ~umask_now},
        {false, 0640, 0640u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.behind) + " " + std::to_string(c.before));
        std::filesystem::remove("serverstats.html");
        if (c.before >= 0) {
            dir_.put("serverstats.html", "old page");
            ::chmod("serverstats.html", static_cast<mode_t>(c.before));
        }
        testkit::capture_stdout([&] {
            if (c.behind) {
                stats_save_behind();
                stats_files_wait();
            } else {
                stats_generateoutput();
            }
        });
        EXPECT_NE(read_file("serverstats.html"), "old page");
        EXPECT_EQ(mode_of("serverstats.html"), c.after);
    }
}

}  // namespace
}  // namespace zk
