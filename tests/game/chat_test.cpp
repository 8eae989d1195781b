// Chat and radio: who hears what, the flood rules, the hooks, the bots'
// ears and the operator's copy.
#include <lua.hpp>

#include <array>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "game_fixture.h"

#include "core/constants.h"
#include "core/declared_media.h"
#include "core/language.h"
#include "core/media.h"
#include "lua/bots.h"
#include "game/game.h"
#include "lua/hooks.h"
#include "net/serversound.h"

namespace zk::gametest {
namespace {

// Drives chat, radio and server messages through game_message, game_message_submit and
// game_soundpos, first as a server and then, after become_client, as a client. A server test makes
// players, submits a message and compares the bytes queued for each receiver, the console lines
// and the Lua globals its hooks wrote. A client test looks at the bytes for the server and at
// local effects such as sounds and flags. Reading a queue empties it, so every check sees what
// came since the last one. The texts in l, bot_freeze, ms and the sound lists are global, so tests
// set them before use and mostly put them back at the end.
class gameChat : public GameTest {
protected:
    void SetUp() override {
        // The base fixture has to run first, since the texts below are written over whatever it
        // leaves in l.
        GameTest::SetUp();
        bot_freeze = 0;
        l[573] = u"*DEAD*";
        l[574] = u"(Team)";
        l[634] = u"$1 has no rank";
    }
    void TearDown() override {
        bot_freeze = 0;
        GameTest::TearDown();
    }
    // The message 240 bytes a receiver gets for (from, kind, text).
    static Bytes msg240(int from, int kind, const std::u16string& text) {
        // The length counts UTF-16 units, low byte first, and each unit follows in the same order.
        // "hi" from player 1 as kind 1 gives 240, 1, 1, 2, 0, 'h', 0, 'i', 0.
        Bytes b{240, static_cast<uint8_t>(from), static_cast<uint8_t>(kind), static_cast<uint8_t>(text.size()),
                static_cast<uint8_t>(text.size() >> 8)};
        for (char16_t c : text) {
            b.push_back(static_cast<uint8_t>(c & 0xFF));
            b.push_back(static_cast<uint8_t>(c >> 8));
        }
        return b;
    }
};

// Asks game_message_submit about one sender and one receiver at a time, without sending anything.
// Kinds 1, 2 and 3 are chat, team chat and radio. The table pairs rows that differ in one value,
// so a failure points at the rule that broke.
TEST_F(gameChat, Receivers) {
    // from: team, health; to: team, health; mode; kind; text; reaches
    struct Case {
        // In mode 0 the dead reach the dead but not the living, while mode 2 lifts that.
        // Spectators count as dead, and teams 2 and 3 as one side. Radio "27" from a dead player
        // still reaches an enemy, whereas "5" from him does not even reach a living teammate.
        int ft, fh, tt, th, mode, kind;
        const char16_t* text;
        int reaches;
    } cases[] = {
        {1, 100, 2, 100, 0, 1, u"hi", 1},  {1, 0, 2, 100, 0, 1, u"hi", 0},  {1, 0, 2, 0, 0, 1, u"hi", 1},
        {1, 0, 2, 100, 2, 1, u"hi", 1},    {0, 0, 1, 100, 0, 1, u"hi", 0},  {0, 0, 0, 0, 0, 1, u"hi", 1},
        {0, 0, 1, 0, 0, 1, u"hi", 1},      {0, 0, 0, 0, 0, 2, u"hi", 1},    {0, 0, 1, 0, 0, 2, u"hi", 0},
        {1, 100, 1, 100, 0, 2, u"hi", 1},  {1, 100, 2, 100, 0, 2, u"hi", 0}, {2, 100, 3, 100, 0, 2, u"hi", 1},
        {1, 0, 1, 100, 0, 2, u"hi", 0},    {1, 0, 1, 0, 0, 2, u"hi", 1},    {1, 0, 1, 100, 2, 2, u"hi", 1},
        {1, 0, 2, 100, 0, 3, u"27", 1},    {1, 0, 1, 100, 0, 3, u"5", 0},   {1, 100, 1, 0, 0, 3, u"5", 1},
        {1, 100, 2, 100, 0, 3, u"12", 0},  {1, 100, 1, 100, 1, 3, u"5", 0}, {1, 100, 1, 100, 0, 4, u"1", 1},
        {1, 100, 1, 100, 0, 10, u"x", 0},  {1, 100, 1, 100, 0, 0, u"x", 0},
    };
    for (const auto& c : cases) {
        set_sv_gamemode = {static_cast<uint8_t>(c.mode), static_cast<uint8_t>(c.mode)};
        auto f = player(c.ft), t = player(c.tt);
        f->health = c.fh;
        t->health = c.th;
        EXPECT_EQ(game_message_submit(f->id, t->id, c.kind, c.text), c.reaches)
            << c.ft << "/" << c.fh << " -> " << c.tt << "/" << c.th << " mode " << c.mode << " kind " << c.kind;
        // Both players go before the next row, so no row meets players left by an earlier one.
        Tpl::freeall();
    }
    // Radio 12 without teams only to the sender himself.
    set_sv_gamemode = {1, 1};
    auto s = player(1);
    EXPECT_EQ(game_message_submit(s->id, s->id, 3, u"12"), 1);
    // Sender 0 is the server: its message passes although there is no player 9 and 99 is no kind
    // from the table. The same missing receiver makes a player's message fail on the next line.
    EXPECT_EQ(game_message_submit(0, 9, 99, u""), 1);
    EXPECT_EQ(game_message_submit(s->id, 9, 1, u""), 0);
}

// Follows chat from a player through cutting, hooks, relay and console. The arguments of
// game_message are sender, kind, text, whether to relay, and a single receiver or 0 for everybody.
TEST_F(gameChat, RelayHooksAndTheOperatorsCopy) {
    auto a = player(1, true), b = player(2, true), watcher = player(0, true);
    a->name = u"Ann";
    lua_reset();
    // The hook notes the length of each text it is given and returns 1 for "secret", which cancels
    // that line.
    lua_pcmd(u"seen = '' function onsay(id, t) seen = seen .. #t .. ' ' if t == 'secret' then return 1 end end", 0, 0);
    addhook(u"say", u"onsay", 0);
    const std::u16string line = u"hi\nthere";
    auto printed_lines = printed([&] { game_message(a->id, 1, String(line), 1, 0); });
    // The console copy turns the line break into a space, so one message cannot fill two console
    // lines; the relayed bytes keep the break.
    EXPECT_EQ(printed_lines, std::vector<std::string>{"Ann: hi there"});
    const Bytes relayed = msg240(a->id, 1, line);
    EXPECT_EQ(sent(a), relayed);
    EXPECT_EQ(sent(b), relayed);
    EXPECT_EQ(sent(watcher), relayed);
    // The flood counter is put back between messages, since otherwise the lines of this test would
    // add up to a kick.
    a->chatpersecond = 0;
    // A long line is cut before the hooks see it; a cancelled one goes nowhere.
    game_message(a->id, 1, String(300, u'x'), 1, 0);
    EXPECT_EQ(sent(b), msg240(a->id, 1, std::u16string(255, u'x')));
    a->chatpersecond = 0;
    EXPECT_TRUE(printed([&] { game_message(a->id, 1, u"secret", 1, 0); }).empty());
    EXPECT_TRUE(sent(b).empty());
    lua_getglobal(lua, "seen");
    // The lengths are 8 for "hi\nthere", 255 for the line of 300 after cutting, and 6 for
    // "secret", which the hook therefore saw before cancelling it.
    EXPECT_STREQ(lua_tostring(lua, -1), "8 255 6 ");
    lua_pop(lua, 1);
    // Commands and server actions stay on the server.
    a->chatpersecond = 0;
    game_message(a->id, 1, u"/rank", 1, 0);
    game_message(a->id, 4, u"1", 1, 0);
    EXPECT_TRUE(sent(b).empty());
    // Team chat of a dead player shows both markers.
    a->chatpersecond = 0;
    a->health = 0;
    EXPECT_EQ(printed([&] { game_message(a->id, 2, u"go", 1, 0); }), std::vector<std::string>{"Ann (Team) *DEAD*: go"});
}

// Messages from sender 0: the ending @C is taken off and turns kind 1 into kind 2 on the wire. A
// text for one player stays off the console, and one for the absent player 9 reaches nobody else.
TEST_F(gameChat, ServerTexts) {
    auto a = player(1, true);
    EXPECT_EQ(printed([] { game_message(0, 1, u"centred@C", 1, 0); }), std::vector<std::string>{"centred"});
    EXPECT_EQ(sent(a), msg240(0, 2, u"centred"));
    EXPECT_TRUE(printed([&] { game_message(0, 1, u"only you", 1, a->id); }).empty());
    EXPECT_EQ(sent(a), msg240(0, 1, u"only you"));
    game_message(0, 1, u"nobody", 1, 9);
    EXPECT_TRUE(sent(a).empty());
    // A captured flag clears the carriers of that side.
    a->flag = 1;
    game_message(0, 20, u"40", 1, 0);
    EXPECT_EQ(a->flag, 0);
}

// Two separate limits end in a kick: the fourth chat line in a row, and the third rank request.
// The slot of the first player kicked is free again, so the next player also gets id 1.
TEST_F(gameChat, FloodAndRankPenalties) {
    auto a = player(1, true), b = player(1, true);
    player(2, true);  // both sides stay manned, so the leave ends no round
    for (int i = 0; i < 3; ++i) game_message(a->id, 1, u"spam", 1, 0);
    // Empties the queue of the three relayed lines, so that the comparison below sees the leave
    // message alone.
    sent(b);
    game_message(a->id, 1, u"spam", 1, 0);
    EXPECT_EQ(Tpl::get(1), nullptr);
    EXPECT_EQ(sent(b), (Bytes{253, 1, 19, 0}));  // reason 19 carries an empty text

    auto r = player(1, true);
    set_stats = 1;
    // Capitals show that the command is recognised whatever its case. The timer stands at 5 after
    // this request and at 7 after the second, and the third one kicks with reason 2.
    game_message(r->id, 1, u"RANK", 1, 0);
    EXPECT_EQ(r->net_msgactiontimer, 5);
    const Bytes bytes = sent(b);
    const Bytes answer = msg240(0, 1, u" has no rank");
    // The answer is searched for within the stream, as the receiver may have been sent other
    // messages in the same step.
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), answer.begin(), answer.end()), bytes.end());
    r->chatpersecond = 0;
    game_message(r->id, 1, u"rank", 1, 0);
    EXPECT_EQ(r->net_msgactiontimer, 7);
    r->chatpersecond = 0;
    game_message(r->id, 1, u"rank", 1, 0);
    EXPECT_EQ(Tpl::get(r->id), nullptr);
    const Bytes kicked = sent(b);
    const Bytes leave{253, 1, 2};
    EXPECT_NE(std::search(kicked.begin(), kicked.end(), leave.begin(), leave.end()), kicked.end());
}

