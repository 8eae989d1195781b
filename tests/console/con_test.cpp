#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>

#include "console/above.h"
#include "console/con.h"
#include "console/settings.h"
#include "core/clock.h"
#include "core/files.h"
#include "core/state.h"
#include "lua/hooks.h"

using namespace zk;  // NOLINT: test brevity

namespace {

int64_t fake_now = 0;

int occurrences(const String& text, StringView what) {
    int n = 0;
    for (size_t p = text.find(what); p != String::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

class ConTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/zk-con-XXXXXX";
        dir_ = latin1(mkdtemp(tmpl));
        saved_sys_ = set_sysfolder;
        set_sysfolder = dir_;
        set_debuglog = 1;
        set_logstamp = 1;
        set_logsplit = 1;
        set_silent = 0;
        con_last_line.clear();
        con_last_stamp.clear();
        con_equal_lines = 0;
        debug_session.clear();
        con_closelog();
        fake_now = 1765791345;  // a fixed moment
        set_wall_clock([] { return fake_now; });
    }
    void TearDown() override {
        con_closelog();
        set_wall_clock(nullptr);
        set_sysfolder = saved_sys_;
        delete_dir(dir_, true);
    }
    // The log file's lines after the header and the empty line.
    std::vector<String> logged() {
        con_closelog();
        auto names = read_dir(dir_ + u"/logs");
        EXPECT_EQ(names.size(), 1u);
        if (names.empty()) return {};
        auto lines = split(*load_text(dir_ + u"/logs/" + names[0]), u"\r\n");
        EXPECT_TRUE(starts_with(lines[0], u"Zentrik 1.0.1.8 Logfile - "));
        EXPECT_EQ(lines[1], u"");
        lines.erase(lines.begin(), lines.begin() + 2);
        if (!lines.empty() && lines.back().empty()) lines.pop_back();
        return lines;
    }
    String capture(StringView text) {
        testing::internal::CaptureStdout();
        con(text);
        return from_utf8(testing::internal::GetCapturedStdout());
    }
    String dir_, saved_sys_;
};

}  // namespace

TEST_F(ConTest, SplitsLinesAndStripsColourCodes) {
    EXPECT_EQ(capture(u"\u00A9255000000first\nsecond"), u"first\nsecond\n");
    EXPECT_EQ(con_newlinesplit(u"\u00A9255000000a\nb"), (std::vector<String>{u"\u00A9255000000a", u"\u00A9255000000b"}));
    EXPECT_EQ(capture(u"end\n"), u"end\n\n");
    EXPECT_EQ(capture(u"\u00A912"), u"\n");
    set_silent = 1;
    EXPECT_EQ(capture(u"quiet"), u"");
}

TEST_F(ConTest, FoldsRepeatedLinesOncePerSecond) {
    testing::internal::CaptureStdout();
    for (int i = 0; i < 100; ++i) con(u"same");
    con(u"other");
    for (int s = 0; s < 3; ++s) {
        ++fake_now;
        con(u"other");
    }
    testing::internal::GetCapturedStdout();
    auto lines = logged();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_TRUE(ends_with(lines[0], u"] same"));
    EXPECT_TRUE(ends_with(lines[1], u"] \"  (99x)"));
    EXPECT_TRUE(ends_with(lines[2], u"] other"));
    EXPECT_TRUE(ends_with(lines[3], u"] \"  (1x)"));
    EXPECT_TRUE(starts_with(lines[0], u"["));
}

TEST_F(ConTest, FirstEmptyLineIsAFoldOfTheInitialLine) {
    testing::internal::CaptureStdout();
    con(u"");
    testing::internal::GetCapturedStdout();
    auto lines = logged();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(ends_with(lines[0], u"] \"  (1x)"));
}

TEST_F(ConTest, AMissingLogFolderThatCannotBeMadeTurnsLoggingOff) {
    set_sysfolder = dir_ + u"/file";
    write_file_atomic(dir_ + u"/file", "not a folder");
    String out = capture(u"hello");
    EXPECT_EQ(set_debuglog, 0);
    EXPECT_TRUE(contains(out, u"ERROR: Failed to create/access log-folder (")) << to_utf8(out);
}

// A full disk loses log lines; standard output says so once, and once more
// when a line reaches the file again. The console lines themselves go on.
TEST_F(ConTest, LostLogLinesAreToldOnceAndTheirEndOnce) {
    const int batch = set_logbatch, rate = set_logmaxflushrate;
    set_logbatch = 1;
    set_logmaxflushrate = 0;
    set_logsplit = 0;  // keeps the session's stream
    debug_session = u"full";
    debug_stream = FileStream::open_append(u"/dev/full");  // every write: no space left
    ASSERT_TRUE(debug_stream);
    testing::internal::CaptureStdout();
    for (const char16_t* l : {u"one", u"two", u"three"}) con(l);
    const String full = from_utf8(testing::internal::GetCapturedStdout());
    EXPECT_EQ(occurrences(full, u"ERROR: Failed to write log-file ("), 1) << to_utf8(full);
    EXPECT_TRUE(contains(full, u"three\n")) << to_utf8(full);
    // Room again.
    debug_stream = FileStream::open_write(dir_ + u"/later.txt");
    testing::internal::CaptureStdout();
    for (const char16_t* l : {u"four", u"five"}) con(l);
    const String again = from_utf8(testing::internal::GetCapturedStdout());
    EXPECT_EQ(occurrences(again, u") is written again."), 1) << to_utf8(again);
    EXPECT_EQ(occurrences(again, u"Failed"), 0) << to_utf8(again);
    con_closelog();
    const String later = load_text(dir_ + u"/later.txt").value_or(u"");
    EXPECT_TRUE(contains(later, u"] four") && contains(later, u"] five")) << to_utf8(later);
    set_logbatch = batch;
    set_logmaxflushrate = rate;
}

