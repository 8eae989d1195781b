// The main menu's frame: the fade, the fixed elements of the menu screen, the
// event dispatch to the menu's actions, the widget dependencies and context
// menus, the quit request, the menu music and the updater.
#include "client/menus/menuloop.h"

#include <algorithm>
#include <cmath>

#include "client/gui/console_window.h"
#include "client/gui/hud.h"
#include "client/gui/input.h"
#include "client/gui/keys.h"
#include "client/gui/lists.h"
#include "client/gui/textbox.h"
#include "client/gui/widgets.h"
#include "client/menus/browser.h"
#include "client/menus/files.h"
#include "client/menus/maplist.h"
#include "client/menus/menus.h"
#include "client/menus/modlist.h"
#include "client/menus/platform.h"
#include "client/menus/screens.h"
#include "client/menus/windows.h"
#include "console/con.h"
#include "console/options.h"
#include "console/parse.h"
#include "console/settings.h"
#include "core/commandline.h"
#include "core/declared_media.h"
#include "core/files.h"
#include "core/frameclock.h"
#include "core/helpers.h"
#include "core/language.h"
#include "core/media.h"
#include "core/mods.h"
#include "core/netaddr.h"
#include "core/state.h"
#include "game/modes.h"
#include "game/player.h"
#include "net/browser.h"
#include "net/korb.h"
#include "net/net.h"
#include "net/rcon.h"
#include "net/server_start.h"
#include "net/udp/udp.h"

namespace zk {

void menu_theme() {
    // A held channel counts as running even if its sound has ended, so the theme starts again only
    // after menu_theme_stop has dropped the channel.
    if (set_menumusic == 0 || men_themechan) return;
    // The sound is loaded at the first use and kept. If loading leaves the pointer null, the next
    // call tries again.
    if (!sfx_menu_theme) {
        const String name = u"sfx/menu.wav";
        const bool embedded = name.rfind(kEmbeddedPrefix, 0) == 0;
        const String path = embedded ? name : FindMediaPath(name, SfxExts, 1);
        sfx_menu_theme = LoadSound(path);
    }
    if (sfx_menu_theme) men_themechan = PlaySound(sfx_menu_theme.get());
}

void menu_theme_stop() {
    if (men_themechan && men_themechan->Playing()) men_themechan->stop();
    // Dropped even when nothing was playing any more; otherwise menu_theme would take the old
    // channel for a running one and stay silent.
    men_themechan.reset();
}

namespace {

// Lines of a request dialog from one language text: split at the bar.
std::vector<String> bar_lines(const String& text) {
    std::vector<String> out;
    size_t start = 0;
    // Runs one step past the last character so that the text after the final bar is added too.
    // "a|b" gives "a" and "b", "a|" gives "a" and an empty line, and an empty text gives one empty
    // line.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == u'|') {
            out.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return out;
}

bool shown(const std::shared_ptr<Tgui_win>& w) { return w && w->visible == 1; }

// Shows a window: to the front when visible, else centred with the bounds
// and opened.
void show(const std::shared_ptr<Tgui_win>& w, int minx, int miny, int force = 0) {
    if (!w) return;
    // For a visible window the bounds and force are ignored: it keeps its place and is just
    // raised.
    if (w->visible == 1) {
        w->tofront();
        return;
    }
    w->center(minx, miny);
    w->open(force, 0);
}

void close_win(const std::shared_ptr<Tgui_win>& w) {
    if (w) w->close(1);
}

// The first test matters: without it a widget that was not created would equal an empty focus, and
// its branch in on_click or on_enter would run.
bool focus_is(const TguiRef& widget) { return widget && gui_focus == widget; }

void update_screen() {
    if (korb_needupdate == 1) korb_showupdatescreen();
}

// Leaves a join the player gave up: the server hears the leave, the join
// state is cleared and the browser comes back.
void abort_join() {
    // The connection is looked up by address and port, so this has to happen before the fields
    // below are cleared.
    if (auto c = Tudp_con::get(e_server_ip, static_cast<uint16_t>(e_server_port), 1)) {
        // The leave goes out on a packet of its own, reliably.
        auto p = c->Createpacket(1, 1);
        p->wbyte(253);
        p->wbyte(9);
    }
    // Address, port, password, name and join mode go together; a value left behind would carry
    // over into the next join.
    e_server_port = 0;
    e_server_ip = 0;
    e_server_pw.clear();
    e_server_name.clear();
    e_server_joinmode = 0;
    if (men_w_l && men_w_n) men_w_l->swap(men_w_n);
    if (men_w_n_list) men_w_n_list->reset();
}

void join_selected() {
    // An address of 0 stands for no selection, so the menu entry does nothing until a server has
    // been picked in the list.
    if (!men_w_n_list || men_w_n_list->sel_ip == 0) return;
    // Password and join mode belong to the previous server and must not reach the one selected
    // now.
    e_server_pw.clear();
    e_server_port = men_w_n_list->sel_port;
    e_server_ip = men_w_n_list->sel_ip;
    e_server_joinmode = 0;
    game_join(0);
}

void quit_program() {
    korb_logout();
    // The save is skipped when the first list is empty or korb_gotmsg is not 1, so a session
    // without servers does not write its empty list.
    if (korb_gotmsg == 1 && !Tgui_sl::lists[0].empty() && men_w_n_list) men_w_n_list->offlineserverlist_save();
    // Only requests the change of state; the current frame still runs to its end after the click
    // has been handled.
    e_state_set = 10;
}

void refresh_tab(int t) {
    if (!men_w_n_list || t < 0 || t > 3) return;
    auto& sl = *men_w_n_list;
    const auto k = static_cast<size_t>(t);
    // The button toggles. From state 0 or 2 a refresh begins and the state becomes 1; pressed
    // again during state 1 it stops the refresh and leaves 2. menu_liveupdate changes 1 to 0 once
    // the countdown has run out.
    if (sl.state[k] == 0 || sl.state[k] == 2) {
        sl.refresh[k] = 15;
        sl.state[k] = 1;
        auto& list = Tgui_sl::lists[k];
        // Favourites and recent servers stay in the list and are asked again one by one, whereas
        // the first two tabs are emptied and wait for new answers.
        if (t >= 2) {
            int i = 0;
            for (const auto& sv : list) {
                sv->refresh();
                // Spreads the pings: each server's time lies set_menuserverdelay after that of the
                // one before. With a delay of 20 the first three get ms - 3000, ms - 2980 and ms -
                // 2960.
                sv->pingt = i * set_menuserverdelay + ms - 3000;
                ++i;
            }
        } else {
            list.clear();
            if (t == 0) {
                // Mode and update time return to zero together with the emptied list, so that the
                // request for servers starts over instead of waiting for its next turn.
                korb_serverlist_mode = 0;
                korb_serverlist_update = 0;
                korb_offlinetimer = -1;
            } else {
                korb_lanserverlist_mode = 0;
                korb_lanserverlist_update = 0;
            }
        }
        sl.update();
    } else {
        sl.state[k] = 2;
    }
}

// Shows the help window on a topic and scrolls its text to the heading of
// the given tab.
void show_help(const String& topic, int tab, std::initializer_list<const char16_t*> headings) {
    if (!men_w_help) return;
    if (men_w_help->visible == 1) {
        men_w_help->tofront();
    } else {
        men_w_help->x = 200;
        men_w_help->y = 10;
        men_w_help->open(0, 0);
        men_w_help->center(-1000, -1000);
    }
    // The topic comes before the search, because the loop below looks through the lines that are
    // in the box after this call.
    menu_helplink(topic);
    // A tab without a heading leaves the text where it is.
    if (tab < 0 || static_cast<size_t>(tab) >= headings.size() || !men_w_help_txt) return;
    const String heading = *(headings.begin() + tab);
    const auto& lines = men_w_help_txt->lines;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] != heading) continue;
        if (men_w_help_txt->vscr) men_w_help_txt->vscr->scr = static_cast<int>(i);
        break;
    }
}

