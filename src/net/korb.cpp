// The online network's master: the connection, the start-up check of version
// and news, the public listing, the browser's server list, hole punching and
// the master branch of the dispatcher.
#include "net/above.h"
#include "net/floodguard.h"
#include "net/korb.h"

#include "console/con.h"
#include "console/settings.h"
#include "core/clock.h"
#include "core/commandline.h"
#include "core/constants.h"
#include "core/frameclock.h"
#include "core/helpers.h"
#include "core/netaddr.h"
#include "core/state.h"
#include "game/round.h"
#include "net/net.h"
#include "net/server_start.h"
#include "net/svlist.h"
#include "world/above.h"

namespace zk {

namespace {

// The three prefixes are plain arrays, so one must be wrapped in String before text is added to
// it; two arrays cannot be joined with +.
constexpr char16_t kInfo[] = u"\u00A9000125000K.O.R.B.: ";
constexpr char16_t kGood[] = u"\u00A9000255000K.O.R.B.: ";
constexpr char16_t kBad[] = u"\u00A9255000000K.O.R.B.: ";

void debug_line(const String& line) {
    if (set_debug > 0) con(line);
}

// The open socket knows the port it really has; the setting is only the fallback while there is no
// transport.
int game_port_in_force() { return udp ? udp->LocalPort() : set_sv_port[1]; }

// The listing messages: with `-realport` they carry no port and the master
// takes the datagram's source port.
void send_listing(int with_port_id, int realport_id, bool with_name) {
    auto p = korb_packet();
    if (!p) return;
    // A cmdl_realport of 0 selects the ids without a port; another value selects those followed by
    // the port in force.
    bool realport = cmdl_realport == 0;
    p->wbyte(static_cast<uint8_t>(realport ? realport_id : with_port_id));
    p->wbyte(1);
    if (!realport) p->wshort(static_cast<uint16_t>(game_port_in_force()));
    if (with_name) p->wsstr(set_sv_name[1]);
}

void read_listing_reply() {
    int code = udp_p->rbyte();
    // Shared by the accepted codes: mode 1 makes korb_server send UPDATE instead of ADD from now
    // on, and the countdown of 45 sets when. The refusals leave both values as they are.
    auto listed = [] {
        korb_server_update = 45;
        korb_server_mode = 1;
    };
    if (code == 0) {
        con(String(kBad) + u"Can't add server to serverlist (general error)");
    } else if (code == 1) {
        con(String(kInfo) + u"Server added to serverlist");
        listed();
    } else if (code == 2) {
        con(String(kInfo) + u"Serverlist entry updated");
        listed();
    } else if (code <= 99) {
        con(String(kInfo) + u"Serverlist entry added/updated (Code " + str(code) + u")");
        listed();
    } else if (code == 100) {
        con(String(kBad) + u"Can't add server to serverlist. List is full!");
    } else if (code == 101) {
        con(String(kBad) + u"Can't add server to serverlist. Too many servers with your IP!");
    } else if (code == 102) {
        con(String(kBad) + u"Can't add server to serverlist. IP is banned!");
    } else {
        con(String(kInfo) + u"Can't add server to serverlist (Code " + str(code) + u")");
    }
}

void read_removal_reply() {
    int code = udp_p->rbyte();
    // The mode is cleared even if the server was not marked as listed; only the message depends on
    // that. With mode 0 the next request of a server that keeps running is an ADD.
    if (code == 1) {
        if (korb_server_mode == 1) con(String(kInfo) + u"Server removed from serverlist");
        korb_server_update = 30;
        korb_server_mode = 0;
    } else if (korb_server_mode == 1) {
        con(String(kInfo) + u"Can't remove server from serverlist (Code " + str(code) + u")");
    }
}

void read_name_reply() {
    // The dispatcher lets this run only with at least 5 bytes left: four for the id and one for
    // the start of the name.
    int32_t id = udp_p->rint();
    String name = udp_p->rsstr();
    Tkorb_clientname::add(id, name, 0);
}

// The master's address from the address list: the first dotted address, or
// the first name that resolves.
void find_master() {
    // Entries are separated by "|" and tried in order. If none works, korb_ip stays 0, and
    // korb_ini goes no further.
    for (const String& raw : split(korb_host, u"|")) {
        String entry = trimstr(raw);
        // An entry of four parts between dots is taken as a numeric address without a lookup;
        // other entries are resolved as names.
        if (split(entry, u".").size() == 4) {
            korb_ip = dotted_to_ip(entry);
            return;
        }
        if (!entry.empty()) {
            korb_ip = GetHostIPInt(entry);
            if (korb_ip != 0) return;
        }
        // Reached for an empty entry as well as for a name that does not resolve; the loop then
        // goes on with the next entry.
        con(u"\u00A9255000000ERROR: failed to retrieve K.O.R.B. ip (offline?)");
        // Looking up a second, unrelated host tells a missing network from a master that alone
        // cannot be found.
        if (GetHostIPInt(constants::kKorbOfflineProbeHost) == 0)
            con(u"\u00A9255000000WARNING: You seem to be offline. Please check your internet connection!");
    }
}

// Done also covers a timeout, so that the start-up goes on without the master. Restart means that
// the master named another host and the whole exchange has to begin again.
enum class Check { Done, Restart };

// The version and news exchange, driving the transport itself.
Check version_and_news() {
    enum { kVersion, kNews } phase = kVersion;
    // Counts seconds rather than requests: about ten for the version, then fifteen for the news.
    int tries = 10;
    int32_t now = MilliSecs();
    // Three seconds ahead on purpose: the difference starts near -3000, below the limit of -2000,
    // so the first pass sends at once.
    int32_t send_stamp = now + 3000;
    int32_t tries_stamp = now;
    // Subtracting as unsigned keeps the difference right when the millisecond counter wraps, where
    // signed subtraction would overflow.
    auto elapsed = [](int32_t a, int32_t b) {
        return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
    };
    for (;;) {
        Fudp_update();
        while (auto p = Fudp_process()) {
            auto c = udp_con;
            bool done = false, restart = false;
            // Packets of other senders are only reported, but they still reach the clean-up below
            // and leave the queue.
            if (c->ip != korb_ip || c->port != korb_port) {
                con(u"\u00A9255150000NET: Received packet from unexpected sender (" + ip_to_dotted(c->ip) + u":" +
                    str(int32_t(c->port)) + u")");
            } else if (p->avail() > 0) {
                korb_gotmsg = 1;
                int id = p->rbyte();
                if (id == 100) {
                    // Requests are repeated, so a reply can arrive twice; one that belongs to the
                    // other phase is ignored.
                    if (phase == kVersion) {
                        String version = p->rsstr();
                        String stamp = p->rsstr();
                        if (version != constants::kVersion) {
                            korb_needupdateto = version;
                            korb_showupdatescreen();
                            con(String(kBad) + u"Your game version seems to be out of date!");
                            // An outdated version does not end the exchange. The flag takes effect
                            // later, when korb_server refuses to list the server.
                            korb_needupdate = 1;
                        } else {
                            con(String(kGood) + u"Your game version is up to date!");
                            korb_needupdate = 0;
                        }
                        // The master's news stamp equals the saved one, so there is nothing new to
                        // fetch and the news phase is skipped.
                        if (stamp == korb_newsstamp) {
                            done = true;
                        } else {
                            phase = kNews;
                            tries = 15;
                            // Set three seconds back, so that the news request leaves in this same
                            // pass instead of after the resend interval.
                            send_stamp = MilliSecs() - 3000;
                        }
                    }
                } else if (id == 101) {
                    if (phase == kNews) {
                        String stamp = p->rsstr();
                        int n = p->rbyte();
                        menu_news_clear();
                        for (int i = 0; i < n && !restart; ++i) {
                            String line = p->rstr();
                            // A line such as ">sethost=a|b" is an instruction and not news: "a|b"
                            // becomes the new address list.
                            if (line.starts_with(u">sethost")) {
                                auto parts = split(line, u"=");
                                if (parts.size() >= 2) {
                                    korb_host = replace_controls(trimstr(parts[1]));
                                    // Saved before the restart, because korb_ini calls
                                    // korb_loaddata again at the top of its loop.
                                    korb_savedata();
                                    // A master that names itself again must not
                                    // keep the start-up going round for ever.
                                    if (korb_sethost_restarts == 0) {
                                        ++korb_sethost_restarts;
                                        restart = true;
                                    }
                                }
                            } else {
                                menu_news_add(line);
                            }
                        }
                        if (!restart) {
                            if (stamp != korb_newsstamp) {
                                // Storing the stamp lets the next start finish after the version
                                // reply as long as the news stays the same.
                                korb_newsstamp = replace_controls(stamp);
                                korb_savedata();
                                menu_news_show();
                            }
                            done = true;
                        }
                    }
                } else {
                    con(u"\u00A9255150000NET: Received unexpected data (" + str(id) + u", " + ip_to_dotted(c->ip) +
                        u":" + str(int32_t(c->port)) + u")");
                }
            }
            // The packet is taken off the queue and dropped before either return, so that leaving
            // the loop does not leave a handled packet behind. The local `p` keeps it alive until
            // then.
            std::erase(c->in, p);
            udp_p.reset();
            p->drop();
            if (restart) return Check::Restart;
            if (done) return Check::Done;
        }
        now = MilliSecs();
        int32_t since_send = elapsed(now, send_stamp);
        // Resends every two seconds; the negative limit also catches a stamp that lies in the
        // future.
        if (since_send > 2000 || since_send < -2000) {
            send_stamp = now;
            // Without a connection nothing is sent, but the tries below still run out, so the loop
            // ends.
            if (auto p = korb_packet()) {
                p->wbyte(phase == kVersion ? 100 : 101);
                p->wbyte(1);
            }
        }
        int32_t since_try = elapsed(now, tries_stamp);
        if (since_try > 1000 || since_try < -100000) {
            tries_stamp = now;
            if (tries <= 1) {
                con(String(kBad) + (phase == kVersion ? u"Timeout. Failed to get version info"
                                                      : u"Timeout. Failed to get latest news"));
                menu_helplink(u"korbdown");
                return Check::Done;
            }
            --tries;
        }
        // Gives up the processor between passes, since this loop would otherwise spin for as long
        // as the master stays silent.
        platform_clock().sleep_ms(1);
    }
}

}  // namespace

void korb_waddr(Tudp_p& p, int32_t ip) {
    uint32_t u = static_cast<uint32_t>(ip);
    // The highest byte goes first: 0x01020304 is written as 1, 2, 3, 4. korb_raddr reads the same
    // order.
    p.wbyte(static_cast<uint8_t>(u >> 24));
    p.wbyte(static_cast<uint8_t>(u >> 16));
    p.wbyte(static_cast<uint8_t>(u >> 8));
    p.wbyte(static_cast<uint8_t>(u));
}

int32_t korb_raddr(Tudp_p& p) {
    if (p.avail() < 4) {
        // A cut-off address uses up what is left, so that later reads do not take its bytes for
        // other fields.
        p.rbytes(p.avail());
        return 0;
    }
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u = (u << 8) | p.rbyte();
    return static_cast<int32_t>(u);
}

void korb_resetconnection() {
    // The connection is looked up anew, or created, on each call instead of being kept, so a
    // pointer to one that has since been dropped is not used again.
    korb_con = udp && korb_ip != 0 ? Tudp_con::get(korb_ip, static_cast<uint16_t>(korb_port), 1) : nullptr;
}

std::shared_ptr<Tudp_p> korb_packet() {
    korb_resetconnection();
    // Null while the transport is closed or the master's address is unknown; callers have to test
    // for it.
    if (!korb_con) return nullptr;
    return korb_con->Createpacket(0, 1);
}

void korb_ini() {
    // Runs a second time only when the master named a new host; each other outcome returns.
    for (;;) {
        gui_flushinput();
        korb_loaddata();
        // Cleared before the offline test, so that in offline mode korb_packet finds no address
        // and returns null.
        korb_ip = 0;
        if (cmdl_offline == 1) {
            con(u"\u00A9255000000WARNING: running in offline mode (commandline -offline or -off)!");
            con(u"\u00A9255000000WARNING: K.O.R.B. (latest serverlist, news, login, friends) is not available in "
                u"offline mode!");
            return;
        }
        find_master();
        // The transport is opened even if no master was found, since only the online services
        // depend on the address.
        game_net_ini(set_sv_port[0]);
        if (set_korbcheckversion == 0) {
            con(u"\u00A9255000000WARNING: korb_checkversion is 0! Skipping version and news synchronization!");
            return;
        }
        if (korb_ip == 0 || !udp) return;
        korb_resetconnection();
        if (version_and_news() == Check::Done) return;
    }
}

void korb_server(int force) {
    // Works once per second tick; a `force` of 1 skips the wait for the tick but not the
    // countdown.
    if ((sec_over == 0 && force != 1) || !udp) return;
    if (korb_ip == 0) return;
    if (e_leave == 0) {
        // The request goes out on the call that finds the countdown at 1, so a value of 45 means
        // the 45th call.
        if (korb_server_update - 1 > 0) {
            korb_server_update -= 1;
        } else {
            // Set before the cases below, so a LAN or outdated server also waits a full round
            // before it is looked at again.
            korb_server_update = 45;
            if (set_sv_lan[1] == 1) {
                // a LAN server is never listed
            } else if (korb_needupdate == 1) {
                debug_line(String(kBad) + u"ERROR! Can't add server! Your version is not up to date! PLEASE UPDATE!");
            } else if (korb_server_mode != 0) {
                debug_line(String(kInfo) + u"Sending serverlist UPDATE-request...");
                send_listing(31, 28, false);
            } else {
                debug_line(String(kInfo) + u"Sending serverlist ADD-request...");
                send_listing(34, 33, true);
                // Until a reply arrives an ADD is repeated after 10 steps; an accepting reply
                // raises the countdown to 45.
                korb_server_update = 10;
            }
        }
        Tkorb_ureq::update();
        return;
    }
    // The mode stays above 0 until the master confirms, so each further call while leaving sends
    // the request again.
    if (korb_server_mode > 0) {
        debug_line(String(kInfo) + u"Sending serverlist DELETE-request...");
        send_listing(32, 29, false);
    }
}

// The hosting game's once-a-second listing step (with the account checks).
void game_step_serverlist() {
    if (udp_is_open()) korb_server();
}

void korb_server_remove_now() {
    if (!udp || korb_ip == 0 || korb_server_mode <= 0) return;
    debug_line(String(kInfo) + u"Sending serverlist DELETE-request...");
    // The same message as send_listing(32, 29, false), built here because the packet itself is
    // needed for `sendnow` below, which sends it without waiting for the next transport update.
    auto p = korb_packet();
    if (!p) return;
    bool realport = cmdl_realport == 0;
    p->wbyte(realport ? 29 : 32);
    p->wbyte(1);
    if (!realport) p->wshort(static_cast<uint16_t>(game_port_in_force()));
    korb_con->sendnow(p);
}

int korb_message(int id) {
    korb_gotmsg = 1;
    Tudp_p& p = *udp_p;
    switch (id) {
        case 10: return p.avail() >= 4 ? korb_read_ping() : kNetMalformed;
        case 11: return p.avail() >= 4 ? korb_read_login() : kNetMalformed;
        case 12: return p.avail() >= 1 ? korb_read_logout() : kNetMalformed;
        case 16: return p.avail() >= 1 ? korb_read_state() : kNetMalformed;
        case 13:
            // For 13, 14, 17 and 18 a packet that is too short is ignored but still counts as
            // handled, unlike the cases that report it as malformed.
            if (p.avail() > 7) korb_readclientcheck();
            return kNetOk;
        case 14:
            // Four address bytes and the count byte make 5 the shortest useful length.
            if (p.avail() > 4) korb_readipcheck();
            return kNetOk;
        case 15:
            if (p.avail() < 5) return kNetMalformed;
            read_name_reply();
            return kNetOk;
        case 17:
            if (p.avail() > 5) korb_readnews();
            return kNetOk;
        case 18:
            if (p.avail() > 5) korb_natholepunching();
            return kNetOk;
        case 19: Tkorb_clientname::readnames(); return kNetOk;
        // No length test is needed here, as the reader makes its own.
        case 20: korb_readserverlist(); return kNetOk;
        // These include the ids that send_listing uses for ADD (33, 34) and UPDATE (28, 31); the
        // removal ids 29 and 32 have their own reader.
        case 27: case 28: case 30: case 31: case 33: case 34:
            if (p.avail() < 1) return kNetMalformed;
            read_listing_reply();
            return kNetOk;
        case 29: case 32:
            if (p.avail() < 1) return kNetMalformed;
            read_removal_reply();
            return kNetOk;
        default: return kNetNoHandler;
    }
}

void korb_readipcheck() {
    Tudp_p& p = *udp_p;
    int32_t ip = korb_raddr(p);
    int n = p.rbyte();
    con(String(kInfo) + u"Users currently using IP " + ip_to_dotted(ip) + u": " + str(n));
    // The count comes from the packet, so the loop also stops when the data runs out; an entry
    // needs four bytes of id and at least one of name.
    for (int i = 0; i < n && p.avail() > 4; ++i) {
        int32_t id = p.rint();
        String name = replace_controls(p.rsstr());
        con(String(kInfo) + u"- #" + str(id) + u" - " + name);
    }
}

void korb_natholepunching() {
    Tudp_p& p = *udp_p;
    int32_t ip = korb_raddr(p);
    int port = p.rshort();
    // Only a hosting server with the setting at 1 answers such a request.
    if (e_server == 0 || set_sv_natholepunching != 1) return;
    // The request's source can be forged: it makes no connection beyond the
    // transport's limit.
    auto c = Tudp_con::get(ip, static_cast<uint16_t>(port), 0);
    // The lookup above passes 0 and creates nothing, so a known address is served even at the
    // limit; only a new connection has to fit below it.
    if (!c && static_cast<int64_t>(Tudp_con::list.size()) < udp_s_conLimit)
        c = Tudp_con::get(ip, static_cast<uint16_t>(port), 1);
    if (!c) return;
    auto out = c->Createpacket(0, 0);
    out->wbyte(7);
    out->wbyte(0);
    // The joiner behind the router has sent nothing that reached us yet: the
    // master's request pays for this one small datagram.
    Tsendledger::grant(ip, out->size() + 2);
}

void korb_readserverlist() {
    Tudp_p& p = *udp_p;
    if (p.avail() < 2) return;
    int n = p.rshort();
    con(String(kInfo) + u"Received serverlist (servers: " + str(n) + u")");
    // An entry is 6 bytes, four of address and two of port, so a count larger than the packet ends
    // the loop early.
    for (int i = 0; i < n && p.avail() >= 6; ++i) {
        int32_t ip = korb_raddr(p);
        int port = p.rshort();
        if (auto sv = internet_list_server(ip, port)) sv->lan = 0;
    }
    // Set even for an empty list: it stops korb_requestserverlist from asking again.
    korb_serverlist_mode = 1;
    menu_serverlist_arrived();
}

void korb_requestserverlist() {
    if (sec_over == 0 || korb_serverlist_mode != 0) return;
    if (korb_serverlist_update - 1 > 0) {
        korb_serverlist_update -= 1;
        return;
    }
    // Until the list arrives the request is repeated on each fifth tick. The countdown is set
    // before the transport is tested, so a closed one waits just as long.
    korb_serverlist_update = 5;
    if (!udp) return;
    debug_line(String(kInfo) + u"Requesting serverlist...");
    if (auto p = korb_packet()) {
        p->wbyte(20);
        p->wbyte(1);
    }
}

void korb_punchhole(int32_t ip, int port) {
    if (auto p = korb_packet()) {
        // The master is given the address and port of the server to reach; korb_natholepunching
        // reads the same id and layout on the hosting side.
        p->wbyte(18);
        korb_waddr(*p, ip);
        p->wshort(static_cast<uint16_t>(port));
    }
}

void korb_checkip(const String& host) {
    int32_t ip = GetHostIPInt(host);
    if (auto p = korb_packet()) {
        // The answer comes back under the same id and is printed by korb_readipcheck.
        p->wbyte(14);
        korb_waddr(*p, ip);
    }
}

void korb_getname(const String& id) {
    if (auto p = korb_packet()) {
        // Nothing is returned here: the reply arrives later as message 15, and read_name_reply
        // adds the name to Tkorb_clientname.
        p->wbyte(15);
        p->wint(to_int(id));
    }
}

int korb_user_id() { return korb_uid; }

}  // namespace zk
