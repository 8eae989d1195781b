// Key names, the bind words and the bindings' per-frame pass.
#include <gtest/gtest.h>

#include "client/gui/input.h"
#include "client/gui/keys.h"
#include "client/gui/widgets.h"
#include "console/console_test_util.h"

namespace zk {
namespace {

// Sets bindings through console commands or directly on Tbind, writes the global input values by
// hand, then checks the binding list, lookups, printed text and action flags. Since the key names,
// list, focus and input arrays are global, SetUp resets them and TearDown runs it again, so no
// binding or press reaches the next test. binds() flattens the list into key and script pairs,
// which lets a test compare content and order together.
class Keys : public ::testing::Test {
protected:
    void SetUp() override {
        keynames_setup();
        Tbind::unbindall();
        Tbind::cleardowns();
        gui_wins = 0;
        gui_focus.reset();
        in_mhit.fill(0);
        in_mdown.fill(0);
        in_mscroll = 0;
        in_enter = 0;
    }
    void TearDown() override { SetUp(); }
    static std::vector<std::pair<int, String>> binds() {
        std::vector<std::pair<int, String>> out;
        for (const auto& b : Tbind::list) out.emplace_back(b->key, b->script);
        return out;
    }
};

TEST_F(Keys, KeyCodesIgnoreCaseAndKnowTwoAliases) {
    const struct {
        const char16_t* name;
        int code;
    } cases[] = {{u"A", 65},          {u"a", 65},         {u"kp_enter", 13},   {u"KP_Enter", 13}, {u"kP_eNTER", 13},
                 {u"shift", 160},     {u"Shift", 160},    {u"", 0},            {u"foo", 0},       {u"mwheeldown", 291},
                 {u"F1", 112},        {u"f12", 123},      {u"\\", 226},        {u"conkey", 220},  {u"mouse3", 3},
                 {u"kp_divide", 111}, {u"rightalt", 165}, {u"doublequote", 222}, {u"0", 48},       {u"~", 192}};
    // Unknown and empty names both give 0, so callers can read 0 as "no such key".
    for (const auto& c : cases) EXPECT_EQ(keycode(c.name), c.code) << to_utf8(c.name);
    // Slot 0 has to stay nameless because 0 is the result for an unknown name; 108 and 299 are
    // unnamed slots further up the table.
    EXPECT_TRUE(keyname[0].empty());
    EXPECT_TRUE(keyname[108].empty());
    EXPECT_TRUE(keyname[299].empty());
}

TEST_F(Keys, BindWordsEditTheListInPlace) {
    // The semicolons split this into three commands, while the quotes keep "say x" together as one
    // script.
    EXPECT_TRUE(test::run(u"bind A \"say x\"; bind F1 quit; bind mouse1 attack").empty());
    EXPECT_TRUE(test::run(u"bind a \"say y\"").empty());  // rebind keeps its place
    // Had the rebind removed and appended, key 65 would come last here instead of first.
    EXPECT_EQ(binds(), (std::vector<std::pair<int, String>>{{65, u"say y"}, {112, u"quit"}, {1, u"attack"}}));
    // An empty script removes the binding, so 112 drops out and the other two keep their order.
    EXPECT_TRUE(test::run(u"bind F1 \"\"").empty());
    EXPECT_TRUE(test::run(u"bind F2 \"\"").empty());  // nothing bound: nothing happens
    EXPECT_EQ(binds(), (std::vector<std::pair<int, String>>{{65, u"say y"}, {1, u"attack"}}));

    // The message repeats the name as typed, even an empty one, and a refused bind leaves the list
    // at two entries.
    EXPECT_EQ(test::run(u"bind foo \"say x\""), (std::vector<String>{u"BIND: Can't bind! Invalid key 'foo'!"}));
    EXPECT_EQ(test::run(u"bind \"\" x"), (std::vector<String>{u"BIND: Can't bind! Invalid key ''!"}));
    EXPECT_EQ(binds().size(), 2u);

    EXPECT_TRUE(test::run(u"unbindall").empty());
    EXPECT_TRUE(Tbind::list.empty());
}

TEST_F(Keys, FindAndFreeByCommandText) {
    Tbind::Create(u"B", u"buy");
    Tbind::Create(u"C", u"use");
    Tbind::Create(u"D", u"buy");
    // B and D share the text, and the earlier entry in the list wins.
    EXPECT_EQ(Tbind::find(u"buy"), u"B");
    EXPECT_EQ(Tbind::find_key(u"use"), 67);
    // For a text that is not bound, find() still returns something printable, the text plus
    // "-key", while find_key() returns 0.
    EXPECT_EQ(Tbind::find(u"zz"), u"zz-key");
    EXPECT_EQ(Tbind::find_key(u"zz"), 0);
    EXPECT_EQ(Tbind::find_key(u"BUY"), 0);  // texts compare exactly
    // Both entries with this text go, not just the first.
    Tbind::freecmd(u"buy");
    EXPECT_EQ(binds(), (std::vector<std::pair<int, String>>{{67, u"use"}}));
}

TEST_F(Keys, MouseButtonStateDependsOnOpenWindows) {
    in_mhit[1] = 1;
    EXPECT_EQ(Tbind::CheckInput(1), 1);
    gui_wins = 1;
    // The hit is still set; the open window alone turns the result from 1 to 0.
    EXPECT_EQ(Tbind::CheckInput(1), 0);
    gui_wins = 0;
    // The hit is cleared first so that the 2 below can come only from the held state.
    in_mhit[1] = 0;
    in_mdown[1] = 1;
    EXPECT_EQ(Tbind::CheckInput(1), 2);
    EXPECT_EQ(Tbind::CheckInput(65), 0);  // keyboard keys are never read here
    in_enter = 1;
    EXPECT_EQ(Tbind::CheckInput(13), 1);
    in_mscroll = 1;
    // A positive scroll value counts as a press of 291 and not of 290.
    EXPECT_EQ(Tbind::CheckInput(291), 1);
    EXPECT_EQ(Tbind::CheckInput(290), 0);
}

TEST_F(Keys, CheckRunsCommandsAndSetsActionFlags) {
    Tbind::Create(u"mwheeldown", u"echo wheel");
    Tbind::Create(u"mouse1", u"attack");
    Tbind::Create(u"mouse2", u"left");
    in_mscroll = 2;
    in_mhit[1] = 1;
    in_mdown[2] = 1;
    // SetUp does not reset these console flags, and the captured output is compared whole, so they
    // are set here.
    set_debuglog = 0;
    set_silent = 0;
    con_silent = 0;
    testing::internal::CaptureStdout();
    Tbind::check(0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "wheel\n");
    // Button 1 was just hit and button 2 is only held, yet both set their action flag.
    EXPECT_EQ(in_down_attack, 1);
    EXPECT_EQ(in_down_left, 1);
    EXPECT_EQ(in_lasthit_lr, 0);
    // The flags are cleared so that a zero after the next check shows that the check set nothing.
    Tbind::cleardowns();
    EXPECT_EQ(in_down_attack, 0);

    // A text input holding the focus keeps every binding quiet.
    struct Field : Tgui {
        void draw() override {}
        void update() override {}
        void AutoFit() override {}
    };
    // The test leaves the wheel and button values as they were, so the focus is what silences the
    // second check.
    gui_focus = std::make_shared<Field>();
    gui_focus->typ = 5;
    testing::internal::CaptureStdout();
    Tbind::check(0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(in_down_attack, 0);
}

TEST_F(Keys, SlotPassRunsOnlySlotTextsOnTheClickFrame) {
    Tbind::Create(u"mouse1", u"slot2; echo slot");
    Tbind::Create(u"mouse2", u"echo other");
    Tbind::Create(u"mouse3", u"echo held");
    // Both buttons are hit in the same frame, so only their scripts can decide which one runs.
    in_mhit[1] = in_mhit[2] = 1;
    in_mdown[3] = 1;  // held buttons are skipped by the slot pass
    set_debuglog = 0;
    set_silent = 0;
    con_silent = 0;
    testing::internal::CaptureStdout();
    Tbind::check(1);
    // The whole script of mouse1 runs, including the echo after the slot command.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "slot\n");
}

}  // namespace
}  // namespace zk