// A script error must not repeat with every line, so the first one sets bot_freeze and the bots
// hear nothing more.
TEST_F(gameChat, TheBotsHearChatUntilTheirScriptFails) {
    auto a = player(1, true);
    lua_reset();
    // The text is noted before error() is raised, which is why "boom" still appears in the result.
    lua_pcmd(u"heard = '' function ai_hear_chat(id, t, team) heard = heard .. id .. t .. team .. ' '\n"
             u" if t == 'boom' then error('x') end end\n"
             u"function ai_hear_radio(id, r) heard = heard .. 'r' .. r .. ' ' end", 0, 0);
    game_message(a->id, 2, u"hey", 1, 0);
    game_message(a->id, 3, u"5", 1, 0);
    auto lines = printed([&] { game_message(a->id, 1, u"boom", 1, 0); });
    EXPECT_NE(std::find(lines.begin(), lines.end(), "LUA ERROR (ai_hear_chat)"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "Freezing bots to stop Lua error msg flood! Use 'bot_freeze 0' to unfreeze bots!"),
              lines.end());
    EXPECT_EQ(bot_freeze, 1);
    // With the flood counter back at 0, the freeze is what keeps "later" from the script.
    a->chatpersecond = 0;
    game_message(a->id, 1, u"later", 1, 0);
    lua_getglobal(lua, "heard");
    // The digit after each chat text is the team flag: 1 for "hey" as kind 2 and 0 for "boom" as
    // kind 1.
    EXPECT_STREQ(lua_tostring(lua, -1), "1hey1 r5 1boom0 ");
    lua_pop(lua, 1);
}

