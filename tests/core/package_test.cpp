/*
 * Checks that TPackage reads package files into its static list, hands out entries and writes
 * packages that it can read again. Failures there end the program through fatal_exit_fn, so the
 * fixture installs a function that throws ProgramEnded, and the tests catch it and look at what
 * was left behind. The list is shared by all tests and is therefore cleared before and after each
 * one.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/con.h"
#include "console/settings.h"
#include "core/bank_compress.h"
#include "core/files.h"
#include "core/package.h"
#include "core/stream.h"
#include "testkit/scratch.h"

using namespace zk;  // NOLINT: test brevity

namespace {

// Stands in for the end of the program and carries the exit code out to the test.
struct ProgramEnded {
    int code;
};

class PackageTest : public ::testing::Test {
protected:
    void SetUp() override {
        fatal_exit_fn = [](int code) { throw ProgramEnded{code}; };
        TPackage::list.clear();
        char tmpl[] = "/tmp/zk-pkg-XXXXXX";
        path_ = latin1(mkdtemp(tmpl)) + u"/test.package";
    }
    void TearDown() override {
        fatal_exit_fn = nullptr;
        TPackage::list.clear();
        // "/test.package" has 13 characters; without them the path is the temporary folder.
        delete_dir(mid(path_, 0, static_cast<int>(path_.size()) - 13), true);
    }
    // Each record is a line with the name, the size of the compressed block as an int, and the
    // block. cut drops that many bytes from the end to imitate a truncated file.
    void write_package(const std::vector<std::pair<String, std::string>>& records, size_t cut = 0) {
        MemoryStream out;
        for (const auto& [name, data] : records) {
            out.write_line(name);
            Bank block = CompressBank(Bank(std::vector<uint8_t>(data.begin(), data.end())));
            out.write_int(static_cast<int32_t>(block.size()));
            out.write(block.data(), block.size());
        }
        auto& b = out.bytes();
        write_file_atomic(path_, std::string_view(reinterpret_cast<const char*>(b.data()), b.size() - cut));
    }
    String path_;
};

}  // namespace

TEST_F(PackageTest, LoadFileTakesEachEntryOnceIgnoringCase) {
    write_package({{u"A.png", "first"}, {u"b.PNG", "second"}});
    TPackage::ImportData(path_);
    ASSERT_EQ(TPackage::list.size(), 2u);
    auto data = TPackage::LoadFile(u"a.PNG");
    EXPECT_EQ(std::string(data->bytes().begin(), data->bytes().end()), "first");
    // The first call took the entry out of the list, so the same name now counts as missing.
    EXPECT_THROW(TPackage::LoadFile(u"a.PNG"), ProgramEnded);
}

TEST_F(PackageTest, TheEndIsAFailureWithTheLogWrittenAndClosed) {
    const String folder = mid(path_, 0, static_cast<int>(path_.size()) - 13);
    const String saved_sys = set_sysfolder;
    const int saved_log = set_debuglog;
    set_sysfolder = folder;
    set_debuglog = 1;
    set_silent = 1;
    con(u"before the end");
    // The state is only noted here and checked after the settings are restored, because a failing
    // ASSERT leaves the test at once and would skip the restoring.
    const bool logging = debug_stream != nullptr;
    int status = 0;
    try {
        TPackage::LoadFile(u"missing.png");
    } catch (const ProgramEnded& e) {
        status = e.code;
    }
    const bool closed = debug_stream == nullptr;
    set_silent = 0;
    set_debuglog = saved_log;
    set_sysfolder = saved_sys;
    debug_session.clear();
    ASSERT_TRUE(logging);
    EXPECT_NE(status, 0);
    EXPECT_TRUE(closed);
    const auto logs = read_dir(folder + u"/logs");
    // One session must write exactly one log file, which the next lines read by its position.
    ASSERT_EQ(logs.size(), 1u);
    const auto text = load_bytes(folder + u"/logs/" + logs[0]);
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("before the end"), std::string::npos);
}

TEST_F(PackageTest, MissingFileEndsTheProgramAndTruncatedFileReadsAsFarAsItGoes) {
    EXPECT_THROW(TPackage::ImportData(u"/nonexistent/none.package"), ProgramEnded);
    // The two missing bytes belong to the block of "two", so only "one" is complete and gets into
    // the list.
    write_package({{u"one", std::string(300, 'x')}, {u"two", "2"}}, 2);
    TPackage::ImportData(path_);
    ASSERT_EQ(TPackage::list.size(), 1u);
    EXPECT_EQ(TPackage::list.first()->path, u"one");
}

TEST_F(PackageTest, BothFailuresTellTheOperatorOnStandardOutput) {
    const std::string missing = to_utf8(path_) + ".none";
    struct Case {
        std::function<void()> run;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {[&] { TPackage::ImportData(from_utf8(missing)); },
         {"Error: Failed to load data package\n" + missing + "\nPlease make sure that this file is in place",
          "\nRe-install Zentrik if you are unable to fix this problem manually.\n"}},
        {[] { TPackage::LoadFile(u"gone.png"); }, {"Loading Package File Failed: gone.png\n"}},
    };
    for (const auto& c : cases) {
        bool ended = false;
        const std::string out = testkit::capture_stdout([&] {
            // Caught inside the captured function, so that the capture ends normally and returns
            // the text printed before the end.
            try {
                c.run();
            } catch (const ProgramEnded&) {
                ended = true;
            }
        });
        EXPECT_TRUE(ended);
        // Only looks for the expected lines, so other output around them does not matter.
        for (const auto& line : c.lines) EXPECT_NE(out.find(line), std::string::npos) << out;
    }
}

TEST_F(PackageTest, ExportedPackagesImportBack) {
    String folder = mid(path_, 0, static_cast<int>(path_.size()) - 13);
    create_dir(folder + u"/src");
    write_file_atomic(folder + u"/src/x.png", std::string(500, 'p'));
    String here = current_dir();
    // ExportData gets its names relative to the working folder, and "/src" means the folder below
    // it despite the leading slash.
    ASSERT_TRUE(change_dir(folder));
    EXPECT_TRUE(TPackage::ExportData(u"/src", u"out.package"));
    // Back to the old folder before TearDown deletes the temporary one.
    change_dir(here);
    TPackage::list.clear();
    TPackage::ImportData(folder + u"/out.package");
    // The entry is found by the bare file name, without "src" and in other case.
    auto data = TPackage::LoadFile(u"X.PNG");
    EXPECT_EQ(data->size(), 500u);
}
