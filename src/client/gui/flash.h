// Flash-bang blindness as it crosses between client and server, and the
// client's side of voice chat: push-to-talk, handing a finished recording to
// the send queue and the mute requests about other players.
#pragma once

#include <memory>

#include "client/gui/keys.h"
#include "core/text.h"
#include "net/above.h"

namespace zk {

struct TVoiceStream;

// Blindness of the local player, 0..1 (client).
inline float e_flash = 0;

// Stores a player's flash strength and passes it on: the server tells every
// joined player who watches without playing (spectators and the dead); a
// client with `report` 1 tells its server. An id without a player does
// nothing. Declared in net/above.h.
// Lets the local blindness fade (client frame drawing).
void game_draw_flash();

// Push-to-talk of the local player, once per frame (nothing without one).
inline int RecordingNow = 0;
// 1 to everybody, 2 to the own team.
inline int RecordingMode = 0;
// Frames of recording left.
inline float RecordingTick = 0;
// The talk keys of the frame (`in_down_voicesay`, `in_down_voicesayteam`)
// and the open chat input (`hud_chat`) live with the other input flags.

void game_microphone();
// Queues a finished recording for sending; see the rules in flash.cpp.
int game_voicemessage(const std::shared_ptr<const TVoiceStream>& stream, int relayed, int mode, int playerId);
void game_voice_setmute(int id, int mute);
// Sets listener id's whole row of the voice mute table (ids 1..32 only).
void InitPlayerVoice(int id, int value);

// The recorder and stream player of the client; empty in this build.
struct TVoiceRecorder {
    static inline int RecordNow = 0;
    static inline String ErrorMessage;
    static void Update() {}
    static void stop() {}
    static void record() {}
    static void draw() {}
    static int geterror() { return 0; }
};
void IncVoiceChatStage();

}  // namespace zk
