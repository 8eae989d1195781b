/*
 * Checks how the menu rewrites the map line of server.cfg, comparing the whole file byte for byte.
 * Each rewrite stores the given text, puts the map name in slot 0 of set_sv_map, calls
 * menu_changeserveroptionsmap and reads the file back. The folder and the map name are
 * process-wide settings, so the fixture points them at a temporary folder and resets them after
 * each test.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "client/menus/menus.h"
#include "console/settings.h"
#include "core/files.h"

using namespace zk;  // NOLINT: test brevity

namespace {

class ServerConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp fills in the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/zk-scfg-XXXXXX";
        dir_ = latin1(mkdtemp(tmpl));
        saved_ = set_sysfolder;
        set_sysfolder = dir_;
    }
    void TearDown() override {
        set_sysfolder = saved_;
        set_sv_map[0].clear();
        delete_dir(dir_, true);
    }
    std::string rewrite(const std::string& before, const String& map) {
        write_file_atomic(dir_ + u"/server.cfg", before);
        set_sv_map[0] = map;
        menu_changeserveroptionsmap();
        // The fallback text keeps a missing file apart from an empty one.
        return load_bytes(dir_ + u"/server.cfg").value_or("(missing)");
    }
    String dir_, saved_;
};

}  // namespace

TEST_F(ServerConfigTest, RewritesEveryMapLineWithCrLf) {
    EXPECT_EQ(rewrite("sv_map A\nsv_name x\r\nsv_map B\n", u"de_new"),
              "sv_map de_new\r\nsv_name x\r\nsv_map de_new\r\n");
    // A bare "sv_map" counts as a map line. A longer word, a leading blank or capitals do not, and
    // those lines gain just the CrLf ending.
    EXPECT_EQ(rewrite("sv_map\nsv_mapx 1\n sv_map a\nSV_MAP b\n", u"m"),
              "sv_map m\r\nsv_mapx 1\r\n sv_map a\r\nSV_MAP b\r\n");
    EXPECT_EQ(rewrite("sv_name x\n", u"m"), "sv_name x\r\n");
}

TEST_F(ServerConfigTest, MissingFileStaysMissingAndUnsafeNamesAreNeverWritten) {
    // No server.cfg has been written at this point, so the call must leave the folder without one.
    set_sv_map[0] = String(u"m");
    menu_changeserveroptionsmap();
    EXPECT_EQ(file_type(dir_ + u"/server.cfg"), FILETYPE_NONE);
    for (const char16_t* bad : {u"x;quit", u"a\"b", u"../x", u"a/b", u"a\\b", u"a\nb"})
        EXPECT_EQ(rewrite("sv_map old\r\n", bad), "sv_map old\r\n") << to_utf8(bad);
}
