// The encodings of the physics messages.
#include <gtest/gtest.h>

#include <cmath>

#include "physics/world/physics_wire.h"

namespace zk::test {
namespace {

// Coordinates carry a bias of 32678 and lose their fraction: 100.7 becomes 100 + 32678 = 32778.
// The plain form wraps to 16 bits, so -32679 gives -1 and thus 65535, while the unsigned form
// stops at 0. Angles map a full turn to 65536, so -90 becomes 270 / 360 * 65536 = 49152.
TEST(PhysicsWire, WordsOfCoordinatesAnglesAndTires) {
    // A script rotation of 45.9 passes unchanged, but -0.5 and 400 are first brought between 0 and
    // 2 pi: 400 less 63 times 2 pi is 4.159, which times 65536 / 360 gives 757. A place on a
    // platform is its distance from the origin plus 16339, so 12 gives 16351.
    const struct {
        const char* what;
        int got;
        int want;
    } cases[] = {
        {"offset 100.7", phys_offset_coord(100.7f), 32778},
        {"offset 0", phys_offset_coord(0.0f), 32678},
        {"offset -32679 keeps its low bits", phys_offset_coord(-32679.0f), 65535},
        {"unsigned offset below 0", phys_offset_coord_unsigned(-32679.0f), 0},
        {"offset NaN", phys_offset_coord(NAN), 0},
        {"raw 513.9", phys_raw(513.9f), 513},
        {"angle 360", phys_angle(360.0f), 0},
        {"angle -90", phys_angle(-90.0f), 49152},
        {"script rotation 0.5", phys_angle(phys_script_rotation(0.5f)), 91},
        {"script rotation 45.9", phys_angle(phys_script_rotation(45.9f)), 0x20A3},
        {"script rotation -0.5 is 2 pi - 0.5", phys_angle(phys_script_rotation(-0.5f)), 1052},
        {"script rotation 400 folds to a turn", phys_angle(phys_script_rotation(400.0f)), 757},
        {"on a platform, 12 right of its origin", phys_platform_relative(-3000.0f + 12.0f, -3000), 16351},
        {"tire -128", phys_tire(-128.0f), 0},
        {"tire 0", phys_tire(0.0f), 128},
        {"tire 127", phys_tire(127.0f), 255},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

// The sync and the join block hold a value outside a field to its ends.
TEST(PhysicsWire, SyncFieldsAreHeldToTheirRange) {
    // Player x stops at 32767 but player y at 65535, so the two limits must not be swapped. On a
    // platform, 30000 + 3000 + 16339 = 49339 is likewise held to 32767.
    const struct {
        const char* what;
        int got;
        int want;
    } cases[] = {
        {"offset 0", phys_offset_clamped(0.0f), 32678},
        {"offset below", phys_offset_clamped(-40000.0f), 0},
        {"offset above", phys_offset_clamped(40000.0f), 65535},
        {"offset NaN", phys_offset_clamped(NAN), 0},
        {"raw 513.9", phys_raw_clamped(513.9f), 513},
        {"raw above", phys_raw_clamped(1e9f), 65535},
        {"player x 100.9", phys_player_x(100.9f), 100},
        {"player x below", phys_player_x(-3.0f), 0},
        {"player x above", phys_player_x(40000.0f), 32767},
        {"player y above", phys_player_y(70000.0f), 65535},
        {"on a platform, 12 right", phys_platform_relative_x(-2988.0f, -3000), 16351},
        {"on a platform, far right", phys_platform_relative_x(30000.0f, -3000), 32767},
        {"on a platform, far up", phys_platform_relative_y(-30000.0f, -3000), 0},
        {"tire above", phys_tire_clamped(300.0f), 255},
        {"tire below", phys_tire_clamped(-300.0f), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
    uint8_t block = 0, pixel = 0;
    // Wrapping 70000 to 16 bits would give 4464, which is block 17, pixel 112: a plausible but
    // wrong place. Both bytes stop at 255 instead.
    phys_block_pixel_clamped(70000.0f, block, pixel);
    EXPECT_EQ(block, 255);
    EXPECT_EQ(pixel, 255);
}

TEST(PhysicsWire, PlatformBlocksAndReadersGiveTheValuesBack) {
    const struct {
        float x;
        int block, pixel;
    } cases[] = {{511, 1, 255}, {513, 2, 1}, {515.5f, 2, 3}, {0, 0, 0}};
    for (const auto& c : cases) {
        // No row expects a 9, so an encoder that leaves a byte unwritten fails.
        uint8_t block = 9, pixel = 9;
        phys_block_pixel(c.x, block, pixel);
        EXPECT_EQ(block, c.block) << c.x;
        EXPECT_EQ(pixel, c.pixel) << c.x;
        EXPECT_EQ(phys_block_pixel_read(block, pixel), std::trunc(c.x));
    }
    EXPECT_EQ(phys_offset_coord_read(phys_offset_coord(-20.0f)), -20.0f);
    EXPECT_EQ(phys_platform_relative_read(phys_platform_relative(-2988.0f, -3000), -3000), -2988.0f);
    EXPECT_EQ(phys_tire_read(phys_tire(-35.0f)), -35.0f);
    // The sign of an angle is not kept: -90 is sent as 49152 and reads back as 270.
    EXPECT_FLOAT_EQ(phys_angle_read(49152), 270.0f);
}

}  // namespace
}  // namespace zk::test
