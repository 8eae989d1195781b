// The create-server dialog: the configuration file it writes and the
// controls it fills from that file when it opens.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "client/gui/widgets.h"
#include "client/menus/maplist.h"
#include "client/menus/menuloop.h"
#include "client/menus/menus.h"
#include "client/menus/modlist.h"
#include "client/menus/windows.h"
#include "console/con.h"
#include "console/options.h"
#include "console/settings.h"
#include "core/files.h"
#include "core/language.h"
#include "core/state.h"
#include "game/modes.h"

namespace zk {
namespace {

// Builds the create-server dialog in a temporary folder and checks both directions of its traffic
// with sys/server.cfg. menu_saveserveroptions() writes the controls to the file, menu_setserver()
// runs the file and fills the controls, and menu_liveupdate() keeps dependent controls in step
// while the dialog is open. The working folder, set_sysfolder and the server settings are
// process-wide, so SetUp() saves or sets them and TearDown() puts them back. Tests set
// men_w_sv->visible to 0 before a call that is meant to open the dialog afresh.
class CreateServer : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp() writes the chosen name into its argument, so the template must be a writable
        // array and not a string literal.
        char tmpl[] = "/tmp/zk-createsv-XXXXXX";
        dir_ = latin1(mkdtemp(tmpl));
        old_dir_ = current_dir();
        // From here on relative paths such as sys/server.cfg and maps/ land in the temporary
        // folder.
        change_dir(dir_);
        create_dir(u"sys");
        create_dir(u"maps");
        saved_sys_ = set_sysfolder;
        set_sysfolder = u"sys";
        set_silent = 1;
        e_state_set = 0;
        language_load(u"EN-English");
        options_setup();
        gmode_setup();
        Tgui_win::wins.clear();
        menu_setup_createserver();
    }
    void TearDown() override {
        // The working folder is left before delete_dir() removes it, and later tests find their
        // old relative paths again.
        change_dir(old_dir_);
        set_sysfolder = saved_sys_;
        // Tests write these settings directly or by running the configuration file, and the values
        // would otherwise carry over.
        set_sv_name[0].clear();
        set_sv_password[0].clear();
        set_sv_postspawn = 30;
        set_silent = 0;
        delete_dir(dir_, true);
    }
    // A file that can't be read gives an empty vector, so tests of the layout assert the line
    // count before they index.
    static std::vector<String> lines() {
        auto read = read_lines(u"sys/server.cfg");
        return read ? *read : std::vector<String>{};
    }
    String dir_, old_dir_, saved_sys_;
};

// The first 48 lines have fixed places, so they are checked by index; changed options follow under
// the More heading.
TEST_F(CreateServer, TheFileHoldsTheFixedLinesThenTheChangedOptions) {
    men_w_svs_name->txt = u"My Own Server";
    men_w_svs_pw->txt = u"pass word";
    men_w_svs_port->txt = u"36963";
    men_w_svs_ff->state = 1;
    men_w_svs_gamemode->setid(2);
    men_w_svm_map->sel = u"zk_outpost";
    men_w_sva_buyt->txt = u"0.5";
    men_w_svb_team->sel = 2;
    // This option has no fixed line. It must change before updatelist_server() runs, which gathers
    // the changed options that the save then writes.
    set_sv_postspawn = 45;
    Tmo::updatelist_server();
    menu_saveserveroptions();
    const auto got = lines();
    ASSERT_GE(got.size(), 50u);
    EXPECT_EQ(got[0], u"// Zentrik Server Configuration");
    EXPECT_EQ(got[1], u"");
    EXPECT_EQ(got[3], u"sv_name My Own Server");  // blanks as typed
    EXPECT_EQ(got[4], u"sv_hostport 36963");
    EXPECT_EQ(got[5], u"sv_password pass word");
    EXPECT_EQ(got[9], u"sv_friendlyfire 1");
    EXPECT_EQ(got[17], u"sv_gamemode 2");
    EXPECT_EQ(got[20], u"// Map");
    EXPECT_EQ(got[21], u"sv_map zk_outpost");
    EXPECT_EQ(got[29], u"mp_buytime 0.5");
    EXPECT_EQ(got[44], u"bot_jointeam 2");
    EXPECT_EQ(got[48], u"// More");
    // The place of a changed option among the others is not fixed, so the search covers everything
    // after the More heading.
    EXPECT_NE(std::find(got.begin() + 49, got.end(), u"mp_postspawn 45"), got.end());
    struct stat st {};
    ASSERT_EQ(stat("sys/server.cfg", &st), 0);
    // The mask drops the file type bits; what remains must be read and write for the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);  // it holds the passwords
}

