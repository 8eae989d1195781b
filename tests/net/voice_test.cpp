// The voice relay: reassembly of a talker's pieces, the limits of a clip,
// who hears it, the paced pieces each listener gets, and the client's side.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>

#include "console/con.h"
#include "console/settings.h"
#include "core/clock.h"
#include "core/state.h"
#include "game/game.h"
#include "game/player.h"
#include "lua/lua_host.h"
#include "net/floodguard.h"
#include "net/handlers.h"
#include "net/net.h"
#include "net/server_start.h"
#include "net/voice.h"

namespace zk {
namespace {

using Bytes = std::vector<uint8_t>;

// A zlib stream of exactly `n` bytes (one stored block) whose raw bytes
// count up from `seed`.
Bytes stored_clip(int n, uint8_t seed = 1) {
    // Eleven bytes are framing: 2 of zlib header, 5 of stored-block header and 4 of checksum. A
    // clip of 1500 bytes thus carries 1489 raw bytes, and `n` may not be below 11.
    const int raw = n - 11;
    Bytes data(static_cast<size_t>(raw));
    // Steps of 7 wrap at 256, so two different seeds give streams whose raw bytes differ at every
    // offset. Tests that must tell an old clip from a new one rely on this.
    for (int i = 0; i < raw; ++i) data[static_cast<size_t>(i)] = static_cast<uint8_t>(seed + i * 7);
    // The length goes low byte first and is followed by its complement: 1489 is 0x05D1, written D1
    // 05 2E FA. The field has 16 bits, so one stored block holds at most 65535 bytes.
    Bytes s{0x78, 0x01, 0x01, static_cast<uint8_t>(raw), static_cast<uint8_t>(raw >> 8),
            static_cast<uint8_t>(~raw), static_cast<uint8_t>(~raw >> 8)};
    s.insert(s.end(), data.begin(), data.end());
    const uLong a = adler32(adler32(0, nullptr, 0), data.data(), static_cast<uInt>(raw));
    // The checksum goes high byte first, the opposite of the length above. Inflating compares it
    // with the data, so a wrong order would turn a good clip into a broken stream.
    for (int k = 3; k >= 0; --k) s.push_back(static_cast<uint8_t>(a >> (8 * k)));
    return s;
}

// One piece as the relay wrote it.
struct Piece {
    // A start piece (kind 0) fills `mode` and `alive`, a data piece fills `data`; what a kind does
    // not carry stays zero or empty.
    int player = 0, kind = 0, mode = 0, alive = 0;
    Bytes data;
};

// A server with voice chat on, a clock moved by hand and empty player, connection, flood and relay
// state. Tests push pieces in with feed() or send_clip(), turn the relay with frames() or single
// updates, and read what a listener was sent with pieces().
class netVoice : public ::testing::Test {
protected:
    // Tests that loop over cases call this again before each case, so it has to undo what the last
    // case left in lists, mutes and settings. The clock is not set back; it runs on from case to
    // case.
    void SetUp() override {
        set_platform_clock(&clock);
        ms = 1000;
        e_server = 1;
        set_sv_voicechat[1] = 1;
        set_sv_floodprot = 1;
        Tpl::list.clear();
        Tudp_con::list.clear();
        Tfloodguard::freeall();
        Tfloodvio::freeall();
        TVoiceChatSendPacket::Clear();
        TVoiceChatReiceivePacket::Reset();
        // The row is the listener and the column the talker. With 33 each way, ids 1 to 32 index
        // directly.
        set_server_voicemute = Array2D<int>(33, 33);
        lua_reset();
    }
    void TearDown() override {
        Tpl::list.clear();
        Tudp_con::list.clear();
        TVoiceChatSendPacket::Clear();
        e_server = 0;
        e_player.reset();
        set_sv_voicechat[1] = 0;
        lua_reset();
        udp_con.reset();
        udp_p.reset();
        // The clock is a member of the fixture, so the global pointer must be gone before the
        // fixture is destroyed.
        set_platform_clock(nullptr);
    }
    std::shared_ptr<Tpl> add(int id, int team, int health = 100) {
        auto p = std::make_shared<Tpl>();
        p->id = id;
        p->team = team;
        p->health = health;
        p->name = u"p" + str(int32_t(id));
        // All players share this address and differ only in port, so counts kept per address add
        // up over the players of a test.
        p->ip = 0x7F000001;
        p->port = 40000 + id;
        p->con = Tudp_con::Create(p->ip, static_cast<uint16_t>(p->port));
        Tpl::list.add(p);
        return p;
    }
    // One message 225 from a connection, as the dispatcher hands it over.
    int feed(const std::shared_ptr<Tudp_con>& con, const Bytes& body) {
        // The handler takes its input from the globals udp_con and udp_p. Reading starts at
        // position 1 because the 225 in front counts as already consumed.
        udp_con = con;
        udp_p = Tudp_p::Create();
        udp_p->d = body;
        udp_p->readpos = 1;
        return n225_voicechatdata();
    }
    // A whole clip: start piece, data pieces, last piece; the last result.
    int send_clip(const Tpl& from, const Bytes& clip, int mode = 1, int alive = 1, int delay_last = 0) {
        const auto id = static_cast<uint8_t>(from.id);
        feed(from.con, {225, id, 0, static_cast<uint8_t>(mode), static_cast<uint8_t>(alive)});
        size_t at = 0;
        // Strictly greater, so a multiple of 1024 does not end in an empty last piece: 2048 bytes
        // go as one middle piece and a last piece of 1024.
        while (clip.size() - at > 1024) {
            Bytes b{225, id, 1, 0x00, 0x04};
            b.insert(b.end(), clip.begin() + static_cast<std::ptrdiff_t>(at),
                     clip.begin() + static_cast<std::ptrdiff_t>(at + 1024));
            // Middle pieces are taken even when the clip turns out too long. Of 10001 bytes, nine
            // pieces of 1024 pass and the last one of 785 is refused.
            EXPECT_EQ(feed(from.con, b), 0);
            at += 1024;
        }
        // Time moves only here, so the delay is exactly the span between the start piece and the
        // last piece.
        clock.advance(delay_last);
        const size_t rest = clip.size() - at;
        Bytes b{225, id, 2, static_cast<uint8_t>(rest), static_cast<uint8_t>(rest >> 8)};
        b.insert(b.end(), clip.begin() + static_cast<std::ptrdiff_t>(at), clip.end());
        return feed(from.con, b);
    }
    // Every voice piece written for a connection so far.
    static std::vector<Piece> pieces(const Tudp_con& con) {
        // A packet may hold several pieces back to back, so `i` steps 5 bytes over a start piece
        // and 5 + n over a data piece. Nothing is taken out of con.out: each call counts from the
        // beginning again.
        std::vector<Piece> out;
        for (const auto& p : con.out) {
            const Bytes& d = p->d;
            for (size_t i = 0; i + 3 <= d.size();) {
                EXPECT_EQ(d[i], 225);
                Piece pc;
                pc.player = d[i + 1];
                pc.kind = d[i + 2];
                if (pc.kind == 0) {
                    pc.mode = d[i + 3];
                    pc.alive = d[i + 4];
                    i += 5;
                } else {
                    const size_t n = static_cast<size_t>(d[i + 3] | (d[i + 4] << 8));
                    pc.data.assign(d.begin() + static_cast<std::ptrdiff_t>(i + 5),
                                   d.begin() + static_cast<std::ptrdiff_t>(i + 5 + n));
                    i += 5 + n;
                }
                out.push_back(pc);
            }
        }
        return out;
    }
    // Runs the end-of-frame relay until it has nothing left (at most 20).
    int frames() {
        // For a single clip the result equals its number of pieces. The cap keeps a relay that
        // does not end from hanging the test.
        int n = 0;
        while (!TVoiceChatSendPacket::list.empty() && n < 20) {
            TVoiceChatSendPacket_UpdateAll();
            ++n;
        }
        return n;
    }

