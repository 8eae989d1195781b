// The console window: its layout, what a rebuild keeps, the line limit, the
// history and the completion list; the text input it uses.
#include <gtest/gtest.h>

#include <unistd.h>

#include "client/gui/console_window.h"
#include "console/settings.h"
#include "core/files.h"
#include "core/language.h"
#include "gui_fixture.h"

namespace zk {
namespace {

using test::GuiTest;

TEST_F(GuiTest, ConsoleLayoutFollowsTheScreenSize) {
    console_setup();
    ASSERT_TRUE(con_w && con_txt && con_in);
    EXPECT_EQ(con_w->title, l[1]);
    EXPECT_EQ(con_w->visible, 0);
    EXPECT_EQ(std::vector<int>({con_w->x, con_w->y, con_w->w, con_w->h}), std::vector<int>({5, 5, 630, 470}));
    EXPECT_EQ(std::vector<int>({con_txt->x, con_txt->y, con_txt->w, con_txt->h}), std::vector<int>({16, 25, 598, 404}));
    EXPECT_EQ(con_txt->small, 1);
    EXPECT_EQ(con_in->y, 434);
    EXPECT_EQ(con_in->w, 598);
    // The margins stay the same at each size: the window is 10 smaller than the screen, the text
    // 42 narrower, and the input line starts 46 above the bottom, so 600 gives 554.
    set_cw = 800;
    set_ch = 600;
    console_setup();
    EXPECT_EQ(con_w->w, 790);
    EXPECT_EQ(con_txt->vscr->x, 16 + 758 - 16);
    EXPECT_EQ(con_in->y, 554);
}

TEST_F(GuiTest, RebuildsKeepLinesScrollAndTypedText) {
    console_setup();
    con_txt->addline(u"kept");
    con_in->txt = u"half typed";
    con_txt->vscr->scr = 5;  // more than the lines: clamped back
    // Two rebuilds in a row show that the second can carry over what the first one restored, and
    // that no window is left behind twice.
    gui_reinit();
    gui_reinit();
    EXPECT_EQ(con_txt->lines, (std::vector<String>{u"kept"}));
    EXPECT_EQ(con_txt->vscr->scr, 1);
    EXPECT_EQ(con_in->txt, u"half typed");
    // Each rebuild replaces the 21 main-menu windows, the five in-game
    // windows and the console.
    EXPECT_EQ(Tgui_win::wins.size(), 27u);
    EXPECT_EQ(Tgui_win::wins.last(), con_w);
}

TEST_F(GuiTest, ConsoleKeepsItsNewestLines) {
    console_setup();
    for (size_t i = 0; i < kConsoleLines + 5; ++i) con_txt_add(u"line " + str(static_cast<int>(i)));
    ASSERT_EQ(con_txt->lines.size(), kConsoleLines);
    EXPECT_EQ(con_txt->lines.front(), u"line 5");
    // The scroll position is the line count less the visible lines, which keeps the newest line in
    // view.
    EXPECT_EQ(con_txt->vscr->scr, static_cast<int>(kConsoleLines) - con_txt->vscr->scrv);
    con_clear();
    EXPECT_TRUE(con_txt->lines.empty());
    EXPECT_EQ(con_txt->vscr->scr, 0);
}

TEST_F(GuiTest, ConsoleWordTogglesTheWindow) {
    console_setup();
    console_toggle();
    EXPECT_EQ(con_w->visible, 1);
    EXPECT_EQ(gui_focus, con_in);
    console_toggle();
    EXPECT_EQ(con_w->visible, 0);
    EXPECT_EQ(gui_focus, nullptr);
}

// The key that opened the console does nothing more in that frame.
TEST_F(GuiTest, OpeningTheConsoleTakesTheFramesInput) {
    console_setup();
    // Every flag is set by hand before the toggle, with a different button for each mouse array,
    // so each one must be cleared by the toggle itself.
    for (int* flag : {&in_enter, &in_esc, &in_del, &in_end, &in_conkey, &in_left, &in_right, &in_up, &in_down, &in_home,
                      &in_mscroll, &in_mhit[1], &in_mdown[2], &in_mrelease[3]})
        *flag = 1;
    in_char = 'a';
    console_toggle();
    EXPECT_EQ(con_w->visible, 1);
    const int after[] = {in_enter, in_esc,  in_del,     in_end,     in_conkey,   in_left,        in_right, in_up,
                         in_down,  in_home, in_mscroll, in_mhit[1], in_mdown[2], in_mrelease[3], in_char};
    for (size_t i = 0; i < std::size(after); ++i) EXPECT_EQ(after[i], 0) << "flag " << i;
    // The cleared state of the number key is -1, not 0.
    EXPECT_EQ(gui_numkey, -1);
}

TEST_F(GuiTest, HistoryRecallsOlderAndNewerLines) {
    console_setup();
    con_history.clear();
    // At -1 no entry is chosen, so the first step up lands on index 0, the newest line.
    con_history_i = -1;
    con_history_add(u"first", 1);
    con_history_add(u"second", 1);
    con_history_add(u"second", 1);
    con_history_add(u"", 1);
    // The newest line comes first; the immediate repeat and the empty line were not stored.
    EXPECT_EQ(con_history, (std::vector<String>{u"second", u"first"}));
    in_up = 1;
    // The third step up stays on the oldest line instead of running off the end.
    const char16_t* seen[] = {u"second", u"first", u"first"};
    for (const char16_t* want : seen) {
        con_history_update();
        EXPECT_EQ(con_in->txt, want);
    }
    in_up = 0;
    in_down = 1;
    con_history_update();
    EXPECT_EQ(con_in->txt, u"second");
    // The cursor goes behind the recalled text, which has six letters.
    EXPECT_EQ(Tgui_in::cursor, 6);
    in_down = 0;
}

TEST_F(GuiTest, CompletionListsLongerWordsAndReplacesTheLastWord) {
    char tmpl[] = "/tmp/zk-cmdlst-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    const String old_sys = set_sysfolder;
    set_sysfolder = latin1(dir);
    create_dir(latin1(dir + "/core"));
    // Each line holds a word and its parameters, split by colons. The blank line yields no entry,
    // so four remain.
    write_file_atomic(latin1(dir + "/core/cmd.lst"), std::string("sv\nsv_name:name\nsv_map:map:mode\n\nsay:text\n"));
    console_setup();  // the window's first build reads the words
    set_sysfolder = old_sys;
    delete_dir(latin1(dir), true);
    ASSERT_EQ(Tconcmd::list.size(), 4u);
    EXPECT_EQ(Tconcmd::list.last()->params, u"<text>");
    // The word file is deleted by now, so a rebuild that read it again would lose the list the
    // checks below rely on.
    console_setup();  // a rebuild keeps them

    // showalike ignores input equal to lastin, so it is emptied to make sure the first call
    // counts.
    Tconcmd::lastin = u"";
    Tconcmd::showalike(u"alias x sv");
    auto menu = Tgui_cm::getcm();
    ASSERT_TRUE(menu);
    // Only the last word, sv, is matched: sv itself is no longer than the input and say does not
    // begin with it.
    EXPECT_EQ(menu->button, (std::vector<String>{u"sv_name <name>\u00A0", u"sv_map <map> <mode>\u00A0"}));
    // With the menu gone, a repeated call that did open one would be noticed.
    Tgui::coverchilds.clear();
    Tconcmd::showalike(u"alias x sv");  // the same input again: nothing
    EXPECT_TRUE(Tgui::coverchilds.empty());

    con_in->txt = u"alias x sv";
    Tconcmd::clickalike(u"sv_map <map> <mode>\u00A0");
    // The parameters are cut from the clicked entry and it replaces only the last word. A blank
    // follows because the command takes parameters, so the cursor is at 8 + 7 = 15.
    EXPECT_EQ(con_in->txt, u"alias x sv_map ");
    EXPECT_EQ(Tgui_in::cursor, 15);
    EXPECT_EQ(gui_focus, con_in);
    con_in->txt = u"s";
    Tconcmd::clickalike(u"sv \u00A0");
    // A command without parameters gets no blank after it.
    EXPECT_EQ(con_in->txt, u"sv");
}

// Gives each test one focused input field in an active window. The field reads the keyboard and
// mouse globals when it is drawn, so a test sets a flag, draws once for one frame, and clears the
// flag again.
class TextInput : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        win = window(0, 0, 300, 100);
        field = Tgui_in::Create(win, 10, 10, 200);
        gui_focus = field;
        gui_active = 1;
        set_menugfx = 0;
    }
    void TearDown() override {
        set_menugfx = 2;
        GuiTest::TearDown();
    }
    void type(int c) {
        in_char = c;
        field->draw();
        // Left set, the character would be there for the next draw to read as well.
        in_char = 0;
    }
    std::shared_ptr<Tgui_win> win;
    std::shared_ptr<Tgui_in> field;
};