// Steps the clock by hand to find the exact millisecond at which a client may send again.
TEST_F(gameChat, AClientSendsItsOwnMessagesNoFasterThanTheyAreShown) {
    auto me = player(1), other = player(1);
    become_client(me);
    game_chatsent = nullptr;
    // What a client sends has no sender id, unlike what a receiver gets: 240, the kind, the length
    // in two bytes, then the text.
    auto told = [](int kind) {
        Bytes b{240, static_cast<uint8_t>(kind), 2, 0};
        for (char16_t c : std::u16string(u"hi")) b.insert(b.end(), {static_cast<uint8_t>(c), 0});
        return b;
    };
    // (ms, from, kind, relay) and whether it goes to the server. The echo of
    // the own message at 100 is shown: a second passes before the next one
    // leaves but a server action; chat waits 51 ms after chat.
    struct Case {
        // Team chat at 50 is refused and at 51 goes out. The echo at 100 blocks radio at 1099,
        // after 999 ms, but not at 1100. Chat at 1120 passes only 20 ms later, because the message
        // before it was radio.
        int32_t at;
        std::shared_ptr<Tpl> from;
        int kind, relay;
        bool sent;
    } cases[] = {{0, me, 1, 1, true},     {50, me, 2, 1, false},  {51, me, 2, 1, true},  {100, me, 1, 0, false},
                 {1099, me, 3, 1, false}, {1099, me, 4, 1, true}, {1100, me, 3, 1, true}, {1120, me, 1, 1, true}};
    for (const auto& c : cases) {
        ms = c.at;
        game_message(c.from->id, c.kind, u"hi", c.relay, 0);
        EXPECT_EQ(to_server(), c.sent ? told(c.kind) : Bytes{}) << c.at << " kind " << c.kind;
    }
    // Others' messages are shown one a second per player.
    const std::pair<int32_t, int32_t> shown[] = {{2000, 2000}, {2900, 2000}, {3001, 3001}};
    for (auto [at, stamp] : shown) {
        ms = at;
        game_message(other->id, 1, u"yo", 0, 0);
        // The stamp shows whether a message was taken: the one at 2900 comes 900 ms after the
        // first and leaves it at 2000, the one at 3001 renews it.
        EXPECT_EQ(other->net_lastmsg->time, stamp) << at;
    }
    game_chatsent = nullptr;
}

