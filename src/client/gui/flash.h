// Flash-bang blindness as it crosses between client and server, and the
// client's side of voice chat: push-to-talk, handing a finished recording to
// the send queue and the mute requests about other players.
#pragma once

#include <memory>

#include "client/gui/keys.h"
#include "core/text.h"
#include "game/above.h"
#include "net/above.h"
#include "objects/above.h"  // game_setflash
#include "world/particles.h"  // e_flash

namespace zk {

struct TVoiceStream;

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

// The per-step talk keys and recording (`game_microphone`) are declared in
// game/above.h.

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