void browser_tab() {
    if (!men_w_n_tab || !men_w_n_list) return;
    const int tab = men_w_n_tab->sel;
    // Favourites and recent servers are loaded again at each switch to their tab, before the
    // update at the end displays them.
    if (tab == 2) men_w_n_list->loadfavs();
    if (tab == 3) men_w_n_list->loadrecent();
    if (men_w_n_lanport) {
        men_w_n_lanport->visible = tab == 1 ? 1 : 0;
        // The field starts from the stored setting, since menu_liveupdate reads it back into that
        // setting while the tab is open.
        if (tab == 1) men_w_n_lanport->txt = str(set_menulanscanport);
    }
    men_w_n_list->update();
}

void connect_to_address() {
    // The address goes through game_net_serverdata first; the favourite and the join below both
    // work with e_server_ip and e_server_port as they stand after it.
    game_net_serverdata(men_w_ip_in ? men_w_ip_in->txt : String());
    if (men_w_ip_addfav && men_w_ip_addfav->state == 1 && e_server_ip != 0) {
        auto& favs = Tgui_sl::lists[2];
        // addNoCheck does not look for duplicates, so the list is searched for the same address
        // and port beforehand.
        if (!Tsv::get(e_server_ip, e_server_port, favs)) Tsv::addNoCheck(e_server_ip, e_server_port, favs, 1);
        if (men_w_n_list) {
            men_w_n_list->savefavs();
            men_w_n_list->update();
        }
    }
    e_server_pw.clear();
    e_server_joinmode = 0;
    game_join(0);
}

// The loading window's confirm button: a password, or the answer to the
// join's question.
void join_okay() {
    if (!men_w_l_join) return;
    const auto& join = *men_w_l_join;
    if (join.menu == 1) {
        e_server_pw = men_w_l_pw ? men_w_l_pw->txt : String();
        game_join(0);
    } else if (join.menu == 2 && join.error == 11) {
        // The rows map to join modes by position: row 0 gives mode 1, row 1 gives mode 2 and row 2
        // gives up the join. With nothing selected the value is -1 and the window simply stays as
        // it is.
        const int option = men_w_l_opt ? men_w_l_opt->sel : -1;
        if (option == 0 || option == 1) {
            e_server_joinmode = option + 1;
            game_join(0);
        } else if (option == 2) {
            abort_join();
        }
    } else {
        // In the remaining states the button just acknowledges a message, and the join is given
        // up.
        abort_join();
    }
}

