// The join handshake (message 252): challenge, join request with its checks
// and refusal codes, map check, map loaded with the snapshot, ready, and the
// file-transfer steps.
#include <algorithm>
#include <array>
#include <random>
#include <unordered_map>
#include <vector>

#include "console/con.h"
#include "console/settings.h"
#include "core/commandline.h"
#include "core/constants.h"
#include "core/digest.h"
#include "core/events.h"
#include "core/frameclock.h"
#include "core/helpers.h"
#include "core/language.h"
#include "core/netaddr.h"
#include "core/state.h"
#include "core/transfer.h"
#include "game/game.h"
#include "game/player.h"
#include "game/session.h"
#include "net/bans.h"
#include "net/crypt.h"
#include "net/floodguard.h"
#include "net/handlers.h"
#include "net/join.h"
#include "net/korb.h"
#include "net/net.h"
#include "net/server_start.h"
#include "net/transfer.h"
#include "net/udp/udp.h"

namespace zk {

namespace {

const String kFailure = u"\u00A9255255000JOIN FAILURE: ";
const String kFailureSoft = u"\u00A9255150000JOIN FAILURE: ";

// Whether each player id has sent its ready step since its creation.
std::array<uint8_t, 256> ready{};


// A peer's text in a console line: control characters become "?", so that it
// cannot end the line and forge another.
String shown(StringView text) { return replace_controls(text, u'?'); }

String who(StringView name, const Tudp_con& con) {
    return shown(name) + u" (" + ip_to_dotted(con.ip) + u":" + str(int32_t(con.port)) + u")";
}

void fail_line(StringView name, const Tudp_con& c, StringView reason, const String& prefix = kFailure) {
    con(prefix + who(name, c) + u" can't join (" + shown(reason) + u")");
}

// A player made by a join request, until its map check: when it was made,
// the spray its request named, and whether the request already proved that
// its sender receives at its address (it echoed the challenge). An unproven
// join is heard of by the others only once its map check proves it.
struct Waiting {
    std::weak_ptr<Tpl> player;
    int32_t since = 0;
    String spray;
    bool proven = false;
    // Set while the entry stands for a join; its address, for the join
    // that ends without its map check.
    bool open = false;
    int32_t ip = 0;
};
std::array<Waiting, 256> waiting;

// Addresses that renewed joins lately (kJoinRenewMs), with the stamp of the
// last renewal.
std::unordered_map<int32_t, int32_t> join_renewed;
size_t join_renewed_threshold = 64;

void join_note_renewal(int32_t ip) {
    if (join_renewed.size() >= join_renewed_threshold && !join_renewed.count(ip)) {
        std::erase_if(join_renewed, [](const auto& e) { return ms_difference(ms, e.second) > constants::kJoinRenewMs; });
        join_renewed_threshold = std::max<size_t>(64, 2 * join_renewed.size());
    }
    join_renewed[ip] = ms;
}

bool join_renewing(int32_t ip) {
    const auto at = join_renewed.find(ip);
    return at != join_renewed.end() && ms_difference(ms, at->second) <= constants::kJoinRenewMs;
}

// A join that proved its address and ended before its map check (its
// client left, was given up or went silent) renews for that address. Join
// entries whose player is gone are settled here.
void join_end_waiting(Waiting& w) {
    if (w.open && w.proven) join_note_renewal(w.ip);
    w = Waiting{};
}

void join_settle_ended_waits() {
    for (auto& w : waiting)
        if (w.open && w.player.expired()) join_end_waiting(w);
}

Waiting* waiting_of(const std::shared_ptr<Tpl>& p) {
    if (!p || p->net_mode == 1) return nullptr;
    auto& w = waiting[static_cast<size_t>(p->id) & 0xFF];
    return w.player.lock() == p ? &w : nullptr;
}

// The player made by a join request that has not proven its address yet.
bool is_unproven(const std::shared_ptr<Tpl>& p) {
    const Waiting* w = waiting_of(p);
    return w && !w->proven;
}

// The players that count against an address's limit: everyone but the joins
// not yet proven.
int address_players(int32_t ip) {
    int n = 0;
    for (const auto& p : Tpl::list)
        if (!is_unproven(p) && (p->ip == ip || (p->con && p->con->ip == ip))) ++n;
    return n;
}

int32_t waited(const Waiting& w) {
    return static_cast<int32_t>(static_cast<uint32_t>(ms) - static_cast<uint32_t>(w.since));
}

// A join the server gives up on before its map check is told so (the answer
// to a map check, "server is full": its place went to others) and leaves.
void drop_waiting(const std::shared_ptr<Tpl>& p, StringView reason) {
    if (p->con) {
        fail_line(p->name, *p->con, reason, kFailureSoft);
        auto out = p->con->Createpacket(1, 0);
        out->wbyte(252);
        out->wbyte(4);
        out->wbyte(3);
    }
    join_end_waiting(waiting[static_cast<size_t>(p->id) & 0xFF]);
    const auto con_ptr = p->con;
    game_leave(p->id, 7, 1, String());
    // The connection stays a few seconds more, so that the answer leaves
    // (and is sent again once) before it goes. A joiner that comes back
    // later still finds its numbering, and its map check is answered.
    if (con_ptr) {
        con_ptr->timeout = con_ptr->kill = constants::kJoinDropNoticeTimeout;
        con_ptr->keep_sequences = true;
    }
}

// The join waiting longest for its map check among those that have not
// proven their address.
std::shared_ptr<Tpl> join_oldest_unproven() {
    std::shared_ptr<Tpl> oldest;
    int32_t oldest_age = -1;
    for (const auto& p : Tpl::list) {
        const Waiting* w = waiting_of(p);
        if (!w || w->proven) continue;
        const int32_t age = waited(*w);
        if (!oldest || age > oldest_age) {
            oldest_age = age;
            oldest = p;
        }
    }
    return oldest;
}

// The join waiting longest for its map check at an address that renews
// joins.
std::shared_ptr<Tpl> join_oldest_renewing() {
    std::shared_ptr<Tpl> oldest;
    int32_t oldest_age = -1;
    for (const auto& p : Tpl::list) {
        const Waiting* w = waiting_of(p);
        if (!w || !join_renewing(w->ip)) continue;
        const int32_t age = waited(*w);
        if (!oldest || age > oldest_age) {
            oldest_age = age;
            oldest = p;
        }
    }
    return oldest;
}

// Whether a join from the address waits for its map check.
bool join_address_waiting(int32_t ip) {
    for (const auto& p : Tpl::list)
        if (waiting_of(p) && p->ip == ip) return true;
    return false;
}

// The places kept at a map change for players of the last map who are not
// back yet, but for the one at `ip`:`port`.
int join_held_places(int32_t ip, uint16_t port) {
    if (e_changemap_players.empty()) return 0;
    if (ms_difference(ms, e_changemap_players_at) > constants::kMapChangeHoldMs) {
        e_changemap_players.clear();
        return 0;
    }
    int n = 0;
    for (const auto& e : e_changemap_players) n += e.ip == ip && e.port == port ? 0 : 1;
    return n;
}

// The proven join that gives way to a newcomer from `ip` when every player
// id is taken, or null when none does. Places go to the addresses with the
// fewest joins waiting for their map check: the join given up is the one
// waiting longest at the address holding the most, and only when that
// address holds at least two more than the newcomer's, so squatters renewing
// joins from a few addresses can neither push out a lone joiner nor cycle
// their own joins through each other. Between addresses one apart (a new
// address and a lone joiner) a join gives way only once it has waited
// `kJoinEvictMinAgeMs`: a joiner whose map check takes a few seconds gets in
// even when many addresses renew their joins.
std::shared_ptr<Tpl> join_crowded_victim(int32_t ip) {
    std::unordered_map<int32_t, int> waiting_at;
    for (const auto& p : Tpl::list)
        if (waiting_of(p)) ++waiting_at[p->ip];
    const auto own_at = waiting_at.find(ip);
    const int own = own_at == waiting_at.end() ? 0 : own_at->second;
    std::shared_ptr<Tpl> victim;
    int victim_count = 0;
    int32_t victim_age = -1;
    for (const auto& p : Tpl::list) {
        const Waiting* w = waiting_of(p);
        if (!w) continue;
        const int count = waiting_at[p->ip];
        const int32_t age = waited(*w);
        if (count < own + 1 || (count == own + 1 && age < constants::kJoinEvictMinAgeMs)) continue;
        if (!victim || count > victim_count || (count == victim_count && age > victim_age)) {
            victim = p;
            victim_count = count;
            victim_age = age;
        }
    }
    return victim;
}

// The secret the join nonces are derived from: drawn from the system's
// random source once per process, never stored.
const std::array<uint8_t, 32>& nonce_secret() {
    static const std::array<uint8_t, 32> secret = [] {
        std::array<uint8_t, 32> s{};
        std::random_device rd;
        for (size_t i = 0; i < s.size(); i += 4) {
            const uint32_t v = rd();
            for (size_t k = 0; k < 4; ++k) s[i + k] = static_cast<uint8_t>(v >> (8 * k));
        }
        return s;
    }();
    return secret;
}

// The flood guard of the join steps. A step of a player's own connection
// counts for that player; the steps of connections without a player count
// for their address, which may hold up to `mp_maxclientsip` joiners (a LAN,
// a shared address): it may ask at least three steps' worth for each. Only
// steps that answer the challenge (`proves`) make a refusal a violation of
// the address: anyone can send the others in its name.
bool guarded(int limit, const std::shared_ptr<Tpl>& player = nullptr, bool proves = false) {
    if (set_sv_floodprot != 1) return false;
    if (player)
        return !Tfloodguard::iguard(static_cast<uint8_t>(player->id), udp_con->ip, 252, static_cast<uint8_t>(limit),
                                    60000);
    const int address_limit = std::min(255, std::max(limit, 3 * set_sv_maxclientsip));
    return !Tfloodguard::guard(udp_con->ip, 252, static_cast<uint8_t>(address_limit), 60000, proves);
}

// Texts of at most 255 characters: account and Steam names arrive as long
// texts, but nothing after the handshake carries more.
String cut255(String text) {
    if (text.size() > 255) text.resize(255);
    return text;
}

// Whether the account id is one of the reserved slots.
bool reserved(int32_t korbid) {
    for (const auto& part : split(set_sv_reservations, u","))
        if (static_cast<int32_t>(to_int(trimstr(part))) == korbid) return true;
    return false;
}

String nonce_answer(const Tudp_con& c) {
    const String nonce = join_nonce(c.ip, c.port);
    String reversed(nonce.rbegin(), nonce.rend());
    return korb_crypt(reversed, constants::kJoinNonceKey, 0);
}

// The player of the connection in hand, or null.
std::shared_ptr<Tpl> player_of_con() {
    int pid = game_net_pid(udp_con->ip, udp_con->port);
    if (pid < 1) return nullptr;
    auto p = Tpl::get(pid);
    return p && p->con == udp_con ? p : nullptr;
}

int step_request() {
    Tudp_p& in = *udp_p;
    auto need = [&](int n) { return in.avail() >= n; };
    JoinRequest r;
    if (!need(1)) return kNetMalformed;
    r.name = in.rsstr();
    if (!need(1)) return kNetMalformed;
    const String password = in.rsstr();
    if (!need(1)) return kNetMalformed;
    const String version = in.rsstr();
    if (!need(2)) return kNetMalformed;
    const int version_number = in.rshort();
    if (!need(4)) return kNetMalformed;
    r.korbid = in.rint();
    if (!need(1)) return kNetMalformed;
    r.korbname = cut255(in.rstr());
    if (!need(1)) return kNetMalformed;
    r.steamos = in.rbyte();
    if (!need(1)) return kNetMalformed;
    r.steamname = cut255(in.rstr());
    if (!need(1)) return kNetMalformed;
    r.steamid = in.rlong();
    if (!need(1)) return kNetMalformed;
    r.spray = in.rsstr();
    if (!need(1)) return kNetMalformed;
    const String proof = in.rsstr();
    if (!need(1)) return kNetMalformed;
    in.rsstr();
    if (!need(1)) return kNetMalformed;
    const String platform = in.rsstr();
    if (need(1)) r.joinmode = in.rbyte();
    if (need(8)) {
        r.screen_w = in.rint();
        r.screen_h = in.rint();
    }
    if (need(2)) {
        r.language = cut255(in.rstr());
        r.language_iso = cut255(in.rstr());
    }
    if (need(3)) {
        r.screen4by3 = in.rbyte();
        r.microphone = in.rbyte();
        r.windowed = in.rbyte();
    }
    if (guarded(200, nullptr, secret_equal(proof, nonce_answer(*udp_con)))) return kNetOk;

    const auto con_ptr = udp_con;
    const Tudp_con& c = *con_ptr;
    const String address = ip_to_dotted(c.ip);

    String refusal = hook_string(HOOK_CONNECT_ATTEMPT, r.name, address, int32_t(c.port), r.korbid, r.korbname,
                                 str(r.steamid), r.steamname);
    if (!refusal.empty()) {
        con(kFailure + who(r.name, c) + u" can't join (Lua connect_attempt returned: " + shown(refusal) + u")");
        auto p = con_ptr->Createpacket(1, 0);
        p->wbyte(252);
        p->wbyte(2);
        p->wbyte(4);
        p->wsstr(refusal);
        return kNetOk;
    }

    // A reserved account takes the slot of someone without a reservation.
    // Without -offline the account is unconfirmed here: nobody leaves for a
    // claim. A claim held for its confirmation passes the full server, and
    // the confirmation makes room.
    const bool full = join_settled_count() >= set_sv_maxplayers[1];
    const bool held = cmdl_offline != 1 && (set_sv_korbonly[1] == 1 || set_sv_checkkorblogin == 1);
    const bool reserved_claim = r.korbid > 0 && full && reserved(r.korbid);
    if (reserved_claim && cmdl_offline == 1) join_reservation_kick(r.korbid);

    auto answer = [&](int code) {
        auto out = con_ptr->Createpacket(1, 0);
        out->wbyte(252);
        out->wbyte(2);
        out->wbyte(static_cast<uint8_t>(code));
        return out;
    };
    auto refuse = [&](int code, StringView reason, const String& prefix = kFailure) {
        answer(code);
        if (!reason.empty()) fail_line(r.name, c, reason, prefix);
        return kNetOk;
    };

    if (r.name.empty() || r.name.size() > 25) return refuse(22, u"illegal name length");
    if (set_debug > 0 && platform.size() >= 2) {
        const char16_t os = platform[1];
        const String rest = platform.substr(2);
        if (os == u'0') con(shown(r.name) + u" clientdata: WIN {" + shown(rest) + u"}");
        else if (os == u'1') con(shown(r.name) + u" clientdata: LINUX {" + shown(rest) + u"}");
        else if (os == u'2') con(shown(r.name) + u" clientdata: MAC {" + shown(rest) + u"}");
    }
    if (!set_sv_password[1].empty() &&
        !secret_equal(korb_crypt(set_sv_password[1], set_join_pwkey, 0), password))
        return refuse(1, password.empty() ? StringView() : StringView(u"wrong password"));
    if (join_settled_count() + join_held_places(c.ip, c.port) >= set_sv_maxplayers[1] && !(reserved_claim && held))
        return refuse(3, u"server is full");
    if (Tban::banned(address, r.name, r.korbid, r.steamid) == 1) {
        const auto& ban = Tban::lastban;
        const String reason = ban && !ban->reason.empty() ? ban->reason : String(u"reason unknown");
        con(kFailure + who(r.name, c) + u" can't join (banned: " + shown(reason) + u")");
        answer(4)->wsstr(ban ? ban->reason : String(u"-"));
        return kNetOk;
    }
    if (version != korb_crypt(constants::kVersion, constants::kJoinVersionKey, 0) || version_number != constants::kVersionNumber)
        return refuse(5, u"wrong game version");
    if (e_leave != 0 || e_changemap != 0) return refuse(8, u"server is busy");
    // A client that echoes the challenge's answer has shown that it receives
    // at its address before anything is made for it.
    const bool proven = secret_equal(proof, nonce_answer(c));
    if (proven && join_address_waiting(c.ip)) join_note_renewal(c.ip);
    for (const auto& p : Tpl::list) {
        if (p->con && (p->con == con_ptr || (p->con->ip == c.ip && p->con->port == c.port)))
            return refuse(9, u"already connected", kFailureSoft);
    }
    if (set_sv_maxclientsip > 0 && address_players(c.ip) >= set_sv_maxclientsip)
        return refuse(23, u"too many clients with this ip", kFailureSoft);
    if (r.korbid == 0 && set_sv_korbonly[1] == 1) return refuse(2, u"no registered K.O.R.B. user");
    if (r.korbid != 0 && cmdl_offline != 1) {
        const int checking = Tkorb_ureq::add(c.ip, c.port, r.korbid, r.name, r.spray, r.joinmode, r.screen_w,
                                             r.screen_h, r.steamid, r.steamname, r.steamos, r.korbname, r.language,
                                             r.language_iso, r.screen4by3, r.microphone, r.windowed, con_ptr);
        if (set_sv_korbonly[1] == 1 || set_sv_checkkorblogin == 1) {
            // Without a master the check has answered the joiner already.
            if (checking == 0) return kNetOk;
            con(u"\u00A9000125000K.O.R.B.: " + shown(r.name) + u" (" + address + u") joining with K.O.R.B. ID #" +
                str(r.korbid) + u" - verifying...");
            answer(6);
            return kNetOk;
        }
    }
    join_create_player(r, con_ptr, proven);
    return kNetOk;
}

int step_mapcheck() {
    Tudp_p& in = *udp_p;
    if (in.avail() < 1) return kNetMalformed;
    const String checksum = in.rsstr();
    if (in.avail() < 1) return kNetMalformed;
    const String answer = in.rsstr();
    if (in.avail() < 1) return kNetMalformed;
    const int download = in.rbyte();
    auto P = player_of_con();
    if (guarded(60, P, secret_equal(answer, nonce_answer(*udp_con)))) return kNetOk;
    const auto con_ptr = udp_con;
    auto out = con_ptr->Createpacket(1, 0);
    out->wbyte(252);
    out->wbyte(4);
    const String name = P ? P->name : l[36];  // "Player" in the language in use
    const int J = P ? P->net_joinmode : 0;
    if (P) P->transfersetting = download;
    const bool transfer_on = set_sv_maptransfer[1] != 0;

    auto failure = [&](int code, const String& reason) {
        out->wbyte(static_cast<uint8_t>(code));
        fail_line(name, *con_ptr, reason);
        if (P) game_leave(P->id, 7, 1, String());
        return kNetOk;
    };
    if (!secret_equal(answer, nonce_answer(*con_ptr))) return failure(10, u"client verification failed");
    if (Waiting* w = waiting_of(P)) {
        // The slots went to others while this join was half open.
        if (join_settled_count() + join_held_places(con_ptr->ip, con_ptr->port) >= set_sv_maxplayers[1])
            return failure(3, u"server is full");
        const String spray = w->spray;
        *w = Waiting{};
        // A player of the last map is back.
        std::erase_if(e_changemap_players, [&](const LastMapPlayer& e) {
            return e.ip == con_ptr->ip && e.port == con_ptr->port;
        });
        // From now on the player counts, the others hear of him and his
        // statistics record is kept.
        game_playerjoins(P->id, P->name, spray, P->korbid, P->korbname, P->steamid, P->steamname, P->steamos);
        P = Tpl::get(P->id);
        if (!P) return kNetOk;
    }

    enum { Accept, Send } how = Accept;
    if (checksum.empty() || checksum == u"tiles-missing") {
        if (!transfer_on) return failure(12, checksum.empty() ? u"map missing" : u"tiles missing");
        how = checksum.empty() ? Send : Accept;
    } else if (checksum != map_checksum) {
        if ((J == 1 || J == 2) && transfer_on) how = Send;
        else if (J == 0 || J == 1 || J == 2) return failure(11, u"map differs");
        else return failure(11, u"map differs - unknown join mode: " + str(int32_t(J)));
    }
    // A joiner whose player was given up (its place went to others) hears
    // it, instead of a go-ahead that leads nowhere.
    if (!P) return failure(3, u"no place kept for this join");
    const int h = transfer_filelist_httpCount();
    if (how == Accept) {
        const int n = static_cast<int>(e_server_files.size());
        const int cache = lua_filetransfer_CacheCount();
        if (transfer_on &&
            ((P->transferdone == 0 && checksum == u"tiles-missing") || (P->httptransferdone == 0 && h > 0) ||
             (n + cache - h > 0 && P->transferdone == 0))) {
            out->wbyte(13);
            transfer_server_sendfiles(0);
        } else {
            out->wbyte(0);
        }
        return kNetOk;
    }
    if (P->transferdone == 1 && (h == 0 || P->httptransferdone == 1)) {
        out->wbyte(0);
        con(u"\u00A9255000000ERROR: " + who(name, *con_ptr) + u" re-requested files but already downloaded them!");
        return kNetOk;
    }
    out->wbyte(13);
    transfer_server_sendfiles(1);
    return kNetOk;
}

int step_maploaded() {
    Tudp_p& in = *udp_p;
    if (in.avail() < 1) return kNetMalformed;
    const String loaded = in.rsstr();
    auto P = player_of_con();
    if (guarded(30, P)) return kNetOk;
    const auto con_ptr = udp_con;
    const String& map = set_sv_map[1];
    if (loaded != map) {
        auto out = con_ptr->Createpacket(1, 0);
        out->wbyte(252);
        out->wbyte(6);
        out->wbyte(loaded.empty() || loaded[0] == u':' ? 20 : 21);
        if (!P) return kNetMalformed;
        String reason;
        if (loaded.empty()) reason = u"failed to load map: unknown error";
        else if (loaded[0] == u':') reason = u"failed to load map: " + loaded.substr(1);
        else reason = u"loaded wrong map: '" + loaded + u"'";
        fail_line(P->name, *con_ptr, reason);
        game_leave(P->id, 8, 1, String());
        return kNetMalformed;
    }
    const String checksum = in.avail() >= 1 ? in.rsstr() : String();
    if (checksum.empty() || checksum != map_checksum) {
        auto out = con_ptr->Createpacket(1, 0);
        out->wbyte(252);
        out->wbyte(6);
        out->wbyte(24);
        if (!P) return kNetMalformed;
        fail_line(P->name, *con_ptr,
                  checksum.empty() ? u"post load checksum missing" : u"post load checksum mismatch");
        game_leave(P->id, 8, 1, String());
        return kNetMalformed;
    }
    // Only a player of this connection that passed its map check gets the
    // game state: anyone else knowing the map's public checksum could pull it
    // or aim it at a forged address.
    if (!P || waiting_of(P)) return kNetOk;
    P->net_mode = 1;
    join_send_snapshot(con_ptr, P->id);
    return kNetOk;
}

int step_ready() {
    // Once per player, only for a player of this connection who has received
    // the snapshot.
    auto P = player_of_con();
    if (!P || P->net_mode != 1 || ready[static_cast<size_t>(P->id) & 0xFF]) return kNetOk;
    ready[static_cast<size_t>(P->id) & 0xFF] = 1;
    const int pid = P->id;
    hook_run(HOOK_JOIN, pid);
    if (hook_active[HOOK_FILETRANSFER] == 1) lua_filetransfer_NotifyHooksPreExisting(pid, String());
    return kNetOk;
}

int step_http_done() {
    if (udp_p->avail() < 1) return kNetMalformed;
    auto P = Tpl::get(udp_p->rbyte());
    if (!P || P->httptransfer != 1 || P->con != udp_con) return kNetOk;
    P->httptransfer = 0;
    P->httptransferdone = 1;
    if (Ttrans::hastransfer(P->id)) return kNetOk;
    join_write_admit(*udp_con->Createpacket(1, 1), P->id);
    udp_con->lp = nullptr;
    return kNetOk;
}

}  // namespace

void join_reservation_kick(int32_t korbid) {
    if (!reserved(korbid)) return;
    int victim = 0;
    for (const auto& p : Tpl::list) {
        if (p->korbid <= 0 || !reserved(p->korbid)) {
            victim = p->id;
            break;
        }
    }
    if (victim == 0 && !Tpl::list.empty()) victim = (*Tpl::list.begin())->id;
    if (victim != 0) game_leave(victim, 14, 1, String());
}

void join_write_admit(Tudp_p& out, int id) {
    auto p = Tpl::get(id);
    out.wbyte(252);
    out.wbyte(2);
    out.wbyte(0);
    out.wbyte(static_cast<uint8_t>(id));
    out.wsstr(set_sv_map[1]);
    out.wsstr(p && p->con ? join_nonce(p->con->ip, p->con->port) : p ? join_nonce(p->ip, p->port) : String());
}

String join_nonce(int32_t ip, uint16_t port) {
    // A digest of the secret, this server start's own random text and the
    // address: the same for every ask from one address and port, worthless
    // for any other.
    std::vector<uint8_t> bytes(nonce_secret().begin(), nonce_secret().end());
    for (char16_t c : constants::kJoinNonceLabel) bytes.push_back(static_cast<uint8_t>(c));
    for (char16_t c : sec_clientverification) bytes.push_back(static_cast<uint8_t>(c));
    for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(ip) >> (8 * k)));
    bytes.push_back(static_cast<uint8_t>(port));
    bytes.push_back(static_cast<uint8_t>(port >> 8));
    const DigestWords words = ChecksumBank(Bank(bytes));
    static constexpr char16_t kAlphabet[] = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    String out;
    for (size_t i = 0; i < 10; ++i) {
        const uint32_t w = static_cast<uint32_t>(words[i % words.size()]) >> (8 * (i / words.size()));
        out.push_back(kAlphabet[(w & 0xFF) % 62]);
    }
    return out;
}

