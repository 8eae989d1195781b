// Flash-bang blindness and the client's side of voice chat.
#include "client/gui/flash.h"

#include "console/settings.h"
#include "core/clock.h"
#include "core/frameclock.h"
#include "core/state.h"
#include "game/above.h"
#include "game/player.h"
#include "game/send.h"
#include "net/voice.h"

namespace zk {

// Stores the blindness on the player, then passes it on by role. A server sends id and value to
// the watchers, while a client reports to the server only when report is 1. An unknown id changes
// nothing and sends nothing.
void game_setflash(int id, int value, int report) {
    auto p = Tpl::get(id);
    if (!p) return;
    p->fx_flash = static_cast<float>(value);
    if (e_server == 1) {
        // Only those who watch without playing follow the blinded player's
        // view; a spectator counts as watching whatever his health says.
        for (const auto& r : Tpl::list) {
            if (r->health > 0 && r->team != 0) continue;
            send_to(
                *r,
                [&](Tudp_p& m) {
                    m.wbyte(60);
                    m.wbyte(static_cast<uint8_t>(id));
                    // The value travels as one byte, so it has to lie in 0..255 to arrive as it
                    // was stored.
                    m.wbyte(static_cast<uint8_t>(value));
                },
                0, 0);
        }
        return;
    }
    // The client's form of message 60 has no id byte, unlike the server's form above, so the two
    // directions have to be read differently.
    if (report == 1)
        send_server(
            [&](Tudp_p& m) {
                m.wbyte(60);
                m.wbyte(static_cast<uint8_t>(value));
            },
            0);
}

// At fpsfac 1 a flash of 1.0 fades in about 200 calls. The last step may leave e_flash slightly
// below zero.
void game_draw_flash() {
    if (e_flash > 0) e_flash -= 0.005f * fpsfac;
}

namespace {

int voicechat_mode() { return set_sv_voicechat[1]; }

void start_recording(int mode) {
    RecordingNow = 1;
    RecordingMode = mode;
    RecordingTick = 30;
}

}  // namespace

// The order matters: the talk keys are first cut down to what the voice mode allows, then the
// running recording ages, one finished stream is handed on, and only then do the keys start or
// prolong a recording.
void game_microphone() {
    if (!e_player) return;
    const int m = voicechat_mode();
    // Talking to everybody needs mode 1. In other nonzero modes the key becomes the team key, so
    // with mode 2 a press of in_down_voicesay continues as in_down_voicesayteam.
    if (in_down_voicesay && m != 1) {
        if (m == 0) in_down_voicesay = 0;
        else {
            in_down_voicesay = 0;
            in_down_voicesayteam = 1;
        }
    }
    // Players of teams 1 and 2 may use the team key in any nonzero mode, the rest only in modes 1
    // and 3. A spectator (team 0) loses it in mode 2.
    if (in_down_voicesayteam && !(m != 0 && (e_player->team == 1 || e_player->team == 2 || m == 1 || m == 3)))
        in_down_voicesayteam = 0;
    if (RecordingNow == 1) {
        if (m == 0) RecordingNow = 0;
        else {
            // A held key sets this back to 30 further down, so a recording runs on for about 30
            // frames at fpsfac 1 after the key is released.
            RecordingTick -= fpsfac;
            if ((RecordingMode == 1 || RecordingMode == 2) && RecordingTick < 0) RecordingNow = 0;
        }
    }
    if (m == 0) {
        TVoiceStream::List.clear();
        in_down_voicesay = in_down_voicesayteam = 0;
        return;
    }
    // At most one stream leaves per call. It is taken off the list first, so it is gone even if
    // game_voicemessage refuses it, and it goes out under the RecordingMode of this moment.
    if (!TVoiceStream::List.empty()) {
        auto stream = TVoiceStream::List.front();
        TVoiceStream::List.erase(TVoiceStream::List.begin());
        game_voicemessage(stream, 0, RecordingMode, e_player->id);
    }
    if (in_down_voicesay) {
        if (RecordingNow == 1 && (RecordingMode == 1 || RecordingMode == 2)) {
            if (RecordingMode == 1) RecordingTick = 30;
            RecordingMode = in_down_voicesayteam ? 2 : 1;
            return;
        }
        if (RecordingNow != 1 && hud_chat <= 0) start_recording(1);
    }
    if (in_down_voicesayteam) {
        if (RecordingNow == 1) {
            if (RecordingMode == 2) RecordingTick = 30;
            else if (RecordingMode == 1) RecordingMode = 2;
        } else if (hud_chat <= 0) {
            start_recording(2);
        }
    }
    in_down_voicesay = in_down_voicesayteam = 0;
}

// A client queues one packet for the server; a server queues one per connected listener. It
// returns 0 when voice chat is off, when the client's queue is still occupied or when a server
// gets a relayed stream, otherwise 1.
int game_voicemessage(const std::shared_ptr<const TVoiceStream>& stream, int relayed, int mode, int playerId) {
    if (voicechat_mode() == 0) return 0;
    if (e_server != 1) {
        auto p = Tpl::get(playerId);
        if (!p) return 1;
        if (!TVoiceChatSendPacket::list.empty()) return 0;
        auto con = Tudp_con::get(e_server_ip, static_cast<uint16_t>(e_server_port), 1);
        TVoiceChatSendPacket::Create(stream, 0, con, mode, playerId, p->health > 0 ? 1 : 0);
        return 1;
    }
    if (relayed != 0) return 0;
    const int own = player_self();
    // Without a local player the team is -1, which keeps mode 2 from matching an ordinary team.
    const int own_team = e_player ? e_player->team : -1;
    for (const auto& l : Tpl::list) {
        if (!l->con) continue;
        if (!(mode == 1 || (mode == 2 && l->team == own_team))) continue;
        // The mute table is indexed by listener first and speaker second, with both from 1. A
        // muted listener still gets a packet, but under kVoiceModeMuted instead of the real mode.
        const bool muted = own >= 1 && l->id >= 1 && l->id <= 32 && set_server_voicemute(l->id, own) != 0;
        TVoiceChatSendPacket::Create(stream, l->id, l->con, muted ? kVoiceModeMuted : mode, playerId,
                                     e_player && e_player->health > 0 ? 1 : 0);
    }
    return 1;
}

void game_voice_setmute(int id, int mute) {
    if (e_server == 1 || voicechat_mode() == 0) return;
    send_server(
        [&](Tudp_p& m) {
            m.wbyte(225);
            m.wbyte(static_cast<uint8_t>(id));
            m.wbyte(3);
            m.wbyte(static_cast<uint8_t>(mute));
        },
        1);
}

// The local mute flag is set in either case; the server is told only about muting everybody, and
// only by a client with voice chat on.
void game_voice_client_init() {
    if (set_voicechat_muteall == 0) {
        Tpl::setMuteAll(0);
        return;
    }
    Tpl::setMuteAll(1);
    if (e_server == 1 || voicechat_mode() == 0) return;
    send_server(
        [](Tudp_p& m) {
            m.wbyte(225);
            m.wbyte(1);
            m.wbyte(4);
        },
        1);
}

void InitPlayerVoice(int id, int value) {
    if (id < 1 || id > 32) return;
    for (int i = 1; i <= 32; ++i) set_server_voicemute(id, i) = value;
}

void IncVoiceChatStage() {}

}  // namespace zk
