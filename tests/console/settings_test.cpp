/*
 * Runs setting words through the interpreter and checks how their arguments are converted, limited
 * and stored. Many server settings have two slots: the word writes slot 0, and slot 1 holds the
 * value in force, filled by settings_copy_all or, while hosting, by the word itself. Changes that
 * clients must hear of pass through the settings_announce hook, which the fixture replaces with a
 * recorder. Further tests read values back through settings_value, count the rows of the settings
 * table and call the argument readers directly.
 */
#include <gtest/gtest.h>

#include <set>

#include "console/parse.h"
#include "console/settings.h"
#include "console/settings_def.h"
#include "console_test_util.h"
#include "core/commandline.h"
#include "core/declared_media.h"
#include "lua/bots.h"
#include "core/state.h"
#include "game/player.h"
#include "net/udp/udp.h"
#include "objects/weapons.h"

namespace zk {
namespace {

using test::run;

// Setting ids in the order they were announced. It lives outside the fixture because the hook is a
// lambda without captures.
std::vector<int> announced;

// Starts each test as a process that is not hosting and has no command line values. The fixture
// assigns no settings itself, so a test sets the values it depends on before checking a change.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        e_server = 0;
        e_state_set = 0;
        announced.clear();
        settings_announce = [](int id) { announced.push_back(id); };
        // A command line value makes the matching word ignore its argument, so leftovers would
        // disturb the conversion cases.
        cmdl_max.clear();
        cmdl_port.clear();
        cmdl_rcon.clear();
        // The supply list names item types of the weapon table.
        media_declare();
        weapons_create_arrays();
        weapons_setup();
    }
    void TearDown() override {
        // Both the hook and the player list are global; they are released here so that nothing
        // after the test records into or finds them.
        settings_announce = nullptr;
        e_server = 0;
        e_state_set = 0;
        cmdl_max.clear();
        Tpl::list.clear();
    }
};

// One line to run and the text that settings_value must then give for the word.
struct AssignCase {
    const char16_t* text;
    const char16_t* word;  // read back through the script value lookup
    const char16_t* value;
};

TEST_F(SettingsTest, WordsConvertAndClampTheirArguments) {
    // Order matters in places: sv_friendlyfire is on before the case without an argument, so its 0
    // is a real change. For mp_roundtime 1234567890123 the reader takes 123456789, which is then
    // held to 100. mp_hovertext keeps 300 - 256 = 44. In the long supply list nine entries stay,
    // with the unknown types 7 to 9 turned into 0.
    const AssignCase cases[] = {
        {u"mp_roundtime 0", u"mp_roundtime", u"1"},
        {u"mp_roundtime 1234567890123", u"mp_roundtime", u"100"},  // only 9 characters are read
        {u"mp_roundtime 3abc", u"mp_roundtime", u"3"},
        {u"mp_roundtime $10", u"mp_roundtime", u"16"},
        {u"mp_roundtime %101", u"mp_roundtime", u"5"},
        {u"sv_maxplayers 99", u"sv_maxplayers", u"32"},
        {u"sv_friendlyfire ON", u"sv_friendlyfire", u"1"},
        {u"sv_friendlyfire", u"sv_friendlyfire", u"0"},  // a missing on/off argument switches off
        {u"sv_friendlyfire 1", u"sv_friendlyfire", u"1"},
        {u"sv_friendlyfire yes", u"sv_friendlyfire", u"0"},
        {u"mp_hovertext 300", u"mp_hovertext", u"44"},  // low 8 bits
        {u"mp_hovertext -1", u"mp_hovertext", u"255"},
        {u"mp_kevlar 2", u"mp_kevlar", u"1.0"},
        {u"mp_kevlar abc", u"mp_kevlar", u"0.0"},
        {u"mp_kevlar nan", u"mp_kevlar", u"0.0"},
        {u"mp_kevlar 0.3", u"mp_kevlar", u"0.3"},
        {u"mp_damagefactor 1", u"mp_damagefactor", u"1.0"},
        {u"mp_kickpercent 0.66", u"mp_kickpercent", u"0.66"},
        {u"sv_daylighttime -5", u"sv_daylighttime", u"-1"},
        {u"mp_zombiespeedmod -200", u"mp_zombiespeedmod", u"-100"},
        {u"killcam_victimtime 5000", u"killcam_victimtime", u"1000"},
        {u"sb_maxresolution 7", u"sb_maxresolution", u"0"},
        {u"localport 70000", u"localport", u"65535"},
        {u"debug on", u"debug", u"1"},
        {u"debug 7", u"debug", u"2"},
        {u"debug -3", u"debug", u"0"},
        {u"sv_name 0123456789012345678901234567890123456789", u"sv_name", u"012345678901234567890123456789"},
        {u"sv_rconusers \"  a,b  \"", u"sv_rconusers", u"a,b"},
        {u"mp_unbuyable \"Tactical Shield\"", u"mp_unbuyable", u"Tactical Shield"},
        {u"mp_supply_items default", u"mp_supply_items", u"51,58,11,22,32,35,80,73"},
        {u"mp_supply_items 1,2,3", u"mp_supply_items", u"1,2,3"},
        // Types 7 to 9 do not exist.
        {u"mp_supply_items 1,2,3,4,5,6,7,8,9,10,11,12", u"mp_supply_items", u"1,2,3,4,5,6,0,0,0"},
        {u"ch_green 77", u"ch_green", u"0"},  // read, bounded and stored nowhere
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(to_utf8(c.text));
        // Out-of-range or unreadable arguments are corrected silently, so no case may print a
        // line.
        EXPECT_TRUE(run(c.text).empty());
        EXPECT_EQ(settings_value(c.word), c.value);
    }
}