    ManualClock clock{50000};
};

TEST_F(netVoice, AClipReachesEveryOtherPlayerOnePiecePerFrame) {
    struct Case {
        int size;
        std::vector<int> lengths;  // data lengths of the pieces after the start piece
    };
    // A short last piece is filled up to 100 bytes: 1050 leaves 26 after the first 1024, and 3100
    // leaves 28 after three. The 476 left of 1500 go as they are.
    for (const Case& c : {Case{1500, {1024, 476}}, Case{1050, {1024, 100}}, Case{2048, {1024, 1024}},
                          Case{3100, {1024, 1024, 1024, 100}}}) {
        SCOPED_TRACE(c.size);
        SetUp();
        auto a = add(1, 1), b = add(2, 2), s = add(3, 0);
        // An earlier, longer clip of A leaves its bytes in A's receive buffer.
        ASSERT_EQ(send_clip(*a, stored_clip(4000, 0x55)), 0);
        // A start piece, three pieces of 1024 and one of 928.
        EXPECT_EQ(frames(), 5);
        for (const auto& con : {b->con, s->con}) {
            con->out.clear();
            con->lp.reset();
        }

        const Bytes clip = stored_clip(c.size, 9);
        ASSERT_EQ(send_clip(*a, clip, 1, 1), 0);
        // One relay for each listener, the spectator included; the talker gets none.
        ASSERT_EQ(TVoiceChatSendPacket::list.size(), 2u);
        // Both listeners advance in the same frame, so after round `f` each has f + 1 pieces, the
        // start piece included.
        for (size_t f = 0; f <= c.lengths.size(); ++f) {
            TVoiceChatSendPacket_UpdateAll();
            EXPECT_EQ(pieces(*b->con).size(), f + 1);
            EXPECT_EQ(pieces(*s->con).size(), f + 1);
        }
        EXPECT_TRUE(TVoiceChatSendPacket::list.empty());
        EXPECT_TRUE(a->con->out.empty());
        for (const auto& con : {b->con, s->con}) {
            auto got = pieces(*con);
            EXPECT_EQ(got[0].kind, 0);
            EXPECT_EQ(got[0].player, 1);
            EXPECT_EQ(got[0].mode, 1);
            EXPECT_EQ(got[0].alive, 1);
            Bytes joined;
            for (size_t k = 0; k < c.lengths.size(); ++k) {
                EXPECT_EQ(got[k + 1].kind, k + 1 == c.lengths.size() ? 2 : 1);
                EXPECT_EQ(static_cast<int>(got[k + 1].data.size()), c.lengths[k]);
                joined.insert(joined.end(), got[k + 1].data.begin(), got[k + 1].data.end());
            }
            // The clip, then zeros, never bytes of the earlier clip.
            ASSERT_GE(joined.size(), clip.size());
            EXPECT_TRUE(std::equal(clip.begin(), clip.end(), joined.begin()));
            // For the clip of 1050 bytes the pieces join to 1124, so 74 bytes are checked here.
            // Padding taken from the receive buffer would show the pattern of seed 0x55.
            EXPECT_TRUE(std::all_of(joined.begin() + static_cast<std::ptrdiff_t>(clip.size()), joined.end(),
                                    [](uint8_t v) { return v == 0; }));
        }
    }
}

TEST_F(netVoice, ARunningRelayKeepsTheClipItWasMadeWith) {
    auto a = add(1, 1), b = add(2, 1);
    const Bytes first = stored_clip(2500, 3), second = stored_clip(2500, 200);
    ASSERT_EQ(send_clip(*a, first), 0);
    TVoiceChatSendPacket_UpdateAll();  // the start piece
    TVoiceChatSendPacket_UpdateAll();  // the first 1024 bytes
    ASSERT_EQ(send_clip(*a, second), 0);  // arrives while the first is on its way
    // Each frame writes the first relay's piece before the second's.
    Bytes relayed;
    for (bool done = false; !done;) {
        // `before` is the index of the first piece this frame adds, which is the older relay's.
        // The newer relay's piece lands behind it and is left out.
        const size_t before = pieces(*b->con).size();
        TVoiceChatSendPacket_UpdateAll();
        const Piece p = pieces(*b->con)[before];
        ASSERT_NE(p.kind, 0);
        relayed.insert(relayed.end(), p.data.begin(), p.data.end());
        done = p.kind == 2;
    }
    // 1024 bytes went out before the second clip arrived; the loop gathers the other 1476 in two
    // rounds, 1024 and 452.
    EXPECT_EQ(relayed, Bytes(first.begin() + 1024, first.end()));
    frames();
    // The receive slot holds the latest clip, while the relay already under way went on with the
    // older one.
    EXPECT_EQ(TVoiceChatReiceivePacket::VoiceStream[1]->compressed, second);
}

TEST_F(netVoice, ClipsOutsideTheLimitsRelayNothing) {
    // A stored stream whose raw audio is one byte more than a clip holds.
    const Bytes too_long_raw = stored_clip(8096 + 12);
    // 1500 bytes is within the size limits, so only the content can be the reason for refusal.
    Bytes not_zlib(1500, 0xEE);
    struct Case {
        const char* what;
        Bytes clip;
        int delay_last;
        int result;
    };
    // The rows for size and delay sit on both sides of a limit, 999 and 1000 bytes, 2000 and 2001
    // ms, so a comparison that is off by one fails here.
    const Case cases[] = {
        {"999 bytes", stored_clip(999), 0, 1},
        {"1000 bytes", stored_clip(1000), 0, 0},
        {"10001 bytes", stored_clip(10001), 0, 1},
        {"raw audio over 8096 bytes", too_long_raw, 0, 1},
        {"not a zlib stream", not_zlib, 0, 1},
        {"last piece 2001 ms after the start", stored_clip(1500), 2001, 1},
        {"last piece 2000 ms after the start", stored_clip(1500), 2000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        auto a = add(1, 1);
        add(2, 1);
        EXPECT_EQ(send_clip(*a, c.clip, 1, 1, c.delay_last), c.result);
        EXPECT_EQ(TVoiceChatSendPacket::list.size(), c.result == 0 ? 1u : 0u);
    }
}

TEST_F(netVoice, WhoHearsAClip) {
    struct Case {
        int setting, mode, talker_team, listener_team, listener_health, alive;
        int heard;  // the mode of the start piece the listener gets, 0 none
    };
    // The talker's own health is 100 in every row. Whether he counts as living comes from the
    // `alive` byte of his start piece, and it is weighed against the listener's health.
    const Case cases[] = {
        {1, 1, 1, 2, 100, 1, 1},  // for all: everybody
        {1, 1, 0, 1, 100, 0, 1},  // the life rule is for team clips only
        {1, 2, 1, 1, 100, 1, 2},  // team clip: the talker's team
        {1, 2, 1, 2, 100, 1, 0},
        {1, 2, 1, 1, 100, 0, 0},  // a living listener hears only the living
        {1, 2, 1, 1, 0, 0, 2},    // the dead hear everybody of their team
        {2, 1, 1, 1, 100, 1, 0},  // team only: no clips for all
        {2, 2, 2, 2, 100, 1, 2},
        {3, 2, 0, 0, 100, 1, 2},  // spectators among themselves
        {3, 2, 0, 1, 100, 1, 0},
        {1, 7, 1, 1, 100, 1, 0},  // an unknown mode reaches nobody
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.setting << " " << c.mode << " " << c.talker_team << " "
                                          << c.listener_team << " " << c.listener_health << " " << c.alive);
        SetUp();
        set_sv_voicechat[1] = static_cast<uint8_t>(c.setting);
        auto a = add(1, c.talker_team), l = add(2, c.listener_team, c.listener_health);
        // Acceptance says nothing about who hears the clip: even the unknown mode 7 returns 0 here
        // and is sorted out per listener.
        ASSERT_EQ(send_clip(*a, stored_clip(1500), c.mode, c.alive), 0);
        frames();
        auto got = pieces(*l->con);
        if (c.heard == 0) {
            EXPECT_TRUE(got.empty());
        } else {
            // The start piece, 1024 bytes and 476 bytes.
            ASSERT_EQ(got.size(), 3u);
            EXPECT_EQ(got[0].mode, c.heard);
        }
    }
}

TEST_F(netVoice, AMutedTalkerGivesOnlyTheStartPieceWithModeFour) {
    auto a = add(1, 1), b = add(3, 1), c = add(4, 2);
    // b mutes a; c mutes everybody, then lets a through again.
    EXPECT_EQ(feed(b->con, {225, 1, 3, 1}), 0);
    // Kind 4 mutes all talkers for the sender. The id byte does not choose the row: it says 9, yet
    // the row written is that of player 4, who owns the connection.
    EXPECT_EQ(feed(c->con, {225, 9, 4}), 0);
    EXPECT_EQ(set_server_voicemute(4, 32), 1);
    EXPECT_EQ(feed(c->con, {225, 1, 3, 0}), 0);
    ASSERT_EQ(send_clip(*a, stored_clip(1500)), 0);
    frames();
    auto got = pieces(*b->con);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].mode, 4);
    EXPECT_EQ(pieces(*c->con).size(), 3u);
}