TEST_F(ConTest, LogForwardingAddresses) {
    testing::internal::CaptureStdout();
    Tconlog::add(u"127.0.0.1");
    Tconlog::add(u"127.0.0.1");
    Tconlog::remove(u"127.0.0.1:36963");
    Tconlog::remove(u"127.0.0.1:36963");
    Tconlog::add(u"");
    Tconlog::add(u"127.0.0.2:5");
    Tconlog::removeall();
    String out = from_utf8(testing::internal::GetCapturedStdout());
    EXPECT_EQ(out,
              u"logaddress_add: added 127.0.0.1:36963\n"
              u"logaddress_add: 127.0.0.1:36963 already added!\n"
              u"logaddress_remove: 127.0.0.1:36963 removed!\n"
              u"logaddress_remove: failed to remove 127.0.0.1:36963 (not added!)\n"
              u"logaddress_add: failed to add 0.0.0.0:36963 (invalid address!)\n"
              u"logaddress_add: added 127.0.0.2:5\n"
              u"logaddress_removeall: all addresses removed!\n");
    EXPECT_TRUE(Tconlog::list.empty());
}

// Each day of a running server has its own file, named after its first
// line; a file of the same name that exists already is continued, without
// a second header.
TEST_F(ConTest, ANewDayStartsANewFileAndAnExistingFileIsContinued) {
    const int64_t first = fake_now;
    testing::internal::CaptureStdout();
    con(u"monday");
    fake_now += 86400;
    con(u"tuesday");
    con_closelog();
    debug_session.clear();
    fake_now = first;
    con(u"monday again");
    con_closelog();
    testing::internal::GetCapturedStdout();
    auto names = read_dir(dir_ + u"/logs");
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 2u);
    std::vector<std::vector<String>> files;
    for (const auto& n : names) {
        auto lines = split(*load_text(dir_ + u"/logs/" + n), u"\r\n");
        if (!lines.empty() && lines.back().empty()) lines.pop_back();
        files.push_back(lines);
    }
    for (const auto& f : files) {
        ASSERT_GE(f.size(), 3u);
        EXPECT_TRUE(starts_with(f[0], u"Zentrik 1.0.1.8 Logfile - "));
        EXPECT_EQ(f[1], u"");
        EXPECT_EQ(occurrences(join(f, u"\n"), u"Logfile"), 1);
    }
    // Which file is which depends on the day names; each holds its own lines.
    const auto& mon = ends_with(files[0][2], u"] monday") ? files[0] : files[1];
    const auto& tue = ends_with(files[0][2], u"] monday") ? files[1] : files[0];
    ASSERT_EQ(mon.size(), 4u);
    EXPECT_TRUE(ends_with(mon[2], u"] monday"));
    EXPECT_TRUE(ends_with(mon[3], u"] monday again"));
    ASSERT_EQ(tue.size(), 3u);
    EXPECT_TRUE(ends_with(tue[2], u"] tuesday"));
}

// A remote command whose output is kept local: nothing on standard output
// or in the log; without the stamp option a line is logged as it is.
TEST_F(ConTest, SilentLinesStayOutOfTheLogAndStampsAreOptional) {
    con_silent = 1;
    EXPECT_EQ(capture(u"secret"), u"");
    EXPECT_EQ(con_lasttext, u"secret");
    con_silent = 0;
    set_logstamp = 0;
    EXPECT_EQ(capture(u"\u00A9255000000plain"), u"plain\n");
    set_logstamp = 1;
    EXPECT_EQ(logged(), std::vector<String>{u"plain"});
}

// A script on the "log" hook keeps a line out of the log by returning 1; the
// line is still printed. Without a hosted game no script is asked.
TEST_F(ConTest, TheLogHookKeepsLinesOutOfTheLog) {
    e_server = 1;
    lua_reset();
    lua_pcmd(u"function conlog_veto(l) if l == 'hidden' then return 1 end return 0 end", 0, 0);
    ASSERT_TRUE(addhook(u"log", u"conlog_veto", 0));
    EXPECT_EQ(capture(u"hidden"), u"hidden\n");
    capture(u"shown");
    e_server = 0;
    capture(u"hidden");
    lua_reset();
    // The hook's own notice comes first; of "hidden" only the copy printed
    // without a hosted game reaches the log.
    const auto lines = logged();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_TRUE(ends_with(lines[lines.size() - 2], u"] shown"));
    EXPECT_TRUE(ends_with(lines.back(), u"] hidden"));
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const String& l) { return ends_with(l, u"] hidden"); }), 1);
}
