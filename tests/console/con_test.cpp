#include <gtest/gtest.h>

#include <unistd.h>

#include "console/con.h"
#include "console/settings.h"
#include "core/clock.h"
#include "core/files.h"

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
    String out = from_utf8(testing::internal::GetCapturedStdout());
    EXPECT_EQ(out,
              u"logaddress_add: added 127.0.0.1:36963\n"
              u"logaddress_add: 127.0.0.1:36963 already added!\n"
              u"logaddress_remove: 127.0.0.1:36963 removed!\n"
              u"logaddress_remove: failed to remove 127.0.0.1:36963 (not added!)\n"
              u"logaddress_add: failed to add 0.0.0.0:36963 (invalid address!)\n");
    EXPECT_TRUE(Tconlog::list.empty());
}
