#include "physics/world/physics_wire.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "net/udp/udp.h"
#include "objects/wire.h"

namespace zk {

namespace {

// The whole part of a finite value as an integer of any size; 0 otherwise.
int64_t whole(double v) {
    if (!std::isfinite(v)) return 0;
    constexpr double kBig = 9.0e18;
    return static_cast<int64_t>(std::trunc(std::clamp(v, -kBig, kBig)));
}

uint16_t low16(int64_t v) { return static_cast<uint16_t>(static_cast<uint64_t>(v) & 0xFFFF); }

}  // namespace

uint16_t phys_offset_coord(float v) {
    return std::isfinite(v) ? low16(whole(static_cast<double>(v + static_cast<float>(kPhysOffset)))) : 0;
}

uint16_t phys_offset_coord_unsigned(float v) {
    if (!std::isfinite(v)) return 0;
    const int64_t sum = whole(static_cast<double>(v + static_cast<float>(kPhysOffset)));
    return sum < 0 ? 0 : low16(sum);
}

uint16_t phys_raw(float v) { return wire_raw(v); }

uint16_t phys_angle(float degrees) { return std::isfinite(degrees) ? wire_angle(degrees) : 0; }

float phys_script_rotation(float radians) {
    if (!std::isfinite(radians) || (radians >= 0.0f && radians < 360.0f)) return radians;
    constexpr double kTurn = 2.0 * std::numbers::pi;
    double r = std::fmod(static_cast<double>(radians), kTurn);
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
    block = static_cast<uint8_t>(whole(static_cast<double>(v * 0.00390625f)) & 0xFF);
    pixel = static_cast<uint8_t>(whole(std::fmod(static_cast<double>(v), 256.0)) & 0xFF);
}

uint8_t phys_tire(float offset) {
    return std::isfinite(offset) ? static_cast<uint8_t>(whole(static_cast<double>(offset + 128.0f)) & 0xFF) : 0;
}

void phys_network_send_position(Tudp_p& p, float x, float y, float rotation) {
    p.wshort(phys_offset_coord_unsigned(x));
    p.wshort(phys_offset_coord_unsigned(y));
    p.wshort(phys_angle(phys_script_rotation(rotation)));
}

}  // namespace zk
