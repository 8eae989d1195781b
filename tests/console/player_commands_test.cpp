// The player commands as the interpreter runs them on a hosting server: what
// they change, the messages the players receive and the lines they print.
#include <algorithm>
#include <tuple>

#include "game/game_fixture.h"

#include "client/gui/hud.h"
#include "client/gui/hudtext.h"
#include "console/parse.h"
#include "console_test_util.h"
#include "core/language.h"
#include "game/game.h"
#include "lua/hooks.h"
#include "world/particles.h"
#include "world/tiles.h"

namespace zk::gametest {
namespace {

// Fixture with two joined players on a 9 by 9 map: `me` is player 1 in team 1 and `other` is
// player 2 in team 2. A test runs a console line through the interpreter, then compares the
// captured output, the game state and the bytes queued for both players. The ids are written into
// the command lines and expected messages, so the order of creation in SetUp matters.
class PlayerCommands : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // The fallback for an empty name comes from this language table entry, so the Names test
        // can expect "Player" whatever language data is loaded.
        l[36] = u"Player";
        l[641] = u"changes name to";
        // The limits in the setpos test follow from this size: -32 and 320 are already refused,
        // and 320 is (9 + 1) * 32.
        map_xsize = map_ysize = 9;
        me = player(1, true);
        me->name = u"Anna";
        other = player(2, true);
        other->name = u"Ben";
        // Joining and naming may leave packets queued. Both queues are emptied here so that the
        // first comparison in a test sees nothing but its own command.
        sent(me);
        sent(other);
    }
    void TearDown() override {
        // The map size is global and outlives the fixture object, so it is put back before the
        // base class cleans up.
        map_xsize = map_ysize = 0;
        GameTest::TearDown();
    }
    // The lines a command prints.
    std::vector<std::string> run(const char16_t* line) {
        // parse executes the line at once while printed collects the output, so state and packets
        // can be checked as soon as this returns.
        return printed([&] { parse(line); });
    }
    static std::vector<std::string> none() { return {}; }
    static bool holds(const Bytes& all, const Bytes& part) {
        return std::search(all.begin(), all.end(), part.begin(), part.end()) != all.end();
    }
    // A server text as it travels: 16-bit units, low byte first.
    static bool holds(const Bytes& all, std::u16string_view text) {
        Bytes part;
        // A character such as 'B' becomes 0x42, 0x00. Surrogate pairs need no special care because
        // each 16-bit unit is written on its own.
        for (char16_t c : text) part.insert(part.end(), {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8)});
        return holds(all, part);
    }
    // The reliability of each packet written for the player since the last call.
    static std::vector<bool> reliability(const std::shared_ptr<Tpl>& p) {
        // Packets are only inspected here and stay queued. Call this before sent for the same
        // player, because sent empties the queue.
        std::vector<bool> r;
        // The lowest bit of a packet id carries the mode: even ids are reliable, odd ones are not.
        for (const auto& packet : p->con->out) r.push_back((packet->id & 1) == 0);
        return r;
    }

    std::shared_ptr<Tpl> me, other;
};

// Each change travels as message 42, the player's id, a field number and a 16-bit value with the
// low byte first. Money 20000 is held to 16000, which is 0x3E80 and so arrives as 0x80, 0x3E.
// Speed is sent with 100 added: -20 becomes 80, and the two extreme integers end at 200 and 0
// without wrapping.
TEST_F(PlayerCommands, ValueSettersSendPlayerData) {
    // Empty `to_me` bytes mean the command is refused silently. `to_other` tells whether the
    // second player receives the same bytes or nothing, as with money, speed and maximum health.
    struct Case {
        const char16_t* line;
        Bytes to_me;
        bool to_other;
    } cases[] = {
        {u"setarmor 1 300", {42, 1, 3, 255, 0}, true},
        {u"setarmor 1 -5", {42, 1, 3, 0, 0}, true},
        {u"setrank 1 18", {}, false},
        {u"setrank 1 17", {42, 1, 11, 17, 0}, true},
        {u"setrank 1 -1", {}, false},
        {u"setscore 1 7", {42, 1, 1, 7, 0}, true},
        {u"setmoney 1 20000", {42, 1, 2, 0x80, 0x3E}, false},
        {u"setdeaths 1 3", {42, 1, 4, 3, 0}, true},
        {u"speedmod 1 -20", {42, 1, 7, 80, 0}, false},
        {u"speedmod 1 2147483647", {42, 1, 7, 200, 0}, false},
        {u"speedmod 1 -2147483648", {42, 1, 7, 0, 0}, false},
        {u"setmaxhealth 1 150", {42, 1, 8, 150, 0}, false},
        {u"setassists 1 2", {42, 1, 9, 2, 0}, true},
        {u"setmvp 1 4", {42, 1, 10, 4, 0}, true},
        {u"sethealth 1 50", {42, 1, 0, 50, 0}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.line), none()) << to_latin1(c.line);
        // Both queues are drained in each round; bytes left over from one case would otherwise
        // fail the next one.
        const Bytes seen = sent(other);
        EXPECT_EQ(sent(me), c.to_me) << to_latin1(c.line);
        EXPECT_EQ(seen, c.to_other ? c.to_me : Bytes{}) << to_latin1(c.line);
    }
    // The second setarmor case brought the armour down from 255 to 0.
    EXPECT_EQ(me->armor, 0);
    // Rank 17 is the highest accepted value. The refused -1 comes after it in the table, so this
    // also shows that a refusal keeps the old rank.
    EXPECT_EQ(me->rank, 17);
}