// These words flip the current value when the argument is missing, unlike sv_friendlyfire, which
// goes to 0.
TEST_F(SettingsTest, SwitchesToggleWithoutArgument) {
    run(u"lefthand 0");
    run(u"lefthand");
    EXPECT_EQ(set_lefthand, 1);
    run(u"lefthand");
    EXPECT_EQ(set_lefthand, 0);
    run(u"lefthand 1");
    EXPECT_EQ(set_lefthand, 1);
    // The semicolon separates two commands; the second starts from the 0 set by the first.
    run(u"debug 0; debug");
    EXPECT_EQ(set_debug, 1);
}

// Each word here is another spelling for a setting and must write the same global as the main
// word.
TEST_F(SettingsTest, WordsSharingAGlobal) {
    run(u"sv_gm 3");
    EXPECT_EQ(set_sv_gamemode[0], 3);
    run(u"hud_takesshots 1");
    EXPECT_EQ(set_autoscreen, 1);
    run(u"clientport 1234");
    EXPECT_EQ(set_localport, 1234);
    run(u"mp_checkkorblogin 0");
    EXPECT_EQ(set_sv_checkkorblogin, 0);
}

TEST_F(SettingsTest, TwoSlotWordsWaitForTheServerStartUnlessHosting) {
    run(u"mp_roundtime 5");
    // Puts 5 in force, so the following 3 can be seen in slot 0 while slot 1 keeps the old value.
    settings_copy_all();
    run(u"mp_roundtime 3");
    EXPECT_EQ(set_sv_roundtime[0], 3);
    EXPECT_EQ(set_sv_roundtime[1], 5);
    EXPECT_TRUE(announced.empty());
    settings_copy_all();
    EXPECT_EQ(set_sv_roundtime[1], 3);
}

TEST_F(SettingsTest, WhileHostingChangesAreCopiedAndAnnounced) {
    // The starting values are set and copied before hosting begins; the later changes then have a
    // known value to differ from.
    run(u"mp_roundtime 5; mp_timelimit 0");
    settings_copy_all();
    e_server = 1;
    e_state_set = 2;
    run(u"mp_roundtime 3");
    EXPECT_EQ(set_sv_roundtime[1], 3);
    // 4 is the id under which mp_roundtime is announced, and 17 below belongs to sv_maxplayers.
    EXPECT_EQ(announced, std::vector<int>{4});
    run(u"mp_roundtime 3");  // unchanged: nothing sent
    EXPECT_EQ(announced, std::vector<int>{4});
    run(u"mp_timelimit 20");  // copy without announcement
    EXPECT_EQ(set_sv_timelimit[1], 20);
    EXPECT_EQ(announced, std::vector<int>{4});
    run(u"sv_maxplayers 20; sv_maxplayers 20");  // announced every time
    EXPECT_EQ(announced, (std::vector<int>{4, 17, 17}));
    run(u"stats_leaderboard 0");  // copy if changed, no announcement
    EXPECT_EQ(set_sv_leaderboard[1], 0);
    EXPECT_EQ(announced.size(), 3u);
}

// These settings cannot change under a running map. The word stores the new value in slot 0,
// leaves slot 1 alone and prints a notice instead of announcing anything.
TEST_F(SettingsTest, NextMapSettingsOnlyWarn) {
    run(u"mp_recoil 0; sv_physics 0");
    settings_copy_all();
    e_server = 1;
    e_state_set = 2;
    EXPECT_EQ(run(u"mp_recoil 1"),
              std::vector<String>{u"New mp_recoil setting will take effect after the mapchange!"});
    EXPECT_EQ(set_sv_recoil[1], 0);
    EXPECT_EQ(run(u"sv_physics 1").size(), 1u);
    // The comparison is with slot 1, the value in force. Slot 0 holds 1 at this point, so
    // comparing with that would print a notice for a change that is no longer pending.
    EXPECT_TRUE(run(u"mp_recoil 0").empty());  // back to the value in force
    e_server = 0;
    // Without hosting there is no running map to wait for, so the same change is silent.
    EXPECT_TRUE(run(u"mp_recoil 1").empty());
    EXPECT_TRUE(announced.empty());
}

