// Leaving a game: the one way a player leaves, whatever the cause, and the
// process's own leave with its wait for the others.
#include <memory>
#include <vector>

#include "console/above.h"
#include "console/commands.h"
#include "console/con.h"
#include "console/parse.h"
#include "console/settings.h"
#include "core/clock.h"
#include "core/constants.h"
#include "core/events.h"
#include "core/frameclock.h"
#include "core/language.h"
#include "core/media.h"
#include "core/mods.h"
#include "core/state.h"
#include "game/above.h"
#include "game/game.h"
#include "game/player.h"
#include "game/send.h"
#include "net/above.h"
#include "net/net.h"
#include "net/server_start.h"
#include "net/serversound.h"
#include "net/transfer.h"
#include "net/udp/udp.h"

namespace zk {

namespace {

enum class Teardown {
    AtOnce,     // the server's word ended this client's game: said before the rest
    AfterWait,  // the end of the wait for the others to go: said last
};

// This client waits for a server that announced its shutdown to go.
bool shutdown_wait = false;

// The notices a client shows when a player leaves: the reason's language
// texts with the player's name ($1) and the reason text ($2). Reasons
// without a notice give none.
std::vector<String> leave_notices(int reason, const String& name, const String& text) {
    auto notice = [&](int id) { return lv(id, {name, text}); };
    switch (reason) {
        case 0: return {notice(649)};
        case 2: return {notice(651)};
        case 6: return {notice(654)};
        case 8: return {notice(655)};
        case 10: return {notice(656)};
        case 11: return {notice(657)};
        case 12: return {notice(658)};
        case 13: return {notice(659), name + u" " + l[660]};
        case 14: return {notice(661)};
        case 15: return {notice(662), notice(663)};
        case 16: return {notice(664)};
        case 17: return {notice(665)};
        case 18: return {notice(666)};
        case 19: return {notice(667)};
        default: return {};
    }
}

// The dialog that tells a client why its own game ended: a title and a
// message from the language table; the reason text, where one came, as the
// last line (a forward's address, which the dialog's first button joins).
void leave_dialog(int reason, const String& text) {
    int title = 0, message = 0;
    switch (reason) {
        case 1: title = 668; break;
        case 2: title = 670; break;
        case 4: title = 647; break;
        case 6: title = 674; break;
        case 10: title = 676; break;
        case 11: title = 678; break;
        case 12: title = 680; break;
        case 13: title = 682; break;
        case 14: title = 684; break;
        case 15: title = 686; break;
        case 16: title = 670, message = 688; break;
        case 17: title = 228, message = 689; break;
        case 18: title = 690; break;
        default: return;
    }
    // Otherwise the message is the text that follows the title's.
    if (message == 0) message = title + 1;
    std::vector<String> lines = la(message);
    if (!text.empty()) lines.push_back(text);
    if (reason == 17) gui_request(l[title], lines, l[692], l[27]);
    else gui_request(l[title], lines, l[30], u"");
}

// The match and the world go; the process returns to run state 0.
void teardown(Teardown when) {
    const String said = u"\u00A9255255255----- Disconnected -----";
    e_state_set = 0;
    shutdown_wait = false;
    TPosSound::cleanup();
    gui_close_windows();
    clear();
    e_leave = 0;
    gui_flushinput();
    if (when == Teardown::AtOnce) con(said);
    Tserversound::stopAll();
    // The client's own mod list comes back from its file: a server it joined
    // may have put its own list in place.
    TModLoader::ReloadMods(1);
    clear_mod_cache();
    lua_filetransfer_cacheclear();
    if (when == Teardown::AfterWait) con(said);
    // The next account step reports the new state to the online network.
    korb_user_update = 0;
    // Only a new join brings this client back into a game.
    e_client_game_ended = 1;
}

}  // namespace

String leave_reason_label(int reason, const String& text) {
    switch (reason) {
        case 0: return u"Client request";
        case 1: return lv(668);
        case 2: return lv(670);
        case 4: return lv(647);
        case 5: return lv(647) + u" (client confirmation)";
        case 6: return lv(674);
        case 7: return u"Error during join process";
        case 8: return u"Failed to load map";
        case 9: return u"Join process cancelled by client";
        case 10: return lv(676);
        case 11: return lv(678);
        case 12: return lv(680);
        case 13: return lv(682);
        case 14: return lv(684);
        case 15: return lv(686);
        case 16: return lv(670) + u" - '" + text + u"'";
        case 17: return lv(228) + u" -> '" + text + u"'";
        case 18: return lv(690);
        case 19: return u"Chat flood";
        default: return u"Unknown";
    }
}

void game_leave(int id, int reason, int local, const String& text) {
    auto pl = Tpl::get(id);
    if (!pl && reason != 4) return;
    if (e_server == 1 || local == 0) {
        // A bot never leaves on a ping time-out.
        if (reason == 1 && pl && pl->bot) return;
        // The notice is for a client's own display; the server shows none.
        if (e_server != 1 && pl)
            for (const String& notice : leave_notices(reason, pl->name, text))
                hud_notice(notice, constants::kHudNoticeRed, constants::kHudNoticeGreen, constants::kHudNoticeBlue,
                           set_hud_saytext_time);
        if (id != 0 && reason != 7 && reason != 8 && reason != 9) hook_run(HOOK_LEAVE, id, reason);
    }
    // Taken before the record goes: whether this process's own player leaves.
    const int self = player_self();
    if (e_server == 1) {
        if (pl) {
            if (pl->bomb == 1) game_drop(id, 55, 0, 0, 0, 0, 0, 0, 0, 1);
            if (pl->flag == 1) game_drop(id, pl->team == 1 ? 71 : 70, 0, 0, 0, 0, 0, 0, 0, 1);
            player_objects_remove(id);
        }
        // Every joined player hears of it, the leaving one included.
        send_joined([&](Tudp_p& p) {
            p.wbyte(253);
            p.wbyte(static_cast<uint8_t>(id));
            p.wbyte(static_cast<uint8_t>(reason));
            if (reason >= 16) p.wsstr(text);
        });
        if (pl && pl->con && pl->con->timeout < 27) {
            pl->con->timeout = 27;
            pl->con->kill = 27;
        }
        Ttrans::free(id);
        lua_filetransfer_free(id);
        Tpl::free(id);
        if (id != 0) hook_run(HOOK_DISCONNECT, id, reason);
        if (reason == 4) {
            Tserversound::stopAll();
            lua_filetransfer_freeall();
            lua_filetransfer_cacheclear();
            for (const auto& other : Tpl::list) {
                int oid = other->id;
                hook_run(HOOK_LEAVE, oid, 5);
                hook_run(HOOK_DISCONNECT, oid, 5);
            }
            lua_shutdown_hook();
        } else if (reason != 5 && game_roundend_mode_set == 0) {
            game_roundsystem_playercheck(0);
        }
        return;
    }
    // Client side.
    if (local == 1) {
        hud_menu_page(3, 1);
        if (auto c = Tudp_con::get(e_server_ip, static_cast<uint16_t>(e_server_port), 0)) {
            auto p = c->Createpacket(1, 0);
            p->wbyte(253);
            p->wbyte(static_cast<uint8_t>(reason));
        }
        return;
    }
    // The server's word: the player goes with what he had on this side.
    if (pl) {
        Ttrans::free(id);
        lua_filetransfer_free(id);
        Tpl::free(id);
        if (id != 0) hook_run(HOOK_DISCONNECT, id, reason);
    }
    if (reason == 4) {
        if (auto c = Tudp_con::get(e_server_ip, static_cast<uint16_t>(e_server_port), 0)) {
            auto p = c->Createpacket(1, 0);
            p->wbyte(253);
            p->wbyte(5);
        }
        e_leave = 1;
        e_leavetimer->reset(0);
        shutdown_wait = true;
        if (e_player) e_player->team = 0;
    }
    // This client's own player leaves: its game ends at once. A shutdown
    // notice names nobody (id 0), which is this client's own only while it
    // has no player yet (in the middle of its join); with a player it waits
    // for the server to go instead.
    if (id == self) {
        e_player.reset();
        if (e_state_set != 0) {
            e_state_set = 0;
            con(u"Disconnect Reason: " + leave_reason_label(reason, text) + u" (Code " + str(reason) + u")");
        }
        teardown(Teardown::AtOnce);
        leave_dialog(reason, text);
        game_leave_reconnect();
    }
}

void game_leave_deliver() {
    if (!udp) return;
    Fudp_update();
    auto waiting = [] {
        for (const auto& c : Tudp_con::list)
            for (const auto& p : c->out)
                if (p->done < 2 && (p->id & 1) == 0) return true;
        return false;
    };
    const int32_t start = platform_clock().millisecs();
    while (waiting() && platform_clock().millisecs() - start < constants::kLeaveNoticeWaitMs) {
        platform_clock().sleep_ms(5);
        Fudp_update();
    }
}

int n253_leave() {
    if (e_server == 1) {
        int pid = udp_con ? game_net_pid(udp_con->ip, udp_con->port) : 0;
        if (pid == 0) return kNetOk;
        if (udp_p->avail() < 1) return kNetMalformed;
        int reason = udp_p->rbyte();
        String text;
        if (reason >= 16 && udp_p->avail() > 0) text = udp_p->rsstr();
        if (reason == 4) return kNetBadSubtype;  // a client may not shut the server down
        // A client leaves on its own request, its confirmation or a cancelled
        // join; any other reason it claims (a kick, a ban) reads as its request.
        if (reason != 0 && reason != 5 && reason != 9) reason = 0;
        if (set_sv_floodprot == 1 && !leave_floodguard(pid)) return kNetOk;
        game_leave(pid, reason, 1, text);
        return kNetOk;
    }
    if (!udp_con || udp_con->ip != e_server_ip || udp_con->port != e_server_port) return kNetOk;
    if (udp_p->avail() < 2) return kNetMalformed;
    int id = udp_p->rbyte();
    int reason = udp_p->rbyte();
    String text;
    if (reason >= 16 && udp_p->avail() > 0) text = udp_p->rsstr();
    game_leave(id, reason, 0, text);
    return kNetOk;
}

void game_leave_check() {
    bool timed_out = false;
    int32_t waited = e_leavetimer->elapsed();
    if (waited < 5001) {
        if (e_server != 1 || korb_server_mode != 0) return;
    } else {
        if (e_server != 1 || korb_server_mode != 0) {
            // A client that waited for its server's shutdown says so.
            const bool server_went = e_server != 1 && shutdown_wait;
            // Its dialog shows nowhere in this build: the reason goes to the
            // console, as for a game the server ended at once.
            if (server_went) con(u"Disconnect Reason: " + leave_reason_label(4, String()) + u" (Code 4)");
            teardown(Teardown::AfterWait);
            if (server_went) leave_dialog(4, String());
            game_leave_reconnect();
            return;
        }
        timed_out = true;
    }
    size_t players = Tpl::list.size(), without_connection = 0;
    for (const auto& p : Tpl::list)
        if (!p->con) ++without_connection;
    if (without_connection == players || timed_out) {
        e_server = 0;
        teardown(Teardown::AfterWait);
        game_leave_reconnect();
    }
}

void game_leave_reconnect() {
    if (!e_server_connect_address.empty()) parse(u"connect " + e_server_connect_address + u" " + e_server_connect_pw);
}

}  // namespace zk