TEST_F(PlayerCommands, NothingHappensOutsideAHostedGame) {
    // Several of these lines carry bad arguments, such as player 7, text id 200 or position -32,
    // and would print an error in a running game. Their silence shows that the state is checked
    // before the arguments are judged.
    const char16_t* lines[] = {u"setmoney 1 100", u"sethealth 1 0", u"setname 1 Zed", u"setpos 1 -32 0",
                               u"setweapon 1 0", u"equip 1 55", u"strip 1 0", u"customkill 0 x 1",
                               u"spawnplayer 7 0 0", u"shake 1 50", u"hudtxt 200 x 0 0 0", u"trigger a"};
    for (int state : {0, 3}) {
        e_state_set = state;
        for (const char16_t* line : lines) EXPECT_EQ(run(line), none()) << to_latin1(line);
    }
    // Words that need only hosting still wait for it.
    e_server = 0;
    // With hosting on, these lines would have visible effects: the slap costs health and maket
    // moves Ben to team 1. The checks below would notice either.
    for (const char16_t* line : {u"slap Anna", u"maket Ben", u"setammo 1 0 1 1", u"flashplayer 0 50"})
        EXPECT_EQ(run(line), none()) << to_latin1(line);
    EXPECT_EQ(me->health, 100);
    EXPECT_EQ(other->team, 2);
    EXPECT_TRUE(sent(me).empty());
}

// Setting health to 0 goes through a real kill and counts one death. Repeating it on the dead
// player must not count a second one, and setmaxhealth is ignored for him as well, without a
// message.
TEST_F(PlayerCommands, HealthBelowOneKillsTheLivingOnly) {
    run(u"sethealth 1 0");
    EXPECT_EQ(me->health, 0);
    EXPECT_EQ(me->deaths, 1);
    // The first kill sends its own messages; they are dropped so that the later emptiness check
    // covers just the two ignored commands.
    sent(me);
    run(u"sethealth 1 0");
    run(u"setmaxhealth 1 200");
    EXPECT_EQ(me->deaths, 1);
    EXPECT_TRUE(sent(me).empty());
}

TEST_F(PlayerCommands, Names) {
    run(u"setname 1 \"\"");
    EXPECT_EQ(me->name, u"Player");
    // The name has 30 characters and is cut after 25, which ends it at 'y'.
    run(u"setname 1 \"abcdefghijklmnopqrstuvwxyz1234\"");
    EXPECT_EQ(me->name, u"abcdefghijklmnopqrstuvwxy");
    sent(other);
    // This equals the shortened name already in force, so nothing changes and nobody is told.
    run(u"setname 1 \"abcdefghijklmnopqrstuvwxy\"");
    EXPECT_TRUE(sent(other).empty());
    sent(me);
    // The trailing 1 shows up as the third byte of message 238, after the player's id. The name
    // follows with its length and one byte per character, unlike server texts, which use two.
    run(u"setname 2 \"Quiet\" 1");
    EXPECT_EQ(sent(me), (Bytes{238, 2, 1, 5, 'Q', 'u', 'i', 'e', 't'}));
}