// In debug mode a talker is named once until another console line comes.
TEST_F(netVoice, DebugModeNamesTheTalkerOnce) {
    auto a = add(7, 1);
    set_debug = 1;
    set_silent = 0;
    con_lasttext.clear();
    ::testing::internal::CaptureStdout();
    // The same start piece goes in twice, and the expected output still holds each line once.
    EXPECT_EQ(feed(a->con, {225, 7, 0, 1, 1}), 0);
    EXPECT_EQ(feed(a->con, {225, 7, 0, 1, 1}), 0);
    const std::string out = ::testing::internal::GetCapturedStdout();
    set_silent = 1;
    set_debug = 0;
    EXPECT_EQ(out, "p7 is talking\nvoicechat is used\n");
}

TEST_F(netVoice, TheVoiceHookCanDropAClip) {
    // The hook reads the Lua global `veto` on each call, so changing that variable later changes
    // the answer without adding the hook again. Returning 1 drops the clip.
    lua_pcmd(u"veto = 1 function v(id) print('voice ' .. id) return veto end addhook('voice', 'v')", 0, 0);
    auto a = add(5, 1);
    add(6, 1);
    set_silent = 0;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(send_clip(*a, stored_clip(1500)), 1);
    EXPECT_TRUE(TVoiceChatSendPacket::list.empty());
    lua_pcmd(u"veto = 0", 0, 0);
    EXPECT_EQ(send_clip(*a, stored_clip(1500)), 0);
    EXPECT_EQ(TVoiceChatSendPacket::list.size(), 1u);
    // Two clips of three pieces each print two lines, so the hook runs once per clip and not once
    // per piece.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "voice 5\nvoice 5\n");
    set_silent = 1;
}

