// The network step, the message dispatcher and the game socket.
#include "net/net.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "console/con.h"
#include "console/settings.h"
#include "core/clock.h"
#include "core/constants.h"
#include "core/frameclock.h"
#include "net/game_socket.h"
#include "net/korb.h"
#include "net/server_start.h"
#include "core/state.h"
#include "game/player.h"
#include "net/floodguard.h"
#include "net/handlers.h"
#include "net/join.h"

namespace zk {

namespace {

int n018_nothing() { return kNetOk; }

std::array<NetHandler, 256> build_routes() {
    std::array<NetHandler, 256> r{};
    r[7] = n007_fire;
    r[8] = n008_firemode;
    r[9] = n009_weapon;
    r[10] = n010_pos;
    r[11] = n011_pos;
    r[12] = n012_rot;
    r[13] = n013_posrot;
    r[14] = n014_posrot;
    r[15] = n015_setpos;
    r[16] = n016_reload;
    r[17] = n017_damage;
    r[18] = n018_nothing;
    r[19] = n019_kill;
    r[20] = n020_team;
    r[21] = n021_spawn;
    r[22] = n022_roundstart;
    r[23] = n023_buy;
    r[24] = n024_drop;
    r[25] = n025_collect;
    r[26] = n026_use;
    r[27] = n027_projectile;
    r[28] = n028_spray;
    r[29] = n029_hostage;
    r[30] = n030_process;
    r[31] = n031_entityevent;
    r[32] = n032_specpos;
    r[33] = n033_spawnitem;
    r[34] = n034_build;
    r[35] = n035_doremove;
    r[36] = n036_domode;
    r[37] = n037_dohealth;
    r[38] = n038_dodata;
    r[39] = n039_dmrsreq;
    r[40] = n040_killdwpn;
    r[41] = n041_killprojectile;
    r[42] = n042_playerdata;
    r[43] = n043_vote;
    r[44] = n044_move_r;
    r[45] = n045_move_w;
    r[46] = n046_move_r_d;
    r[47] = n047_move_w_d;
    r[48] = n048_fx;
    r[49] = n049_dospawn;
    r[50] = n050_portalfire;
    r[51] = n051_dynamicimage;
    r[52] = n052_groundprojectile;
    r[53] = n053_clientdata;
    r[54] = n054_tween;
    r[55] = n055_killprojectile;
    r[56] = n056_weaponimpulse;
    r[57] = n057_flashlight;
    r[58] = n058_spawnprojectile;
    r[59] = n059_imagehitzone;
    r[60] = n060_specflash;
    r[61] = n061_setammo;
    r[62] = n062_settile;
    r[63] = n063_moveprojectile;
    r[64] = n064_setteamscores;
    r[65] = n065_positionalsound;
    r[66] = n066_setbackground;
    r[67] = n067_clientspec;
    r[68] = n068_firedirection;
    r[69] = n069_weapondata;
    r[70] = n70_rot;
    r[71] = n71_posrot;
    r[72] = n72_posrot;
    r[80] = n080_phys_pos;
    r[81] = n081_phys_items;
    r[82] = n082_phys_projectiles;
    r[83] = n083_phys_platforms;
    r[84] = n084_phys_controller;
    r[85] = n085_phys_parse;
    r[86] = n086_phys_controller_move;
    r[87] = n087_phys_objects;
    r[100] = n100_tempfiletransfer;
    r[224] = n224_luabindlist;
    r[225] = n225_voicechatdata;
    r[226] = n226_competitive_msg;
    r[227] = n227_luabind;
    r[228] = n228_luabind;
    r[229] = n229_clockping;
    r[230] = n230_leaderboard;
    r[232] = n232_clientsettings;
    r[234] = n234_hudtxt;
    r[235] = n235_luamenu;
    r[236] = n236_rconcheck;
    r[237] = n237_changesettings;
    r[238] = n238_changename;
    r[239] = n239_changemap;
    r[240] = n240_msg;
    r[241] = n241_rcon;
    r[242] = n242_rcon;
    r[243] = n243_conmsg;
    r[247] = n247_pinglist;
    r[248] = n248_playerjoins;
    r[249] = n249_ping;
    r[250] = n250_ping;
    r[251] = n251_info;
    r[252] = n252_join;
    r[253] = n253_leave;
    return r;
}

void report_to_console(const String& line) { con(line); }

// Every second second a ping to each player with a connection, sent at once;
// every third second the ping list into the open packet of each joined player.
void periodic_pings() {
    ++e_pingtimer;
    ++e_pinglisttimer;
    if (e_pingtimer > 1) {
        e_pingtimer = 0;
        uint8_t id = set_sv_anticlock > 0 ? 229 : 249;
        for (const auto& pl : Tpl::list) {
            if (!pl->con) continue;
            auto p = pl->con->Createpacket(0, 1);
            p->wbyte(id);
            p->wint(MilliSecs());
            pl->con->sendnow(p);
        }
    }
    if (e_pinglisttimer > 2) {
        e_pinglisttimer = 0;
        std::vector<uint8_t> entries;
        int count = 0;
        for (const auto& pl : Tpl::list) {
            if (pl->team <= 0) continue;
            ++count;
            int ping = pl->bot ? 65534 : std::clamp(pl->ping, 0, 30000);
            entries.insert(entries.end(), {static_cast<uint8_t>(pl->id), static_cast<uint8_t>(ping),
                                           static_cast<uint8_t>(ping >> 8)});
        }
        for (const auto& pl : Tpl::list) {
            if (!pl->con || pl->net_mode != 1) continue;
            auto p = pl->con->Createpacket_fit(0, 7 + static_cast<int>(entries.size()));
            p->wbyte(247);
            p->wbyte(static_cast<uint8_t>(count));
            p->wbyte(static_cast<uint8_t>(e_server_ticks));
            p->wshort(static_cast<uint16_t>(e_server_traffic_up / 8));
            p->wshort(static_cast<uint16_t>(e_server_traffic_down / 8));
            p->d.insert(p->d.end(), entries.begin(), entries.end());
        }
    }
}

}  // namespace

std::array<NetHandler, 256> game_net_routes = build_routes();

int32_t server_time() { return MilliSecs(); }


bool udp_is_open() { return udp != nullptr; }

void Tudp_ignore_update(int n) { Tudp_ignore::update(n); }

int game_net_pid(int32_t ip, int port) {
    if (e_server != 1) return 0;
    for (const auto& pl : Tpl::list)
        if (pl->ip == ip && pl->port == port) return pl->id;
    return 0;
}

void game_net(int first) {
    if (!udp) return;
    // Every joiner an address may have can be in its handshake at once.
    udp_s_strangersPerAddress = std::max(constants::kUdpStrangersPerAddress, set_sv_maxclientsip);
    Fudp_update();
    if (first == 1 && e_server == 1 && sec_over) periodic_pings();
    game_net_process();
    if (first == 1 && e_server == 1) join_drop_unproven();
    if (first == 1) game_net_connection_timeouts();
}

void game_net_process() {
    while (auto p = Fudp_process()) {
        auto con = udp_con;
        if (p->readpos < p->size()) {
            int id = p->rbyte();
            for (;;) {
                int result;
                if (con->ip == korb_ip && con->port == korb_port) {
                    korb_gotmsg = 1;
                    result = korb_message(id);
                } else {
                    NetHandler h = game_net_routes[static_cast<size_t>(id)];
                    result = h ? h() : kNetNoHandler;
                }
                if (result > 0 || p->avail() <= 0) break;
                id = p->rbyte();
            }
        }
        std::erase(con->in, p);
        udp_p.reset();
        p->drop();
    }
}

void game_net_connection_timeouts() {
    for (auto it = Tudp_con::list.begin(); it != Tudp_con::list.end(); ++it) {
        auto con = *it;
        if (!sec_over) {
            // A peer that never exchanged a reliable packet (a browser query)
            // keeps its connection only until the end of the step; what the
            // step wrote for it (an answer, remote console lines) leaves first.
            if (con->isReliable == 0) {
                const auto unsent = con->out;
                for (const auto& p : unsent)
                    if (p->done == 0 && p->hasd && p->size() > 0) con->sendnow(p);
                Tudp_con::free(con);
            }
            continue;
        }
        ++con->timeout;
        if (con->timeout < 11) continue;
        if (e_server == 1) {
            std::shared_ptr<Tpl> owner;
            for (const auto& pl : Tpl::list)
                if (pl->ip == con->ip && pl->port == con->port) {
                    owner = pl;
                    break;
                }
            if (!owner) {
                Tudp_con::free(con);
            } else if (con->timeout > 30) {
                game_leave(owner->id, 1, 1, String());
                Tudp_con::free(con);
            }
        } else if (!(con->ip == e_server_ip && con->port == e_server_port)) {
            Tudp_con::free(con);
        }
    }
}

namespace {

// The connections the transport must keep for us: those of players while
// hosting, the server (and the master server) while playing on one.
bool connection_is_held(const Tudp_con& c) {
    if (korb_ip != 0 && c.ip == korb_ip && c.port == korb_port) return true;
    if (e_server == 1) return game_net_pid(c.ip, c.port) != 0;
    return c.ip == e_server_ip && c.port == e_server_port;
}

// Whether a peer has shown that it receives at its address: a player past
// the join's nonce check, or the online network's master.
bool peer_is_proven(const Tudp_con& c) {
    if (korb_ip != 0 && c.ip == korb_ip && c.port == korb_port) return true;
    const int pid = game_net_pid(c.ip, c.port);
    return pid != 0 && join_verified(pid);
}

// What an address sends earns it what a hosting server sends to its peers
// that have proven nothing (the whole datagrams counted, id bytes included).
void ledger_received(const Tudp_con& c, int bytes) {
    if (e_server == 1) Tsendledger::received(c.ip, bytes);
}

// A log address is the operator's own choice (the configuration, the console,
// or a remote command with the password; map code cannot add one): the lines
// forwarded there are not held to what that address has sent, which is
// usually nothing.
bool net_is_log_address(const Tudp_con& c) {
    for (const auto& e : Tconlog::list)
        if (e->ip == c.ip && e->port == c.port) return true;
    return false;
}

bool ledger_may_send(const Tudp_con& c, int bytes) {
    return e_server != 1 || peer_is_proven(c) || net_is_log_address(c) || Tsendledger::allow(c.ip, bytes);
}

}  // namespace

void game_net_ini(int port) {
    udp_report = report_to_console;
    udp_con_is_held = connection_is_held;
    udp_on_receive = ledger_received;
    udp_may_send = ledger_may_send;
    udp_s_recvLimit = 5000;
    const String failed = u"\u00A9255000000FAILED TO INITIALIZE UDP SOCKET!";
    // The system's reason for the last bind that failed, 0 once bound.
    int bind_error = 0;
    auto open = [port, &bind_error]() {
        Fudp_initialize();
        errno = 0;
        Fudp_port(port);
        const int reason = errno;
        // A socket left unbound reports port 0.
        bind_error = udp && udp->LocalPort() == 0 ? (reason != 0 ? reason : EINVAL) : 0;
    };
    // A socket that could not be bound holds port 0 and serves nobody: the
    // operator is told which port and why instead of "using port 0".
    auto report = [port, &bind_error]() {
        if (bind_error == 0) {
            con(u"UDP socket initialized using port " + str(int32_t(udp->LocalPort())));
            game_net_bind_failed = false;
            return;
        }
        con(u"\u00A9255000000ERROR: cannot bind UDP port " + str(int32_t(port)) + u": " +
            latin1(std::strerror(bind_error)));
        game_net_bind_failed = true;
    };
    if (!udp) {
        open();
        if (!udp) {
            con(failed);
            return;
        }
        report();
    } else if (port != 0 && port != udp->LocalPort()) {
        Fudp_close(0);
        open();
        if (!udp) {
            con(failed);
            return;
        }
        if (bind_error != 0) {
            platform_clock().sleep_ms(100);
            Fudp_close(0);
            open();
            if (!udp) {
                con(failed);
                return;
            }
        }
        report();
    }
    if (udp->SetBroadcast(1) == 0) con(u"\u00A9255000000UDP BROADCASTING FAILURE!");
}

}  // namespace zk