TEST_F(PlayerCommands, PositionsWithinTheMap) {
    EXPECT_EQ(run(u"setpos 1 -31 0"), none());
    // The teleport tells every joined player (message 15 for player 1).
    const Bytes told = sent(other);
    // The message id and the player are compared; the four bytes after them are merely counted.
    ASSERT_EQ(told.size(), 6u);
    EXPECT_EQ(Bytes(told.begin(), told.begin() + 2), (Bytes{15, 1}));
    EXPECT_EQ(me->x, -31.0f);
    // The limits themselves are outside: -32 and 320 fail on either axis, while -31 and 319 are
    // accepted.
    for (const char16_t* line : {u"setpos 1 -32 0", u"setpos 1 0 -32", u"setpos 1 320 0", u"setpos 1 0 320"})
        EXPECT_EQ(run(line), std::vector<std::string>{"ERROR: setpos - position is out of map bounds!"})
            << to_latin1(line);
    run(u"setpos 1 319 319");
    EXPECT_EQ(me->y, 319.0f);
}

TEST_F(PlayerCommands, WeaponsEquipmentAndStripping) {
    // Player 1 starts with type 30, so the cases below can tell a type that does not exist (0)
    // from one that exists but is not carried (32).
    Titem::give(1, 30, -1, -1);
    EXPECT_EQ(run(u"setweapon 1 0"), std::vector<std::string>{"ERROR: setweapon - item with type id 0 does not exist!"});
    // A name that resolves to nothing is shown as the id it resolved to.
    EXPECT_EQ(run(u"setweapon 1 foo"), std::vector<std::string>{"ERROR: setweapon - item with type id 0 does not exist!"});
    EXPECT_EQ(run(u"setweapon 1 32"), std::vector<std::string>{"ERROR: setweapon - player does not have the item 32!"});
    sent(me);
    EXPECT_EQ(run(u"setweapon 1 30"), none());
    EXPECT_EQ(me->weapon->typ, 30);

    sent(me);
    // An armour item sets the armour value, which is announced like setarmor does it: field 3 with
    // 65. Type 83 then raises it to 205.
    run(u"equip 1 57");
    EXPECT_EQ(sent(me), (Bytes{42, 1, 3, 65, 0}));
    run(u"equip 1 83");
    EXPECT_EQ(me->armor, 205);
    EXPECT_EQ(run(u"equip 1 55"), std::vector<std::string>{"ERROR: equip - cannot equip 55 - " +
                                                           to_latin1(weapon_name[55]) +
                                                           " (this would lead to problems)!"});
    // Here the error repeats the typed word, whereas setweapon reports the id 0 that the word
    // resolved to.
    EXPECT_EQ(run(u"equip 1 nothing"), std::vector<std::string>{"ERROR: equip - item with type id nothing does not exist!"});
    run(u"equip 1 32");
    EXPECT_EQ(Titem::counttypeatplayer(1, 32), 1);

    // Stripping type 58 clears the armour even though the value came from type 83.
    run(u"strip 1 58");
    EXPECT_EQ(me->armor, 0);
    EXPECT_EQ(run(u"strip 1 55"), std::vector<std::string>{"ERROR: strip - cannot strip 55 - " +
                                                           to_latin1(weapon_name[55]) +
                                                           " (this would lead to problems)!"});
    // A misspelt name takes nothing; 0 takes everything.
    EXPECT_EQ(run(u"strip 1 nothing"), std::vector<std::string>{"ERROR: strip - item with type id nothing does not exist!"});
    // Since 0 means everything, an unknown name that fell through as 0 would empty the inventory.
    // The weapon must still be there after the error.
    EXPECT_EQ(Titem::counttypeatplayer(1, 30), 1);
    run(u"strip 1 0");
    EXPECT_EQ(Titem::counttypeatplayer(1, 30) + Titem::counttypeatplayer(1, 32), 0);
}

TEST_F(PlayerCommands, Slaps) {
    EXPECT_EQ(run(u"slap nobody"), std::vector<std::string>{"Player 'nobody' not found."});
    // Team 0 is the spectator team, so Ben is refused although his health is untouched.
    other->team = 0;
    EXPECT_EQ(run(u"slap Ben"), std::vector<std::string>{"You can't slap dead players or spectators"});
    sent(me);
    // The bot is not joined and gets id 3. His name contains a space, so the slap below also shows
    // that the word takes the rest of the line as the name.
    auto bot = player(1);
    bot->name = u"Bot Carl";
    run(u"slap Bot Carl");
    // One slap costs 10 of the 100 health points; deathslap takes all that is left.
    EXPECT_EQ(bot->health, 90);
    EXPECT_TRUE(holds(sent(me), u"Bot Carl has been slapped"));
    run(u"deathslap 3");
    EXPECT_EQ(bot->health, 0);
}

