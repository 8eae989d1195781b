// The filter and create-server windows as the menu builds them, on the
// server too.
#include <gtest/gtest.h>

#include "client/menus/menus.h"
#include "client/menus/windows.h"
#include "console/settings.h"
#include "core/language.h"
#include "game/modes.h"
#include "testkit/scratch.h"

namespace zk {
namespace {

class MenuWindows : public ::testing::Test {
protected:
    // Windows, map name and map types are process-wide, so each test starts without leftovers. The
    // relative folder "sys" is where the map type list is put below.
    void SetUp() override {
        language_load(u"EN-English");
        gmode_setup();
        set_sysfolder = u"sys";
        Tgui_win::wins.clear();
        set_sv_map[0].clear();
    }
    void TearDown() override {
        Tgui_win::wins.clear();
        set_sv_map[0].clear();
        set_map_prefix.clear();
        set_map_descr.clear();
    }
    testkit::ScratchFolder folder{"menuwindows"};
};

TEST_F(MenuWindows, FilterWindow) {
    menu_setup_serverfilters();
    EXPECT_EQ(men_w_f->title, u"Filters ");
    // The entry "<All>" takes position 0, so game mode i stands at position i + 1.
    ASSERT_EQ(men_w_f_mode->combo.size(), static_cast<size_t>(gmode_name.size()) + 1);
    EXPECT_EQ(men_w_f_mode->combo[0], u"<All>");
    EXPECT_EQ(men_w_f_mode->combo[1], gmode_name[0]);
    EXPECT_EQ(men_w_f_player->combo.size(), 10u);
    EXPECT_FALSE(men_w_f->visible);
}

TEST_F(MenuWindows, CreateServerReadsTheMapTypesAndTheMapsFolder) {
    // The list names kc_ before kb_ on purpose: the groups must follow the file's order, while the
    // maps inside a group are sorted, kb_a before kb_b.
    folder.put("sys/maptypes.lst", "kc_ Alpha\nkb_ Beta\n");
    for (const char* m : {"kb_b", "kc_a", "ka_x", "kb_a", "temp", "autosave"}) folder.put(std::string("maps/") + m + ".map", "");
    menu_setup_createserver();
    EXPECT_EQ(gui_group, 5);
    EXPECT_EQ(men_w_sv->group, -1);
    EXPECT_EQ(men_w_sv_start->group, -1);
    EXPECT_EQ(men_w_svs_name->group, 0);
    EXPECT_EQ(men_w_svm_map->group, 1);
    EXPECT_EQ(men_w_sva_money->group, 2);
    EXPECT_EQ(men_w_svb_team->opt.size(), 3u);
    EXPECT_EQ(men_w_svmods_list->group, 4);
    EXPECT_EQ(men_w_svmo_link->title, u"Info (Website)");
    // The bot page's first labels have no colon; the drop-downs' labels do.
    EXPECT_EQ(men_w_svb_l1->title, u"Bot Name Prefix");
    EXPECT_EQ(men_w_svb_l2->title, u"Bots");
    EXPECT_EQ(men_w_svb_l3->title, u"Join Team");
    EXPECT_EQ(men_w_svb_l4->title, u"Skills: ");
    // The tab's own item lists stay empty; the page contents are told apart by the group numbers
    // checked above.
    for (const auto& page : men_w_sv_tab->tabItems) EXPECT_TRUE(page.empty());
    EXPECT_EQ(men_w_svm_show->combo, (std::vector<String>{u"All Maps", u"Alpha", u"Beta", u"Other Maps"}));
    // Lines with a leading colon are group headings. ka_x matches no listed prefix and falls under
    // the last one, while temp and autosave are left out.
    EXPECT_EQ(men_w_svm_map->map,
              (std::vector<String>{u":Alpha", u"kc_a", u":Beta", u"kb_a", u"kb_b", u":Other Maps", u"ka_x"}));
    // The empty map setting is filled with the first real map, not with the heading above it.
    EXPECT_EQ(set_sv_map[0], u"kc_a");
}

}  // namespace
}  // namespace zk
