// Voice clips: reassembly per talker, the relay rules of the server and the
// paced sending of relayed clips.
#include "net/voice.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "console/con.h"
#include "console/settings.h"
#include "core/events.h"
#include "core/frameclock.h"
#include "core/state.h"
#include "game/player.h"
#include "net/floodguard.h"
#include "net/handlers.h"
#include "net/net.h"
#include "net/rcon.h"
#include "net/udp/udp.h"

namespace zk {

namespace {

// The accepted ids index the per-talker arrays directly, so the methods below make this test
// before they touch a slot.
bool talker_ok(int talker) { return talker >= 1 && talker <= 32; }

// The window runs from the start of the clip, not from its latest piece, so steady pieces do not
// extend it. The caller must have checked the talker id already, because it is used as an index
// here without a test.
bool elapsed_out(int talker) {
    return ms_difference(MilliSecs(), TVoiceChatReiceivePacket::Start[static_cast<size_t>(talker)]) >
           kVoiceClipWindowMs;
}

// Inflates into at most kVoiceRawBytes; the raw length, or -1 when the
// stream is damaged or does not end within that room.
int inflate_clip(const uint8_t* comp, int compLength, uint8_t* raw) {
    // The zeroed struct leaves zlib's allocator fields null, which selects its default allocator.
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return -1;
    zs.next_in = const_cast<Bytef*>(comp);
    zs.avail_in = static_cast<uInt>(compLength);
    zs.next_out = raw;
    zs.avail_out = static_cast<uInt>(kVoiceRawBytes);
    // One call with Z_FINISH must reach the end of the stream; damaged, cut-off or oversized data
    // gives another code than Z_STREAM_END. Input left over after the end of the stream is not an
    // error, which is why the zero padding of a short last piece does no harm.
    const int rc = inflate(&zs, Z_FINISH);
    const int length = static_cast<int>(zs.total_out);
    inflateEnd(&zs);
    return rc == Z_STREAM_END ? length : -1;
}

}  // namespace

// ---- clips -----------------------------------------------------------------

TVoiceStream::Ptr TVoiceStream::ExportVoice(const uint8_t* raw, int rawLength, const uint8_t* comp,
                                            int compLength) {
    // Wraps data that is already inflated. AudioStream gets its full kVoiceRawBytes whatever the
    // clip's length, zeros behind the sound, and `size` tells how much is real. Unlike Init, this
    // does not enter the clip in List.
    auto clip = std::make_shared<TVoiceStream>();
    rawLength = std::clamp(rawLength, 0, kVoiceRawBytes);
    compLength = std::clamp(compLength, 0, kVoiceBufferBytes);
    clip->AudioStream.assign(static_cast<size_t>(kVoiceRawBytes), 0);
    if (rawLength > 0) std::memcpy(clip->AudioStream.data(), raw, static_cast<size_t>(rawLength));
    clip->size = rawLength;
    clip->compressed.assign(comp, comp + compLength);
    clip->CompressedSize = compLength;
    return clip;
}

// Blocks count from 1: block 1 starts at byte 0, block 2 at kVoiceRawBytes. A range that does not
// lie wholly inside the recording gives null, so the copy below cannot read past its end.
TVoiceStream::Ptr TVoiceStream::Init(const std::vector<uint8_t>& recording, int block, int length) {
    if (block < 1 || length < 0 || length > kVoiceRawBytes) return nullptr;
    const size_t from = static_cast<size_t>(block - 1) * kVoiceRawBytes;
    if (from + static_cast<size_t>(length) > recording.size()) return nullptr;
    auto clip = std::make_shared<TVoiceStream>();
    clip->size = length;
    clip->AudioStream.assign(static_cast<size_t>(kVoiceRawBytes), 0);
    std::copy_n(recording.begin() + static_cast<std::ptrdiff_t>(from), length, clip->AudioStream.begin());
    // compressBound gives the worst case for the buffer; compress then overwrites `out` with the
    // length really used, and the vector is cut to it. The whole padded block is compressed, not
    // just `length` bytes, so the far end inflates kVoiceRawBytes even from a short recording.
    uLongf out = compressBound(static_cast<uLong>(kVoiceRawBytes));
    clip->compressed.assign(out, 0);
    if (compress(clip->compressed.data(), &out, clip->AudioStream.data(), static_cast<uLong>(kVoiceRawBytes)) != Z_OK)
        return nullptr;
    clip->compressed.resize(out);
    clip->CompressedSize = static_cast<int>(out);
    // Only a clip that compressed without error is listed.
    List.push_back(clip);
    return clip;
}

TVoiceStream::Ptr TVoiceStream::Create(const std::vector<uint8_t>& recording, int block, int total) {
    if (total < kVoiceRecordMinBytes) return nullptr;
    // The sum is what remains of the recording from the start of this block: with a total of
    // kVoiceRawBytes + 100, block 2 gets a length of 100.
    int length = total == kVoiceRawBytes ? kVoiceRawBytes : total + kVoiceRawBytes - block * kVoiceRawBytes;
    if (length < 0) {
        con(u"========= VOICE CHAT ERROR!!!!!");
        length = 69;
    }
    return Init(recording, block, length);
}

// ---- receiving -------------------------------------------------------------

void TVoiceChatReiceivePacket::Init(int talker) {
    // Starts a clip from its header and abandons whatever was half received. The compressed buffer
    // is not wiped; setting the count back to 0 is enough, since only counted bytes are ever
    // inflated.
    if (!talker_ok(talker)) return;
    const auto t = static_cast<size_t>(talker);
    Mode[t] = udp_p->rbyte();
    Alive[t] = udp_p->rbyte();
    startTime[t] = Start[t] = MilliSecs();
    Ready[t] = 1;
    PlayAudio[t] = 0;
    ReceivedBytes[t] = 0;
}

bool TVoiceChatReiceivePacket::Update(int talker) {
    if (!talker_ok(talker)) return false;
    const auto t = static_cast<size_t>(talker);
    // Ready is 0 after a finished clip or a Reset, so a piece that comes without a header opens a
    // new clip here, under the Mode and Alive of the last header. When the time window has passed,
    // Ready stays 1 and further pieces are refused until a new header restarts the clock.
    if (Ready[t] == 0) {
        startTime[t] = Start[t] = MilliSecs();
        ReceivedBytes[t] = 0;
        Ready[t] = 1;
    }
    if (elapsed_out(talker)) return false;
    if (udp_p->avail() < 2) return false;
    const int count = udp_p->rshort();
    // A piece that claims more bytes than it carries is malformed, and
    // nothing of it is taken.
    if (count > kVoicePieceBytes || count > udp_p->avail()) return false;
    const uint8_t* bytes = udp_p->d.data() + udp_p->readpos;
    // ReceivedBytes can grow past the buffer, because it adds the count of the piece and not what
    // was kept. With 10 bytes of room and a piece of 30, 10 are stored, the count rises by 30 and
    // the next room is 0. ExportVoice thus judges the size that was sent, not the part that
    // fitted.
    const int room = std::max(0, kVoiceBufferBytes - ReceivedBytes[t]);
    const int keep = std::min(count, room);
    if (keep > 0) std::memcpy(compressed[t].data() + ReceivedBytes[t], bytes, static_cast<size_t>(keep));
    udp_p->rbytes(count);
    ReceivedBytes[t] += count;
    return true;
}

TVoiceStream::Ptr TVoiceChatReiceivePacket::ExportVoice(int talker, int) {
    if (!talker_ok(talker)) return nullptr;
    const auto t = static_cast<size_t>(talker);
    // The order matters: Update would open a new clip if Ready were 0, so a last piece without a
    // clip under way must be turned down first. Update then takes the last piece itself, and only
    // after that is the total known.
    if (Ready[t] == 0 || elapsed_out(talker) || !Update(talker)) return nullptr;
    const int received = ReceivedBytes[t];
    if (received < kVoiceMinCompressed || received > kVoiceMaxCompressed) return nullptr;
    std::array<uint8_t, kVoiceRawBytes> raw{};
    const int length = inflate_clip(compressed[t].data(), received, raw.data());
    if (length < 0) return nullptr;
    auto clip = TVoiceStream::ExportVoice(raw.data(), length, compressed[t].data(), received);
    VoiceStream[t] = clip;
    Length[t] = length;
    // Reached only on success; a clip refused above for its size or for damage keeps Ready at 1
    // and its bytes until a new header comes.
    Ready[t] = 0;
    PlayAudio[t] = 1;
    return clip;
}

// Takes back the mark that ExportVoice set; no sound is started here.
void TVoiceChatReiceivePacket::Play(int talker) {
    if (talker_ok(talker)) PlayAudio[static_cast<size_t>(talker)] = 0;
}

// The buffers and the last clips stay as they are. With Ready at 0 the next piece starts counting
// afresh, so old bytes are not mixed in.
void TVoiceChatReiceivePacket::Reset() {
    for (auto* a : {&Mode, &Alive, &Ready, &PlayAudio, &Start, &startTime, &ReceivedBytes}) a->fill(0);
}

// ---- sending ---------------------------------------------------------------

std::shared_ptr<TVoiceChatSendPacket> TVoiceChatSendPacket::Create(const TVoiceStream::Ptr& clip, int listener,
                                                                   const std::shared_ptr<Tudp_con>& con, int mode,
                                                                   int player, int alive) {
    // The clip is shared between the entries of all its listeners, while each entry keeps its own
    // stage and position.
    auto e = std::make_shared<TVoiceChatSendPacket>();
    e->voiceRecording = clip;
    e->listener = listener;
    e->con = con;
    e->mode = mode;
    e->player = player;
    e->alive = alive;
    e->startTime = MilliSecs();
    list.add(e);
    return e;
}

// Writes at most one message per call and returns whether the entry must stay in the list. The
// sequence is a header (kind 0), full pieces (kind 1) and one last piece (kind 2). A clip of two
// and a half pieces therefore takes four calls. False also ends the entry when its connection,
// listener or clip is gone.
bool TVoiceChatSendPacket::Update() {
    auto c = con.lock();
    // Listener 0: a client's own clip on its way to its server.
    const bool to_server = listener == 0 && e_server != 1;
    // The player's connection is compared as well, since the same id may by now belong to someone
    // on another connection.
    auto pl = Tpl::get(listener);
    if (!c || (!to_server && (!pl || pl->con != c)) || !voiceRecording || voiceRecording->compressed.empty())
        return false;
    const auto& clip = *voiceRecording;
    const int rest = clip.CompressedSize - sentBytes;
    const int last = std::max(rest, kVoiceLastPieceMin);
    // The packet is reliable, because a lost or reordered piece would ruin the compressed stream.
    // The 5 is the whole header message, or for a piece the message number, player, kind and
    // two-byte count in front of the data.
    auto p = c->Createpacket_fit(1, stage == 0 ? 5 : 5 + std::min(last, kVoicePieceBytes));
    ++age;
    p->wbyte(225);
    p->wbyte(static_cast<uint8_t>(player));
    if (stage == 0) {
        p->wbyte(0);
        p->wbyte(static_cast<uint8_t>(mode));
        p->wbyte(static_cast<uint8_t>(alive));
        if (mode == kVoiceModeMuted) return false;  // a muted listener gets no data
        stage = 1;
        return true;
    }
    const uint8_t* from = clip.compressed.data() + sentBytes;
    // The comparison is strict: when exactly kVoicePieceBytes remain they go out as the last
    // piece, so the receiver still gets the kind 2 that completes the clip.
    if (sentBytes + kVoicePieceBytes < clip.CompressedSize) {
        p->wbyte(1);
        p->wshort(static_cast<uint16_t>(kVoicePieceBytes));
        p->d.insert(p->d.end(), from, from + kVoicePieceBytes);
        sentBytes += kVoicePieceBytes;
        return true;
    }
    // The last piece; a short rest is padded with zeros.
    p->wbyte(2);
    p->wshort(static_cast<uint16_t>(last));
    p->d.insert(p->d.end(), from, from + rest);
    p->d.insert(p->d.end(), static_cast<size_t>(last - rest), 0);
    sentBytes += last;
    return false;
}

// One step per entry and call spreads a clip over several updates. The local copy `e` is what gets
// removed, after its Update has returned false.
void TVoiceChatSendPacket::UpdateAll() {
    for (auto it = list.begin(); it != list.end(); ++it) {
        auto e = *it;
        if (!e->Update()) list.remove(e);
    }
}

void TVoiceChatSendPacket::Clear() { list.clear(); }

void TVoiceChatSendPacket_UpdateAll() { TVoiceChatSendPacket::UpdateAll(); }

// ---- message 225 -----------------------------------------------------------

namespace {

// The debug lines of a talking player, once until another line is printed.
void debug_talking(const Tpl* talker) {
    static const String kUsed = u"voicechat is used";
    if (set_debug == 0 || !talker || con_lasttext == kUsed) return;
    con(talker->name + u" is talking");
    // This line must be printed last, as the test above compares it with the latest console text.
    con(kUsed);
}

// Whether listener L hears a finished clip of the talker.
bool hears(const Tpl& talker, const Tpl& l, int mode, int alive) {
    // Setting 1 passes clips for all and team clips within the team, 2 and 3 pass only team clips
    // within the team, and other values pass none.
    const int v = set_sv_voicechat[1];
    const bool same_team = l.team == talker.team;
    bool ok;
    if (v == 1) ok = mode == kVoiceModeAll || (mode == kVoiceModeTeam && same_team);
    else if (v == 2 || v == 3) ok = mode == kVoiceModeTeam && same_team;
    else ok = false;
    // The life rule of team clips: the living hear only the living.
    if (ok && mode == kVoiceModeTeam && l.health > 0 && alive != 1) ok = false;
    return ok;
}

// Needs a talker id from 1 to 32, which voice_server has checked. Mode and Alive are those of the
// talker's latest header. A muted listener still gets an entry, but with the muted mode it ends
// after the header.
void relay(const Tpl& talker, const TVoiceStream::Ptr& clip) {
    const auto t = static_cast<size_t>(talker.id);
    const int mode = TVoiceChatReiceivePacket::Mode[t];
    const int alive = TVoiceChatReiceivePacket::Alive[t];
    for (const auto& l : Tpl::list) {
        if (!l->con || l->id == talker.id || l == e_player) continue;
        if (!hears(talker, *l, mode, alive)) continue;
        const bool muted = l->id >= 1 && l->id <= 32 && set_server_voicemute(l->id, talker.id) != 0;
        TVoiceChatSendPacket::Create(clip, l->id, l->con, muted ? kVoiceModeMuted : mode, talker.id, alive);
    }
}

// The talker is found by the address and port of the connection, so a client cannot speak under
// another player's id.
int voice_server(int named) {
    const int pid = udp_con ? game_net_pid(udp_con->ip, udp_con->port) : 0;
    auto talker = pid > 0 ? Tpl::get(pid) : nullptr;
    debug_talking(talker.get());
    if (!talker || talker->id < 1 || talker->id > 32) return kNetBadSender;
    const auto who = static_cast<uint8_t>(talker->id);
    const int v = set_sv_voicechat[1];
    // Settings 2 and 3 are treated alike in `hears`; they differ here, where 2 also refuses
    // talkers of team 0.
    if (v == 0 || (v == 2 && talker->team == 0)) {
        Tfloodguard::iguard(who, udp_con->ip, 225, 15, 3000);
        return kNetMalformed;
    }
    // The guard is asked before the kind is read, so the mute requests below are subject to it as
    // well as the voice data.
    if (!Tfloodguard::iguard(who, udp_con->ip, 225, 65, 3000)) {
        // Refused unread: none of the piece is taken for further messages.
        udp_p->readpos = udp_p->size();
        return kNetOk;
    }
    if (udp_p->avail() < 1) return kNetMalformed;
    const int kind = udp_p->rbyte();
    switch (kind) {
        case 0:
            if (udp_p->avail() >= 2) TVoiceChatReiceivePacket::Init(talker->id);
            return kNetOk;
        case 1:
            if (udp_p->avail() < 2 + kVoicePieceBytes) return kNetOk;
            return TVoiceChatReiceivePacket::Update(talker->id) ? kNetOk : kNetMalformed;
        case 2: {
            auto clip = TVoiceChatReiceivePacket::ExportVoice(talker->id, 1);
            if (!clip) return kNetMalformed;
            // Copied before the hook runs, so that the player can be looked up again afterwards. A
            // hook result of 1 stops the relay.
            const int id = talker->id;
            if (hook_int(HOOK_VOICE, id) == 1) return kNetMalformed;
            // The hook may have removed the talker.
            talker = Tpl::get(id);
            if (!talker) return kNetOk;
            relay(*talker, clip);
            return kNetOk;
        }
        case 3: {
            const int on = udp_p->rbyte();
            // The first index is the listener, the second the player to be silenced, in the same
            // order as `relay` reads them.
            set_server_voicemute(talker->id, named) = on;
            return kNetOk;
        }
        case 4:
            for (int i = 1; i <= 32; ++i) set_server_voicemute(talker->id, i) = 1;
            return kNetOk;
        default: return kNetOk;
    }
}

}  // namespace

namespace {

// Here the id in the message does name the talker, which is why only messages from one of the two
// known server addresses are accepted.
int voice_client(int talker_id) {
    if (set_sv_voicechat[1] == 0) return kNetBadSender;
    const bool from_server = udp_con && ((udp_con->ip == e_server_ip && udp_con->port == e_server_port) ||
                                         (udp_con->ip == men_w_rc_svip && udp_con->port == men_w_rc_svport));
    if (!from_server) return kNetMalformed;
    if (udp_p->avail() < 1) return kNetMalformed;
    auto talker = Tpl::get(talker_id);
    debug_talking(talker.get());
    const int kind = udp_p->rbyte();
    switch (kind) {
        case 0:
            if (udp_p->avail() > 1) TVoiceChatReiceivePacket::Init(talker_id);
            return kNetOk;
        case 1:
            if (udp_p->avail() <= 1 + kVoicePieceBytes) return kNetOk;
            return TVoiceChatReiceivePacket::Update(talker_id) ? kNetOk : kNetMalformed;
        case 2: {
            // The clip is completed before the talker is checked, so the piece is consumed and the
            // receive state closed even if that player is not known here.
            auto clip = TVoiceChatReiceivePacket::ExportVoice(talker_id, 1);
            if (!clip) return kNetMalformed;
            if (!talker) return kNetOk;
            const auto t = static_cast<size_t>(talker_id);
            const int mode = TVoiceChatReiceivePacket::Mode[t];
            bool play = false;
            if (mode == kVoiceModeAll) {
                play = true;
            } else if (mode == kVoiceModeTeam) {
                // The same team and life rules as in `hears`: a dead player hears every teammate,
                // a living one only clips marked alive. Any other mode, the muted one included,
                // leaves `play` false.
                const auto& me = e_player;
                play = me && me->team == talker->team &&
                       (me->health <= 0 || TVoiceChatReiceivePacket::Alive[t] == 1);
            }
            if (play) {
                TVoiceChatReiceivePacket::Play(talker_id);
                talker->voice = 90;
            }
            return kNetOk;
        }
        default: return kNetOk;
    }
}

}  // namespace

// The id must be in range for every kind, even for the request to mute everyone, which does not
// use it.
int n225_voicechatdata() {
    if (udp_p->avail() < 1) return kNetMalformed;
    const int id = udp_p->rbyte();
    if (id < 1 || id > 32) return kNetMalformed;
    // From a client the id only names the player to mute: the talker is
    // always the sender.
    return e_server == 1 ? voice_server(id) : voice_client(id);
}

}  // namespace zk