// Quotes, semicolons and line breaks are stripped from typed texts, since each could end a value
// and start a second command. The text after them stays, joined to the value: the rcon box yields
// one line, not two.
TEST_F(CreateServer, TypedTextsCannotAddCommandsAndABadMapIsLeftOut) {
    men_w_svs_name->txt = u"evil\"; quit";
    men_w_svs_rcon->txt = u"a\nrcon_password x";
    // A map name with a semicolon is not cleaned like the texts: its whole line is left out, and
    // the blank line after the section moves up to index 21.
    men_w_svm_map->sel = u"de_x;quit";
    menu_saveserveroptions();
    const auto got = lines();
    ASSERT_GE(got.size(), 48u);
    EXPECT_EQ(got[3], u"sv_name evil quit");
    EXPECT_EQ(got[6], u"sv_rcon arcon_password x");
    EXPECT_EQ(got[20], u"// Map");
    EXPECT_EQ(got[21], u"");  // no map line
    for (const auto& line : got) EXPECT_EQ(line.find(u"de_x"), String::npos);
}

// The test never ticks quick play itself: the [Q] mark in the saved name is what ticks the box
// when the file is read back.
TEST_F(CreateServer, AQuickPlayNameRoundTripsToItsBox) {
    men_w_svs_name->txt = u"[Q] Quick one";
    menu_saveserveroptions();
    EXPECT_EQ(lines()[3], u"sv_name [Q] Quick one");
    // Emptied so that the name found below can only have come from the file.
    men_w_svs_name->txt.clear();
    men_w_sv->visible = 0;
    menu_setserver(3);
    EXPECT_EQ(men_w_svs_name->txt, u"[Q] Quick one");
    EXPECT_EQ(men_w_svs_quickplay->state, 1);
    EXPECT_EQ(men_w_sv->title, l[132]);
    EXPECT_EQ(men_w_svb_prefix->visible, 1);  // the bots tab
    EXPECT_EQ(men_w_svs_name->visible, 0);
    EXPECT_EQ(men_w_svs_port->active, 1);

    // In this state the dialog takes another title and locks the port box. It is still open from
    // the call above, so the second call also shows the switch from the bots tab to the first one.
    e_state_set = 2;
    menu_setserver(0);
    EXPECT_EQ(men_w_sv->title, l[184]);
    EXPECT_EQ(men_w_svs_port->active, 0);
    EXPECT_EQ(men_w_svs_name->visible, 1);
    e_state_set = 0;
}

// Opening the dialog runs the file, but its mod line leaves the mod lists
// as they are.
TEST_F(CreateServer, OpeningTheDialogLeavesTheModListsAlone) {
    write_file_atomic(u"sys/server.cfg", std::string_view("sv_name zk opened\r\nsv_mods zk_one\r\n"));
    // Opening the dialog sets reload_mods on this global widget, so the test has to supply one.
    men_w_modlist = Tgui_modlist::Create(nullptr, 0, 0, 100, 100, nullptr);
    const auto saved = set_cmdModList;
    set_cmdModList = {u"zk_kept"};
    men_w_sv->visible = 0;
    menu_setserver(0);
    EXPECT_EQ(men_w_svs_name->txt, u"zk opened");
    // The file names zk_one, yet the list set before opening is still in place.
    EXPECT_EQ(set_cmdModList, (std::vector<String>{u"zk_kept"}));
    EXPECT_EQ(men_w_modlist->reload_mods, 1);
    set_cmdModList = saved;
    men_w_modlist.reset();
}

TEST_F(CreateServer, TheMapListShowsTheTypeTheDropDownShows) {
    // Each line pairs a map name prefix with the label shown for it. The map files can be empty
    // because the list goes by their names.
    write_file_atomic(u"sys/maptypes.lst", std::string_view("kc_ Alpha\nkb_ Beta\n"));
    for (const char16_t* m : {u"maps/kc_a.map", u"maps/kb_b.map", u"maps/ka_x.map"}) write_file_atomic(m, std::string_view(""));
    menu_loadmaptypes();
    // Every type gives a heading with a leading colon, then its maps, in the order of the type
    // file. ka_x matches no prefix and ends up under Other Maps.
    const std::vector<String> all{u":Alpha", u"kc_a", u":Beta", u"kb_b", u":Other Maps", u"ka_x"};
    men_w_sv->visible = 0;
    menu_setserver(1);
    EXPECT_EQ(men_w_svm_map->map, all);
    // The drop-down's entry chosen, and the list it leaves.
    const struct {
        int entry;
        std::vector<String> map;
    } choices[] = {{2, {u":Beta", u"kb_b"}}, {3, {u":Other Maps", u"ka_x"}}, {0, all}, {1, {u":Alpha", u"kc_a"}}};
    // Entry 0 shows all types, 1 and 2 follow the type file and 3 is Other Maps. Entry 1 comes
    // last so that reopening can be told apart from a return to the full list.
    for (const auto& c : choices) {
        men_w_svm_show->setid(c.entry);
        // Imitates a user's choice: menu() acts on the control in gui_focus while gui_event is 1.
        // The event is cleared afterwards so that it isn't handled twice.
        gui_focus = men_w_svm_show;
        gui_event = 1;
        menu();
        gui_event = 0;
        EXPECT_EQ(men_w_svm_map->map, c.map) << c.entry;
    }
    // Opened again, the dialog keeps the type shown.
    men_w_sv->visible = 0;
    menu_setserver(1);
    EXPECT_EQ(men_w_svm_map->map, (std::vector<String>{u":Alpha", u"kc_a"}));
    gui_focus.reset();
}

