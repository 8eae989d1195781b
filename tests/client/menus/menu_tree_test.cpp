// The whole main-menu tree as start-up and every GUI rebuild build it: its
// order, the layout groups the set-up functions leave, the screen-dependent
// sizes and the options window.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "client/gui/hud.h"
#include "client/gui/input.h"
#include "client/menus/menus.h"
#include "client/menus/platform.h"
#include "client/menus/windows.h"
#include "console/settings.h"
#include "core/commandline.h"
#include "core/language.h"
#include "core/state.h"
#include "game/modes.h"
#include "testkit/scratch.h"
#include "world/mapcycle.h"
#include "world/mapfile.h"

namespace zk {
namespace {

// Gives each test an empty window list, English strings and the game modes, then puts back the
// screen size, the list and the first map setting. These are globals of the process, so a test
// that changes others, such as e_server or gui_numkey, restores them in its own body.
class MenuTree : public ::testing::Test {
protected:
    void SetUp() override {
        language_load(u"EN-English");
        gmode_setup();
        Tgui_win::wins.clear();
        saved_map_ = set_sv_map[0];
    }
    void TearDown() override {
        scrw = set_cw = 640;
        scrh = set_ch = 480;
        Tgui_win::wins.clear();
        set_sv_map[0] = saved_map_;
    }
    // Compares pointers, not titles, and gives -1 for an absent window. As -1 lies below any real
    // position, an order check alone can miss an absent first window.
    static int index_of(const std::shared_ptr<Tgui_win>& w) {
        int i = 0;
        for (const auto& x : Tgui_win::wins) {
            if (x == w) return i;
            ++i;
        }
        return -1;
    }
    testkit::ScratchFolder folder{"menutree"};
    String saved_map_;
};

// The sizes are offsets from the screen: the window is 10 smaller both ways, the list is 22
// narrower and 91 shorter than the window, and the connect button starts 116 before its right
// edge. For 640 by 480 that gives 630 by 470, 608 by 379 and 514. The LAN port field sits at half
// the width minus 65 (320 - 65 = 255, 512 - 65 = 447); at width 600 that would be 235, but the row
// expects 250, so the position has a lower bound.
TEST_F(MenuTree, BrowserFollowsTheScreenSize) {
    struct Case {
        int w, h;
        int win_w, win_h, list_w, list_h, connect_x, lanport_x;
    } cases[] = {
        {640, 480, 630, 470, 608, 379, 514, 255},
        {1024, 768, 1014, 758, 992, 667, 898, 447},
        {600, 480, 590, 470, 568, 379, 474, 250},
    };
    for (const auto& c : cases) {
        scrw = c.w;
        scrh = c.h;
        Tgui_win::wins.clear();
        menu_setup();
        SCOPED_TRACE(c.w);
        EXPECT_EQ(men_w_n->w, c.win_w);
        EXPECT_EQ(men_w_n->h, c.win_h);
        EXPECT_EQ(men_w_n_list->w, c.list_w);
        EXPECT_EQ(men_w_n_list->h, c.list_h);
        EXPECT_EQ(men_w_n_connect->x, c.connect_x);
        EXPECT_EQ(men_w_n_lanport->x, c.lanport_x);
        EXPECT_EQ(men_w_n_lanport->visible, 0);
    }
    EXPECT_EQ(men_w_n_filter->title, u"Filters ");
    EXPECT_EQ(men_w_n_tab->tab, (std::vector<String>{u"Internet (0)", u"LAN (0)", u"Favorites (0)",
                                                     u"Recently Joined (0)"}));
}

TEST_F(MenuTree, OrderAndLayoutGroups) {
    menu_setup();
    const std::shared_ptr<Tgui_win> order[] = {men_w_competitive, men_w_c_main, men_w_help, men_w_c_f, men_w_rpl,
                                               men_w_o,           men_w_gpad_diag, men_w_n, men_w_ip, men_w_f,
                                               men_w_sd,          men_w_rc,   men_w_sv,  men_w_l, men_w_update,
                                               men_w_news,        men_w_chat, men_w_friends, men_w_files,
                                               men_w_quick,       men_w_mod};
    for (size_t i = 0; i + 1 < std::size(order); ++i) EXPECT_LT(index_of(order[i]), index_of(order[i + 1])) << i;
    // With the chain of neighbours above, the count shows that these 21 windows are the whole
    // list. It also catches an absent men_w_competitive, whose index of -1 would pass the first
    // comparison.
    EXPECT_EQ(static_cast<int>(Tgui_win::wins.size()), static_cast<int>(std::size(order)));

    // The groups do not simply count up: the table goes from 0 to -1 for the options window,
    // reaches 6 inside it, drops to 0 at men_w_gpad_diag_map and ends at 5. A set-up function that
    // leaves another group behind shifts the widgets built after it.
    struct Group {
        TguiRef widget;
        int group;
    } groups[] = {{men_w_help, 0},     {men_w_rpl_play, 0},   {men_w_o, -1},         {men_w_o_okay, -1},
                  {men_w_op_name, 0},  {men_w_ogm_radar, 2},  {men_w_om_link, 6},    {men_w_gpad_diag, 6},
                  {men_w_gpad_diag_map, 0}, {men_w_gpad_diag_comp, 1}, {men_w_n, 1}, {men_w_ip_in, 1},
                  {men_w_f, 1},        {men_w_rc_cmd, 1},     {men_w_l, 5},          {men_w_quick_qp, 5},
                  {men_w_mod, 5}};
    for (const auto& g : groups) EXPECT_EQ(g.widget->group, g.group) << to_utf8(g.widget->title);
    EXPECT_EQ(gui_group, 5);
    EXPECT_EQ(Tgui_tab::activeTab, nullptr);
    const auto& page0 = men_w_o_tab->tabItems[0];
    EXPECT_NE(std::find(page0.begin(), page0.end(), TguiRef(men_w_op_spray)), page0.end());
    EXPECT_EQ(men_w_gpad_diag->visible, 0);
    EXPECT_EQ(men_w_friends->moveable, 0);
    EXPECT_EQ(men_w_quick->loading, 1);
    EXPECT_EQ(men_w_quick_cancel->hotkey, 2);
    EXPECT_EQ(men_w_quick_refresh->hotkey, 2);
    EXPECT_EQ(men_w_quick_qp->typ, 31);
    EXPECT_EQ(men_w_l_join->typ, 18);
    EXPECT_EQ(men_w_friendlist->h, 480 - 73);
    EXPECT_EQ(men_w_rpl_list->w, 840 - 32);
    EXPECT_EQ(men_w_competitive_txt->lines, (std::vector<String>{u"Which account type do you want use?"}));
}

TEST_F(MenuTree, RebuildGivesOneNewTree) {
    menu_setup();
    const size_t count = Tgui_win::wins.size();
    // Held, so that no new window can take an old one's address.
    std::set<std::shared_ptr<Tgui_win>> old;
    for (const auto& w : Tgui_win::wins) old.insert(w);
    const std::vector<TguiRef> before{men_w_o, men_w_n_list, men_w_l_join, men_w_friendlist, men_w_op_spray,
                                      men_w_om_in, men_w_quick_qp, men_w_svmo_list, men_w_modlist};
    gui_reinit();
    size_t menus = 0;
    for (const auto& w : Tgui_win::wins) {
        EXPECT_EQ(old.count(w), 0u);
        // The rebuild may add windows behind the menus, so the count stops at men_w_mod, the last
        // menu window. That global already names the new window here; if it were not in the list,
        // its index of -1 would leave the count at 0.
        if (index_of(w) <= index_of(men_w_mod)) ++menus;
    }
    EXPECT_EQ(menus, count);
    const std::vector<TguiRef> after{men_w_o, men_w_n_list, men_w_l_join, men_w_friendlist, men_w_op_spray,
                                     men_w_om_in, men_w_quick_qp, men_w_svmo_list, men_w_modlist};
    for (size_t i = 0; i < before.size(); ++i) EXPECT_NE(before[i], after[i]) << i;
}

TEST_F(MenuTree, OptionsWindow) {
    set_cw = 1024;
    set_ch = 768;
    menu_setup_options();
    // The positions fit a 600 by 460 window centred in set_cw by set_ch: (1024 - 600) / 2 = 212
    // and (768 - 460) / 2 = 154, then (640 - 600) / 2 = 20 and (480 - 460) / 2 = 10.
    EXPECT_EQ(men_w_o->x, 212);
    EXPECT_EQ(men_w_o->y, 154);
    EXPECT_EQ(gui_group, 1);
    set_cw = 640;
    set_ch = 480;
    menu_setup_options();
    EXPECT_EQ(men_w_o->x, 20);
    EXPECT_EQ(men_w_o->y, 10);

    // Without the light engine its modes cannot be chosen.
    struct Lights {
        std::shared_ptr<Tgui_combo> list;
        size_t entries;
        int first_disabled;
    } lights[] = {{men_w_ogm_radar, 5, 3}, {men_w_og_light, 6, 1}, {men_w_og_smap, 5, 2}};
    // status runs parallel to combo, with -1 for an entry that cannot be chosen and 0 for a free
    // one. For men_w_ogm_radar, entries 0 to 2 must hold 0, and 3 and 4 must hold -1. The test
    // relies on light_engine_supported being 0, as it does not set it.
    for (const auto& c : lights) {
        ASSERT_EQ(c.list->combo.size(), c.entries);
        for (int i = 0; i < static_cast<int>(c.entries); ++i)
            EXPECT_EQ(c.list->status[static_cast<size_t>(i)], i >= c.first_disabled ? -1 : 0) << i;
    }
    for (const TguiRef& w : {TguiRef(men_w_om_in), TguiRef(men_w_om_combo)}) {
        EXPECT_EQ(w->x, 16);
        EXPECT_EQ(w->y, 370);
        EXPECT_EQ(w->visible, 1);
    }
    EXPECT_EQ(men_w_ogm_recordreplay->y, men_w_ogm_deathnoticeimg->y);
    EXPECT_EQ(men_w_ogm_recordreplay->title, u"Record replays (experimental)");
    EXPECT_EQ(men_w_on_download->combo.size(), 11u);
    EXPECT_EQ(men_w_on_cachetimeout->combo.size(), 7u);
    EXPECT_EQ(men_w_ogm_size_radar->maxscr, 200);
    EXPECT_EQ(men_w_on_korbp->pw, 1);
}

TEST_F(MenuTree, TheInGameMenuGivesItsPlaceToTheOptionsOrTheServerSettings) {
    menu_setup();
    hud_menu_setup();
    struct Case {
        int server, key;
        const std::shared_ptr<Tgui_win>& win;
        const std::shared_ptr<Tgui_tab>& tab;
        bool opens;
    } cases[] = {{0, 5, men_w_o, men_w_o_tab, true},
                 {1, 5, men_w_o, men_w_o_tab, true},
                 {1, 6, men_w_sv, men_w_sv_tab, true},
                 {0, 6, men_w_sv, men_w_sv_tab, false}};  // only the host has server settings
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "server " << c.server << " key " << c.key);
        e_server = c.server;
        // Each start value differs from what opening leaves: the window is hidden, its tab stands
        // on 3 and the in-game menu is open. draw() takes the key; a refused key must leave all
        // three untouched.
        c.win->visible = 0;
        c.tab->sel = 3;
        hud_w->open(0, 1);
        hud_w_m->menu = 2;
        gui_numkey = c.key;
        hud_w_m->draw();
        EXPECT_EQ(c.win->visible, c.opens ? 1 : 0);
        EXPECT_EQ(hud_w->visible, c.opens ? 0 : 1);
        EXPECT_EQ(c.tab->sel, c.opens ? 0 : 3);
    }
    e_server = 0;
    gui_numkey = -1;
}

