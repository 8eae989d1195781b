/*
 * Converts the simulator's floats into the bytes and words of the messages, and reads vertex lists
 * back. Two families share the same helpers: the plain functions keep the low bits of an oversized
 * value, the held ones stop at the end of the field's range. Both cut off the fraction towards
 * zero and turn a value that is not finite into 0 before any integer cast.
 */
#include "physics/world/physics_wire.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "net/udp/udp.h"
#include "objects/wire.h"
#include "physics/engine/vertices.h"

namespace zk {

namespace {

// The whole part of a finite value as an integer of any size; 0 otherwise.
int64_t whole(double v) {
    if (!std::isfinite(v)) return 0;
    // Casting a double outside the range of int64_t is undefined; this bound lies just below 2^63,
    // about 9.22e18.
    constexpr double kBig = 9.0e18;
    return static_cast<int64_t>(std::trunc(std::clamp(v, -kBig, kBig)));
}

uint16_t low16(int64_t v) { return static_cast<uint16_t>(static_cast<uint64_t>(v) & 0xFFFF); }

// trunc(v) held to lo..hi; not a finite number gives 0.
int held(double v, int lo, int hi) {
    // Infinity gives 0 as well, not the nearer end of the range.
    if (!std::isfinite(v)) return 0;
    return static_cast<int>(std::clamp<int64_t>(whole(v), lo, hi));
}

}  // namespace

uint16_t phys_offset_coord(float v) {
    return std::isfinite(v) ? low16(whole(static_cast<double>(v + static_cast<float>(kPhysOffset)))) : 0;
}

uint16_t phys_offset_coord_unsigned(float v) {
    if (!std::isfinite(v)) return 0;
    const int64_t sum = whole(static_cast<double>(v + static_cast<float>(kPhysOffset)));
    // Only the lower side is held: -40000 gives 0, while 40000 gives 72678 and wraps to 7142.
    return sum < 0 ? 0 : low16(sum);
}

uint16_t phys_raw(float v) { return wire_raw(v); }

uint16_t phys_angle(float degrees) { return std::isfinite(degrees) ? wire_angle(degrees) : 0; }

float phys_script_rotation(float radians) {
    if (!std::isfinite(radians) || (radians >= 0.0f && radians < 360.0f)) return radians;
    constexpr double kTurn = 2.0 * std::numbers::pi;
    double r = std::fmod(static_cast<double>(radians), kTurn);
    // fmod keeps the sign of its argument, so a negative turn needs one circle added: -1.5708
    // becomes 4.7124.
    if (r < 0) r += kTurn;
    return static_cast<float>(r);
}

uint16_t phys_platform_relative(float body, int offset) {
    if (!std::isfinite(body)) return 0;
    return low16(whole(static_cast<double>(body - static_cast<float>(offset) + static_cast<float>(kPhysPlatformRelative))));
}

void phys_block_pixel(float v, uint8_t& block, uint8_t& pixel) {
    if (!std::isfinite(v)) {
        block = pixel = 0;
        return;
    }
    // The factor is 1/256: 300 gives block 1 and pixel 44.
    block = static_cast<uint8_t>(whole(static_cast<double>(v * 0.00390625f)) & 0xFF);
    pixel = static_cast<uint8_t>(whole(std::fmod(static_cast<double>(v), 256.0)) & 0xFF);
}

uint8_t phys_tire(float offset) {
    return std::isfinite(offset) ? static_cast<uint8_t>(whole(static_cast<double>(offset + 128.0f)) & 0xFF) : 0;
}

uint16_t phys_offset_clamped(float v) {
    return static_cast<uint16_t>(held(static_cast<double>(v + static_cast<float>(kPhysOffset)), 0, 0xFFFF));
}

uint16_t phys_raw_clamped(float v) { return static_cast<uint16_t>(held(static_cast<double>(v), 0, 0xFFFF)); }

// x stops at 15 bits because message 80 uses the top bit of that word as the platform mark.
int phys_player_x(float x) { return held(static_cast<double>(x), 0, 0x7FFF); }
int phys_player_y(float y) { return held(static_cast<double>(y), 0, 0xFFFF); }

int phys_platform_relative_x(float body, int offset) {
    return held(static_cast<double>(body - static_cast<float>(offset) + static_cast<float>(kPhysPlatformRelative)), 0,
                0x7FFF);
}

int phys_platform_relative_y(float body, int offset) {
    return held(static_cast<double>(body - static_cast<float>(offset) + static_cast<float>(kPhysPlatformRelative)), 0,
                0xFFFF);
}

void phys_block_pixel_clamped(float v, uint8_t& block, uint8_t& pixel) {
    // Held before the split, so both parts describe one point: 70000 becomes 65535, block 255 and
    // pixel 255.
    phys_block_pixel(std::isfinite(v) ? std::clamp(v, 0.0f, 65535.0f) : 0.0f, block, pixel);
}

uint8_t phys_tire_clamped(float offset) {
    // -30 travels as 98; offsets from -128 to 127 keep their whole part.
    return static_cast<uint8_t>(held(static_cast<double>(offset + 128.0f), 0, 255));
}

void phys_network_send_position(Tudp_p& p, float x, float y, float rotation) {
    p.wshort(phys_offset_coord_unsigned(x));
    p.wshort(phys_offset_coord_unsigned(y));
    p.wshort(phys_angle(phys_script_rotation(rotation)));
}

void phys_network_send_vertices(Tudp_p& p, const TVertices& vertices) {
    p.wshort(static_cast<uint16_t>(vertices.Count()));
    for (const Vector2& c : vertices._vecArray) {
        p.wshort(phys_offset_clamped(c.X));
        p.wshort(phys_offset_clamped(c.Y));
    }
}

TVertices phys_read_vertices(Tudp_p& p) {
    TVertices v;
    const int n = p.rshort();
    // A count larger than the data just yields fewer vertices; a vertex needs 4 bytes, so none is
    // read by half.
    for (int i = 0; i < n && p.avail() >= 4; ++i) {
        // x is read in its own statement because C++ does not fix the order in which function
        // arguments are evaluated; two reads in one call could swap the axes.
        const float x = phys_offset_coord_read(p.rshort());
        v.Add(Vector2(x, phys_offset_coord_read(p.rshort())));
    }
    return v;
}

}  // namespace zk