// Each case sets the controls, runs one frame and compares. An expected -1 means the frame must
// not touch that control, because it belongs to a tab that isn't shown.
TEST_F(CreateServer, DependentBoxesFollowTheirControlsEveryFrame) {
    struct Case {
        const char* what;
        int tab, unlisted, gamemode, quickplay, autofill;
        const char16_t* name;
        // after the frame
        int korb_active, quickplay_active, quickplay_state, bots_active, freeslots_active;
        const char16_t* want_name;
    };
    const Case cases[] = {
        {"unlisted clears the account box", 0, 1, 0, 0, 0, u"Box", 0, 1, 0, -1, -1, u"Box"},
        {"listed keeps it", 0, 0, 0, 0, 0, u"Box", 1, 1, 0, -1, -1, u"Box"},
        {"quick play adds the mark", 0, 0, 0, 1, 0, u"Box", 1, 1, 1, -1, -1, u"[Q]Box"},
        {"the mark is not doubled", 0, 0, 0, 1, 0, u"[Q]Box", 1, 1, 1, -1, -1, u"[Q]Box"},
        {"no quick play drops the mark", 0, 0, 0, 0, 0, u"[Q]Box", 1, 1, 0, -1, -1, u"Box"},
        {"another mode clears quick play", 0, 0, 2, 1, 0, u"[Q]Box", 1, 0, 0, -1, -1, u"Box"},
        {"auto fill counts the bots", 3, 0, 0, 0, 1, u"Box", -1, -1, -1, 0, 1, u"Box"},
        {"a fixed bot count", 3, 0, 0, 0, 0, u"Box", -1, -1, -1, 1, 0, u"Box"},
    };
    men_w_sv->visible = 1;
    for (const Case& c : cases) {
        men_w_sv_tab->sel = c.tab;
        men_w_svs_offline->state = c.unlisted;
        // Starts ticked, so that the unlisted case can show the frame clearing it.
        men_w_svs_korb->state = 1;
        // A value the frame never assigns; where it is still there afterwards, the control was
        // left alone.
        men_w_svs_korb->active = men_w_svs_quickplay->active = men_w_svb_bots->active =
            men_w_svb_freeslots->active = -1;
        men_w_svs_gamemode->setid(c.gamemode);
        men_w_svs_quickplay->state = c.quickplay;
        men_w_svs_name->txt = c.name;
        men_w_svb_autofill->state = c.autofill;
        menu_liveupdate(0);
        EXPECT_EQ(men_w_svs_korb->active, c.korb_active) << c.what;
        if (c.unlisted == 1) { EXPECT_EQ(men_w_svs_korb->state, 0) << c.what; }
        EXPECT_EQ(men_w_svs_quickplay->active, c.quickplay_active) << c.what;
        // Checked on the first tab only: on the bots tab the table holds -1, while the state keeps
        // the 0 it was given.
        if (c.tab == 0) { EXPECT_EQ(men_w_svs_quickplay->state, c.quickplay_state) << c.what; }
        EXPECT_EQ(men_w_svb_bots->active, c.bots_active) << c.what;
        EXPECT_EQ(men_w_svb_freeslots->active, c.freeslots_active) << c.what;
        EXPECT_EQ(men_w_svs_name->txt, c.want_name) << c.what;
    }
}

TEST_F(CreateServer, AnUnwritableFileIsReported) {
    set_sysfolder = u"missing/folder";
    // SetUp() silences the console, which would hide the message looked for here.
    set_silent = 0;
    testing::internal::CaptureStdout();
    menu_saveserveroptions();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("ERROR: failed to write 'missing/folder/server.cfg'\n"), std::string::npos) << out;
}

}  // namespace
}  // namespace zk
