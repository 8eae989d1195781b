// Digests and checksums: SHA-256 over packed message words, MD5 of texts,
// CRC-32 over texts, streams and banks, and 32-bit rotations.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/bank.h"
#include "core/stream.h"
#include "core/text.h"

namespace zk {

// SHA-256 results: H0..H7 as signed 32-bit words (the standard's bit patterns).
using DigestWords = std::vector<int32_t>;

// Digest of an L-byte message packed into `words` (n words, a positive multiple
// of 16 with room for the padding: 16 * ((L + 8) / 64 + 1)). Byte k sits in
// word k / 4, shifted in one byte at a time, so a last partial word holds its
// bytes in its low end. The words are changed by the padding. A word array
// too short for L gives eight zero words.
DigestWords SHA256Core(std::vector<int32_t>& words, int64_t L, int64_t n);

// Digest of the first `size` bytes the stream delivers; stops there even when
// the stream holds more. The stream is closed afterwards. A null stream gives
// eight zero words.
DigestWords ChecksumStream(Stream* stream, int64_t size);
// Digest of a file; eight zero words when it cannot be opened.
DigestWords Checksum(StringView path);
DigestWords GetFileChecksum(StringView path);
DigestWords ChecksumBank(const Bank& bank);
// Digest of the low 8 bits of each character.
DigestWords ChecksumString(StringView text);
// 64 lower-case hexadecimal digits, word 0 first; empty unless exactly 8 words.
String SHA256String(const std::vector<int32_t>& words);

// MD5 of a text, one byte per character: 32 lower-case hexadecimal digits.
String md5(StringView text);
// Eight lower-case hexadecimal digits of a word's bytes, least significant first.
String WordToHex(uint32_t word);
uint32_t MD5_F(uint32_t x, uint32_t y, uint32_t z);
uint32_t MD5_G(uint32_t x, uint32_t y, uint32_t z);
uint32_t MD5_H(uint32_t x, uint32_t y, uint32_t z);
uint32_t MD5_I(uint32_t x, uint32_t y, uint32_t z);
uint32_t MD5_FF(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t t);
uint32_t MD5_GG(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t t);
uint32_t MD5_HH(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t t);
uint32_t MD5_II(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t t);

uint32_t RotateLeft(uint32_t value, int n);
uint32_t Rol(uint32_t value, int n);
uint32_t Ror(uint32_t value, int n);

// CRC-32 with the reflected polynomial EDB88320. Results are the register
// after the last byte without the final inversion (the complement of the
// usual check value); no bytes give -1.
extern std::array<int32_t, 256> crc32_table;
void crc32_init();
int32_t crc32_string(StringView text);
// Reads the stream in chunks of `chunk` bytes to its end; leaves it open.
int32_t crc32_stream(Stream& stream, int chunk);
int32_t crc32_bank(const Bank& bank);

}  // namespace zk
