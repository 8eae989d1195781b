// Help topics: which file and title a topic word shows, and the error page;
// the login-state icon's tooltip, its help and the forced new login.
#include <gtest/gtest.h>

#include "client/gui/input.h"
#include "client/menus/menus.h"
#include "client/menus/windows.h"
#include "core/language.h"
#include "game/modes.h"
#include "net/korb.h"
#include "net/net.h"
#include "net/server_start.h"
#include "testkit/scratch.h"

namespace zk {
namespace {

// Opens help topics by word and checks the window, page and title that result, then does the same
// for the login icon. menu_setup() builds the windows, and menu_helplink() either loads a page
// from help/ into the help window or opens the options window in its place. The pages are small
// files in a scratch folder, so a topic without one there ends at the error page. Windows, mouse
// state and login state are globals, which the tests set before each call and clear afterwards.
class HelpLink : public ::testing::Test {
protected:
    void SetUp() override {
        language_load(u"EN-English");
        gmode_setup();
        Tgui_win::wins.clear();
        menu_setup();
        for (const char* f : {"index", "serveroptions", "korbdown", "maps"})
            folder.put(std::string("help/") + f + ".txt", std::string("page ") + f + "\n");
        // Lies one level above help/, so the topic ../secret would reach a real file if it were
        // used as a path.
        folder.put("secret.txt", "not help\n");
    }
    void TearDown() override { Tgui_win::wins.clear(); }
    testkit::ScratchFolder folder{"helplink"};
};

// Topics ignore case and blanks: Server Options and serveroptions give the same page and title.
// The index button is inactive on the index page alone.
TEST_F(HelpLink, TopicTable) {
    const std::vector<String> error{u"\u00A9255000000Sorry, the requested help topic is not available!", u"",
                                    u"\u00BBReturn\u00AB"};
    struct Case {
        const char16_t* topic;
        const char16_t* title;
        std::vector<String> lines;
        int index_active;
    } cases[] = {
        {u"Index", u"Help - Index", {u"page index"}, 0},
        {u"INDEX", u"Help - Index", {u"page index"}, 0},
        {u"return", u"Help - Index", {u"page index"}, 0},
        {u"Server Options", u"Help - Server Options", {u"page serveroptions"}, 1},
        {u"serveroptions", u"Help - Server Options", {u"page serveroptions"}, 1},
        {u"korbdown", u"K.O.R.B. - CONNECTION PROBLEMS", {u"page korbdown"}, 1},
        {u"Maps", u"Help - Maps", {u"page maps"}, 1},
        {u"Lua", u"Help - Error", error, 1},
        {u"Nowhere", u"Help - Error", error, 1},
        {u"../secret", u"Help - Error", error, 1},
    };
    for (const auto& c : cases) {
        // Hidden before each call, so every topic has to bring the window up itself.
        men_w_help->visible = 0;
        menu_helplink(c.topic);
        EXPECT_EQ(men_w_help->title, c.title) << to_utf8(c.topic);
        EXPECT_EQ(men_w_help_txt->lines, c.lines) << to_utf8(c.topic);
        EXPECT_EQ(men_w_help_menu->active, c.index_active) << to_utf8(c.topic);
        EXPECT_EQ(men_w_help->visible, 1);
    }
    // Web addresses are treated as unknown topics and end at the error page.
    for (const char16_t* web : {u"www.example.org", u"http://example.org", u"ftp:x"}) {
        menu_helplink(web);
        EXPECT_EQ(men_w_help->title, u"Help - Error");
        EXPECT_EQ(men_w_help_menu->active, 1);
    }
    // The options window takes the help window's place at (200, 10), the
    // inputs to fill flashing.
    struct Options {
        const char16_t* topic;
        int tab;
        std::vector<TguiRef> flashing;
    };
    for (const Options& c : {Options{u"change your name", 0, {men_w_op_name}},
                             Options{u"enter login data", 5, {men_w_on_korbu, men_w_on_korbp}}}) {
        menu_helplink(u"Index");
        men_w_o->close(0);
        // Moved away from (200, 10), so the position checked below must come from the help window
        // that was open.
        men_w_o->x = men_w_o->y = 0;
        Tgui_fx::clear();
        menu_helplink(c.topic);
        EXPECT_EQ(men_w_o_tab->sel, c.tab);
        EXPECT_EQ(men_w_o->visible, 1);
        EXPECT_EQ(men_w_help->visible, 0);
        EXPECT_EQ(std::make_pair(men_w_o->x, men_w_o->y), std::make_pair(200, 10)) << to_utf8(c.topic);
        // The loop below indexes c.flashing by effect, so the counts must agree before it runs.
        ASSERT_EQ(Tgui_fx::list.size(), c.flashing.size()) << to_utf8(c.topic);
        size_t i = 0;
        for (const auto& fx : Tgui_fx::list) {
            EXPECT_EQ(fx->typ, 5);
            EXPECT_EQ(fx->x, static_cast<float>(c.flashing[i]->sx()));
            EXPECT_EQ(fx->y, static_cast<float>(c.flashing[i]->sy()));
            ++i;
        }
    }
    Tgui_fx::clear();
}

// The first call clicks on the icon itself, which sets the tooltip and opens the help; the later
// ones click on its left corner, which asks for a new login.
TEST_F(HelpLink, TheLoginIconNamesTheAccountAndForcesANewLoginAfterItsCooldown) {
    korb_uid = 42;
    korb_user_mode = 0;
    in_mx = 50;
    in_my = 150;
    // The button stays pressed through all the calls, so only the cooldown decides when a new
    // login is forced.
    in_mhit[1] = 1;
    gui_ttover = 0;
    menu_korbloginstate(145, 1);
    EXPECT_EQ(gui_ttover, 1);
    EXPECT_EQ(gui_tt, replace_all(l[185], u"$1", u"| ID #42"));
    EXPECT_EQ(men_w_help->visible, 1);
    EXPECT_EQ(men_helptopic, u"korbloginstatus");

    in_mx = 10;  // the re-login corner
    korb_user_mode = 1;
    korb_user_update = 9;
    // Each call takes one off: 3 becomes 2, then 1, and on reaching 0 the login state is cleared
    // and the cooldown starts again at 250.
    korb_forcerelogin_cooldown = 3;
    menu_korbloginstate(145, 1);
    menu_korbloginstate(145, 1);
    EXPECT_EQ(korb_user_mode, 1);  // still cooling down
    menu_korbloginstate(145, 1);  // the third call
    EXPECT_EQ(korb_user_mode, 0);
    EXPECT_EQ(korb_user_update, 0);
    EXPECT_EQ(korb_forcerelogin_cooldown, 250);
    menu_korbloginstate(145, 1);  // logged out: the cooldown runs on
    EXPECT_EQ(korb_forcerelogin_cooldown, 249);

    // TearDown() clears only the windows, so the login and mouse globals are put back here.
    korb_uid = 0;
    korb_forcerelogin_cooldown = 0;
    in_mhit[1] = 0;
    in_mx = in_my = 0;
}

}  // namespace
}  // namespace zk
