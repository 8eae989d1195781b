// Replaces the global allocation functions with ones that count heap
// allocations while `counting_allocations` is set, to show that a hot path
// allocates nothing. Include it from exactly one file of a program.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

namespace zk::testkit {
inline std::atomic<bool> counting_allocations{false};
inline std::atomic<long> allocations{0};
}  // namespace zk::testkit

void* operator new(std::size_t size) {
    if (zk::testkit::counting_allocations.load(std::memory_order_relaxed))
        zk::testkit::allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// The library's temporary buffers take the no-throw form; it must come from
// the same heap as the deletes below.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (zk::testkit::counting_allocations.load(std::memory_order_relaxed))
        zk::testkit::allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
// GCC takes the malloc/free pair inside these replacements for a mismatch.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
