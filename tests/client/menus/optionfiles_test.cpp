// The client option files: start-up loading, the options, controls and
// filter files, the control list and the map types.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "client/gui/gamepad.h"
#include "client/gui/keys.h"
#include "client/gui/lists.h"
#include "client/menus/menus.h"
#include "client/menus/modlist.h"
#include "client/menus/windows.h"
#include "console/con.h"
#include "console/options.h"
#include "console/parse.h"
#include "console/settings.h"
#include "core/commandline.h"
#include "core/files.h"
#include "core/language.h"
#include "core/mods.h"
#include "core/state.h"
#include "game/modes.h"
#include "net/korb.h"
#include "net/net.h"
#include "net/server_start.h"

namespace zk {
namespace {

// Runs each test in its own temporary directory with "sys" as the system folder. The option code
// reads relative paths and keeps its results in globals, so SetUp brings those to a known state
// and TearDown undoes the ones that could affect later tests.
class OptionFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so the template has to be a
        // writable array and not a string literal.
        char tmpl[] = "/tmp/zk-optfiles-XXXXXX";
        dir_ = latin1(mkdtemp(tmpl));
        old_dir_ = current_dir();
        change_dir(dir_);
        create_dir(u"sys");
        saved_sys_ = set_sysfolder;
        set_sysfolder = u"sys";
        set_debuglog = 0;
        set_silent = 0;
        con_silent = 0;
        // State 0 means that no game is running; the dialog behaves differently otherwise.
        e_state_set = 0;
        language_load(u"EN-English");
        options_setup();
        gmode_setup();
        // Windows register themselves in this global list, so those of an earlier test go before
        // the menus are built again.
        Tgui_win::wins.clear();
        menu_setup_options();
        menu_setup_serverfilters();
        // These two widgets are made by hand: the filter count is written into the button's title
        // and the map types fill the combo.
        men_w_n_filter = Tgui_btn::Create(nullptr, u"", 16, 434, 100);
        men_w_svm_show = Tgui_combo::Create(nullptr, {String()}, 0, 0, 100);
        filters_off();
    }
    void TearDown() override {
        // Leave the directory before deleting it, or the process would be left standing in a
        // folder that no longer exists.
        change_dir(old_dir_);
        set_sysfolder = saved_sys_;
        set_clientModList.clear();
        // The browser's lists read the filters: leave none on for later tests.
        filters_off();
        delete_dir(dir_, true);
    }
    // Switches off the thirteen numeric filters and the two text filters, the same fifteen
    // settings that the filter file stores.
    static void filters_off() {
        for (int* f : {&set_f_online, &set_f_pw, &set_f_korb, &set_f_player, &set_f_bots, &set_f_full, &set_f_fog,
                       &set_f_scripts, &set_f_forcelight, &set_f_recoil, &set_f_offScreenDamage,
                       &set_f_hasTransfers, &set_f_mode})
            *f = 0;
        set_f_name.clear();
        set_f_map.clear();
    }
    static void write(StringView path, std::string_view text) { write_file_atomic(path, text); }
    // A file that cannot be read gives a text that no option file contains, so a comparison fails
    // with a clear message instead of throwing.
    static std::string read(StringView path) { return load_bytes(path).value_or("(missing)"); }
    // Runs f and returns what it printed.
    template <class F>
    static std::string printed(F f) {
        testing::internal::CaptureStdout();
        f();
        return testing::internal::GetCapturedStdout();
    }
    String dir_, old_dir_, saved_sys_;
};

