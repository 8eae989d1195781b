// Joining, names and player data.
#include <lua.hpp>

#include <algorithm>
#include <tuple>

#include "game_fixture.h"

#include "client/gui/hud.h"

#include "core/language.h"
#include "game/game.h"
#include "game/stats.h"
#include "lua/hooks.h"

namespace zk::gametest {
namespace {

class gameNames : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        l[36] = u"Player";
        l[641] = u"changes name to";
    }
};

TEST_F(gameNames, TheSanitiser) {
    struct Case {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        {u"  John  ", u"John"},
        {u"  a,b;c  ", u"abc"},
        {u"12345", u"Player"},
        {u"-4", u"Player"},
        {u"007", u"007"},
        {u"PIayer*DEAD*(Radio)\u00A9x", u"Playerx"},
        {u"tab\there\u00A0\u00A6\u00AE\u00E9\u007F", u"tabhere\u00E9"},
        {u"abcdefghijklmnopqrstuvwxyz12345", u"abcdefghijklmnopqrstuvwxy"},
        {u"", u"Player"},
    };
    for (const auto& c : cases) EXPECT_EQ(player_getName(c.in), String(c.out)) << to_latin1(c.in);
}

TEST_F(gameNames, NamesAreUnique) {
    player()->name = u"Player";
    player()->name = u"Player 2";
    EXPECT_EQ(player_getName(u""), u"Player 3");
    for (int i = 3; i <= 65; ++i) Tpl::add(0, 0)->name = u"Player " + str(i);
    EXPECT_EQ(player_getName(u"Player"), u"");
}

TEST_F(gameNames, JoinAnnouncesTheNewPlayerToTheOthers) {
    auto a = player(1, true), b = player(1, true);
    b->name = u"Bob";
    game_playerjoins(b->id, b->name, u"logo.bmp", 7, u"acc", 9, u"st", 3);
    EXPECT_TRUE(sent(b).empty());
    const Bytes want{248, 2, 3, 'B', 'o', 'b', 8, 'l', 'o', 'g', 'o', '.', 'b', 'm', 'p', 7, 0, 0, 0,
                     3, 0, 'a', 'c', 'c', 9, 0, 0, 0, 0, 0, 0, 0, 2, 0, 's', 't', 3};
    EXPECT_EQ(sent(a), want);
    // His statistics record is found by the account id, else by the Steam id,
    // and takes his name; without either he has none.
    Tstats_user::list.clear();
    Tstats_user::getstats(user_korb, 7, u"Old");
    ASSERT_TRUE(b->userstats);
    auto c = player(1), d = player(1);
    c->name = u"Cy";
    game_playerjoins(c->id, c->name, u"", 0, u"", 9, u"st", 3);
    game_playerjoins(d->id, d->name, u"", 0, u"", 0, u"", 0);
    b->userstats = nullptr;
    game_playerjoins(b->id, b->name, u"", 7, u"acc", 9, u"st", 3);
    ASSERT_TRUE(b->userstats && c->userstats);
    EXPECT_EQ(std::make_tuple(b->userstats->userType, b->userstats->userID, b->userstats->name),
              std::make_tuple(user_korb, int64_t{7}, String(u"Bob")));
    EXPECT_EQ(std::make_tuple(c->userstats->userType, c->userstats->userID, c->userstats->name),
              std::make_tuple(user_steam, int64_t{9}, String(u"Cy")));
    EXPECT_FALSE(d->userstats);
    Tstats_user::list.clear();
}