void on_click() {
    // The clicked widget is the one that holds the focus. The chain below compares it with the
    // known widgets in turn, and at most one branch runs; a new button needs its own branch here
    // to have an effect.
    const TguiRef f = gui_focus;
    if (!f) return;
    if (focus_is(gui_req_b1)) {
        // One dialog is shared by several questions, and its title is what tells them apart. The
        // titles compared here therefore have to be the same language texts that were passed to
        // gui_request, and they must differ from each other. A title that matches none just closes
        // the dialog.
        const String title = gui_req_w ? gui_req_w->title : String();
        if (title == l[22]) {
            quit_program();
        } else if (title == l[904]) {
            if (men_w_rpl_list && men_w_rpl_list->sel) menu_deletereplay(men_w_rpl_list->sel);
            close_win(gui_req_w);
        } else if (title == l[179]) {
            Tgui_sl::lists[3].clear();
            if (men_w_n_list) {
                men_w_n_list->saverecent();
                men_w_n_list->update();
            }
            close_win(gui_req_w);
        } else if (title == l[228]) {
            if (gui_req_tb && !gui_req_tb->lines.empty()) {
                // The typed address is the last line of the dialog's text box, trimmed of blanks
                // around it.
                game_net_serverdata(trimstr(gui_req_tb->lines.back()));
                e_server_pw.clear();
                e_server_joinmode = 0;
                game_join(0);
            }
        } else {
            close_win(gui_req_w);
        }
    } else if (focus_is(gui_req_b2)) {
        close_win(gui_req_w);
    } else if (focus_is(men_w_help_menu)) {
        menu_helplink(l[35]);
    } else if (focus_is(men_w_help_close)) {
        close_win(men_w_help);
    } else if (focus_is(men_w_o_tab)) {
        menu_setoptions(men_w_o_tab->sel);
    } else if (focus_is(men_w_o_okay)) {
        if (men_w_l) men_w_l->center(-1000, -1000);
        // The three steps keep their order inside the callback: the settings are saved first, so
        // that loading them again at the end works from the new values.
        modlist_keep_while([] {
            menu_saveoptions();
            close_win(men_w_o);
            menu_loadoptions();
        });
    } else if (focus_is(men_w_oc_default)) {
        menu_loadctrldefault();
    } else if (focus_is(men_w_o_cancel)) {
        close_win(men_w_o);
        // The list of further options is filled for the open window and emptied on leaving;
        // on_close_button does the same when the window is closed by its corner button.
        if (men_w_om_list) men_w_om_list->list.clear();
    } else if (focus_is(men_w_om_list)) {
        Tmo::updatelist_options();
    } else if (focus_is(men_w_om_save)) {
        Tmo::setvalue_options(0);
    } else if (focus_is(men_w_om_default)) {
        Tmo::setvalue_options(1);
    } else if (focus_is(men_w_o_help)) {
        // The headings follow the order of the option tabs, because show_help picks one by the
        // index of the selected tab. Adding or moving a tab means changing this list as well.
        show_help(u"options", men_w_o_tab ? men_w_o_tab->sel : 0,
                  {u"- Player -", u"- Controls -", u"- Game -", u"- Graphics -", u"- Sounds -", u"- Net -",
                   u"- More -"});
    } else if (focus_is(men_w_oc_controller)) {
        if (men_w_gpad_diag) {
            men_w_gpad_diag->center(-1000, -1000);
            if (men_w_gpad_diag_tab) {
                // Both steps are needed: sel marks the tab itself, while showTab brings up its
                // page. The window thus starts on the first page whatever was open last time.
                men_w_gpad_diag_tab->sel = 0;
                men_w_gpad_diag_tab->showTab(0);
            }
            men_w_gpad_diag->open(0, 0);
        }
    } else if (focus_is(men_w_gpad_diag_tab)) {
        men_w_gpad_diag_tab->showTab(men_w_gpad_diag_tab->sel);
    } else if (focus_is(men_w_gpad_diag_close)) {
        close_win(men_w_gpad_diag);
    } else if (focus_is(men_w_on_downloadfiles)) {
        if (shown(men_w_files)) {
            men_w_files->tofront();
        } else if (men_w_files) {
            men_w_files->open(0, 0);
            // Filled when the window is opened; a click while it is already visible just raises it
            // and keeps the list with its selection.
            menu_files_setup();
        }
    } else if (focus_is(men_w_files_delete)) {
        menu_files_delete(0);
    } else if (focus_is(men_w_files_deleteall)) {
        menu_files_delete(1);
    } else if (focus_is(men_w_files_close)) {
        close_win(men_w_files);
    } else if (focus_is(men_w_n_tab)) {
        browser_tab();
    } else if (focus_is(men_w_n_filter)) {
        menu_openfiltermenu();
    } else if (focus_is(men_w_n_refresh)) {
        if (men_w_n_list) refresh_tab(men_w_n_list->activeTab());
    } else if (focus_is(men_w_n_connect)) {
        if (men_w_n_list && men_w_n_list->sel_ip != 0) {
            e_server_pw.clear();
            e_server_port = men_w_n_list->sel_port;
            e_server_ip = men_w_n_list->sel_ip;
            game_join(0);
        }
    } else if (focus_is(men_w_n_conip)) {
        if (shown(men_w_ip)) {
            men_w_ip->tofront();
        } else if (men_w_ip && men_w_n) {
            men_w_ip->x = men_w_n->x + 300;
            men_w_ip->y = men_w_n->y + 300;
            men_w_ip->open(0, 0);
            // menu() dispatches on its own copy of the event, so clearing it here does not disturb
            // the running frame. It is done before the focus moves to the address field, so the
            // click is not left over for that field.
            gui_event = 0;
            gui_setfocus(men_w_ip_in);
        }
    } else if (focus_is(men_w_ip_cancel)) {
        close_win(men_w_ip);
    } else if (focus_is(men_w_ip_connect)) {
        connect_to_address();
    } else if (focus_is(men_w_f_cancel)) {
        close_win(men_w_f);
    } else if (focus_is(men_w_f_okay)) {
        menu_savefilters();
        close_win(men_w_f);
        // Filters are saved, then read back, and the list is updated last so that it shows the
        // servers under the new filters.
        menu_loadfilters();
        if (men_w_n_list) men_w_n_list->update();
    } else if (focus_is(men_w_sd_okay)) {
        close_win(men_w_sd);
    } else if (focus_is(men_w_sv_tab)) {
        menu_setserver(men_w_sv_tab->sel);
    } else if (focus_is(men_w_svm_show)) {
        if (men_w_svm_map) {
            // The button's own caption serves as the map name, so whoever sets the caption decides
            // which map is loaded.
            men_w_svm_map->Load(men_w_svm_show->title);
            if (men_w_svm_map->vscr) men_w_svm_map->vscr->scr = 0;
        }
    } else if (focus_is(men_w_sv_help)) {
        show_help(u"serveroptions", men_w_sv_tab ? men_w_sv_tab->sel : 0,
                  {u"- Server -", u"- Map -", u"- Settings -", u"- Bots -", u"- Mods -", u"- More Settings -"});
    } else if (focus_is(men_w_sv_start)) {
        LoadScreen::progress = 1;
        menu_saveserveroptions();
        menu_loadserveroptions();
        // A copy of the client's mod list is taken before the server starts and put back
        // afterwards, so changes made to the list during the start do not last.
        const auto client_mods = set_clientModList;
        if (set_cmdMods != 0) {
            con(u"Note: loading mods from sv_mods setting, ignoring 'mods_server.lst'!");
            set_serverModList = set_cmdModList;
        }
        game_start_server();
        set_clientModList = client_mods;
    } else if (focus_is(men_w_sv_cancel)) {
        close_win(men_w_sv);
    } else if (focus_is(men_w_svmo_list)) {
        Tmo::updatelist_server();
    } else if (focus_is(men_w_svmo_save)) {
        Tmo::setvalue_server(0);
    } else if (focus_is(men_w_svmo_default)) {
        Tmo::setvalue_server(1);
    } else if (focus_is(men_w_rpl_cancel) || focus_is(men_w_rpl_play)) {
        close_win(men_w_rpl);
    } else if (focus_is(men_w_rpl_delete)) {
        // There is just one request dialog. If it is already visible it is raised, because a new
        // request would replace the question the player has not answered yet.
        if (shown(gui_req_w)) {
            gui_req_w->tofront();
        } else {
            gui_request(l[904], {l[905]}, l[28], l[29]);
            if (gui_req_w) {
                // Keeps the middle of the dialog at 425, 240 whatever its size: a width of 300
                // gives an x of 275.
                gui_req_w->x = 425 - gui_req_w->w / 2;
                gui_req_w->y = 240 - gui_req_w->h / 2;
                gui_req_w->open(1, 0);
            }
        }
    } else if (focus_is(men_w_l_okay)) {
        join_okay();
    } else if (focus_is(men_w_l_cancel)) {
        abort_join();
    } else if (focus_is(men_w_update_auto)) {
        menu_start_autoupdate();
    } else if (focus_is(men_w_news_close)) {
        close_win(men_w_news);
    } else if (focus_is(men_w_quick_cancel)) {
        close_win(men_w_quick);
    } else if (focus_is(men_w_quick_refresh)) {
        // The quick play view and the browser's list are reset together. menu_liveupdate measures
        // the waiting time of this button from the list's lastreset.
        if (men_w_quick_qp) men_w_quick_qp->reset();
        if (men_w_n_list) men_w_n_list->reset();
    } else if (focus_is(men_w_c_f_okay)) {
        close_win(men_w_c_f);
    } else if (focus_is(men_w_c_main_logout)) {
        close_win(men_w_c_main);
    } else if (focus_is(men_w_competitive_cancel)) {
        close_win(men_w_competitive);
    } else if (focus_is(men_w_competitive_korb) || focus_is(men_w_competitive_steam)) {
        if (men_w_c_main) men_w_c_main->open(0, 0);
        close_win(men_w_competitive);
    } else if (focus_is(men_w_modcancel)) {
        close_win(men_w_mod);
    } else if (focus_is(men_w_modapply)) {
        if (men_w_l) men_w_l->center(-1000, -1000);
        LoadScreen::PROCESS_MODS = TResGfx::LoadNeededAll() + TResSfx::LoadNeededAll();
        if (men_w_modlist) men_w_modlist->Apply(1);
        close_win(men_w_mod);
    }
}