TEST_F(OptionFiles, LoadOptionsRunsModFilesThenTheMoreFile) {
    create_dir(u"mods/one/", true);
    create_dir(u"mods/two/", true);
    write(u"mods/one/config.cfg", "screen_folder fromone\nhud_red 11\n");
    write(u"mods/two/config.cfg", "hud_red 22\n");
    write(u"sys/more.cfg", "screen_folder frommore\r\n");
    create_dir(u"x");
    write(u"x/config.cfg", "hud_green 99\n");
    // A marker value: x/config.cfg would turn it into 99 if it were run.
    set_hudg = 150;
    // The files run in this order and later ones win: hud_red goes from 11 to 22, and more.cfg,
    // which comes last, replaces the screen folder set by mod one. The mod without a folder is
    // passed over without a message.
    set_clientModList = {u"one", u"missing", u"two", u"../x"};
    EXPECT_EQ(printed([] { menu_loadoptions(); }), "");
    EXPECT_EQ(set_scr_folder, u"frommore");
    EXPECT_EQ(set_hudr, 22);
    EXPECT_EQ(set_hudg, 150);  // a mod name cannot lead out of the game folder

    delete_file(u"sys/more.cfg");
    EXPECT_EQ(printed([] { menu_loadoptions(); }), "ERROR: failed to load 'sys/more.cfg'\n");
}

// Both passwords are empty, so the names alone decide. With "ann" stored and in use, the session
// keeps its id 7; with "bob" stored, the id, name, mode and update timer are all cleared.
TEST_F(OptionFiles, AStoredLoginThatIsNotTheOneInUseLogsTheAccountOutHere) {
    write(u"sys/more.cfg", "");
    for (const bool same : {true, false}) {
        SCOPED_TRACE(same);
        korb_login_uname = u"ann";
        korb_login_upw.clear();  // no stored password file: the stored one is empty too
        set_korbu = same ? u"ann" : u"bob";
        korb_uname = u"ann";
        korb_uid = 7;
        korb_user_mode = 1;
        korb_user_update = 30;
        printed([] { menu_loadoptions(); });
        EXPECT_EQ(korb_uid, same ? 7 : 0);
        EXPECT_EQ(korb_uname, same ? u"ann" : u"");
        EXPECT_EQ(korb_user_mode, same ? 1 : 0);
        EXPECT_EQ(korb_user_update, same ? 30 : 0);
    }
    // The fixture does not reset the account globals, so it is done here.
    korb_login_uname.clear();
    set_korbu.clear();
    korb_uname.clear();
    korb_uid = 0;
    korb_user_mode = 0;
    korb_user_update = 0;
}

TEST_F(OptionFiles, MapTypes) {
    // A line splits at its first run of blanks, and the description loses its outer blanks but
    // keeps inner ones, as in "Hostage  Rescue". Lines without a description are dropped. The
    // fifth line is one of them, because the byte A0, a no-break space, counts as a blank.
    write(u"sys/maptypes.lst", "de\tBomb Defuse\ncs Hostage  Rescue \nonly\n \t\n\xA0x\xA0 \xA0\nfy\t  pool day\n");
    menu_loadmaptypes();
    EXPECT_EQ(set_map_prefix, (std::vector<String>{u"de", u"cs", u"fy"}));
    EXPECT_EQ(set_map_descr, (std::vector<String>{u"Bomb Defuse", u"Hostage  Rescue", u"pool day"}));
    // The combo puts an entry before the types and one after them, so three types make five
    // entries.
    EXPECT_EQ(men_w_svm_show->combo,
              (std::vector<String>{u"All Maps", u"Bomb Defuse", u"Hostage  Rescue", u"pool day", u"Other Maps"}));
    EXPECT_EQ(men_w_svm_show->title, u"All Maps");
    delete_file(u"sys/maptypes.lst");
    // A missing file is no error here: nothing is printed and the types already loaded stay.
    EXPECT_EQ(printed([] { menu_loadmaptypes(); }), "");
    EXPECT_EQ(set_map_prefix.size(), 3u);  // kept
}

