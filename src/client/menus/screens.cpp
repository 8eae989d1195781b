// The main menu's screen widgets (see screens.h).
#include "client/menus/screens.h"

#include <algorithm>
#include <cmath>

#include "client/gui/input.h"
#include "client/menus/files.h"
#include "client/menus/windows.h"
#include "console/con.h"
#include "console/settings.h"
#include "core/constants.h"
#include "core/declared_media.h"
#include "core/error.h"
#include "core/files.h"
#include "core/frameclock.h"
#include "core/helpers.h"
#include "core/language.h"
#include "core/media.h"
#include "core/netaddr.h"
#include "core/random.h"
#include "core/state.h"
#include "core/stream.h"
#include "game/modes.h"
#include "net/korb.h"
#include "net/leaderboard.h"
#include "net/net.h"
#include "net/server_start.h"
#include "net/transfer.h"
#include "net/udp/udp.h"
#include "world/mapfile.h"

namespace zk {

namespace {

// Appended to the parent's children but to no tab page.
template <class T>
std::shared_ptr<T> make_plain(const TguiRef& parent, int typ) {
    auto w = std::make_shared<T>();
    // A missing parent, or one without a child list, is accepted. The widget is then in no list
    // and lives only as long as the caller keeps the returned pointer.
    if (parent && parent->childs) parent->childs->add(w);
    w->typ = typ;
    w->parent = parent;
    w->visible = 1;
    return w;
}

// Hands the same widget back, so a Create method can wrap it around the maker in one expression.
template <class T>
std::shared_ptr<T> placed(std::shared_ptr<T> w, int x, int y, int width, int height) {
    w->x = x;
    w->y = y;
    w->w = width;
    w->h = height;
    return w;
}

// `page` is the number of rows that fit into the view, not a pixel size: a friend list 300 pixels
// high passes 300 / 30 = 10.
std::shared_ptr<Tgui_vscr> scrollbar(const TguiRef& parent, int x, int y, int h, int page) {
    auto v = Tgui_vscr::Create(parent, x, y, h);
    v->scrv = page;
    return v;
}

// The unsigned difference read as signed stays right when the millisecond clock wraps. A timer due
// 10 ms after 2147483647 is stored as a negative number; at ms 2147483640 the difference is -17,
// so it has not fired, where a plain comparison would say it had. This holds for spans below about
// 24 days.
bool fired(const Ttimer& t) { return static_cast<int32_t>(static_cast<uint32_t>(ms) - static_cast<uint32_t>(t.time)) >= 0; }

}  // namespace

// ------------------------------------------------------------ join screen

std::shared_ptr<Tgui_joinmen> Tgui_joinmen::Create(const TguiRef& parent) { return make_plain<Tgui_joinmen>(parent, 18); }

// Sets the state of all four widgets, so no page inherits one from the page before. The option
// list is hidden here in every case; a page that wants it shows it after this call. Each pointer
// is tested because the window may not have been built.
void Tgui_joinmen::widgets(bool okay, bool input) {
    if (men_w_l_okay) men_w_l_okay->visible = okay ? 1 : 0;
    if (men_w_l_cancel) men_w_l_cancel->visible = 1;
    if (men_w_l_pw) men_w_l_pw->visible = input ? 1 : 0;
    if (men_w_l_opt) men_w_l_opt->visible = 0;
}

static void loading_window(StringView title, int loading) {
    if (!men_w_l) return;
    men_w_l->title = String(title);
    men_w_l->loading = loading;
}

// Start of a join attempt. The timer and the hole punch count belong together: step() compares
// both, so setting back one alone would upset the sending times.
void Tgui_joinmen::reset() {
    menu = 0;
    loading_window(l[781], 1);
    widgets(false, false);
    joinstep = 0;
    jointimer.time = ms;
    holepunch = 0;
}

void Tgui_joinmen::pwprompt() {
    // Drops an event still pending from the page before, so that it does not count as input to the
    // prompt.
    gui_event = 0;
    menu = 1;
    loading_window(l[782], 0);
    // Nothing is drawn: the console is where the prompt shows, and nothing
    // answers it there, so this join is over.
    con(l[782]);
    e_client_game_ended = 1;
    widgets(true, true);
    if (men_w_l_okay) men_w_l_okay->title = l[106];
    if (men_w_l_pw) {
        // Text from an earlier prompt is removed before the input gets the focus; the old focus is
        // kept in gui_prevfocus.
        men_w_l_pw->txt.clear();
        gui_prevfocus = gui_focus;
        gui_focus = men_w_l_pw;
    }
}

void Tgui_joinmen::errorprompt(int code) {
    // text() picks its lines by menu and error, so both have to be set before the loop that prints
    // them.
    error = code;
    menu = 2;
    loading_window(l[34], 0);
    // Nothing is drawn: the page's lines go to the console.
    for (const auto& line : text()) con(u"\u00A9255000000" + line);
    // Nothing but a new join follows an error page.
    e_client_game_ended = 1;
    // Must come before the block for code 11, because widgets() hides the option list that the
    // block shows.
    widgets(true, false);
    if (men_w_l_okay) men_w_l_okay->title = l[30];
    // Only code 11 offers choices: the parts of text 860, with the first one selected.
    if (code == 11 && men_w_l_opt) {
        men_w_l_opt->opt = split(l[860], u"|");
        men_w_l_opt->visible = 1;
        men_w_l_opt->sel = 0;
    }
}

// step() has no case for page 4, so there is no timeout here; the page stays until other code
// changes it.
void Tgui_joinmen::uservalidation() {
    menu = 4;
    loading_window(u"User Validation", 1);
    widgets(false, false);
}

// Page 6 repeats without end: when the 10 seconds are over, step() joins and calls this again.
void Tgui_joinmen::autoretry() {
    menu = 6;
    loading_window(u"Connecting (Auto Retry)", 1);
    widgets(false, false);
    retrytimer.time = ms + 10000;
}

void Tgui_joinmen::mapdownload() {
    menu = 10;
    loading_window(u"Downloading", 1);
    widgets(false, false);
    dlfile = u"Waiting for transmission...";
    dlprog.clear();
    dlperc = 0;
    // With both counts at 0 web_downloads() depends on the web queue alone, so queued web jobs are
    // shown and worked on at once, until a transfer from the server sets a larger total.
    dlfnum = 0;
    dlftotal = 0;
}

void Tgui_joinmen::holepunch_send() {
    if (udp) {
        korb_punchhole(e_server_ip, e_server_port);
        if (set_debug > 0) con(u"sending NAT hole punch (" + str(holepunch + 1) + u") ...");
    }
    // Counted even when there is no socket and nothing was sent; otherwise step() would try the
    // same punch again on every call.
    ++holepunch;
}

// Moves the current page on by one small piece of work and returns; nothing in here waits. Pages
// without a case, such as the password and error pages, stand still.
void Tgui_joinmen::step() {
    switch (menu) {
        case 0: {
            // Punches are due at 1.5, 3 and 4.5 seconds, one per call. If the program hangs from
            // second 1 to second 6, none has gone out, and the branch below catches up with one on
            // each of the next three calls. At 15 seconds error 200 moves to page 2, so this case
            // is not entered again.
            const int32_t t = jointimer.elapsed();
            if (t < 5000) {
                if ((t >= 1500 && holepunch == 0) || (t >= 3000 && holepunch == 1) || (t >= 4500 && holepunch == 2))
                    holepunch_send();
            } else {
                if (t >= 15000) errorprompt(200);
                if (holepunch < 3) holepunch_send();
            }
            break;
        }
        case 5:
            if (fired(retrytimer)) game_join(0);
            break;
        case 6:
            if (fired(retrytimer)) {
                // autoretry() comes after the join, so that page 6 and a fresh wait of 10 seconds
                // stand whatever page the join has chosen.
                game_join(0);
                autoretry();
            }
            break;
        case 10:
            if (web_downloads()) {
                // Fetches no more than the budget allows in one call; the rest follows on later
                // calls.
                Thttp::get(download_budget(set_download));
                // The size may still be unknown, and dividing by 0 has to be avoided; the clamp
                // covers more bytes read than announced. With 512000 of 2048000 bytes dlperc is
                // 0.25 and the line below reads "500/2000 kb - 25 %".
                dlperc = Thttp::bytestoread < 1
                             ? 0.0f
                             : std::clamp(static_cast<float>(Thttp::read) / static_cast<float>(Thttp::bytestoread),
                                          0.0f, 1.0f);
                dlfile = Thttp::current_destination;
                dlprog = str(Thttp::read / 1024) + u"/" + str(Thttp::bytestoread / 1024) + u" kb - " +
                         str(static_cast<int32_t>(dlperc * 100)) + u" %";
            }
            break;
        default: break;
    }
}

// Files sent by the game server come first: at 2 of 5 the page keeps showing that transfer even if
// web jobs are already queued.
bool Tgui_joinmen::web_downloads() const { return !Thttp::list.empty() && dlfnum >= dlftotal; }

// The window shows the same limit the download itself keeps.
int Tgui_joinmen::download_budget(int setting) { return transfer_getsizelimit(setting); }

// Builds the lines anew from the present state and changes nothing, so it can be called at any
// time. A page without a case gives an empty list.
std::vector<String> Tgui_joinmen::text() const {
    const std::vector<String> where{ip_to_dotted(e_server_ip), str(e_server_port)};
    std::vector<String> out;
    auto add = [&](const std::vector<String>& lines) { out.insert(out.end(), lines.begin(), lines.end()); };
    switch (menu) {
        case 0: {
            add(la(374, where));
            const int32_t t = jointimer.elapsed();
            // Counts down to the timeout in step(): at 7200 ms the whole seconds are 7 and the
            // line shows 8.
            if (t >= 5000) add(la(375, {str(15 - t / 1000)}));
            break;
        }
        case 2: {
            add(la(377, where));
            // Pairs of error code and text number, for messages that need no values. Codes 12, 20
            // and 24 need a map name or further lines and are handled apart; any other code leaves
            // only the address lines of text 377.
            static const std::pair<int, int> texts[] = {{2, 378},   {3, 379},   {4, 380},   {5, 381},   {7, 382},
                                                        {9, 383},   {10, 384},  {11, 385},  {21, 388},  {22, 389},
                                                        {23, 390},  {100, 391}, {101, 392}, {102, 393}, {103, 394},
                                                        {200, 395}, {201, 396}, {202, 892}};
            if (error == 12) add(la(386, {mapname}));
            else if (error == 20) add(la(387, {mapname, map_loaderror}));
            else if (error == 24) add(la(385)), add({u"(post load mismatch,", u"please try again!)"});
            for (const auto& [code, text] : texts)
                if (code == error) add(la(text));
            break;
        }
        case 5: {
            add(la(374, where));
            // Wraps like fired(). The display rounds up: 9999 ms left show as 10 and 999 as 1, and
            // an overdue timer also shows 1, not 0 or less.
            const int32_t left = static_cast<int32_t>(static_cast<uint32_t>(retrytimer.time) - static_cast<uint32_t>(ms));
            out.push_back(l[288] + u" (" + str(std::max(0, left / 1000) + 1) + u")");
            break;
        }
        case 6: add(la(374, where)); break;
        case 10:
            if (web_downloads()) {
                // The job in hand counts among those still queued.
                const int total = Thttp::total;
                // With 5 jobs in total and 3 still queued this gives 5 - 3 + 1 = 3, the third
                // file. The limit keeps the number from passing the total.
                const int n = std::min(total, total - static_cast<int>(Thttp::list.size()) + 1);
                out.push_back(dlfile);
                out.push_back(u"File " + str(n) + u" of " + str(total));
                out.push_back(dlprog);
                break;
            }
            out.push_back(dlfile + u" (" + str(dlfnum) + u" of " + str(dlftotal) + u")");
            out.push_back(dlprog);
            out.push_back(u"Download Speed: " + str(static_cast<int64_t>(DownloadSpeed / 1024)) + u" kb/s");
            break;
        default: break;
    }
    return out;
}

// Empty on purpose of the flow: the page is moved on by menu_join_update(), not by drawing.
void Tgui_joinmen::draw() {}

// The join only moves on while its window is visible. The timers store clock times, so time spent
// hidden still counts when the steps resume.
void menu_join_update() {
    if (men_w_l && men_w_l->visible == 1 && men_w_l_join) men_w_l_join->step();
}

// ------------------------------------------------------------ friends

std::shared_ptr<Tgui_frlist> Tgui_frlist::Create(const TguiRef& parent, int x, int y, int w, int h) {
    auto f = placed(make_plain<Tgui_frlist>(parent, 29), x, y, w, h);
    f->vscr = scrollbar(parent, x + w - 16, y, h, h / 30);
    // The friend list is shared and may already hold entries when the widget is made; addfriend()
    // keeps this range up to date afterwards.
    f->vscr->maxscr = static_cast<int>(list.size());
    return f;
}

// Paints nothing, yet it has to be called regularly: it handles the mouse on the rows and sends
// the requests that keep the list fresh.
void Tgui_frlist::draw() {
    if (korb_user_mode != 1) return;
    if (loaded == 0) loading_rot += 5 * fpsfac;
    else rows();
    if (!sec_over) return;
    // Until the first answer every second, then a refresh every 5 seconds.
    if (loaded == 0) {
        updated = 0;
        netupdate();
    } else if (++updated > 4) {
        updated = 0;
        // Any mode from 1 to 3 makes netupdate() ask for the list by its partial and full
        // requests, while mode 0 sends a different one.
        mode = 3;
        netupdate();
    }
}

void Tgui_frlist::rows() {
    // Playing where one can follow, playing elsewhere, online, offline; then
    // the platform friends present, then the absent ones.
    std::vector<std::shared_ptr<Tfriend>> shown;
    // Each call goes over the whole list and appends the matches, so friends keep their list order
    // within a group. The six tests exclude each other, so nobody is shown twice.
    const auto group = [&](auto&& belongs) {
        for (const auto& f : list)
            if (belongs(*f)) shown.push_back(f);
    };
    group([](const Tfriend& f) { return f.pl.steamid < 1 && f.online == 1 && f.playing == 1; });
    group([](const Tfriend& f) { return f.pl.steamid < 1 && f.online == 1 && f.playing > 1; });
    group([](const Tfriend& f) { return f.pl.steamid < 1 && f.online == 1 && f.playing == 0; });
    group([](const Tfriend& f) { return f.pl.steamid <= 0 && f.online != 1; });
    group([](const Tfriend& f) { return f.pl.steamid >= 1 && f.personastate > 0; });
    group([](const Tfriend& f) { return f.pl.steamid >= 1 && f.personastate == 0; });
    // Rows 30 pixels high from the scroll position down to the last row
    // that starts above the bottom edge.
    const int X = sx(), Y = sy();
    int ry = Y;
    for (size_t i = static_cast<size_t>(vscr ? std::max(vscr->scr, 0) : 0); i < shown.size(); ++i, ry += 30) {
        // With h 90 rows start at 0, 30 and 60; the next one at 90 is past the limit of 61. The
        // mouse area is 29 high and 18 narrower than the list, which leaves the scroll bar free.
        if (ry >= Y + h - 29) break;
        if (gui_active != 1 || !gui_mouse_in(X, ry, w - 18, 29)) continue;
        const auto f = shown[i];
        const bool joinable = f->online == 1 && f->playing == 1;
        String tip = (f->name.empty() ? String(u"???") : f->name) + u", #" + str(f->id);
        if (joinable) tip += u" @ " + ip_to_dotted(f->ip) + u":" + str(f->port);
        gui_ttover = 1;
        gui_tt = tip;
        gui_ttx = in_mx + 15;
        gui_tty = in_my + 5;
        if (in_mhit[1]) {
            // A second click on the selected friend follows him to his server.
            if (sel == f && joinable) joinfriend();
            // Set after the test above. The other way round the first click would already count as
            // the second and join at once.
            sel = f;
            gui_event = 1;
            gui_setfocus(shared_from_this());
        } else if (in_mhit[2]) {
            sel = f;
            gui_event = 11;
            // The entry for joining is offered only under the same condition that joinfriend()
            // checks.
            Tgui_cm::Create(shared_from_this(), in_mx, in_my,
                            joinable ? std::vector<String>{l[218], u"", l[219]} : std::vector<String>{l[219]});
        }
        // The mouse can be over one row only, so the remaining rows need no look.
        break;
    }
}

std::shared_ptr<Tfriend> Tgui_frlist::addfriend(const String& name, int64_t id, int kind) {
    const String known = name.empty() ? Tkorb_clientname::getname(static_cast<int32_t>(id)) : name;
    for (const auto& f : list)
        if (f->id == id) {
            // A known friend is updated, not added twice. Names of a single character or none do
            // not replace the stored one.
            if (known.size() > 1) f->name = known;
            return f;
        }
    auto f = std::make_shared<Tfriend>();
    f->name = known;
    f->id = id;
    // Which of the two ids is set decides the group in rows() and the page in
    // openprofilewebsite().
    if (kind == 1) f->pl.steamid = id;
    else f->pl.korbid = static_cast<int32_t>(id);
    // A full list still hands out a record, which is then not kept.
    if (list.size() < constants::kKorbNamesMax) list.add(f);
    if (men_w_friendlist && men_w_friendlist->vscr) men_w_friendlist->vscr->maxscr = static_cast<int>(list.size());
    return f;
}

// Renames every record with this id and, unlike addfriend(), takes the name as it is, even an
// empty one.
void Tgui_frlist::setfriendname(const String& name, int32_t id) {
    for (const auto& f : list)
        if (f->id == id) f->name = name;
}

void Tgui_frlist::netupdate() {
    updated = 0;
    if (!udp) return;
    korb_con = Tudp_con::get(korb_ip, static_cast<uint16_t>(korb_port), 1);
    // A request needs a logged-in user and a connection; without them the call ends before a
    // packet is made, and fullpartial stays as it was.
    if (korb_user_mode != 1 || korb_uid == 0 || !korb_con) return;
    auto p = korb_con->Createpacket(0, 0);
    p->wbyte(17);
    if (mode == 0) {
        p->wbyte(3);
    } else if (mode >= 1 && mode <= 3) {
        // One friend without a name is enough to force the full request, 5. Otherwise four partial
        // ones, 2, go out while fullpartial runs from 0 to 4, and the fifth call is a full one
        // that starts the count again.
        for (const auto& f : list)
            if (f->name.empty()) fullpartial = 100;
        if (fullpartial < 4) {
            ++fullpartial;
            p->wbyte(2);
        } else {
            fullpartial = 0;
            p->wbyte(5);
        }
    } else {
        con(u"\u00A9255000000ERROR: internal friends list mode error (" + str(mode) + u")");
    }
    p->wint(korb_uid);
}

// Checks the friend again, because it can also be called from outside rows(). The address reaches
// game_join() through the e_server globals, so they are set first.
void Tgui_frlist::joinfriend() {
    if (!sel || sel->online != 1 || sel->playing != 1) return;
    e_server_ip = sel->ip;
    e_server_port = sel->port;
    game_join(0);
}

String Tgui_frlist::openprofilewebsite() const {
    if (!sel) return String();
    if (sel->pl.steamid <= 0) return String(constants::kFriendProfilePage) + str(sel->id);
    return String(constants::kPlatformProfilePage) + str(sel->id);
}

// ------------------------------------------------------------ quick play

std::shared_ptr<Tgui_qp> Tgui_qp::Create(const TguiRef& parent, int x, int y, int w, int h) {
    auto q = placed(make_plain<Tgui_qp>(parent, 31), x, y, w, h);
    q->status = 0;
    return q;
}

// Each call chooses again from the current server list, and the join happens from here when the
// countdown ends.
void Tgui_qp::draw() {
    // The master's list is asked for once a second until it arrives.
    if (korb_serverlist_mode == 0) korb_requestserverlist();
    if (korb_serverlist_mode < 1 || !men_w_n_list) return;
    const Choice c = choose(men_w_n_list->list);
    if (c.servers == 0 || c.candidates == 0) return;
    if (c.candidates != oldquickplaycount) {
        // New candidates: a few more seconds to look at them.
        oldquickplaycount = c.candidates;
        // At 5 this stays 5, at 1 it rises to 4. The return skips this call's tick, and a falling
        // number of candidates counts as a change too.
        joincountdown = std::min(joincountdown + 3, 5);
        return;
    }
    // The order of the tests matters: the countdown is lowered only when there is a target and a
    // second has passed. From 5 it runs 4, 3, 2, 1, 0, and the fifth tick joins.
    if (!c.target || !sec_over || --joincountdown > 0) return;
    if (men_w_quick) men_w_quick->close();
    // Puts the countdown back before joining, so that the next quick play starts with the full
    // five.
    reset();
    e_server_joinmode = 0;
    e_server_port = c.target->port;
    e_server_ip = c.target->ip;
    e_server_pw.clear();
    game_join(0);
}

void Tgui_qp::reset() {
    // With 0 here the first candidates found count as a change, so at least one call passes before
    // the countdown starts.
    oldquickplaycount = 0;
    joincountdown = 5;
}

void Tgui_qp::addBan(int32_t ip, int32_t port) {
    // Looks first, so that an address is held only once however often it is banned.
    if (!Tsv::get(ip, port, recentlyBanned)) Tsv::addNoCheck(ip, port, recentlyBanned, 0);
}

int Tgui_qp::isBanned(int32_t ip, int32_t port) { return Tsv::get(ip, port, recentlyBanned) ? 1 : 0; }

// One pass over the list without changing any server. The counts come back with the target, so
// draw() can tell an empty list from one without a suitable server.
Tgui_qp::Choice Tgui_qp::choose(const std::vector<std::shared_ptr<Tsv>>& servers) {
    Choice c;
    c.servers = static_cast<int>(servers.size());
    // The start values let the first suitable server win. Ties are accepted below, so of two equal
    // servers the later one is taken.
    int bestping = 100000, besthumans = 0;
    for (const auto& s : servers) {
        // Servers that have not answered, or have no name or map yet, count in `servers` only.
        if (s->gotping == 0 || s->name.empty() || s->map.empty()) continue;
        ++c.answering;
        const bool mapkind = starts_with(s->map, u"as_") || starts_with(s->map, u"cs_") || starts_with(s->map, u"de_");
        if (s->version != 1 || (s->gmode != 0 && s->pw != 0) || s->pl >= s->plmax || !starts_with(s->name, u"[Q]") ||
            !mapkind || isBanned(s->ip, s->port))
            continue;
        ++c.candidates;
        // Bots do not make a server attractive: 8 players of whom 6 are bots count as 2.
        const int humans = s->pl - s->bots;
        bool take = s->ping <= bestping ? humans >= besthumans : s->ping < 100 && humans >= besthumans;
        // Leaves a very slow favourite even for fewer people. After a server with 300 ms and 6
        // humans, one with 120 ms and 2 fails the test above but is taken here, and besthumans
        // drops to 2 for the servers that follow.
        if (!take && bestping >= 250 && s->ping <= 149) take = true;
        if (take) {
            besthumans = humans;
            bestping = s->ping;
            c.target = s;
        }
    }
    return c;
}

// ------------------------------------------------------------ leaderboards

std::shared_ptr<Tgui_leadlist> Tgui_leadlist::Create(const TguiRef& parent, int x, int y, int w, int h) {
    auto t = placed(gui_make<Tgui_leadlist>(parent, 35, 0), x, y, w, h);
    t->vscr = scrollbar(parent, x + w - 16, y + 20, h - 20, h / 20);
    return t;
}

void Tgui_leadlist::draw() {
    // Rows of 20 pixels below a 20-pixel head, as many as fit; every shown
    // rank is asked for once, and the queue lets one request go at a time.
    const int first = (vscr ? vscr->scr : 0) + 1;
    // At h 360 the tops run from 20 to 340, which is 17 rows, the most asked for at once. Both
    // ends of the loop use y, so the parent's position does not matter.
    for (int n = first, top = y + 20; n < first + 17 && top < y + h - 19; ++n, top += 20) LeaderboardRequest::add(n);
    LeaderboardRequest::update();
}

std::shared_ptr<Tgui_c_leaderboard> Tgui_c_leaderboard::Create(const TguiRef& parent, int x, int y, int w, int h) {
    auto t = placed(gui_make<Tgui_c_leaderboard>(parent, 14, 0), x, y, w, h);
    t->vscr = scrollbar(parent, x + w - 16, y, h, 14);
    return t;
}

std::shared_ptr<Tgui_c_serverlist> Tgui_c_serverlist::Create(const TguiRef& parent, int x, int y, int w, int h) {
    auto t = placed(gui_make<Tgui_c_serverlist>(parent, 14, 0), x, y, w, h);
    t->vscr = scrollbar(parent, x + w - 16, y, h, 14);
    return t;
}

// ------------------------------------------------- profile, gamepad, replays

std::shared_ptr<Tgui_c_profile> Tgui_c_profile::Create(const TguiRef& parent, int x, int y, int w, int h) {
    return placed(gui_make<Tgui_c_profile>(parent, 0, 0), x, y, w, h);
}

// The image is ignored; the call only moves the widget and shows it.
void Tgui_c_profile::reset(const TImageRef&, int nx, int ny) {
    x = nx;
    y = ny;
    visible = 1;
}

std::shared_ptr<Tgui_gpad_mapping> Tgui_gpad_mapping::Create(const TguiRef& parent, int x, int y, int w, int h) {
    return placed(gui_make<Tgui_gpad_mapping>(parent, 37, 1), x, y, w, h);
}

std::shared_ptr<Tgui_gpad_diag> Tgui_gpad_diag::Create(const TguiRef& parent, int x, int y, int w, int h) {
    return placed(gui_make<Tgui_gpad_diag>(parent, 36, 1), x, y, w, h);
}

// Opens no file: the entry knows just its name and folder until LoadData() has read the header.
std::shared_ptr<Tgui_replaylistentry> Tgui_replaylistentry::Create(const String& fileName, const String& folder) {
    auto e = std::make_shared<Tgui_replaylistentry>();
    e->fileName = fileName;
    e->folder = folder;
    return e;
}

// Sets isLoaded only when the whole header was read. An entry that fails keeps its old values, and
// loadHeaders() will come to it again.
void Tgui_replaylistentry::LoadData() {
    auto in = open_read_stream(set_sysfolder + u"\\replays\\" + folder + fileName + u".replay");
    if (!in) return;
    if (!starts_with(in->read_line(), Tgui_replaylist::kHeader)) {
        if (set_debug > 0)
            con(u"\u00A9255000000ERROR: Bad/damaged replay file: replays\\" + folder + fileName + u".replay");
        return;
    }
    try {
        // Read into locals in the order of the file, then copied together, so that an exception
        // halfway leaves no mix of old and new values.
        String m = in->read_line();
        const int32_t d = in->read_int();
        const int t = in->read_byte();
        map = std::move(m);
        duration = d;
        replayType = t;
        isLoaded = 1;
    } catch (const StreamError&) {
        // A header cut short stays not loaded.
    }
}

std::shared_ptr<Tgui_replaylist> Tgui_replaylist::Create(const TguiRef& parent, int x, int y, int w, int h) {
    auto r = placed(make_plain<Tgui_replaylist>(parent, 32), x, y, w, h);
    r->vscr = scrollbar(parent, x + w - 16, y, h, 17);
    // The list is shared by the class: a new widget replaces it with an empty one. draw() and
    // loadHeaders() use it without a null test, so it has to be set here.
    list = std::make_shared<TList<Tgui_replaylistentry>>();
    return r;
}

void Tgui_replaylist::draw() {
    // Rows 20 pixels high from the top, from the scroll position down to the
    // last row that starts above the bottom edge; a left click on a row
    // selects it.
    const int X = sx(), Y = sy();
    const int first = vscr ? std::max(vscr->scr, 0) : 0;
    int index = 0, ry = Y;
    for (const auto& entry : *list) {
        if (index++ < first) continue;
        if (ry >= Y + h - 19) break;
        const bool hot = gui_active == 1 && gui_mouse_in(X, ry, w - 18, 19);
        if (hot && in_mhit[1]) {
            menu_selectreplay(entry);
            gui_event = 1;
            gui_setfocus(shared_from_this());
            // Uses the click up, so that a widget handled later does not react to it too.
            in_mhit[1] = 0;
            // The selection may have filled the list anew.
            break;
        }
        ry += 20;
    }
    if (t100_over) loadHeaders(MilliSecs);
}

// Reads headers in small portions, so that a long list does not stall the program. The result
// counts the entries tried, including those that failed.
int Tgui_replaylist::loadHeaders(int32_t (*clock)()) {
    int loaded = 0;
    int32_t start = 0;
    for (const auto& e : *list) {
        if (e->isLoaded != 0) continue;
        // The clock starts at the first entry that needs reading, so passing over loaded ones
        // costs none of the budget. The check follows the reading, so each call tries at least one
        // entry if any is left.
        if (loaded == 0) start = clock();
        e->LoadData();
        ++loaded;
        if (clock() - start >= kLoadBudget) break;
    }
    return loaded;
}

// ------------------------------------------------------------ spray logo

std::shared_ptr<Tgui_spray> Tgui_spray::Create(const TguiRef& parent, int x, int y) {
    auto s = gui_make<Tgui_spray>(parent, 11, 1);
    s->x = x;
    s->y = y;
    // An empty request picks the first logo, so a new widget has one whenever the folder holds
    // any.
    s->selectspray(u"");
    return s;
}

void Tgui_spray::draw() {
    const int L = sx(), T = sy();
    // Falls by 30 per call, so from 255 it takes nine calls to reach 0.
    if (blendin > 0) blendin = std::max(0, blendin - 30);
    const bool over_box = gui_mouse_in(L, T, 40, 40);
    const auto choose = [this](const char16_t* request) {
        selectspray(request);
        blendin = 255;
    };
    if (gui_active == 1 && active == 1 && over_box) {
        // On the picture the left button goes forward and the right one back; the two fields below
        // it take the left button only.
        if (in_mhit[1]) choose(u"next");
        else if (in_mhit[2]) choose(u"prev");
    }
    if (active == 0 && over_box) {
        gui_ttover = 1;
        gui_tt = l[862];
        gui_ttx = in_mx + 15;
        gui_tty = in_my + 5;
    }
    if (active == 1 && gui_active != 0 && in_mhit[1]) {
        if (gui_mouse_in(L, T + 41, 20, 10)) choose(u"prev");
        else if (gui_mouse_in(L + 21, T + 41, 19, 10)) choose(u"next");
    }
    // Two rows of four colours, 22 pixels apart: colour 5 lies at L + 67, T + 22.
    for (int c = 0; c < 8; ++c) draw_col(c, L + 45 + 22 * (c % 4), c < 4 ? T : T + 22);
}

void Tgui_spray::draw_col(int index, int x, int y) {
    if (gui_active != 1 || !gui_mouse_in(x, y, 18, 18) || !in_mhit[1]) return;
    color = index;
    blendin = 255;
    // The mask keeps the index within 0 to 7.
    const auto& rgb = set_sc[static_cast<size_t>(index & 7)];
    if (set_menugfx > 1) {
        constexpr double kSprayRadians = 3.141592653589793 / 180.0;
        for (int i = 0; i < 20; ++i) {
            auto fx = Tgui_fx::Create(nullptr, 3, static_cast<float>(x + Rand(3, 15)), static_cast<float>(y + Rand(3, 15)));
            fx->w = fx->h = static_cast<float>(Rand(2, 6));
            fx->r = rgb[0];
            fx->g = rgb[1];
            fx->b = rgb[2];
            // The angle is drawn in degrees and turned into radians. With the sine for x and the
            // negative cosine for y, 0 degrees points up on the screen.
            const double angle = Rnd(0, 360) * kSprayRadians, speed = Rnd(0, 5);
            fx->xs = static_cast<float>(std::sin(angle) * speed);
            fx->ys = static_cast<float>(-std::cos(angle) * speed);
        }
    }
    if (set_menusfx == 1) play(sfx_mat_flesh[static_cast<size_t>(Rand(0, 2))], 0, 1.0f);
}

// Reads the folder on every call, so files added or removed while the program runs are noticed.
// The request is "next", "prev", a file name, or empty for the first logo.
void Tgui_spray::selectspray(StringView request) {
    std::vector<String> logos;
    for (const auto& name : read_dir(u"logos"))
        if (ends_with(lower(name), u".bmp")) logos.push_back(name);
    String req(request);
    // When the current logo no longer exists as a file, there is nothing to step from, so whatever
    // was asked for becomes the first logo.
    if (file_type(u"logos/" + path) != FILETYPE_FILE) req.clear();
    auto at = [&](const String& name) -> int {
        for (size_t i = 0; i < logos.size(); ++i)
            if (logos[i] == name) return static_cast<int>(i);
        return -1;
    };
    if (req.empty()) {
        path = logos.empty() ? String() : logos.front();
    } else if (req == u"prev" || req == u"next") {
        const int k = at(path);
        const int n = static_cast<int>(logos.size());
        // Goes round at both ends: with three logos "next" at 2 gives 0 and "prev" at 0 gives 2. A
        // current logo that is not in the list is kept.
        if (k >= 0) path = logos[static_cast<size_t>(req == u"prev" ? (k == 0 ? n - 1 : k - 1) : (k == n - 1 ? 0 : k + 1))];
        if (set_menusfx == 1) play(sfx_hud_moveselect, 0, 1.0f);
    } else {
        path = req;
    }
    if (path.empty()) return;
    // `load`, when set, takes the place of LoadImage().
    image = load ? load(u"logos/" + path, -1) : LoadImage(u"logos/" + path);
    if (image && (image->width != 32 || image->height != 32)) {
        con(u"\u00A9255000000WARNING: spray logo '" + path +
            u"' skipped: only grayscale spraylogos with a size of 32x32 pixels are allowed");
        // A logo of the wrong size leaves neither an image nor a path behind.
        image.reset();
        path.clear();
    }
}

}  // namespace zk
