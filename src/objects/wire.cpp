/*
 * Packs floats into the 16-bit and 8-bit numbers that go on the wire; the three writers at the end
 * encode a value and pass it straight to the packet's wshort.
 */
#include "objects/wire.h"

#include <cmath>

#include "core/helpers.h"
#include "net/udp/udp.h"

namespace zk {

namespace {

// The low 16 bits of a whole number held in a double, for any size.
uint16_t low16(double whole) {
    double r = std::fmod(whole, 65536.0);
    // fmod keeps the sign of its input, so -1 stays -1 here and becomes 65535.
    if (r < 0) r += 65536.0;
    return static_cast<uint16_t>(static_cast<uint32_t>(r));
}

}  // namespace

uint16_t wire_coord(float v) {
    if (!std::isfinite(v)) return 0;
    // The offset goes on before truncating, so -0.5 becomes 32767 and reads back as -1, not 0.
    const double sum = std::trunc(static_cast<double>(v) + 32768.0);
    return sum < 0 ? 0 : low16(sum);
}

uint16_t wire_angle(float degrees) { return static_cast<uint16_t>(RotationFromFloatToShort(degrees) & 0xFFFF); }

uint16_t wire_raw(float v) { return std::isfinite(v) ? low16(std::trunc(static_cast<double>(v))) : 0; }

uint8_t wire_alpha(float alpha) {
    if (alpha >= 1) return 255;
    if (!(alpha > 0)) return 0;
    return static_cast<uint8_t>(alpha * 255.0f);
}

void wcoord(Tudp_p& p, float v) { p.wshort(wire_coord(v)); }
void wangle(Tudp_p& p, float degrees) { p.wshort(wire_angle(degrees)); }
void wraw(Tudp_p& p, float v) { p.wshort(wire_raw(v)); }

}  // namespace zk
