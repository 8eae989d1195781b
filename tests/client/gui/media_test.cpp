// The neutral media layer: the results its callers rely on, and the few
// operations that do some work.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>

#include "console/settings.h"
#include "core/commandline.h"
#include "core/media.h"
#include "core/state.h"
#include "testkit/scratch.h"

namespace zk {
namespace {

// Pins down what the media layer gives its callers when nothing is drawn or played: screen bounds,
// state mapping, bit operations, neutral query results, derived settings and console text. Most of
// these calls read or write global settings, so several tests save the old values and put them
// back at the end. Tests that print do so inside a scratch folder and compare the captured output
// whole.
TEST(MediaLayer, ScreenTestsTakeTheNearEdgeAndNotTheFar) {
    // The server never moves the view origin: both tests measure from 0.
    ASSERT_EQ(std::tie(map_x, map_y), std::tuple(0, 0));
    struct Case {
        float x, y, margin;
        int inside;
    } cases[] = {
        {850, 0, 0, 0},   {849.5f, 0, 0, 1}, {-1, 10, 5, 1},   {0, 0, 0, 1},      {-0.5f, 10, 0, 0},
        {10, 480, 0, 0},  {10, 479.9f, 0, 1}, {-5.5f, 10, 5, 0}, {854, 484, 5, 1},  {855, 10, 5, 0},
    };
    // A point is inside when -margin <= x < 850 + margin, and likewise for y with 480. With margin
    // 5, x = 854 is inside and 855 is not; with margin 0, y = 479.9 is inside and 480 is not.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " margin " << c.margin);
        EXPECT_EQ(InScreen(c.x, c.y, c.margin), c.inside);
        EXPECT_EQ(InGameScreen(c.x, c.y, c.margin), c.inside);
    }
}

TEST(MediaLayer, OsNamesAndRunStates) {
    EXPECT_EQ(GetOSName(1), u"Windows");
    EXPECT_EQ(GetOSName(2), u"MacOS");
    EXPECT_EQ(GetOSName(3), u"Linux");
    EXPECT_EQ(GetOSName(0), u"Unknown");
    EXPECT_EQ(GetOSName(4), u"Unknown");

    // The run state is global, so it is saved here and restored after the loop.
    const int old = e_state_set;
    const std::pair<int, int> states[] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 3}, {5, 0}, {-1, 0}};
    for (auto [state, expected] : states) {
        e_state_set = state;
        // States 1 and 2 both count as 1, 3 and 4 give 2 and 3, and the values on either side, -1
        // and 5, give 0.
        EXPECT_EQ(ingame(), expected) << "run state " << state;
    }
    e_state_set = old;
}

TEST(MediaLayer, BitsWrapAtThirtyTwo) {
    int32_t bits = 0;
    // The bit number is taken modulo 32, so 33 sets bit 1, which is the value 2.
    SetBit(bits, 33);
    EXPECT_EQ(bits, 2);
    SetBit(bits, 31);
    // The earlier bit survives: 0x80000000 joined with 2.
    EXPECT_EQ(static_cast<uint32_t>(bits), 0x80000002u);

    int64_t wide = 0;
    // The 64-bit form wraps at 32 too, so bit 33 of the wide value stays unset.
    SetBitLong(wide, 33);
    EXPECT_EQ(wide, 2);
    // Bit 31 is a signed 32-bit value widened with its sign.
    SetBitLong(wide, 31);
    EXPECT_EQ(static_cast<uint64_t>(wide), 0xFFFFFFFF80000002ull);
}

TEST(MediaLayer, QueriesGiveTheirNeutralValues) {
    float sx = 5, sy = 7;
    // GetScale overwrites its arguments with 1, while GetColor and GetOrigin below leave the
    // caller's values as they were. Each variable therefore starts with a distinct value.
    GetScale(sx, sy);
    EXPECT_EQ(std::tie(sx, sy), std::tuple(1.0f, 1.0f));
    int r = 1, g = 2, b = 3;
    GetColor(r, g, b);
    EXPECT_EQ(std::tie(r, g, b), std::tuple(1, 2, 3));
    float ox = 4, oy = 5;
    GetOrigin(ox, oy);
    EXPECT_EQ(std::tie(ox, oy), std::tuple(4.0f, 5.0f));

    // Loaders give null even for a file that exists.
    const String existing = from_utf8(std::string(ZK_SOURCE_DIR) + "/CMakeLists.txt");
    // Using a file that is really there shows that the null does not come from a missing path.
    EXPECT_EQ(LoadImage(existing), nullptr);
    EXPECT_EQ(LoadAnimImage(existing, 32, 32, 0, 4), nullptr);
    EXPECT_EQ(LoadPixmap(existing), nullptr);
    EXPECT_EQ(LoadSound(existing), nullptr);
    EXPECT_EQ(LoadImageFont(existing, 12), nullptr);
    EXPECT_EQ(ImageWidth(nullptr), 0);
    EXPECT_EQ(TextWidth(u"wide"), 0);
    EXPECT_TRUE(AudioDrivers().empty());
    EXPECT_EQ(DriverIdToName(3), u"gl");
    EXPECT_EQ(DriverIdToShortName(3), u"GL");
    EXPECT_EQ(GetClipboardText(), u"");
    EXPECT_EQ(TDraw2dGraphics::Current(), nullptr);
}

