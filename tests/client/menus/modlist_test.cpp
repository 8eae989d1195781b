// The mods manager: list files read and written, the active list it makes
// and the order of its rows.
#include <gtest/gtest.h>

#include "client/menus/modlist.h"
#include "console/con.h"
#include "console/settings.h"
#include "core/files.h"
#include "core/language.h"
#include "core/mods.h"
#include "testkit/scratch.h"

namespace zk {
namespace {

// Gives each test a scratch folder with three mods, of which only b describes itself, and a mod
// list tied to an info box. The tests write list files under "sys", drive the list and compare its
// rows with what they expect.
class ModList : public ::testing::Test {
protected:
    void SetUp() override {
        language_load(u"EN-English");
        set_sysfolder = u"sys";
        for (const char* m : {"a", "b", "c"}) folder.put(std::string("mods/") + m + "/mod.txt", "");
        folder.put("mods/b/mod.txt", "name=Bee\nauthor=Someone\nversion=2\n");
        info = Tgui_tb::Create(nullptr, 0, 0, 300, 100);
        list = Tgui_modlist::Create(nullptr, 16, 65, 398, 250, info);
    }
    // The active list is a global, so whatever Apply put there would otherwise reach the next
    // test.
    void TearDown() override { set_serverModList.clear(); }
    // Each row as "path=enabled" in list order, so one comparison covers names, flags and order.
    std::vector<String> rows() const {
        std::vector<String> r;
        for (const auto& e : list->list) r.push_back(e->path + u"=" + str(e->enabled));
        return r;
    }
    testkit::ScratchFolder folder{"modlist"};
    std::shared_ptr<Tgui_tb> info;
    std::shared_ptr<Tgui_modlist> list;
};

TEST_F(ModList, ListFileRoundTrip) {
    EXPECT_EQ(list->namewidth, 118);
    EXPECT_EQ(list->h, 230);
    EXPECT_EQ(list->vscr->scrv, 11);
    // Three of these lines bring no row: "../sys" leads out of the mods folder although sys
    // exists, "zz" names no mod, and "lonely" has no comma. The blanks around c are trimmed, but
    // the one before its flag is not.
    folder.put("sys/mods_server.lst", "b,1\r\n../sys,1\r\na,0\nzz,1\n\n c , 1\nlonely\n");
    list->LoadList(Tgui_modlist::FOR_SERVER);
    EXPECT_EQ(rows(), (std::vector<String>{u"b=1", u"a=0", u"c=0"}));  // " 1" is no number
    EXPECT_EQ(list->vscr->maxscr, 4);
    list->SaveList(Tgui_modlist::FOR_SERVER);
    EXPECT_EQ(load_bytes(u"sys/mods_server.lst"), "b,1\r\na,0\r\nc,0\r\n");

    // Without a list file the mod folders still get their rows, each switched off, even b, which
    // was on a moment ago.
    delete_file(u"sys/mods_server.lst");
    list->LoadList(Tgui_modlist::FOR_SERVER);
    EXPECT_EQ(rows().size(), 3u);
    for (const auto& e : list->list) EXPECT_EQ(e->enabled, 0);

    create_dir(u"sys/mods_client.lst");  // a folder where the file should be
    EXPECT_EQ(testkit::capture_stdout([&] { list->SaveList(Tgui_modlist::FOR_CLIENT); }),
              "Error: Failed to write sys/mods_client.lst\n");
}

TEST_F(ModList, AFlagIsANumberOnlyFromItsFirstCharacter) {
    const struct {
        const char* flag;
        int enabled;
    } flags[] = {{"1", 1}, {"2x", 2}, {"on", 0}, {"\t1", 0}, {"\v1", 0}, {"\f1", 0}};
    for (const auto& f : flags) {
        folder.put("sys/mods_server.lst", std::string("a,") + f.flag + "\n");
        list->LoadList(Tgui_modlist::FOR_SERVER);
        ASSERT_FALSE(list->list.empty());
        EXPECT_EQ(list->list.front()->enabled, f.enabled) << f.flag;
    }
}

// Both results start at the bottom row, so b=1, a=1, c=0 gives "a,b". A flag of 3 does not count
// as active. Apply also writes the list file, which the last check reads back without a call to
// SaveList.
TEST_F(ModList, ApplyAndGetStringTakeTheRowsFromTheLast) {
    struct Case {
        std::vector<std::pair<const char16_t*, int>> rows;
        std::vector<String> applied;
        const char16_t* string;
    } cases[] = {
        {{{u"b", 1}, {u"a", 1}, {u"c", 0}}, {u"a", u"b"}, u"a,b"},
        {{{u"c", 0}, {u"b", 1}, {u"d", 1}}, {u"d", u"b"}, u"d,b"},
        {{{u"a", 3}, {u"b", 0}}, {}, u""},
    };
    for (const auto& c : cases) {
        list->Clear();
        for (const auto& [name, on] : c.rows) list->AddMod(name, on);
        EXPECT_EQ(list->GetString(), c.string);
        list->Apply(Tgui_modlist::FOR_SERVER);
        EXPECT_EQ(set_serverModList, c.applied);
    }
    EXPECT_EQ(load_bytes(u"sys/mods_server.lst"), "a,3\r\nb,0\r\n");
}

TEST_F(ModList, LoadModsNumbersTheNamedFoldersAndShowsTheFirst) {
    // The numbers are positions in the argument, counted from 1: x has no folder but still uses up
    // 2, so a gets 3. The unnamed b gets 0.
    list->LoadMods({u"c", u"x", u"a"});
    std::vector<String> r = rows();
    std::sort(r.begin(), r.end());
    EXPECT_EQ(r, (std::vector<String>{u"a=3", u"b=0", u"c=1"}));
    ASSERT_TRUE(list->sel);
    EXPECT_EQ(list->sel, list->list.front());
    EXPECT_EQ(info->lines.size(), 3u);

    auto bee = list->AddMod(u"b", 1);
    list->ShowEntryInfo(bee);
    EXPECT_EQ(info->lines, (std::vector<String>{u"\u00A9255255255Bee (mods/b)", u"No description available",
                                                u"\u00A9100100100Author: Someone, Version: 2"}));
    list->sel.reset();
    list->centersel();
    EXPECT_EQ(list->vscr->scr, 0);
    list->sel = bee;  // row 4 of a page of 11
    list->centersel();
    // Half a page of 11 is 5 in whole numbers, so scr becomes -1 and is not raised to 0 here.
    EXPECT_EQ(list->vscr->scr, 4 - 5);

    // With the folders gone, a reload has to drop the selection and the info text too, since both
    // refer to a mod that no longer exists.
    delete_dir(u"mods", true);
    list->LoadMods({});
    EXPECT_TRUE(list->list.empty());
    EXPECT_FALSE(list->sel);
    EXPECT_TRUE(info->lines.empty());
}

}  // namespace
}  // namespace zk
