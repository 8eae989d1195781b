// The widget base and windows: z-order, raising, dragging, the modal window,
// the frame's event step, fitting and rebuilding the GUI.
#include <gtest/gtest.h>

#include "client/gui/gui.h"
#include "client/gui/lists.h"
#include "client/menus/menus.h"
#include "console/con.h"
#include "console/settings.h"
#include "core/helpers.h"
#include "core/state.h"
#include "game/player.h"
#include "world/tiles.h"
#include "gui_fixture.h"
#include "testkit/scratch.h"

namespace zk {
namespace {

using test::GuiTest;

// Drives the widgets by hand: tests fill the global mouse and key state, call a draw or input
// function, and then read gui_event, gui_focus and the widget's own fields. Drawing turns a hit or
// a key into an event code with a focused widget, and gui_input afterwards ends that event, keeps
// it alive, or applies a drag or wheel step. This state is shared by all widgets, so a test with
// several steps has to clear or set again what the last step left. This helper lists the windows
// from back to front, as raw pointers that are easy to compare.
std::vector<Tgui_win*> order() {
    std::vector<Tgui_win*> out;
    for (const auto& w : Tgui_win::wins) out.push_back(w.get());
    return out;
}

TEST_F(GuiTest, ClickBehindTheFrontWindowRaisesOnlyAnUncoveredWindow) {
    auto back = window(0, 0, 200, 200);
    auto middle = window(100, 100, 200, 200);
    auto front = window(150, 150, 100, 100);
    // A point that the front window covers raises nothing.
    in_mhit[1] = 1;
    // (160, 160) lies inside the middle window, but also inside the front one, which starts at
    // 150.
    in_mx = in_my = 160;
    Tgui_win::activate();
    EXPECT_EQ(order(), (std::vector<Tgui_win*>{back.get(), middle.get(), front.get()}));
    EXPECT_EQ(gui_event, 0);
    // A point on the middle window only: it comes to the front and holds
    // both the focus and the previous focus.
    in_mhit[1] = 1;
    in_mx = in_my = 280;
    Tgui_win::activate();
    EXPECT_EQ(order(), (std::vector<Tgui_win*>{back.get(), front.get(), middle.get()}));
    EXPECT_EQ(gui_event, 3);
    EXPECT_EQ(gui_focus, middle);
    EXPECT_EQ(gui_prevfocus, middle);
    // The grab offset is measured from the window's corner: 280 - 100 = 180.
    EXPECT_EQ(gui_x, 180);
    EXPECT_EQ(in_mhit[1], 0);  // the click is used up
}

TEST_F(GuiTest, TheFrontWindowIsClosedByItsButtonAndGrabbedByItsTitleBar) {
    const struct {
        const char* what;
        // hit and release are the left button's two signals. Event 4 is the close button and 3 the
        // grab, for which gx and gy are the offset from the window's corner: (150, 105) gives 50
        // and 5.
        int mx, my, hit, release, event, gx, gy;
    } cases[] = {
        {"release on the close button", 270, 110, 0, 1, 4, 0, 0},
        {"press on the close button grabs nothing", 270, 110, 1, 0, 0, 0, 0},
        {"press on the title bar", 150, 105, 1, 0, 3, 50, 5},
        {"press below the title bar", 150, 130, 1, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // Each case needs new windows and a cleared event, since a grab from the case before would
        // still be running.
        GuiTest::reset();
        auto behind = window(0, 0, 50, 50);
        auto w = window(100, 100, 200, 100);
        in_mx = c.mx;
        in_my = c.my;
        in_mhit[1] = c.hit;
        in_mrelease[1] = c.release;
        gui_draw();
        EXPECT_EQ(gui_event, c.event) << c.what;
        if (c.event == 0) continue;
        EXPECT_EQ(gui_focus, w) << c.what;
        EXPECT_EQ(order().back(), w.get()) << c.what;
        if (c.event != 3) continue;
        EXPECT_EQ(gui_x, c.gx) << c.what;
        EXPECT_EQ(gui_y, c.gy) << c.what;
    }
}

TEST_F(GuiTest, TheModalWindowKeepsItsPlace) {
    auto modal = window(0, 0, 100, 100);
    modal->open(1, 1);
    auto other = Tgui_win::Create(u"o", 0, 0, 300, 300);
    auto other2 = window(200, 200, 50, 50);  // opened while modal: not moved
    // While another window is modal, opening one makes it visible but does not bring it to the
    // front.
    other->open(0, 1);
    EXPECT_EQ(other->visible, 1);
    EXPECT_EQ(order(), (std::vector<Tgui_win*>{modal.get(), other.get(), other2.get()}));
    in_mhit[1] = 1;
    // This point is outside the modal window, which ends at 100, and inside another one that would
    // otherwise be raised.
    in_mx = in_my = 250;
    Tgui_win::activate();
    EXPECT_EQ(gui_event, 0);
    modal->close(0);
    EXPECT_EQ(gui_forcefront, nullptr);
}

TEST_F(GuiTest, DraggedWindowsKeepAPartOnScreen) {
    auto w = window(100, 100, 200, 100);
    const struct {
        // With the mouse at 0 the window would go to minus the grab offset. For 1000 that is x =
        // -1000, held at 20 - 200 = -180 so that 20 pixels stay in view; downwards, 10 pixels stay
        // above the edge at 480.
        int gx, gy, x, y;
    } cases[] = {{1000, 0, 20 - 200, 0}, {-1000, 0, 640 - 20, 0}, {0, 1000, 0, -5}, {0, -1000, 0, 480 - 10}};
    for (const auto& c : cases) {
        gui_event = 3;
        gui_focus = w;
        in_mdown[1] = 1;
        gui_x = c.gx;
        gui_y = c.gy;
        gui_input();  // the media layer's mouse is at 0, 0
        EXPECT_EQ(w->x, c.x);
        EXPECT_EQ(w->y, c.y);
        EXPECT_EQ(gui_event, 3);
    }
    // Letting go of the button ends the drag, and the window moves from the focus to the previous
    // focus.
    in_mdown[1] = 0;
    gui_input();
    EXPECT_EQ(gui_event, 0);
    EXPECT_EQ(gui_focus, nullptr);
    EXPECT_EQ(gui_prevfocus, w);
}

TEST_F(GuiTest, EventsEndAsTheirCodeSays) {
    auto w = window(0, 0, 100, 100);
    const struct {
        // Event 5 lasts until a new hit, 6 for as long as the button is down, and 8 for as long as
        // the hit is still set. The other codes end after one step.
        int code, mhit, mdown, ends;
    } cases[] = {{1, 0, 0, 1}, {4, 0, 0, 1}, {5, 0, 0, 0}, {5, 1, 0, 1}, {6, 0, 1, 0}, {6, 0, 0, 1},
                 {8, 1, 0, 0}, {8, 0, 0, 1}, {9, 0, 0, 1}, {11, 0, 0, 1}, {12, 0, 0, 1}};
    for (const auto& c : cases) {
        gui_event = c.code;
        gui_focus = w;
        gui_data = u"entry";
        in_mhit[1] = c.mhit;
        in_mdown[1] = c.mdown;
        gui_input();
        EXPECT_EQ(gui_event == 0, c.ends == 1) << c.code;
        // Code 12 ends as well, but its focus is left out of this check.
        if (c.ends && c.code != 12) {
            EXPECT_EQ(gui_focus, nullptr) << c.code;
        }
    }
    gui_event = 2;
    gui_focus = w;
    gui_input();
    EXPECT_EQ(gui_event, 0);
    EXPECT_EQ(gui_focus, w);  // Enter keeps the focus
}

TEST_F(GuiTest, WheelMovesTheBarDrawnLastAndClamps) {
    auto bar = Tgui_vscr::Create(nullptr, 0, 0, 100);
    bar->maxscr = 30;
    bar->scrv = 10;
    bar->scr = 15;
    gui_scroll = bar;
    in_mscroll = 9;
    gui_input();
    // 15 + 9 would be 24, but the last position is maxscr - scrv = 30 - 10 = 20.
    EXPECT_EQ(bar->scr, 20);
    // The target is dropped after each input step, so a bar has to name itself again before the
    // wheel can move it.
    EXPECT_EQ(gui_scroll, nullptr);
    gui_scroll = bar;
    in_mscroll = -30;
    gui_input();
    EXPECT_EQ(bar->scr, 0);
}

TEST_F(GuiTest, PopUpsTakeTheMouseFromTheWindow) {
    auto w = window(0, 0, 300, 300);
    auto button = Tgui_btn::Create(w, u"ok", 10, 30, 50, 20);
    in_mx = 20;
    in_my = 40;
    in_mhit[1] = 1;
    // The menu opens far from the mouse, which rests on the button at (20, 40), so the same hit
    // could serve either of them.
    Tgui_cm::Create(w, 400, 400, {u"one"});
    gui_active = 1;
    w->DrawChilds();
    EXPECT_NE(gui_event, 8);  // the button did not react
    EXPECT_TRUE(Tgui::coverchilds.empty());  // the outside click closed the menu
    gui_active = 1;
    // The same hit is given a second time, and with the menu gone it reaches the button.
    in_mhit[1] = 1;
    w->DrawChilds();
    EXPECT_EQ(gui_event, 8);
    EXPECT_EQ(gui_focus, button);
}

TEST_F(GuiTest, ButtonsClickOnReleaseAndByHotKey) {
    auto w = window(0, 0, 300, 300);
    auto ok = Tgui_btn::Create(w, u"ok", 10, 30, 50, 20, 1);
    auto also = Tgui_btn::Create(w, u"also", 100, 30, 50, 20, 1);
    gui_active = 1;
    in_mx = 20;
    in_my = 40;
    in_mhit[1] = 1;
    ok->draw();
    EXPECT_EQ(gui_event, 8);
    in_mhit[1] = 0;
    // The button ends at x = 60. The event stays at 8, the press, and does not become 1, the
    // click.
    in_mx = 200;  // released outside: no click
    in_mrelease[1] = 1;
    ok->draw();
    EXPECT_EQ(gui_event, 8);
    // Enter fires both hot-key buttons in child order.
    in_mrelease[1] = 0;
    in_enter = 1;
    w->DrawChilds();
    EXPECT_EQ(gui_event, 1);
    // Both buttons have hot key 1. The second one fires last and takes the focus, which leaves the
    // first as the previous focus.
    EXPECT_EQ(gui_focus, also);
    EXPECT_EQ(gui_prevfocus, ok);
    // Not while the key list waits for a key.
    gui_event = 0;
    // Any key may be meant for the key list while it waits, so hot keys must stay quiet.
    gui_keylisten = 2;
    w->DrawChilds();
    EXPECT_EQ(gui_event, 0);
}

TEST_F(GuiTest, AvailableWidthReachesTheRightNeighbourOfTheSameGroup) {
    auto w = window(0, 0, 300, 200);
    auto label = Tgui_lbl::Create(w, u"text", 16, 20);
    // The window is 300 wide and the label starts at 16; with 16 kept free on the right, 268
    // remain.
    EXPECT_EQ(Tgui_win::GetAvailableWidth(w, label), 268);
    EXPECT_EQ(Tgui_win::GetAvailableWidth(nullptr, label), 0);
    // Without a window as the parent, whether null or another widget, the width is 0.
    EXPECT_EQ(Tgui_win::GetAvailableWidth(label, label), 0);
    gui_group = 1;
    Tgui_btn::Create(w, u"b", 100, 22, 40, 20);  // another group: not a neighbour
    gui_group = 0;
    EXPECT_EQ(Tgui_win::GetAvailableWidth(w, label), 268);
    Tgui_btn::Create(w, u"b", 150, 22, 40, 20);
    auto check = Tgui_chk::Create(w, u"c", 16, 60);
    w->AutoFit();
    // The neighbour starts at 150 and 5 pixels stay free before it: 150 - 16 - 5 = 129.
    EXPECT_EQ(label->w, 129);
    // The check box has no neighbour in its row and gets the full 268, less 19.
    EXPECT_EQ(check->w, 268 - 19);
}

TEST_F(GuiTest, CloseAllHidesEveryWindowAndEndsTheFocus) {
    auto a = window(0, 0, 10, 10);
    auto b = window(0, 0, 10, 10);
    b->open(1, 1);
    gui_focus = a;
    Tgui_cm::Create(a, 0, 0, {u"x"});
    Tgui_win::closeall();
    EXPECT_EQ(Tgui_win::isAnyOpened(), 0);
    EXPECT_EQ(gui_forcefront, nullptr);
    EXPECT_EQ(gui_focus, nullptr);
    // The window that had the focus is still remembered as the previous one.
    EXPECT_EQ(gui_prevfocus, a);
    EXPECT_TRUE(Tgui::coverchilds.empty());
}

TEST_F(GuiTest, ReinitTwiceLeavesOneSetOfWindowsAndKeepsTheDialog) {
    // The dialog has to exist before the rebuild, so that there is something to keep.
    gui_request(u"t", {u"line"}, u"ok", u"");
    gui_reinit();
    const size_t once = Tgui_win::wins.size();
    gui_reinit();
    EXPECT_EQ(Tgui_win::wins.size(), once);
    // The dialog object survives, but it is taken off the window list and is no longer modal.
    EXPECT_FALSE(Tgui_win::wins.contains(gui_req_w.get()));
    EXPECT_EQ(gui_forcefront, nullptr);
    // The next request puts the kept dialog back at the front.
    gui_request(u"again", {}, u"ok", u"");
    EXPECT_EQ(Tgui_win::wins.last(), gui_req_w);
}

TEST_F(GuiTest, RequestDialogShowsOneOrTwoButtons) {
    // An empty label hides its button. Empty entries stay as lines, and an entry with a line break
    // becomes two.
    gui_request(u"Title", {u"first", u"", u"a\r\nb"}, u"Okay", u"");
    EXPECT_EQ(gui_req_w->title, u"Title");
    EXPECT_EQ(gui_req_tb->lines, (std::vector<String>{u"first", u"", u"a", u"b"}));
    EXPECT_EQ(gui_req_b1->visible, 1);
    EXPECT_EQ(gui_req_b1->x, 284);
    EXPECT_EQ(gui_req_b2->visible, 0);
    EXPECT_EQ(gui_forcefront, gui_req_w);
    EXPECT_EQ(gui_req_w->x, 120);  // centred
    // The window is moved by hand so that a second centring would show, by putting x back to 120.
    gui_req_w->x = 7;
    gui_request(u"Other", {u"x"}, u"", u"Cancel");
    EXPECT_EQ(gui_req_w->x, 7);  // raised, not centred again
    EXPECT_EQ(gui_req_b1->visible, 0);
    EXPECT_EQ(gui_req_b2->visible, 1);
    EXPECT_EQ(gui_req_b2->hotkey, 2);
    EXPECT_EQ(gui_req_tb->lines, (std::vector<String>{u"x"}));
}

TEST_F(GuiTest, ContextMenusStayOnScreen) {
    const struct {
        int x, y, cx, cy;
    } cases[] = {{630, 100, 535, 100}, {0, 0, 5, 5}, {100, 470, 100, 480 - 24 - 5}};
    for (const auto& c : cases) {
        auto m = Tgui_cm::Create(nullptr, c.x, c.y, {u"a"});
        EXPECT_EQ(m->w, 100);
        EXPECT_EQ(m->h, 24);
        EXPECT_EQ(m->x, c.cx);
        EXPECT_EQ(m->y, c.cy);
        // cmx keeps the position asked for, not the corrected one.
        EXPECT_EQ(Tgui::cmx, c.x);
    }
    auto menu = Tgui_cm::Create(nullptr, 10, 10, {u"one", u"", u"two"});
    // The border takes 3 pixels above and 3 below, a row takes 18 and the empty entry, a divider,
    // takes 5.
    EXPECT_EQ(menu->h, 6 + 18 + 5 + 18);
    in_mhit[1] = 1;
    in_mx = 20;
    // The third entry starts after the top border, one row and the divider; 2 more pixels land
    // inside it.
    in_my = 10 + 3 + 18 + 5 + 2;
    menu->draw();
    EXPECT_EQ(gui_event, 10);
    EXPECT_EQ(gui_data, u"two");
    EXPECT_TRUE(Tgui::coverchilds.empty());
}

TEST_F(GuiTest, ScrollBarClampsAndShortListsShowFromTheTop) {
    auto w = window(0, 0, 300, 300);
    auto list = Tgui_list::Create(w, 0, 0, 200, 200);
    list->list = {u"a", u"b", u"c", u"d", u"e"};
    list->vscr->maxscr = 5;
    EXPECT_EQ(list->vscr->scrv, 10);
    list->vscr->scr = 3;
    list->vscr->draw();
    // The last position is 5 - 10 = -5, and this limit wins over 0, so a list shorter than its box
    // has a negative position.
    EXPECT_EQ(list->vscr->scr, -5);
    // A press on the track jumps the thumb there and drags until release.
    list->vscr->maxscr = 100;
    gui_active = 1;
    in_mdown[1] = 1;
    in_mx = 190;
    in_my = 200;
    list->vscr->draw();
    // A press at the very bottom gives the last position, 100 - 10 = 90.
    EXPECT_EQ(list->vscr->scr, 90);
    EXPECT_EQ(gui_event, 6);
    // The drag goes on although the mouse is now far to the side of the bar; its height alone sets
    // the position.
    in_mx = 600;
    in_my = 0;
    list->vscr->draw();
    EXPECT_EQ(list->vscr->scr, 0);
}

TEST_F(GuiTest, ListSelectionWithCtrlAndShift) {
    auto w = window(0, 0, 300, 300);
    auto list = Tgui_list::Create(w, 0, 0, 200, 200, 1);
    list->list = {u"r0", u"r1", u"r2", u"r3", u"r4", u"r5"};
    gui_active = 1;
    auto click = [&](int row) {
        in_mhit[1] = 1;
        in_mx = 10;
        // Rows are 20 pixels high, so this points 5 pixels into the wanted row.
        in_my = row * 20 + 5;
        list->draw();
        in_mhit[1] = 0;
    };
    click(1);
    EXPECT_EQ(list->selList, (std::vector<String>{u"r1"}));
    EXPECT_EQ(list->lastClick, u"r1");
    EXPECT_EQ(gui_event, 0);  // multiple selection raises no event
    in_ctrl = 1;
    // With Ctrl held, a click on a chosen row takes it out again.
    click(1);
    EXPECT_TRUE(list->selList.empty());
    // This click puts r1 back and makes it the starting point for the Shift click, which then
    // chooses rows 1 to 4.
    click(1);
    in_ctrl = 0;
    in_shift = 1;
    click(4);
    in_shift = 0;
    // The test asks which rows are chosen, not in what order, so they are sorted before comparing.
    std::sort(list->selList.begin(), list->selList.end());
    EXPECT_EQ(list->selList, (std::vector<String>{u"r1", u"r2", u"r3", u"r4"}));
}

TEST_F(GuiTest, CentredSelectionIsNotClamped) {
    auto list = Tgui_list::Create(nullptr, 0, 0, 100, 200);
    for (int i = 1; i <= 100; ++i) list->list.push_back(u"row" + str(i));
    list->sel = u"row50";
    list->centersel();
    // Half of the 10 visible rows is taken from the row's number counted from 1: 50 - 5 = 45. For
    // the first row that gives 1 - 5 = -4, and it is left negative.
    EXPECT_EQ(list->vscr->scr, 45);
    list->sel = u"row1";
    list->centersel();
    EXPECT_EQ(list->vscr->scr, -4);
    list->selecttext(u"missing");
    // A text that is not in the list clears the selection to "-1", and selid() then gives -1.
    EXPECT_EQ(list->sel, u"-1");
    EXPECT_EQ(list->selid(), -1);
}

TEST_F(GuiTest, ComboBoxesChooseByIndexLabelAndRawValue) {
    auto c = Tgui_combo::Create(nullptr, {u"Low", u"High"}, 0, 0, 100);
    c->setid(1);
    EXPECT_EQ(c->title, u"High");
    EXPECT_EQ(c->selid(), 1);
    c->raw = {u"0", u"1"};
    c->setViaRaw(u"0");
    EXPECT_EQ(c->title, u"Low");
    // A raw value that no entry has leaves the choice as it was.
    c->setViaRaw(u"7");
    EXPECT_EQ(c->title, u"Low");
    EXPECT_EQ(c->selectedIndex, 0);
    EXPECT_EQ(c->getRaw(), u"0");
    // Index 5 is past the two entries, so no status changes.
    c->setStatus(5, -1);
    EXPECT_EQ(c->status, (std::vector<int>{0, 0}));
}

TEST_F(GuiTest, DropDownOpensUpwardsWhenThereIsMoreRoomAbove) {
    std::vector<String> labels;
    for (int i = 0; i < 30; ++i) labels.push_back(u"l" + str(i));
    // The box sits at y = 400 + 20 = 420 on a screen 480 high, which leaves 60 pixels below and
    // 420 above.
    auto w = window(0, 400, 300, 60);
    auto c = Tgui_combo::Create(w, labels, 10, 20, 100);
    c->title = u"l3";
    c->openContextMenu();
    ASSERT_EQ(Tgui::coverchilds.size(), 2u);  // the list and its bar
    auto list = std::dynamic_pointer_cast<Tgui_clist>(Tgui::coverchilds.first());
    ASSERT_TRUE(list);
    // Thirty rows of 20 pixels would need 600, so the height is held at 400, and the list ends
    // where the box begins.
    EXPECT_EQ(list->h, 400);
    EXPECT_EQ(list->y, 420 - 400);
    EXPECT_EQ(gui_event, 5);
    // A row that cannot be chosen is ignored; an outside click closes.
    list->status.assign(30, 0);
    list->status[1] = -1;
    list->vscr->scr = 0;
    in_mhit[1] = 1;
    in_mx = 20;
    // 25 pixels below the top of the list is the row at index 1, which was just marked -1.
    in_my = 20 + 25;
    list->draw();
    EXPECT_EQ(c->title, u"l3");
    EXPECT_TRUE(Tgui::coverchilds.empty());
}

TEST_F(GuiTest, TabsRouteNewWidgetsIntoTheirPage) {
    auto w = window(0, 0, 300, 300);
    auto tabs = Tgui_tab::Create(w, {u"A", u"B"}, 0, 0);
    Tgui_tab::SetTab(tabs, 0);
    auto a = Tgui_lbl::Create(w, u"a", 0, 30);
    Tgui_tab::SetTab(tabs, 1);
    auto b = Tgui_lbl::Create(w, u"b", 0, 30);
    // There is no page 5, so the label made next ends up in neither page.
    Tgui_tab::SetTab(tabs, 5);
    Tgui_lbl::Create(w, u"c", 0, 30);
    // Routing is global and must be ended, or later widgets would still be sent to a page.
    Tgui_tab::ClearTab();
    EXPECT_EQ(tabs->tabItems[0].size(), 1u);
    EXPECT_EQ(tabs->tabItems[1].size(), 1u);
    tabs->showTab(1);
    EXPECT_EQ(a->visible, 0);
    EXPECT_EQ(b->visible, 1);
    // A hit on the second title chooses it (titles have no width here: the
    // second starts 12 pixels after the first, its hit area 8 before).
    gui_active = 1;
    in_mhit[1] = 1;
    in_mx = 10 + 12 - 4;
    in_my = 5;
    tabs->draw();
    EXPECT_EQ(tabs->sel, 1);
    EXPECT_EQ(gui_event, 1);
    EXPECT_EQ(gui_focus, tabs);
}

TEST_F(GuiTest, SmallWidgetsReactAsTheySay) {
    auto w = window(0, 0, 300, 300);
    auto box = Tgui_chk::Create(w, u"c", 10, 10);
    box->state = 2;
    gui_active = 1;
    in_mhit[1] = 1;
    in_mx = in_my = 12;
    box->draw();
    // A click takes the state from 2 to 1.
    EXPECT_EQ(box->state, 1);
    EXPECT_EQ(gui_event, 0);  // screens read the state
    auto dial = Tgui_rot::Create(w, 100, 100);
    dial->rot = 45;
    in_mhit[1] = 0;
    in_mhit[2] = 1;
    in_mx = in_my = 150;
    dial->draw();
    // A right hit first turns 45 back to 0; the hit is still set, so the next draw turns the dial
    // on to 90.
    EXPECT_EQ(dial->rot, 0);
    dial->draw();
    EXPECT_EQ(dial->rot, 90);
}

TEST_F(GuiTest, AnOptionIsChosenByItsRowAndADialTurnsTowardsTheHeldMouse) {
    auto w = window(0, 0, 300, 300);
    auto group = Tgui_opt::Create(w, {u"a", u"b", u"c"}, 10, 10);
    gui_active = 1;
    in_mhit[1] = 1;
    in_mx = 12;
    // Rows are 20 pixels apart, and 8 more points into the second one, index 1.
    in_my = 10 + 20 + 8;  // the second row
    group->draw();
    EXPECT_EQ(group->sel, 1);
    EXPECT_EQ(gui_event, 1);
    EXPECT_EQ(gui_focus, group);

    auto dial = Tgui_rot::Create(w, 100, 100);  // centre at (150, 150)
    in_mx = in_my = 150;
    dial->draw();
    // The press starts event 5 with the dial in focus. From then on it follows the held button,
    // even when the mouse leaves it.
    EXPECT_EQ(gui_event, 5);
    ASSERT_EQ(gui_focus, dial);
    in_mhit[1] = 0;
    in_mdown[1] = 1;
    const struct {
        // 0 points up and angles grow clockwise: right of the centre is 90, left is -90, and (170,
        // 170), down and to the right, is 135.
        int mx, my, rot;
    } cases[] = {{150, 120, 0}, {180, 150, 90}, {120, 150, -90}, {170, 170, 135}};
    for (const auto& c : cases) {
        in_mx = c.mx;
        in_my = c.my;
        // A value other than 0 is set first, so that the check below shows the draw clearing it.
        in_mxs = 3;
        dial->draw();
        EXPECT_EQ(dial->rot, c.rot) << c.mx << "," << c.my;
        EXPECT_EQ(gui_tt, str(c.rot));
        EXPECT_EQ(gui_ttt, 20);
        EXPECT_EQ(in_mxs, 0);  // the tooltip stays
    }
}

TEST_F(GuiTest, ClosingEffectShrinksAndFades) {
    auto w = window(10, 10, 100, 200);
    set_menugfx = 2;
    w->close(1);
    ASSERT_EQ(Tgui_fx::list.size(), 1u);
    // This reference keeps the effect alive after it has left the list, so its size can still be
    // read below.
    auto fx = Tgui_fx::list.first();
    int frames = 0;
    // The limit of 100 frames stops the loop if the effect never leaves the list.
    while (!Tgui_fx::list.empty() && frames < 100) {
        fx->draw();
        ++frames;
    }
    EXPECT_LT(fx->h, 200);
    EXPECT_GE(fx->h, 32);
    EXPECT_GE(fx->y, 10);  // it shrinks towards its middle
    EXPECT_GE(frames, 10);
    EXPECT_LE(frames, 11);
}

TEST_F(GuiTest, TeamColoursAndSmallHelpers) {
    EXPECT_EQ(getTeamColor(0), (std::vector<int>{255, 220, 0}));
    EXPECT_EQ(AlphaFromFloatToByte(2.0f), 255);
    // 0.5 * 255 is 127.5 and the fraction is cut off; values outside 0 to 1 are held at 255 and 0.
    EXPECT_EQ(AlphaFromFloatToByte(0.5f), 127);
    EXPECT_EQ(AlphaFromFloatToByte(-1.0f), 0);
    in_mx = 10;
    in_my = 10;
    EXPECT_EQ(MouseInRect(0, 0, 20, 20), 1);
    EXPECT_EQ(MouseInRect(10, 0, 20, 20), 0);  // bounds are strict
}

TEST_F(GuiTest, KeyListTakesTheCapturedKeyFromOtherControls) {
    set_ctrl_bind = {u"attack", u"blank", u"use"};
    set_ctrl_info = {u"Attack", u"", u"Use"};
    // The three lists run side by side: "attack" has key 1, the blank row has none, and "use" has
    // 69.
    set_ctrl_key = {1, 0, 69};
    auto w = window(0, 0, 300, 400);
    auto keys = Tgui_keys::Create(w, 10, 10);
    gui_active = 1;
    in_mhit[1] = 1;
    in_mx = 20;
    in_my = 10 + 40 + 5;  // the third row
    keys->draw();
    EXPECT_EQ(keys->keylisten, 2);
    // The global value is the row plus one, so row 0 also gives a value other than 0.
    EXPECT_EQ(gui_keylisten, 3);
    EXPECT_EQ(keys->vscr->active, 0);
    in_mhit[1] = 1;  // mouse 1 again: taken from "attack"
    keys->getkey();
    // The key moves to "use" and "attack" is left at 0, so one key does not serve two controls.
    EXPECT_EQ(set_ctrl_key, (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(keys->keylisten, -1);
    // These settings are global, and other key lists would show the rows if they stayed.
    set_ctrl_bind.clear();
    set_ctrl_info.clear();
    set_ctrl_key.clear();
}

TEST_F(GuiTest, ColumnPlayerAndTilePickersReportWhatWasClicked) {
    auto w = window(0, 0, 400, 400);
    gui_active = 1;
    auto click = [&](Tgui& widget, int button, int mx, int my) {
        // The last event is cleared first, so an event seen after the draw belongs to this click.
        gui_event = 0;
        in_mhit.fill(0);
        in_mhit[button] = 1;
        in_mx = mx;
        in_my = my;
        widget.draw();
        in_mhit.fill(0);
    };
    // A header row of a column list is never chosen; a right hit chooses
    // with event 11.
    auto cols = Tgui_alist::Create(w, 0, 0, 200, 200, {5, 100});
    cols->list = {u":Name\u00A6Value", u"a\u00A61", u"b\u00A62"};
    click(*cols, 1, 10, 5);
    EXPECT_TRUE(cols->sel.empty());
    EXPECT_EQ(gui_event, 0);
    // y = 45 lies in the third row of 20 pixels, the entry "b".
    click(*cols, 2, 10, 45);
    EXPECT_EQ(cols->sel, u"b\u00A62");
    EXPECT_EQ(gui_event, 11);
    // The player list leaves a header row; its rows give the player id.
    Tpl::list.clear();
    for (int id : {3, 9}) {
        auto p = std::make_shared<Tpl>();
        p->id = id;
        Tpl::list.add(p);
    }
    auto players = Tgui_plist::Create(w, 0, 0, 200, 200);
    click(*players, 1, 10, 5);
    EXPECT_EQ(players->sel, 0);
    // The header takes the first row, so y = 45 is the second player, whose id is 9.
    click(*players, 2, 10, 45);
    EXPECT_EQ(players->sel, 9);
    EXPECT_EQ(gui_event, 11);
    // The scroll range counts the two players without the header.
    EXPECT_EQ(players->vscr->maxscr, 2);
    Tpl::list.clear();
    // The tile picker: four columns of 25 pixels, tiles left to right.
    map_tls_c = 9;
    auto tiles = Tgui_tilelist::Create(w, 0, 0, 4, 3);
    // After a border of 1 pixel, 25 + 3 lands in the second column and the second row: 1 * 4 + 1 =
    // tile 5.
    click(*tiles, 1, 1 + 25 + 3, 1 + 25 + 3);
    EXPECT_EQ(tiles->sel, 5);
    EXPECT_EQ(gui_event, 1);
    EXPECT_EQ(tiles->vscr->maxscr, 9 / 4 + 2);
    map_tls_c = 0;
}

TEST_F(GuiTest, AStyledRowKeepsFiveTextsAndSaysSoForASixth) {
    const testkit::ScratchFolder scratch("widgets_sixth_text");  // the console writes its log file
    // The error is read from con_lasttext, so the console is silenced for this test and switched
    // back at the end.
    set_silent = 1;
    Tgui_slist_entry row;
    for (int i = 0; i < 5; ++i) row.addText(u"t" + str(i), 0, 1, 2, 3);
    // Emptied here so that the message read below can come only from the sixth text.
    con_lasttext.clear();
    row.addText(u"sixth", 0, 9, 9, 9);
    EXPECT_EQ(con_lasttext, u"\u00A9255000000ERROR: Adding more texts to Tgui_slist_entry than possible (max 5)");
    // The refused text changes nothing: the index stays at 5 and the last slot still holds "t4".
    EXPECT_EQ(row.insertIndex, 5);
    EXPECT_EQ(row.txt[4], u"t4");
    set_silent = 0;
}

TEST_F(GuiTest, LinksRaiseTheirEventWithTheLinkText) {
    gui_text_width = ten_per_char;
    auto w = window(0, 0, 300, 200);
    auto box = Tgui_tb::Create(w, 10, 10, 250, 100);
    box->links = 1;
    box->addline(u"see \u00BBhelp page\u00AB now");
    gui_active = 1;
    in_mhit[1] = 1;
    // The text starts 4 pixels inside the box, at 14. Six characters further is past "see " and
    // within the link.
    in_mx = 14 + 10 * 6;
    in_my = 15;
    box->draw();
    EXPECT_EQ(gui_event, 9);
    EXPECT_EQ(gui_link, u"help page");
    EXPECT_EQ(gui_focus, box);
}

}  // namespace
}  // namespace zk
