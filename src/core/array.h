// Fixed-size tables with checked access: an index outside the table throws
// RuntimeError instead of reading or writing outside it.
#pragma once

#include <cstdint>
#include <vector>

#include "core/error.h"

namespace zk {

// Keeps the elements of a table in one vector and tests each index or coordinate pair before the
// vector is touched. Indexes are signed, so a negative one is caught as it stands, and valid()
// lets a caller ask first instead of handling the throw. Iterators, data() and vec() reach the
// storage without that test. A size of zero or less gives an empty table, in which no index is
// valid.
template <class T>
class Array {
public:
    Array() = default;
    explicit Array(int64_t n, const T& init = T()) : v_(n > 0 ? static_cast<size_t>(n) : 0, init) {}

    T& operator[](int64_t i) {
        if (i < 0 || static_cast<uint64_t>(i) >= v_.size()) throw_index_error();
        return v_[static_cast<size_t>(i)];
    }
    const T& operator[](int64_t i) const {
        if (i < 0 || static_cast<uint64_t>(i) >= v_.size()) throw_index_error();
        return v_[static_cast<size_t>(i)];
    }
    bool valid(int64_t i) const { return i >= 0 && static_cast<uint64_t>(i) < v_.size(); }
    int size() const { return static_cast<int>(v_.size()); }
    // Uses assign, so the old elements are not kept: the whole table holds `init` afterwards.
    void resize(int64_t n, const T& init = T()) { v_.assign(n > 0 ? static_cast<size_t>(n) : 0, init); }
    void fill(const T& value) { std::fill(v_.begin(), v_.end(), value); }
    auto begin() { return v_.begin(); }
    auto end() { return v_.end(); }
    auto begin() const { return v_.begin(); }
    auto end() const { return v_.end(); }
    T* data() { return v_.data(); }
    std::vector<T>& vec() { return v_; }
    const std::vector<T>& vec() const { return v_; }

private:
    std::vector<T> v_;
};

// A two-dimensional table indexed [x, y] with dimensions w x h.
template <class T>
class Array2D {
public:
    Array2D() = default;
    Array2D(int w, int h, const T& init = T()) { resize(w, h, init); }

    void resize(int w, int h, const T& init = T()) {
        w_ = w > 0 ? w : 0;
        h_ = h > 0 ? h : 0;
        v_.assign(static_cast<size_t>(w_) * static_cast<size_t>(h_), init);
    }
    // Each coordinate is tested on its own: with w 4 and h 10, (1, 12) would land on offset 22,
    // which is inside the vector but belongs to (2, 2).
    bool valid(int x, int y) const { return x >= 0 && y >= 0 && x < w_ && y < h_; }
    T& operator()(int x, int y) {
        if (!valid(x, y)) throw_index_error();
        // Elements with the same x lie next to each other: with h 10, (2, 3) is at 2 * 10 + 3 =
        // 23.
        return v_[static_cast<size_t>(x) * static_cast<size_t>(h_) + static_cast<size_t>(y)];
    }
    const T& operator()(int x, int y) const {
        if (!valid(x, y)) throw_index_error();
        return v_[static_cast<size_t>(x) * static_cast<size_t>(h_) + static_cast<size_t>(y)];
    }
    int width() const { return w_; }
    int height() const { return h_; }
    void fill(const T& value) { std::fill(v_.begin(), v_.end(), value); }

private:
    int w_ = 0, h_ = 0;
    std::vector<T> v_;
};

}  // namespace zk