// Gives a client the server's messages with relay 0 and checks what it does by itself. Kind 20
// carries round-end codes, 31 a console line, 10 a sound to play and 11 a sound to stop.
TEST_F(gameChat, AClientActsOnItsServersWord) {
    auto me = player(3), t = player(1), ct = player(2);
    become_client(me);
    t->flag = ct->flag = 1;
    const auto volume = set_volume;
    set_volume = 100;
    std::array<std::shared_ptr<CountingSound>, 3> announcer;  // T win, CT win, draw
    const int sounds[] = {constants::kAnnouncerTWin, constants::kAnnouncerCTWin, constants::kAnnouncerDraw};
    for (size_t i = 0; i < 3; ++i)
        sfx_r[static_cast<size_t>(sounds[i])]->r = announcer[i] = std::make_shared<CountingSound>();
    // Round-end codes: the announcer heard (-1 none), and their effects below.
    const std::pair<const char16_t*, int> ends[] = {{u"40", 0}, {u"11", 1}, {u"3", 2}, {u"5", -1}, {u"41", 1}};
    for (const auto& [code, heard] : ends) {
        // Counters and the number of sounds played this frame start at zero for each code, since
        // all codes run without a new frame between them.
        for (auto& a : announcer) a->cues = 0;
        e_soundsPlayedThisFrame = 0;
        game_message(0, 20, code, 0, 0);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(announcer[static_cast<size_t>(i)]->cues, i == heard ? 1 : 0) << to_latin1(code);
        if (String(code) == u"40") {
            // Code 40 clears the flag of the T player alone; the CT keeps his until a later code
            // of the list.
            EXPECT_EQ(std::make_pair(t->flag, ct->flag), std::make_pair(0, 1));
        }
    }
    EXPECT_EQ(ct->flag, 0);
    // The escaped VIP is this client's own player.
    EXPECT_EQ(me->health, 0);
    EXPECT_EQ(game_vipescaped, 1);
    // A console line, a sound from the server and one that would leave the
    // sound folder, and the stop of a playing server sound.
    set_debug = 1;
    auto playing = std::make_shared<Tserversound>();
    playing->file = u"loop.ogg";
    playing->channel = 1;
    Tserversound::list.add(playing);
    // The error for x.wav shows that its name got as far as the file lookup, with the volume cut
    // off and sfx/ put before it. The path with ../ prints nothing at all, so it is dropped before
    // that point.
    EXPECT_EQ(printed([] {
                  game_message(0, 31, u"hello client", 0, 0);
                  game_message(0, 10, u"x.wav;0.5", 0, 0);
                  game_message(0, 10, u"../x.wav;1", 0, 0);
                  game_message(0, 11, u"loop.ogg", 0, 0);
              }),
              (std::vector<std::string>{"hello client",
                                        "ERROR: cannot play sound 'sfx/x.wav' - file does not exist (sv_sound)"}));
    EXPECT_TRUE(Tserversound::list.empty());
    EXPECT_TRUE(to_server().empty());
    set_debug = 0;
    game_vipescaped = 0;
    // The counting sounds are taken out of the shared sound table again, so later tests do not
    // play into them.
    for (int s : sounds) sfx_r[static_cast<size_t>(s)]->r = nullptr;
    set_volume = volume;
}