void on_enter() {
    if (focus_is(con_in)) {
        // A copy, since the line is still needed for the history after parse has run, and a
        // command may change the input field.
        const String line = con_in->txt;
        con_in->visible = 1;
        parse(line);
        // The newest line is at the front, and a line is skipped only when it repeats the one just
        // before it. Entering "a", "a", "b", "a" leaves "a", "b", "a".
        if (!line.empty() && (con_history.empty() || con_history.front() != line))
            con_history.insert(con_history.begin(), line);
        // Resets the position in the history, so that browsing begins again at the newest line.
        con_history_i = -1;
        con_in->txt.clear();
        gui_setfocus(con_in);
    } else if (focus_is(men_w_rc_cmd)) {
        game_rconsend(men_w_rc_ip ? men_w_rc_ip->txt : String(), men_w_rc_pw ? men_w_rc_pw->txt : String(),
                      men_w_rc_cmd->txt);
        men_w_rc_cmd->txt.clear();
        // Moves the bar to the number of lines, so that the newest output comes into view.
        if (men_w_rc_console && men_w_rc_console->vscr) men_w_rc_console->vscr->scr = men_w_rc_console->size();
    } else if (focus_is(men_w_n_lanport)) {
        // Giving up the focus is what confirms the port: menu_liveupdate leaves the field alone
        // while it is focused and stores the limited value in the frame after that.
        gui_focus.reset();
    }
}

void on_close_button() {
    // The corner button leaves the window itself focused. If the focus is on another kind of
    // widget the cast gives null and nothing is closed.
    auto win = std::dynamic_pointer_cast<Tgui_win>(gui_focus);
    if (!win) return;
    win->visible = 0;
    // The window is hidden directly here, not through close, so the forced front place has to be
    // released by hand. A hidden window left there would keep menu_button from reacting to
    // anything.
    if (gui_forcefront == win) gui_forcefront.reset();
    if (set_menugfx > 0) Tgui_fx::Create(win, 0, 0, 0);
    if (set_menusfx == 1) play(sfx_hud_select, 0, 1.0f);
    // The address and filter windows belong to the browser and would otherwise stay open without
    // it.
    if (win == men_w_n) {
        if (men_w_ip) men_w_ip->close(1);
        if (men_w_f) men_w_f->close(1);
    }
    if (win == men_w_o && men_w_om_list) men_w_om_list->list.clear();
}

}  // namespace

// The menu is laid out for a height of 480 and only grows: 720 gives 1.5, while 360 still gives 1.
float menu_scale(int height) { return std::max(1.0f, static_cast<float>(height) / 480.0f); }

void menu_fade_step() {
    const float step = 0.05f * fpsfac;
    // Mode 0 raises the value to 2, mode 1 lowers it to 1 and mode 2 lowers it to 0. A step may
    // overshoot, such as from 1.98 to 2.03; the next call then assigns the exact limit.
    // menu_button relies on this, as it compares with 2 directly.
    if (men_fade == 0) men_alpha = men_alpha < 2 ? men_alpha + step : 2;
    else if (men_fade == 1) men_alpha = men_alpha > 1 ? men_alpha - step : 1;
    else if (men_fade == 2) men_alpha = men_alpha > 0 ? men_alpha - step : 0;
}

// Draws nothing: it tests the mouse against the area of a button, sets the tooltip while hovered
// and returns 1 on a click. The caption counts only when measure is 1.
int menu_button(StringView caption, StringView tooltip, int measure, float x, float y, float s) {
    // The buttons are dead during a fade, while a window is forced to the front and wherever a
    // window lies under the mouse, so a click on a window cannot also press what is behind it.
    if (men_alpha != 2 || gui_forcefront || Tgui_win::covers(in_mx, in_my)) return 0;
    const float m = measure == 1 ? static_cast<float>(TextWidth(caption)) * s : 0.0f;
    // At scale 1 with no measured text, a button at 15, 215 reacts from 10 to 125 across and from
    // 213 to 231 down. The next row at 235 begins at 233, so the areas do not overlap.
    const float mx = static_cast<float>(in_mx), my = static_cast<float>(in_my);
    const bool hovered = mx >= x - 5 * s && mx <= x + std::max(10 * s + m, 110 * s) && my >= y - 2 * s &&
                         my <= y + std::max(14 * s, m) + 2 * s;
    if (!hovered) return 0;
    if (!tooltip.empty()) {
        gui_ttover = 1;
        gui_tt = String(tooltip);
        gui_ttx = in_mx + 15;
        gui_tty = in_my + 5;
    }
    return in_mhit[1] != 0 ? 1 : 0;
}

void drawmenutitle(float y, float s) {
    SetScale(s, s);
    DrawImage(gfx_menu_title.get(), 15 * s, y + 18 * s);
    // The scale is global drawing state; left changed, it would enlarge what is drawn after the
    // title.
    SetScale(1, 1);
}