TEST_F(netVoice, RefusedVoiceIsCountedUnderItsOwnLimit) {
    set_sv_voicechat[1] = 2;
    auto spec = add(1, 0), t = add(2, 1);
    // Under setting 2 a spectator's clip for all is refused. Fifteen refusals pass without a
    // violation; the sixteenth is the first one counted.
    for (int i = 0; i < 15; ++i) EXPECT_EQ(feed(spec->con, {225, 1, 0, 1, 1}), 1);
    EXPECT_EQ(Tfloodvio::count(spec->ip), 0);
    EXPECT_EQ(feed(spec->con, {225, 1, 0, 1, 1}), 1);
    EXPECT_EQ(Tfloodvio::count(spec->ip), 1);
    // A refused start piece does not open the talker's slot.
    EXPECT_EQ(TVoiceChatReiceivePacket::Ready[1], 0);

    // Allowed voice has room for 65 pieces; what the guard refuses is not
    // read on as further messages.
    for (int i = 0; i < 65; ++i) EXPECT_EQ(feed(t->con, {225, 2, 0, 2, 1}), 0);
    // The one violation is the spectator's, seen through the shared address. The 65 pieces
    // themselves added none.
    EXPECT_EQ(Tfloodvio::count(t->ip), 1);
    // The 66th piece goes over the limit, yet the result is 0. The trailing 253, 0 would be read
    // as another message if the packet were not used up, which the avail() of 0 confirms.
    EXPECT_EQ(feed(t->con, {225, 2, 0, 2, 1, 253, 0}), 0);
    EXPECT_EQ(udp_p->avail(), 0);
    EXPECT_EQ(Tfloodvio::count(t->ip), 2);
}

