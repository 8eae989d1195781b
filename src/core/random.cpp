/*
 * Every draw advances one Mersenne Twister, so the same seed and order of calls repeat the same
 * results.
 */
#include "core/random.h"

#include <random>
#include <utility>

namespace zk {

namespace {
std::mt19937& generator() {
    static std::mt19937 g(0x5EED);
    return g;
}
}  // namespace

void SeedRnd(uint32_t seed) { generator().seed(seed); }

int32_t Rand(int32_t a, int32_t b) {
    if (a > b) std::swap(a, b);
    // Counted in 64 bits, as the full int32 range holds 2^32 values; Rand(3, 1) gives 3.
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(b) - a) + 1;
    uint64_t r = (static_cast<uint64_t>(generator()()) << 32 | generator()()) % span;
    return static_cast<int32_t>(a + static_cast<int64_t>(r));
}

double Rnd(double a, double b) {
    double u = static_cast<double>(generator()()) / 4294967296.0;
    return a + (b - a) * u;
}

}  // namespace zk