void drawmenubuttons(float s) {
    // The rows below are given in units of the 480 high layout and multiplied by s. Each
    // menu_button call both shows the tooltip and reports the click, so it has to run in every
    // frame.
    const float x = 15 * s;
    if (menu_button(l[1], l[2], 1, x, 185 * s, s)) {
        show(con_w, -1000, -1000);
        gui_setfocus(con_in);
    }
    if (menu_button(u"", l[885], 0, x, 215 * s, s)) {
        Tgui_ml::Loadall();
        game_net_ini(set_localport);
        // Opened with force set, unlike the other windows here; show passes it on only if the
        // window was not visible yet.
        show(men_w_quick, 200, -1000, 1);
        if (men_w_quick_qp) men_w_quick_qp->reset();
        if (men_w_n_list) men_w_n_list->reset();
        update_screen();
    }
    if (menu_button(u"", l[4], 0, x, 235 * s, s)) {
        menu_setserver(men_w_sv_tab ? men_w_sv_tab->sel : 0);
        show(men_w_sv, 200, -1000);
        update_screen();
    }
    if (menu_button(u"", l[6], 0, x, 255 * s, s)) {
        Tgui_ml::Loadall();
        game_net_ini(set_localport);
        // The browser's answers come from many servers at once: the
        // transport's table makes room for them. The server setting stays
        // the operator's, for a server hosted later from this process.
        udp_s_conLimit = 4096;
        if (shown(men_w_n)) {
            men_w_n->tofront();
        } else if (men_w_n) {
            // Filters are read only when the browser is really being opened. A failed read is
            // reported in the console and the browser opens all the same.
            if (!parse_file(set_sysfolder + u"/filters.cfg"))
                con(u"\u00A9255000000ERROR: failed to load '" + set_sysfolder + u"/filters.cfg'");
            men_w_n->center(-1000, -1000);
            flushinput();
            men_w_n->open(0, 0);
        }
        if (men_w_n_list) {
            // The reset comes first, and the favourites, recent servers and stored offline list
            // are loaded into the list afterwards. The offline list is left out when cmdl_nocache
            // is set.
            men_w_n_list->reset();
            men_w_n_list->loadfavs();
            men_w_n_list->loadrecent();
            if (cmdl_nocache == 0) men_w_n_list->offlineserverlist_load(1);
        }
        update_screen();
    }
    if (menu_button(u"", l[15], 0, x, 291 * s, s)) {
        // The page is set up before the window is shown, and it is the one selected last time.
        menu_setoptions(men_w_o_tab ? men_w_o_tab->sel : 0);
        show(men_w_o, 200, -1000);
    }
    if (menu_button(u"", korb_newmessages == 1 ? l[8] : l[11], 0, x, 311 * s, s) && men_w_friends) {
        if (men_w_friends->visible == 1) {
            men_w_friends->tofront();
        } else {
            men_w_friends->w = 180;
            // Placed against the right edge and centred in height from the current size: a screen
            // width of 850 gives an x of 670.
            men_w_friends->x = set_cw - 180;
            men_w_friends->y = (set_ch - men_w_friends->h) / 2;
            men_w_friends->open(0, 0);
        }
        if (korb_newmessages == 1) gui_request(l[9], bar_lines(l[10]), l[26], l[27]);
    }
    if (menu_button(u"", l[953], 0, x, 331 * s, s)) {
        if (men_w_modlist) men_w_modlist->LoadList(1);
        show(men_w_mod, -1000, -1000);
    }
    menu_button(u"", l[17], 0, x, 351 * s, s);
    if (menu_button(u"", l[19], 0, x, 371 * s, s)) {
        show(men_w_help, -1000, -1000);
        menu_helplink(l[35]);
    }
    menu_button(u"", u"", 0, x, 391 * s, s);
    // Measured from the bottom edge, while the other rows count from the top. At a height of 480
    // it sits at 450 and moves down with a taller screen.
    if (menu_button(u"", l[21], 0, x, static_cast<float>(scrh) - 30 * s, s)) menu_quit();
}

void menu_drawLanguage(float s) {
    if (men_language_flagFrame < 0) men_language_flagFrame = 0;
    const float mx = static_cast<float>(in_mx), my = static_cast<float>(in_my);
    const float w = static_cast<float>(scrw), h = static_cast<float>(scrh);
    // The hover area is the lower right corner: at 850 by 480 and scale 1 it begins at 828, 463. A
    // window over that spot takes the mouse instead.
    if (!(mx >= w - 4 * s - 16 * s - 2 * s && my >= h - 4 * s - 11 * s - 2 * s) || Tgui_win::covers(in_mx, in_my))
        return;
    gui_ttover = 1;
    gui_tt = l[65] + u": " + set_language;
    gui_ttx = in_mx;
    gui_tty = static_cast<int>(h - 30 * s);
    if (in_mhit[1] == 0) return;
    menu_updateLanguageSetting();
    // Selecting the tab and calling menu_setoptions belong together: the first marks tab 2, which
    // holds the language setting, the second sets up its page.
    if (men_w_o_tab) men_w_o_tab->sel = 2;
    menu_setoptions(2);
    show(men_w_o, 200, -1000);
    if (men_w_ogm_language) Tgui_fx::Create(men_w_ogm_language, 5, 0, 0);
}

void menu_drawVersion(float s) {
    // The media layer of this build measures no text: a and b are 0.
    const float a = 0, b = 0;
    // Right end of the version's hover area, 26 units from the screen edge at scale 1. On a width
    // of 850 that is 824, just left of the language corner, which starts at 828.
    const float c = static_cast<float>(scrw) - 4 * s - 16 * s - 6 * s;
    const float h = static_cast<float>(scrh);
    const float mx = static_cast<float>(in_mx), my = static_cast<float>(in_my);
    const float top = h - 4 * s - 5.5f * s - b;
    if (mx >= std::max(c - 2 * a, 0.0f) - 2 * s && mx <= c && my >= top - 2 * s && my <= top + a + 2 * s) {
        gui_ttover = 1;
        gui_tt = replace_all(l[25], u"$1", u"1.0.1.8 p1");
        gui_ttx = in_mx;
        gui_tty = static_cast<int>(h - 30 * s);
    }
}

void menu_drawTopRight(float s) {
    const float e = 3 * s, f = 16 * s;
    const float w = static_cast<float>(scrw);
    const float mx = static_cast<float>(in_mx), my = static_cast<float>(in_my);
    const bool covered = Tgui_win::covers(in_mx, in_my) != 0;
    // Reacts to the release of the button, not to the press. At a width of 850 and scale 1 the
    // area begins at 829.5 across and reaches down to 22.
    if (!covered && mx >= w - e - f - e / 2 && my <= f + 2 * e && in_mrelease[1] != 0) {
        menu_quit();
        // The release is used up, so that the display switch below and the windows drawn later in
        // the frame do not see it as well.
        in_mrelease[1] = 0;
    }
    // The area directly left of the quit corner, from 810.5 to 829.5 at the same size. It works
    // only while no window is open.
    if (Tgui_win::isAnyOpened() == 0 && !covered && mx >= w - e - f - e - f - e / 2 && mx < w - e - f - e / 2 &&
        my <= f + 2 * e && in_mrelease[1] != 0) {
        const bool windowed = set_win != 0;
        // The new values are the opposite of the current mode: a windowed game gets 640x480 with
        // win at 0, a full screen one 850x480 with win at 1. They go to the settings file, and the
        // reload afterwards takes them from there.
        TConfigHacker::changeValues(set_sysfolder + u"/config.cfg", {u"res", u"win"},
                                    {windowed ? String(u"640x480") : String(u"850x480"),
                                     windowed ? String(u"0") : String(u"1")});
        menu_loadoptions();
    }
}

void menu_quit() {
    // Leaving goes in stages. A visible console is closed first, a request already on screen is
    // left waiting for its answer, and only then is the question asked. The program itself ends in
    // on_click, which recognises the dialog by the title l[22].
    if (shown(con_w)) {
        con_w->close(1);
        return;
    }
    if (shown(gui_req_w)) return;
    gui_request(l[22], bar_lines(l[23]), l[24], l[29]);
}

void menu_start_autoupdate() {
    // Starting another copy of the program is a platform operation this build
    // does not have: the update is always reported as failed here.
    gui_request(l[34], {l[227]}, u"", l[30]);
}

