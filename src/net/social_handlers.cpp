// The social and administrative messages: sprays (28), player attributes
// (42), votes (43), client screen settings (232), server settings (237),
// names (238), the map-change handshake (239), chat (240) and the server's
// console lines (243). On the server each goes through the common contract
// and hands the request to the game rules; a client applies its server's
// word.
#include "console/settings.h"
#include "console/vote.h"
#include "core/state.h"
#include "game/game.h"
#include "game/player.h"
#include "net/above.h"
#include "net/handler_contract.h"
#include "net/handlers.h"
#include "net/net.h"
#include "net/rcon.h"
#include "net/transfer.h"
#include "net/udp/udp.h"

namespace zk {

namespace {

// A placed spray's body after the sub-type: x, y and colour; a shorter one
// places nothing and is no fault.
constexpr const char* kSprayFields = "wwb";

void vote(int voter, int kind, int target) {
    if (kind == TVote::MODE_KICK) TVote::votekick(voter, target, 0);
    else TVote::votemap(voter, target, 0);
}

bool known_vote(int kind) { return kind == TVote::MODE_KICK || kind == TVote::MODE_MAP; }

// Setting ids whose value travels as a short text; the others up to the
// physics switch (25) carry an int32.
bool text_setting(int id) { return id == 1 || id == 11 || id == 12; }
constexpr int kLastSetting = 25;

}  // namespace

int n028_spray() {
    static constexpr MsgRule rule{28, MsgDir::Both, "b", "bb"};
    return net_message(
        rule,
        [](int pid, const MsgFields& f) -> int {
            int result = kNetOk;
            MsgFields at;
            switch (f[0]) {
                case 0:
                    if (msg_read(kSprayFields, at) != kNetOk) return kNetOk;
                    if (!flood_pass(pid, 28, 0, result)) return result;
                    game_spray(pid, at[0], at[1], at[2], 0);
                    return kNetOk;
                case 2:
                    if (!flood_pass(pid, 28, 2, result)) {
                        // A refused chunk is passed over whole, so that the
                        // datagram reads on after it.
                        (void)udp_p->rbank();
                        return result;
                    }
                    Ttrans_spray::receive(pid);
                    return kNetOk;
                default: return kNetBadSubtype;
            }
        },
        [](const MsgFields& f) -> int {
            MsgFields at;
            switch (f[1]) {
                case 0:
                    if (msg_read(kSprayFields, at) == kNetOk) game_spray(f[0], at[0], at[1], at[2], 0);
                    return kNetOk;
                case 1:
                    // The server asks for this client's own spray.
                    if (e_player) Ttrans_spray::clientsend();
                    return kNetOk;
                case 2: Ttrans_spray::receive(f[0]); return kNetOk;
                default: return kNetBadSubtype;
            }
        });
}

int n042_playerdata() {
    // The value's second byte may be missing (read as 0).
    static constexpr MsgRule rule{42, MsgDir::FromServer, "", "pbw", -1, 3};
    return net_message(rule, nullptr, [](const MsgFields& f) { game_playerdata(f[0], f[1], f[2]); });
}

int n043_vote() {
    static constexpr MsgRule rule{43, MsgDir::Both, "bw", "pbw"};
    return net_message(
        rule,
        [](int pid, const MsgFields& f) -> int {
            int result = kNetOk;
            if (!flood_pass(pid, 43, -1, result)) return result;
            if (!known_vote(f[0])) return kNetBadSubtype;
            vote(pid, f[0], f[1]);
            return kNetOk;
        },
        [](const MsgFields& f) -> int {
            if (!known_vote(f[1])) return kNetBadSubtype;
            vote(f[0], f[1], f[2]);
            return kNetOk;
        });
}

int n232_clientsettings() {
    static constexpr MsgRule rule{232, MsgDir::FromClient, "b"};
    return net_message(
        rule,
        [](int pid, const MsgFields& f) -> int {
            int result = kNetOk;
            if (!flood_pass(pid, 232, -1, result)) return result;
            auto p = Tpl::get(pid);
            if (!p) return kNetOk;
            String first, second;
            switch (f[0]) {
                case 1:
                    p->screenResX = udp_p->rshort();
                    p->screenResY = udp_p->rshort();
                    first = str(p->screenResX);
                    second = str(p->screenResY);
                    break;
                case 2:
                    p->screen4by3 = udp_p->rbyte();
                    first = str(p->screen4by3);
                    break;
                case 3:
                    p->screenWin = udp_p->rbyte();
                    first = str(p->screenWin);
                    break;
                default: return kNetMalformed;
            }
            lua_clientsetting(pid, f[0], first, second);
            return kNetOk;
        },
        nullptr);
}

int n237_changesettings() {
    static constexpr MsgRule rule{237, MsgDir::FromServer, "", "b", -1, 2};
    return net_message(rule, nullptr, [](const MsgFields& f) -> int {
        const int id = f[0];
        if (id < 1 || id > kLastSetting) return kNetBadSubtype;
        if (text_setting(id)) game_serversettings(id, 0, udp_p->rsstr());
        else game_serversettings(id, udp_p->rint(), String());
        return kNetOk;
    });
}

int n238_changename() {
    static constexpr MsgRule rule{238, MsgDir::Both, "t", "pbt"};
    return net_message(
        rule, [](int pid, const MsgFields& f) { game_changename(pid, f.text[0], 1, 0, 0); },
        [](const MsgFields& f) { game_changename(f[0], f.text[0], 0, 0, f[1]); });
}

int n239_changemap() {
    static constexpr MsgRule rule{239, MsgDir::Both, "b", "b"};
    return net_message(
        rule,
        [](int pid, const MsgFields& f) -> int {
            // Only the server orders a change.
            if (f[0] == 1) return kNetBadSubtype;
            int result = kNetOk;
            if (!flood_pass(pid, 239, -1, result)) return result;
            game_changemap(pid, f[0], String());
            return kNetOk;
        },
        [](const MsgFields& f) -> int {
            game_changemap(0, f[0], String());
            return kNetOk;
        });
}

int n240_msg() {
    if (e_server != 1) {
        // Also shown from the server the remote-control window talks to.
        const bool from_rc = udp_con && udp_con->ip == men_w_rc_svip && udp_con->port == men_w_rc_svport;
        if (!net_from_joined_server() && !from_rc) return kNetBadSender;
        MsgFields f;
        if (msg_read("bbW", f) != kNetOk) return kNetMalformed;
        game_message(f[0], f[1], f.text[0], 0, 0);
        return kNetOk;
    }
    static constexpr MsgRule rule{240, MsgDir::Both, "bW"};
    return net_message(rule, [](int pid, const MsgFields& f) { game_message(pid, f[0], f.text[0], 1, 0); }, nullptr);
}

int n243_conmsg() {
    static constexpr MsgRule rule{243, MsgDir::FromServer, "", "l"};
    return net_message(rule, nullptr, [](const MsgFields& f) {
        if (set_debug != 0) con_txt_add(u"\u00A9255000255NETCON: " + f.text[0]);
    });
}

}  // namespace zk
