// The script functions that read players, what they carry and the statistics
// of accounts.
#include <string>
#include <utility>
#include <vector>

#include "core/commandline.h"
#include "core/language.h"
#include "game/game_fixture.h"
#include "game/stats.h"
#include "script_eval.h"
#include "world/mapcycle.h"

namespace zk::gametest {
namespace {

using test::script_eval;
using test::script_run;

// Gives each test a freshly reset script state. Players, items and statistics are then set up
// straight in the game's own lists and read back as text through script expressions.
class luaScriptPlayer : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        lua_reset();
        // Has to follow the reset, because the tests need its definitions in the state they use:
        // listtext turns a returned table into text such as "1 2 3".
        script_run(test::kListText);
    }
    // The statistics and the map list are globals filled by single tests. Left in place, they
    // would change counts, ranks and votemap answers in the next test.
    void TearDown() override {
        Tstats_user::list.clear();
        map_cycle_noDouble.clear();
        GameTest::TearDown();
    }
    // Each expression against its expected text.
    static void expect_all(const std::vector<std::pair<std::string, std::string>>& cases) {
        // EXPECT rather than ASSERT, so one wrong value doesn't hide those after it; the
        // expression is printed because all cases share this line.
        for (const auto& [expr, want] : cases) EXPECT_EQ(script_eval(expr), want) << expr;
    }
};

TEST_F(luaScriptPlayer, ValuesOfOnePlayer) {
    auto human = player(2, true);
    auto bot = player(1);
    bot->bot = 1;
    bot->weapon = Titem::give(bot->id, 30, -1, -1);
    // 65535 lies far beyond the two entries of the map list and must read as empty text. The bot's
    // 1 counts from zero and gives the second entry, zk_b.
    human->votemap = 65535;
    map_cycle_noDouble = {u"zk_a", u"zk_b"};
    bot->votemap = 1;
    const std::string h = std::to_string(human->id), b = std::to_string(bot->id);
    // Value names are case-sensitive: 'Health' gives false where 'health' gives 100. Joined pairs
    // check two values at once: "00" is no weapon and type 0, "3030" is 30 from both names. The
    // ids 0 and 33 belong to no player and answer false instead of raising an error.
    expect_all({
        {"player(" + b + ", 'ip')", "0.0.0.0"},
        {"player(" + b + ", 'steamid')", "0"},
        {"player(" + b + ", 'bot')", "true"},
        {"player(" + h + ", 'ip')", "127.0.0.1"},
        {"player(" + h + ", 'port')", std::to_string(human->port)},
        {"player(" + h + ", 'bot')", "false"},
        {"player(" + h + ", 'Health')", "false"},
        {"player(" + h + ", 'health')", "100"},
        {"player(0, 'exists')", "false"},
        {"player(33, 'exists')", "false"},
        {"player(" + h + ", 'weapon') .. player(" + h + ", 'weapontype')", "00"},
        {"player(" + b + ", 'weapon') .. player(" + b + ", 'weapontype')", "3030"},
        {"player(" + h + ", 'votemap')", ""},
        {"player(" + b + ", 'votemap')", "zk_b"},
        {"player(" + h + ", 'widescreen')", "1"},
    });
}

// Nearly every number is different, so a name wired to a neighbouring field shows up as a wrong
// value. The fractions all end in .5, which a float holds exactly, so their text has no rounding
// digits.
TEST_F(luaScriptPlayer, EachValueNameReadsItsOwnField) {
    auto p = player(2, true);
    p->name = u"Ann";
    p->korbid = 101;
    p->korbname = u"kn";
    p->steamname = u"sn";
    p->ping = 102;
    p->net_idletimer = 103;
    p->look = 3;
    p->x = 104.5f;
    p->y = 105.5f;
    p->rot = 106.5f;
    p->tilex = 107;
    p->tiley = 108;
    p->health = 109;
    p->armor = 201;
    p->money = 110;
    p->score = 111;
    p->assists = 112;
    p->mvp = 113;
    p->deaths = 114;
    p->teamkills = 115;
    p->hostagekills = 116;
    p->teambuildingkills = 117;
    p->weapon = Titem::give(p->id, 30, -1, -1);
    p->weapon->mode = 2;
    // The other three flags of this kind, defusekit, gasmask and flag, are left unset and must
    // read false. That tells them apart from the three set here.
    p->nv = p->bomb = p->reload = 1;
    p->proc = 118;
    p->sprayname = u"logo.bmp";
    p->spraycol = 119;
    p->votekick = 120;
    p->favteam = 1;
    p->speedmod = 121;
    p->maxhealth = 122;
    p->validrconpw = 1;
    p->wrot = 123.5f;
    p->specpl = 124;
    p->ai_flash = 125;
    p->screenResX = 126;
    p->screenResY = 127;
    // The script value is the opposite of this field: 1 here must come back as widescreen 0.
    p->screen4by3 = 1;
    p->screenWin = 1;
    p->microphoneSupport = 1;
    p->localization = u"Deutsch";
    p->localization_iso = u"de";
    const std::vector<std::pair<const char*, const char*>> values = {
        {"name", "Ann"}, {"korb", "101"}, {"korbname", "kn"}, {"steamname", "sn"}, {"ping", "102"},
        {"idle", "103"}, {"team", "2"}, {"look", "3"}, {"x", "104.5"}, {"y", "105.5"}, {"rot", "106.5"},
        {"tilex", "107"}, {"tiley", "108"}, {"health", "109"}, {"armor", "201"}, {"money", "110"},
        {"score", "111"}, {"assists", "112"}, {"mvp", "113"}, {"deaths", "114"}, {"teamkills", "115"},
        {"hostagekills", "116"}, {"teambuildingkills", "117"}, {"weaponmode", "2"}, {"nightvision", "true"},
        {"defusekit", "false"}, {"gasmask", "false"}, {"bomb", "true"}, {"flag", "false"},
        {"reloading", "true"}, {"process", "118"}, {"sprayname", "logo.bmp"}, {"spraycolor", "119"},
        {"votekick", "120"}, {"favteam", "1"}, {"speedmod", "121"}, {"maxhealth", "122"}, {"rcon", "true"},
        {"wrot", "123.5"}, {"spectating", "124"}, {"ai_flash", "125"}, {"screenw", "126"}, {"screenh", "127"},
        {"widescreen", "0"}, {"windowed", "1"}, {"micsupport", "1"}, {"language", "Deutsch"},
        {"language_iso", "de"}, {"physicsid", "0"}, {"nosuchvalue", "false"},
    };
    const std::string id = std::to_string(p->id);
    // An unknown name, such as the last of the table, gives false and no script error.
    for (const auto& [name, want] : values)
        EXPECT_EQ(script_eval("player(" + id + ", '" + name + "')"), want) << name;
}