TEST_F(OptionFiles, ControlList) {
    // The empty line and the one with an unclosed quote give no row, while an empty description
    // does. "$14" is replaced by text 14 of the language; "$0" and "$1500" stay as written. The
    // lists end with one empty row, so five usable lines make six rows.
    write(u"sys/controls.lst",
          "\"attack\"  \"Primary Attack\"\n"
          "\n"
          "\"blank\"\t\"\"\n"
          "\"broken\n"
          "\"use\" \"$14\"\n"
          "\"a\" \"$0\"\n"
          "\"b\" \"$1500\"\n");
    // A row takes the key of the first binding of its command, in any case.
    keynames_setup();
    Tbind::unbindall();
    Tbind::Create(u"F", u"USE");
    Tbind::Create(u"G", u"use");
    Tbind::Create(u"H", u"blank");
    menu_loadctrl();
    EXPECT_EQ(set_ctrl_bind, (std::vector<String>{u"attack", u"blank", u"use", u"a", u"b", u""}));
    EXPECT_EQ(set_ctrl_info, (std::vector<String>{u"Primary Attack", u"", u"Options", u"$0", u"$1500", u""}));
    // F and G both carry the command of the third row, and F was bound first, so its key is shown.
    // H is bound to "blank", yet that row stays at 0 because its description is empty.
    EXPECT_EQ(set_ctrl_key, (std::vector<int>{0, 0, Tbind::list.first()->key, 0, 0, 0}));
    EXPECT_NE(set_ctrl_key[2], 0);
    // The options dialog's key list scrolls over every row.
    menu_setoptions(1);
    EXPECT_EQ(men_w_oc_keys->vscr->maxscr, 6);
    // Bindings and row keys are globals that TearDown leaves alone.
    Tbind::unbindall();
    set_ctrl_key.assign(set_ctrl_key.size(), 0);
    delete_file(u"sys/controls.lst");
    // A failed load reports an error and keeps the six rows that were there.
    EXPECT_EQ(printed([] { menu_loadctrl(); }), "ERROR: failed to load 'sys\\controls.lst'\n");
    EXPECT_EQ(set_ctrl_bind.size(), 6u);
    EXPECT_EQ(printed([] { menu_loadctrldefault(); }), "ERROR: failed to load default control'\n");
}

TEST_F(OptionFiles, FilterButtonCountsActiveFilters) {
    menu_setfilterbutton();
    EXPECT_EQ(men_w_n_filter->title, u"Filters (0)");
    // Three filters are set, and the button counts settings, not their values. The title changes
    // without another call because the filter commands refresh it themselves.
    parse(u"filter_online 2; filter_mode 5; filter_map de_");
    EXPECT_EQ(men_w_n_filter->title, u"Filters (3)");
}

TEST_F(OptionFiles, FiltersWrittenFromTheWindowReadBack) {
    parse(u"filter_online 1; filter_bots 3; filter_name x");
    // Opening the window copies the current settings into its widgets. Saving goes the other way
    // and takes the values from the widgets, not from the globals.
    menu_openfiltermenu();
    EXPECT_TRUE(men_w_f->visible);
    EXPECT_EQ(men_w_f_bots->selid(), 3);
    men_w_f_mode->setid(4);
    // The semicolon and the quote are removed on saving, since either would split or end the
    // command when the file is parsed again.
    men_w_f_name->txt = u"my;quit\"server";
    menu_savefilters();
    EXPECT_EQ(read(u"sys/filters.cfg"),
              "// Zentrik Serverlist Filter Configuration\r\nfilter_online 1\r\nfilter_nokorb 0\r\nfilter_nopw 0\r\n"
              "filter_players 0\r\nfilter_bots 3\r\nfilter_notfull 0\r\nfilter_fog 0\r\nfilter_scripts 0\r\n"
              "filter_forcelight 0\r\nfilter_recoil 0\r\nfilter_offscreendamage 0\r\nfilter_transfers 0\r\n"
              "filter_mode 4\r\nfilter_name myquitserver\r\nfilter_map \r\n");
    // Moves two settings away from the saved values, so the checks below pass only if the file
    // brings them back.
    parse(u"filter_mode 0; filter_bots 0");
    EXPECT_EQ(printed([] { menu_loadfilters(); }), "");
    EXPECT_EQ(set_f_mode, 4);
    EXPECT_EQ(set_f_bots, 3);
    EXPECT_EQ(set_f_name, u"myquitserver");
    delete_file(u"sys/filters.cfg");
    EXPECT_EQ(printed([] { menu_loadfilters(); }), "ERROR: failed to load 'sys/filters.cfg'\n");
}

