// The shared random table: 1000 numbers computed identically on the server
// and on every client from one seed, so that a shot's spread travels as an
// index into the table. The arithmetic is fixed to the bit: 32-bit signed
// integers with wrap-around and the remainder of truncating division.
#pragma once

#include <cstdint>

#include "core/array.h"

namespace zk {

struct TRandom {
    static inline Array<int32_t> SeedTable{1000, 0};
    static inline int32_t B = 0;
    static inline int32_t aX = 0;
    static inline int32_t Range = 123;

    // Refills SeedTable from the seed.
    static void GenerateSeed(int32_t seed);
    // The next number of the sequence, reduced by n: v = (aX + B) rem n; aX += v.
    static int32_t GenerateNumber(int32_t n);
    // SeedTable[index] rem m, or -1 for an index outside 0..999.
    static int32_t GetNumber(int32_t index, int32_t m);
};

// Remainder of truncating division with the dividend's sign. A divisor of 0
// gives 0 (and so does the one overflowing case, INT32_MIN rem -1).
int32_t rem32(int32_t a, int32_t b);

}  // namespace zk