TEST_F(luaScriptPlayer, MouseValuesNeedAFreshAimOfALivingPlayer) {
    auto p = player(1, true);
    p->x = 500;
    p->y = 300;
    p->mx = 400;
    p->my = 200;
    p->net_mdist = 90;
    const std::string id = std::to_string(p->id);
    const std::string all = "player(" + id + ", 'mousex') .. ' ' .. player(" + id + ", 'mousey') .. ' ' .. player(" +
                            id + ", 'mousemapx') .. ' ' .. player(" + id + ", 'mousemapy') .. ' ' .. player(" + id +
                            ", 'mousedist')";
    // The aim fields are filled but net_mspec is not, so each of the five values is -1.
    EXPECT_EQ(script_eval(all), "-1 -1 -1 -1 -1");
    p->net_mspec = 360;
    // The map position is the player's position plus the mouse's offset from the point (425, 240):
    // 500 + 400 - 425 = 475 and 300 + 200 - 240 = 260. The distance is net_mdist unchanged.
    EXPECT_EQ(script_eval(all), "400 200 475 260 90");
    // The aim is still fresh here; health 0 alone is enough to turn the five values back to -1.
    p->health = 0;
    EXPECT_EQ(script_eval(all), "-1 -1 -1 -1 -1");
}

TEST_F(luaScriptPlayer, TheLocalPlayerAnswersFromTheLocalSettings) {
    auto p = player(1);
    p->screen4by3 = 1;
    p->localization = u"Deutsch";
    // From here on the player is the local one. His own fields say 4:3 and Deutsch, the settings
    // below say the opposite, so each answer shows which source was read.
    e_player = p;
    set_4by3 = 0;
    set_win = 0;
    l_name = u"English";
    // The mouse is put 30 right of and 40 below (425, 240), which makes a distance of 50 without
    // net_mdist or net_mspec being set.
    in_gmx = 425 + 30;
    in_gmy = 240 + 40;
    expect_all({
        {"player(1, 'widescreen') .. player(1, 'windowed') .. player(1, 'micsupport')", "101"},
        {"player(1, 'language')", "English"},
        {"player(1, 'mousedist')", "50"},
    });
    // The same player now answers from his own fields: screen4by3 gives widescreen 0, and
    // mousedist is -1 as he has no fresh aim. Clearing the pointer also keeps later tests from
    // seeing a local player.
    e_player = nullptr;
    set_win = 1;
    l_name.clear();
    in_gmx = in_gmy = 0;
    expect_all({
        {"player(1, 'widescreen') .. player(1, 'language')", "0Deutsch"},
        {"player(1, 'mousedist')", "-1"},
    });
}

TEST_F(luaScriptPlayer, ListsOfPlayerZero) {
    // Ids follow the order of creation, so these five are players 1 to 5 and the lists below can
    // be read by position.
    auto t = player(1), ct = player(2), vip = player(3), spectator = player(0), dead = player(2);
    dead->health = 0;
    // The spectator gets full health so that his absence from the living list is due to his team
    // and not to his health.
    spectator->health = 100;
    (void)t, (void)ct, (void)vip;
    // Team 2 takes in team 3 as well: players 2, 3 and the dead 5, or 2 and 3 among the living.
    expect_all({
        {"listtext(player(0, 'table'))", "1 2 3 4 5"},
        {"listtext(player(0, 'tableliving'))", "1 2 3"},
        {"listtext(player(0, 'team1'))", "1"},
        {"listtext(player(0, 'team2'))", "2 3 5"},
        {"listtext(player(0, 'team2living'))", "2 3"},
        {"player(0, 'Table')", "false"},
    });
}