void menu() {
    if (hud_w_si) hud_w_si->visible = 0;
    // The screen size is taken over before anything is placed, since the scale, the hover areas
    // and the windows below depend on it.
    scrw = set_cw;
    scrh = set_ch;
    const bool listening = men_w_oc_keys && men_w_oc_keys->keylisten >= 0;
    // Key bindings rest while a key is being assigned, a chat line is open or an input field has
    // the focus; otherwise typed letters would trigger commands.
    if (!listening && hud_chat == 0 && gui_focus_input() == 0) Tbind::check(0);
    // Has to run before the buttons, which react only at the full value of the fade.
    menu_fade_step();
    const float s = menu_scale(scrh);
    drawmenutitle(100 * s, s);
    menu_korbloginstate(145 * s, s);
    if (SteamApp::isInitialized != 0) menu_steamloginstate(161 * s, s);
    menu_drawLanguage(s);
    menu_drawVersion(s);
    menu_drawTopRight(s);
    // The buttons come before gui_draw, so a window opened by a click is already part of this
    // frame's drawing.
    drawmenubuttons(s);
    gui_draw();
    // A copy is kept because the handlers below may change gui_event, and the Esc test at the end
    // needs to know what gui_draw reported.
    const int event = gui_event;
    switch (event) {
        case 9:
            if (focus_is(men_w_help_txt)) menu_helplink(gui_link);
            break;
        case 10: menu_context(gui_data); break;
        case 4: on_close_button(); break;
        case 2: on_enter(); break;
        case 1: on_click(); break;
        default: break;
    }
    if (focus_is(con_in)) con_history_update();
    menu_liveupdate(0);
    // Esc asks to quit only if the frame had no other event, so that a key press already handled
    // by a widget does not open the dialog too.
    if (in_esc != 0 && event == 0) menu_quit();
}

// ------------------------------------------------- dependencies and context

int menu_refresh_progress(int refresh) {
    if (refresh < 1) return 0;
    // trunc(100 - r / 15 * 100) in whole numbers, so that a count of 9 gives
    // 40 exactly (floating point lands just below it).
    const int r = std::min(refresh, 15);
    // Adding 14 rounds the division up, which matches cutting off the difference. A count of 15
    // gives 0, 9 gives 100 - 914 / 15 = 40, and 1 gives 100 - 114 / 15 = 93. Larger counts were
    // limited to 15 and so also give 0.
    return 100 - (100 * r + 14) / 15;
}

// Reads a sign and the digits up to the first other character, then limits the result to a valid
// port. "80x" gives 80, "70000" gives 65535, and an empty text, plain letters or "-5" give 1.
int menu_clamp_port(StringView text) {
    int64_t v = 0;
    size_t i = 0;
    const bool negative = !text.empty() && text[0] == u'-';
    if (negative) ++i;
    // Limited at every digit, so even a very long row of digits cannot overflow the number; the
    // cap lies far above the highest port and does not change the result.
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) v = std::min<int64_t>(v * 10 + (text[i] - u'0'), 1000000);
    if (negative) v = -v;
    return static_cast<int>(std::clamp<int64_t>(v, 1, 65535));
}

void menu_context(const String& choice) {
    // The entries are recognised by their text, so a context menu has to be built from the same
    // numbers in l that are compared here. The shared pointer keeps the list alive while the
    // actions run.
    const auto sl = men_w_n_list;
    if (choice == l[106]) {
        join_selected();
    } else if (choice == l[195]) {
        if (!sl || !men_w_rc) return;
        // The selected server becomes the target in the form address:port. Password, command and
        // output are emptied, so nothing typed for another server is sent to this one.
        if (men_w_rc_ip) men_w_rc_ip->txt = ip_to_dotted(sl->sel_ip) + u":" + str(sl->sel_port);
        if (men_w_rc_pw) men_w_rc_pw->txt.clear();
        if (men_w_rc_cmd) men_w_rc_cmd->txt.clear();
        if (men_w_rc_console) men_w_rc_console->clear();
        if (men_w_rc->visible == 1) men_w_rc->tofront();
        else men_w_rc->open(0, 0);
    } else if (choice == l[196]) {
        if (!sl || !men_w_sd || !men_w_sd_general) return;
        men_w_sd_general->clear();
        if (men_w_sd_plist) men_w_sd_plist->clear();
        // The address is remembered apart from the list's selection. As the player list has just
        // been emptied, menu_liveupdate asks this server for its players until some arrive.
        men_w_sd_ip = sl->sel_ip;
        men_w_sd_port = sl->sel_port;
        auto& g = *men_w_sd_general;
        g.addline(l[197] + u": " + ip_to_dotted(sl->sel_ip));
        g.addline(l[198] + u": " + str(sl->sel_port));
        // Address and port can be shown for a server that is not in the list; the rest needs its
        // entry.
        if (const auto sv = sl->getserver(sl->sel_ip, sl->sel_port)) {
            g.addline(l[199] + u": " + sv->name);
            g.addline(l[200] + u": " + sv->map);
            g.addline(l[201] + u": " + str(sv->pl) + u"/" + str(sv->plmax) + u" (" + str(sv->bots) + u" " + l[163] +
                      u")");
            // Ping, the switches and the game mode are shown only once the server has answered;
            // before that their values would say nothing.
            if (sv->gotping == 1) {
                const auto yesno = [](int v, int yes, int no) { return v != 0 ? l[yes] : l[no]; };
                g.addline(l[202] + u": " + str(sv->ping));
                g.addline(l[203] + u": " + yesno(sv->pw, 204, 205));
                g.addline(l[206] + u": " + yesno(sv->user, 28, 207));
                g.addline(l[208] + u": " + yesno(sv->fog, 209, 210));
                g.addline(l[140] + u": " + yesno(sv->ff, 209, 210));
                g.addline(l[211] + u": " + yesno(sv->lua, 212, 213));
                g.addline(l[890] + u": " + yesno(sv->light, 209, 210));
                const bool known = sv->gmode >= 0 && sv->gmode <= 4 && gmode_sname.valid(sv->gmode);
                g.addline(l[145] + u": " + (known ? gmode_sname[sv->gmode] : String(u"???")));
            }
        }
        if (men_w_sd->visible == 1) men_w_sd->tofront();
        else men_w_sd->open(0, 0);
    } else if (choice == l[108]) {
        if (sl) sl->addfav();
    } else if (choice == l[214]) {
        if (sl) sl->removefav();
    } else if (choice == l[215]) {
        if (sl) sl->copyaddress(0);
    } else if (choice == l[216]) {
        if (sl) sl->copyaddress(1);
    } else if (choice == l[217]) {
        // Only asks the question. The recent list is emptied in on_click when the dialog with this
        // title is confirmed.
        gui_request(l[179], bar_lines(l[180]), l[28], l[29]);
    } else if (choice == l[218]) {
        if (men_w_friendlist) men_w_friendlist->joinfriend();
    } else if (choice == l[219]) {
        if (men_w_friendlist) men_w_friendlist->openprofilewebsite();
    } else if (choice == l[220] || choice == l[221]) {
        // The context menu has taken the focus, so the text box it was opened on is the widget
        // focused before. If that was something else the cast gives null and nothing is copied.
        auto box = std::dynamic_pointer_cast<Tgui_tb>(gui_prevfocus);
        if (!box) return;
        if (choice == l[220]) Tgui_tb::copyline(box);
        else Tgui_tb::copyall(box);
    } else if (choice == l[222]) {
        if (con_txt) {
            con_txt->clear();
            con_txt->update();
        }
    } else if (choice == l[223] || choice == l[224] || choice == l[225] || choice == l[226]) {
        auto input = std::dynamic_pointer_cast<Tgui_in>(gui_prevfocus);
        if (!input) return;
        if (choice == l[223] || choice == l[224]) {
            input->txt.clear();
            // The cursor is shared by the input fields, so it must return to the start with the
            // emptied text or it would point past its end.
            Tgui_in::cursor = 0;
        } else if (choice == l[226]) {
            // The platform clipboard of this build is always empty.
            input->txt.clear();
            Tgui_in::cursor = 0;
        }
        gui_event = 5;
        // Gives the field its focus back, so that the player can go on typing after the menu has
        // closed.
        gui_setfocus(input);
    } else if (!choice.empty() && (choice.back() == u' ' || choice.back() == u'\u00A0')) {
        // The console's completion entries end in a no-break space, which
        // is the blank this test is for; a plain one is taken as well.
        Tconcmd::clickalike(choice);
    }
}

