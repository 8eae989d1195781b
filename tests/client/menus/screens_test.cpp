// The join screen's phases and timed steps, the friends list, quick play,
// the spray logo selector and the replay headers.
#include <gtest/gtest.h>

#include "client/menus/menus.h"
#include "client/menus/windows.h"
#include "console/settings.h"
#include "core/declared_media.h"
#include "core/files.h"
#include "core/language.h"
#include "core/media.h"
#include "core/netaddr.h"
#include "core/state.h"
#include "client/gui/input.h"
#include "client/gui/widgets.h"
#include "game/modes.h"
#include "net/korb.h"
#include "net/net.h"
#include "net/transfer.h"
#include "net/udp/transport_fixture.h"
#include "testkit/scratch.h"

namespace zk {
namespace {

// Builds the full set of menus at a fixed clock of 1000 ms and resets the join screen, so its
// timers start there. The tests move the clock or the mouse by hand and read the widgets. TearDown
// empties the static lists that these screens share.
class Screens : public ::testing::Test {
protected:
    void SetUp() override {
        language_load(u"EN-English");
        gmode_setup();
        Tgui_win::wins.clear();
        set_debug = 0;
        // Set before reset(), which starts the join timer from the current clock.
        ms = 1000;
        menu_setup();
        join = men_w_l_join;
        join->reset();
    }
    void TearDown() override {
        Tgui_win::wins.clear();
        Tgui_frlist::list.clear();
        Tgui_qp::recentlyBanned.clear();
        Tkorb_clientname::list.clear();
        // The picture loader is a static hook that one test replaces, and it must not stay in
        // place for others.
        Tgui_spray::load = nullptr;
        Thttp::reset();
    }
    // One frame at `t` ms after the join started.
    void frame_at(int32_t t) {
        // The 1000 is the clock value from SetUp, so t counts from the start of the join.
        ms = 1000 + t;
        join->step();
    }
    testkit::ScratchFolder folder{"screens"};
    std::shared_ptr<Tgui_joinmen> join;
};

TEST_F(Screens, ConnectingPunchesThreeTimesAndTimesOut) {
    EXPECT_EQ(men_w_l->title, u"Connecting");
    EXPECT_EQ(men_w_l_okay->visible, 0);
    struct Step {
        int32_t t;
        int holepunch;
        // The first punch comes at 1500. At 6000 both others are due, but one frame sends one
        // punch, so it takes two frames at the same time to get from 1 to 3. No fourth follows,
        // and at 15000 the screen changes to its error phase.
        int menu;
    } steps[] = {{1499, 0, 0}, {1500, 1, 0}, {2999, 1, 0}, {6000, 2, 0}, {6000, 3, 0},
                 {9000, 3, 0}, {14999, 3, 0}, {15000, 3, 2}, {16000, 3, 2}};
    for (const auto& s : steps) {
        frame_at(s.t);
        EXPECT_EQ(join->holepunch, s.holepunch) << s.t;
        EXPECT_EQ(join->menu, s.menu) << s.t;
        if (s.t == 14999) {
            // One millisecond is left and the display rounds up, so it says 1 and not 0.
            EXPECT_EQ(join->text().back(), u"Timeout in 1 sec.");
        }
    }
    EXPECT_EQ(join->error, 200);
    EXPECT_EQ(men_w_l->title, u"Error");
    join->reset();
    // The countdown line appears once 5 of the 15 seconds have passed, hence 10 left. A
    // millisecond earlier the text is still the plain header.
    ms = join->jointimer.time + 5000;
    EXPECT_EQ(join->text().back(), u"Timeout in 10 sec.");
    ms = join->jointimer.time + 4999;
    EXPECT_EQ(join->text(), la(374, {ip_to_dotted(e_server_ip), str(e_server_port)}));
}

TEST_F(Screens, PromptsAndPhases) {
    // Code 11 offers a choice of three with the first one selected. Code 4 only adds text, and
    // codes 6 and 13 leave just the header with the address.
    join->errorprompt(11);
    EXPECT_EQ(men_w_l_opt->visible, 1);
    EXPECT_EQ(men_w_l_opt->opt.size(), 3u);
    EXPECT_EQ(men_w_l_opt->sel, 0);
    EXPECT_EQ(men_w_l_okay->title, u"Okay");
    join->errorprompt(4);
    EXPECT_EQ(men_w_l_opt->visible, 0);
    const auto header = la(377, {ip_to_dotted(e_server_ip), str(e_server_port)});
    EXPECT_GT(join->text().size(), header.size());
    for (int code : {6, 13}) {
        join->errorprompt(code);
        EXPECT_EQ(join->text(), header) << code;
    }
    join->pwprompt();
    // The password field takes the focus, so the player can type at once.
    EXPECT_EQ(gui_focus, men_w_l_pw);
    EXPECT_EQ(men_w_l_okay->title, u"Connect");
    EXPECT_EQ(men_w_l_pw->visible, 1);

    join->menu = 5;
    // The timer holds the moment when waiting ends. 4.2 seconds ahead rounds up to 5, and a moment
    // already past still shows 1.
    join->retrytimer.time = ms + 4200;
    EXPECT_EQ(join->text().back(), u"Please wait (5)");
    join->retrytimer.time = ms - 10;
    EXPECT_EQ(join->text().back(), u"Please wait (1)");

    join->autoretry();
    EXPECT_EQ(men_w_l->title, u"Connecting (Auto Retry)");
    // Ten seconds from now until the next attempt.
    EXPECT_EQ(join->retrytimer.time, ms + 10000);
    join->mapdownload();
    EXPECT_EQ(join->text().front(), u"Waiting for transmission... (0 of 0)");

    struct Budget {
        // Settings 4 and 6 give 50 and 250 times 1024 bytes, and 10 gives 3 times 1024 times 1024.
        // Settings 0 and 3 share the largest budget, 16 times 1024 times 1024.
        int setting, bytes;
    } budgets[] = {{6, 256000}, {3, 16777216}, {4, 51200}, {10, 3145728}, {0, 16777216}};
    for (const auto& b : budgets) EXPECT_EQ(Tgui_joinmen::download_budget(b.setting), b.bytes);
}

// Two counts appear together: the first line is for files sent by the server itself and the second
// for the queued web downloads.
TEST_F(Screens, WebDownloadsShowWhichFileOfHowMany) {
    join->mapdownload();
    for (const char16_t* name : {u"a", u"b", u"c"}) Thttp::addjob(u"127.0.0.1/" + String(name), u"gfx/" + String(name));
    // The server's own files come first.
    join->dlftotal = 1;
    EXPECT_EQ(join->text().front(), u"Waiting for transmission... (0 of 1)");
    join->dlfnum = 1;
    std::vector<String> shown;
    // Reads the text and then removes the job at the head, as a finished download would. The total
    // stays at 3 while the queue shrinks, so it cannot simply be the number of jobs left.
    for (; !Thttp::list.empty(); Thttp::list.remove(Thttp::list.first())) shown.push_back(join->text().at(1));
    EXPECT_EQ(shown, (std::vector<String>{u"File 1 of 3", u"File 2 of 3", u"File 3 of 3"}));
    EXPECT_EQ(join->text().front(), u"Waiting for transmission... (1 of 1)");
}

TEST_F(Screens, FriendNames) {
    // A name known for an account id is used when a friend with that id is added without one.
    Tkorb_clientname::add(7, u"cached", 1);
    auto a = Tgui_frlist::addfriend(u"", 7, 0);
    EXPECT_EQ(a->name, u"cached");
    EXPECT_EQ(a->pl.korbid, 7);
    EXPECT_EQ(Tgui_frlist::addfriend(u"x", 7, 0)->name, u"cached");  // one character keeps the name
    EXPECT_EQ(Tgui_frlist::addfriend(u"", 7, 0)->name, u"cached");
    EXPECT_EQ(Tgui_frlist::addfriend(u"renamed", 7, 0)->name, u"renamed");
    // No name is known for id 8, so it stays empty until setfriendname supplies it below.
    EXPECT_EQ(Tgui_frlist::addfriend(u"", 8, 1)->name, u"");
    // Five calls made two friends: adding a known id updates its entry instead of adding another.
    EXPECT_EQ(Tgui_frlist::list.size(), 2u);
    EXPECT_EQ(men_w_friendlist->vscr->maxscr, 2);
    Tgui_frlist::setfriendname(u"eight", 8);
    men_w_friendlist->sel = Tgui_frlist::list.last();
    EXPECT_EQ(men_w_friendlist->sel->name, u"eight");
    EXPECT_EQ(men_w_friendlist->openprofilewebsite().substr(0, 8), u"https://");
}

// The friends' rows, grouped (following, online, offline), take the mouse:
// the hovered row tells who and where, a left click selects and a second
// one on a friend in a game follows him, a right click offers what can be
// done with him.
TEST_F(Screens, FriendRowsTakeTheirClicks) {
    // Logged in and loaded.
    korb_user_mode = 1;
    Tgui_frlist::loaded = 1;
    Tgui_frlist::addfriend(u"Absent", 90, 1);  // platform friends come last,
    Tgui_frlist::addfriend(u"Present", 91, 1)->personastate = 1;  // present ones first
    auto offline = Tgui_frlist::addfriend(u"Off", 5, 0);
    auto idle = Tgui_frlist::addfriend(u"", 7, 0);
    idle->online = 1;
    auto playing = Tgui_frlist::addfriend(u"Player", 6, 0);
    playing->online = 1;
    playing->playing = 1;
    playing->ip = 0x7F000001;  // 127.0.0.1
    playing->port = 40999;
    men_w_friends->open(0, 1);
    // The point lies 5 pixels inside the first row, and each further row is 30 pixels lower.
    const int x = men_w_friendlist->sx() + 5, top = men_w_friendlist->sy() + 5;
    // Draws one frame with the mouse on the given row and a button pressed, or none for 0. The
    // event is cleared first, so what is read afterwards comes from this frame, and the button is
    // released again for the next one.
    const auto frame = [&](int row, int button) {
        in_mx = x;
        in_my = top + 30 * row;
        if (button) in_mhit[button] = in_mdown[button] = 1;
        gui_event = 0;
        gui_draw();
        if (button) in_mhit[button] = in_mdown[button] = 0;
    };
    // Drawn order differs from the order of adding: playing, idle, offline, then the two platform
    // friends. Row 0 has no entry because its tip also carries the address and is checked on its
    // own.
    const char16_t* tips[] = {nullptr, u"???, #7", u"Off, #5", u"Present, #91", u"Absent, #90"};
    for (int row = 1; row < 5; ++row) {
        frame(row, 0);
        EXPECT_EQ(gui_tt, tips[row]) << row;
    }
    frame(0, 0);
    EXPECT_EQ(gui_tt, u"Player, #6 @ " + ip_to_dotted(playing->ip) + u":40999");
    frame(2, 1);
    EXPECT_EQ(men_w_friendlist->sel, offline);
    EXPECT_EQ(gui_event, 1);
    EXPECT_EQ(gui_focus, men_w_friendlist);

    struct Menu {
        int row;
        std::shared_ptr<Tfriend> chosen;
        // A friend in a game gets one more choice, set apart by an empty entry; the offline one
        // gets just the last.
        std::vector<String> entries;
    } menus[] = {{0, playing, {l[218], u"", l[219]}}, {2, offline, {l[219]}}};
    for (const auto& m : menus) {
        frame(m.row, 2);
        EXPECT_EQ(men_w_friendlist->sel, m.chosen);
        EXPECT_EQ(gui_event, 11);
        auto offered = Tgui_cm::getcm();
        ASSERT_TRUE(offered);
        EXPECT_EQ(offered->button, m.entries);
        // Closes the opened context menu, so the next frame's click reaches the list.
        Tgui::coverchilds.clear();
    }

    // Following a friend may open the network socket. It is closed at the end only if there was
    // none before.
    const bool socket_before = udp != nullptr;
    const int32_t old_ip = e_server_ip, old_port = e_server_port;
    // Clears the address, so the check after the first click can tell selecting from joining.
    e_server_ip = 0;
    // The offline friend is still selected from the menu round above, so this click counts as a
    // first one.
    frame(0, 1);  // selects the friend in a game
    EXPECT_NE(e_server_ip, playing->ip);
    // The output of the connection attempt is swallowed; only its target matters here.
    testing::internal::CaptureStdout();
    frame(0, 1);  // follows him
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(e_server_ip, playing->ip);
    EXPECT_EQ(e_server_port, 40999);
    if (!socket_before) Fudp_close(0);
    e_server_ip = old_ip;
    e_server_port = old_port;
    korb_user_mode = 0;
    Tgui_frlist::loaded = 0;
}

// Adds a friends service to the transport fixture: a local peer stands in for it and the refreshes
// are read from the outgoing packet before they are sent.
class FriendsRefresh : public testpeer::TransportFixture {
protected:
    void TearDown() override {
        Tgui_frlist::list.clear();
        Tgui_frlist::mode = Tgui_frlist::fullpartial = 0;
        korb_user_mode = 0;
        korb_uid = 0;
        korb_ip = 0;
        korb_con.reset();
        // The base class goes last, after the connection that uses its peer has been dropped.
        TransportFixture::TearDown();
    }
    // The refresh kind byte the next refresh writes.
    int refresh_byte() {
        Tgui_frlist::netupdate();
        auto p = korb_con->lp;
        // A refresh writes at least 6 bytes, so anything shorter means that none was written.
        if (!p || p->size() < 6) return -1;
        // The kind byte is followed by four more bytes, which puts it fifth from the end.
        const int kind = p->d[p->size() - 5];
        // Emptied so that the next call does not read this refresh again.
        p->d.clear();
        return kind;
    }
};

TEST_F(FriendsRefresh, FifthPartialRefreshIsFull) {
    korb_ip = testpeer::kLoopback;
    korb_port = peer.port();
    // Without a logged-in user the call must write nothing, even though the peer's address is
    // known.
    Tgui_frlist::netupdate();
    EXPECT_TRUE(!korb_con->lp || korb_con->lp->size() == 0);  // logged out: nothing
    korb_user_mode = 1;
    korb_uid = 42;
    EXPECT_EQ(refresh_byte(), 3);
    Tgui_frlist::mode = 3;
    std::vector<int> kinds;
    for (int i = 0; i < 6; ++i) kinds.push_back(refresh_byte());
    // Kind 2 is the partial refresh and 5 the full one. The fifth call is full and the count
    // starts over, so the sixth is partial again.
    EXPECT_EQ(kinds, (std::vector<int>{2, 2, 2, 2, 5, 2}));
    // By the count alone this refresh would be partial, but there is a name to fetch.
    Tgui_frlist::addfriend(u"", 99, 0);
    EXPECT_EQ(refresh_byte(), 5);  // a nameless friend forces the full refresh

    // Once loaded, the list refreshes itself every fifth second.
    auto list = Tgui_frlist::Create(nullptr, 16, 32, 148, 407);
    Tgui_frlist::loaded = 1;
    Tgui_frlist::mode = 0;
    // Makes every draw count as a second gone by, so five draws stand for five seconds.
    sec_over = 1;
    std::vector<size_t> written;
    for (int second = 0; second < 5; ++second) {
        list->draw();
        written.push_back(korb_con->lp ? korb_con->lp->d.size() : 0);
    }
    sec_over = 0;
    Tgui_frlist::loaded = 0;
    // Four draws write nothing, and the fifth writes one refresh of 6 bytes.
    EXPECT_EQ(written, (std::vector<size_t>{0, 0, 0, 0, 6}));
    EXPECT_EQ(Tgui_frlist::mode, 3);
}

TEST_F(Screens, QuickPlayChoice) {
    // A server that quick play accepts, with only address, ping and number of humans left to vary.
    auto sv = [](int32_t ip, int ping, int humans) {
        auto s = std::make_shared<Tsv>();
        s->ip = ip;
        s->port = 36963;
        s->gotping = 1;
        s->ping = ping;
        s->pl = humans;
        s->plmax = 16;
        s->version = 1;
        s->name = u"[Q] quick";
        s->map = u"de_dust";
        return s;
    };
    struct Case {
        std::vector<std::shared_ptr<Tsv>> servers;
        // Small ping gaps do not decide: with equal humans, 60 against 90 still goes to the second
        // server. Then the humans count, 4 before 3, and even 4 before 1 at pings of 200 and 150.
        // At 300 against 140 the ping outweighs them.
        int32_t chosen;
    } cases[] = {
        {{sv(1, 80, 4), sv(2, 60, 4)}, 2},
        {{sv(1, 60, 4), sv(2, 90, 4)}, 2},
        {{sv(1, 60, 4), sv(2, 90, 3)}, 1},
        {{sv(1, 300, 4), sv(2, 140, 1)}, 2},
        {{sv(1, 200, 4), sv(2, 150, 1)}, 1},
    };
    for (const auto& c : cases) {
        auto choice = Tgui_qp::choose(c.servers);
        ASSERT_TRUE(choice.target);
        EXPECT_EQ(choice.target->ip, c.chosen);
    }
    // Four servers with better ping and more players than the fifth, each made unfit in its own
    // way: by its map, by mode and password, by not answering, or by a ban.
    auto off = sv(3, 10, 8);
    off->map = u"fy_pool";
    auto locked = sv(4, 10, 8);
    locked->gmode = 2;
    locked->pw = 1;
    auto silent = sv(5, 10, 8);
    silent->gotping = 0;
    auto banned = sv(6, 10, 8);
    Tgui_qp::addBan(6, 36963);
    // A second ban of the same address and port adds no second entry.
    Tgui_qp::addBan(6, 36963);
    EXPECT_EQ(Tgui_qp::recentlyBanned.size(), 1u);
    auto choice = Tgui_qp::choose({off, locked, silent, banned, sv(7, 200, 0)});
    // All five are counted, the silent one is missing from those answering, and server 7 is the
    // one candidate left, despite a ping of 200 and no players.
    EXPECT_EQ(choice.servers, 5);
    EXPECT_EQ(choice.answering, 4);
    EXPECT_EQ(choice.candidates, 1);
    EXPECT_EQ(choice.target->ip, 7);
}

TEST_F(Screens, QuickPlayCountsDownAgainWhenTheCandidatesChange) {
    auto candidate = [](int32_t ip) {
        auto s = std::make_shared<Tsv>();
        s->ip = ip;
        s->gotping = 1;
        s->ping = 50;
        s->plmax = 16;
        s->version = 1;
        s->name = u"[Q] quick";
        s->map = u"cs_office";
        return s;
    };
    korb_serverlist_mode = 1;
    // Quick play draws its candidates from the server browser's list.
    men_w_n_list->list = {candidate(1)};
    auto& qp = *men_w_quick_qp;
    qp.reset();
    std::vector<int> countdown;
    // Each draw counts as a full second until this is cleared.
    sec_over = 1;
    for (int frame = 0; frame < 4; ++frame) {
        qp.draw();
        countdown.push_back(qp.joincountdown);
    }
    // A second candidate starts the countdown again, from 2 back to 5. The last draw happens with
    // no second gone by, so it stays at 5.
    men_w_n_list->list.push_back(candidate(2));
    qp.draw();
    countdown.push_back(qp.joincountdown);
    sec_over = 0;
    qp.draw();
    countdown.push_back(qp.joincountdown);
    korb_serverlist_mode = 0;
    EXPECT_EQ(countdown, (std::vector<int>{5, 4, 3, 2, 5, 5}));
}

TEST_F(Screens, SprayLogos) {
    // Neither file is a bitmap, so the selector must pass over both, while "C.BMP" counts in spite
    // of its capitals.
    folder.put("logos/readme.txt", "");
    folder.put("logos/x.png", "");
    std::vector<String> logos;
    for (const char* f : {"a.bmp", "b.bmp", "C.BMP"}) folder.put(std::string("logos/") + f, "");
    // The order of a directory is not fixed, so the expected order comes from the same reading
    // that the selector relies on.
    for (const auto& name : read_dir(u"logos"))
        if (ends_with(lower(name), u".bmp")) logos.push_back(name);
    ASSERT_EQ(logos.size(), 3u);
    auto s = Tgui_spray::Create(men_w_o, 166, 105);
    EXPECT_EQ(s->path, logos[0]);
    // Stepping back from the first logo wraps to the last, and stepping on from there returns to
    // the first.
    s->selectspray(u"prev");
    EXPECT_EQ(s->path, logos[2]);
    s->selectspray(u"next");
    EXPECT_EQ(s->path, logos[0]);
    s->selectspray(u"next");
    EXPECT_EQ(s->path, logos[1]);
    // Any other text is taken as a file name, even if no such file exists.
    s->selectspray(u"other.bmp");
    EXPECT_EQ(s->path, u"other.bmp");
    s->selectspray(u"next");  // the current logo is gone: the first one
    EXPECT_EQ(s->path, logos[0]);

    // A picture that is not 32 x 32 is skipped with a warning; the process goes on.
    Tgui_spray::load = [](StringView, int) {
        // The hook returns a 64 x 64 picture for whatever path is asked for, so no real image file
        // is needed.
        auto image = TImage::New();
        image->width = image->height = 64;
        return image;
    };
    std::string out = testkit::capture_stdout([&] { s->selectspray(u""); });
    EXPECT_NE(out.find("skipped"), std::string::npos);
    // A rejected picture leaves no image behind, so nothing of the wrong size can be drawn.
    EXPECT_EQ(s->path, u"");
    EXPECT_EQ(s->image, nullptr);
}

// The selector in a frame: the logo box steps on (left) or back (right), the
// arrows below it step back and on, each with the menu's move sound; a
// swatch chooses its colour with a burst in it and a splash; in a game the
// box only tells why it does nothing.
TEST_F(Screens, TheSprayLogoSelectorTakesItsClicks) {
    for (const char* f : {"a.bmp", "b.bmp", "c.bmp"}) folder.put(std::string("logos/") + f, "");
    std::vector<String> logos;
    for (const auto& name : read_dir(u"logos")) logos.push_back(name);
    ASSERT_EQ(logos.size(), 3u);
    struct CountingSound : TSound {
        // Cue() is const in the base class, so the counter has to be mutable. The null channel
        // means that nothing is played.
        mutable int cues = 0;
        TChannelRef Cue() const override {
            ++cues;
            return nullptr;
        }
    };
    const auto counted = [](const std::shared_ptr<CountingSound>& sound) {
        auto res = std::make_shared<TResSfx>();
        res->r = sound;
        return res;
    };
    auto move = std::make_shared<CountingSound>(), splash = std::make_shared<CountingSound>();
    // The sounds and settings are globals, put back at the end of the test.
    const auto old_move = sfx_hud_moveselect;
    const auto old_flesh = sfx_mat_flesh;
    sfx_hud_moveselect = counted(move);
    // Every variant of the splash shares one counter, so it does not matter which of them gets
    // played.
    sfx_mat_flesh.fill(counted(splash));
    const int old_menusfx = set_menusfx, old_menugfx = set_menugfx;
    set_volume = 100;
    set_menusfx = 1;
    set_menugfx = 2;
    Tgui_tab::activeTab.reset();
    Tgui_fx::clear();
    auto win = Tgui_win::Create(u"Player", 0, 0, 400, 300);
    win->open(0, 1);
    auto s = Tgui_spray::Create(win, 166, 105);
    const int L = s->sx(), T = s->sy();
    // One frame with a single click at the point. The buttons are cleared afterwards, so a click
    // never lasts into the next frame.
    const auto press = [](int x, int y, int button) {
        in_mx = x;
        in_my = y;
        if (button) in_mhit[button] = 1;
        gui_draw();
        in_mhit.fill(0);
    };
    struct Click {
        int x, y, button;
        size_t logo;
    } clicks[] = {{L + 20, T + 20, 1, 1}, {L + 20, T + 20, 2, 0}, {L + 10, T + 45, 1, 2}, {L + 30, T + 45, 1, 0}};
    for (const auto& c : clicks) {
        // Zeroed before each click, so 255 shows that this change of logo restarted the blend.
        s->blendin = 0;
        press(c.x, c.y, c.button);
        EXPECT_EQ(s->path, logos[c.logo]) << c.x << "," << c.y << " " << c.button;
        EXPECT_EQ(s->blendin, 255);
    }
    EXPECT_EQ(move->cues, 4);
    // Swatches lie 22 pixels apart in rows of four, and this point is in the third column of the
    // second row: 4 + 2 is index 6.
    press(L + 45 + 22 * 2 + 9, T + 22 + 9, 1);  // the seventh swatch
    EXPECT_EQ(s->color, 6);
    EXPECT_EQ(splash->cues, 1);
    ASSERT_EQ(Tgui_fx::list.size(), 20u);
    // The burst takes the colour of the chosen swatch, not that of the one selected before.
    EXPECT_EQ(Tgui_fx::list.first()->r, set_sc[6][0]);
    EXPECT_EQ(Tgui_fx::list.first()->b, set_sc[6][2]);

    // An inactive selector keeps its logo and plays no further cue; the count stays at 4 from the
    // clicks above.
    s->active = 0;
    press(L + 20, T + 20, 1);
    EXPECT_EQ(s->path, logos[0]);
    EXPECT_EQ(gui_tt, l[862]);
    EXPECT_EQ(move->cues, 4);

    Tgui_fx::clear();
    sfx_hud_moveselect = old_move;
    sfx_mat_flesh = old_flesh;
    set_volume = 0;
    set_menusfx = old_menusfx;
    set_menugfx = old_menugfx;
}

// A clock that moves on by 10 ms with every reading, so a time limit can run out without any
// waiting. The value is static and carries on between calls, so only differences between readings
// mean anything.
int32_t ten_ms_clock() {
    static int32_t now = 0;
    return now += 10;
}

TEST_F(Screens, ReplayHeaders) {
    const std::string header = "Morvell's Zentrik Recording";
    // Title line, map line, then a four-byte duration with the low byte first, 10 hex being 16,
    // and one byte for the type. The explicit length of 5 is needed because the text contains zero
    // bytes.
    folder.put("sys/replays/good.replay", header + " v2\r\nde_dust\r\n" + std::string("\x10\x00\x00\x00\x02", 5));
    folder.put("sys/replays/sub/bad.replay", "Something else\r\nde_dust\r\n");
    // Title and map are right, but the data ends after one byte of the duration.
    folder.put("sys/replays/short.replay", header + "\r\nde_dust\r\n\x01");
    set_sysfolder = u"sys";
    auto good = Tgui_replaylistentry::Create(u"good", u"");
    good->LoadData();
    EXPECT_EQ(good->isLoaded, 1);
    EXPECT_EQ(good->map, u"de_dust");
    EXPECT_EQ(good->duration, 16);
    EXPECT_EQ(good->replayType, 2);
    // A wrong title, a file cut short and a missing file all end the same way: the entry stays
    // unloaded and nothing is thrown.
    for (auto e : {Tgui_replaylistentry::Create(u"bad", u"sub/"), Tgui_replaylistentry::Create(u"short", u""),
                   Tgui_replaylistentry::Create(u"missing", u"")}) {
        e->LoadData();
        EXPECT_EQ(e->isLoaded, 0) << to_utf8(e->fileName);
    }

    for (int i = 0; i < 100; ++i) Tgui_replaylist::list->add(Tgui_replaylistentry::Create(u"missing", u""));
    // With 100 entries waiting, loading stops after 4 because the time allowed for one call is
    // used up; the rest is left for later calls.
    EXPECT_EQ(Tgui_replaylist::loadHeaders(ten_ms_clock), 4);
}

}  // namespace
}  // namespace zk