bool join_verified(int id) {
    auto p = Tpl::get(id);
    return p && !is_unproven(p);
}

int join_settled_count() {
    int n = 0;
    for (const auto& p : Tpl::list) n += waiting_of(p) ? 0 : 1;
    return n;
}

bool join_settled(int id) {
    auto p = Tpl::get(id);
    return p && !waiting_of(p);
}

void join_reset() {
    for (auto& w : waiting) w = Waiting{};
    ready.fill(0);
}

void join_drop_unproven() {
    join_settle_ended_waits();
    std::vector<int> late;
    for (const auto& p : Tpl::list) {
        const Waiting* w = waiting_of(p);
        if (w && waited(*w) > (w->proven ? constants::kJoinMapCheckMs : constants::kJoinUnprovenMs))
            late.push_back(p->id);
    }
    for (int id : late)
        if (auto p = Tpl::get(id)) drop_waiting(p, u"no map check in time");
}

int join_create_player(const JoinRequest& r, const std::shared_ptr<Tudp_con>& con_ptr, bool proven) {
    join_settle_ended_waits();
    // Joins that never answered for their address give way to a new one: at
    // most a few wait at a time, and they never hold the last slots. A join
    // that proved its address never gives way to one that did not, so a
    // sender of forged requests, who never hears the challenge, cannot push
    // out a joiner who does. When every player id is taken, a joiner that
    // proved its address takes the place of an unproven join, else of the
    // oldest join of an address that renews joins (kJoinRenewMs), else, when
    // its own address does not renew, of a join from a crowded address
    // (join_crowded_victim): half-open joins cannot keep a real joiner out,
    // however many addresses they come from, nor push out one that loads its
    // map slowly.
    for (;;) {
        const int records = static_cast<int>(Tpl::list.size());
        std::shared_ptr<Tpl> victim;
        if (proven) {
            if (records < constants::kPlayerIds) break;
            victim = join_oldest_unproven();
            if (!victim) victim = join_oldest_renewing();
            if (!victim && !join_renewing(con_ptr->ip)) victim = join_crowded_victim(con_ptr->ip);
        } else {
            int unproven = 0;
            for (const auto& q : Tpl::list) unproven += is_unproven(q) ? 1 : 0;
            if (unproven == 0) break;
            const bool room = records < set_sv_maxplayers[1] && records < constants::kPlayerIds;
            if (room && unproven < constants::kJoinUnprovenMax) break;
            victim = join_oldest_unproven();
        }
        if (!victim) break;
        drop_waiting(victim, u"no map check before the next joiner");
    }
    auto p = Tpl::add(1, -1);
    if (!p) {
        auto out = con_ptr->Createpacket(1, 0);
        out->wbyte(252);
        out->wbyte(2);
        out->wbyte(3);
        fail_line(r.name, *con_ptr, u"server is full");
        return 0;
    }
    p->name = player_getName(r.name);
    p->con = con_ptr;
    p->ip = con_ptr->ip;
    p->port = con_ptr->port;
    p->setspray(r.spray, 0);
    p->korbid = r.korbid;
    p->steamos = r.steamos;
    p->steamname = r.steamname;
    p->steamid = r.steamid;
    p->korbname = r.korbname;
    p->net_joinmode = r.joinmode;
    p->money = set_sv_startmoney[1];
    p->screenResX = r.screen_w;
    p->screenResY = r.screen_h;
    p->localization = r.language;
    p->localization_iso = r.language_iso;
    p->screen4by3 = r.screen4by3;
    p->microphoneSupport = r.microphone;
    p->screenWin = r.windowed;
    const int id = p->id;
    // The id's message counters belonged to whoever held it before.
    Tfloodguard::forget_player(static_cast<uint8_t>(id));
    ready[static_cast<size_t>(id) & 0xFF] = 0;
    join_end_waiting(waiting[static_cast<size_t>(id) & 0xFF]);
    waiting[static_cast<size_t>(id) & 0xFF] = Waiting{p, ms, r.spray, proven, true, con_ptr->ip};
    hook_run(HOOK_CONNECT_INITPLAYER, id);
    join_write_admit(*con_ptr->Createpacket(1, 0), id);
    auto now = Tpl::get(id);
    const String name = now ? now->name : p->name;
    net_join_showUserInfo(name, con_ptr->ip, con_ptr->port, r.korbid, r.steamid, r.steamname);
    return id;
}

int n252_join() {
    if (e_server != 1) return kNetWrongSide;
    if (!udp_con || !udp_p || udp_p->avail() < 1) return kNetMalformed;
    const int step = udp_p->rbyte();
    switch (step) {
        case 0:
        case 100: {
            if (guarded(60)) return kNetOk;
            auto out = udp_con->Createpacket(1, 0);
            out->wbyte(252);
            out->wbyte(static_cast<uint8_t>(step));
            out->wsstr(join_nonce(udp_con->ip, udp_con->port));
            if (set_debug > 0)
                con(u"recv join attempt... (" + ip_to_dotted(udp_con->ip) + u":" + str(int32_t(udp_con->port)) +
                    u")");
            return kNetOk;
        }
        case 1: return step_request();
        case 3: return step_mapcheck();
        case 5: return step_maploaded();
        case 10: return step_ready();
        case 50:
            if (udp_p->avail() < 1) return kNetOk;
            transfer_get_server(udp_p->rbyte());
            return kNetOk;
        case 51: return step_http_done();
        default: return kNetNoHandler;
    }
}

}  // namespace zk
