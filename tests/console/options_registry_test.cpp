// The option registry: its entries, the option file writer with its re-apply
// step, the option screens and the value lookup.
#include <gtest/gtest.h>

#include "console/options.h"
#include "console_test_util.h"
#include "options_test_util.h"

namespace zk {
namespace {

using test::option;
using test::run;

// Checks the option registry from end to end: the entries themselves, how their values are saved,
// and the two screens that edit them. An entry holds a default, a value rule and cv, the screen's
// own copy of the value, which can differ from the setting the game uses. Saving compares cv with
// the default, writes the entry as a command line if they differ and otherwise runs the default as
// a command. The registry and the settings are global, so they are put back before and after each
// test.
class OptionRegistry : public ::testing::Test {
protected:
    void SetUp() override {
        e_server = 0;
        e_state_set = 0;
        start_values();
    }
    void TearDown() override { start_values(); }
    static void start_values() {
        test::reset_settings();
        // Must follow reset_settings, which puts the logging switch back to its table value as
        // well.
        set_debuglog = 0;  // no log files from the tests
        test::fresh_registry();
    }

    // save_raw of one list into memory: the lines written and the console output.
    std::vector<String> save(const TList<Tmo>& list, std::vector<String>* printed = nullptr) {
        // Re-applied options run as real commands and may print, so stdout is captured around the
        // save and handed out for checking.
        MemoryStream out;
        testing::internal::CaptureStdout();
        Tmo::save_raw(&out, list);
        String text = from_utf8(testing::internal::GetCapturedStdout());
        if (printed) *printed = text.empty() ? std::vector<String>{} : split(text, u"\n");
        // Writing leaves the position at the end, so without this the loop below would read
        // nothing.
        out.seek(0);
        std::vector<String> lines;
        while (!out.eof()) lines.push_back(out.read_line());
        return lines;
    }
    // Every option's screen value taken from its default.
    static void all_at_default(const TList<Tmo>& list) {
        // Entries start with an empty cv, which is not the default of options such as ch_size
        // (10). With this baseline a test can change one option and know that the others count as
        // unchanged.
        for (const auto& m : list) m->cv = m->def;
    }
};

TEST_F(OptionRegistry, HoldsTheTableInOrder) {
    // Both sizes include the header entries: 14 of the 81 and 16 of the 91.
    ASSERT_EQ(Tmo::list.size(), 81u);
    ASSERT_EQ(Tmo::slist.size(), 91u);
    std::vector<std::pair<int, String>> headers;
    for (const auto* list : {&Tmo::list, &Tmo::slist})
        for (const auto& m : *list) {
            if (m->header()) {
                headers.emplace_back(m->cat, m->cmd);
                EXPECT_TRUE(m->def.empty() && m->values.empty() && m->info.empty());
            } else {
                EXPECT_TRUE(settings_has_word(m->cmd)) << to_utf8(m->cmd);
            }
            // Category 100 is the border: lower numbers belong to list, the others to slist.
            EXPECT_EQ(list == &Tmo::slist, m->cat >= 100) << to_utf8(m->cmd);
        }
    // The order is that of the table, not of the category numbers: 112 stands for two headers and
    // 102 returns after 116.
    const std::vector<std::pair<int, String>> expected = {
        {0, u":Debugging"}, {1, u":Logging"}, {10, u":Menu"}, {11, u":Server List"},
        {20, u":HUD Text Display Times"}, {21, u":HUD Notifications"}, {22, u":HUD Number Colors"},
        {23, u":HUD Radar Colors"}, {30, u":Screenshots"}, {40, u":Dynamic Crosshair"}, {50, u":Scoreboard"},
        {70, u":Kill Camera"}, {80, u":Map Rendering"}, {90, u":Misc"}, {100, u":General"},
        {101, u":Battle, Damage & Armor"}, {102, u":Buying & Dropping"}, {103, u":HUD & Interface"},
        {110, u":Lua Scripts"}, {111, u":Network & Lag Compensation"}, {112, u":DDoS- & Flood Protection"},
        {112, u":Login & Remote Control (RCon)"}, {114, u":Voting"}, {115, u":Anti-Cheat"}, {116, u":Anti-Idle"},
        {102, u":Game Mode: Deathmatch"}, {121, u":Game Mode: Construction"}, {122, u":Game Mode: Zombies!"},
        {150, u":Statistics and Player Ranking"}, {160, u":Competitive Game"}};
    EXPECT_EQ(headers, expected);
    EXPECT_EQ(Tmo::list.first()->cmd, u":Debugging");
    EXPECT_EQ(Tmo::list.last()->cmd, u"steam_login_timeout");
    EXPECT_EQ(Tmo::slist.last()->cmd, u"cp_roundend");

    struct Row {
        const char16_t* cmd;
        const char16_t* def;
        const char16_t* values;
    };
    // One or more samples of each rule form: "c:" lists choices, "i:" and "f:" give a lower and
    // upper bound, "s" is text, "b" is a switch and "0" has no editor. In a range the dash is both
    // sign and separator, so "i:-1-360" means -1 to 360 and "i:-100-100" means -100 to 100.
    const Row rows[] = {
        {u"debug", u"0", u"c:0 - Off,1 - Debug Info & FPS,2 - Profiler"},
        {u"ch_size", u"10", u"i:1-100"},
        {u"ch_green", u"255", u"i:0-255"},
        {u"sb_maxresolution", u"0", u"0"},
        {u"killcam_victimtime", u"1250", u"i:0-2000"},
        {u"screen_folder", u"screens", u"s"},
        {u"sv_daylighttime", u"-1", u"i:-1-360"},
        {u"mp_damagefactor", u"1.0", u"f:0-1000"},
        {u"mp_kevlar", u"0.3", u"f:0-1"},
        {u"mp_buymenu", u"", u"s"},
        {u"mp_connectionlimit", u"64", u"i:8-4096"},
        {u"mp_kickpercent", u"0.66", u"f:0-1"},
        {u"mp_anticlock", u"2", u"c:0 - Off,1 - Weak,2 - Normal,3 - Strong"},
        {u"mp_supply_items", u"default", u"s"},
        {u"mp_zombiedmg", u"0.5", u"f:0-1"},
        {u"mp_zombiespeedmod", u"0", u"i:-100-100"},
        {u"stats", u"1", u"b"},
        {u"stats_folder", u"sys\\stats", u"s"},
    };
    for (const auto& r : rows) {
        auto m = option(r.cmd);
        ASSERT_TRUE(m) << to_utf8(r.cmd);
        EXPECT_EQ(m->def, r.def) << to_utf8(r.cmd);
        EXPECT_EQ(m->values, r.values) << to_utf8(r.cmd);
        // Building the registry reads no settings; cv is filled later, by a screen or by
        // getcvalue.
        EXPECT_TRUE(m->cv.empty());
    }
    EXPECT_EQ(option(u"radar_green")->info, u" Radar green (0-255)");
    EXPECT_EQ(option(u"mp_buymenu")->info, u"Buy Menu Items. Format: id,id,...|id,id,...|...");
}

TEST_F(OptionRegistry, AddChoosesTheListByCategory) {
    // 99 and 100 are the two sides of the border between the lists.
    Tmo::add(99, u"x99", u"b", u"0", u"");
    Tmo::add(100, u"x100", u"b", u"0", u"");
    EXPECT_EQ(Tmo::list.last()->cmd, u"x99");
    EXPECT_EQ(Tmo::slist.last()->cmd, u"x100");
    EXPECT_EQ(Tmo::slist.last()->values, u"b");
}

TEST_F(OptionRegistry, ValueLookup) {
    EXPECT_EQ(Tmo::getv(u"mp_kevlar"), u"0.3");
    EXPECT_EQ(Tmo::getv(u"mp_damagefactor"), u"1.0");
    EXPECT_EQ(Tmo::getv(u"mp_kickpercent"), u"0.66");
    EXPECT_EQ(Tmo::getv(u"sv_daylighttime"), u"-1");
    // The answer comes from the setting, not from the registry, whose default for this option is
    // the word "default".
    EXPECT_EQ(Tmo::getv(u"mp_supply_items"), u"51,58,11,22,32,35,80,73");
    run(u"ch_green 77; mp_roundtime 3");
    EXPECT_EQ(Tmo::getv(u"ch_green"), u"0");
    // The lookup reads slot 0, which the command has just set, while slot 1 still holds 5.
    EXPECT_EQ(Tmo::getv(u"mp_roundtime"), u"3");
    EXPECT_EQ(set_sv_roundtime[1], 5);  // in force only from the next server start
    // Words must match exactly, so upper case or a leading blank finds nothing. "version" is
    // answered by the script function game, but not by this lookup.
    for (const char16_t* none : {u"", u"version", u"MP_KEVLAR", u" mp_kevlar", u"sv_gm"})
        EXPECT_EQ(Tmo::getv(none), u"") << to_utf8(none);
    auto m = option(u"mp_kevlar");
    EXPECT_EQ(m->getcvalue(), u"0.3");
    // getcvalue also stores what it read, so the entry's cv is no longer empty.
    EXPECT_EQ(m->cv, u"0.3");
}

struct RawCase {
    const char16_t* cmd;
    const char16_t* cv;
    const char16_t* line;  // written line, or null: re-applied instead
};

TEST_F(OptionRegistry, SaveRawWritesChangedOptionsAndReappliesTheRest) {
    // Text options are quoted even without blanks, as "1,2|3" shows, and numbers never are in
    // these cases. Decimals are compared after the cut: 0.6601 becomes 0.66 and equals the
    // default, while 0.600 differs and is written as typed. Whole numbers get no such treatment,
    // so 030 is not 30.
    const RawCase cases[] = {
        {u"mp_luaserver", u"two words", u"mp_luaserver \"two words\""},
        {u"mp_luaserver", u"server.lua", nullptr},
        {u"mp_buymenu", u"", nullptr},
        {u"mp_buymenu", u"1,2|3", u"mp_buymenu \"1,2|3\""},
        {u"mp_kickpercent", u"0.6601", nullptr},  // equal after the cut to two decimals
        {u"mp_kickpercent", u"0.600", u"mp_kickpercent 0.600"},
        {u"mp_kevlar", u"0.300", nullptr},
        {u"mp_postspawn", u"030", u"mp_postspawn 030"},  // texts compare exactly
        {u"mp_postspawn", u"30", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(to_utf8(String(c.cmd) + u" " + c.cv));
        // Each case starts afresh, so its option is the only one that can differ from its default.
        test::fresh_registry();
        all_at_default(Tmo::slist);
        option(c.cmd)->cv = c.cv;
        std::vector<String> printed;
        auto lines = save(Tmo::slist, &printed);
        // The other options are all re-applied during this save, and none of their commands may
        // print.
        EXPECT_TRUE(printed.empty());
        if (c.line) EXPECT_EQ(lines, std::vector<String>{c.line});
        else EXPECT_TRUE(lines.empty());
    }
    // Re-applied values reach the settings, in the command's own bounds.
    test::fresh_registry();
    all_at_default(Tmo::slist);
    // The cut serves the comparison only: the setting receives the full 0.6601.
    option(u"mp_kickpercent")->cv = u"0.6601";
    // A leftover value makes it visible that an empty default is re-applied too and clears the
    // setting.
    set_sv_buymenu[0] = u"x";
    save(Tmo::slist);
    EXPECT_FLOAT_EQ(set_sv_kickpercent, 0.6601f);
    EXPECT_EQ(set_sv_buymenu[0], u"");
    // The command turns the word "default" into the real item list.
    EXPECT_EQ(set_sv_supply[0], String(kDefaultSupplyItems));
    Tmo::save_raw(nullptr, Tmo::slist);  // nothing happens
}

TEST_F(OptionRegistry, ValuesCannotEndTheirLineOrPlantCommands) {
    // Quoting alone would not be enough, since the interpreter ends a text at ";" even inside
    // quotes. Text values therefore lose quotes, semicolons and line ends, and number values stop
    // at the first character that cannot belong to them. Characters are written as one byte each:
    // U+0122, U+013B and U+010A have the low bytes 22, 3B and 0A, which are a quote, a semicolon
    // and a line feed.
    const RawCase cases[] = {
        {u"mp_luaserver", u"a\"b;echo planted\r\nc", u"mp_luaserver \"abecho plantedc\""},
        {u"mp_luaserver", u"a\u0122b\u013Bc\u010Ad", u"mp_luaserver \"abcd\""},  // judged by the byte written
        {u"mp_kickpercent", u"0.5;echo planted", u"mp_kickpercent 0.5"},
        {u"mp_postspawn", u"12 echo planted", u"mp_postspawn 12"},
        {u"mp_postspawn", u" 12\"x", u"mp_postspawn 12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(to_utf8(c.cv));
        test::fresh_registry();
        all_at_default(Tmo::slist);
        option(c.cmd)->cv = c.cv;
        std::vector<String> printed;
        EXPECT_EQ(save(Tmo::slist, &printed), std::vector<String>{c.line});
        // A planted echo that ran would show up here.
        EXPECT_TRUE(printed.empty());
    }
    // At its default after the cut, the value is re-applied: the same rule holds.
    test::fresh_registry();
    all_at_default(Tmo::slist);
    // The tail has to go before the value is compared and run: 0.66 equals the default, so the
    // value is executed at once instead of being written.
    option(u"mp_kickpercent")->cv = u"0.66;echo planted";
    std::vector<String> printed;
    EXPECT_TRUE(save(Tmo::slist, &printed).empty());
    EXPECT_TRUE(printed.empty());
    EXPECT_FLOAT_EQ(set_sv_kickpercent, 0.66f);
}

TEST_F(OptionRegistry, SavingAfterTheFirstFillWritesWhereScreensAndSettingsDiffer) {
    // The first fill copies settings into cv. Logging is on for that moment so that its screen
    // value matches its default and adds no line to the expected output.
    set_debuglog = 1;
    Tmo::updatelist_options();
    set_debuglog = 0;
    Tmo::updatelist_server();
    // ch_green is written because the screen holds 0 and the default is 255, ch_size because it
    // holds 0 instead of 10.
    EXPECT_EQ(save(Tmo::list), (std::vector<String>{u"ch_green 0", u"ch_size 0", u"ch_thickness 0",
                                                    u"ch_bordersize 0"}));
    // Saving re-applied the default of the logging switch, so it must be turned off again.
    set_debuglog = 0;
    EXPECT_EQ(set_killcam_victimtime, 1000);  // its default re-applied through the command's bounds
    // mp_anticlock runs at 1 while its default is 2, and the supply setting holds the item list
    // while its default is the word "default".
    EXPECT_EQ(save(Tmo::slist),
              (std::vector<String>{u"mp_anticlock 1", u"mp_supply_items \"51,58,11,22,32,35,80,73\""}));
}

TEST_F(OptionRegistry, MoreFileHoldsChangedClientOptionsAndReadsBack) {
    test::TempWorkFolder dir;
    // The first fill has to come before all_at_default, because it would overwrite the values set
    // there.
    Tmo::updatelist_options();
    all_at_default(Tmo::list);
    testing::internal::CaptureStdout();
    Tmo::save_options();
    set_debuglog = 0;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(load_bytes(u"sys/more.cfg").value_or("?"),
              "// Zentrik More Options\r\n// (contains only options which use not the default value)\r\n");
    EXPECT_EQ(set_killcam_victimtime, 1000);

    // A changed value is written; read back it gives the same setting.
    men_w_om_list->sel = u"hud_red\u00A6";
    Tmo::updatelist_options();  // not the first fill: the screen keeps its values
    men_w_om_in->txt = u"77";
    // 0 takes the value from the editor, 1 would take the option's default.
    Tmo::setvalue_options(0);
    option(u"screen_folder")->cv = u"my shots";
    Tmo::save_options();
    set_debuglog = 0;
    EXPECT_EQ(load_bytes(u"sys/more.cfg").value_or("?"),
              "// Zentrik More Options\r\n// (contains only options which use not the default value)\r\n"
              "hud_red 77\r\nscreen_folder \"my shots\"\r\n");
    EXPECT_EQ(set_hudr, 150);  // the screen's value reaches the setting through the file
    // Both settings get other values first, so that only reading the file can explain the results
    // below.
    run(u"hud_red 1; screen_folder x");
    parse_file(u"sys/more.cfg");
    EXPECT_EQ(set_hudr, 77);
    EXPECT_EQ(set_scr_folder, u"my shots");
}

TEST_F(OptionRegistry, UnwritableMoreFileChangesNothing) {
    test::TempWorkFolder dir;
    create_dir(u"sys/more.cfg");  // a folder in the file's place cannot be replaced
    // The command caps this setting at 1000, so a re-applied default would change 1250 to 1000 and
    // be noticed.
    set_killcam_victimtime = 1250;
    all_at_default(Tmo::list);
    testing::internal::CaptureStdout();
    Tmo::save_options();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR: failed to write 'sys\\more.cfg'\n");
    EXPECT_EQ(file_type(u"sys/more.cfg"), FILETYPE_DIR);
    EXPECT_EQ(read_dir(u"sys"), std::vector<String>{u"more.cfg"});  // no temporary file left
    EXPECT_EQ(set_killcam_victimtime, 1250);                       // nothing re-applied
}

// ---- option screens ----

struct EditCase {
    const char16_t* cmd;
    const char16_t* input;
    // The value expected in the entry after the editor has bounded and tidied the input.
    const char16_t* cv;
};

TEST_F(OptionRegistry, EditorsBoundTheirValues) {
    // Whole numbers are parsed, so 007 becomes 7 and abc becomes 0, or 1 for mp_tempbantime.
    // Decimals lose trailing zeros and are held to their range, so 1.50 ends at 1, but a word such
    // as abc is kept. Text is trimmed at both ends.
    const EditCase cases[] = {
        {u"sv_daylighttime", u"-5", u"-1"}, {u"sv_daylighttime", u"400", u"360"},
        {u"sv_daylighttime", u"12", u"12"}, {u"mp_zombiespeedmod", u"-200", u"-100"},
        {u"mp_c4timer", u"007", u"7"},      {u"mp_c4timer", u"abc", u"0"},
        {u"mp_tempbantime", u"abc", u"1"},  {u"mp_kevlar", u"1.50", u"1"},
        {u"mp_kevlar", u"0.250", u"0.25"},  {u"mp_kevlar", u"0.5", u"0.5"},
        {u"mp_kevlar", u"-1", u"0"},        {u"mp_kevlar", u"abc", u"abc"},
        {u"mp_luaserver", u"  my.lua \t", u"my.lua"},
    };
    // Fills every cv from the settings; the calls in the loop then only show the editor for the
    // selected row.
    Tmo::updatelist_server();
    for (const auto& c : cases) {
        SCOPED_TRACE(to_utf8(String(c.cmd) + u" " + c.input));
        men_w_svmo_list->sel = String(c.cmd) + u"\u00A6";
        Tmo::updatelist_server();
        EXPECT_TRUE(men_w_svmo_in->visible);
        EXPECT_FALSE(men_w_svmo_combo->visible);
        // Set after the update, which writes the option's current value into the editor.
        men_w_svmo_in->txt = c.input;
        Tmo::setvalue_server(0);
        EXPECT_EQ(option(c.cmd)->cv, c.cv);
        // The selection text carries the value, so it must be rewritten with it or it would no
        // longer match its row.
        EXPECT_EQ(men_w_svmo_list->sel, String(c.cmd) + u"\u00A6" + c.cv);
        EXPECT_EQ(Tmo::getcmd_server(), c.cmd);
    }
    // The last case left mp_luaserver selected, so this puts that option back to its default.
    Tmo::setvalue_server(1);
    EXPECT_EQ(option(u"mp_luaserver")->cv, u"server.lua");
}

TEST_F(OptionRegistry, ScreenRowsAndChoiceEditors) {
    Tmo::updatelist_server();
    // A reference, not a copy: the checks further down see the rows of later fills.
    const auto& rows = men_w_svmo_list->list;
    ASSERT_EQ(rows.size(), 91u);
    EXPECT_EQ(men_w_svmo_list->vscr->maxscr, 91);
    EXPECT_EQ(rows[0], u":General");
    EXPECT_EQ(rows[1], u"mp_postspawn\u00A630");
    // The rows show the settings in force, not the defaults: mp_anticlock appears with 1 although
    // its default is 2.
    for (const char16_t* row : {u"mp_damagefactor\u00A61.0", u"mp_kickpercent\u00A60.66", u"mp_anticlock\u00A61"})
        EXPECT_NE(std::find(rows.begin(), rows.end(), row), rows.end()) << to_utf8(row);
    EXPECT_FALSE(men_w_svmo_info->visible || men_w_svmo_save->visible || men_w_svmo_in->visible);

    // A decimal is shown cut to two places.
    option(u"mp_kickpercent")->cv = u"0.6691";
    men_w_svmo_list->sel = u"mp_kickpercent\u00A6";
    Tmo::updatelist_server();
    // Cut, not rounded: 0.6691 would round to 0.67.
    EXPECT_EQ(men_w_svmo_in->txt, u"0.66");
    EXPECT_EQ(men_w_svmo_info->title, u"Percent of votes needed to kick a player (0 to disable)");
    EXPECT_TRUE(men_w_svmo_save->visible && men_w_svmo_default->visible && men_w_svmo_link->visible);

    men_w_svmo_list->sel = u"mp_trace\u00A60";
    Tmo::updatelist_server();
    ASSERT_TRUE(men_w_svmo_combo->visible);
    // A "c:" rule gives one entry for each choice in its list.
    ASSERT_EQ(men_w_svmo_combo->combo.size(), 7u);
    EXPECT_EQ(men_w_svmo_combo->combo[6], u"6 - Most Accurate Tracing");
    men_w_svmo_combo->setid(6);
    Tmo::setvalue_server(0);
    // Only the number is stored, without the label.
    EXPECT_EQ(option(u"mp_trace")->cv, u"6");

    men_w_svmo_list->sel = u"mp_infammo\u00A60";
    Tmo::updatelist_server();
    // A switch has no choices in its rule, so it gets these two fixed entries.
    EXPECT_EQ(men_w_svmo_combo->combo, (std::vector<String>{u"0 - Off / False", u"1 - On / True"}));
    men_w_svmo_combo->setid(1);
    Tmo::setvalue_server(0);
    EXPECT_EQ(men_w_svmo_list->sel, u"mp_infammo\u00A61");

    // A header row selects nothing; the command word of a header is its title.
    men_w_svmo_list->sel = u":Voting";
    Tmo::updatelist_server();
    EXPECT_FALSE(men_w_svmo_info->visible || men_w_svmo_in->visible || men_w_svmo_combo->visible);
    EXPECT_EQ(Tmo::getcmd_server(), u":Voting");
    Tmo::setvalue_server(1);  // no descriptor: nothing changes
    men_w_svmo_list->sel.clear();
    EXPECT_EQ(Tmo::getcmd_server(), u"");

    // Later fills keep the screen's values.
    run(u"mp_postspawn 99");
    Tmo::updatelist_server();
    EXPECT_EQ(rows[1], u"mp_postspawn\u00A630");

    men_w_om_list->sel = u"sb_maxresolution\u00A60";
    Tmo::updatelist_options();
    EXPECT_TRUE(men_w_om_info->visible);
    EXPECT_FALSE(men_w_om_in->visible || men_w_om_combo->visible);  // value rule "0": no editor
}

}  // namespace
}  // namespace zk