TEST_F(TextInput, TypingDeletingAndMoving) {
    field->txt = u"abc";
    Tgui_in::cursor = 0;
    type(8);  // backspace at the start: nothing
    EXPECT_EQ(field->txt, u"abc");
    in_end = 1;
    field->draw();
    in_end = 0;
    in_del = 1;  // delete at the end: nothing
    field->draw();
    in_del = 0;
    EXPECT_EQ(field->txt, u"abc");
    // The cursor is at 3 after the end key, so backspace removes the c; home and delete then
    // remove the a.
    type(8);
    EXPECT_EQ(field->txt, u"ab");
    in_home = 1;
    field->draw();
    in_home = 0;
    in_del = 1;
    field->draw();
    in_del = 0;
    EXPECT_EQ(field->txt, u"b");
    type(u'x');
    type(7);  // control codes are ignored
    EXPECT_EQ(field->txt, u"xb");
    // The x went in at position 0 and moved the cursor behind itself; the control code moved
    // nothing.
    EXPECT_EQ(Tgui_in::cursor, 1);
    in_enter = 1;
    field->draw();
    EXPECT_EQ(gui_event, 2);
}

TEST_F(TextInput, PasswordsShowNoTooltip) {
    field->txt = u"secret";
    field->pw = 1;
    gui_focus.reset();
    // This point lies on the field, which starts at 10, 10, so only the password flag decides
    // whether the text is shown.
    in_mx = in_my = 20;
    field->draw();
    EXPECT_EQ(gui_ttover, 0);
    field->pw = 0;
    field->draw();
    EXPECT_EQ(gui_ttover, 1);
    EXPECT_EQ(gui_tt, u"secret");
}

