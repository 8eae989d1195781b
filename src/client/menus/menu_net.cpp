// The network step while no game runs: the dedicated server before its first
// map and between games, and a client's main menu. Messages of the online
// network's master go to its readers; any other sender is a game server or a
// client asking this idle server.
#include <algorithm>

#include "client/gui/widgets.h"
#include "client/menus/menus.h"
#include "client/menus/windows.h"
#include "console/con.h"
#include "console/settings.h"
#include "core/constants.h"
#include "core/language.h"
#include "core/netaddr.h"
#include "core/state.h"
#include "net/browser.h"
#include "net/floodguard.h"
#include "net/handlers.h"
#include "net/korb.h"
#include "net/net.h"
#include "net/rcon.h"
#include "net/server_start.h"
#include "net/udp/udp.h"

namespace zk {

namespace {

constexpr char16_t kInfo[] = u"\u00A9000125000K.O.R.B.: ";
constexpr char16_t kBad[] = u"\u00A9255000000K.O.R.B.: ";

// The login answer picks the text: id -1 passes true for a banned account, id 0 passes false for a
// wrong name or password. Both variants share the first line.
void login_failed_dialog(bool banned) {
    std::vector<String> lines{u"\u00A9255000000K.O.R.B. Login failed!"};
    if (banned) {
        lines.insert(lines.end(), {u"\u00A9255000000Account has been permanently banned!", u"",
                                   u"Check the account state at", String(constants::kKorbSiteLine)});
    } else {
        lines.insert(lines.end(),
                     {u"\u00A9255000000Wrong username or wrong password!", u"", u"Please check your account data at",
                      String(constants::kKorbSiteLine), u"", u"Lost your data? Recover it at",
                      String(constants::kKorbRecoverLine)});
    }
    gui_request(u"K.O.R.B. Login failed", lines, l[30], u"");
}

// One message of the master. false: the rest of the datagram is dropped.
bool master_message(Tudp_p& p, int id) {
    switch (id) {
        case 10: {
            // As in the other cases that return false, the size is tested before reading. With a
            // message cut short the start of the next one can't be found, so the rest of the
            // datagram goes.
            if (p.avail() < 4) return false;
            const int32_t t = p.rint();
            korb_user_update = 60;
            // The subtraction is done unsigned so that it stays right when the millisecond counter
            // wraps: ms 5 and t -3 give 8. A negative result is only left out of the console; the
            // answer still counts.
            const int32_t d = static_cast<int32_t>(static_cast<uint32_t>(ms) - static_cast<uint32_t>(t));
            if (d >= 0) con(String(kInfo) + u"Ping/State 'idle' (" + str(d) + u" ms)");
            korb_forcerelogin_cooldown = 250;
            return true;
        }
        case 11: {
            if (p.avail() < 4) return false;
            const int32_t id = p.rint();
            // Ids from 1 up are a logged-in account, 0 means wrong name or password and -1 a
            // banned or inactive account. This id hides the message id of the parameter.
            if (id >= 1) {
                // Printed only when coming from mode 0, so a repeated confirmation of the same
                // login stays quiet.
                if (korb_user_mode == 0)
                    con(u"\u00A9000255000K.O.R.B.: Logged in as '" + set_korbu + u"' (ID " + str(id) + u")");
                korb_uname = korb_login_uname;
                korb_uid = id;
                korb_user_mode = 1;
            } else {
                // The mode becomes 2 just below, so the message and the dialog appear for the
                // first failure and not for each repeated one. Ids below -1 set the mode without
                // telling the user.
                if (korb_user_mode != 2 && (id == 0 || id == -1)) {
                    con(String(kBad) + u"Failed to login as '" + set_korbu +
                        (id == 0 ? u"' (please check username and password!)" : u"' (account is banned or inactive)"));
                    login_failed_dialog(id == -1);
                }
                korb_user_mode = 2;
            }
            korb_user_update = 60;
            return true;
        }
        case 12:
            if (p.avail() < 1) return false;
            if (p.rbyte() == 1) {
                korb_uname.clear();
                korb_uid = 0;
                // Back in mode 0, the next successful login is announced again.
                korb_user_mode = 0;
                korb_user_update = 10;
            }
            return true;
        case 13:
            if (p.avail() > 7) korb_readclientcheck();
            return true;
        case 14:
            if (p.avail() > 4) korb_readipcheck();
            return true;
        case 15: {
            if (p.avail() < 5) return false;
            // Read in a statement of its own, because C++ leaves the order of argument evaluation
            // open: with both reads inside the call, the string could be taken before the id.
            const int32_t id = p.rint();
            Tkorb_clientname::add(id, p.rsstr(), 0);
            return true;
        }
        case 16:
            if (p.avail() < 1) return false;
            korb_user_update = 60;
            if (p.rbyte() != 0) {
                if (p.avail() > 5) {
                    // The two values aren't needed here. They are read to move past them, so that
                    // the next message in the datagram starts at the right byte.
                    p.rint();
                    p.rshort();
                }
                con(String(kInfo) + u"Ping/State 'playing'");
            } else {
                con(String(kInfo) + u"Ping/State 'idle'");
            }
            return true;
        case 17:
            if (p.avail() > 5) korb_readnews();
            return true;
        case 18:
            if (p.avail() > 5) korb_natholepunching();
            return true;
        case 19: Tkorb_clientname::readnames(); return true;
        case 20: korb_readserverlist(); return true;
        case 27:
        case 28:
            // The byte is taken only to keep the position right for whatever follows.
            if (p.avail() > 0) p.rbyte();
            return true;
        case 29:
            if (p.avail() < 1) return false;
            if (p.rbyte() == 1) {
                // Printed only if the server was in mode 1 until now; the mode and the update
                // value are reset either way.
                if (korb_server_mode == 1) con(String(kInfo) + u"Server removed from serverlist");
                korb_server_update = 30;
                korb_server_mode = 0;
            }
            return true;
        default:
            if (set_debug > 0) con(String(kInfo) + u"Received unexpected masterserver message (" + str(id) + u")");
            return true;
    }
}

bool from_joined_server(const Tudp_con& c) { return c.ip == e_server_ip && c.port == e_server_port; }

// Every other entry of that server in the browser's lists takes the
// entry's answer.
void copy_to_twins(const std::shared_ptr<Tsv>& sv) {
    for (auto& list : Tgui_sl::lists)
        for (const auto& s : list)
            if (s != sv && s->ip == sv->ip && s->port == sv->port) Tsv::copy(*sv, *s);
}

// A browser ping answer: the echo of the request's ms value.
void browser_ping(Tudp_p& p, const Tudp_con& c) {
    if (!men_w_n_list) return;
    auto sv = men_w_n_list->getserver(c.ip, c.port);
    if (!sv || p.avail() < 4) return;
    const int32_t t = p.rint();
    // An active tab in state 2 takes no more ping answers, unless the quick window is open.
    if (men_w_n_list->state[static_cast<size_t>(men_w_n_list->activeTab())] == 2 &&
        !(men_w_quick && men_w_quick->visible == 1))
        return;
    // The last two samples are kept, the newest at index 1. The difference is unsigned for the
    // counter's wrap, as with the master's ping.
    sv->pings[0] = sv->pings[1];
    sv->pings[1] = static_cast<int32_t>(static_cast<uint32_t>(ms) - static_cast<uint32_t>(t));
    // A 0 stands for no sample and isn't counted, so the first answer isn't halved: 0 and 40 give
    // 40, then 40 and 60 give 50. With no sample at all the division is skipped.
    const int counted = (sv->pings[0] != 0 ? 1 : 0) + (sv->pings[1] != 0 ? 1 : 0);
    sv->ping = counted == 0 ? 0 : (sv->pings[0] + sv->pings[1]) / counted;
    if (sv->ping < 0) sv->ping = 0;
    sv->pingblend = 255;
    sv->gotping = 1;
    // Comes after all ping fields are set, so the twins get the finished values; the list is
    // refreshed last.
    copy_to_twins(sv);
    men_w_n_list->update();
}

// The server of the details window's player list, and its lines.
void details_line(const Tudp_con& c, const String& line) {
    // The window may have moved on to another server since the question was sent, so lines from
    // any other address and port are dropped.
    if (men_w_sd_plist && c.ip == men_w_sd_ip && c.port == men_w_sd_port) men_w_sd_plist->addline(line);
}

void details_start(const Tudp_con& c, int n) {
    if (!men_w_sd_plist || c.ip != men_w_sd_ip || c.port != men_w_sd_port) return;
    // Clearing first means that a new answer replaces the old list instead of adding to it.
    men_w_sd_plist->clear();
    if (n == 0) men_w_sd_plist->addline(u"Server is empty!");
}

// A server-information answer (kind 1 internet, 2 LAN, 4 player names,
// 5 player scores).
void browser_info(Tudp_p& p, const Tudp_con& c) {
    if (p.avail() < 1) return;
    const int kind = p.rbyte();
    if (kind == 4 || kind == 5) {
        if (p.avail() < 1) return;
        const int n = p.rbyte();
        // Has to run before the loop, since it empties the list that the loop fills.
        details_start(c, n);
        for (int i = 0; i < n; ++i) {
            if (kind == 4) {
                // The count is the sender's word; the bytes left decide. A datagram shorter than
                // promised ends the list early with the lines already added.
                if (p.avail() < 1) break;
                details_line(c, p.rsstr());
                continue;
            }
            // A score entry takes at least 11 bytes: one for the id, one or more for the name, one
            // for the team and four each for score and deaths.
            if (p.avail() <= 10) break;
            const int id = p.rbyte();
            const String name = p.rsstr();
            // The name has a variable length, so the 9 bytes behind it are checked again. With 8
            // or fewer left, the next round stops at the check above.
            if (p.avail() <= 8) continue;
            const int team = p.rbyte();
            const int32_t score = p.rint();
            const int32_t deaths = p.rint();
            const String prefix = team == 1 ? u"\u00A9255025000#" : team == 2 || team == 3 ? u"\u00A9050150255#" : u"#";
            // Player 3 named Bob with score 5 and 2 deaths becomes "#3 Bob (S: 5 | D: 2)", with a
            // colour code in front for teams 1 to 3.
            details_line(c, prefix + str(id) + u" " + name + u" (S: " + str(score) + u" | D: " + str(deaths) + u")");
        }
        return;
    }
    if ((kind != 1 && kind != 2) || !men_w_n_list) return;
    auto& sl = *men_w_n_list;
    std::shared_ptr<Tsv> sv;
    if (kind == 1) {
        // An internet answer only fills an entry that is already listed; unlike a LAN answer it
        // can't add one.
        sv = sl.getserver(c.ip, c.port);
    } else if (men_lansearch == 1) {
        // LAN answers only for a running LAN search, up to the list's cap.
        sv = Tsv::get(c.ip, c.port, Tgui_sl::lists[1]);
        if (!sv && static_cast<int64_t>(Tgui_sl::lists[1].size()) < Tgui_sl::kListMax)
            sv = Tsv::addNoCheck(c.ip, c.port, Tgui_sl::lists[1], 1);
        if (sv) {
            sv->lan = 1;
            korb_lanserverlist_mode = 1;
        }
    }
    if (!sv || p.avail() < 5) return;
    // One bit per property, lowest first: flags 33 is 32 + 1, so pw and gmode are 1 and the rest
    // 0.
    const int flags = p.rbyte();
    sv->pw = flags & 1;
    sv->user = (flags >> 1) & 1;
    sv->fog = (flags >> 2) & 1;
    sv->ff = (flags >> 3) & 1;
    sv->version = (flags >> 4) & 1;
    // Bit 5 only tells that the game mode isn't 0. The mode itself comes in a later byte, which
    // replaces this 1; if that byte is missing the 1 stays.
    sv->gmode = (flags >> 5) & 1;
    sv->lua = (flags >> 6) & 1;
    sv->light = (flags >> 7) & 1;
    // Its value sits in the optional last byte, so it is cleared here in case the answer ends
    // before that.
    sv->dynrecoil = 0;
    sv->name = p.rsstr();
    // From the map on, each part is read only if bytes are left, so a shorter answer still updates
    // the entry and the missing parts keep their earlier values.
    if (p.avail() >= 1) sv->map = p.rsstr();
    if (p.avail() > 1) {
        sv->pl = p.rbyte();
        sv->plmax = p.rbyte();
    }
    if (sv->gmode == 1 && p.avail() >= 1) sv->gmode = p.rbyte();
    if (p.avail() >= 1) sv->bots = std::min<int32_t>(p.rbyte(), sv->plmax);
    sv->inforeqstate = 1;
    // The state list is indexed by tab, so kind 1 looks at state 0 and kind 2 at state 1. An
    // answer that comes when its tab is in state 2 leaves the entry inactive.
    sv->active = sl.state[static_cast<size_t>(kind - 1)] == 2 ? 0 : 1;
    // Must follow the line that sets active, or that line would undo the 0. A server with 40 of 64
    // players ends up as 32 of 32 and inactive.
    if (sv->plmax > 32) {
        sv->plmax = 32;
        sv->active = 0;
    }
    sv->pl = std::min(sv->pl, sv->plmax);
    if (p.avail() >= 1) {
        const int more = p.rbyte();
        sv->dynrecoil = more & 1;
        sv->offScreenDamage = (more >> 1) & 1;
        sv->hasTransfers = (more >> 2) & 1;
    }
    // The comparison is exact, case included, against the names that Tgui_ml::Loadall collected.
    // An empty map name counts as not existing.
    sv->existingmap =
        !sv->map.empty() && std::find(Tgui_ml_allmaps.begin(), Tgui_ml_allmaps.end(), sv->map) != Tgui_ml_allmaps.end()
            ? 1
            : 0;
    if (sv->gotping == 0) sv->pingc = 0;
    copy_to_twins(sv);
    sl.update();
}

// A remote command to this idle server: the same reading and guard as in a
// game, answered on the same terms.
void serve_rcon(Tudp_p& p, const Tudp_con& c) {
    if (p.avail() <= 2) return;
    const String password = p.rsstr();
    if (p.avail() <= 1) return;
    const String command = p.rstr();
    // The guard is asked only after both strings are read, so a refused command is still consumed
    // and the next message begins at the right place. With flood protection off, it isn't asked at
    // all.
    if (set_sv_floodprot == 1 && !Tfloodguard::guard(c.ip, 242, 20, 10000)) return;
    game_rcon_serve(password, command, 1);
}

// One message of a game server or client. false: the rest is dropped.
bool server_message(Tudp_p& p, Tudp_con& c, int id) {
    switch (id) {
        case 7:
            if (p.avail() > 0) p.rbyte();
            return true;
        case 28: n028_spray(); return true;
        case 240: n240_msg(); return true;
        case 243: n243_conmsg(); return true;
        case 242:
            // Answers come from the joined server or the remote-control
            // window's; anyone else asks this server.
            if (from_joined_server(c) || (c.ip == men_w_rc_svip && c.port == men_w_rc_svport)) n242_rcon();
            else serve_rcon(p, c);
            return true;
        case 249: {
            if (p.avail() < 4) return true;
            const int32_t t = p.rint();
            // The value is read before the sender is checked, so a stranger's message is passed
            // over cleanly and just gets no answer.
            if (!from_joined_server(c)) return true;
            auto out = c.Createpacket(0, 1);
            out->wbyte(249);
            // The value goes back unchanged under the same id, which lets the server take the
            // round trip from its own clock.
            out->wint(t);
            c.sendnow(out);
            return true;
        }
        case 250: browser_ping(p, c); return true;
        case 251: browser_info(p, c); return true;
        case 252:
            // Join data starts a change of state, so it is taken only from the server the client
            // has chosen; from elsewhere it just leaves a console line.
            if (from_joined_server(c)) {
                if (p.avail() > 0) menu_net_join();
            } else {
                con(u"\u00A9255150000M-NET: received join data from unexpected source (252, " + ip_to_dotted(c.ip) +
                    u":" + str(int32_t(c.port)) + u")");
            }
            return true;
        // The length of an unknown message can't be told, so nothing behind it could be read
        // correctly and the datagram is given up.
        default: return false;
    }
}

}  // namespace

void menu_net_timeouts() {
    for (auto it = Tudp_con::list.begin(); it != Tudp_con::list.end(); ++it) {
        auto c = *it;
        // Counts the calls since the counter was last at 0: ten pass, and the eleventh deletes the
        // connection.
        if (++c->timeout < 11) continue;
        if (set_debug > 0)
            con(u"Connection with " + ip_to_dotted(c->ip) + u":" + str(int32_t(c->port)) + u" deleted (timeout)");
        Tudp_con::free(c);
    }
}

void menu_net(int timeouts) {
    // Without a socket there is nothing to receive or time out.
    if (!udp) return;
    Fudp_update();
    menu_net_process();
    // The timeout pass counts in steps of sec_over, not per frame, and a caller can switch it off
    // with any value but 1.
    if (timeouts == 1 && sec_over) menu_net_timeouts();
}

void menu_net_process() {
    // Once a join has entered the game, the packets behind the one that
    // closed it are the game's: they wait for the game's network step.
    while (e_state_set == 0 || e_state_set == 4) {
        auto p = Fudp_process();
        if (!p) break;
        auto c = udp_con;
        // The sender decides which table applies, because the ids overlap: 28 is one skipped byte
        // from the master but a spray from a server.
        const bool master = c->ip == korb_ip && c->port == korb_port;
        // Set for any datagram of the master, before it is read, so even an unreadable one counts
        // as a sign of life.
        if (master) korb_gotmsg = 1;
        // A datagram can hold several messages back to back. Each handler moves the read position
        // past its own, and the next byte is the next id.
        while (p->avail() > 0) {
            const int id = p->rbyte();
            if (!(master ? master_message(*p, id) : server_message(*p, *c, id))) break;
        }
        // Taken out of the connection's queue whether it was read to the end or given up, so the
        // next round can't meet the same packet again.
        std::erase(c->in, p);
        udp_p.reset();
        p->drop();
    }
}

}  // namespace zk
