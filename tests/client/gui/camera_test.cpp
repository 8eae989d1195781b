// The camera follow: where the view origin goes for a player.
#include "client/gui/radar.h"

#include <gtest/gtest.h>

#include <tuple>

#include "core/frameclock.h"
#include "core/state.h"
#include "game/player.h"

namespace zk {
namespace {

class Camera : public ::testing::Test {
protected:
    void SetUp() override {
        Tmap_scroll::maxDelta = 32;
        Tmap_scroll::smoothScrollFactor = 0.3f;
        fpsfac = 1;
        map_x = map_y = 0;
        pl_.health = 100;
    }
    void TearDown() override {
        map_x = map_y = 0;
        map_mouse = 0;
        map_mouse_smooth = 1;
        map_mouse_x = map_mouse_y = 0;
        in_gmx = in_gmy = 0;
    }
    // Moves the one shared player and returns it, so health set by a test stays in force across
    // calls.
    const Tpl& at(float x, float y) {
        pl_.x = x;
        pl_.y = y;
        return pl_;
    }
    Tpl pl_;
};

TEST_F(Camera, InstantFollowCentresThePlayerAndTruncates) {
    struct Case {
        float x, y;
        // The origin is the position minus 425 and 240, cut towards zero: 424.5 - 425 = -0.5 gives
        // 0, where rounding down would give -1.
        int mx, my;
    } cases[] = {{1000, 800, 575, 560}, {424.5f, 240, 0, 0}, {425.9f, 239.5f, 0, 0}, {0, 0, -425, -240}};
    for (const auto& c : cases) {
        Tmap_scroll::toplayer_instantly(at(c.x, c.y));
        EXPECT_EQ(std::tie(map_x, map_y), std::tie(c.mx, c.my)) << c.x << "," << c.y;
    }
}

TEST_F(Camera, MouseLookShiftsTheViewOfALivingPlayer) {
    map_mouse = 1;
    map_mouse_smooth = 0;
    in_gmx = 425 + 225;  // 100 pixels after the divisor of 2.25
    in_gmy = 240;
    Tmap_scroll::toplayer_instantly(at(1000, 800));
    EXPECT_EQ(std::tie(map_x, map_y), std::tuple(675, 560));

    // Smoothed: the offset uses last frame's position, then that moves on.
    map_mouse_smooth = 1;
    map_mouse_x = 425 + 225;
    map_mouse_y = 240;
    in_gmx = 425;
    Tmap_scroll::toplayer_instantly(at(1000, 800));
    // The pointer is already back at 425, but the stored 650 still gives the offset of 100, so 575
    // + 100 = 675. Only then does the stored value move a twentieth of the way, to 638.75.
    EXPECT_EQ(map_x, 675);
    EXPECT_FLOAT_EQ(map_mouse_x, 650 * 0.95f + 0.05f * 425);

    pl_.health = 0;
    Tmap_scroll::toplayer_instantly(at(1000, 800));
    // A dead player gets no mouse offset, though the stored pointer position is still off centre.
    EXPECT_EQ(map_x, 575);
}

TEST_F(Camera, SmoothFollowEasesUpToMaxDeltaAndJumpsBeyond) {
    // A distance equal to maxDelta still eases; one pixel more, as in the next case, jumps the
    // whole way.
    Tmap_scroll::toplayer_smoothly(at(425 + 32, 240));
    EXPECT_EQ(std::tie(map_x, map_y), std::tuple(9, 0));  // 0.3 x 32 = 9.6
    map_x = 0;
    Tmap_scroll::toplayer_smoothly(at(425 + 33, 240));
    EXPECT_EQ(std::tie(map_x, map_y), std::tuple(33, 0));
    map_x = 0;
    // One axis beyond the limit makes both jump: x alone, at 10, would have eased to 3.
    Tmap_scroll::toplayer_smoothly(at(425 + 10, 240 - 40));
    EXPECT_EQ(std::tie(map_x, map_y), std::tuple(10, -40));
}

}  // namespace
}  // namespace zk
