// The windows the network raises, shown by the menus: the answers to the
// network's calls (net/above.h).
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "client/gui/textbox.h"
#include "client/gui/widgets.h"
#include "client/menus/browser.h"
#include "client/menus/screens.h"
#include "client/menus/windows.h"
#include "core/language.h"
#include "game/session.h"
#include "net/above.h"
#include "net/svlist.h"

namespace zk {

// Gives the network code its only handle on these windows: the calls below set or read fields of
// the join window, the remote console, the friends list and the update window. A null window
// pointer is tested first, so a call without its window does nothing or returns a neutral value.
// For a join, join_screen_open must come first, since it resets the join window that the retry,
// file and progress calls then fill.
std::shared_ptr<Tsv> internet_list_server(int32_t ip, int port) {
    auto sv = Tsv::get(ip, port, men_sv_internet);
    // A full list gets no new row, so an unknown address then yields null and callers must test
    // the result.
    if (!sv && static_cast<int64_t>(men_sv_internet.size()) < Tgui_sl::kListMax)
        sv = Tsv::addNoCheck(ip, port, men_sv_internet, 1);
    return sv;
}

// ------------------------------------------------------------ join screen

int join_screen_id() { return men_w_l_join ? men_w_l_join->joinid : 0; }

// -1 means there is no join window, whereas the 0 of join_screen_id is also the value
// join_screen_open stores.
int join_screen_phase() { return men_w_l_join ? men_w_l_join->menu : -1; }

void join_screen_open() {
    // The server being joined heads the recently joined servers.
    if (men_w_n_list) men_w_n_list->addrecent(e_server_ip, e_server_port);
    // The join screen starts over and stays open while the join runs.
    if (men_w_l_join) {
        men_w_l_join->reset();
        men_w_l_join->joinid = 0;
    }
    // Must run before open(), or the window just opened would be closed again.
    Tgui_win::closeall();
    if (men_w_l) men_w_l->open();
}

void join_screen_retry(int32_t time) {
    if (!men_w_l_join) return;
    // join_screen_phase reports this 5 from now on.
    men_w_l_join->menu = 5;
    men_w_l_join->retrytimer.time = time;
}

void join_screen_files(int total) {
    if (!men_w_l_join) return;
    men_w_l_join->dlfnum = 0;
    men_w_l_join->dlftotal = total;
}

void join_screen_file_added() {
    if (!men_w_l_join) return;
    Tgui_joinmen& w = *men_w_l_join;
    ++w.dlfnum;
    // More files may come than were announced: with a total of 3, the fourth file raises the total
    // to 4, so the count never passes it.
    w.dlftotal = std::max(w.dlftotal, w.dlfnum);
}

void join_screen_progress(const String& file, const String& progress, float share) {
    if (!men_w_l_join) return;
    men_w_l_join->dlfile = file;
    men_w_l_join->dlprog = progress;
    men_w_l_join->dlperc = share;
}

void join_screen_error(int code) {
    if (men_w_l_join) men_w_l_join->errorprompt(code);
}

// ------------------------------------------------------------ online network

void rcon_window_line(const String& line) {
    // Lines that arrive while the console window is closed are dropped, not kept for later.
    if (men_w_rc && men_w_rc->visible == 1 && men_w_rc_console) men_w_rc_console->addline(line);
}

String korb_password_field() { return men_w_on_korbp ? men_w_on_korbp->txt : String(); }

void friends_news_begin(int kind) {
    // Other kinds keep the list's mode and only clear the updated mark.
    if (kind == 1 || kind == 3) {
        Tgui_frlist::mode = 0;
        Tgui_frlist::mode_user.clear();
        Tgui_frlist::loaded = 1;
    }
    Tgui_frlist::updated = 0;
}

void friend_state(const String& name, int32_t id, int online, int playing, int32_t ip, int port) {
    auto f = Tgui_frlist::addfriend(name, id, 0);
    f->online = online;
    f->playing = playing;
    f->ip = ip;
    f->port = port;
}

void friend_name(const String& name, int32_t id) { Tgui_frlist::setfriendname(name, id); }

void update_window_show(const std::vector<String>& lines) {
    if (!men_w_update || !men_w_update_txt) return;
    men_w_update->title = lv(171);
    men_w_update_txt->clear();
    for (const String& line : lines) men_w_update_txt->addline(line);
    if (men_w_update_go) men_w_update_go->visible = 1;
    // An open window is only raised and so keeps its place; a closed one is opened and then
    // centred.
    if (men_w_update->visible == 1) {
        men_w_update->tofront();
    } else {
        men_w_update->open();
        men_w_update->center(-1000, -1000);
    }
}

}  // namespace zk
