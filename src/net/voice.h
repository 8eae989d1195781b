// Voice relay: clips of compressed audio that players send as a sequence of
// message-225 pieces. The server reassembles each talker's clip, lets the
// "voice" hook veto it and relays it piece by piece, one piece per clip and
// listener at the end of every frame, to every player who may hear it under
// the voice-chat setting, the team and life rules and the listener's mute
// list. A client reassembles relayed clips the same way.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/list.h"

namespace zk {

struct Tudp_con;

// Sizes of the voice format.
inline constexpr int kVoicePieceBytes = 1024;      // data bytes of one piece
inline constexpr int kVoiceLastPieceMin = 100;     // a shorter last piece is padded
inline constexpr int kVoiceBufferBytes = 16192;    // per-talker receive buffer
inline constexpr int kVoiceRawBytes = 8096;        // raw audio of one clip
inline constexpr int kVoiceMinCompressed = 1000;   // accepted compressed sizes
inline constexpr int kVoiceMaxCompressed = 10000;
inline constexpr int32_t kVoiceClipWindowMs = 2000;  // a clip arrives within this
inline constexpr int kVoiceRecordMinBytes = 600;   // shorter recordings make no clip

// Clip modes: for all, for the talker's team, muted for this listener.
inline constexpr int kVoiceModeAll = 1;
inline constexpr int kVoiceModeTeam = 2;
inline constexpr int kVoiceModeMuted = 4;

// One finished clip. Never changed once made: every relay entry keeps the
// clip it was made with, whatever the talker sends later.
struct TVoiceStream {
    // The raw audio, zero behind `size` (kVoiceRawBytes in all).
    std::vector<uint8_t> AudioStream;
    int size = 0;
    // Exactly the clip's compressed bytes.
    std::vector<uint8_t> compressed;
    int CompressedSize = 0;

    using Ptr = std::shared_ptr<const TVoiceStream>;
    // Clips the client's recorder made, oldest first.
    static inline std::vector<Ptr> List;

    // A clip of received data: the raw bytes (at most kVoiceRawBytes are
    // kept) and the compressed bytes.
    static Ptr ExportVoice(const uint8_t* raw, int rawLength, const uint8_t* comp, int compLength);
    // The client's recorder: `length` bytes of block `block` (1-based, blocks
    // of kVoiceRawBytes) of a recording, compressed; the clip joins List.
    // Null when the block lies outside the recording or does not compress.
    static Ptr Init(const std::vector<uint8_t>& recording, int block, int length);
    // A clip of block `block` of a recording of `total` bytes; none for a
    // recording shorter than kVoiceRecordMinBytes.
    static Ptr Create(const std::vector<uint8_t>& recording, int block, int total);
};

// The receive state, one slot per talker id 1..32 (slot 0 unused).
struct TVoiceChatReiceivePacket {
    static inline std::array<int, 33> Mode{}, Alive{}, Ready{}, Start{}, startTime{}, ReceivedBytes{}, PlayAudio{},
        Length{};
    // The compressed bytes received per talker.
    static inline std::array<std::array<uint8_t, kVoiceBufferBytes>, 33> compressed{};
    // The last finished clip per talker.
    static inline std::array<TVoiceStream::Ptr, 33> VoiceStream{};

    // A start piece: reads mode and alive bytes from the message being read.
    static void Init(int talker);
    // A data piece: reads the count and the bytes; false when the clip is
    // out of time, the count is too large or the bytes are not all there.
    static bool Update(int talker);
    // The last piece: reads it and makes the clip, or gives null (too late,
    // a bad size, a stream that does not inflate within kVoiceRawBytes).
    static TVoiceStream::Ptr ExportVoice(int talker, int last);
    static void Play(int talker);
    // Every slot back to its start (the game is cleared).
    static void Reset();
};

// One clip on its way to one listener.
struct TVoiceChatSendPacket {
    int age = 0;
    int stage = 0;  // 0 start piece not yet sent, 1 sending data
    int sentBytes = 0;
    TVoiceStream::Ptr voiceRecording;
    int32_t startTime = 0;
    // The listener; his connection is looked up afresh for every piece and
    // the entry ends when it is no longer the one it was made for.
    int listener = 0;
    std::weak_ptr<Tudp_con> con;
    int mode = 0;
    int player = 0;
    int alive = 0;

    static inline TList<TVoiceChatSendPacket> list;

    static std::shared_ptr<TVoiceChatSendPacket> Create(const TVoiceStream::Ptr& clip, int listener,
                                                        const std::shared_ptr<Tudp_con>& con, int mode, int player,
                                                        int alive);
    // Writes the next piece; false when the entry is finished.
    bool Update();
    static void UpdateAll();
    static void Clear();
};

void TVoiceChatSendPacket_UpdateAll();

}  // namespace zk