TEST_F(netVoice, MalformedPiecesAndStrangersAreRefused) {
    auto a = add(1, 1);
    // Same address as player 1 but another port, so naming id 1 is not enough: the piece has to
    // come over that player's connection.
    auto stranger = Tudp_con::Create(0x7F000001, 1234);
    EXPECT_EQ(feed(a->con, {225}), 1);
    // 0 and 33 lie just outside the valid ids 1 to 32.
    EXPECT_EQ(feed(a->con, {225, 0, 0, 1, 1}), 1);
    EXPECT_EQ(feed(a->con, {225, 33, 0, 1, 1}), 1);
    EXPECT_EQ(feed(stranger, {225, 1, 0, 1, 1}), 4);
    EXPECT_EQ(feed(a->con, {225, 1}), 1);
    // A piece claiming more bytes than it carries, and a count over 1024.
    EXPECT_EQ(feed(a->con, {225, 1, 0, 1, 1}), 0);
    // The count 0x0010 promises 16 bytes and two follow.
    EXPECT_EQ(feed(a->con, {225, 1, 2, 0x10, 0x00, 1, 2}), 1);
    // 0x0401 is 1025, and the body really carries that many bytes, so the count itself is what
    // gets refused.
    Bytes big{225, 1, 1, 0x01, 0x04};
    big.resize(big.size() + 1025, 7);
    EXPECT_EQ(feed(a->con, big), 1);
}

