// The login of this process's own account at the master, its replies, and
// the update notice.
#include "console/con.h"
#include "console/settings.h"
#include "core/constants.h"
#include "core/frameclock.h"
#include "core/helpers.h"
#include "core/language.h"
#include "core/state.h"
#include "net/above.h"
#include "net/crypt.h"
#include "net/korb.h"
#include "net/net.h"
#include "net/server_start.h"

namespace zk {

namespace {

// Keeps this process's account logged in at the master and handles the replies. korb_user runs two
// countdowns on sec_over frames: korb_user_newsupdate for news requests and korb_user_update for
// account messages. When the second runs out, account_message picks the packet by korb_user_mode:
// a login, a ping or a playing notice. It sets a short retry delay, and the reply handlers
// lengthen that to 60, so an unanswered message is repeated soon. The handlers also move
// korb_user_mode and korb_uid, which decide what is sent next.
constexpr char16_t kUserInfo[] = u"\u00A9000125000K.O.R.B.: ";
constexpr char16_t kUserBad[] = u"\u00A9255000000K.O.R.B.: ";

void account_message() {
    // The delay for the exits below that set none: with empty credentials or no packet to be had,
    // the next try comes ten sec_over frames later.
    korb_user_update = 10;
    if (set_korbu.empty() || set_korbp.empty()) return;
    if (!udp) {
        korb_user_update = 3;
        return;
    }
    switch (korb_user_mode) {
        // A refused login sends nothing and only rearms the countdown. Leaving this mode takes
        // korb_forcelogin or another change of korb_user_mode.
        case 2: korb_user_update = 60; return;
        case 1: {
            auto p = korb_packet();
            if (!p) return;
            if (e_state_set == 2) {
                p->wbyte(16);
                p->wint(korb_uid);
                p->wbyte(1);
                if (e_server == 1) {
                    // A server puts 1 in the address field and adds its local port; a client names
                    // the server it plays on.
                    p->wint(1);
                    p->wshort(static_cast<uint16_t>(udp->LocalPort()));
                } else {
                    korb_waddr(*p, e_server_ip);
                    p->wshort(static_cast<uint16_t>(e_server_port));
                }
            } else {
                p->wbyte(10);
                p->wint(ms);
            }
            korb_user_update = 5;
            return;
        }
        case 0: {
            auto p = korb_packet();
            if (!p) return;
            p->wbyte(11);
            p->wsstr(korb_crypt(set_korbu, set_korb_namekey, 0));
            p->wsstr(korb_crypt(set_korbp, set_korb_pwkey, 0));
            // Kept because the settings may change before the reply: korb_read_login takes
            // korb_uname from this copy.
            korb_login_uname = set_korbu;
            korb_login_upw = set_korbp;
            korb_user_update = 3;
            return;
        }
        default: return;
    }
}

}  // namespace

void korb_user() {
    if (sec_over == 0) return;
    if (e_state_set != 0) {
        // Held at 5 while e_state_set is not 0, so after the return to 0 five frames count down
        // and the sixth may ask for news.
        korb_user_newsupdate = 5;
    } else if (korb_user_newsupdate > 0) {
        --korb_user_newsupdate;
    } else if (korb_user_mode == 1 && korb_uid != 0) {
        if (auto p = korb_packet()) {
            p->wbyte(17);
            p->wbyte(100);
            p->wint(korb_uid);
        }
        korb_user_newsupdate = 20;
    } else {
        korb_newmessages = 0;
    }
    // Both 0 and 1 fire on this frame. After a reply sets 60, the next message leaves on the 60th
    // sec_over frame; larger values are cut to 60.
    int before = korb_user_update;
    korb_user_update = before - 1;
    if (before <= 1) account_message();
    else if (korb_user_update > 60) korb_user_update = 60;
}

// Forces two passes without waiting for a sec_over frame, so the account message is sent twice and
// one lost packet does no harm. The caller's sec_over is put back afterwards.
void game_join_refresh_korb_login() {
    int saved = sec_over;
    for (int i = 0; i < 2; ++i) {
        sec_over = 1;
        korb_user_update = 0;
        korb_user();
    }
    sec_over = saved;
}

// Only asks the master: the local login stays until korb_read_logout gets a confirming 1.
void korb_logout() {
    if (!udp || korb_user_mode != 1 || korb_uid == 0) return;
    auto p = korb_packet();
    if (!p) return;
    p->wbyte(12);
    p->wint(korb_uid);
    korb_con->sendnow(p);
}

void korb_forcelogin() {
    korb_forcerelogin_cooldown = 250;
    korb_user_mode = 0;
    korb_user_update = 0;
}

void korb_login_reset() {
    korb_uid = 0;
    korb_user_mode = 0;
    korb_user_update = 1;
    korb_uname.clear();
}

void korb_requestusernews() {
    if (korb_user_mode != 1 || korb_uid == 0) {
        korb_newmessages = 0;
        return;
    }
    if (korb_user_newsupdate > 0) return;
    if (auto p = korb_packet()) {
        p->wbyte(17);
        p->wbyte(100);
        p->wint(korb_uid);
    }
}

int korb_read_ping() {
    int32_t echo = udp_p->rint();
    korb_user_update = 60;
    // Unsigned subtraction keeps the difference right when the millisecond counter wraps: echo
    // 2147483640 and ms -2147483640 give 16.
    int32_t diff = static_cast<int32_t>(static_cast<uint32_t>(ms) - static_cast<uint32_t>(echo));
    if (diff >= 0) con(String(kUserInfo) + u"Ping/State 'playing' (" + str(diff) + u" ms)");
    return kNetOk;
}

int korb_read_login() {
    int32_t id = udp_p->rint();
    if (id < 1) {
        // Repeated refusals stay silent, since the first one has already set mode 2.
        if (korb_user_mode != 2) {
            if (id == 0)
                con(String(kUserBad) + u"Failed to login as '" + set_korbu + u"' (please check username and password!)");
            else if (id == -1)
                con(String(kUserBad) + u"Failed to login as '" + set_korbu + u"' (account is banned or inactive)");
        }
        korb_user_mode = 2;
        korb_user_update = 60;
        return kNetOk;
    }
    if (korb_user_mode == 0)
        con(u"\u00A9000255000K.O.R.B.: Logged in as '" + set_korbu + u"' (ID " + str(id) + u")");
    korb_uname = korb_login_uname;
    korb_forcerelogin_cooldown = 250;
    korb_uid = id;
    korb_user_mode = 1;
    korb_user_update = 60;
    return kNetOk;
}

int korb_read_logout() {
    if (udp_p->rbyte() == 1) {
        korb_uname.clear();
        korb_uid = 0;
        korb_user_mode = 0;
        // With credentials still set, mode 0 makes account_message log in again when this
        // countdown ends.
        korb_user_update = 10;
    }
    return kNetOk;
}

int korb_read_state() {
    korb_user_update = 60;
    int flag = udp_p->rbyte();
    if (flag != 0) {
        // Four address bytes and two port bytes, read only to move past them.
        if (udp_p->avail() > 5) {
            udp_p->rint();
            udp_p->rshort();
        }
        con(String(kUserInfo) + u"Ping/State 'playing'");
    } else {
        con(String(kUserInfo) + u"Ping/State 'not playing'");
    }
    korb_forcerelogin_cooldown = 300;
    return kNetOk;
}

void korb_readnews() {
    Tudp_p& p = *udp_p;
    p.rint();
    int kind = p.rbyte();
    int n = p.rbyte();
    if (kind == 100) {
        korb_newmessages = n;
        return;
    }
    friends_news_begin(kind);
    // The count comes from the packet, so the loop also stops when fewer than the five bytes of id
    // and online flag remain. Entries vary in length: one that is online and playing takes 4+1+1+6
    // = 12 bytes, plus a name for kind 1. A field read wrongly would shift all later entries.
    for (int i = 0; i < n && p.avail() >= 5; ++i) {
        int32_t id = p.rint();
        int online = p.rbyte();
        int playing = 0;
        int32_t ip = 0;
        int port = 0;
        if (online == 1 && p.avail() >= 1) {
            playing = p.rbyte();
            if (playing != 0 && p.avail() >= 6) {
                ip = korb_raddr(p);
                port = p.rshort();
            }
        }
        String name;
        if (kind == 1 && p.avail() >= 1) name = replace_controls(p.rsstr());
        friend_state(name, id, online, playing, ip, port);
    }
}

void korb_showupdatescreen() {
    update_window_show({lv(808), String(), u"\u00A9150100100" + lv(809) + u": " + String(constants::kVersion),
                        u"\u00A9100150100" + lv(810) + u": " + korb_needupdateto, String(), lv(811), lv(812)});
}

}  // namespace zk