// The notice starts with two digits for the killer and two for the victim, followed by the cause:
// "0201big gun" is player 2 killing player 1. In the last case the outer spaces are dropped, but
// the double space inside the text stays.
TEST_F(PlayerCommands, CustomKillNamesTheCause) {
    // A plain text runs to the victim, the command's last word; a quoted one
    // to its quote.
    const std::tuple<const char16_t*, std::u16string, uint8_t> cases[] = {
        {u"customkill 0 Lightning 1", u"0001Lightning", 0},
        {u"customkill 0 \"Lightning\" 1", u"0001Lightning", 0},
        {u"customkill 2 \"big gun\" 1", u"0201big gun", 2},
        {u"customkill 2   big  gun   1  ", u"0201big  gun", 2},
    };
    for (const auto& [line, notice, killer] : cases) {
        // The previous case left him dead, and a dead victim is skipped, so he is revived directly
        // for each round.
        me->health = 100;
        run(line);
        EXPECT_EQ(me->health, 0) << to_latin1(line);
        const Bytes told = sent(other);
        EXPECT_TRUE(holds(told, notice)) << to_latin1(line);
        // The kill message 19 names the victim first and then the killer, with 0 when no player is
        // responsible.
        EXPECT_TRUE(holds(told, Bytes{19, 1, killer, 0, 250})) << to_latin1(line);
    }
    // A dead victim is not killed again; a text without a victim kills nobody.
    run(u"customkill 2 \"again\" 1");
    // Four cases gave four deaths, and the extra command added none.
    EXPECT_EQ(me->deaths, 4);
    // The last word is taken as the victim, and "Lightning" names no player.
    run(u"customkill 0 Lightning");
    EXPECT_EQ(other->health, 100);
}

TEST_F(PlayerCommands, TeamWordsMovePlayers) {
    // Look 5 would open the team choice instead of moving him; a spectator
    // takes look 5 only.
    run(u"maket Ben");
    EXPECT_EQ(other->team, 1);
    run(u"makect Anna");
    EXPECT_EQ(me->team, 2);
    EXPECT_EQ(run(u"makespec 2"), none());
    EXPECT_EQ(other->team, 0);
    EXPECT_EQ(run(u"makect nobody"), std::vector<std::string>{"Player 'nobody' not found."});
}

TEST_F(PlayerCommands, SpawningNeedsAPlayingPlayer) {
    // Team 3 is refused with the spectator message, which a check for team 0 alone would not give.
    other->team = 3;
    EXPECT_EQ(run(u"spawnplayer 2 0 0"),
              std::vector<std::string>{"ERROR: spawnplayer - player #2 is a spectator! Spawning not possible!"});
    EXPECT_EQ(run(u"spawnplayer 7 0 0"), std::vector<std::string>{"ERROR: spawnplayer - player #7 does not exist!"});
}

TEST_F(PlayerCommands, FlashesReachEveryoneReliablyShakesOnePlayerUnreliably) {
    // Strength 150 is held to 100. Message 48 has ten bytes, and the player sits in the first
    // 16-bit pair with 0x8000 added: 0 gives 0x00, 0x80.
    run(u"flashplayer 0 150");
    const Bytes flash{48, 5, 0x00, 0x80, 0x00, 0x80, 100, 0, 0, 0};
    EXPECT_EQ(reliability(me), std::vector<bool>{true});
    EXPECT_EQ(sent(me), flash);
    EXPECT_EQ(sent(other), flash);
    // The strength is 2 to the power of 32, which would wrap to 0 in a 32-bit integer; it must end
    // at 100 instead. Player 1 receives the message too, although it names player 2.
    run(u"flashplayer 2 4294967296");
    EXPECT_EQ(sent(me), (Bytes{48, 5, 0x02, 0x80, 0x00, 0x80, 100, 0, 0, 0}));
    sent(other);

    // A shake carries the player's id and the strength as plain 16-bit values and goes to that
    // player alone.
    run(u"shake 1 50");
    EXPECT_EQ(reliability(me), std::vector<bool>{false});
    EXPECT_EQ(sent(me), (Bytes{48, 2, 0x00, 0x80, 0x00, 0x80, 1, 0, 50, 0}));
    EXPECT_TRUE(sent(other).empty());
    // For shake, 0 does not mean everyone. The two weapon words act on the local player, and none
    // is set here.
    run(u"shake 0 50");
    run(u"weapon 30");
    run(u"lastinv");
    EXPECT_TRUE(sent(me).empty());
    EXPECT_TRUE(sent(other).empty());
}

