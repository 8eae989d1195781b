// Flash-bang reports and who they reach; the client's voice set-up.
#include "client/gui/flash.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "console/settings.h"
#include "core/state.h"
#include "game/player.h"
#include "net/floodguard.h"
#include "net/handlers.h"
#include "net/net.h"
#include "net/udp/udp.h"
#include "net/voice.h"

namespace zk {
namespace {

using Bytes = std::vector<uint8_t>;

// Feeds flash reports straight to the packet handler and reads the replies from the connections'
// outgoing queues. feed() places a connection and a packet in the globals udp_con and udp_p, the
// handler reads them, and sent() gathers what was written. e_server picks the role under test: a
// server relays a report to watchers, a client stores what its server sends. The last tests cover
// voice muting, the clip queue and push-to-talk. Players, connections and flood counters are
// global, so they are emptied before and after a test.
class Flash : public ::testing::Test {
protected:
    void SetUp() override {
        reset();
        e_server = 1;
        set_sv_floodprot = 1;
    }
    void TearDown() override {
        reset();
        e_server = 0;
        set_sv_floodprot = 1;
    }
    static void reset() {
        Tpl::list.clear();
        Tudp_con::list.clear();
        // Left in place, the flood counters would charge one test's reports to the next.
        Tfloodguard::freeall();
        Tfloodvio::freeall();
        udp_con.reset();
        udp_p.reset();
    }
    // A player; with `human` a joined connection of his own.
    std::shared_ptr<Tpl> add(int id, int team, int health, bool human = true, int net_mode = 1) {
        auto p = std::make_shared<Tpl>();
        p->id = id;
        p->team = team;
        p->health = health;
        p->ip = 0x7F000001;
        // The port is derived from the id, so player 1 gets 41001 and connections on the one
        // loopback address stay distinct.
        p->port = static_cast<uint16_t>(41000 + id);
        if (human) p->con = Tudp_con::Create(p->ip, p->port);
        else p->bot = 1;
        p->net_mode = net_mode;
        Tpl::list.add(p);
        return p;
    }
    // Every byte written for a connection so far.
    static Bytes sent(const std::shared_ptr<Tudp_con>& con) {
        Bytes all;
        if (!con) return all;
        for (const auto& p : con->out) all.insert(all.end(), p->d.begin(), p->d.end());
        // The packet still being filled, lp, may or may not be in the queue already. It is added
        // only when absent, so its bytes are not counted twice.
        if (con->lp && std::find(con->out.begin(), con->out.end(), con->lp) == con->out.end())
            all.insert(all.end(), con->lp->d.begin(), con->lp->d.end());
        return all;
    }
    static int feed(const std::shared_ptr<Tudp_con>& con, const Bytes& body) {
        udp_con = con;
        udp_p = Tudp_p::Create();
        udp_p->d = body;
        // Reading starts after the type byte at index 0, as the handler expects the type to have
        // been consumed.
        udp_p->readpos = 1;
        return n060_specflash();
    }
};

TEST_F(Flash, AReportReachesExactlyThoseWhoWatch) {
    auto a = add(1, 1, 100);         // the blinded player
    auto s = add(2, 0, 0);           // spectator
    auto d = add(3, 2, 0);           // dead player of team 2
    auto b = add(4, 2, 100);         // living player of team 2
    auto s2 = add(5, 0, 100);        // spectator with health
    auto bot = add(6, 0, 0, false);  // a bot has no connection
    auto j = add(7, 0, 0, true, 0);  // still joining

    EXPECT_EQ(feed(a->con, {60, 200}), kNetOk);
    EXPECT_EQ(a->fx_flash, 200);
    // The server puts the sender's id in: [60][200] from player 1 goes out as [60][1][200].
    const Bytes relay{60, 1, 200};
    EXPECT_EQ(sent(s->con), relay);
    EXPECT_EQ(sent(d->con), relay);
    EXPECT_EQ(sent(s2->con), relay);
    // Left out are the sender himself, a living player on a team, and a connection with net_mode
    // 0.
    for (const auto& p : {a, b, j}) EXPECT_TRUE(sent(p->con).empty()) << p->id;
    EXPECT_EQ(bot->fx_flash, 0);
}

TEST_F(Flash, ReportsFromStrangersOrWithoutAPlayerGoNowhere) {
    auto s = add(2, 0, 0);
    // This connection matches no player's address and port, so its report has no one to belong to.
    auto stranger = Tudp_con::Create(0x7F000001, 50000);
    EXPECT_EQ(feed(stranger, {60, 200}), kNetBadSender);
    EXPECT_EQ(feed(s->con, {60}), kNetMalformed);
    // Ids without a player are ignored, including ones past the player range.
    for (int id : {0, 40, 255}) game_setflash(id, 200, 1);
    EXPECT_TRUE(sent(s->con).empty());
    EXPECT_TRUE(sent(stranger).empty());
}

TEST_F(Flash, ASenderIsHeldToSixtyReportsInThreeSeconds) {
    auto a = add(1, 1, 100);
    auto s = add(2, 0, 0);
    // The 61st report is dropped quietly: the handler still returns kNetOk, so the sender is not
    // treated as faulty.
    for (int i = 0; i < 61; ++i) EXPECT_EQ(feed(a->con, {60, static_cast<uint8_t>(i)}), kNetOk);
    const Bytes got = sent(s->con);
    // Sixty relays of three bytes. Values start at 0, so the last one let through is 59, and the
    // dropped 60 is not stored on the sender either.
    ASSERT_EQ(got.size(), 60u * 3);
    EXPECT_EQ(got[got.size() - 1], 59);
    EXPECT_EQ(a->fx_flash, 59);
}

TEST_F(Flash, AClientStoresWhatItsServerSends) {
    e_server = 0;
    e_server_ip = 0x7F000001;
    e_server_port = 36963;
    auto a = add(1, 1, 100, false);
    auto server = Tudp_con::Create(e_server_ip, 36963);
    EXPECT_EQ(feed(server, {60, 1, 60}), kNetOk);
    EXPECT_EQ(a->fx_flash, 60);
    // The address is the server's but the port is not, and both must match, so the stored value
    // stays 60.
    EXPECT_EQ(feed(Tudp_con::Create(0x7F000001, 1), {60, 1, 200}), kNetBadSender);
    EXPECT_EQ(a->fx_flash, 60);
    // A client's own report goes to its server as [60][value].
    game_setflash(1, 200, 1);
    EXPECT_EQ(sent(server), (Bytes{60, 200}));
    e_server_ip = 0;
    e_server_port = 0;
}

TEST_F(Flash, InitPlayerVoiceSetsOneListenersRow) {
    set_server_voicemute = Array2D<int>(33, 33);
    // Valid ids run from 1 to 32. These two lie just outside, and the whole table must stay
    // untouched.
    for (int id : {0, 33}) InitPlayerVoice(id, 1);
    for (int i = 0; i <= 32; ++i)
        for (int j = 0; j <= 32; ++j) ASSERT_EQ(set_server_voicemute(i, j), 0);
    InitPlayerVoice(5, 1);
    for (int j = 1; j <= 32; ++j) EXPECT_EQ(set_server_voicemute(5, j), 1);
    EXPECT_EQ(set_server_voicemute(5, 0), 0);
    EXPECT_EQ(set_server_voicemute(4, 1), 0);
}

TEST_F(Flash, AClientQueuesOneClipForItsServer) {
    e_server = 0;
    e_server_ip = 0x7F000001;
    e_server_port = 36963;
    set_sv_voicechat[1] = 1;
    add(1, 1, 100, false);
    const std::vector<uint8_t> raw(100, 7), comp(60, 9);
    auto clip = TVoiceStream::ExportVoice(raw.data(), 100, comp.data(), 60);
    EXPECT_EQ(game_voicemessage(clip, 0, 1, 1), 1);
    EXPECT_EQ(game_voicemessage(clip, 0, 1, 1), 0);  // one clip at a time
    // Returns 1 although nothing is queued, so the result alone does not prove that a clip is
    // waiting; the list size does.
    EXPECT_EQ(game_voicemessage(clip, 0, 1, 9), 1);  // no such player: nothing to send
    ASSERT_EQ(TVoiceChatSendPacket::list.size(), 1u);
    TVoiceChatSendPacket::UpdateAll();
    auto server = Tudp_con::get(e_server_ip, 36963, 0);
    const Bytes got = sent(server);
    // Stops here on a short packet, because the next line reads five bytes from the start.
    ASSERT_GE(got.size(), 5u);
    EXPECT_EQ(Bytes(got.begin(), got.begin() + 5), (Bytes{225, 1, 0, 1, 1}));
    TVoiceChatSendPacket::Clear();
    set_sv_voicechat[1] = 0;
    e_server_ip = 0;
    e_server_port = 0;
}

TEST_F(Flash, PushToTalkFollowsTheVoiceChatMode) {
    e_server = 0;
    struct Case {
        int mode, team;
        int all, team_key;
        int recording, rec_mode;
    };
    // In mode 2 a team player's all-key records as mode 2, while a spectator's team key records
    // nothing. In mode 3 the spectator's team key does record, and mode 0 refuses both keys.
    for (const Case& c : {Case{1, 1, 1, 0, 1, 1}, Case{2, 1, 1, 0, 1, 2}, Case{2, 0, 0, 1, 0, 0},
                          Case{3, 0, 0, 1, 1, 2}, Case{0, 1, 1, 1, 0, 0}}) {
        SCOPED_TRACE(c.mode * 10 + c.team);
        e_player = add(1, c.team, 100, false);
        set_sv_voicechat[1] = static_cast<uint8_t>(c.mode);
        RecordingNow = RecordingMode = 0;
        in_down_voicesay = c.all;
        in_down_voicesayteam = c.team_key;
        game_microphone();
        EXPECT_EQ(RecordingNow, c.recording);
        if (c.recording) {
            EXPECT_EQ(RecordingMode, c.rec_mode);
        }
        // The keys are consumed even when recording was refused.
        EXPECT_EQ(in_down_voicesay + in_down_voicesayteam, 0);
        // Each row adds player 1 again, so the previous one has to go first.
        Tpl::list.clear();
    }
    e_player.reset();
    set_sv_voicechat[1] = 0;
    RecordingNow = RecordingMode = 0;
}

}  // namespace
}  // namespace zk
