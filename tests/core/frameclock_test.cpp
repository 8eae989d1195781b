#include <gtest/gtest.h>

#include <vector>

#include "app/frameloop.h"
#include "client/gui/hud.h"
#include "client/gui/input.h"
#include "client/gui/lighting.h"
#include "console/settings.h"
#include "core/media.h"
#include "core/clock.h"
#include "core/frameclock.h"
#include "core/state.h"
#include "console/actions.h"
#include "console/parse.h"
#include "lua/clientdata.h"

using namespace zk;  // NOLINT: test brevity

namespace {

class FrameClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock_.now = 1000;
        set_platform_clock(&clock_);
        millisecs_start = 1000;
        ms = 0;
        ms_old = 0;
        e_server = 0;
        e_state_set = 0;
        fpsfac = 1.0f;
        fpstime = 0.0f;
        fpslag = {0, 0};
        Ttimer::freeall();
        Ttimer::lastms = 0;
        frameclock_create_stopwatches();
        frameclock_create_timers();
    }
    void TearDown() override { set_platform_clock(nullptr); }

    // One frame whose own work takes `work` ms.
    void run_frame(int work) {
        getinput();
        clock_.advance(work);
        endinput();
    }

    ManualClock clock_;
};

}  // namespace

TEST_F(FrameClockTest, ShortFramesAreHeldToSixteenMilliseconds) {
    run_frame(1);  // settle
    int32_t start = clock_.now;
    run_frame(3);
    EXPECT_EQ(clock_.now - start, 16);
    EXPECT_FLOAT_EQ(fpsfac, 0.8f);
}

// A client's countdowns run down by the frame factor of the frame before;
// the light-engine warning stops once it has run out. The HUD text size
// follows the settings at every frame.
TEST_F(FrameClockTest, TheClientsCountdownsRunDownWithTheFrames) {
    light_engine_unsupported_warning = 30;
    Thud_contextmenu::openedTimer = 10;
    set_autohudscale = 0;
    set_hud_msgsize = 4;
    run_frame(0);  // the frame factor before it: 1.0
    EXPECT_FLOAT_EQ(light_engine_unsupported_warning, 10.0f);
    EXPECT_EQ(Thud_contextmenu::openedTimer, 9);
    EXPECT_EQ(gfx_gui_hud_size, 17);
    run_frame(0);  // 0.8
    run_frame(0);
    EXPECT_FLOAT_EQ(light_engine_unsupported_warning, -6.0f);
    EXPECT_EQ(Thud_contextmenu::openedTimer, 7);
    set_autohudscale = 1;
    run_frame(0);
    EXPECT_EQ(gfx_gui_hud_size, 13);
    set_autohudscale = 0;
    set_hud_msgsize = 0;
    light_engine_unsupported_warning = 0;
    Thud_contextmenu::openedTimer = 0;
}

TEST_F(FrameClockTest, LongFramesAreNotHeldAndCountAsLag) {
    getinput();
    fpslag[0] = 0;
    clock_.advance(40);
    endinput();
    EXPECT_EQ(fpslag[0], 39);
    EXPECT_FLOAT_EQ(fpsfac, 2.0f);
    run_frame(250);
    EXPECT_FLOAT_EQ(fpsfac, 10.0f);
}

TEST_F(FrameClockTest, ServerFrameRateAndTicks) {
    e_server = 1;
    for (int i = 0; i < 179; ++i) run_frame(0);
    EXPECT_EQ(e_server_fps, 63);
    EXPECT_EQ(e_server_ticks, 0);
    for (int i = 0; i < 5; ++i) run_frame(0);
    EXPECT_EQ(e_server_ticks, 63);
}

TEST_F(FrameClockTest, AlwaysFlagRunsFourFramesOutOfFive) {
    run_frame(0);
    int always = 0;
    for (int i = 0; i < 50; ++i) {
        getinput();
        always += fpsframe;
        endinput();
    }
    EXPECT_NEAR(always, 40, 1);  // float sums of 0.8 land a hair either side of whole numbers
}

TEST_F(FrameClockTest, PeriodFlagsFireOncePerPeriodWithoutCatchingUp) {
    int seconds = 0, tenths = 0;
    for (int i = 0; i < 125; ++i) {  // 2000 ms of 16 ms frames
        run_frame(0);
        seconds += sec_over;
        tenths += t100_over;
    }
    EXPECT_EQ(seconds, 1);  // fires at 1008 ms; the next at 2016
    EXPECT_EQ(tenths, 17);  // every 7th frame (112 ms), never catching up
}

