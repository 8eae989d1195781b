// The whole main-menu widget tree, in its fixed order: the windows before the
// options window carry layout group 0, the browser and the windows up to the
// create-server window the group the options window leaves (1), the windows
// after it the group the create-server window leaves (5).
#include "client/gui/input.h"
#include "client/gui/lists.h"
#include "client/menus/menus.h"
#include "client/menus/windows.h"
#include "core/language.h"

namespace zk {

namespace {

// A text box without its scroll bar.
std::shared_ptr<Tgui_tb> plain_box(const TguiRef& w, int x, int y, int width, int height) {
    auto tb = Tgui_tb::Create(w, x, y, width, height);
    // Clears only the visible flag: the box keeps its scroll bar object. The bar is used without a
    // null check, so Create has to return a box that already has one.
    tb->vscr->visible = 0;
    return tb;
}

// The two flags are passed through as given. Callers set small for the server details and the rcon
// console, and links for the help, news and mod information texts; the chat text gets neither.
std::shared_ptr<Tgui_tb> bordered_box(const TguiRef& w, int x, int y, int width, int height, int small, int links) {
    auto tb = Tgui_tb::Create(w, x, y, width, height);
    tb->border = 1;
    tb->small = small;
    tb->links = links;
    return tb;
}

void setup_competitive() {
    // The reference is bound to the global pointer itself, so the widgets below take the window
    // just stored there as their parent. Assigning the global again further down would silently
    // change the parent.
    auto& w = men_w_competitive = Tgui_win::Create(u"Login Competitive", 150, 170, 350, 200);
    men_w_competitive_txt = plain_box(w, 46, 60, 318, 134);
    men_w_competitive_txt->addline(u"Which account type do you want use?");
    men_w_competitive_steam = Tgui_btn::Create(w, u"Steam", 179, 124, 100, 20, 1);
    men_w_competitive_korb = Tgui_btn::Create(w, u"KORB", 69, 124, 100, 20, 1);
    men_w_competitive_cancel = Tgui_btn::Create(w, u"Cancel", 124, 164, 100, 20, 2);

    auto& m = men_w_c_main = Tgui_win::Create(u"Competitive Game", 5, 5, 510, 385);
    men_w_c_main_tab = Tgui_tab::Create(m, {u"Servers", u"Leaderboards"}, 236, 25);
    // Server list and leaderboard share the same corner at 251, 60 and so lie on top of each
    // other; they are meant as alternatives, one for each tab title.
    men_w_c_main_serverlist = Tgui_c_serverlist::Create(m, 251, 60, 230, 280);
    men_w_c_main_leaderboard = Tgui_c_leaderboard::Create(m, 251, 60, 230, 260);
    men_w_c_main_logout = Tgui_btn::Create(m, u"Logout", 390, 355, 100, 20, 2);
    men_w_c_main_profile = Tgui_c_profile::Create(m, 20, 50, 150, 90);
}

void setup_help() {
    men_w_help = Tgui_win::Create(l[18], 200, 10, 430, 460);
    men_w_help_close = Tgui_btn::Create(men_w_help, l[31], 314, 424, 100, 20, 2);
    men_w_help_menu = Tgui_btn::Create(men_w_help, l[35], 16, 424, 100);
    men_w_help_txt = bordered_box(men_w_help, 16, 25, 398, 394, 0, 1);
}

void setup_competitive_fail_and_replays() {
    auto& f = men_w_c_f = Tgui_win::Create(u"Competitive Login Fail", 150, 170, 350, 200);
    men_w_c_f_txt = plain_box(f, 16, 25, 318, 134);
    men_w_c_f_okay = Tgui_btn::Create(f, l[30], 124, 164, 100, 20, 1);

    // The right-hand parts are placed from this width. With 840 the list is 808 wide, one button
    // covers 619 to 719 and the next 724 to 824, which leaves the usual margin of 16.
    const int W = 840;
    auto& r = men_w_rpl = Tgui_win::Create(l[901], 200, 10, W, 460);
    men_w_rpl_list = Tgui_replaylist::Create(r, 16, 25, W - 32, 394);
    men_w_rpl_play = Tgui_btn::Create(r, l[903], W - 221, 424, 100, 20, 1);
    men_w_rpl_cancel = Tgui_btn::Create(r, l[27], W - 116, 424, 100, 20, 2);
    men_w_rpl_delete = Tgui_btn::Create(r, l[33], 16, 424, 100);
}

void setup_browser() {
    // The size is taken from scrw and scrh at the time of the call, so both have to be set before
    // the menu is built. At 850 by 480 the window becomes 840 by 470.
    auto& w = men_w_n = Tgui_win::Create(l[99], 5, 5, scrw - 10, scrh - 10);
    // The order of the tabs is a contract: browser_tab, refresh_tab and menu_liveupdate use the
    // tab's index directly, also into Tgui_sl::lists, with 2 for the favourites and 3 for the
    // recent servers. The counts start at zero.
    men_w_n_tab = Tgui_tab::Create(w, {lv(100, {u"(0)"}), lv(101, {u"(0)"}), lv(102, {u"(0)"}), lv(103, {u"(0)"})},
                                   16, 25);
    // The list starts at 50 and ends at scrh - 51, which leaves 5 units above the button row at
    // scrh - 46.
    men_w_n_list = Tgui_sl::Create(w, 16, 50, scrw - 32, scrh - 101);
    men_w_n_filter = Tgui_btn::Create(w, lv(104, {String()}), 16, scrh - 46, 100);
    men_w_n_refresh = Tgui_btn::Create(w, l[105], 121, scrh - 46, 100);
    // Roughly centred, but never left of 250, so that it stays clear of the refresh button, which
    // ends at 221. At a width of 850 this gives 360; at 600 the formula gives 235 and the limit
    // applies.
    men_w_n_lanport = Tgui_in::Create(w, std::max(250, (scrw - 30) / 2 - 50), scrh - 46, 100, 20, l[137]);
    // Hidden at first; browser_tab shows it while tab 1 is selected.
    men_w_n_lanport->visible = 0;
    men_w_n_connect = Tgui_btn::Create(w, l[106], scrw - 126, scrh - 46, 100, 20, 1);
    men_w_n_conip = Tgui_btn::Create(w, l[107], scrw - 251, scrh - 46, 120);

    // This position is a starting value: on_click moves the window relative to the browser before
    // opening it.
    auto& ip = men_w_ip = Tgui_win::Create(l[107], 200, 300, 242, 120);
    men_w_ip_in = Tgui_in::Create(ip, 16, 32, 210);
    men_w_ip_addfav = Tgui_chk::Create(ip, l[108], 16, 57);
    men_w_ip_connect = Tgui_btn::Create(ip, l[106], 16, 84, 100, 20, 1);
    men_w_ip_cancel = Tgui_btn::Create(ip, l[27], 126, 84, 100, 20, 2);
}

void setup_details_and_rcon() {
    auto& d = men_w_sd = Tgui_win::Create(l[127], 215, 20, 380, 380);
    men_w_sd_general = bordered_box(d, 16, 25, 348, 100, 1, 0);
    men_w_sd_plist = bordered_box(d, 16, 130, 348, 205, 1, 0);
    men_w_sd_okay = Tgui_btn::Create(d, l[30], 264, 344, 100, 20, 1);

    auto& r = men_w_rc = Tgui_win::Create(l[128], 215, 20, 380, 380);
    // No global is kept for the labels. Later code reaches the inputs and the console, which
    // menu_context fills or empties and on_enter reads when a command is sent.
    Tgui_lbl::Create(r, l[129] + u":", 16, 32);
    men_w_rc_ip = Tgui_in::Create(r, 164, 32, 200);
    Tgui_lbl::Create(r, l[130] + u":", 16, 57);
    men_w_rc_pw = Tgui_in::Create(r, 164, 57, 200);
    men_w_rc_pw->pw = 1;
    Tgui_lbl::Create(r, l[131] + u":", 16, 82);
    men_w_rc_cmd = Tgui_in::Create(r, 16, 107, 348);
    men_w_rc_console = bordered_box(r, 16, 132, 348, 232, 1, 0);
}

void setup_loading() {
    // One window serves the whole join. Text, password field and option list are built together
    // here, and join_okay looks at the state in men_w_l_join to decide which of them holds the
    // answer.
    auto& w = men_w_l = Tgui_win::Create(l[170], 150, 170, 350, 200);
    men_w_l_txt = plain_box(w, 16, 25, 318, 134);
    men_w_l_okay = Tgui_btn::Create(w, l[30], 124, 164, 100, 20, 1);
    men_w_l_cancel = Tgui_btn::Create(w, l[27], 234, 164, 100, 20, 2);
    men_w_l_join = Tgui_joinmen::Create(w);
    men_w_l_pw = Tgui_in::Create(w, 16, 64, 318);
    men_w_l_pw->pw = 1;
    // Built without entries. join_okay interprets the selected row by its index, so whatever fills
    // the list has to keep the order expected there.
    men_w_l_opt = Tgui_opt::Create(w, {}, 16, 85);
    w->center(-1000, -1000);
}

void setup_late_windows() {
    auto& u = men_w_update = Tgui_win::Create(l[171], 105, 115, 430, 275);
    men_w_update_txt = plain_box(u, 16, 25, 398, 184);
    men_w_update_auto = Tgui_btn::Create(u, l[172], 16, 214, 398);
    // Hidden at first. Should it be shown and clicked, on_click calls menu_start_autoupdate.
    men_w_update_auto->visible = 0;
    men_w_update_go = Tgui_btn::Create(u, l[173], 16, 239, 398);

    auto& n = men_w_news = Tgui_win::Create(l[174], 50, 115, 540, 250);
    men_w_news_txt = bordered_box(n, 16, 25, 508, 184, 0, 1);
    men_w_news_go = Tgui_btn::Create(n, l[175], 314, 214, 100, 20, 1);
    men_w_news_close = Tgui_btn::Create(n, l[31], 424, 214, 100, 20, 2);

    auto& c = men_w_chat = Tgui_win::Create(l[12], 5, 5, scrw - 10, scrh - 10);
    men_w_chat_in = Tgui_in::Create(c, 16, scrh - 46, scrw - 42);
    men_w_chat_txt = bordered_box(c, 16, 35, scrw - 197, scrh - 86, 0, 0);
    men_w_chat_users = Tgui_list::Create(c, scrw - 176, 35, 150, scrh - 86);
    men_w_chat_users->allowSelect = 1;

    // Placed at the right edge over the full height. drawmenubuttons sets the position again from
    // the current screen size whenever it opens the window.
    auto& f = men_w_friends = Tgui_win::Create(l[7], scrw - 180, 0, 180, scrh);
    men_w_friendlist = Tgui_frlist::Create(f, 16, 32, 148, scrh - 73);
    men_w_friends_manage = Tgui_btn::Create(f, l[176], 16, scrh - 36, 148);
    f->moveable = 0;

    auto& d = men_w_files = Tgui_win::Create(l[177], 200, 10, 430, 460);
    men_w_files_list = Tgui_list::Create(d, 16, 35, 398, 384, 1);
    men_w_files_list->allowSelect = 1;
    men_w_files_delete = Tgui_btn::Create(d, l[33], 16, 424, 100);
    men_w_files_deleteall = Tgui_btn::Create(d, l[178], 121, 424, 100);
    men_w_files_close = Tgui_btn::Create(d, l[31], 314, 424, 100, 20, 2);

    auto& q = men_w_quick = Tgui_win::Create(l[884], 150, 170, 450, 250);
    q->loading = 1;
    men_w_quick_qp = Tgui_qp::Create(q, 16, 32, 418, 218);
    men_w_quick_cancel = Tgui_btn::Create(q, l[27], 334, 214, 100, 20, 2);
    men_w_quick_refresh = Tgui_btn::Create(q, l[194], 16, 214, 100, 20, 2);

    men_w_mod = Tgui_win::Create(l[952], 150, 10, scrw - 160, scrh - 15);
    // The information box has to exist before the list, which receives it as its last argument. At
    // a height of 480 the list covers 35 to 294, the box 304 to 404, and the buttons start at 418.
    men_w_modinfo = bordered_box(men_w_mod, 16, scrh - 176, scrw - 192, 100, 0, 1);
    men_w_modlist = Tgui_modlist::Create(men_w_mod, 16, 35, scrw - 192, scrh - 221, men_w_modinfo);
    men_w_modapply = Tgui_btn::Create(men_w_mod, l[97], scrw - 381, scrh - 62, 100, 20, 1);
    men_w_modcancel = Tgui_btn::Create(men_w_mod, l[27], scrw - 276, scrh - 62, 100, 20, 2);
    men_w_modhint = Tgui_lbl::Create(men_w_mod, l[954], 16, scrh - 62);
}

}  // namespace

void menu_setup() {
    // Set back first, so that the numbering of the groups starts from the same value at each call.
    // The steps below read the texts in l and the screen size while building, so both must be
    // ready by now.
    gui_group = 0;
    setup_competitive();
    setup_help();
    setup_competitive_fail_and_replays();
    menu_setup_options();
    setup_browser();
    menu_setup_serverfilters();
    setup_details_and_rcon();
    menu_setup_createserver();
    setup_loading();
    setup_late_windows();
}

}  // namespace zk

namespace zk {

void menu_news_clear() {
    // The null tests in these functions let news and server lists arrive before the menu has been
    // built; such a call then has no effect.
    if (men_w_news_txt) men_w_news_txt->clear();
}

void menu_news_add(const String& line) {
    if (men_w_news_txt) men_w_news_txt->addline(line);
}

void menu_news_show() {
    if (men_w_news) men_w_news->open();
}

void menu_serverlist_arrived() {
    // Puts the plain browser caption back, whatever title the window had until now, before the
    // list is updated with the new servers.
    if (men_w_n) men_w_n->title = l[99];
    if (men_w_n_list) men_w_n_list->update();
}

}  // namespace zk