TEST_F(netVoice, AListenerWhoLeavesOrIsReplacedGetsNoMore) {
    auto a = add(1, 1), b = add(2, 1);
    ASSERT_EQ(send_clip(*a, stored_clip(3000)), 0);
    TVoiceChatSendPacket_UpdateAll();
    // Id 2 now belongs to somebody else on another connection.
    Tpl::free(2);
    // add() gives the newcomer the same address and port 40002 again. Only the Tudp_con object
    // differs, so neither the id nor the address can tell the relay that its listener is gone.
    auto other = add(2, 1);
    TVoiceChatSendPacket_UpdateAll();
    EXPECT_TRUE(TVoiceChatSendPacket::list.empty());
    EXPECT_EQ(pieces(*b->con).size(), 1u);
    EXPECT_TRUE(pieces(*other->con).empty());
}

TEST_F(netVoice, ClearingTheGameResetsTheSlots) {
    auto a = add(1, 1);
    // Mode 2 makes the stored mode nonzero, so the zero after clear() proves a reset.
    feed(a->con, {225, 1, 0, 2, 1});
    EXPECT_EQ(TVoiceChatReiceivePacket::Ready[1], 1);
    clear();
    EXPECT_EQ(TVoiceChatReiceivePacket::Ready[1], 0);
    EXPECT_EQ(TVoiceChatReiceivePacket::Mode[1], 0);
}