// HUD texts go to the same joined players.
using HudCommands = PlayerCommands;

TEST_F(HudCommands, TextIdsOutsideTheTableAreRefused) {
    // hudtxt2 takes the player first, so its text id is the second number.
    for (const char16_t* line : {u"hudtxt 200 hello 0 0 0", u"hudtxt -1 hello 0 0 0", u"hudtxt2 1 200 hello 0 0 0"})
        EXPECT_EQ(run(line), std::vector<std::string>{"ERROR: hudtxt(2) - text id out of bounds (0-199 expected)!"})
            << to_latin1(line);
    EXPECT_TRUE(sent(me).empty());
}

// The flash is sent first to leave a reliable packet open. The text must then start a second one
// instead of being appended.
TEST_F(HudCommands, ATextTravelsInANewReliablePacket) {
    run(u"flashplayer 0 10");
    run(u"hudtxt 199 \"hello\" 0 0 0");
    EXPECT_EQ(reliability(me), (std::vector<bool>{true, true}));
    ASSERT_EQ(me->con->out.size(), 2u);
    // After message 234 come the text id, the length in 16-bit units, the text, both positions
    // with 0x4000 added, two option bytes and the size, which is 13 when left out.
    const Bytes text{234, 199, 5, 0, 'h', 0, 'e', 0, 'l', 0, 'l', 0, 'o', 0, 0x00, 0x40, 0x00, 0x40, 0, 0, 13};
    EXPECT_EQ(me->con->out.back()->d, text);
    sent(me);
    // Player 2's queue was not read since the flash, so it holds those 10 bytes and the text.
    EXPECT_EQ(sent(other).size(), 10u + text.size());

    // The colour code travels as ordinary text and counts towards the length of 11. Position -10
    // becomes 0x3FF6 and 20 becomes 0x4014.
    run(u"hudtxt 3 \"\u00A9255000000a\" -10 20 1 2 30");
    const Bytes coloured{234, 3, 11, 0, 0xA9, 0, '2', 0, '5', 0, '5', 0, '0', 0, '0', 0, '0', 0, '0', 0, '0', 0,
                         '0', 0, 'a', 0, 0xF6, 0x3F, 0x14, 0x40, 1, 2, 30};
    EXPECT_EQ(sent(me), coloured);

    // Positions far outside what the message carries are held to its ends.
    run(u"hudtxt 4 \"a\" 2147483647 -2147483648 0");
    EXPECT_EQ(sent(me), (Bytes{234, 4, 1, 0, 'a', 0, 0xFF, 0xFF, 0x00, 0x00, 0, 0, 13}));
}

TEST_F(HudCommands, LongTextsAreCutAndOnePlayerCanBeNamed) {
    // Of the 500 characters 400 are sent, which makes 800 bytes between 4 bytes of header and 7 of
    // position, options and size.
    run((u"hudtxt2 2 5 \"" + String(500, u'x') + u"\" 0 0 0").c_str());
    EXPECT_TRUE(sent(me).empty());
    const Bytes got = sent(other);
    ASSERT_EQ(got.size(), 4u + 800u + 7u);
    EXPECT_EQ(got[2] | got[3] << 8, 400);
}

TEST_F(HudCommands, ClearingReachesEveryJoinedPlayer) {
    run(u"hudtxtclear 0");
    // The second byte, 255, lies outside the text ids 0 to 199, so it cannot be mistaken for one.
    EXPECT_EQ(sent(me), (Bytes{0xEA, 0xFF}));
    EXPECT_EQ(sent(other), (Bytes{0xEA, 0xFF}));
    run(u"hudtxtclear 2");
    EXPECT_TRUE(sent(me).empty());
    EXPECT_EQ(sent(other), (Bytes{0xEA, 0xFF}));
}