// Sets options by command, opens the dialog, edits two widgets and saves. The written file is then
// checked and parsed back after the settings have been changed.
TEST_F(OptionFiles, OptionsDialogWritesTheConfigurationThatReadsBack) {
    write(u"sys/more.cfg", "");
    parse(u"name \"Some One\"; lefthand 1; gore 3; drawradar 2; fowalpha 55; korb_user acc; localport 4000");
    menu_setoptions(2);
    EXPECT_EQ(men_w_o_tab->sel, 2);
    // Saving has to invert the box again, which is why the file below still says "lefthand 1".
    EXPECT_EQ(men_w_op_lefthand->state, 0);  // the hand box shows the opposite of the setting
    EXPECT_EQ(men_w_os_driver->title, u"Automatic / Default");
    EXPECT_FALSE(men_w_ogm_language->combo.empty());
    // Comes out as "Somequit Player Name T", 22 characters: the leading blanks and the semicolon
    // go, and the rest is cut off.
    men_w_op_name->txt = u"  Some;quit Player Name That Is Far Too Long";
    men_w_os_volume->scr = 40;
    // With the driver choice off, this save prints no warning; the loop further down covers the
    // other case.
    set_dx = 0;
    menu_saveoptions();
    set_debuglog = 0;  // the more-options file re-applied the client defaults
    std::string config = read(u"sys/config.cfg");
    const std::string head = "// Zentrik Configuration\r\n\r\n// Player\r\nname Somequit Player Name T\r\nmarkplayer ";
    EXPECT_EQ(config.substr(0, head.size()), head);
    // The line breaks on both sides make each search match a whole line, so "gore 3" cannot be
    // found inside a longer one.
    for (const char* line : {"\r\nlefthand 1\r\n", "\r\ngore 3\r\n", "\r\ndrawradar 2\r\n", "\r\nfowalpha 55\r\n",
                             "\r\nvolume 40\r\n", "\r\nres 0\r\n", "\r\ngraphics gl\r\n",
                             "\r\nsounddriver Automatic / Default\r\n", "\r\nlocalport 4000\r\n",
                             "\r\nkorb_user acc\r\n", "\r\n// Net\r\n"})
        EXPECT_NE(config.find(line), std::string::npos) << line;
    // The number of lines catches an option that is added or lost without being named above.
    EXPECT_EQ(std::count(config.begin(), config.end(), '\n'), 69);
    EXPECT_EQ(read(u"sys/controls.cfg"), "// Zentrik Controls\r\n");
    // The file was empty before, so the header shows that saving the dialog writes it as well.
    EXPECT_EQ(read(u"sys/more.cfg").substr(0, 24), "// Zentrik More Options\r");

    // Every option checked below gets a different value first, so none of them can pass on what
    // was left in memory.
    parse(u"name x; lefthand 0; gore 0; drawradar 0; fowalpha 1; volume 0");
    parse_file(u"sys/config.cfg");
    EXPECT_EQ(set_playername, u"Somequit Player Name T");
    EXPECT_EQ(set_lefthand, 1);
    EXPECT_EQ(set_gore, 3);
    EXPECT_EQ(set_drawradar, 2);
    EXPECT_EQ(set_fowalpha, 55);
    EXPECT_EQ(set_volume, 40);

    // The old graphics driver choice is dropped with a warning, and outside
    // a game a dialog says so too.
    for (int state : {0, 2}) {
        // A dialog left from an earlier round would make the check for state 2 fail.
        gui_req_w.reset();
        e_state_set = state;
        set_dx = 1;
        set_graphics = u"dx";
        EXPECT_EQ(printed([] { menu_saveoptions(); }), "Warning: Restart Game To Apply Graphics Driver Changes!\n");
        // Back to "no game" before the checks, so a failing one does not leave a game state behind
        // for other tests.
        e_state_set = 0;
        set_debuglog = 0;
        EXPECT_EQ(set_dx, 0);
        EXPECT_EQ(set_graphics, u"gl");
        EXPECT_EQ(gui_req_w && gui_req_w->visible == 1, state == 0) << state;
        if (state == 0) {
            EXPECT_EQ(gui_req_w->title, u"Options");
        }
    }
    gui_req_w.reset();

    // Switching the controller off releases whatever it held.
    gamepad_leftx = 0.5f;
    men_w_oc_controller_chk->state = 0;
    menu_saveoptions();
    set_debuglog = 0;
    EXPECT_EQ(set_controller, 0);
    EXPECT_EQ(gamepad_leftx, 0.0f);
}

