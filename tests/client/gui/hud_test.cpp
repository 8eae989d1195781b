// The in-game windows: their construction and rebuild, the vote screen's
// lists, the page buttons, the script menu's button texts and the console
// words that choose pages.
#include "client/gui/hud.h"

#include <gtest/gtest.h>

#include "client/gui/text.h"
#include "client/menus/browser.h"
#include "client/menus/windows.h"
#include "console/con.h"
#include "console/parse.h"
#include "console/settings.h"
#include "console/vote.h"
#include "core/language.h"
#include "core/state.h"
#include "client/gui/gamepad.h"
#include "game/player.h"
#include "game/session.h"
#include "game/stats.h"
#include "lua/menu.h"
#include "core/files.h"
#include "net/rcon.h"
#include "net/udp/udp.h"
#include "testkit/scratch.h"
#include "gui_fixture.h"
#include "world/mapcycle.h"
#include "world/mapfile.h"

namespace zk {
namespace {

// The tests drive the in-game windows through the same globals the game uses. A test sets the
// state, picks a page in hud_w_m->menu, feeds a key in gui_numkey or a mouse hit in in_mhit, then
// calls draw(), parse() or game_escape() and reads back windows, lists, console text or queued
// packets. All of that is process-wide, so the fixture builds the windows anew for each test and
// clears the commonest globals afterwards. A test that touches other settings puts them back
// itself.
class Hud : public test::GuiTest {
protected:
    // The two text boxes go before the windows are built, because a rebuild carries the lines of
    // existing boxes over into the new ones. Text from one test would otherwise turn up in the
    // next.
    void SetUp() override {
        GuiTest::SetUp();
        hud_w_br_tb.reset();
        hud_w_si_tb.reset();
        hud_menu_setup();
    }
    // Only the state named here is reset. Settings, e_player, gamepad_connected, set_silent and
    // the connection list are not among it, so a test that changes one of those has to restore it
    // before it ends.
    void TearDown() override {
        Tpl::list.clear();
        map_cycle_noDouble.clear();
        map_name.clear();
        e_state_set = 0;
        e_server = 0;
        gui_active = 0;
        gui_numkey = -1;
        GuiTest::TearDown();
    }
    // The list and the caller share the returned object, so a test can still set bot or health
    // after the player has joined the list. votekick is the id of the player voted against,
    // votemap an index into map_cycle_noDouble. The defaults, 0 and 65535, match no player and no
    // map here and so stand for no vote.
    std::shared_ptr<Tpl> add(int id, StringView name, int team, int votekick = 0, int votemap = 65535) {
        auto p = std::make_shared<Tpl>();
        p->id = id;
        p->name = String(name);
        p->team = team;
        p->votekick = votekick;
        p->votemap = votemap;
        Tpl::list.add(p);
        return p;
    }
    // Returns the rows in list order by their full sort key, a two-digit prefix followed by the
    // name. The prefix is 99 minus the votes, so plain ascending text order puts the most voted
    // row first.
    static std::vector<String> keys(const Tgui_slist& list) {
        std::vector<String> out;
        for (const auto& e : list.entries) out.push_back(e->plain);
        return out;
    }
};

// The place follows from the configured size: on a screen 800 wide, a window of 600 leaves (800 -
// 600) / 2 = 100 on the left.
TEST_F(Hud, WindowsStandCentredOnTheConfiguredScreen) {
    EXPECT_EQ(hud_w->x, 20);
    EXPECT_EQ(hud_w->y, 20);
    // Without this the list would still hold the windows SetUp built, and the comparison with the
    // five new ones would fail. The comparison also fixes their order in the list.
    Tgui_win::wins.clear();
    set_cw = 800;
    set_ch = 600;
    hud_menu_setup();
    const std::vector<std::shared_ptr<Tgui_win>> built{hud_w, hud_w_br, hud_w_si, hud_w_ban, hud_w_sv};
    std::vector<std::shared_ptr<Tgui_win>> order;
    for (const auto& w : Tgui_win::wins) order.push_back(w);
    EXPECT_EQ(order, built);
    for (const auto& w : built) {
        EXPECT_EQ(w->x, 100);
        EXPECT_EQ(w->y, 80);
        EXPECT_EQ(w->w, 600);
        EXPECT_EQ(w->visible, 0);
    }
    EXPECT_EQ(hud_w_m->menu, 10);
    EXPECT_EQ(hud_w_m->typ, 17);
    EXPECT_EQ(hud_w->childs->first(), hud_w_m);
    EXPECT_EQ(hud_w_list1->visible, 0);
    EXPECT_EQ(hud_w_list2->vscr->visible, 0);
    EXPECT_EQ(hud_w_list1->allowSelect, 0);
}

// update() derives place, width and title from the page. The radio page 40 is a narrow strip at
// the left edge unless a gamepad is connected, and the script page 120 follows lua_menu_style,
// where style 2 puts the window at x 10000, far off the screen.
TEST_F(Hud, TheMenuWindowTakesEachPagesPlaceAndTitle) {
    language_load(u"EN-English");
    // SetUp left the window at 20, 20. update() has to move it by the current screen size, which
    // gives x = (800 - 600) / 2 = 100 for the wide pages and y = 80 for both widths.
    scrw = 800;
    scrh = 600;
    lua_menu_title = u"Shop";
    struct Case {
        int page, style, pad;
        int x, w;
        String title;
    };
    const Case cases[] = {
        {20, 0, 0, 100, 600, l[308]},    {21, 0, 0, 100, 600, l[308] + u" - " + l[309]},
        {40, 0, 0, 20, 272, l[319]},     {40, 0, 1, 100, 600, l[319]},
        {50, 0, 0, 100, 600, l[163]},    {120, 0, 0, 20, 272, u"Shop"},
        {120, 1, 0, 100, 600, u"Shop"},  {120, 2, 0, 10000, 600, u"Shop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << c.page << " style " << c.style << " pad " << c.pad);
        hud_w_m->menu = c.page;
        lua_menu_style = c.style;
        gamepad_connected = c.pad;
        hud_w_m->update();
        EXPECT_EQ(hud_w->x, c.x);
        EXPECT_EQ(hud_w->y, 80);
        EXPECT_EQ(hud_w->w, c.w);
        EXPECT_EQ(hud_w->title, c.title);
    }
    // TearDown resets neither of these, and both change how later tests see the pages.
    gamepad_connected = 0;
    lua_menu_style = 0;
}

// The briefing and server text cannot be fetched again by a rebuild, so their lines move into the
// new boxes and the scroll range is worked out afresh. The voter list may start empty, since
// votesetup() refills it.
TEST_F(Hud, ARebuildKeepsTheBriefingAndServerInformation) {
    hud_w_br_tb->addline(u"Plant the bomb");
    hud_w_si_tb->addline(u"Welcome");
    hud_w_list1->add(u"99x");
    const auto old_si = hud_w_si_tb;
    gui_reinit();
    EXPECT_NE(hud_w_si_tb, old_si);
    EXPECT_EQ(hud_w_br_tb->lines, std::vector<String>{u"Plant the bomb"});
    EXPECT_EQ(hud_w_si_tb->lines, std::vector<String>{u"Welcome"});
    EXPECT_EQ(hud_w_si_tb->vscr->maxscr, 1);
    EXPECT_TRUE(old_si->lines.empty());  // moved, not copied
    EXPECT_TRUE(hud_w_list1->entries.empty());
}

// Dan is player 5 and has the votes of Bob, the bot and Eve, so his key is 99 - 3 = 96. A bot's
// vote thus counts although the bot gets no row, while the spectator has neither row nor vote. For
// the maps, index 1 has four votes (95de_b), index 0 only Cid's (98de_a) and index 2 none
// (99de_c).
TEST_F(Hud, TheVoteScreenListsVotersAndMaps) {
    add(1, u"Zed", 1, 2, 1);
    add(2, u"Amy", 2, 3, 1);
    add(3, u"Bob", 1, 5, 1);
    add(4, u"Cid", 2, 2, 0);
    add(5, u"Dan", 1, 3);
    add(6, u"Spec", 0, 5, 0);  // a spectator's vote does not count
    auto bot = add(7, u"Bot", 1, 5);
    bot->bot = 1;
    add(8, u"Eve", 2, 5, 1);
    map_cycle_noDouble = {u"de_a", u"de_b", u"de_c"};
    map_name = u"de_c";
    e_server = 1;  // the host names the map it runs
    Tgui_hudmen::votesetup();
    EXPECT_EQ(keys(*hud_w_list1),
              (std::vector<String>{u"96Dan", u"97Amy", u"97Bob", u"99Cid", u"99Eve", u"99Zed"}));
    // The count is the first column and its grey comes from getVoteBrightness(3) = 240.
    const auto& dan = *hud_w_list1->entries[0];
    EXPECT_EQ(dan.txt[0], u"3");
    EXPECT_EQ(dan.r[0], 240);
    EXPECT_EQ(dan.txt[1], u"Dan");
    EXPECT_EQ(dan.insertIndex, 2);  // no local player: no mark
    EXPECT_EQ(keys(*hud_w_list2), (std::vector<String>{u"95de_b", u"98de_a", u"99de_c"}));
    // The running map is marked twice, by a third column and by a colour of its own on the name.
    const auto& current = *hud_w_list2->entries[2];
    EXPECT_EQ(current.txt[2], u"<");
    EXPECT_EQ((std::array<int, 3>{current.r[1], current.g[1], current.b[1]}), (std::array<int, 3>{150, 255, 0}));
    EXPECT_EQ(hud_w_list2->entries[0]->r[1], 255);

    // An empty cycle has to clear the rows of the previous call, not leave them standing.
    map_cycle_noDouble.clear();
    Tgui_hudmen::votesetup();
    EXPECT_TRUE(hud_w_list2->entries.empty());
}

// A vote redraws the lists only when the window is open and shows page 100. The three votes try
// closed window, wrong page and both conditions met, in that order.
TEST_F(Hud, AVoteRefillsTheOpenVoteScreenOnly) {
    const testkit::ScratchFolder scratch("hud_vote_refresh");  // the console writes its log file
    set_silent = 1;
    e_server = 1;
    e_state_set = 2;
    add(1, u"Ann", 1);
    add(2, u"Ben", 2);
    add(3, u"Cy", 2);
    add(4, u"Dee", 1);  // no vote: three of four stay below the ratio
    const float keep_ratio = set_sv_mapvoteratio;
    // At 1.0 the vote cannot pass with three of four players (0.75), so no map change disturbs the
    // lists.
    set_sv_mapvoteratio = 1.0f;
    map_cycle_noDouble = {u"de_a", u"de_b"};
    Tgui_hudmen::votesetup();
    const auto map_keys = [&] { return keys(*hud_w_list2); };
    const std::vector<String> before{u"99de_a", u"99de_b"};
    ASSERT_EQ(map_keys(), before);
    // Closed, or on another page: the lists wait for the next opening.
    hud_w_m->menu = 100;
    TVote::votemap(1, 1, 0);
    EXPECT_EQ(map_keys(), before);
    // Opening the window by itself is not enough: with page 2 showing, the second vote must leave
    // the lists as they were.
    hud_w->open(0, 1);
    hud_w_m->menu = 2;
    TVote::votemap(2, 1, 0);
    EXPECT_EQ(map_keys(), before);
    hud_w_m->menu = 100;
    TVote::votemap(3, 1, 0);
    // All three votes show at once, 99 - 3 = 96, although two were cast while the lists stood
    // still. The refill counts from the players' stored votes and does not add one to the old row.
    EXPECT_EQ(map_keys(), (std::vector<String>{u"96de_b", u"99de_a"}));
    set_sv_mapvoteratio = keep_ratio;
    set_silent = 0;
}

// Counts below one share the darkest grey and counts from four up share full brightness, so odd
// values stay in range. The prefix keeps its leading zero (99 - 92 = 07), as a bare 7 would sort
// after 10 in text order.
TEST_F(Hud, BrightnessOfVoteCounts) {
    const std::pair<int, int> table[] = {{-1, 125}, {0, 125}, {1, 200}, {2, 220}, {3, 240}, {4, 255}, {32, 255}};
    for (const auto& [votes, grey] : table) EXPECT_EQ(Tgui_hudmen::getVoteBrightness(votes), grey) << votes;
    EXPECT_EQ(vote_prefix(92), u"07");
}

// The clicked key loses its two-digit prefix and the name goes into a console command. A quote, a
// semicolon or a control character could end the argument or begin another command, so such a
// click does nothing. The window closing is the sign that the command ran.
TEST_F(Hud, AVoteClickRunsOnlyWithASafeName) {
    struct Case {
        String key;
        bool runs;
    };
    for (const Case& c : {Case{u"97Amy", true}, Case{u"97a\"; quit", false}, Case{u"97a;b", false},
                          Case{u"97a\u0001b", false}, Case{u"97\"", false}}) {
        hud_w->open(0, 1);
        hud_w_m->menu = 100;
        hud_w_list1->lastClick = c.key;
        hud_w_m->draw();
        EXPECT_EQ(hud_w->visible, c.runs ? 0 : 1);
        // Drawing page 100 shows the voter list whether or not the click was accepted.
        EXPECT_EQ(hud_w_list1->visible, 1);
        hud_w_list1->lastClick.clear();
    }
}

// A leading bracket marks the button as disabled and is dropped, together with a plain closing
// one. An escaped opening bracket becomes a literal one and leaves the button enabled. An escaped
// closing bracket is not unescaped, so its backslash stays in the shown text.
TEST_F(Hud, ScriptMenuButtonTexts) {
    struct Case {
        String raw, shown;
        int enabled;
    };
    for (const Case& c : {Case{u"(x)", u"x", 0}, Case{u"(x\\)", u"x\\)", 0}, Case{u"\\(", u"(", 1},
                          Case{u"a\\(b\\)", u"a(b\\)", 1}, Case{u"plain", u"plain", 1}}) {
        // Starting from -1 shows that the function writes the flag in both cases.
        int enabled = -1;
        EXPECT_EQ(hud_script_button(c.raw, enabled), c.shown) << to_utf8(c.raw);
        EXPECT_EQ(enabled, c.enabled);
    }
}

// A button that fires takes the key by setting gui_numkey to -1, so a later button with the same
// number cannot fire on the same press. A disabled button leaves the key for the next one.
TEST_F(Hud, OneKeyPressFiresOneButton) {
    hud_w->open(0, 1);
    gui_numkey = 3;
    EXPECT_EQ(hud_w_m->button(16, 30, u"a", 3, u"", 0, 240, nullptr), 0);  // disabled
    EXPECT_EQ(hud_w_m->button(16, 30, u"a", 3, u"", 1, 240, nullptr), 1);
    EXPECT_EQ(gui_numkey, -1);
    // The key is set again because the last button used it up. A button numbered -3 does not
    // answer to key 3.
    gui_numkey = 3;
    EXPECT_EQ(hud_w_m->button(16, 30, u"a", -3, u"", 1, 240, nullptr), 0);
    gui_active = 1;
    // Button positions are relative to the window: the button starts at 16, 30, so 20, 35 lies
    // just inside its corner.
    in_mx = hud_w->x + 20;
    in_my = hud_w->y + 35;
    in_mhit[1] = 1;
    EXPECT_EQ(hud_w_m->button(16, 30, u"a", -1, u"", 1, 0, nullptr), 1);
    EXPECT_EQ(hud_w_m->overn, -1);
}

// Without a running game the words change neither page nor lists. In a game without a local
// player, votemenu and team still turn the page, but the window stays closed, and buy and radio do
// nothing.
TEST_F(Hud, PageWordsOnAServerWithoutLocalPlayer) {
    map_cycle_noDouble = {u"de_a"};
    hud_w_m->menu = 2;
    for (const char16_t* word : {u"votemenu", u"chooseteam", u"buy", u"radio1"}) parse(word);
    EXPECT_EQ(hud_w_m->menu, 2);  // no game: nothing
    EXPECT_TRUE(hud_w_list2->entries.empty());

    e_state_set = 2;
    e_server = 1;
    parse(u"votemenu");
    EXPECT_EQ(hud_w_m->menu, 100);
    EXPECT_EQ(hud_w_list2->entries.size(), 1u);
    EXPECT_EQ(hud_w->visible, 0);
    for (const char16_t* word : {u"buy", u"buyequip", u"radio1", u"radio3"}) parse(word);
    EXPECT_EQ(hud_w_m->menu, 100);
    // The team word also puts away an open server information window.
    hud_w_si->open(0, 1);
    parse(u"team");
    EXPECT_EQ(hud_w_m->menu, 10);
    EXPECT_EQ(hud_w_si->visible, 0);
}

// Two conditions hold together: a running game, and being either the host or logged in for remote
// control. Each step lifts or swaps one of them.
TEST_F(Hud, TheBotPageOpensForTheHostOrARemoteControlLogin) {
    hud_w_m->menu = 2;
    e_server = 1;
    parse(u"bot");
    EXPECT_EQ(hud_w_m->menu, 2);  // no game
    e_state_set = 2;
    e_server = 0;
    parse(u"bot");
    EXPECT_EQ(hud_w_m->menu, 2);  // a client not logged in
    set_rcon_authstate = 1;
    parse(u"bot");
    EXPECT_EQ(hud_w_m->menu, 50);
    set_rcon_authstate = 0;
    hud_w_m->menu = 2;
    e_server = 1;
    parse(u"bot");
    EXPECT_EQ(hud_w_m->menu, 50);
}

// Key 7 on the main page opens the ban window and key 8 the bot page, both for the host or a
// logged-in client only. A client also asks the server for its players, which takes a password and
// a joined game; without the password nothing is sent or printed, without the game the console
// reports an error.
TEST_F(Hud, TheMainPageAdministersForTheHostOrARemoteControlLogin) {
    const testkit::ScratchFolder scratch("hud_main_admin");  // the console writes its log file
    set_silent = 1;
    e_server_ip = 0x7F000001;
    e_server_port = 36963;
    const String not_connected = u"\u00A9255000000ERROR: You are not connected to a server. Can't use rcon.";
    struct Case {
        int server, auth;
        const char16_t* password;
        int state;
        bool admin;
        const char16_t* line;  // nullptr: none printed
        bool asks_for_players;
    } cases[] = {
        {0, 0, u"pw", 2, false, nullptr, false},  // a player without the login
        {0, 1, u"", 2, true, nullptr, false},     // logged in, no password to send with
        {0, 1, u"pw", 1, true, not_connected.c_str(), false},
        {0, 1, u"pw", 2, true, nullptr, true},
        {1, 0, u"", 2, true, nullptr, false},  // the host has the list at hand
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "server " << c.server << " auth " << c.auth << " state " << c.state);
        // Packets left from the previous case would count as sent in this one.
        Tudp_con::list.clear();
        e_server = c.server;
        set_rcon_authstate = c.auth;
        set_rcon_pw = c.password;
        e_state_set = c.state;
        con_lasttext.clear();
        // Set directly, since an admin case leaves the ban window open for the next round.
        hud_w_ban->visible = 0;
        hud_w->open(0, 1);
        hud_w_m->menu = 2;
        gui_numkey = 7;
        hud_w_m->draw();
        EXPECT_EQ(hud_w_ban->visible, c.admin ? 1 : 0);
        EXPECT_EQ(hud_w->visible, c.admin ? 0 : 1);
        EXPECT_EQ(con_lasttext, c.line ? String(c.line) : String());
        auto server = Tudp_con::get(e_server_ip, 36963, 0);
        bool sent = false;  // a remote-control command leaves as message 241
        if (server)
            for (const auto& p : server->out) sent = sent || (!p->d.empty() && p->d[0] == 241);
        // The packet still being filled is looked at as well, because a short command may not have
        // been closed yet.
        if (server && server->lp) sent = sent || (!server->lp->d.empty() && server->lp->d[0] == 241);
        EXPECT_EQ(sent, c.asks_for_players);

        // Key 7 closed the menu for an admin, so it is opened again before key 8 is tried.
        hud_w->open(0, 1);
        hud_w_m->menu = 2;
        gui_numkey = 8;
        hud_w_m->draw();
        EXPECT_EQ(hud_w_m->menu, c.admin ? 50 : 2);
    }
    Tudp_con::list.clear();
    set_rcon_authstate = 0;
    set_rcon_pw.clear();
    set_silent = 0;
    e_server_ip = 0;
    e_server_port = 0;
}

// The word works as a switch, but opens nothing while the text box is empty. Opening also builds
// the title from the server name and scrolls back to the top.
TEST_F(Hud, ServerInfoOpensAndClosesItsWindowAndCloseShutsEveryWindow) {
    language_load(u"EN-English");
    e_state_set = 2;
    set_sv_name[1] = u"Base";
    parse(u"serverinfo");
    EXPECT_EQ(hud_w_si->visible, 0);  // the server sent no page
    hud_w_si_tb->addline(u"Welcome");
    hud_w_si_tb->vscr->scr = 1;
    parse(u"serverinfo");
    EXPECT_EQ(hud_w_si->visible, 1);
    EXPECT_EQ(hud_w_si->title, u"Base - " + l[600]);
    EXPECT_EQ(hud_w_si_tb->vscr->scr, 0);
    parse(u"serverinfo");
    EXPECT_EQ(hud_w_si->visible, 0);

    hud_w->open(0, 1);
    hud_w_br->open(0, 1);
    parse(u"close");
    for (const auto& w : Tgui_win::wins) EXPECT_EQ(w->visible, 0);
    set_sv_name[1].clear();
}

// The search goes on from the player watched last, skips the dead and wraps round: 2, 4, 5, then 2
// again. Player 3 never got any health and is passed over.
TEST_F(Hud, SpecPlayerFollowsTheNextLivingPlayerInTurn) {
    e_state_set = 2;
    e_server = 1;
    e_player = add(1, u"me", 0);
    add(2, u"T", 1)->health = 100;
    add(3, u"dead CT", 2);
    add(4, u"VIP", 3)->health = 100;
    add(5, u"CT", 2)->health = 100;
    const auto follows = [] {
        std::vector<int> seen;
        for (int i = 0; i < 4; ++i) {
            parse(u"specplayer");
            seen.push_back(e_player->specpl);
        }
        return seen;
    };
    set_sv_specmode = {1, 1};
    hud_specmode = 1;
    EXPECT_EQ(follows(), (std::vector<int>{2, 4, 5, 2}));
    EXPECT_EQ(hud_specmode, 2);
    // Own team only: a dead CT watches the CT side, the VIP included.
    set_sv_specmode = {2, 2};
    // The walk starts from player 2, where the first round ended. Teams 2 and 3 count as one side,
    // so it alternates between 4 and 5 and skips the living T.
    e_player->team = 2;
    EXPECT_EQ(follows(), (std::vector<int>{4, 5, 4, 5}));
    // Nothing to watch in war mode, nor for a living player.
    set_sv_specmode = {0, 0};
    e_player->specpl = 0;
    parse(u"specplayer");
    EXPECT_EQ(e_player->specpl, 0);
    set_sv_specmode = {1, 1};
    e_player->health = 100;
    parse(u"specplayer");
    EXPECT_EQ(e_player->specpl, 0);
    set_sv_specmode = {0, 0};
    hud_specmode = 1;
    // TearDown clears the player list but not this pointer, which would keep the player alive into
    // the next test.
    e_player.reset();
}

// On a page other than the main one, Escape closes the window and sets page 2, so the next press
// opens the main page and the one after closes it.
TEST_F(Hud, EscapeLeadsThroughTheMainPage) {
    hud_w->open(0, 1);
    hud_w_m->menu = 100;
    game_escape();
    EXPECT_EQ(hud_w_m->menu, 2);
    EXPECT_EQ(hud_w->visible, 0);
    game_escape();
    EXPECT_EQ(hud_w->visible, 1);
    EXPECT_EQ(hud_w_m->menu, 2);
    game_escape();
    EXPECT_EQ(hud_w->visible, 0);
    // Just joined with the briefing shown: Escape leads to the team choice.
    hud_justjoined = 1;
    hud_w_br->open(0, 1);
    game_escape();
    EXPECT_EQ(hud_w_br->visible, 0);
    EXPECT_EQ(hud_w->visible, 1);
    EXPECT_EQ(hud_w_m->menu, 10);
    hud_justjoined = 0;
}

// Bots are part of the player count and are named again in brackets, with a singular word for one
// and a plural for more.
TEST_F(Hud, ServerFactsCountBotsAndShowLagCompensation) {
    language_load(u"EN-English");
    e_server = 1;
    set_sv_maxplayers[1] = 12;
    add(1, u"A", 1);
    // Finds a fact by its translated label at the start of the line and returns what follows the
    // colon and blank, or a dash when no line has that label.
    const auto line = [](const std::vector<String>& facts, const String& label) {
        for (const auto& f : facts)
            if (f.rfind(label + u": ", 0) == 0) return f.substr(label.size() + 2);
        return String(u"-");
    };
    EXPECT_EQ(line(hud_server_facts(), l[201]), u"1/12");
    add(2, u"B", 2)->bot = 1;
    EXPECT_EQ(line(hud_server_facts(), l[201]), u"2/12 (1 " + l[229] + u")");
    add(3, u"C", 2)->bot = 1;
    EXPECT_EQ(line(hud_server_facts(), l[201]), u"3/12 (2 " + l[163] + u")");
    const int keep_comp = set_sv_lagcompensation, keep_div = set_sv_lagcompensationdivisor;
    set_sv_lagcompensation = 0;
    set_sv_lagcompensationdivisor = 16;
    // The tick figure is 1000 / 16 = 62 in whole numbers. A setting of 3 shows as 300ms, while 0
    // shows as 1ms.
    EXPECT_EQ(line(hud_server_facts(), l[943]), u"1ms (62 ticks)");
    set_sv_lagcompensation = 3;
    EXPECT_EQ(line(hud_server_facts(), l[943]), u"300ms (62 ticks)");
    set_sv_lagcompensation = keep_comp;
    set_sv_lagcompensationdivisor = keep_div;
    set_sv_maxplayers[1] = 0;
    // The host shows no address line.
    EXPECT_EQ(line(hud_server_facts(), l[282]), u"-");
}

// Each case draws or escapes one frame and compares every queued message byte for byte. A script
// menu closes with its choice, and Escape sends choice 0 just as the cancel button does. The
// leaderboard button leaves the menu open and sends nothing when the server has the table switched
// off.
TEST_F(Hud, MenuChoicesReachTheServerAndTheHostEmptiesItsLeaderboard) {
    e_server = 0;
    e_state_set = 2;
    e_server_ip = 0x7F000001;
    e_server_port = 36963;
    e_leave = 0;
    // Every message of the frame to the server, each as its bytes.
    const auto sent = [] {
        std::vector<Bytes> out;
        if (auto c = Tudp_con::get(0x7F000001, 36963, 0))
            for (const auto& p : c->out) out.push_back(p->d);
        return out;
    };
    const Bytes title{2, 0, 'Q', 0, 'z', 0};  // "Qz": a length and 16-bit characters
    // The server gets the menu's title back along with the choice. Choice 2 gives the bytes 235,
    // 0, 2, 0, Q, 0, z, 0, 2.
    const auto menu_message = [&](uint8_t choice) {
        Bytes m{235, 0};
        m.insert(m.end(), title.begin(), title.end());
        m.push_back(choice);
        return std::vector<Bytes>{m};
    };
    struct Case {
        const char* what;
        int page, leaderboard, key;
        bool escape;
        std::vector<Bytes> expect;
        int open_after;
    };
    const std::vector<Case> cases{
        {"a script menu choice", 120, 0, 2, false, menu_message(2), 0},
        {"its cancel button", 120, 0, 0, false, menu_message(0), 0},
        {"escape on a script menu", 120, 0, -1, true, menu_message(0), 0},
        {"the leaderboard asked for", 2, 1, 3, false, {{230, 0}}, 1},
        {"the leaderboard switched off", 2, 0, 3, false, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tudp_con::list.clear();
        // A fresh connection for each case collects only that case's messages.
        Tudp_con::Create(e_server_ip, static_cast<uint16_t>(e_server_port));
        lua_menu_title = u"Qz";
        lua_menu_button.fill(String());
        lua_menu_button[2] = u"Two";
        set_sv_leaderboard[1] = c.leaderboard;
        hud_w->open(0, 1);
        hud_w_m->menu = c.page;
        gui_numkey = c.key;
        if (c.escape) game_escape();
        else hud_w_m->draw();
        EXPECT_EQ(sent(), c.expect);
        EXPECT_EQ(hud_w->visible, c.open_after);
    }
    Tudp_con::list.clear();
    // The host holds the table itself: the button empties it to be read anew.
    e_server = 1;
    set_sv_leaderboard[1] = 1;
    const int keep_stats = set_stats;
    set_stats = 1;
    LeaderboardPlayer::list.add(std::make_shared<LeaderboardPlayer>());
    hud_w->open(0, 1);
    hud_w_m->menu = 2;
    gui_numkey = 3;
    hud_w_m->draw();
    EXPECT_TRUE(LeaderboardPlayer::list.empty());
    set_stats = keep_stats;
    set_sv_leaderboard[1] = 0;
    lua_menu_button.fill(String());
    e_server_ip = 0;
    e_server_port = 0;
}

// Clicking the last line of the panel switches the favourite on and off, and the file is rewritten
// each time. The header line stays when the last entry goes.
TEST_F(Hud, AClientMarksItsServerAsAFavouriteFromThePanel) {
    const testkit::ScratchFolder scratch("hud_favourite");
    language_load(u"EN-English");
    auto browser_w = Tgui_win::Create(u"b", 0, 0, 640, 480);
    men_w_n_list = Tgui_sl::Create(browser_w, 16, 50, 608, 379);
    Tgui_sl::lists[2].clear();
    e_server = 0;
    // The address is held as a number with the first part in the top byte, so 0x0A000002 is
    // written to the file as 10.0.0.2.
    e_server_ip = 0x0A000002;
    e_server_port = 4000;
    const auto fact = [] { return hud_server_facts().back(); };
    EXPECT_EQ(fact(), l[283] + u": No");
    hud_w->open(0, 1);
    hud_w_m->menu = 2;
    gui_active = 1;
    // update() runs first because the mouse position is taken from the window's place. Lines are
    // 19 high from y 66, so line index 16 starts at 66 + 304 = 370, and 5 more lands inside it.
    // The hit is cleared after the draw so that one click switches once.
    const auto click_line = [&] {
        hud_w_m->update();
        in_mx = hud_w->x + 300;
        in_my = hud_w->y + 66 + 16 * 19 + 5;  // the seventeenth line
        in_mhit[1] = 1;
        hud_w_m->draw();
        in_mhit[1] = 0;
    };
    click_line();
    EXPECT_EQ(fact(), l[283] + u": Yes");
    EXPECT_EQ(*load_bytes(u"sys/favorites.lst"), "// Zentrik Favorites List\r\n10.0.0.2:4000\r\n");
    click_line();
    EXPECT_EQ(fact(), l[283] + u": No");
    EXPECT_EQ(*load_bytes(u"sys/favorites.lst"), "// Zentrik Favorites List\r\n");
    // The host has no such line.
    e_server = 1;
    EXPECT_NE(fact().rfind(l[283], 0), 0u);
    men_w_n_list.reset();
    Tgui_sl::lists[2].clear();
    e_server_ip = 0;
    e_server_port = 0;
}

// A code is the sign and nine digits. If fewer characters are left, as in the last row, everything
// from the sign on is dropped.
TEST(HudText, ColourCodesAreStripped) {
    const std::pair<String, String> table[] = {
        {u"\u00A9255000000red\u00A9000255000green", u"redgreen"},
        {u"plain", u"plain"},
        {u"a\u00A91234", u"a"},
    };
    for (const auto& [in, out] : table) EXPECT_EQ(hud_advanced_strip(in), out);
}

// Sizes outside 10 to 100 take the nearest end of that range, so 5 gives slot 10 and 250 gives
// slot 100.
TEST(HudText, ScriptFontSlots) {
    const std::pair<int, int> table[] = {{5, 10}, {10, 10}, {55, 55}, {250, 100}};
    for (const auto& [size, slot] : table) {
        lua_font::SetFont(size);
        EXPECT_EQ(lua_font::current, slot) << size;
    }
}

}  // namespace
}  // namespace zk
