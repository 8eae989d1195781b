// The main menu's frame rules: the scale, the fade that keeps the entries
// still, the quit request, the browser's dependent widgets, the server
// details of the context menu, and the downloaded-files and replay windows'
// buttons.
#include "client/menus/menuloop.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "client/gui/console_window.h"
#include "client/gui/hud.h"
#include "client/gui/input.h"
#include "client/gui/lists.h"
#include "client/gui/widgets.h"
#include "client/menus/browser.h"
#include "client/menus/files.h"
#include "client/menus/screens.h"
#include "client/menus/windows.h"
#include "console/con.h"
#include "console/settings.h"
#include "core/commandline.h"
#include "core/language.h"
#include "core/state.h"
#include "game/modes.h"
#include "game/player.h"
#include "net/korb.h"
#include "net/net.h"
#include "net/udp/udp.h"
#include "testkit/scratch.h"

namespace zk {
namespace {

// Runs reset() before and after each test, because the widgets and the input state are globals.
// Many tests build just the few widgets they touch, so they also have to release those that
// TearDown does not name, and put back the settings they change.
class MenuLoop : public ::testing::Test {
protected:
    void SetUp() override {
        language_load(u"EN-English");
        gmode_setup();
        reset();
    }
    void TearDown() override {
        reset();
        men_alpha = 0;
        for (auto& list : Tgui_sl::lists) list.clear();
        men_w_n_list.reset();
        men_w_sd.reset();
        men_w_sd_general.reset();
        men_w_sd_plist.reset();
    }
    static void reset() {
        Tgui_win::wins.clear();
        // Emptying wins is not enough: these globals hold the dialog themselves, and a visible one
        // left behind would make quit_asked() true in the next test.
        gui_req_w.reset();
        gui_req_tb.reset();
        gui_req_b1.reset();
        gui_req_b2.reset();
        gui_forcefront.reset();
        con_w.reset();
        in_mhit.fill(0);
        in_mx = in_my = 0;
        scrw = 640;
        scrh = 480;
    }
    // The delete question of the replay window uses the same gui_req_w, so the title l[22] is what
    // tells the quit request apart. The null check comes first because no dialog exists until one
    // is asked for.
    static bool quit_asked() { return gui_req_w && gui_req_w->visible == 1 && gui_req_w->title == l[22]; }
};

// The scale is the height divided by 480 and never below 1: 960 gives 2, while 300 would give
// 0.625 and is raised to 1. Entry positions grow with it, so the quit entry at (15, 450) is
// clicked at (30, 900) on the taller screen.
TEST_F(MenuLoop, TheScaleFollowsTheScreenHeight) {
    EXPECT_FLOAT_EQ(menu_scale(480), 1);
    EXPECT_FLOAT_EQ(menu_scale(960), 2);
    EXPECT_FLOAT_EQ(menu_scale(300), 1);
    men_alpha = 2;
    in_mhit[1] = 1;
    for (int height : {480, 960}) {
        // Drops the dialog of the previous height, which would otherwise pass the check for this
        // one. It also clears the mouse and sets scrh to 480, so both are set again after it.
        reset();
        scrh = height;
        in_mhit[1] = 1;
        const float s = menu_scale(height);
        in_mx = static_cast<int>(15 * s);
        in_my = static_cast<int>(450 * s);  // the quit entry
        drawmenubuttons(s);
        EXPECT_TRUE(quit_asked()) << height;
    }
}

// Find servers makes room in the transport's connection table for the
// browser's many answers and leaves the server's own limit alone, which a
// server hosted later from this process takes; a missing filter file is
// reported in red with its path.
TEST_F(MenuLoop, FindServersWidensTheTransportTableOnly) {
    testkit::ScratchFolder dir("menuloop_find");
    const int32_t limit = udp_s_conLimit;
    const int setting = set_sv_connectionlimit;
    const auto port = set_localport;
    // Port 0 lets the system pick a free port, so the test does not depend on a fixed one being
    // unused.
    set_localport = 0;
    men_w_n = Tgui_win::Create(l[99], 5, 5, 630, 470);
    men_alpha = 2;
    in_mhit[1] = 1;
    in_mx = 15;
    in_my = 257;
    testkit::capture_stdout([] { drawmenubuttons(1); });
    EXPECT_EQ(udp_s_conLimit, 4096);
    EXPECT_EQ(set_sv_connectionlimit, setting);
    EXPECT_EQ(con_lasttext, u"\u00A9255000000ERROR: failed to load 'sys/filters.cfg'");
    EXPECT_EQ(men_w_n->visible, 1);
    // The click opened the socket, so it is closed here before the saved port and table size go
    // back; the fixture restores neither.
    Fudp_close(0);
    udp_s_conLimit = limit;
    set_localport = port;
    men_w_n.reset();
}

TEST_F(MenuLoop, NoEntryReactsBeforeTheFadeEnds) {
    in_mhit[1] = 1;
    in_mx = 20;
    in_my = 452;
    men_alpha = 1.99f;
    EXPECT_EQ(menu_button(u"", l[21], 0, 15, 450, 1), 0);
    men_alpha = 2;
    EXPECT_EQ(menu_button(u"", l[21], 0, 15, 450, 1), 1);
    EXPECT_EQ(menu_button(u"", l[21], 0, 15, 480, 1), 0);  // below the entry

    men_fade = 0;
    men_alpha = 1.99f;
    fpsfac = 1;
    // The bound is applied to the value found at the start of a step, not to its result. From 1.99
    // the first step ends above 2 and the second brings it to 2, so code that waits for the end of
    // the fade has to accept values above 2 as well.
    menu_fade_step();
    EXPECT_GT(men_alpha, 2.0f);  // the bound is passed first
    menu_fade_step();
    EXPECT_FLOAT_EQ(men_alpha, 2);
}

TEST_F(MenuLoop, EscapeClosesTheConsoleFirst) {
    con_w = Tgui_win::Create(u"Console", 0, 0, 100, 100);
    con_w->open(0, 1);
    menu_quit();
    EXPECT_EQ(con_w->visible, 0);
    EXPECT_FALSE(quit_asked());
    menu_quit();
    EXPECT_TRUE(quit_asked());
    // Overwrites the title so that a second request would show: building the dialog again would
    // put l[22] back.
    gui_req_w->title = u"kept";
    menu_quit();  // the dialog is open: nothing more
    EXPECT_EQ(gui_req_w->title, u"kept");
}

TEST_F(MenuLoop, BrowserHelpersClampAndCount) {
    struct Port {
        const char16_t* typed;
        int want;
    };
    // The result stays within 1 to 65535. Leading digits count and the rest is ignored, so "12ab"
    // gives 12; empty text and negative numbers give 1, and a number too long for an integer gives
    // 65535 instead of wrapping round.
    for (const Port& p : {Port{u"0", 1}, Port{u"70000", 65535}, Port{u"36963", 36963}, Port{u"", 1},
                          Port{u"-5", 1}, Port{u"99999999999999999999", 65535}, Port{u"12ab", 12}})
        EXPECT_EQ(menu_clamp_port(p.typed), p.want) << to_utf8(p.typed);
    struct Refresh {
        int refresh, want;
    };
    // refresh counts down from 15, and the result is the elapsed share in whole percent, rounded
    // down: 5 gives (15 - 5) * 100 / 15 = 66 and 14 gives 6. A value of 0 or less means no refresh
    // is running and gives 0, and 20, above the start value, gives 0 and not a negative share.
    for (const Refresh& r : {Refresh{15, 0}, Refresh{5, 66}, Refresh{0, 0}, Refresh{-3, 0}, Refresh{20, 0},
                             Refresh{1, 93}, Refresh{9, 40}, Refresh{14, 6}})
        EXPECT_EQ(menu_refresh_progress(r.refresh), r.want) << r.refresh;
}

TEST_F(MenuLoop, ServerDetailsShowThePingLinesOnlyAfterAnAnswer) {
    men_w_sd = Tgui_win::Create(u"Details", 0, 0, 300, 300);
    men_w_sd_general = Tgui_tb::Create(men_w_sd, 0, 0, 100, 100);
    men_w_sd_plist = Tgui_tb::Create(men_w_sd, 0, 100, 100, 100);
    men_w_n_list = Tgui_sl::Create(nullptr, 0, 0, 300, 300);
    auto sv = Tsv::addNoCheck(0x0100007f, 36963, Tgui_sl::lists[0], 1);
    sv->name = u"Box";
    sv->map = u"zk_outpost";
    sv->pl = 3;
    sv->plmax = 12;
    // The context menu finds the server by address and port together, so both must match the entry
    // added above.
    men_w_n_list->sel_ip = 0x0100007f;
    men_w_n_list->sel_port = 36963;
    menu_context(l[196]);
    EXPECT_EQ(men_w_sd_general->size(), 5);
    EXPECT_EQ(men_w_sd->visible, 1);
    EXPECT_EQ(men_w_sd_port, 36963);
    sv->gotping = 1;
    menu_context(l[196]);
    // Thirteen lines, not 5 + 13 = 18: the text box is emptied before it is filled again.
    EXPECT_EQ(men_w_sd_general->size(), 13);
    menu_context(u"nothing at all");  // no match, no trailing blank: nothing
    EXPECT_EQ(men_w_sd_general->size(), 13);
}

// A click on a widget as the frame's event dispatch sees it.
void click(const TguiRef& widget) {
    // menu() recognises the widget by comparing gui_focus with its globals, so a widget made by a
    // test must also be stored in the matching men_w_ variable. The event is cleared afterwards,
    // or the next frame would handle the same click again.
    gui_focus = widget;
    gui_event = 1;
    menu();
    gui_event = 0;
}

TEST_F(MenuLoop, GivingUpAJoinSendsTheLeaveOnAPacketOfItsOwn) {
    e_server_ip = 0x0100007F;
    e_server_port = 36999;
    auto server = Tudp_con::get(e_server_ip, static_cast<uint16_t>(e_server_port), 1);
    server->Createpacket(1, 0)->wbyte(250);  // a message still waiting to go
    men_w_l_cancel = Tgui_btn::Create(nullptr, u"Cancel", 0, 0, 10);
    click(men_w_l_cancel);
    // Had the leave message been added to the waiting packet, there would be one packet holding
    // 250, 253 and 9. The ASSERT also guards the back() calls below.
    ASSERT_EQ(server->out.size(), 2u);
    EXPECT_EQ(server->out.back()->d, (std::vector<uint8_t>{253, 9}));
    EXPECT_EQ(server->out.back()->id & 1, 0);  // reliable
    EXPECT_EQ(e_server_ip, 0);
    men_w_l_cancel.reset();
    Tudp_con::list.clear();
}

// The console offers the completion words of its file while its line has
// the focus; the chosen one replaces the last word typed.
TEST_F(MenuLoop, AChosenCompletionReachesTheConsoleLine) {
    testkit::ScratchFolder dir("menuloop_cmdlst");
    dir.put("sys/core/cmd.lst", "sv\nsv_name:name\nsv_map:map:mode\n");
    const String old_sys = set_sysfolder;
    // The folder is switched just for console_setup(), which reads the word file; the completion
    // below works from what was loaded then.
    set_sysfolder = u"sys";
    console_setup();
    set_sysfolder = old_sys;
    console_toggle();
    con_in->txt = u"alias x sv";
    Tconcmd::lastin.clear();
    menu();
    auto offered = Tgui_cm::getcm();
    ASSERT_TRUE(offered);
    // Three words in the file start with "sv", yet two are offered. The second one stands for
    // sv_map; the parameter names behind its colon do not reach the line, which gets the word and
    // a blank.
    ASSERT_EQ(offered->button.size(), 2u);
    gui_data = offered->button[1];
    gui_event = 10;
    menu();
    gui_event = 0;
    EXPECT_EQ(con_in->txt, u"alias x sv_map ");
    EXPECT_EQ(gui_focus, con_in);
    // The open completion list is kept here and not in wins, so reset() would leave it for the
    // next test.
    Tgui::coverchilds.clear();
    con_txt.reset();
    con_in.reset();
}

TEST_F(MenuLoop, TheDownloadedFilesWindowListsAndDeletes) {
    testkit::ScratchFolder dir{"menuloop_files"};
    set_sysfolder = u"sys";
    dir.put("maps/a.map", "a");
    dir.put("maps/b.map", "b");
    // A record is an eleven-character date followed directly by the path, with no separator, and
    // ends in a carriage return and a line feed.
    dir.put("sys/core/dls.cache", "01 Jan 2026maps/a.map\r\n01 Jan 2026maps/b.map\r\n");
    auto opener = Tgui_btn::Create(nullptr, u"Files", 0, 0, 10);
    men_w_on_downloadfiles = opener;
    men_w_files = Tgui_win::Create(u"Downloaded Files", 200, 10, 430, 460);
    men_w_files_list = Tgui_list::Create(men_w_files, 16, 35, 398, 384, 1);
    men_w_files_delete = Tgui_btn::Create(men_w_files, u"Delete", 16, 424, 100);
    men_w_files_deleteall = Tgui_btn::Create(men_w_files, u"Delete All", 120, 424, 100);
    men_w_files_close = Tgui_btn::Create(men_w_files, u"Close", 300, 424, 100);

    click(opener);
    EXPECT_EQ(men_w_files->visible, 1);
    EXPECT_EQ(men_w_files_list->list.size(), 2u);
    EXPECT_EQ(men_w_files_delete->active, 0);  // nothing selected
    EXPECT_EQ(men_w_files_deleteall->active, 1);
    // Entry 1 is maps/b.map, so the checks after the click also show that Delete leaves the
    // unselected file alone.
    men_w_files_list->selList = {men_w_files_list->list[1]};
    menu_liveupdate(0);
    EXPECT_EQ(men_w_files_delete->active, 1);
    click(men_w_files_delete);
    EXPECT_TRUE(std::filesystem::exists("maps/a.map"));
    EXPECT_FALSE(std::filesystem::exists("maps/b.map"));
    click(men_w_files_deleteall);
    EXPECT_FALSE(std::filesystem::exists("maps/a.map"));
    EXPECT_EQ(men_w_files_deleteall->active, 0);
    click(men_w_files_close);
    EXPECT_EQ(men_w_files->visible, 0);

    men_w_files.reset();
    men_w_files_list.reset();
    men_w_files_delete.reset();
    men_w_files_deleteall.reset();
    men_w_files_close.reset();
    men_w_on_downloadfiles.reset();
}

// Refresh asks every favourite again, their pings staggered from 3000 ms
// in the past; on the internet tab it empties the list and asks the master
// again. A second click while a tab refreshes only stops it.
TEST_F(MenuLoop, RefreshStaggersTheFavouritesAndStopStopsOnly) {
    auto w = Tgui_win::Create(u"", 0, 0, 630, 470);
    men_w_n_tab = Tgui_tab::Create(w, {u"", u"", u"", u""}, 16, 25);
    men_w_n_list = Tgui_sl::Create(w, 16, 50, 608, 379);
    auto refresh = Tgui_btn::Create(w, u"Stop", 121, 434, 100);
    men_w_n_refresh = refresh;
    ms = 50000;
    // The start values are ones a refresh must overwrite: inforeqstate goes back to 0 and pingt
    // moves to the staggered times. With ms at 50000 the first server gets 47000, and each further
    // one set_menuserverdelay more.
    for (int32_t i = 1; i <= 3; ++i) {
        auto sv = Tsv::addNoCheck(0x0A000000 + i, 36963, Tgui_sl::lists[2], 1);
        sv->inforeqstate = 1;
        sv->pingt = 0;
    }
    men_w_n_tab->sel = 2;
    click(refresh);
    EXPECT_EQ(men_w_n_list->state[2], 1);
    EXPECT_EQ(men_w_n_list->refresh[2], 15);
    int i = 0;
    for (const auto& sv : Tgui_sl::lists[2]) {
        EXPECT_EQ(sv->pingt, i * set_menuserverdelay + ms - 3000) << i;
        EXPECT_EQ(sv->inforeqstate, 0) << i;
        ++i;
    }
    // State 2 means stopped. The three servers stay listed, since this click must neither empty
    // the list nor start another round.
    click(refresh);
    EXPECT_EQ(men_w_n_list->state[2], 2);
    EXPECT_EQ(Tgui_sl::lists[2].size(), 3u);

    Tsv::addNoCheck(0x0A000010, 36963, Tgui_sl::lists[0], 1);
    korb_serverlist_mode = 1;
    // Each tab has its own state and list, so having stopped tab 2 does not matter here: tab 0
    // starts from rest and its click begins a refresh.
    men_w_n_tab->sel = 0;
    click(refresh);
    EXPECT_TRUE(Tgui_sl::lists[0].empty());
    EXPECT_EQ(korb_serverlist_mode, 0);
    EXPECT_EQ(korb_offlinetimer, -1);
    EXPECT_EQ(men_w_n_list->state[0], 1);
    men_w_n_refresh.reset();
    men_w_n_tab.reset();
}

TEST_F(MenuLoop, TheReplayWindowAsksBeforeDeleting) {
    testkit::ScratchFolder dir{"menuloop_replays"};
    set_sysfolder = u"sys";
    dir.put("sys/replays/cup/final.replay", "x");
    men_w_rpl = Tgui_win::Create(u"Replays", 10, 10, 400, 400);
    men_w_rpl_list = Tgui_replaylist::Create(men_w_rpl, 10, 30, 380, 300);
    men_w_rpl_play = Tgui_btn::Create(men_w_rpl, u"Play", 10, 340, 100);
    men_w_rpl_delete = Tgui_btn::Create(men_w_rpl, u"Delete", 120, 340, 100);
    men_w_rpl->open(0, 1);
    menu_loadreplays(u"");
    auto folder = Tgui_replaylist::list->first();
    // The first selection only marks the folder, which can be deleted but not played. Selecting
    // the same entry again opens it, and the selection is then empty, so Delete is locked too.
    menu_selectreplay(folder);
    menu_liveupdate(0);
    EXPECT_EQ(men_w_rpl_play->active, 0);  // a folder does not play
    EXPECT_EQ(men_w_rpl_delete->active, 1);
    menu_selectreplay(folder);  // opens it
    menu_liveupdate(0);
    EXPECT_EQ(men_w_rpl_delete->active, 0);
    // Inside a folder the first entry is the way back, so the replay is the second.
    menu_selectreplay(*std::next(Tgui_replaylist::list->begin()));
    menu_liveupdate(0);
    EXPECT_EQ(men_w_rpl_play->active, 1);

    click(men_w_rpl_delete);
    ASSERT_TRUE(gui_req_w);
    EXPECT_EQ(gui_req_w->title, l[904]);
    EXPECT_TRUE(std::filesystem::exists("sys/replays/cup/final.replay"));  // only asked
    click(gui_req_b1);  // the selection itself is deleted
    EXPECT_FALSE(std::filesystem::exists("sys/replays/cup/final.replay"));
    EXPECT_EQ(gui_req_w->visible, 0);

    Tgui_replaylist::list->clear();
    men_w_rpl.reset();
    men_w_rpl_list.reset();
    men_w_rpl_play.reset();
    men_w_rpl_delete.reset();
}

// A left click on a replay row in a menu frame selects it, so Play and
// Delete act on it; rows scrolled past take no click.
TEST_F(MenuLoop, AClickOnAReplayRowSelectsIt) {
    testkit::ScratchFolder dir{"menuloop_replayrows"};
    set_sysfolder = u"sys";
    dir.put("sys/replays/cup/a.replay", "x");
    dir.put("sys/replays/cup/b.replay", "x");
    men_w_rpl = Tgui_win::Create(u"Replays", 10, 10, 400, 400);
    men_w_rpl_list = Tgui_replaylist::Create(men_w_rpl, 10, 30, 380, 300);
    men_w_rpl_play = Tgui_btn::Create(men_w_rpl, u"Play", 10, 340, 100);
    men_w_rpl_delete = Tgui_btn::Create(men_w_rpl, u"Delete", 120, 340, 100);
    men_w_rpl->open(0, 1);
    menu_loadreplays(u"cup");
    ASSERT_EQ(Tgui_replaylist::list->size(), 3u);  // "[<]" and the two replays
    const auto row_of = [](const char16_t* name) {
        int row = 0;
        for (const auto& e : *Tgui_replaylist::list) {
            if (e->fileName == name) return row;
            ++row;
        }
        return -1;
    };
    // Unlike click(), this goes through the mouse position, so the list itself has to work out
    // which row was hit. Both the fresh press and the held state are set for one frame and then
    // released.
    const auto press = [](int x, int y) {
        in_mx = x;
        in_my = y;
        in_mhit[1] = in_mdown[1] = 1;
        menu();
        in_mhit[1] = in_mdown[1] = 0;
    };
    // Five pixels inside the first row. Rows are 20 high, so row 2 is pressed at top + 40.
    const int x = men_w_rpl_list->sx() + 5, top = men_w_rpl_list->sy() + 5;
    press(x, top + 20 * row_of(u"b"));
    ASSERT_TRUE(men_w_rpl_list->sel);
    EXPECT_EQ(men_w_rpl_list->sel->fileName, u"b");
    EXPECT_EQ(gui_focus, men_w_rpl_list);
    EXPECT_EQ(men_w_rpl_play->active, 1);
    EXPECT_EQ(men_w_rpl_delete->active, 1);
    click(men_w_rpl_delete);
    click(gui_req_b1);
    EXPECT_FALSE(std::filesystem::exists("sys/replays/cup/b.replay"));
    EXPECT_TRUE(std::filesystem::exists("sys/replays/cup/a.replay"));
    // Scrolled by one, the top row shows the list's second entry.
    menu_loadreplays(u"cup");
    ASSERT_EQ(row_of(u"a"), 1);
    // Without the scroll offset the press on the top row would pick "[<]" instead of the replay.
    men_w_rpl_list->vscr->scr = 1;
    press(x, top);
    ASSERT_TRUE(men_w_rpl_list->sel);
    EXPECT_EQ(men_w_rpl_list->sel->fileName, u"a");

    Tgui_replaylist::list->clear();
    men_w_rpl.reset();
    men_w_rpl_list.reset();
    men_w_rpl_play.reset();
    men_w_rpl_delete.reset();
}

TEST_F(MenuLoop, TheOptionsPagesKeepTheirValueLabelsAndLocks) {
    menu_setup_options();
    men_w_o->open(0, 1);
    // The widgets must be set before this call, because one live update turns their values into
    // labels and locks.
    const auto on_tab = [](int tab) {
        men_w_o_tab->sel = tab;
        menu_liveupdate(0);
    };
    men_w_op_pointer_scale->state = 1;
    on_tab(0);
    EXPECT_EQ(men_w_op_pointer_scale_scr->active, 0);
    men_w_op_pointer_scale->state = 0;
    on_tab(0);
    EXPECT_EQ(men_w_op_pointer_scale_scr->active, 1);

    // Each slider has its own unit: 12 on the symbol size reads 150%, 50 on the radar size reads
    // 100 + 50 = 150%, and 19 on the radar scale reads 100 + 19 * 5 = 195%. Gore takes a word
    // instead, with position 4 giving l[193], and the particles slider further down gives l[189]
    // at position 0.
    men_w_ogm_gore->scr = 4;
    men_w_ogm_size_symbol->scr = 12;
    men_w_ogm_size_msg->scr = 0;
    men_w_ogm_size_radar->scr = 50;
    men_w_ogm_scale_radar->scr = 19;
    men_w_ogm_scale_auto->state = 1;
    on_tab(2);
    EXPECT_EQ(men_w_ogm_l3->title, l[193]);
    EXPECT_EQ(men_w_ogm_size_l2_sym->title, u"150%");
    EXPECT_EQ(men_w_ogm_size_l2_msg->title, u"100%");
    EXPECT_EQ(men_w_ogm_size_l2_radar->title, u"150%");
    EXPECT_EQ(men_w_ogm_scale_l2_radar->title, u"195%");
    EXPECT_EQ(men_w_ogm_size_symbol->active, 0);
    EXPECT_EQ(men_w_ogm_scale_l_radar->active, 0);
    men_w_ogm_scale_auto->state = 0;
    on_tab(2);
    EXPECT_EQ(men_w_ogm_size_symbol->active, 1);

    struct Graphics {
        const char* what;
        int csize, fullscreen, dx, driver, light, smap, ingame, forcelight, engine;
        int resolution_active, win_active, vsync_active, smap_after, smap_status2, light_status0;
    };
    // The first row is the base, and each later row changes one input, except forced lighting,
    // which counts only in a running game and so sets two. A custom size locks the resolution and
    // selects entry 0; a driver other than set_dx locks vsync; light 0 lowers the shadow choice
    // from 3 to 1. Without the light engine the choice stays at 3, though entry 2 is disabled.
    const Graphics cases[] = {
        {"plain", 0, -1, 0, 0, 2, 3, 0, 0, 1, 1, 1, 1, 3, 0, 0},
        {"custom size", 1, -1, 0, 0, 2, 3, 0, 0, 1, 0, 1, 1, 3, 0, 0},
        {"full screen given", 0, 1, 0, 0, 2, 3, 0, 0, 1, 1, 0, 1, 3, 0, 0},
        {"another driver", 0, -1, 0, 1, 2, 3, 0, 0, 1, 1, 1, 0, 3, 0, 0},
        {"no lighting", 0, -1, 0, 0, 0, 3, 0, 0, 1, 1, 1, 1, 1, -1, 0},
        {"forced lighting in game", 0, -1, 0, 0, 2, 3, 1, 1, 1, 1, 1, 1, 3, 0, -1},
        {"no light engine", 0, -1, 0, 0, 2, 3, 0, 0, 0, 1, 1, 1, 3, -1, 0},
    };
    men_w_og_resolution->reset({u"800x600", u"1024x768"}, 166, 112, 230);
    men_w_og_shadows->scr = 40;
    men_w_og_particles->scr = 0;
    for (const Graphics& c : cases) {
        set_csize = c.csize;
        cmdl_fullscreen = c.fullscreen;
        set_dx = c.dx;
        set_sv_forcelight = {static_cast<uint8_t>(c.forcelight), static_cast<uint8_t>(c.forcelight)};
        light_engine_supported = c.engine;
        // The selections are set again for each row because the update changes them: after the
        // custom size the resolution stands on 0, and after no lighting the shadows stand on 1.
        men_w_og_resolution->setid(1);
        men_w_og_driver->setid(c.driver);
        men_w_og_light->setid(c.light);
        men_w_og_smap->setid(c.smap);
        men_w_o_tab->sel = 3;
        menu_liveupdate(c.ingame);
        EXPECT_EQ(men_w_og_resolution->active, c.resolution_active) << c.what;
        EXPECT_EQ(men_w_og_resolution->selid(), c.csize ? 0 : 1) << c.what;
        EXPECT_EQ(men_w_og_win->active, c.win_active) << c.what;
        EXPECT_EQ(men_w_og_vsync->active, c.vsync_active) << c.what;
        EXPECT_EQ(men_w_og_smap->selid(), c.smap_after) << c.what;
        EXPECT_EQ(men_w_og_smap->status[2], c.smap_status2) << c.what;
        EXPECT_EQ(men_w_og_light->status[0], c.light_status0) << c.what;
        EXPECT_EQ(men_w_og_l2->title, u"40%") << c.what;
        EXPECT_EQ(men_w_og_l4->title, l[189]) << c.what;
    }
    set_csize = 0;
    cmdl_fullscreen = -1;
    light_engine_supported = 0;
    set_sv_forcelight = {0, 0};

    men_w_os_volume->scr = 70;
    on_tab(4);
    EXPECT_EQ(men_w_os_l2->title, u"70%");
    Tgui_tab::ClearTab();
}

TEST_F(MenuLoop, TheBanWindowOffersWhatTheSelectionAllows) {
    hud_menu_setup();
    hud_w_ban->open(0, 1);
    auto self = Tpl::add(0, 1);
    auto human = Tpl::add(0, 2);
    // Without a connection the host has no address to ban, while the account number 77 keeps the
    // network ban available. The client row uses the same player with all five buttons active, so
    // the missing data locks buttons on the host only.
    human->con = nullptr;
    human->korbid = 77;
    e_player = self;
    struct Case {
        const char* what;
        int server, selected;
        // kick, by address, by name, by network account, by platform account
        std::array<int, 5> want;
    };
    for (const Case& c : {Case{"nobody", 1, 0, {0, 0, 0, 0, 0}}, Case{"the local player", 1, 1, {0, 0, 0, 0, 0}},
                          Case{"host: no connection or platform id", 1, 2, {1, 0, 1, 1, 0}},
                          Case{"client: every ban", 0, 2, {1, 1, 1, 1, 1}}}) {
        e_server = c.server;
        hud_w_ban_tab->sel = 0;
        // sel holds a player's id, with 0 for nobody: 1 is the local player, who cannot be kicked
        // or banned, and 2 is the other one.
        hud_w_ban_plist->sel = c.selected;
        menu_liveupdate(1);
        const std::array<int, 5> got{hud_w_ban_kick->active, hud_w_ban_banip->active, hud_w_ban_banname->active,
                                     hud_w_ban_bankorb->active, hud_w_ban_bansteam->active};
        EXPECT_EQ(got, c.want) << c.what;
    }
    // On the ban list page, Remove needs a selected entry, while Remove All needs only a list that
    // is not empty. The selection is the entry's text, not its index.
    hud_w_ban_tab->sel = 1;
    hud_w_ban_blist->list = {u"1.2.3.4"};
    menu_liveupdate(1);
    EXPECT_EQ(hud_w_ban_remove->active, 0);
    EXPECT_EQ(hud_w_ban_removeall->active, 1);
    hud_w_ban_blist->sel = u"1.2.3.4";
    menu_liveupdate(1);
    EXPECT_EQ(hud_w_ban_remove->active, 1);

    e_server = 0;
    // e_player refers to one of the players, so it is released before they are freed.
    e_player.reset();
    Tpl::freeall();
}

}  // namespace
}  // namespace zk
