// How the physics world's numbers travel in its messages: coordinates with
// the 32678 offset, raw coordinates, angle words, positions relative to a
// platform, platform positions as a 256-pixel block and a pixel part, and
// tire offsets. Writers keep the low bits of what they send; a value that is
// not a finite number travels as 0.
#pragma once

#include <cstdint>

namespace zk {

struct Tudp_p;
class TVertices;

inline constexpr int kPhysOffset = 32678;  // not 32768
inline constexpr int kPhysPlatformRelative = 16339;

// Offset coordinate: trunc(v + 32678), low 16 bits.
uint16_t phys_offset_coord(float v);
// The same where a sum below 0 is sent as 0 (positions of script things).
uint16_t phys_offset_coord_unsigned(float v);
inline float phys_offset_coord_read(uint16_t w) { return static_cast<float>(static_cast<int>(w) - kPhysOffset); }
// Raw coordinate: trunc(v), low 16 bits.
uint16_t phys_raw(float v);
// Angle word of an angle in degrees: brought into 0..360 (360 is 0), as a
// fraction of 65536. Read back in degrees.
uint16_t phys_angle(float degrees);
inline float phys_angle_read(uint16_t w) { return static_cast<float>(w) * 0.0054931640625f; }
// The rotation a script gave a thing as its message carries it: the radian
// value goes into the angle word as it is, and one outside 0 <= r < 360 is
// first brought into [0, 2 pi) so that negative turns arrive as themselves.
float phys_script_rotation(float radians);
// A player's coordinate on a platform: trunc(body - platform offset + 16339).
uint16_t phys_platform_relative(float body, int offset);
inline float phys_platform_relative_read(uint16_t w, int offset) {
    return static_cast<float>(static_cast<int>(w) + offset - kPhysPlatformRelative);
}
// A platform coordinate as its 256-pixel block and the pixel in it.
void phys_block_pixel(float v, uint8_t& block, uint8_t& pixel);
inline float phys_block_pixel_read(uint8_t block, uint8_t pixel) {
    return static_cast<float>(static_cast<int>(block) * 256 + pixel);
}
// A tire's steering offset in degrees: trunc(offset + 128), one byte.
uint8_t phys_tire(float offset);
inline float phys_tire_read(uint8_t b) { return static_cast<float>(static_cast<int>(b) - 128); }

// The same encodings for the per-frame sync and the join block, where a value
// outside a field's range is held at the nearest end of it instead of losing
// its high bits (not a finite number: 0).
uint16_t phys_offset_clamped(float v);
uint16_t phys_raw_clamped(float v);
// A player's plain coordinate (x: 0..32767, y: 0..65535) and his coordinate
// relative to the platform he stands on.
int phys_player_x(float x);
int phys_player_y(float y);
int phys_platform_relative_x(float body, int offset);
int phys_platform_relative_y(float body, int offset);
// A platform coordinate held to 0..65535, as block and pixel.
void phys_block_pixel_clamped(float v, uint8_t& block, uint8_t& pixel);
uint8_t phys_tire_clamped(float offset);

// Writers of message 85's shared parts: x, y (unsigned offset coordinates)
// and the rotation word; a vertex count and the vertices.
void phys_network_send_position(Tudp_p& p, float x, float y, float rotation);
void phys_network_send_vertices(Tudp_p& p, const TVertices& vertices);
// A vertex list as those write it; the reading stops at the end of the packet.
TVertices phys_read_vertices(Tudp_p& p);

}  // namespace zk