TEST_F(gameNames, Renames) {
    auto p = player(1, true), other = player(1, true);
    p->name = u"Old";
    // Once per life, unless forced.
    auto lines = printed([&] { game_changename(p->id, u"  New  ", 0, 0, 1); });
    EXPECT_EQ(lines, std::vector<std::string>{"Old changes name to New"});
    EXPECT_EQ(p->name, u"New");
    const Bytes done{238, 1, 1, 3, 'N', 'e', 'w'};
    EXPECT_EQ(sent(p), done);
    EXPECT_EQ(sent(other), done);
    game_changename(p->id, u"Again", 0, 0, 0);
    EXPECT_EQ(p->name, u"New");
    EXPECT_EQ(sent(p), (Bytes{238, 255, 0, 0}));
    EXPECT_TRUE(sent(other).empty());
    game_changename(p->id, u"Forced", 0, 1, 0);
    EXPECT_EQ(p->name, u"Forced");
    sent(p);
    // A dead player's rename waits until he lives.
    p->namechanges = 0;
    p->health = 0;
    game_changename(p->id, u"Later", 0, 0, 0);
    EXPECT_EQ(p->name, u"Forced");
    EXPECT_EQ(p->namechangeto, u"Later");
    EXPECT_EQ(sent(p), (Bytes{238, 254, 0, 0}));
    // The deferred rename arrives with force 2; the hook sees it and may refuse.
    lua_reset();
    lua_pcmd(u"seen = '' function onname(id, old, new, force) seen = seen .. old .. '>' .. new .. ':' .. force .. ' '\n"
             u" if new == 'No' then return 1 end end", 0, 0);
    addhook(u"name", u"onname", 0);
    p->health = 100;
    game_changename(p->id, p->namechangeto, 0, 2, 0);
    EXPECT_EQ(p->name, u"Later");
    EXPECT_EQ(p->namechangeto, u"");
    game_changename(p->id, u"No", 0, 1, 0);
    EXPECT_EQ(p->name, u"Later");
    lua_getglobal(lua, "seen");
    EXPECT_STREQ(lua_tostring(lua, -1), "Forced>Later:2 Later>No:1 ");
    lua_pop(lua, 1);
    // Unknown ids and the reserved ones change nothing.
    game_changename(254, u"x", 0, 1, 0);
    game_changename(31, u"x", 0, 1, 0);
}

TEST_F(gameNames, AClientShowsARenameUnlessItIsSilent) {
    auto me = player(1), other = player(1);
    become_client(me);
    other->name = u"Old";
    // (new name, silent) -> the console line and the HUD notice
    struct Case {
        const char16_t* name;
        int silent;
        std::string line;
        bool notice;
    } cases[] = {{u"New", 0, "Old changes name to New", true},
                 {u"Quiet", 1, "New changes name to Quiet", false},
                 {u"Quiet", 0, "", false}};
    for (const auto& c : cases) {
        Thud_msg::freeall();
        auto lines = printed([&] { game_changename(other->id, c.name, 0, 0, c.silent); });
        EXPECT_EQ(lines, c.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.line});
        EXPECT_EQ(other->name, c.name);
        ASSERT_EQ(Thud_msg::list.size(), c.notice ? 1u : 0u) << to_latin1(c.name);
        if (c.notice) {
            EXPECT_EQ(to_latin1(Thud_msg::list.front()->txt[0]), c.line);
        }
    }
    Thud_msg::freeall();
    EXPECT_TRUE(to_server().empty());
}

TEST_F(gameNames, PlayerData) {
    auto p = player(1, true), other = player(1, true);
    struct Case {
        int field, value, sent_value;
        bool to_everyone;
    } cases[] = {
        {0, 150, 100, true}, {0, -5, 0, true},    {2, 20000, 16000, false}, {2, -1, 0, false},
        {7, 250, 200, false}, {8, 0, 1, false},   {1, 7, 7, true},          {9, 2, 2, true},
        {11, 70000, 70000 & 0xFFFF, true},        {99, 123456, 123456 & 0xFFFF, true},
        {3, 205, 205, true},  {4, 3, 3, true},    {10, 4, 4, true},
    };
    p->userstats = std::make_shared<Tstats_user>();
    p->userstats->score = 100;
    for (const auto& c : cases) {
        game_playerdata(p->id, c.field, c.value);
        const Bytes msg{42, static_cast<uint8_t>(p->id), static_cast<uint8_t>(c.field),
                        static_cast<uint8_t>(c.sent_value & 0xFF), static_cast<uint8_t>((c.sent_value >> 8) & 0xFF)};
        EXPECT_EQ(sent(p), msg) << c.field << " " << c.value;
        EXPECT_EQ(sent(other), c.to_everyone ? msg : Bytes{}) << c.field;
    }
    EXPECT_EQ(p->money, 0);
    EXPECT_EQ(p->speedmod, 100);
    EXPECT_EQ(p->maxhealth, 1);
    EXPECT_EQ(p->health, 1);
    EXPECT_EQ(p->score, 7);
    EXPECT_FLOAT_EQ(p->scoreIncTime, 0);
    EXPECT_EQ(p->assists, 2);
    EXPECT_EQ(std::make_tuple(p->armor, p->deaths, p->mvp), std::make_tuple(205, 3, 4));
    // The statistics record grows by each difference.
    EXPECT_EQ(std::make_tuple(p->userstats->score, p->userstats->assists, p->userstats->mvps),
              std::make_tuple(107, 2, 4));
    game_playerdata(p->id, 1, 5);
    EXPECT_EQ(p->userstats->score, 105);

    // Items: given, then taken away with the best remaining weapon in hand.
    game_playerdata(p->id, 5, 30);
    game_playerdata(p->id, 5, 1);
    p->setweapon(30, 0);
    game_playerdata(p->id, 6, 30);
    ASSERT_TRUE(p->weapon);
    EXPECT_EQ(p->weapon->typ, 1);
    game_playerdata(p->id, 6, 0);
    EXPECT_EQ(Titem::countatplayer(p->id, -1), 1);  // only the melee item he was handed
    ASSERT_TRUE(p->weapon);
    EXPECT_EQ(p->weapon->typ, 50);
    game_playerdata(31, 0, 5);  // nobody
}

