// Chat and radio: every text players and the server send each other goes
// through `game_message`, which runs the hooks, applies the flood rules,
// lets the bots hear it, prints chat for the operator and relays it to the
// players the rules allow.

#include "console/con.h"
#include "console/settings.h"
#include "core/events.h"
#include "core/frameclock.h"
#include "core/language.h"
#include "core/media.h"
#include "core/state.h"
#include "core/utf8.h"
#include "game/above.h"
#include "game/game.h"
#include "game/round.h"
#include "game/send.h"
#include "game/session.h"

namespace zk {

namespace {

bool mode_respawns() {
    const int m = gmode_current();
    return gmode_respawn.valid(m) && gmode_respawn[m] == 1;
}

bool mode_teams() {
    const int m = gmode_current();
    return gmode_teams.valid(m) && gmode_teams[m] == 1;
}

int side(const Tpl& p) { return p.team >= 2 ? 2 : p.team; }
bool alive(const Tpl& p) { return p.team > 0 && p.health > 0; }

// The operator's copy of a player's chat: no control characters, so a
// peer's text cannot make lines of its own on the console, in the log or
// for remote-control listeners.
String console_safe(const String& text) {
    String out = text;
    for (auto& c : out)
        if (c < 32) c = u' ';
    return out;
}

void relay(int from, int kind, const String& text, int to) {
    auto write = [&](Tudp_p& m) {
        m.wbyte(240);
        m.wbyte(static_cast<uint8_t>(from));
        m.wbyte(static_cast<uint8_t>(kind));
        m.wshort(static_cast<uint16_t>(text.size()));
        for (char16_t c : text) m.wshort(c);
    };
    if (to > 0) {
        send_to(to, write, 1, 1);
        return;
    }
    for (const auto& p : Tpl::list)
        if (joined(*p) && game_message_submit(from, p->id, kind, text) == 1) send_to(*p, write, 1, 1);
}

void rank_command(int from) {
    auto p = Tpl::get(from);
    if (!p) return;
    if (p->net_msgactiontimer > 0) {
        p->net_msgactiontimer += 2;
        if (p->net_msgactiontimer >= 8) game_leave(from, 2, 1, String());
        return;
    }
    p->net_msgactiontimer += 5;
    if (set_stats != 1) {
        game_message(0, 1, l[638], 1, 0);
        return;
    }
    if (set_stats_rank <= 0) return;
    int mode = -1;
    int64_t account = 0;
    if (p->korbid > 0) {
        mode = 0;
        account = p->korbid;
    } else if (p->steamid > 0) {
        mode = 1;
        account = p->steamid;
    }
    const int rank = mode >= 0 ? stats_getrankuser(mode, account) : -1;
    String answer;
    if (rank == -1) answer = lv(634, {p->name});
    else if (rank == 0) answer = lv(635, {p->name});
    else if (set_stats_rank == 1) answer = lv(636, {p->name, str(rank), str(stats_usercount())});
    else
        answer = u"r\u00A6" + p->name + u" " + (mode == 0 ? u"(KORB)" : u"(Steam)") + u"\u00A6" +
                 lv(637, {str(rank), str(stats_usercount())}) + u"\u00A6" + stats_getdetails(from);
    game_message(0, 1, answer, 1, 0);
}

// The server's word on a client: a remote command's output line, a round
// end's announcement, or the sounds, console lines and information page the
// network side acts on. Its chat
// texts and hints are the HUD's to show.
void server_message(int kind, const String& text) {
    // The server's own radio kind carries a remote command's output.
    if (kind == 3) rcon_remote_line(text);
    else if (kind == 20) game_roundend_competitive(to_int(text));
    else if (kind == 10 || kind == 11 || kind == 31 || kind == 50 || kind == 51) client_server_message(kind, text);
}

// A client sends its own messages, at most one a second after the last one
// of his that was shown (server actions always) and chat 51 ms apart at the
// least; of the received ones it shows one a second per player. Showing
// itself is the HUD's.
void client_message(int from, int kind, const String& text, int relay_it, int to) {
    const bool chat = kind == 1 || kind == 2;
    if (relay_it == 1 && from != 0 && from == player_self()) {
        if (kind != 4 && e_player->net_lastmsg && e_player->net_lastmsg->elapsed() < 1000) return;
        if (chat && game_chatsent && game_chatsent->elapsed() < 51) return;
        auto c = Tudp_con::get(e_server_ip, static_cast<uint16_t>(e_server_port), 1);
        if (!c) return;
        auto m = c->Createpacket(1, 1);
        m->wbyte(240);
        m->wbyte(static_cast<uint8_t>(kind));
        m->wshort(static_cast<uint16_t>(text.size()));
        for (char16_t ch : text) m->wshort(ch);
        if (!chat) return;
        if (game_chatsent) game_chatsent->reset(0);
        else game_chatsent = Ttimer::set(0);
        return;
    }
    if (from < 1) {
        server_message(kind, text);
        return;
    }
    if (!chat && kind != 3) return;
    auto sender = Tpl::get(from);
    if (!sender || !sender->net_lastmsg) return;
    const bool reaches = to == player_self() || (to == 0 && game_message_submit(from, player_self(), kind, text) == 1);
    if (reaches && sender->net_lastmsg->elapsed() > 1000) sender->net_lastmsg->reset(0);
}

}  // namespace

int game_message_submit(int from, int to, int kind, const String& text) {
    if (from == 0) return 1;
    auto f = Tpl::get(from);
    auto r = Tpl::get(to);
    if (!f || !r) return 0;
    switch (kind) {
        case 1:
            if (f->team == 0) return r->team == 0 || r->health <= 0 ? 1 : 0;
            if (f->health > 0) return 1;
            return r->team == 0 || r->health <= 0 || mode_respawns() ? 1 : 0;
        case 2:
            if (f->team == 0) return r->team == 0 ? 1 : 0;
            if (side(*r) != side(*f)) return 0;
            if (mode_respawns() || f->health > 0) return 1;
            return r->health <= 0 ? 1 : 0;
        case 3: {
            const int radio = to_int(text);
            if (mode_teams()) {
                if (radio == 27) return 1;
                return alive(*f) && side(*r) == side(*f) ? 1 : 0;
            }
            return radio == 12 && from == to ? 1 : 0;
        }
        case 4: return 1;
        default: return 0;
    }
}

void game_message_flagremove(int which) {
    for (const auto& p : Tpl::list)
        if (p->flag == 1 && ((which == 1 && p->team == 1) || (which == 2 && p->team >= 2))) p->flag = 0;
}

void game_message(int from, int kind, const String& text_in, int relay_it, int to) {
    String text = text_in.size() > 255 ? text_in.substr(0, 255) : text_in;
    if (e_server != 1) {
        client_message(from, kind, text, relay_it, to);
        return;
    }
    if (from == 0 && kind == 1 && contains(text, u"@") && ends_with(text, u"@C")) {
        text.resize(text.size() - 2);
        kind = 2;
    }
    if (from == 0 && kind == 20) hook_run(HOOK_ENDROUND, to_int(text), 0);
    if (from > 0 && Tpl::get(from)) {
        if (kind == 1 || kind == 2) {
            const bool team = kind == 2;
            if (hook_int(team ? HOOK_SAYTEAM : HOOK_SAY, from, text) == 1) return;
            if (hook_int(team ? HOOK_SAYTEAMUTF8 : HOOK_SAYUTF8, from, NativeToUTF8::StrToHexUTF8(text)) == 1) return;
            auto p = Tpl::get(from);
            if (!p) return;
            if (++p->chatpersecond > 3) {
                game_leave(from, 19, 1, String());
                return;
            }
            bot_call_hear_chat(from, text, team ? 1 : 0);
            p = Tpl::get(from);
            if (!p) return;
            String line = p->name;
            if (team) line += u" " + l[574];
            if (!alive(*p)) line += u" " + l[573];
            con(line + u": " + console_safe(text));
        } else if (kind == 3) {
            if (hook_int(HOOK_RADIO, from, to_int(text)) == 1) return;
            bot_call_hear_radio(from, to_int(text));
        } else if (kind == 4) {
            hook_run(HOOK_SERVERACTION, from, to_int(text));
        }
    } else if (from == 0) {
        if ((kind == 1 || kind == 2) && to == 0) con(text);
        if (kind == 20) game_roundend_competitive(to_int(text));
    }
    if (relay_it == 1) {
        const bool player_chat = from > 0 && (kind == 1 || kind == 2);
        if (!(from > 0 && kind == 4) && !(player_chat && starts_with(text, u"/"))) relay(from, kind, text, to);
    }
    if (from > 0 && kind == 1 && lower(text) == u"rank") rank_command(from);
}

void game_soundpos(int x, int y, const String& sound, int to) {
    const int cut = find(sound, u";");
    const String path = cut >= 0 ? mid(sound, 0, cut) : sound;
    if (e_server != 1) {
        // A client plays it at full volume whatever volume was named; the
        // record refuses a path that would leave the sound folder.
        if (to == 0 || (e_player && to == e_player->id)) TPosSound::Create(path, x, y, 1.0f, 0);
        return;
    }
    auto write = [&](Tudp_p& m) {
        m.wbyte(65);
        m.wshort(static_cast<uint16_t>(x + 32768));
        m.wshort(static_cast<uint16_t>(y + 32768));
        m.wsstr(path);
    };
    if (to == 0) send_joined(write);
    else send_to(to, write);
}

}  // namespace zk
