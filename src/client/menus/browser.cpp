// The server browser widget and its list files (see browser.h).
#include <algorithm>

#include "client/gui/input.h"
#include "client/menus/windows.h"
#include "console/con.h"
#include "console/settings.h"
#include "core/commandline.h"
#include "core/files.h"
#include "core/helpers.h"
#include "core/language.h"
#include "core/netaddr.h"
#include "core/state.h"
#include "core/stream.h"
#include "net/browser.h"
#include "net/korb.h"
#include "net/net.h"
#include "net/udp/udp.h"

namespace zk {

namespace {

// Runs the server browser: it holds four server lists, shows one of them filtered and sorted, and
// probes the servers of the active tab over UDP. update() turns the active tab's list into the
// displayed rows and the counts that draw_stats() prints, so it has to run again after the lists,
// filters or sort mode change. draw() drives the network side, asking for missing lists, falling
// back to the cached list when the internet list is late, and calling pingServers(). Favourites
// and recent servers are kept in text files, the internet list in a binary cache. reset() puts the
// request modes back to 0, which makes draw() ask again.
constexpr char16_t kFavoritesFile[] = u"sys/favorites.lst";
constexpr char16_t kRecentFile[] = u"sys/recentlyjoined.lst";
constexpr char16_t kWarn[] = u"\u00A9255000000";

String cache_path() { return set_sysfolder + u"/core/svl.cache"; }

// The servers of a list file, appended to `list` without duplicates.
void read_list_file(StringView path, Tsv::List& list) {
    // An unreadable file leaves the list as it was.
    auto lines = read_lines(path);
    if (!lines) return;
    for (const auto& line : *lines) {
        // This also skips the header line that write_list_file() puts first.
        if (line.empty() || starts_with(line, u"//")) continue;
        const size_t colon = line.find(u':');
        if (colon == String::npos) continue;
        const int32_t ip = dotted_to_ip(StringView(line).substr(0, colon));
        const int32_t port = to_int(StringView(line).substr(colon + 1));
        // Duplicates and the size limit are checked here, before the unchecked add below. A full
        // list does not end the loop; the remaining lines are just passed over.
        if (Tsv::get(ip, port, list) || static_cast<int64_t>(list.size()) >= Tgui_sl::kListMax) continue;
        Tsv::addNoCheck(ip, port, list, 1);
    }
}

void write_list_file(StringView path, StringView header, const Tsv::List& list) {
    // The whole text is built in memory and written in one go, in the address:port form that
    // read_list_file() parses.
    MemoryStream out;
    out.write_line(header);
    for (const auto& s : list) out.write_line(ip_to_dotted(s->ip) + u":" + str(s->port));
    write_file_atomic(path, out.bytes());
}

// Whether an entry of the internet list passes the filter settings.
bool passes_filters(const Tsv& s) {
    // Filter 0 accepts everything, 1 wants a non-zero value, 2 wants zero, and other settings let
    // the server pass.
    auto flag = [](int filter, int value) { return filter == 0 || (filter == 1 ? value != 0 : filter == 2 ? value == 0 : true); };
    // A server that is active but has version 0 fails both online settings: 1 needs the version, 2
    // needs an inactive server.
    if (set_f_online == 1 && !(s.active != 0 && s.version != 0)) return false;
    if (set_f_online == 2 && s.active != 0) return false;
    if (!flag(set_f_pw, s.pw) || !flag(set_f_korb, s.user)) return false;
    // Indexed by the filter setting: 5 asks for at least 10 players, bots included. The range test
    // below keeps the index inside the table.
    static const int min_players[] = {0, 0, 1, 2, 5, 10, 15, 20, 25, 30};
    if (set_f_player == 1 && s.pl >= 1) return false;
    if (set_f_player >= 2 && set_f_player <= 9 && s.pl < min_players[set_f_player]) return false;
    if (set_f_bots == 1 && s.bots < 1) return false;
    if (set_f_bots == 2 && s.bots != 0) return false;
    // Setting 3 wants at least one player who is not a bot, so an empty server (0 >= 0) is dropped
    // as well.
    if (set_f_bots == 3 && s.bots >= s.pl) return false;
    if (set_f_full == 1 && s.pl < s.plmax) return false;
    if (set_f_full == 2 && s.pl == s.plmax) return false;
    if (!flag(set_f_fog, s.fog) || !flag(set_f_scripts, s.lua) || !flag(set_f_forcelight, s.light) ||
        !flag(set_f_recoil, s.dynrecoil) || !flag(set_f_offScreenDamage, s.offScreenDamage) ||
        !flag(set_f_hasTransfers, s.hasTransfers))
        return false;
    // The setting is one above the game mode because 0 means no filter: 3 keeps servers with gmode
    // 2.
    if (set_f_mode > 0 && s.gmode != set_f_mode - 1) return false;
    // The brackets mark the start and the end of the text, so "[de" finds
    // names that begin with "de".
    if (!set_f_name.empty() && (u"[" + lower(s.name) + u"]").find(lower(set_f_name)) == String::npos) return false;
    // With the same brackets, "dust]" finds maps whose names end in "dust".
    if (!set_f_map.empty() && (u"[" + lower(s.map) + u"]").find(lower(set_f_map)) == String::npos) return false;
    return true;
}

int humans(const Tsv& s) { return s.pl - s.bots; }

// Whether `a` goes before `b` for a sort mode (greatest key first, or the
// order the mode names).
bool sorts_before(int mode, const Tsv& a, const Tsv& b) {
    // Each comparison is strict, so equal servers yield false both ways. std::stable_sort requires
    // this, and it leaves ties in their earlier order.
    switch (mode) {
        case 0: return a.pw > b.pw;
        case 1: return a.user > b.user;
        case 2: return a.fog > b.fog;
        case 3: return lower(a.name) < lower(b.name);
        case 4: return lower(a.map) < lower(b.map);
        case 5:
            // Human players weigh far more than ping: 5 humans at ping 40 give 4999960 and go
            // before 4 humans at ping 10 with 3999990. The 64-bit product cannot overflow.
            return int64_t(humans(a)) * 1000000 - a.ping > int64_t(humans(b)) * 1000000 - b.ping;
        // Servers that answered come first, then the lower ping; two silent servers count as
        // equal.
        case 6: return a.gotping != b.gotping ? a.gotping > b.gotping : a.gotping != 0 && a.ping < b.ping;
        case 7: return a.gmode > b.gmode;
        case 8: return a.light > b.light;
        case 9: return a.dynrecoil > b.dynrecoil;
        case 10: return a.offScreenDamage > b.offScreenDamage;
        case 11: return a.hasTransfers > b.hasTransfers;
        default: return false;
    }
}

}  // namespace

std::shared_ptr<Tgui_sl> Tgui_sl::Create(const TguiRef& parent, int x, int y, int w, int h) {
    auto s = gui_make<Tgui_sl>(parent, 13, 0);
    s->x = x;
    s->y = y;
    s->w = w;
    s->h = h;
    s->vscr = Tgui_vscr::Create(parent, x + w - 16, y + 20, h - 20);
    // Rows are 15 pixels high below the 20-pixel header: a height of 320 gives 300 / 15 - 1 = 19.
    s->vscr->scrv = (h - 20) / 15 - 1;
    return s;
}

void Tgui_sl::updateSize(int nw, int nh) {
    w = nw;
    h = nh;
    // Repeats the geometry set in Create(); the two must change together.
    vscr->x = x + nw - 16;
    vscr->h = nh - 20;
    vscr->scrv = (nh - 20) / 15 - 1;
}

int Tgui_sl::activeTab() const {
    const int tab = men_w_n_tab ? men_w_n_tab->sel : 0;
    // Falls back to the internet tab, so callers can use the result as an index into the four
    // lists.
    return tab >= 0 && tab < 4 ? tab : 0;
}

void Tgui_sl::updateCaptions() const {
    if (!men_w_n_tab || men_w_n_tab->tab.size() < 4) return;
    // Language texts 100 to 103 follow the order of the lists. The number is the full list size,
    // before filtering.
    for (size_t i = 0; i < 4; ++i) men_w_n_tab->tab[i] = lv(100 + static_cast<int>(i), {u"(" + str(int64_t(lists[i].size())) + u")"});
}

void Tgui_sl::update() {
    updateCaptions();
    list.clear();
    // The c counters cover the whole tab, the d counters only the servers left after the filters.
    cpls = cbots = csvs = dpls = dbots = dsvs = 0;
    const int tab = activeTab();
    std::vector<std::shared_ptr<Tsv>> work;
    for (const auto& s : lists[static_cast<size_t>(tab)]) {
        cpls += s->pl;
        cbots += s->bots;
        ++csvs;
        // Filters apply to the internet tab alone; the other tabs show their full lists.
        if (tab == 0 && !passes_filters(*s)) continue;
        dpls += s->pl;
        dbots += s->bots;
        ++dsvs;
        work.push_back(s);
    }
    auto put = [&](const std::shared_ptr<Tsv>& s) {
        // Inserting at the front reverses the order for the descending direction.
        if (sortdir == 1) list.insert(list.begin(), s);
        else list.push_back(s);
    };
    // First pass: the answering servers by ping (or, for mode 6, by human
    // players among the servers that are not full), by repeated selection.
    while (!work.empty()) {
        // If no remaining server has answered, the first one is taken, so silent servers keep
        // their list order behind the answering ones.
        size_t choice = 0;
        for (size_t i = 1; i < work.size(); ++i) {
            const Tsv& c = *work[choice];
            const Tsv& e = *work[i];
            if (e.gotping == 0) continue;
            const bool better = sort == 6 ? c.gotping == 0 || (humans(e) > humans(c) && e.pl < e.plmax)
                                          : c.gotping == 0 || e.ping < c.ping;
            if (better) choice = i;
        }
        put(work[choice]);
        // Erasing, rather than swapping with the last element, preserves the order of the rest.
        work.erase(work.begin() + static_cast<std::ptrdiff_t>(choice));
    }
    // Second pass: by the sort mode's key, ties keeping the first pass's order.
    work.assign(list.begin(), list.end());
    list.clear();
    std::stable_sort(work.begin(), work.end(),
                     [&](const std::shared_ptr<Tsv>& a, const std::shared_ptr<Tsv>& b) { return sorts_before(sort, *a, *b); });
    // With sortdir 1 both passes reverse the list. Equal servers A and B chosen in that order
    // become B, A after the first pass and A, B again here, so ties read the same in both
    // directions.
    for (const auto& s : work) put(s);
    vscr->maxscr = static_cast<int>(list.size());
}

std::vector<String> Tgui_sl::draw_stats() const {
    std::vector<String> out;
    // The first number is the whole tab, the one in brackets what the filters left, both as of the
    // last update(). Singular or plural follows the first number.
    out.push_back((csvs == 1 ? u"1 " + l[281] : str(csvs) + u" " + l[99]) + u" (" + str(dsvs) + u")");
    // Player counts include bots, so they are subtracted to get the people.
    const int people = cpls - cbots;
    out.push_back(str(people) + u" " + (people == 1 ? l[36] : l[201]) + u" (" + str(dpls - dbots) + u")");
    out.push_back(str(cbots) + u" " + (cbots == 1 ? l[229] : l[163]) + u" (" + str(dbots) + u")");
    return out;
}

void Tgui_sl::draw() {
    const int tab = activeTab();
    // The lists are asked for again while they have not arrived (each
    // request keeps its own once-a-second count-down).
    if (tab == 0 && korb_serverlist_mode == 0) korb_requestserverlist();
    if (tab == 1 && korb_lanserverlist_mode == 0) lan_findservers();
    // The mode is tested again because the request above may have changed it.
    if (tab == 0 && korb_serverlist_mode == 0) {
        loading_rot += 5 * fpsfac;
        if (cmdl_nocache == 0) {
            if (sec_over && korb_offlinetimer <= 14) ++korb_offlinetimer;
            // The timer stops at 15, and 16 lies beyond both tests, so the cache is loaded once
            // until reset() sets the timer back to -1.
            if (korb_offlinetimer == LOADLIST_MAXTIME) {
                korb_offlinetimer = 16;
                offlineserverlist_load(0);
            }
        }
    }
    // The rows stand 15 pixels apart under the 20-pixel header, down to 4
    // pixels above the bottom. A selection below the last row shown (or gone
    // from the list) is dropped; one scrolled past above stays.
    if (sel_ip != 0 || sel_port != 0) {
        const size_t first = static_cast<size_t>(std::max(vscr ? vscr->scr : 0, 0));
        // Rounds up so that a partly visible row counts: h = 320 gives 310 / 15 = 20 rows. Heights
        // up to 24 show none.
        const size_t shown = h > 24 ? static_cast<size_t>((h - 24 + 14) / 15) : 0;
        const size_t end = std::min(list.size(), first + shown);
        // The search starts at the top of the list, not at the first visible row, which is why a
        // selection scrolled past above survives.
        const bool found = std::any_of(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(end),
                                       [&](const std::shared_ptr<Tsv>& s) { return s->ip == sel_ip && s->port == sel_port; });
        if (!found) sel_ip = sel_port = 0;
    }
    if (udp) pingServers(lists[static_cast<size_t>(tab)]);
}

void Tgui_sl::pingServers(Tsv::List& servers) {
    for (const auto& s : servers) {
        // The unsigned subtraction keeps the interval right when the millisecond clock wraps
        // around.
        if (static_cast<int32_t>(static_cast<uint32_t>(ms) - static_cast<uint32_t>(s->pingt)) > 3000) {
            s->pingt = ms;
            // At most three pings per count-up of pingc; an attempt counts even if no connection
            // is available.
            if (s->pingc < 3) {
                ++s->pingc;
                if (auto c = Tudp_con::get(s->ip, static_cast<uint16_t>(s->port), 1)) {
                    auto p = c->Createpacket(0, 1);
                    p->wbyte(250);
                    p->wint(ms);
                    c->sendnow(p);
                }
            }
            if (s->inforeqstate == 0) {
                // After three requests without a ping answer, hole punching starts. It goes on
                // every three seconds even once the five requests are used up, as long as no
                // information arrives.
                if (s->inforeqs > 2 && s->gotping == 0) korb_punchhole(s->ip, s->port);
                if (s->inforeqs < 5) {
                    ++s->inforeqs;
                    if (auto c = Tudp_con::get(s->ip, static_cast<uint16_t>(s->port), 1)) {
                        // The connection is reset with the same session number that the packet
                        // then carries, cut to 16 bits.
                        const int32_t session = MilliSecs() / 100;
                        c->reset(session, 1);
                        auto p = c->Createpacket(0, 1);
                        p->wsys(3, static_cast<uint16_t>(session));
                        p->wbyte(251);
                        p->wbyte(1);
                        p->wshort(kLanMarker);
                    }
                }
            }
        }
        // Runs on every call, outside the three-second gate, so the fade stays smooth and ends at
        // 0.
        s->pingblend = std::max(0, static_cast<int>(s->pingblend - 25 * fpsfac));
    }
}

int Tgui_sl::overr(int rx, int ry, int rw, int rh) const { return gui_active == 1 && gui_mouse_in(rx, ry, rw, rh) ? 1 : 0; }

std::shared_ptr<Tsv> Tgui_sl::getserver(int32_t ip, int32_t port) const {
    for (size_t i = 0; i < 3; ++i)
        if (auto s = Tsv::get(ip, port, lists[i])) return s;
    return nullptr;
}

int Tgui_sl::isfavorite(int32_t ip, int32_t port) const {
    // Ports are compared by their low 16 bits, so one stored as -28573 matches 36963.
    for (const auto& s : lists[2])
        if (s->ip == ip && (s->port & 0xFFFF) == (port & 0xFFFF)) return 1;
    return 0;
}

void Tgui_sl::addfav() {
    // A server found only in the recent list is not returned by getserver(), so nothing is added
    // for it.
    auto s = getserver(sel_ip, sel_port);
    if (!s) return;
    if (!Tsv::get(s->ip, s->port, lists[2]) && static_cast<int64_t>(lists[2].size()) < kListMax) lists[2].add(s);
    savefavs();
    updateCaptions();
}

void Tgui_sl::removefav() {
    for (auto it = lists[2].begin(); it != lists[2].end(); ++it)
        if ((*it)->ip == sel_ip && (*it)->port == sel_port) lists[2].remove(*it);
    update();
    savefavs();
}

void Tgui_sl::addrecent(int32_t ip, int32_t port) {
    // Rereads the file first, so the list that is checked, trimmed and saved starts from what is
    // on disk.
    loadrecent();
    if (Tsv::get(ip, port, lists[3])) return;
    while (static_cast<int>(lists[3].size()) > kRecentMax - 1) lists[3].remove(lists[3].last());
    // At most 19 entries are left at this point, so the list never ends above kRecentMax.
    Tsv::addNoCheck(ip, port, lists[3], 0);
    saverecent();
    updateCaptions();
}

String Tgui_sl::copyaddress(int with_name) const {
    if (sel_ip == 0 && sel_port == 0) return String();
    String out;
    if (with_name == 1) {
        auto s = getserver(sel_ip, sel_port);
        // The generic name stands in when the server has no name yet or is not in the first three
        // lists.
        out = (s && !s->name.empty() ? s->name : u"Zentrik " + l[281]) + u" ";
    }
    return out + ip_to_dotted(sel_ip) + u":" + str(sel_port);
}

void Tgui_sl::savefavs() const { write_list_file(kFavoritesFile, u"// Zentrik Favorites List", lists[2]); }
void Tgui_sl::saverecent() const { write_list_file(kRecentFile, u"// Zentrik 'Recently Joined' List", lists[3]); }
void Tgui_sl::loadfavs() { read_list_file(kFavoritesFile, lists[2]); }

void Tgui_sl::loadrecent() {
    // Cleared first because read_list_file() appends; a missing file therefore leaves the list
    // empty.
    lists[3].clear();
    read_list_file(kRecentFile, lists[3]);
}

void Tgui_sl::reset() {
    // reset_done lets the first reset through even when the clock is still below 10 seconds and
    // lastreset is 0.
    if (reset_done && static_cast<int32_t>(static_cast<uint32_t>(ms) - static_cast<uint32_t>(lastreset)) < 10000) return;
    reset_done = true;
    lastreset = ms;
    korb_serverlist_mode = korb_serverlist_update = 0;
    korb_lanserverlist_mode = korb_lanserverlist_update = 0;
    lists[0].clear();
    lists[1].clear();
    // Favourites and recent servers cannot be fetched again from the network, so their entries are
    // refreshed instead of dropped.
    for (size_t i = 2; i < 4; ++i)
        for (const auto& s : lists[i]) s->refresh();
    for (size_t i = 0; i < 3; ++i) {
        refresh[i] = 10;
        state[i] = 1;
    }
    // Must follow the clearing, or the displayed rows would still hold the old servers.
    update();
    korb_offlinetimer = -1;
}

void Tgui_sl::offlineserverlist_save() const {
    // An empty list never overwrites an existing cache.
    if (korb_gotmsg != 1 || lists[0].empty()) return;
    if (file_type(set_sysfolder + u"/core") != FILETYPE_DIR) create_dir(set_sysfolder + u"/core");
    MemoryStream out;
    // offlineserverlist_load() skips exactly one text line before the binary records, so this must
    // stay a single line.
    out.write_line(u"// Serverlist cached on " + CurrentDate() + u", " + CurrentTime());
    int written = 0;
    std::vector<std::shared_ptr<Tsv>> silent;
    for (const auto& s : lists[0]) {
        if (s->gotping == 1 || !s->name.empty()) {
            // Each record is six bytes, a 4-byte address and a 2-byte port; the loader reads the
            // same layout.
            out.write_int(s->ip);
            out.write_short(static_cast<uint16_t>(s->port));
            ++written;
        } else {
            silent.push_back(s);
        }
    }
    // Few answering servers: the silent ones fill the cache up to 251.
    if (written < 100)
        for (size_t i = 0; i < silent.size() && written <= 250; ++i, ++written) {
            // With 40 servers written above, up to 211 silent ones follow.
            out.write_int(silent[i]->ip);
            out.write_short(static_cast<uint16_t>(silent[i]->port));
        }
    write_file_atomic(cache_path(), out.bytes());
}

void Tgui_sl::offlineserverlist_load(int quiet) {
    const String none = String(kWarn) + u"ERROR: No cached list found.";
    if (quiet == 0)
        con(String(kWarn) + u"WARNING: Failed to load online serverlist within 15 sec! Trying To Load cached list...");
    std::unique_ptr<Stream> in;
    if (file_type(cache_path()) == FILETYPE_FILE) in = open_read_stream(cache_path());
    if (!in) {
        if (quiet == 0) con(none);
        return;
    }
    // Cleared only once the cache is open, so a missing file does not cost the current list.
    lists[0].clear();
    in->read_line();
    int n = 0;
    // Needs a full six-byte record, so a cut-off tail is ignored.
    while (in->size() - in->pos() >= 6 && static_cast<int64_t>(lists[0].size()) < kListMax) {
        const int32_t ip = in->read_int();
        const int32_t port = in->read_short();
        if (!Tsv::get(ip, port, lists[0])) Tsv::addNoCheck(ip, port, lists[0], 1)->lan = 0;
        // Counts the records read, duplicates included, so the reported number can exceed the
        // servers added.
        ++n;
    }
    if (quiet == 0) {
        if (n == 0) {
            con(none);
            return;
        }
        con(String(kWarn) + u"WARNING: Using cached list (servers: " + str(n) + u") instead of online list");
        con(String(kWarn) + u"this means that Zentrik failed to retrieve the current list from the K.O.R.B. masterserver");
        update();
        if (men_w_n) men_w_n->title = l[861];
    } else if (n > 0) {
        con(u"Cached servers added to list: " + str(n));
        update();
    }
}

}  // namespace zk