TEST_F(SettingsTest, CommandLineValuesWin) {
    run(u"sv_maxplayers 8");
    cmdl_max = u"12";
    // The argument is consumed and ignored; the next word runs normally.
    EXPECT_EQ(run(u"sv_maxplayers 20 echo next"), std::vector<String>{u"next"});
    // The word leaves the earlier 8 in place; it does not write the command line's 12 either.
    EXPECT_EQ(set_sv_maxplayers[0], 8);
}

TEST_F(SettingsTest, NewRemoteControlPasswordLogsEveryoneOut) {
    run(u"sv_rcon secret");
    auto p = std::make_shared<Tpl>();
    p->validrconpw = 1;
    Tpl::list.add(p);
    // Entering the same password again is no change, so the login survives. A different one resets
    // the flag of the listed player.
    run(u"sv_rcon secret");
    EXPECT_EQ(p->validrconpw, 1);
    run(u"sv_rcon other");
    EXPECT_EQ(p->validrconpw, 0);
}

TEST_F(SettingsTest, SecondGlobalsFollow) {
    run(u"mp_connectionlimit 10");
    // 10 is raised to the minimum of 32, and the network layer's own limit must receive the
    // corrected number, not the typed one.
    EXPECT_EQ(set_sv_connectionlimit, 32);
    EXPECT_EQ(udp_s_conLimit, 32);
    run(u"bot_jointeam 2");
    EXPECT_EQ(bot_join_team, 2);
}

// The lookup needs the exact word: capitals, a leading space, a second spelling or an unknown word
// give an empty text instead of an error.
TEST_F(SettingsTest, ScriptValueLookup) {
    run(u"mp_roundtime 3");
    EXPECT_EQ(settings_value(u"mp_roundtime"), u"3");
    EXPECT_EQ(settings_value(u"MP_ROUNDTIME"), u"");
    EXPECT_EQ(settings_value(u" mp_roundtime"), u"");
    EXPECT_EQ(settings_value(u"sv_gm"), u"");  // another word for an answered setting
    EXPECT_EQ(settings_value(u"version"), u"");
    EXPECT_EQ(settings_value(u""), u"");
    EXPECT_EQ(settings_value(u"connection"), u"2");
    // The trailing space inside the quotes is kept, whereas sv_rconusers trims its text.
    run(u"bot_prefix \"[b] \"");
    EXPECT_EQ(settings_value(u"bot_prefix"), u"[b] ");
}

// The table is the single description of every setting: its rows must give
// the registry and the script answers exactly.
TEST_F(SettingsTest, TableDescribesRegistryAndAnswers) {
    // insert reports a repeated word, so two rows claiming the same word fail here by name.
    std::set<String> words;
    int answered = 0, client = 0, server = 0, client_headers = 0, server_headers = 0;
    const SettingDef* first_client = nullptr;
    const SettingDef* last_server = nullptr;
    for (const auto& d : settings_table()) {
        if (d.word) {
            EXPECT_TRUE(words.insert(d.word).second) << to_utf8(d.word);
            if (d.answer != SettingAnswer::None) ++answered;
        }
        if (!d.registry.present) continue;
        // Categories from 100 up belong to the server part of the registry, lower ones to the
        // client part.
        bool is_server = d.registry.cat >= 100;
        (is_server ? server : client)++;
        // A registry row without a word is a heading. It is counted in the totals too: 91 server
        // rows less 16 headings leave 75 settings.
        if (!d.word) (is_server ? server_headers : client_headers)++;
        if (!is_server && !first_client) first_client = &d;
        if (is_server) last_server = &d;
    }
    // These totals are fixed numbers and must be adjusted together with any row added to or
    // removed from the table.
    EXPECT_EQ(answered, 221);
    EXPECT_EQ(client, 81);
    EXPECT_EQ(client_headers, 14);
    EXPECT_EQ(server, 91);
    EXPECT_EQ(server_headers, 16);
    ASSERT_TRUE(first_client && last_server);
    EXPECT_EQ(String(first_client->header), u":Debugging");
    EXPECT_EQ(String(last_server->word), u"cp_roundend");
}

// The numbers after the text are limits for the int and float readers and the current value for
// bool and toggle. An empty text flips that value, a number passes through toggle unchanged (42),
// and minus infinity is held to the lower limit.
TEST(SettingReaders, Conventions) {
    EXPECT_EQ(parse_v_int(u"  -12", 0, 100), 0);
    EXPECT_EQ(parse_v_int(u"+7", 0, 100), 7);
    EXPECT_EQ(parse_v_bool(u"", 0), 1);
    EXPECT_EQ(parse_v_bool(u"", 1), 0);
    EXPECT_EQ(parse_v_bool(u"TRUE", 0), 1);
    EXPECT_EQ(parse_v_toggle(u"42", 0), 42);
    EXPECT_EQ(parse_v_toggle(u"Off", 1), 0);
    EXPECT_EQ(parse_v_string(u"abcdef", 3), u"abc");
    EXPECT_EQ(parse_v_float(u"-inf", -1, 1), -1.0f);
}

}  // namespace
}  // namespace zk