TEST_F(netVoice, AClientPlaysWhatItMayHear) {
    e_server = 0;
    e_server_ip = 0x7F000001;
    e_server_port = 36963;
    auto server = Tudp_con::Create(e_server_ip, static_cast<uint16_t>(e_server_port));
    auto stranger = Tudp_con::Create(e_server_ip, 1234);
    struct Case {
        int mode, talker_team, my_team, my_health, alive;
        bool plays;
    };
    // The client applies the team and life rules for mode 2 itself. Mode 4, which a server sends
    // to a listener who muted the talker, does not play even for a living teammate.
    const Case cases[] = {
        {1, 1, 2, 100, 0, true}, {2, 1, 1, 100, 1, true}, {2, 1, 2, 100, 1, false},
        {2, 1, 1, 100, 0, false}, {2, 1, 1, 0, 0, true},  {4, 1, 1, 100, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.mode << " " << c.my_team << " " << c.my_health << " " << c.alive);
        Tpl::list.clear();
        auto talker = std::make_shared<Tpl>();
        talker->id = 7;
        talker->team = c.talker_team;
        Tpl::list.add(talker);
        e_player = std::make_shared<Tpl>();
        e_player->id = 8;
        e_player->team = c.my_team;
        e_player->health = c.my_health;
        Tpl::list.add(e_player);
        udp_con = server;
        const Bytes clip = stored_clip(1200);
        EXPECT_EQ(feed(server, {225, 7, 0, static_cast<uint8_t>(c.mode), static_cast<uint8_t>(c.alive)}), 0);
        Bytes d{225, 7, 1, 0x00, 0x04};
        d.insert(d.end(), clip.begin(), clip.begin() + 1024);
        EXPECT_EQ(feed(server, d), 0);
        // 176 is what remains of 1200 bytes after the piece of 1024.
        Bytes last{225, 7, 2, 176, 0};
        last.insert(last.end(), clip.begin() + 1024, clip.end());
        EXPECT_EQ(feed(server, last), 0);
        // A clip that is not played still returned 0 above, so the difference shows only here. The
        // talker is new in each case and his `voice` starts afresh; PlayAudio reads 0 after
        // playing and 1 when the clip was held back.
        EXPECT_EQ(talker->voice, c.plays ? 90.0f : 0.0f);
        EXPECT_EQ(TVoiceChatReiceivePacket::PlayAudio[7], c.plays ? 0 : 1);
    }
    EXPECT_EQ(feed(stranger, {225, 7, 0, 1, 1}), 1);
    set_sv_voicechat[1] = 0;
    EXPECT_EQ(feed(server, {225, 7, 0, 1, 1}), 4);
    // TearDown() leaves the server address alone, so it is cleared here for the tests that follow.
    e_server_ip = 0;
    e_server_port = 0;
}

TEST_F(netVoice, EnteringAServerMutesEveryTalkerWhenThePlayerAsksSo) {
    e_server_ip = 0x7F000001;
    e_server_port = 36963;
    auto server = Tudp_con::Create(e_server_ip, static_cast<uint16_t>(e_server_port));
    auto mute_all_sent = [&] {
        // The request may sit in a listed packet or in `lp`, and other messages may share its
        // packet, so the three bytes are searched for at any position in both.
        std::vector<std::shared_ptr<Tudp_p>> packets = server->out;
        if (server->lp) packets.push_back(server->lp);
        const Bytes piece{225, 1, 4};
        for (const auto& p : packets)
            if (std::search(p->d.begin(), p->d.end(), piece.begin(), piece.end()) != p->d.end()) return true;
        return false;
    };
    // The round without muting has to come first: the test does not empty the server's packets
    // between rounds, so a request sent earlier would still be found.
    for (int muteall : {0, 1}) {
        SCOPED_TRACE(muteall);
        e_server = 0;
        set_voicechat_muteall = static_cast<uint8_t>(muteall);
        testing::internal::CaptureStdout();
        game_start_client();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(mute_all_sent(), muteall == 1);
    }
    set_voicechat_muteall = 0;
    e_state_set = 0;
    e_server_ip = 0;
    e_server_port = 0;
}

}  // namespace
}  // namespace zk