TEST(MediaLayer, NewImageHasEmptyArraysAndNoSize) {
    auto image = TImage::New();
    EXPECT_TRUE(image->pixmaps.empty());
    EXPECT_TRUE(image->seqs.empty());
    EXPECT_TRUE(image->frames.empty());
    EXPECT_TRUE(image->frameDuration.empty());
    EXPECT_EQ(std::tie(image->width, image->height, image->flags), std::tuple(0, 0, 0));
    EXPECT_EQ(std::tie(image->handle_x, image->handle_y), std::tuple(0.0f, 0.0f));
    EXPECT_EQ(std::tie(image->mask_r, image->mask_g, image->mask_b), std::tuple(0, 0, 0));
}

TEST(MediaLayer, SettingsTheLayerDerives) {
    const auto old_auto = set_autohudscale, old_size = set_hud_msgsize;
    set_hud_msgsize = 5;
    set_autohudscale = 1;
    UpdateHudFont();
    // The same message size of 5 gives 13 with automatic scaling and 18 without, and the size is
    // worked out only when UpdateHudFont runs.
    EXPECT_EQ(gfx_gui_hud_size, 13);
    set_autohudscale = 0;
    UpdateHudFont();
    EXPECT_EQ(gfx_gui_hud_size, 18);
    set_autohudscale = old_auto;
    set_hud_msgsize = old_size;

    set_sounddriver = u"none";
    getaudiosetting();
    EXPECT_EQ(set_sounddriver, u"OpenAL");

    // The images are set first so that the nulls below show that the call cleared them.
    gfx_gui_play = TImage::New();
    gfx_cp_stats = TImage::New();
    LoadInternalMenuResources();
    EXPECT_EQ(gfx_gui_play, nullptr);
    EXPECT_EQ(gfx_cp_stats, nullptr);
}

TEST(MediaLayer, SetupWindowFallsBackOnceAndReturns) {
    const testkit::ScratchFolder scratch("media_window");  // the console writes its log file
    const auto old = std::tuple(set_cw, set_ch, set_win, set_bit, set_dx);
    // With no size set, the call prints nothing and leaves the three settings at zero.
    set_cw = set_ch = set_win = 0;
    EXPECT_EQ(testkit::capture_stdout(setupwindow), "");
    EXPECT_EQ(std::tie(set_cw, set_ch, set_win), std::tuple(0, 0, 0));

    set_cw = 1920, set_ch = 1080, set_win = 0, set_bit = 32, set_dx = 2;
    EXPECT_EQ(testkit::capture_stdout(setupwindow),
              "graphics init failed; resolution not supported, falling back to 850x480\n");
    // The fallback rewrites the settings themselves: 850 by 480, windowed, with bit depth and
    // set_dx back to 0.
    EXPECT_EQ(std::tie(set_cw, set_ch, set_win, set_bit, set_dx), std::tuple(850, 480, 1, 0, 0));
    EXPECT_EQ(g, nullptr);
    std::tie(set_cw, set_ch, set_win, set_bit, set_dx) = old;
}

TEST(MediaLayer, ConsoleAndStandardOutputLines) {
    const testkit::ScratchFolder scratch("media_lines");  // the console writes its log file
    EXPECT_EQ(testkit::capture_stdout(screenshot), "ERROR: Dedicated server can't take screenshots!\n");
    // Notify writes the text as UTF-8 and adds no line end, unlike cons below.
    EXPECT_EQ(testkit::capture_stdout([] { Notify(u"as is \u00E9"); }), "as is \xC3\xA9");
    // The sign and the nine digits after it, three groups of three, are a colour prefix that does
    // not reach standard output.
    EXPECT_EQ(testkit::capture_stdout([] { cons(u"\u00A9000255000green"); }), "green\n");
}

}  // namespace
}  // namespace zk
