// Bank: a growable byte buffer with little-endian peeks and pokes. Reads and
// writes outside the buffer throw RuntimeError.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/error.h"

namespace zk {

// Stores bytes in a vector and builds wider values from them one byte at a time. Multi-byte peeks
// go through get and pokes through put; both check the whole range first, so a poke that throws
// has changed nothing. Floats and doubles travel as the integer with the same bits. A poke does
// not enlarge the bank, so the caller sizes it beforehand.
class Bank {
public:
    Bank() = default;
    explicit Bank(size_t size) : data_(size, 0) {}
    explicit Bank(std::vector<uint8_t> bytes) : data_(std::move(bytes)) {}

    size_t size() const { return data_.size(); }
    // Added bytes are zero. Growing may move the storage, so a pointer taken from data() must be
    // fetched again.
    void resize(size_t n) { data_.resize(n, 0); }
    uint8_t* data() { return data_.data(); }
    const uint8_t* data() const { return data_.data(); }
    std::vector<uint8_t>& bytes() { return data_; }
    const std::vector<uint8_t>& bytes() const { return data_; }

    uint8_t peek_byte(size_t off) const { check(off, 1); return data_[off]; }
    // Unsigned, unlike peek_int: bytes FF FF read as 65535, not -1.
    uint16_t peek_short(size_t off) const { return static_cast<uint16_t>(get(off, 2)); }
    int32_t peek_int(size_t off) const { return static_cast<int32_t>(get(off, 4)); }
    int64_t peek_long(size_t off) const { return static_cast<int64_t>(get(off, 8)); }
    float peek_float(size_t off) const { uint32_t u = static_cast<uint32_t>(get(off, 4)); float f; std::memcpy(&f, &u, 4); return f; }
    double peek_double(size_t off) const { uint64_t u = get(off, 8); double d; std::memcpy(&d, &u, 8); return d; }

    void poke_byte(size_t off, uint8_t v) { check(off, 1); data_[off] = v; }
    void poke_short(size_t off, uint16_t v) { put(off, v, 2); }
    void poke_int(size_t off, int32_t v) { put(off, static_cast<uint32_t>(v), 4); }
    void poke_long(size_t off, int64_t v) { put(off, static_cast<uint64_t>(v), 8); }
    void poke_float(size_t off, float f) { uint32_t u; std::memcpy(&u, &f, 4); put(off, u, 4); }
    void poke_double(size_t off, double d) { uint64_t u; std::memcpy(&u, &d, 8); put(off, u, 8); }

private:
    void check(size_t off, size_t n) const {
        // Subtracts instead of adding off + n, which could wrap; the first test keeps the
        // difference from going below zero. Size 10, off 8, n 4: 4 > 2, so it throws.
        if (off > data_.size() || n > data_.size() - off) throw_index_error();
    }
    uint64_t get(size_t off, size_t n) const {
        check(off, n);
        uint64_t v = 0;
        // Bytes 34 12 give 0x1234 on any machine. The cast comes before the shift because the
        // shift reaches 56 bits for eight-byte values.
        for (size_t i = 0; i < n; ++i) v |= static_cast<uint64_t>(data_[off + i]) << (8 * i);
        return v;
    }
    void put(size_t off, uint64_t v, size_t n) {
        check(off, n);
        for (size_t i = 0; i < n; ++i) data_[off + i] = static_cast<uint8_t>(v >> (8 * i));
    }
    std::vector<uint8_t> data_;
};

}  // namespace zk