TEST_F(luaScriptPlayer, ClosePlayersAreLivingTeamPlayersInTheRadius) {
    // Returns the player so that a caller can change him further, as the dead one below needs.
    auto at = [&](int team, float x, float y) {
        auto p = player(team);
        p->x = x;
        p->y = y;
        return p;
    };
    at(1, 100, 100);          // 1
    at(0, 100, 100);          // 2: a spectator
    // The offsets 30 and 40 give a distance of exactly 50, which still counts as inside a radius
    // of 50.
    at(3, 130, 140);          // 3: exactly 50 away
    at(2, 151, 100);          // 4: 51 away
    at(2, 100, 100)->health = 0;  // 5
    // Without a team, or with team 0, both sides would be searched; team 2 includes the team 3
    // player, yet asking for team 3 itself finds nobody. A radius of 60 brings in player 4 at 51.
    // At radius 10 the one team 2 player in reach is dead, so the answer is false.
    expect_all({
        {"listtext(closeplayers(100, 100, 50))", "1 3"},
        {"listtext(closeplayers(100, 100, 50, 1))", "1"},
        {"listtext(closeplayers(100, 100, 50, 2))", "3"},
        {"listtext(closeplayers(100, 100, 50, 3))", ""},
        {"listtext(closeplayers(100, 100, 60, 2))", "3 4"},
        {"hascloseplayers(100, 100, 50, 2)", "true"},
        {"hascloseplayers(100, 100, 10, 2)", "false"},
        {"hascloseplayers(100, 100, 100, 3)", "false"},
    });
}

TEST_F(luaScriptPlayer, CarriedItems) {
    auto p = player(1);
    auto first = Titem::give(p->id, 30, -1, -1);
    first->ammoin = 7;
    first->ammo = 11;
    // A second item of the same type, made on its own and then handed to the player. The type is
    // listed twice by playerweapons, while playerammo must answer from the first item, 7 and 11,
    // and not from this one's 1.
    auto second = Titem::add(-1, 30, 0, 0);
    second->player = p->id;
    second->ammoin = 1;
    Titem::give(p->id, 1, -1, -1);
    Titem::add(-1, 32, 3, 3);  // lying on the ground
    // A successful playerammo returns two values, which select('#') counts; a type the player
    // doesn't carry or an unknown player gives a single false. A third argument written as numeric
    // text is accepted.
    expect_all({
        {"listtext(playerweapons(1))", "30 30 1"},
        {"listtext(playerweapons(9))", ""},
        {"select('#', playerammo(1, 30)) .. ' ' .. table.concat({playerammo(1, 30)}, ' ')", "2 7 11"},
        {"playerammo(1, 32)", "false"},
        {"playerammo(9, 30)", "false"},
        {"playerammo(1, 30, '5')", "7"},
    });
    EXPECT_NE(script_eval("playerammo(1, 30, 'x')").find("bad argument #3"), std::string::npos);
}

TEST_F(luaScriptPlayer, StatisticsOfAccounts) {
    // Pushes straight into the list, so position 1 below is the second account added.
    auto add = [](int type, int64_t id, int frags, int deaths) {
        auto s = std::make_shared<Tstats_user>();
        s->userType = type;
        s->userID = id;
        s->frags = frags;
        s->deaths = deaths;
        Tstats_user::list.push_back(s);
    };
    add(user_korb, 11, 7, 0);
    add(user_korb, 12, 7, 2);
    add(user_steam, 76561198000000001LL, 3, 1);
    // Score decides the rank: account 12 comes first and account 11 second, hence the "21" at the
    // end of the cases.
    Tstats_user::list[1]->score = 100;
    // With no deaths the ratio is the frags themselves, 7, instead of a division by zero; 7 frags
    // and 2 deaths give 3.5. Counts are per account type and need no valid id. Steam ids travel as
    // text because 76561198000000001 is above 2^53, more than a Lua double holds exactly.
    expect_all({
        {"stats(11, 'killsperdeath')", "7"},
        {"stats(12, 'killsperdeath')", "3.5"},
        {"stats(12, 'frags') .. stats(12, 'deaths')", "72"},
        {"stats(0, 'count')", "2"},
        {"stats(0, 'exists')", "false"},
        {"stats(13, 'exists')", "false"},
        {"stats(11, 'Frags')", "false"},
        {"steamstats('0', 'count')", "1"},
        {"steamstats('no number', 'count')", "1"},
        {"steamstats('76561198000000001', 'frags')", "3"},
        {"steamstats('76561198000000001', 'exists')", "true"},
        {"stats(11, 'rank') .. stats(12, 'rank')", "21"},
    });
    // No line of this test sets kdratio, so the ratio must have been worked out and stored in the
    // entry itself.
    EXPECT_FLOAT_EQ(Tstats_user::getstatsornull(user_korb, 12)->kdratio, 3.5f);
}

}  // namespace
}  // namespace zk::gametest