TEST_F(FrameClockTest, TimersFireOnTimeAcrossTheClockWrap) {
    // Start 10 seconds before the 32-bit clock turns negative.
    clock_.now = static_cast<int32_t>(0x7FFFFFFF - 10000 + 1 + 1000);
    millisecs_start = 1000;
    Ttimer::freeall();
    ms = MilliSecs();
    frameclock_create_timers();
    int32_t before_wrap = 0;
    // Run frames until 300 ms before the wrap, then stamp a 1-second timer.
    while (static_cast<int64_t>(ms) < 0x7FFFFFFF - 300) run_frame(0);
    auto t = Ttimer::set(0);
    before_wrap = ms;
    int fired_after = -1;
    for (int i = 0; i < 200 && fired_after < 0; ++i) {
        run_frame(0);
        if (t->elapsed() >= 1000) fired_after = static_cast<int32_t>(static_cast<uint32_t>(ms) - static_cast<uint32_t>(before_wrap));
    }
    EXPECT_LT(ms, 0);  // the clock has wrapped
    EXPECT_GE(fired_after, 1000);
    EXPECT_LT(fired_after, 1016);
}

namespace {

// A clock that records each wait of the frame limiter; a wait may end early
// after `wake_after` ms, as when a datagram comes.
class WaitClock : public ManualClock {
public:
    bool wait_socket(int fd, int wait) override {
        waits.push_back(wait);
        last_fd = fd;
        if (wake_after > 0 && wake_after < wait) {
            advance(wake_after);
            wake_after = 0;
            return true;
        }
        advance(wait);
        return false;
    }
    std::vector<int> waits;
    int wake_after = 0;
    int last_fd = 0;
};

}  // namespace

TEST_F(FrameClockTest, TheLimiterWaitsOnceForWhatIsLeftOfTheFrame) {
    struct Case {
        int work, wake_after;
        std::vector<int> waits;
    } cases[] = {
        {0, 0, {16}},
        {3, 0, {13}},
        {15, 0, {1}},
        {16, 0, {}},      // the frame is already long enough
        {3, 5, {13, 8}},  // woken after 5 ms: waits again for the remaining 8
    };
    WaitClock clock;
    clock.now = clock_.now;
    set_platform_clock(&clock);
    getinput();
    endinput();  // settle
    for (const auto& c : cases) {
        clock.waits.clear();
        clock.wake_after = c.wake_after;
        getinput();
        const int32_t start = clock.now;
        clock.advance(c.work);
        endinput();
        EXPECT_EQ(clock.waits, c.waits) << c.work << "/" << c.wake_after;
        EXPECT_EQ(clock.now - start, 16) << c.work;
        EXPECT_EQ(clock.last_fd, -1);  // no game socket open
    }
    // The frame counters report the time left unused in a frame.
    for (int i = 0; i < 70; ++i) {
        getinput();
        clock.advance(3);
        endinput();
    }
    EXPECT_EQ(buffer, 13);
    set_platform_clock(&clock_);
}

// A frame takes the 4:3 layout from the setting where the window is one of
// its widths; the cursor of a client data answer follows it.
TEST_F(FrameClockTest, TheFourByThreeLayoutHoldsOnItsWindowWidths) {
    struct Case {
        int setting, width, cursor_x;
    } cases[] = {{1, 640, 105}, {1, 800, 105}, {1, 1024, 105}, {1, 700, 0}, {0, 640, 0}};
    const int old_scale = set_sv_hudscale[1];
    set_sv_hudscale[1] = 1;
    in_mx = in_my = 0;
    for (const auto& c : cases) {
        set_4by3 = c.setting;
        scrw = c.width;
        run_frame(0);
        EXPECT_EQ(clientdata_local(0, u"").a, c.cursor_x) << c.setting << " " << c.width;
    }
    set_4by3 = 0;
    scrw = 640;
    set_sv_hudscale[1] = old_scale;
    run_frame(0);
}

// A key word sets its action for the frame it was given in: the next frame
// starts without it, so one "forward" does not walk for good.
TEST_F(FrameClockTest, AKeyWordActsForItsFrameOnly) {
    struct Case {
        const char16_t* word;
        int* flag;
    } cases[] = {{u"attack", &in_down_attack}, {u"attack2", &in_down_attack2}, {u"forward", &in_down_forward},
                 {u"back", &in_down_back},     {u"left", &in_down_left},       {u"right", &in_down_right},
                 {u"speed", &in_down_speed},   {u"showscores", &in_down_showscores}, {u"use", &in_hit_use}};
    for (const auto& c : cases) {
        run_frame(0);
        parse(c.word);
        EXPECT_EQ(*c.flag, 1) << to_utf8(c.word);
        run_frame(0);
        EXPECT_EQ(*c.flag, 0) << to_utf8(c.word);
    }
}
