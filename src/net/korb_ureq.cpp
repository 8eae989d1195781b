// Account checks of joiners and the cache of account names.
#include "console/con.h"
#include "console/settings.h"
#include "core/commandline.h"
#include "core/constants.h"
#include "core/helpers.h"
#include "core/netaddr.h"
#include "core/state.h"
#include "game/player.h"
#include "game/stats.h"
#include "net/above.h"
#include "net/join.h"
#include "net/korb.h"
#include "net/net.h"

namespace zk {

namespace {

constexpr char16_t kUreqInfo[] = u"\u00A9000125000K.O.R.B.: ";

bool held() { return set_sv_korbonly[1] == 1 || set_sv_checkkorblogin == 1; }

void answer(const std::shared_ptr<Tudp_con>& link, int code) {
    auto p = link->Createpacket(1, 0);
    p->wbyte(252);
    p->wbyte(2);
    p->wbyte(static_cast<uint8_t>(code));
}

// A held joiner passes the full and per-address tests and becomes a player;
// `with_account` false admits him without the account he claimed.
void admit(const Tkorb_ureq& r, const std::shared_ptr<Tudp_con>& link, bool with_account) {
    if (with_account) join_reservation_kick(r.userid);
    String shown = replace_controls(r.name);
    String where = ip_to_dotted(link->ip) + u":" + str(int32_t(link->port));
    if (join_settled_count() >= set_sv_maxplayers[1]) {
        con(u"\u00A9255255000JOIN FAILURE: " + shown + u" (" + where + u") can't join (server is full)");
        answer(link, 3);
        return;
    }
    if (set_sv_maxclientsip > 0) {
        int same = 0;
        for (const auto& pl : Tpl::list)
            if (pl->ip == link->ip || (pl->con && pl->con->ip == link->ip)) ++same;
        if (same >= set_sv_maxclientsip) {
            con(u"\u00A9255150000JOIN FAILURE: " + shown + u" (" + where +
                u") can't join (too many clients with this ip)");
            answer(link, 23);
            return;
        }
    }
    JoinRequest q;
    q.name = r.name;
    q.spray = r.spray;
    q.korbid = with_account ? r.userid : 0;
    q.korbname = with_account ? r.korbname : String();
    q.steamos = r.steamos;
    q.steamname = r.steamname;
    q.steamid = r.steamid;
    q.joinmode = r.joinmode;
    q.screen_w = r.screenResX;
    q.screen_h = r.screenResY;
    q.language = r.loc;
    q.language_iso = r.loc_iso;
    q.screen4by3 = r.screen4by3;
    q.microphone = r.microphoneSupport;
    q.windowed = r.screenWin;
    join_create_player(q, link);
}

// A held joiner whose account was not confirmed in time or not at all. Under
// `sv_korbonly` he is refused; otherwise he may play like any joiner without
// an account, so he is admitted without the claimed one rather than left
// unanswered until his connection times out with no reason given.
void unconfirmed(const Tkorb_ureq& r, const std::shared_ptr<Tudp_con>& link, int refusal) {
    if (set_sv_korbonly[1] == 1) answer(link, refusal);
    else admit(r, link, false);
}

void timed_out(const Tkorb_ureq& r, const std::shared_ptr<Tudp_con>& link) {
    zk::con(u"\u00A9255000000K.O.R.B.: Can't validate player '" + replace_controls(r.name) + u"' (timeout)");
    if (link && held()) unconfirmed(r, link, 7);
}

}  // namespace

std::shared_ptr<Tudp_con> Tkorb_ureq::live_con() const {
    if (!con) return nullptr;
    for (const auto& c : Tudp_con::list)
        if (c == con) return con;
    return nullptr;
}

int Tkorb_ureq::add(int32_t ip, int32_t port, int32_t userid, const String& name, const String& spray,
                    int32_t joinmode, int32_t screenResX, int32_t screenResY, int64_t steamid,
                    const String& steamname, int32_t steamos, const String& korbname, const String& loc,
                    const String& loc_iso, int32_t screen4by3, int32_t microphoneSupport, int32_t screenWin,
                    const std::shared_ptr<Tudp_con>& con) {
    const Tkorb_ureq values{ip,         port,      userid,  name,    spray,     joinmode, screenResX,
                            screenResY, loc,       loc_iso, steamid, steamname, steamos,  korbname,
                            screen4by3, screenWin, microphoneSupport, con, 0};
    if (korb_ip == 0) {
        // No master is known, so no check can ever run: a joiner the
        // handshake would hold is answered at once as on a time-out, never
        // admitted with an account nobody confirmed.
        if (auto link = values.live_con(); link && held()) timed_out(values, link);
        return 0;
    }
    std::shared_ptr<Tkorb_ureq> r;
    for (const auto& q : list)
        if (q->ip == ip && q->port == port) {
            r = q;
            break;
        }
    if (r) {
        *r = values;
    } else {
        list.add_first(std::make_shared<Tkorb_ureq>(values));
    }
    return 1;
}

void Tkorb_ureq::update() {
    if (!udp) return;
    for (const auto& r : list) {
        auto link = r->live_con();
        if (link) link->timeout = 0;
        ++r->attempts;
        if (r->attempts < 15) {
            if (auto p = korb_packet()) {
                p->wbyte(13);
                korb_waddr(*p, r->ip);
                p->wint(r->userid);
            }
            continue;
        }
        list.remove(r);
        timed_out(*r, link);
    }
}

void korb_readclientcheck() {
    int32_t ip = korb_raddr(*udp_p);
    int32_t id = udp_p->rint();
    if (id == 0) con(String(kUreqInfo) + ip_to_dotted(ip) + u" is NOT LOGGED IN!");
    else con(String(kUreqInfo) + ip_to_dotted(ip) + u" is using K.O.R.B. ID #" + str(id));
    if (e_server == 1) Tkorb_ureq::getanswer(ip, id);
}

void Tkorb_ureq::getanswer(int32_t ip, int32_t id) {
    std::shared_ptr<Tkorb_ureq> r;
    for (const auto& q : list)
        if (q->ip == ip) {
            r = q;
            break;
        }
    if (!r) return;
    list.remove(r);
    auto link = r->live_con();
    if (id == 0 || id != r->userid) {
        if (!link) return;
        if (held()) {
            unconfirmed(*r, link, 2);
            return;
        }
        int pid = game_net_pid(r->ip, r->port);
        if (auto pl = Tpl::get(pid)) {
            zk::con(u"\u00A9255000000K.O.R.B.: " + replace_controls(pl->name) + u" is NOT using K.O.R.B. ID #" +
                    str(pl->korbid) + u"!");
            pl->korbid = 0;
            pl->korbname.clear();
            // The account's statistics were his only through the claim:
            // what he does from now on must not count for that account.
            if (pl->userstats && pl->userstats->userType == user_korb) pl->userstats.reset();
        }
        return;
    }
    if (!link) return;
    if (held()) {
        admit(*r, link, true);
        return;
    }
    if (auto pl = Tpl::get(game_net_pid(r->ip, r->port)))
        zk::con(String(kUreqInfo) + replace_controls(pl->name) + u" is using K.O.R.B. ID #" + str(pl->korbid));
}

String Tkorb_clientname::getname(int32_t id) {
    for (const auto& c : list)
        if (c->id == id) return c->name;
    return String();
}

void Tkorb_clientname::add(int32_t id, const String& raw, int quiet) {
    String name = replace_controls(raw);
    if (quiet == 0) {
        if (name.empty()) {
            con(String(kUreqInfo) + u"User #" + str(id) + u" does not exist!");
            return;
        }
        con(String(kUreqInfo) + u"User #" + str(id) + u" has the name '" + name + u"'");
    }
    friend_name(name, id);
    for (const auto& c : list)
        if (c->id == id) {
            c->name = name;
            return;
        }
    // The newest names stand first; the oldest goes when the cache is full.
    if (list.size() >= constants::kKorbNamesMax) {
        std::shared_ptr<Tkorb_clientname> last;
        for (const auto& c : list) last = c;
        list.remove(last);
    }
    auto c = std::make_shared<Tkorb_clientname>();
    c->id = id;
    c->name = name;
    list.add_first(c);
}

void Tkorb_clientname::readnames() {
    int n = udp_p->rbyte();
    for (int i = 0; i < n && udp_p->avail() > 4; ++i) {
        int32_t id = udp_p->rint();
        String name = udp_p->rsstr();
        add(id, name, 1);
    }
}

}  // namespace zk
