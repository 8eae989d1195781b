// The downloaded-files list and its log: the date form, stale lines dropped,
// and the paths Delete All refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "client/gui/lists.h"
#include "client/menus/files.h"
#include "client/menus/windows.h"
#include "console/settings.h"
#include "core/language.h"
#include "testkit/scratch.h"

namespace zk {
namespace {

// Checks the list of downloaded files together with its log, sys/core/dls.cache. A log line is an
// 11-character date directly followed by the path, and a list row shows the same as the date in
// brackets, a blank and the path. menu_files_setup() reads the log into the list, menu_files_add()
// extends both, and menu_files_delete() removes files and their entries. The scratch folder is the
// working folder, so all paths are relative to it.
class FilesList : public ::testing::Test {
protected:
    void SetUp() override {
        language_load(u"EN-English");
        set_sysfolder = u"sys";
        men_w_files = Tgui_win::Create(u"Downloaded Files", 200, 10, 430, 460);
        men_w_files_list = Tgui_list::Create(men_w_files, 16, 35, 398, 384, 1);
    }
    void TearDown() override {
        men_w_files_list.reset();
        men_w_files.reset();
        Tgui_win::wins.clear();
    }
    static std::string log() {
        // Opened as binary so the line ends are compared byte for byte; a log that doesn't exist
        // reads as an empty string.
        std::ifstream in("sys/core/dls.cache", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    testkit::ScratchFolder dir{"fileslist"};
};

TEST_F(FilesList, TheDateHasElevenCharactersInEveryLocale) {
    std::tm t{};
    // Months count from 0 and years from 1900, so 2 and 126 stand for March 2026.
    t.tm_mday = 5;
    t.tm_mon = 2;
    t.tm_year = 126;
    EXPECT_EQ(menu_files_date(t), u"05 Mar 2026");
    // Takes the locale of the environment. The month must stay a three-letter English name,
    // because the log has no separator between date and path.
    std::setlocale(LC_TIME, "");
    t.tm_mday = 31;
    t.tm_mon = 11;
    EXPECT_EQ(menu_files_date(t), u"31 Dec 2026");
}

TEST_F(FilesList, AddedFilesAreLoggedAndListed) {
    dir.put("maps/de_a.map", "0123456789");
    menu_files_add(u"maps/de_a.map");
    const std::string line = log();
    // 11 characters of date, 13 of path and 2 of line end.
    ASSERT_EQ(line.size(), 11u + 13u + 2u);
    EXPECT_EQ(line.substr(11), "maps/de_a.map\r\n");
    ASSERT_EQ(men_w_files_list->list.size(), 1u);
    EXPECT_EQ(men_w_files_list->list[0], u"[" + latin1(line.substr(0, 11)) + u"] maps/de_a.map");
}

TEST_F(FilesList, StaleLinesLeaveTheListAndTheLog) {
    // The size is 1068576 bytes, or 1.019 mb; the title shows 1.01, so it is cut and not rounded.
    dir.put("maps/kept.map", std::string(1024 * 1024 + 20000, 'x'));
    // The second line names a file that doesn't exist and the third has no path; both must go.
    dir.put("sys/core/dls.cache", "01 Jan 2026maps/kept.map\r\n02 Jan 2026maps/gone.map\r\n03 Jan 2026\r\n");
    menu_files_setup();
    ASSERT_EQ(men_w_files_list->list.size(), 1u);
    EXPECT_EQ(men_w_files_list->list[0], u"[01 Jan 2026] maps/kept.map");
    EXPECT_EQ(log(), "01 Jan 2026maps/kept.map\r\n");
    EXPECT_EQ(men_w_files->title, u"Downloaded Files (1, 1.01 mb)");
}

TEST_F(FilesList, DeleteAllRemovesOnlyPathsInsideTheGameFolder) {
    dir.put("sfx/dl/a.wav", "a");
    dir.put("keep.txt", "k");
    // Refused rows cover a parent folder, an absolute path, a leading backslash, a drive letter
    // and a row too short to hold a path.
    men_w_files_list->list = {u"[01 Jan 2026] sfx/dl/a.wav", u"[01 Jan 2026] ../keep.txt",
                              u"[01 Jan 2026] " + latin1((dir.path() / "keep.txt").string()),
                              u"[01 Jan 2026] \\keep.txt", u"[01 Jan 2026] c:keep.txt", u"[01 Jan"};
    menu_files_delete(1);
    EXPECT_FALSE(std::filesystem::exists("sfx/dl/a.wav"));
    EXPECT_FALSE(std::filesystem::exists("sfx/dl"));  // left empty
    EXPECT_TRUE(std::filesystem::exists("keep.txt"));
    // Any parent step is refused, even in a/../b, which would stay inside the folder.
    for (const char16_t* p : {u"../keep.txt", u"/keep.txt", u"\\keep.txt", u"c:keep.txt", u"a/../b"})
        EXPECT_FALSE(menu_files_deletable(p)) << to_utf8(p);
    EXPECT_TRUE(menu_files_deletable(u"maps/x.map"));
}

TEST_F(FilesList, DeleteTakesTheSelectedRowsOnly) {
    dir.put("a.txt", "a");
    dir.put("b.txt", "b");
    dir.put("sys/core/dls.cache", "01 Jan 2026a.txt\r\n01 Jan 2026b.txt\r\n");
    menu_files_setup();
    menu_files_delete(0);  // nothing selected
    EXPECT_TRUE(std::filesystem::exists("a.txt"));
    // The selection holds the row texts, not their indices.
    men_w_files_list->selList = {u"[01 Jan 2026] b.txt"};
    menu_files_delete(0);
    EXPECT_TRUE(std::filesystem::exists("a.txt"));
    EXPECT_FALSE(std::filesystem::exists("b.txt"));
    EXPECT_EQ(log(), "01 Jan 2026a.txt\r\n");
}

}  // namespace
}  // namespace zk