TEST_F(MenuTree, AClientMarksTheMapItJoinedOnTheVoteScreen) {
    menu_setup();
    hud_menu_setup();
    map_cycle_noDouble = {u"de_real", u"temp"};
    map_name = u"temp";  // a map downloaded for this game only
    men_w_l_join->mapname = u"de_real";
    // Collects the names of the rows with the mark in their third column. substr(2) drops the two
    // characters before the name, and comparing the whole vector also shows that exactly one row
    // is marked.
    const auto marked = [] {
        std::vector<String> out;
        for (const auto& row : hud_w_list2->entries)
            if (row->txt[2] == u"<") out.push_back(row->plain.substr(2));
        return out;
    };
    // Both maps are in the cycle, so reading the wrong source would mark the other row. The second
    // call must also drop the mark set by the first.
    e_server = 0;
    Tgui_hudmen::votesetup();
    EXPECT_EQ(marked(), std::vector<String>{u"de_real"});
    e_server = 1;
    Tgui_hudmen::votesetup();
    EXPECT_EQ(marked(), std::vector<String>{u"temp"});
    e_server = 0;
    map_cycle_noDouble.clear();
    map_name.clear();
}

TEST_F(MenuTree, PlatformInterfacesAreNeutral) {
    // No platform is set up here, and the calls must still return. The default user is null, so
    // callers have to test it before use.
    EXPECT_EQ(TSteamStat::Get(TSteamStat::client_starts), -1);
    EXPECT_EQ(TSteamStat::Increase(u"x", 3), -1);
    EXPECT_EQ(TSteamUser::GetDefaultUser(), nullptr);
    EXPECT_EQ(TAchievement::Increase(TAchievement::kills), 0);
    EXPECT_EQ(TAchievement::isAchieved(TAchievement::firstblood), 0);
    EXPECT_EQ(SteamApp::isInitialized, 0);
    EXPECT_EQ(GetAvatarProcess::MaxConcurrentProcesses, 2);
    EXPECT_EQ(GetRank(), 0);
    EXPECT_TRUE(Competitive::Servers.empty());
}

}  // namespace
}  // namespace zk
