// The program's one seedable pseudo-random generator.
#pragma once

#include <cstdint>

namespace zk {

void SeedRnd(uint32_t seed);
// An integer uniform from a to b inclusive, bounds in either order.
int32_t Rand(int32_t a, int32_t b);
// A real uniform between a and b.
double Rnd(double a = 1.0, double b = 0.0);

}  // namespace zk