TEST_F(PlayerCommands, TheLocalPlayerSwitchesHisOwnWeapons) {
    // A hosting client's own player; the dedicated server has none.
    e_player = me;
    Titem::give(1, 30, -1, -1);
    Titem::give(1, 1, -1, -1);
    // An open slot lets the test see whether the word really switched: success sets it to 0, while
    // the ignored call leaves 2.
    hud_slot = 2;
    e_state_set = 0;  // outside a game the word only reads its argument
    EXPECT_EQ(run(u"weapon ak-47"), none());
    EXPECT_EQ(hud_slot, 2);
    e_state_set = 2;
    run(u"weapon ak-47");
    EXPECT_EQ(me->weapon->typ, 30);
    EXPECT_EQ(hud_slot, 0);
    run(u"weapon 1");
    // Type 32 is not carried, so the hand keeps type 1, and the next lastinv still returns to 30.
    run(u"weapon 32");
    EXPECT_EQ(me->weapon->typ, 1);
    run(u"lastinv");
    EXPECT_EQ(me->weapon->typ, 30);
    // A previous weapon he no longer carries leaves the hand as it is.
    ASSERT_EQ(me->prevwpn, 1);
    Titem::freeatplayer(me->id, 1);
    run(u"lastinv");
    EXPECT_EQ(me->weapon->typ, 30);
    // The global pointer would otherwise keep this player as the local one in later tests.
    e_player.reset();
}

TEST_F(PlayerCommands, AutobuyReadsTheBuyLines) {
    test::TempWorkFolder dir;
    // The file mixes a comment, blank lines and padded lines; two trimmed buy lines must remain,
    // in file order.
    dir.write(u"sys/autobuy.cfg", "// comment\r\n\r\n  buy 30  \r\n   \r\nbuy 58\r\n");
    run(u"autobuy");
    EXPECT_EQ(hud_autobuystate, 1);
    EXPECT_EQ(hud_autobuy, (std::vector<String>{u"buy 30", u"buy 58"}));
    // A file without buy lines must also clear the list and state left by the earlier run.
    dir.write(u"sys/autobuy.cfg", "// nothing to buy\r\n");
    run(u"autobuy");
    EXPECT_EQ(hud_autobuystate, 0);
    EXPECT_TRUE(hud_autobuy.empty());
    dir.write(u"sys/autobuy.cfg", "buy 30\r\n");
    e_state_set = 0;  // read in a running game only
    run(u"autobuy");
    EXPECT_EQ(hud_autobuystate, 0);
    e_state_set = 2;
}

// A hosting client shakes its own view when the command names its player;
// the message still goes out.
TEST_F(PlayerCommands, AHostingClientShakesItsOwnView) {
    e_player = me;
    // The stronger shake wins: 30 does not lower a running 40. Values stop at 1000, a strength of
    // 0 ends the shake, and a command for player 2 leaves this view at 10.
    const struct {
        const char16_t* line;
        float before, after;
    } table[] = {{u"shake 1 50", 0, 50},  {u"shake 1 30", 40, 40}, {u"shake 1 5000", 0, 1000},
                 {u"shake 1 0", 40, 0},   {u"shake 2 50", 10, 10}};
    for (const auto& c : table) {
        e_quake = c.before;
        run(c.line);
        EXPECT_EQ(e_quake, c.after) << to_latin1(c.line);
    }
    // Four of the five rows name player 1, and each sends ten bytes, the one with strength 0
    // included.
    EXPECT_EQ(sent(me).size(), 4u * 10u);
    e_quake = 0;
    e_player.reset();
}

TEST_F(HudCommands, AClientKeepsTheTextsNamingItsPlayer) {
    e_player = me;
    run(u"hudtxt2 2 4 \"other\" 0 0 0");
    // hud_pxm counts the stored texts. This one named player 2, so nothing was kept locally.
    EXPECT_EQ(hud_pxm, 0);
    run(u"hudtxt 7 \"mine\" 10 20 1 2 30");
    EXPECT_EQ(hud_pxm_txt[7], u"mine");
    EXPECT_EQ(std::make_tuple(hud_pxm_x[7], hud_pxm_y[7], hud_pxm_a[7], hud_pxm_va[7], hud_pxm_size[7]),
              std::make_tuple(10, 20, 1, 2, 30));
    EXPECT_EQ(hud_pxm_alpha[7], 1.0f);
    run(u"hudtxt2 1 3 \"three\" 0 0 0");
    EXPECT_EQ(hud_pxm, 2);
    // The peak is the highest id in use, not the newest: storing text 3 after text 7 leaves it at
    // 7.
    EXPECT_EQ(hud_pxm_peak, 7);
    run(u"hudtxtclear 1");
    EXPECT_EQ(hud_pxm + hud_pxm_peak, 0);
    EXPECT_TRUE(hud_pxm_txt[7].empty());
    e_player.reset();
}

}  // namespace
}  // namespace zk::gametest
