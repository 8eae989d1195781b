#include <gtest/gtest.h>

#include "core/clock.h"
#include "core/frameclock.h"
#include "core/state.h"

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
