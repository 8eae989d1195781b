/*
 * Fills the table and continues its sequence from the same running values, B and aX, so each
 * GenerateNumber call shifts the numbers after it but leaves the table alone.
 */
#include "core/random_table.h"

namespace zk {

static int32_t add32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

int32_t rem32(int32_t a, int32_t b) {
    if (b == 0 || b == -1) return 0;
    return a % b;
}

void TRandom::GenerateSeed(int32_t seed) {
    // The most negative value has no positive counterpart and stays as it is.
    B = seed < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(seed)) : seed;
    // Seed 200 gives 201 rem 123 = 78 and aX 79; the next entry is 279 rem 123 = 33.
    SeedTable[0] = rem32(add32(B, 1), Range);
    aX = add32(SeedTable[0], 1);
    for (int i = 1; i < 1000; ++i) {
        int32_t v = rem32(add32(aX, B), Range);
        aX = add32(aX, v);
        SeedTable[i] = v;
    }
}

int32_t TRandom::GenerateNumber(int32_t n) {
    int32_t v = rem32(add32(aX, B), n);
    aX = add32(aX, v);
    return v;
}

int32_t TRandom::GetNumber(int32_t index, int32_t m) {
    if (index < 0 || index > 999) return -1;
    return rem32(SeedTable[index], m);
}

}  // namespace zk