TEST_F(TextInput, TheConsoleLineSkipsTheConsoleKey) {
    console_setup();
    auto typed = [&](const std::shared_ptr<Tgui_in>& in, StringView start, int c) {
        in->txt = String(start);
        // The cursor is shared by all input fields, so it has to be set again for each field that
        // is typed into.
        Tgui_in::cursor = static_cast<int>(in->txt.size());
        gui_focus = in;
        in_char = c;
        in->draw();
        in_char = 0;
        return in->txt;
    };
    gui_active = 0;  // the console window is not the front window
    EXPECT_EQ(typed(con_in, u"", u'^'), u"");
    // 234 is an e with a circumflex. On an empty console line it loses the accent, as the lone
    // circumflex is dropped; after other text, or in another field, it is kept.
    EXPECT_EQ(typed(con_in, u"", 234), u"e");
    EXPECT_EQ(typed(con_in, u"x", 234), u"x\u00EA");
    EXPECT_EQ(typed(field, u"", 234), u"\u00EA");
    EXPECT_EQ(typed(field, u"", u'^'), u"^");
}

TEST_F(TextInput, AHeldArrowRepeatsAfterTwentyFramesThenEveryThird) {
    field->txt = u"abcdefghij";
    const float saved = fpsfac;
    // With a factor of 1, each draw counts as one full frame.
    fpsfac = 1.0f;
    const struct {
        bool right;
        // The press itself moves the cursor by one in frame 1, the first repeat comes in frame 20
        // and the next in frame 23. From 10 to the left that gives 9, 8 and 7.
        int start, frames, at;
    } cases[] = {{true, 0, 19, 1}, {true, 0, 20, 2}, {true, 0, 22, 2}, {true, 0, 23, 3},
                 {false, 10, 20, 8}, {false, 10, 23, 7}};
    for (const auto& c : cases) {
        Tgui_in::cursor = c.start;
        Tgui_in::cursor_timer = 0;
        (c.right ? in_right : in_left) = 1;  // pressed in the first frame, held in all
        (c.right ? in_right_down : in_left_down) = 1;
        for (int f = 0; f < c.frames; ++f) {
            field->draw();
            // Only the held flags stay on after the first frame; a press flag left on would move
            // the cursor in each frame.
            in_right = in_left = 0;
        }
        in_right_down = in_left_down = 0;
        EXPECT_EQ(Tgui_in::cursor, c.at) << c.right << " " << c.frames;
        field->draw();  // let go: the timer starts again
        EXPECT_EQ(Tgui_in::cursor_timer, 0.0f);
    }
    fpsfac = saved;
}

TEST_F(TextInput, AClickFocusesTheFieldWithAnEffectOnlyTheFirstTimeAndARightClickOpensItsMenu) {
    // The fixture has already focused the field, so the focus is taken away to make the first
    // click gain it.
    gui_focus.reset();
    set_menugfx = 1;
    in_mx = in_my = 20;
    in_mhit[1] = 1;
    field->draw();
    EXPECT_EQ(gui_event, 5);
    EXPECT_EQ(gui_focus, field);
    EXPECT_EQ(Tgui_fx::list.size(), 1u);
    // The hit flag is still 1, so this draw is a click too, but the field has the focus and no
    // second effect is added.
    field->draw();  // a second click into the focused field
    EXPECT_EQ(Tgui_fx::list.size(), 1u);
    in_mhit[1] = 0;

    gui_event = 0;
    in_mhit[2] = 1;
    field->draw();
    EXPECT_EQ(gui_event, 11);
    const auto menu = Tgui_cm::getcm();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->button, std::vector<String>{l[223]});
}

TEST_F(TextInput, TabMovesToTheNextInputOfTheWindow) {
    auto second = Tgui_in::Create(win, 10, 40, 200);
    second->txt = u"abcd";
    Tgui_in::tab(win);
    EXPECT_EQ(gui_focus, second);
    // The cursor moves behind the text of the field that gains the focus, here four letters.
    EXPECT_EQ(Tgui_in::cursor, 4);
    Tgui_in::tab(win);
    // From the last input the focus wraps round to the first.
    EXPECT_EQ(gui_focus, field);
}

}  // namespace
}  // namespace zk