// Opens the dialog twice, first outside a game and then with state 2, and compares what can be
// used. The player name stays editable in both; the spray, window and account controls do not.
TEST_F(OptionFiles, WhileAGameRunsTheDialogLocksAndHidesHelp) {
    write(u"sys/more.cfg", "");
    menu_setoptions(0);
    EXPECT_EQ(men_w_o_help->visible, 1);
    EXPECT_EQ(men_w_op_spray->active, 1);
    e_state_set = 2;
    menu_setoptions(5);
    // Only the opening of the dialog needs the game state; the checks read what it left in the
    // widgets.
    e_state_set = 0;
    EXPECT_EQ(men_w_o_help->visible, 0);
    for (const TguiRef& w : std::initializer_list<TguiRef>{men_w_op_spray, men_w_og_win, men_w_og_4by3,
                                                           men_w_og_tileani, men_w_on_korbu, men_w_on_korbp,
                                                           men_w_on_forgotpw, men_w_on_createaccount,
                                                           men_w_on_downloadfiles})
        EXPECT_EQ(w->active, 0);
    EXPECT_EQ(men_w_op_name->active, 1);
    // A window mode given on the command line locks its two boxes outside a
    // game too.
    cmdl_fullscreen = 1;
    // The tile animation box stays usable here, which tells this lock from the one during a game.
    menu_setoptions(3);
    cmdl_fullscreen = -1;
    EXPECT_EQ(men_w_og_win->active, 0);
    EXPECT_EQ(men_w_og_4by3->active, 0);
    EXPECT_EQ(men_w_og_tileani->active, 1);
}

// An "sv_mods" line in an option file read for the dialog leaves the mod lists
// as they are.
TEST_F(OptionFiles, TheDialogsOptionReadingLeavesTheModListsAlone) {
    // Opening the dialog reads this file, so the line does get parsed; the checks show that the
    // parsing does not replace the list given on the command line.
    write(u"sys/more.cfg", "sv_mods zk_one,zk_two\r\n");
    men_w_modlist = Tgui_modlist::Create(nullptr, 0, 0, 100, 100, nullptr);
    const auto saved = set_cmdModList;
    set_cmdModList = {u"zk_kept"};
    menu_setoptions(0);
    EXPECT_EQ(set_cmdModList, (std::vector<String>{u"zk_kept"}));
    // The dialog asks the mod list to load its rows again and does not do so itself at this point.
    EXPECT_EQ(men_w_modlist->reload_mods, 1);
    set_cmdModList = saved;
    // The list is a global with no parent window, so it is released here and not by clearing the
    // windows.
    men_w_modlist.reset();
}

}  // namespace
}  // namespace zk