// A bot stripped of his held weapon on the server takes the best one left
// and shows it to everybody.
TEST_F(gameNames, AStrippedBotShowsHisBestWeapon) {
    auto bot = player(1), watcher = player(2, true);
    bot->bot = 1;
    Titem::give(bot->id, 1, -1, -1);
    Titem::give(bot->id, 30, -1, -1);
    bot->setweapon(30, 0);
    sent(watcher);
    game_playerdata(bot->id, 6, 30);
    ASSERT_TRUE(bot->weapon);
    EXPECT_EQ(bot->weapon->typ, 1);
    const Bytes out = sent(watcher), told{9, static_cast<uint8_t>(bot->id), 1};
    EXPECT_NE(std::search(out.begin(), out.end(), told.begin(), told.end()), out.end());
}

// A client asks its server for a rename with the trimmed name; values the
// server sent are taken as they are, above the maximum health too.
TEST_F(gameNames, AClientAsksForARenameAndTakesTheServersValues) {
    auto me = player(1);
    become_client(me);
    to_server();
    const String before = me->name;
    game_changename(me->id, u"  Neo  ", 1, 0, 0);
    EXPECT_EQ(to_server(), (Bytes{238, 3, 'N', 'e', 'o'}));
    EXPECT_EQ(me->name, before);  // until the server announces it
    game_playerdata(me->id, 0, 150);
    EXPECT_EQ(me->health, 150);
    EXPECT_TRUE(to_server().empty());
}

// A client shows who joined.
TEST_F(gameNames, AClientShowsAJoin) {
    become_client(player(1));
    l[400] = u"$1 connected";
    Thud_msg::freeall();
    game_playerjoins(7, u"Bob", u"", 0, u"", 0, u"", 0);
    ASSERT_TRUE(Tpl::get(7));
    ASSERT_EQ(Thud_msg::list.size(), 1u);
    EXPECT_EQ(Thud_msg::list.front()->txt[0], u"Bob connected");
    Thud_msg::freeall();
}

// When the server strips the held weapon of a client's own player, the
// client takes the best one left and tells the server (message 9); another
// player's record only takes it.
TEST_F(gameNames, AClientsOwnPlayerSelectsHisBestWeaponAfterAStrip) {
    auto me = player(1), other = player(1);
    become_client(me);
    for (const auto& p : {me, other}) {
        Titem::give(p->id, 1, -1, -1);
        Titem::give(p->id, 30, -1, -1);
        p->setweapon(30, 0);
    }
    to_server();
    game_playerdata(other->id, 6, 30);
    ASSERT_TRUE(other->weapon);
    EXPECT_EQ(other->weapon->typ, 1);
    EXPECT_TRUE(to_server().empty());
    game_playerdata(me->id, 6, 30);
    ASSERT_TRUE(me->weapon);
    EXPECT_EQ(me->weapon->typ, 1);
    const Bytes out = to_server();
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0], 9);
}

}  // namespace
}  // namespace zk::gametest