namespace {

void set_active(const TguiRef& widget, bool on) {
    if (widget) widget->active = on ? 1 : 0;
}

// A missing bar reads as 0, so the labels can be computed without testing each widget first.
int scr_of(const std::shared_ptr<Tgui_hscr>& bar) { return bar ? bar->scr : 0; }

void show_value(const std::shared_ptr<Tgui_lbl>& label, const String& text) {
    if (label) label->title = text;
}

String percent(int value) { return str(value) + u"%"; }

// A level 0..4 in words ("very low" .. "very high").
String level_text(int level) { return l[189 + std::clamp(level, 0, 4)]; }

void options_liveupdate(int ingame) {
    const int tab = men_w_o_tab ? men_w_o_tab->sel : 0;
    if (tab == 0) {
        // The manual size can be set only while the automatic one is off; a missing check box
        // counts as off.
        set_active(men_w_op_pointer_scale_scr, !men_w_op_pointer_scale || men_w_op_pointer_scale->state == 0);
    } else if (tab == 2) {
        show_value(men_w_ogm_l3, level_text(scr_of(men_w_ogm_gore)));
        const bool manual = !men_w_ogm_scale_auto || men_w_ogm_scale_auto->state == 0;
        for (const TguiRef& w : std::initializer_list<TguiRef>{
                 men_w_ogm_size_l_sym, men_w_ogm_size_l2_sym, men_w_ogm_size_symbol, men_w_ogm_size_l_msg,
                 men_w_ogm_size_l2_msg, men_w_ogm_size_msg, men_w_ogm_size_l_radar, men_w_ogm_size_l2_radar,
                 men_w_ogm_size_radar, men_w_ogm_scale_l_radar, men_w_ogm_scale_l2_radar, men_w_ogm_scale_radar})
            set_active(w, manual);
        const auto scaled = [](int value, float base) {
            // A bar position of 0 stands for the base size, or 100%. With a base of 24, position
            // 12 gives 36 / 24, shown as 150%.
            return percent(static_cast<int>((static_cast<float>(value) + base) / base * 100.0f));
        };
        show_value(men_w_ogm_size_l2_sym, scaled(scr_of(men_w_ogm_size_symbol), 24));
        show_value(men_w_ogm_size_l2_msg, scaled(scr_of(men_w_ogm_size_msg), 13));
        show_value(men_w_ogm_size_l2_radar, scaled(scr_of(men_w_ogm_size_radar), 100));
        // Here one step is worth 5%: position 0 shows 100% and position 10 shows 150%.
        show_value(men_w_ogm_scale_l2_radar, percent((scr_of(men_w_ogm_scale_radar) + 20) * 5));
    } else if (tab == 3) {
        set_active(men_w_og_ldriver, true);
        set_active(men_w_og_driver, true);
        const bool custom = set_csize != 0;
        // With a custom size the list is held on its first entry and locked; this is repeated in
        // every frame, so another choice would not last.
        if (custom && men_w_og_resolution) men_w_og_resolution->setid(0);
        set_active(men_w_og_resolution, !custom);
        set_active(men_w_og_lres, !custom);
        // Another value than -1 means the command line has decided on the display mode, so the
        // switch and its label are locked.
        set_active(men_w_og_win, cmdl_fullscreen == -1);
        set_active(men_w_og_l0, cmdl_fullscreen == -1);
        set_active(men_w_og_vsync, set_dx == 0 && men_w_og_driver && men_w_og_driver->selid() == 0);
        show_value(men_w_og_l2, percent(scr_of(men_w_og_shadows)));
        show_value(men_w_og_l4, level_text(scr_of(men_w_og_particles)));
        show_value(men_w_og_l7, percent(scr_of(men_w_og_fowalpha)));
        if (men_w_og_light) {
            // In a running game whose server forces the light, the first entry is locked, so the
            // light cannot be turned off.
            men_w_og_light->setStatus(0, ingame > 0 && set_sv_forcelight[1] != 0 ? -1 : 0);
            if (men_w_og_smap) {
                const bool off = men_w_og_light->selid() == 0;
                // The selection moves back to entry 1 before the entries from 2 upwards are
                // locked; otherwise the list could remain on a locked one.
                if (off && men_w_og_smap->selid() > 1) men_w_og_smap->setid(1);
                // Without the light engine the advanced modes stay locked as
                // the window was built.
                for (int i = 2; i < static_cast<int>(men_w_og_smap->combo.size()); ++i)
                    men_w_og_smap->setStatus(i, off || light_engine_supported == 0 ? -1 : 0);
            }
        }
    } else if (tab == 4) {
        show_value(men_w_os_l2, percent(scr_of(men_w_os_volume)));
        show_value(men_w_os_voicechat_l2, percent(scr_of(men_w_os_voicechat_volume)));
        if (men_w_os_microphone_info) {
            men_w_os_microphone_info->title = u"Microphone Supported";
            men_w_os_microphone_info->warning = 0;
        }
    }
}

// The in-game ban window: what can be done to the selected player or to the
// ban list.
void ban_liveupdate() {
    if (hud_w_ban_tab && hud_w_ban_tab->sel != 0) {
        set_active(hud_w_ban_remove, hud_w_ban_blist && !hud_w_ban_blist->sel.empty());
        set_active(hud_w_ban_removeall, hud_w_ban_blist && !hud_w_ban_blist->list.empty());
        return;
    }
    // The selected player is looked up anew in each frame, since he may have left. Without a
    // player, or for the player himself, the actions stay locked.
    const auto p = hud_w_ban_plist ? Tpl::get(hud_w_ban_plist->sel) : nullptr;
    const bool other = p && p != e_player;
    const bool client = e_server != 1;
    set_active(hud_w_ban_kick, other);
    set_active(hud_w_ban_banname, other);
    // A host checks that there is a connection or an account number to ban, while a client leaves
    // these actions open for any other player.
    set_active(hud_w_ban_banip, other && (client || p->con != nullptr));
    set_active(hud_w_ban_bankorb, other && (client || p->korbid != 0));
    set_active(hud_w_ban_bansteam, other && (client || p->steamid != 0));
}

}  // namespace

