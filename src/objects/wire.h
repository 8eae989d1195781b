// The encodings that positions and angles of projectiles, tweens, script
// images and object boxes share on the wire, and their writers.
#pragma once

#include <cstdint>

namespace zk {

struct Tudp_p;

// A position: the whole part of v + 32768 as an unsigned 16-bit number, 0
// when that is negative (and for a value that is not finite), low 16 bits
// beyond 65535. Read back as the number minus 32768.
uint16_t wire_coord(float v);
inline float wire_coord_read(uint16_t v) { return static_cast<float>(static_cast<int>(v) - 32768); }
// An angle: its fraction of a turn after bringing it into 0..360, times 65536
// (so 360 travels as 0). Read back in degrees.
uint16_t wire_angle(float degrees);
inline float wire_angle_read(uint16_t v) { return static_cast<float>(v) * 360.0f / 65536.0f; }
// A position without offset: the whole part, low 16 bits (message 52).
uint16_t wire_raw(float v);
// An opacity: 255 for 1 or more, 0 for 0 or less (and for a value that is
// not a number), else the whole part of alpha x 255.
uint8_t wire_alpha(float alpha);

void wcoord(Tudp_p& p, float v);
void wangle(Tudp_p& p, float degrees);
void wraw(Tudp_p& p, float v);

}  // namespace zk