TEST_F(gameChat, SoundAtAPosition) {
    auto a = player(1, true), b = player(2, true);
    game_soundpos(-10, 20, u"sfx/x.wav;0.5", 0);
    // Coordinates are sent with 32768 added, low byte first: -10 becomes 32758, or 0x7FF6, and 20
    // becomes 0x8014. The 9 is the length of "sfx/x.wav", as the volume after the semicolon is not
    // sent.
    const Bytes msg{65, 0xF6, 0x7F, 0x14, 0x80, 9, 's', 'f', 'x', '/', 'x', '.', 'w', 'a', 'v'};
    EXPECT_EQ(sent(a), msg);
    EXPECT_EQ(sent(b), msg);
    game_soundpos(0, 0, u"s", b->id);
    EXPECT_TRUE(sent(a).empty());
    // One byte for the message, four for the position, one for the length and one for the letter
    // make 7.
    EXPECT_EQ(sent(b).size(), 7u);
    EXPECT_TRUE(TPosSound::list.empty());
}

TEST_F(gameChat, AClientPlaysItsServersSoundWhereItWasMade) {
    auto me = player(3), other = player(4);
    become_client(me);
    // Whom the sound was meant for, the server's text, and whether this
    // client starts it (always at full volume, whatever volume was named).
    const struct {
        int to;
        const char16_t* text;
        bool started;
    } cases[] = {{0, u"env/rain.wav;0.3", true},
                 {me->id, u"env/rain.wav", true},
                 {other->id, u"env/rain.wav", false},
                 {0, u"../rain.wav;1", false}};
    for (const auto& c : cases) {
        // Each row compares the size of the whole list, so sounds of the row before must be gone.
        TPosSound::list.clear();
        game_soundpos(-10, 20, c.text, c.to);
        ASSERT_EQ(TPosSound::list.size(), c.started ? 1u : 0u) << to_utf8(c.text) << " to " << c.to;
        if (!c.started) continue;
        const auto& s = *TPosSound::list.first();
        EXPECT_EQ(std::make_tuple(s.file, s.x, s.y, s.vol, s.loop), std::make_tuple(String(u"env/rain.wav"), -10, 20, 1.0f, 0));
    }
    EXPECT_TRUE(to_server().empty());
    TPosSound::list.clear();
}

}  // namespace
}  // namespace zk::gametest