void menu_liveupdate(int ingame) {
    if (shown(men_w_o)) options_liveupdate(ingame);
    if (shown(men_w_sv) && men_w_sv_tab) {
        const int tab = men_w_sv_tab->sel;
        if (tab == 0) {
            if (men_w_svs_offline && men_w_svs_korb) {
                if (men_w_svs_offline->state == 1) {
                    // Offline and the other switch exclude each other, so it is cleared and
                    // locked. Going online again unlocks it but does not restore the tick.
                    men_w_svs_korb->state = 0;
                    men_w_svs_korb->active = 0;
                } else {
                    men_w_svs_korb->active = 1;
                }
            }
            if (men_w_svs_quickplay && men_w_svs_gamemode) {
                // Quick play is tied to game mode 0; another mode clears and locks it, and the
                // name below loses its mark in the same frame.
                if (men_w_svs_gamemode->selid() == 0) {
                    men_w_svs_quickplay->active = 1;
                } else {
                    men_w_svs_quickplay->state = 0;
                    men_w_svs_quickplay->active = 0;
                }
                if (men_w_svs_name) {
                    String& name = men_w_svs_name->txt;
                    // The mark in the name follows the switch. Testing for it first keeps it from
                    // being added again in each frame: "My" becomes "[Q]My" and stays so until the
                    // switch is off. A name shorter than three characters is fine, as substr stops
                    // at its end.
                    const bool prefixed = name.substr(0, 3) == u"[Q]";
                    if (men_w_svs_quickplay->state == 1 && !prefixed) name = u"[Q]" + name;
                    else if (men_w_svs_quickplay->state == 0 && prefixed) name.erase(0, 3);
                }
            }
        } else if (tab == 3 && men_w_svb_autofill && men_w_svb_bots && men_w_svb_freeslots) {
            // Exactly one of the two fields is in use: a fixed number of bots, or the number of
            // slots to keep free when filling up.
            const bool fill = men_w_svb_autofill->state == 1;
            men_w_svb_bots->active = fill ? 0 : 1;
            men_w_svb_freeslots->active = fill ? 1 : 0;
        }
    }
    // The field is left alone while it has the focus. Correcting it during typing would turn an
    // emptied field into "1" before the first digit is entered.
    if (shown(men_w_n) && men_w_n_list && men_w_n_list->activeTab() == 1 && men_w_n_lanport &&
        !focus_is(men_w_n_lanport)) {
        set_menulanscanport = menu_clamp_port(men_w_n_lanport->txt);
        men_w_n_lanport->txt = str(set_menulanscanport);
    }
    if (shown(con_w) && con_in && focus_is(con_in)) Tconcmd::showalike(con_in->txt);
    // What follows concerns windows of the main menu, so in a running game the update ends here.
    if (ingame != 0) {
        if (shown(hud_w_ban)) ban_liveupdate();
        return;
    }
    if (shown(men_w_quick) && men_w_quick_refresh && men_w_n_list) {
        // The refresh button rests for ten seconds after the last reset and shows the time as
        // progress: 2500 ms give 25. The limit at 0 covers a reset time that lies ahead of ms.
        const int elapsed = ms - men_w_n_list->lastreset;
        if (elapsed < 10000) {
            men_w_quick_refresh->active = 0;
            men_w_quick_refresh->progress = std::max(0, elapsed / 100);
        } else {
            men_w_quick_refresh->active = 1;
            men_w_quick_refresh->progress = 0;
        }
    }
    if (shown(men_w_n) && men_w_n_list) {
        auto& sl = *men_w_n_list;
        if (men_w_n_connect) men_w_n_connect->active = sl.sel_ip != 0 ? 1 : 0;
        // Limited because the value is used as an index into the state and refresh arrays of the
        // four tabs.
        const int t = std::clamp(sl.activeTab(), 0, 3);
        const auto k = static_cast<size_t>(t);
        if (men_w_n_refresh) {
            if (sl.state[k] == 0 || sl.state[k] == 2) {
                men_w_n_refresh->title = l[194];
                // After a refresh the button stays locked until the countdown has run out, while
                // during one it remains usable so that refresh_tab can stop it.
                men_w_n_refresh->active = sl.refresh[k] < 1 ? 1 : 0;
            } else if (sl.state[k] == 1) {
                men_w_n_refresh->title = l[105];
                men_w_n_refresh->active = 1;
                // The countdown has ended, so the refresh counts as finished and the next frame
                // offers a new one.
                if (sl.refresh[k] <= 0) sl.state[k] = 0;
            }
            men_w_n_refresh->progress = menu_refresh_progress(sl.refresh[k]);
        }
        if (men_w_n_filter) men_w_n_filter->active = t == 0 ? 1 : 0;
    }
    if (shown(men_w_l)) {
        // Held at zero while the loading window is visible, so that a slow join does not run into
        // the connection's timeout.
        if (auto c = Tudp_con::get(e_server_ip, static_cast<uint16_t>(e_server_port), 0)) c->timeout = 0;
    }
    // Asks at most once per sec_over tick and stops as soon as the list has an entry, so a lost
    // request is repeated. An address of 0 means that no server has been looked at yet.
    if (shown(men_w_sd) && sec_over && men_w_sd_plist && men_w_sd_plist->size() == 0 && men_w_sd_ip != 0) {
        if (auto c = Tudp_con::get(men_w_sd_ip, static_cast<uint16_t>(men_w_sd_port), 1)) {
            auto p = c->Createpacket(0, 1);
            p->wbyte(251);
            p->wbyte(5);
            c->sendnow(p);
        }
    }
    if (shown(men_w_files) && men_w_files_list) {
        // The list selects several rows at once: its selection is the row list.
        const auto& files = *men_w_files_list;
        const bool selected = !(files.multiSel != 0 ? files.selList.empty() : files.sel.empty());
        if (men_w_files_delete) men_w_files_delete->active = selected ? 1 : 0;
        if (men_w_files_deleteall) men_w_files_deleteall->active = !men_w_files_list->list.empty() ? 1 : 0;
    }
    if (shown(men_w_rpl) && men_w_rpl_list) {
        const auto& sel = men_w_rpl_list->sel;
        // Entries whose file name begins with a bracket can be deleted but not played; without a
        // selection both buttons are locked.
        if (men_w_rpl_play) men_w_rpl_play->active = sel && !starts_with(sel->fileName, u"[") ? 1 : 0;
        if (men_w_rpl_delete) men_w_rpl_delete->active = sel ? 1 : 0;
    }
}

}  // namespace zk
